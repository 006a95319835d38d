/*
 * Checks which needles a leak search gets from a row of text, along with the UTF-8 check and the
 * case folding. Rows come from row() or wild(), go through leakNeedles, and the result is compared
 * as a whole vector, so the order of the forms and their match mode count as much as the bytes.
 * The needles of one row stand together with the exact form first, and the next row's follow.
 */
#include "formats/leak_forms.h"

#include <gtest/gtest.h>

#include "formats/leak_fold.h"

namespace qm {

// GoogleTest finds this by argument-dependent lookup, which doesn't look into an unnamed
// namespace, so it has to stay directly in qm. PrintToString escapes the bytes, which keeps the
// zeros of a UTF-16 needle visible in a failure message.
void PrintTo(const LeakNeedle& n, std::ostream* os) {
    *os << "{row " << n.row << ", " << leakFormName(n.form) << ", "
        << ::testing::PrintToString(n.bytes) << ", match " << int(n.match) << "}";
}

namespace {

using F = LeakForm;

LeakRow row(std::string left) {
    return LeakRow{std::move(left), false, 0};
}
LeakRow wild(std::string left, char wildcard = '*') {
    return LeakRow{std::move(left), true, wildcard};
}

std::string utf16le(std::string_view ascii) {
    std::string out;
    // The braces build a string of two characters. A C string appended here would end at the zero
    // byte, and the zero would be lost.
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
}
std::string utf16be(std::string_view ascii) {
    std::string out;
    for (char c : ascii) out += std::string{'\0', c};
    return out;
}

// Valid UTF-8 wherever a sequence falls against the eight-byte steps of the
// ASCII path, and invalid bytes found there too.
TEST(LeakForms, Utf8IsCheckedWhereverASequenceFalls) {
    // The invalid tails are a lone lead byte, a byte UTF-8 never uses, an overlong slash, a
    // surrogate (U+D800) and a lone continuation byte.
    const struct {
        std::string_view tail;
        bool valid;
    } cases[] = {{"\xC3\xBC", true},      {"\xE2\x82\xAC", true}, {"\xF0\x9F\x98\x80", true},
                 {"\xC3", false},         {"\xFF", false},        {"\xC0\xAF", false},
                 {"\xED\xA0\x80", false}, {"\x80", false}};
    for (const auto& c : cases)
        for (size_t before = 0; before < 17; ++before) {
            const std::string text = std::string(before, 'a') + std::string(c.tail) + "bcdefghij";
            EXPECT_EQ(isValidUtf8(text), c.valid)
                << before << " " << ::testing::PrintToString(c.tail);
            // Cuts off the nine letters "bcdefghij", so the sequence now ends the text and a check
            // that reads ahead has nothing behind it.
            EXPECT_EQ(isValidUtf8(text.substr(0, text.size() - 9)), c.valid) << before;
        }
    EXPECT_TRUE(isValidUtf8(""));
    EXPECT_TRUE(isValidUtf8("abcdefgh"));
}

TEST(LeakForms, NamesOfTheForms) {
    EXPECT_EQ(leakFormName(F::Exact), "exact");
    EXPECT_EQ(leakFormName(F::Nfd), "nfd");
    EXPECT_EQ(leakFormName(F::Case), "case");
    EXPECT_EQ(leakFormName(F::Cp1252), "cp1252");
    EXPECT_EQ(leakFormName(F::Utf16le), "utf16le");
    EXPECT_EQ(leakFormName(F::Utf16be), "utf16be");
}

TEST(LeakForms, EveryFormOfANameWithADiaeresis) {
    using namespace std::string_literals;
    // The UTF-16 literals need the s suffix: read as a C string, the big-endian one would be
    // empty, since it starts with a zero byte. The row has two case needles because folding keeps
    // composed and decomposed letters apart.
    std::vector<LeakNeedle> expected = {
        {1, F::Exact, "Zo\xC3\xAB Janssen"},
        {1, F::Nfd, "Zoe\xCC\x88 Janssen"},
        {1, F::Case, "zo\xC3\xAB janssen", LeakMatch::Folded},
        {1, F::Case, "zoe\xCC\x88 janssen", LeakMatch::Folded},
        {1, F::Cp1252, "Zo\xEB Janssen"},
        {1, F::Utf16le, "Z\0o\0\xEB\0 \0J\0a\0n\0s\0s\0e\0n\0"s},
        {1, F::Utf16be, "\0Z\0o\0\xEB\0 \0J\0a\0n\0s\0s\0e\0n"s},
    };
    EXPECT_EQ(leakNeedles({row("Zo\xC3\xAB Janssen")}), expected);
}

TEST(LeakForms, AnAsciiNameDropsTheFormsEqualToItsBytes) {
    std::vector<LeakNeedle> expected = {
        {1, F::Exact, "Jan de Vries"},
        {1, F::Case, "jan de vries", LeakMatch::Folded},
        {1, F::Utf16le, utf16le("Jan de Vries")},
        {1, F::Utf16be, utf16be("Jan de Vries")},
    };
    EXPECT_EQ(leakNeedles({row("Jan de Vries")}), expected);
}

TEST(LeakForms, ALowerCaseRowKeepsItsCaseNeedle) {
    // Equal bytes, but compared with the file folded: it still finds "JAN".
    std::vector<LeakNeedle> expected = {{1, F::Exact, "jan"},
                                        {1, F::Case, "jan", LeakMatch::Folded},
                                        {1, F::Utf16le, utf16le("jan")},
                                        {1, F::Utf16be, utf16be("jan")}};
    EXPECT_EQ(leakNeedles({row("jan")}), expected);
}

TEST(LeakForms, FoldingIsFullFolding) {
    // Some literals are split because a hex escape takes in all the hex digits after it: "\x9F"
    // followed directly by "e" would be read as one number.
    struct Case {
        const char* text;
        const char* folded;
    } cases[] = {
        {"Stra\xC3\x9F"
         "e",
         "strasse"},                   // ß
        {"ZO\xC3\x8B", "zo\xC3\xAB"},  // Ë
        {"\xE2\x84\xAA"
         "elvin",
         "kelvin"},                                // the Kelvin sign
        {"\xC4\xB0stanbul", "i\xCC\x87stanbul"},   // İ: no Turkic rules
        {"\xCE\xA3\xCE\xA9", "\xCF\x83\xCF\x89"},  // ΣΩ
        {"Caf\xE9 \xFF", "caf\xE9 \xFF"},          // bytes that are no UTF-8 stay
    };
    for (const Case& c : cases) EXPECT_EQ(foldCaseUtf8(c.text), c.folded) << c.text;
}

TEST(LeakForms, Windows1252OnlyWhereTheTextCanBeWritten) {
    // Returns a list rather than one string, so that a row without this form shows as empty and a
    // form given twice would show too.
    auto cp1252 = [](const std::string& text) {
        std::vector<std::string> out;
        for (const LeakNeedle& n : leakNeedles({row(text)}))
            if (n.form == F::Cp1252) out.push_back(n.bytes);
        return out;
    };
    EXPECT_EQ(cp1252("Stra\xC3\x9F"
                     "e"),
              std::vector<std::string>{"Stra\xDF"
                                       "e"});
    // The euro sign is 0x80 in Windows-1252 but has no place in Latin-1, so this case fails if the
    // two are mixed up.
    EXPECT_EQ(cp1252("\xE2\x82\xAC"
                     "5 Ren\xC3\xA9"),
              std::vector<std::string>{"\x80"
                                       "5 Ren\xE9"});
    EXPECT_TRUE(cp1252("\xC5\x81ukasz").empty());  // Ł is not in it
    EXPECT_TRUE(cp1252("Jan").empty());            // the same bytes as the row
}

// 0xC9 opens a two-byte sequence that never comes, so there are no characters to decompose or to
// write as UTF-16. AsciiCase leaves that byte as it is and folds the letters around it.
TEST(LeakForms, ARowThatIsNoUtf8GetsExactAndAsciiCaseOnly) {
    std::vector<LeakNeedle> expected = {{1, F::Exact, "CAF\xC9"},
                                        {1, F::Case, "caf\xC9", LeakMatch::AsciiCase}};
    EXPECT_EQ(leakNeedles({row("CAF\xC9")}), expected);
}

// The least length holds for the part before a wildcard: "Jan" with three bytes is searched, "Ja"
// with two is not, while the plain row "Jo" is.
TEST(LeakForms, WhatIsSearchedOfARow) {
    struct Case {
        LeakRow row;
        const char* searched;
    } cases[] = {
        {row("Jan de Vries"), "Jan de Vries"},
        {row("Jo"), "Jo"},  // a short plain row is searched
        {row(""), ""},
        {wild("Jan*Vries"), "Jan"},
        {wild("Jansen_x", '_'), "Jansen"},
        {wild("Jan*Vries*"), "Jan"},  // the first wildcard
        {wild("Ja*Vries"), ""},       // too short a prefix
        {wild("*Vries"), ""},
        {wild("Jan Vries"), "Jan Vries"},  // flagged, but without the wildcard
        {row("Jan*Vries"), "Jan*Vries"},   // a plain row's '*' is text
    };
    for (const Case& c : cases) EXPECT_EQ(leakSearchText(c.row), c.searched) << c.row.left;
}

TEST(LeakForms, RowsAreNumberedFromOneAndSkippedWhenEmpty) {
    // Rows 1 and 3 give no needle but still use up their numbers, so "abc" is row 2 and "xyz" row
    // 4.
    std::vector<LeakNeedle> needles = leakNeedles({wild("Ja*"), row("abc"), row(""), row("xyz")});
    std::vector<uint32_t> rows;
    for (const LeakNeedle& n : needles)
        if (n.form == F::Exact) rows.push_back(n.row);
    EXPECT_EQ(rows, (std::vector<uint32_t>{2, 4}));
    for (const LeakNeedle& n : needles) EXPECT_FALSE(n.bytes.empty());
}

TEST(LeakForms, SameTextInTwoRowsGivesNeedlesForBoth) {
    std::vector<LeakNeedle> needles = leakNeedles({row("Jan"), row("Jan")});
    // An ASCII row gives four needles (exact, case and the two UTF-16 forms), so two rows give
    // eight and the second row starts at index 4.
    ASSERT_EQ(needles.size(), 8u);
    EXPECT_EQ(needles[0].row, 1u);
    EXPECT_EQ(needles[4].row, 2u);
    EXPECT_EQ(needles[4].bytes, "Jan");
}

}  // namespace
}  // namespace qm
