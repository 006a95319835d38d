/*
 * These tests check findRowWarnings in two ways: against hand-written cases, and against a slow
 * check of every pair of rows. Rows never reach the function directly: ApplyRows first compiles
 * them into a ReplacementTable, and the search reads that table with the same wildcard byte.
 * Warnings count rows from 1, and an empty left side carries 0 as its other row. The last test
 * runs a list of 50000 rows whose warning counts can be worked out by hand.
 */
#include "core/row_warnings.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace qm {
namespace {

using K = RowWarningKind;

ReplacementTable compiled(const ReplacementRows& rows, uint8_t wildcard) {
    ReplacementTable table;
    ApplyRows(table, rows, wildcard);
    return table;
}

// The wildcard goes to the compile step and to the search alike, since both have to agree on which
// byte is special. With the default 0 no byte is, and a "*" is plain text.
std::vector<RowWarning> warningsOf(const ReplacementRows& rows, uint8_t wildcard = 0) {
    return findRowWarnings(compiled(rows, wildcard), wildcard);
}

TEST(RowWarnings, Cases) {
    const struct {
        const char* name;
        ReplacementRows rows;
        uint8_t wildcard;
        std::vector<RowWarning> expected;
    } cases[] = {
        {"none", {{"a", "x"}, {"b", "y"}}, 0, {}},
        {"no rows", {}, 0, {}},
        {"a prefix shadows", {{"ab", "1"}, {"abc", "2"}}, 0, {{2, K::Shadowed, 1}}},
        {"a later prefix does not", {{"abc", "1"}, {"ab", "2"}}, 0, {}},
        {"the first of several prefixes",
         {{"abc", "1"}, {"a", "2"}, {"abcd", "3"}},
         0,
         {{3, K::Shadowed, 1}}},
        {"a lower row deeper in the chain",
         {{"ab", "1"}, {"a", "2"}, {"abc", "3"}},
         0,
         {{3, K::Shadowed, 1}}},
        {"not a prefix but a part", {{"bc", "1"}, {"abcd", "2"}}, 0, {}},
        {"a duplicate", {{"ab", "1"}, {"x", "2"}, {"ab", "3"}}, 0, {{3, K::Duplicate, 1}}},
        {"the first of the duplicates",
         {{"ab", "1"}, {"ab", "2"}, {"ab", "3"}},
         0,
         {{2, K::Duplicate, 1}, {3, K::Duplicate, 1}}},
        {"duplicate wins over shadowed",
         {{"a", "1"}, {"ab", "2"}, {"ab", "3"}},
         0,
         {{2, K::Shadowed, 1}, {3, K::Duplicate, 2}}},
        {"empty left", {{"", "x"}, {"a", "y"}}, 0, {{1, K::EmptyLeft, 0}}},
        {"a wholly empty row is none", {{"a", "y"}, {"", ""}}, 0, {}},
        {"empty lefts are no duplicates",
         {{"", "x"}, {"", "y"}},
         0,
         {{1, K::EmptyLeft, 0}, {2, K::EmptyLeft, 0}}},
        {"[CRLF] is compared as CR LF",
         {{"a[CRLF]", "1"}, {"a\r\nb", "2"}},
         0,
         {{2, K::Shadowed, 1}}},
        {"case counts", {{"Ab", "1"}, {"abc", "2"}}, 0, {}},
        {"bytes past ASCII",
         {{"\xC3\xA9", "1"}, {"\xC3\xA9t\xC3\xA9", "2"}},
         0,
         {{2, K::Shadowed, 1}}},
        // Wildcard rows: the bytes before the wildcard are what an earlier
        // literal row must lead.
        {"before the wildcard", {{"ab", "1"}, {"abc*x", "2"}}, '*', {{2, K::Shadowed, 1}}},
        {"all of it before the wildcard", {{"ab", "1"}, {"ab*", "2"}}, '*', {{2, K::Shadowed, 1}}},
        {"past the wildcard does not count", {{"abx", "1"}, {"ab*x", "2"}}, '*', {}},
        {"a wildcard first", {{"a", "1"}, {"*a", "2"}}, '*', {}},
        {"a wildcard row shadows nothing", {{"ab*", "1"}, {"abc", "2"}, {"ab*x", "3"}}, '*', {}},
        {"wildcard duplicates", {{"a*b", "1"}, {"a*b", "2"}}, '*', {{2, K::Duplicate, 1}}},
        {"without a wildcard the byte is literal",
         {{"ab", "1"}, {"ab*", "2"}},
         0,
         {{2, K::Shadowed, 1}}},
        {"a literal row's wildcard-free text is literal",
         {{"a*", "1"}, {"a*b", "2"}},
         0,
         {{2, K::Shadowed, 1}}},
        {"a zero byte never hits",
         {{std::string("a\0", 2), "1"}, {std::string("a\0b", 3), "2"}},
         0,
         {}},
    };
    for (const auto& c : cases) EXPECT_EQ(warningsOf(c.rows, c.wildcard), c.expected) << c.name;
}

// Every pair, row by row: the plain reading of the rules.
std::vector<RowWarning> pairwise(const ReplacementTable& t, uint8_t wildcard) {
    std::vector<RowWarning> out;
    // Gives the offset of the row's first wildcard byte, or npos if the row has none or no
    // wildcard is set. In "ab*x" with '*' it gives 2.
    auto wild = [&](size_t r) -> size_t {
        return wildcard == 0 ? std::string::npos : t.LeftBytes[r].find(char(wildcard));
    };
    for (size_t r = 0; r < size_t(t.N_Replacements); ++r) {
        const std::string& left = t.LeftBytes[r];
        // A row with both sides empty gives no warning. The continue also keeps rows with an empty
        // left from being matched with each other as duplicates.
        if (left.empty()) {
            if (!t.RightBytes[r].empty()) out.push_back({int64_t(r) + 1, K::EmptyLeft, 0});
            continue;
        }
        std::optional<RowWarning> w;
        // The whole search for a duplicate comes before the search for a shadowing row, so
        // Duplicate wins even when the shadowing row stands earlier. With lefts "a", "ab", "ab",
        // row 3 is a duplicate of row 2 and not shadowed by row 1.
        for (size_t e = 0; e < r && !w; ++e)
            if (t.LeftBytes[e] == left)
                w = RowWarning{int64_t(r) + 1, K::Duplicate, int64_t(e) + 1};
        const size_t cut = wild(r);
        for (size_t e = 0; e < r && !w; ++e) {
            const std::string& p = t.LeftBytes[e];
            // An earlier row shadows nothing if its left is empty, holds the wildcard or holds a
            // zero byte.
            if (p.empty() || wild(e) != std::string::npos || p.find('\0') != std::string::npos)
                continue;
            // A literal row needs a strictly shorter prefix, as an equal one would be a duplicate.
            // A wildcard row also accepts a prefix that ends right at the wildcard: "ab*" has its
            // cut at 2, so "ab" shadows it, while for "ab*x" the 3 bytes of "abx" are too many.
            const bool shadowed = cut == std::string::npos
                                      ? p.size() < left.size() && left.starts_with(p)
                                      : p.size() <= cut && left.starts_with(p);
            if (shadowed) w = RowWarning{int64_t(r) + 1, K::Shadowed, int64_t(e) + 1};
        }
        if (w) out.push_back(*w);
    }
    return out;
}

TEST(RowWarnings, AgreeWithEveryPairOnRandomLists) {
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        const uint8_t wildcard = round % 3 == 0 ? 0 : '*';
        ReplacementRows rows(1 + random() % 12);
        for (auto& row : rows) {
            // Few letters and short texts, so that prefixes and repeats are common.
            const size_t n = random() % 5;
            // The first byte is "a" or "b"; only later ones may also be "*" or the zero byte. The
            // index stays below 4, so the literal's own terminator is not drawn.
            for (size_t i = 0; i < n; ++i) row.left += "ab*\0"[random() % (i == 0 ? 2 : 4)];
            if (random() % 3 != 0) row.right = "r";
        }
        const ReplacementTable table = compiled(rows, wildcard);
        EXPECT_EQ(findRowWarnings(table, wildcard), pairwise(table, wildcard)) << round;
    }
}

