/*
 * Checks how replacement rows become the table that the engine reads. Convert_CRLF turns the
 * line-break token into two bytes, Set_Joker records per side whether a row has a wildcard, and
 * FillArrays builds the texts, lengths, tails and the byte view. FillArrays takes the flags as
 * they stand, so they have to be set before it runs; ApplyRows does both steps in that order. The
 * tests also pin what happens with empty texts, no rows, short flag lists and a table that is
 * filled again.
 */
#include "core/replacement_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

struct CrlfCase {
    const char* text;
    std::string expected;
};

// The token must match exactly, in capitals and with both brackets. In "[[CRLF]]" the inner token
// is replaced and the outer brackets stay.
TEST(ConvertCrlf, ReplacesEveryExactToken) {
    const std::vector<CrlfCase> cases = {
        {"Name:[CRLF]", "Name:\r\n"},
        {"[crlf]", "[crlf]"},
        {"[CRLF", "[CRLF"},
        {"CRLF]", "CRLF]"},
        {"[CRLF][CRLF]", "\r\n\r\n"},
        {"[[CRLF]]", "[\r\n]"},
        {"a[CRLF]b[CRLF]", "a\r\nb\r\n"},
        {"", ""},
    };
    for (const CrlfCase& c : cases) EXPECT_EQ(Convert_CRLF(c.text), c.expected) << c.text;
}

TEST(FillArrays, LineBreakTokenBecomesTwoBytes) {
    ReplacementTable t;
    FillArrays(t, {{"Name:[CRLF]", "x"}}, '_');
    EXPECT_EQ(t.LeftText[0], "Name:\r\n");
    // The length is taken after conversion: five bytes of "Name:" plus 13 and 10 make 7, not the
    // 11 characters given.
    EXPECT_EQ(t.LeftLen[0], 7);
    // Byte positions count from 1, so the colon, the fifth character, is at 5.
    EXPECT_EQ(t.leftByte(5, 0), ':');
    EXPECT_EQ(t.leftByte(6, 0), 13);
    EXPECT_EQ(t.leftByte(7, 0), 10);
}

TEST(FillArrays, DenseViewShapes) {
    ReplacementTable t;
    FillArrays(t, {{"ab", "xyz"}, {"abcd", ""}}, '_');
    EXPECT_EQ(t.N_Replacements, 2);
    EXPECT_EQ(t.MaxLeft, 4);
    EXPECT_EQ(t.MaxRight, 3);
    EXPECT_EQ(t.LeftLen, (std::vector<int32_t>{2, 4}));
    EXPECT_EQ(t.RightLen, (std::vector<int32_t>{3, 0}));
    // Position 0 holds zero, the text starts at 1, and zeros fill the rest up to MaxLeft, which
    // the longer row sets to 4. Loops over the view therefore run to MaxLeft inclusive.
    const std::vector<int> row0 = {0, 97, 98, 0, 0};
    for (int p = 0; p <= t.MaxLeft; ++p) EXPECT_EQ(t.leftByte(p, 0), row0[size_t(p)]) << p;
    for (int p = 0; p <= t.MaxRight; ++p) EXPECT_EQ(t.rightByte(p, 1), 0) << p;
    EXPECT_EQ(t.rightByte(3, 0), 'z');
    // Row 2 lies one past the last row. It can be read on both sides and holds zeros, so code that
    // steps there sees an empty text.
    for (int p = 0; p <= t.MaxLeft; ++p) EXPECT_EQ(t.leftByte(p, 2), 0) << "extra row " << p;
    for (int p = 0; p <= t.MaxRight; ++p) EXPECT_EQ(t.rightByte(p, 2), 0) << "extra row " << p;
}

// An empty left text keeps its column, so later rows keep their index.
TEST(FillArrays, EmptyLeftTextIsAColumnOfZeros) {
    ReplacementTable t;
    FillArrays(t, {{"", "x"}, {"abc", ""}}, '_');
    EXPECT_EQ(t.LeftLen[0], 0);
    for (int p = 0; p <= t.MaxLeft; ++p) EXPECT_EQ(t.leftByte(p, 0), 0) << p;
    EXPECT_EQ(t.LeftTail[0], "");
}

TEST(FillArrays, NoRowsGivesEmptyTables) {
    ReplacementTable t;
    FillArrays(t, {}, '_');
    EXPECT_EQ(t.N_Replacements, 0);
    EXPECT_EQ(t.MaxLeft, 0);
    EXPECT_EQ(t.MaxRight, 0);
    // Even without rows, position 0 of row 0 can be read and gives zero.
    EXPECT_EQ(t.leftByte(0, 0), 0);
}

struct TailCase {
    const char* left;
    int32_t flag;  // as given to Set_Joker
    std::string tail;
};

// With the flag set, the tail is what follows the first wildcard: "a_b_c" gives "b_c", later
// wildcards included. With the flag clear it is empty, whatever the text holds.
TEST(FillArrays, TailFollowsTheFlagNotTheText) {
    const std::vector<TailCase> cases = {
        {"ab_de", -1, "de"}, {"a_b_c", -1, "b_c"}, {"ab_", -1, ""},
        {"_ab", -1, "ab"},   {"abc", -1, "abc"},  // flag set without a wildcard: the whole text
        {"ab_de", 0, ""},                         // flag clear despite the wildcard
    };
    for (const TailCase& c : cases) {
        ReplacementTable t;
        // Set before FillArrays, which works out the tail from the flag.
        Set_Joker(t, "Left", 0, c.flag);
        FillArrays(t, {{c.left, ""}}, '_');
        EXPECT_EQ(t.LeftTail[0], c.tail) << c.left << " flag " << c.flag;
    }
}