TEST(RowWarnings, FiftyThousandRows) {
    // A chain of prefixes every tenth row, many duplicates, and plain keys.
    ReplacementRows rows;
    // This makes 5000 rows of p in lengths 1 to 50 and 45000 keys. The keys are equally long, so
    // no key can be a strict prefix of another and they add duplicates only.
    for (int i = 0; i < 50000; ++i) {
        if (i % 10 == 0)
            rows.push_back({std::string(size_t(1 + i / 1000), 'p'), "x"});
        else
            rows.push_back({"key" + std::to_string(100000 + i % 20000), "y"});  // one length
    }
    const std::vector<RowWarning> found = warningsOf(rows);
    size_t shadowed = 0, duplicate = 0;
    for (const RowWarning& w : found) {
        if (w.kind == K::Shadowed) {
            ++shadowed;
            EXPECT_EQ(w.by, 1);  // "p" shadows every longer run of p
        }
        if (w.kind == K::Duplicate) ++duplicate;
    }
    // Rows 1, 1001, ...: 50 lengths of p, each first seen once (49 shadowed)
    // and repeated 99 times in between.
    EXPECT_EQ(shadowed, 49u);
    // The keys repeat after 20000 rows, of which 2000 are p rows, which leaves 18000 different
    // keys and 27000 repeats. With the 4950 repeated runs of p that makes 31950.
    EXPECT_EQ(duplicate, 50 * 99 + (45000 - 18000));
}

}  // namespace
}  // namespace qm