// The list has one flag for two rows. Row 1 lies beyond its end and reads as false, so "c_d" gets
// no tail despite its wildcard.
TEST(FillArrays, ShortFlagListReadsFalse) {
    ReplacementTable t;
    Set_Joker(t, "Left", 0, -1);
    FillArrays(t, {{"a_b", ""}, {"c_d", ""}}, '_');
    EXPECT_EQ(t.LeftTail[0], "b");
    EXPECT_EQ(t.LeftTail[1], "");
    EXPECT_FALSE(t.jokerLeft(1));
}

// The list always ends at the index just given: index 5 makes six entries, and index 3 then cuts
// them to four. Flags must therefore be set in rising row order, or later rows lose theirs.
TEST(SetJoker, ResizesToTheGivenIndex) {
    ReplacementTable t;
    Set_Joker(t, "Left", 5, -1);
    EXPECT_EQ(t.JokerLeft.size(), 6u);
    EXPECT_TRUE(t.JokerLeft[5]);
    Set_Joker(t, "Left", 3, -1);
    EXPECT_EQ(t.JokerLeft.size(), 4u);
    EXPECT_TRUE(t.JokerLeft[3]);
    EXPECT_FALSE(t.JokerLeft[0]);
    EXPECT_TRUE(t.JokerRight.empty());
}

TEST(SetJoker, OnlyExactSideNamesCount) {
    ReplacementTable t;
    // A side name that differs in case or has a trailing space is ignored without an error. Index
    // 2 would have left three entries, so the empty lists show that nothing was resized.
    for (const char* side : {"left", "LEFT", "right", "", "Left "}) Set_Joker(t, side, 2, -1);
    EXPECT_TRUE(t.JokerLeft.empty());
    EXPECT_TRUE(t.JokerRight.empty());
    Set_Joker(t, "Right", 1, -1);
    EXPECT_EQ(t.JokerRight, (std::vector<bool>{false, true}));
}

// A flag counts as set when its low sixteen bits are all ones. 0x7FFFFFFF is true for that reason,
// while 1, 0xFFFE and 0xFFFF0000 are false although they are not zero.
TEST(SetJoker, LowSixteenBitsDecide) {
    const std::vector<std::pair<int32_t, bool>> cases = {
        {-1, true}, {0x0000FFFF, true},  {0x7FFFFFFF, true},           {1, false},
        {0, false}, {0x00010000, false}, {int32_t(0xFFFF0000), false}, {0xFFFE, false},
    };
    for (const auto& [value, expected] : cases) {
        ReplacementTable t;
        // Sets the flag first, so a false result has to come from the second call and not from the
        // default of a new entry.
        Set_Joker(t, "Left", 0, -1);
        Set_Joker(t, "Left", 0, value);
        EXPECT_EQ(t.JokerLeft[0], expected) << std::hex << value;
    }
}

TEST(ApplyRows, SetsFlagsPerSideThenBuilds) {
    ReplacementTable t;
    // Each side is searched by itself: row 0 has the wildcard on the left alone and row 1 on the
    // right alone, so the two lists come out opposite.
    ApplyRows(t, {{"a*b", "c"}, {"d", "e*"}}, '*');
    EXPECT_EQ(t.JokerLeft, (std::vector<bool>{true, false}));
    EXPECT_EQ(t.JokerRight, (std::vector<bool>{false, true}));
    EXPECT_EQ(t.LeftTail, (std::vector<std::string>{"b", ""}));
}

TEST(ApplyRows, FewerRowsShrinkEveryList) {
    ReplacementTable t;
    ApplyRows(t, {{"a_", "1"}, {"b", "2"}, {"c_", "3_"}}, '_');
    // Filling the same table again must leave nothing of the third row. Row 1 also goes from no
    // left wildcard to one, which shows that flags are written anew.
    ApplyRows(t, {{"x", "y"}, {"z_", "w"}}, '_');
    EXPECT_EQ(t.N_Replacements, 2);
    EXPECT_EQ(t.LeftText, (std::vector<std::string>{"x", "z_"}));
    EXPECT_EQ(t.RightText, (std::vector<std::string>{"y", "w"}));
    EXPECT_EQ(t.JokerLeft, (std::vector<bool>{false, true}));
    EXPECT_EQ(t.JokerRight, (std::vector<bool>{false, false}));
}

// With joker 0 the underscore is plain text. The flag lists still get one entry per row, all
// false, and the tail stays empty.
TEST(ApplyRows, JokerZeroSetsNoFlags) {
    ReplacementTable t;
    ApplyRows(t, {{"a_b", "_"}}, 0);
    EXPECT_EQ(t.JokerLeft, (std::vector<bool>{false}));
    EXPECT_EQ(t.JokerRight, (std::vector<bool>{false}));
    EXPECT_EQ(t.LeftTail[0], "");
}

}  // namespace
}  // namespace qm
