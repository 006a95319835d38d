/*
 * Checks how spreadEdits lays a matcher's edits over a text that is cut into runs. Each case goes
 * from a barred string through piecesOf into spreadEdits, and joined turns the result back into
 * barred form, so a comparison also shows which run a replacement landed in. The remaining tests
 * cover refused edits and the fake matcher itself.
 */
#include "formats/run_text.h"

#include <gtest/gtest.h>

#include "fake_matcher.h"

namespace qm {
namespace {

// Pieces written as "Jo|hn S|mith", a stand-in between brackets: "a|[\t]|b".
std::vector<TextPiece> piecesOf(const std::string& s) {
    std::vector<TextPiece> pieces;
    size_t start = 0;
    while (true) {
        const size_t bar = s.find('|', start);
        std::string p = s.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        // The size check comes first because front and back need a non-empty string, and cases
        // such as "ab||cd" do hold empty pieces.
        const bool fixed = p.size() >= 2 && p.front() == '[' && p.back() == ']';
        pieces.push_back({fixed ? p.substr(1, p.size() - 2) : p, !fixed});
        if (bar == std::string::npos) return pieces;
        start = bar + 1;
    }
}

std::string joined(const std::vector<std::string>& texts) {
    std::string s;
    for (size_t i = 0; i < texts.size(); ++i) s += (i ? "|" : "") + texts[i];
    return s;
}

struct SpreadCase {
    const char* name;
    std::string pieces;
    // Offsets and lengths count bytes of the text before any edit, without bars or brackets: in
    // "Dear Jo|hn Sm|ith," the edit {5, 10} covers "John Smith".
    std::vector<TextEdit> edits;
    std::string expected;  // the new pieces, fixed ones bare
    uint64_t applied;
};

class SpreadEditsTest : public ::testing::TestWithParam<SpreadCase> {};

TEST_P(SpreadEditsTest, PutsEachReplacementInTheRunOfItsFirstByte) {
    const SpreadCase& c = GetParam();
    const Result<SpreadEdits> r = spreadEdits(piecesOf(c.pieces), c.edits);
    ASSERT_TRUE(r.ok()) << r.error().what;
    EXPECT_EQ(joined(r->texts), c.expected);
    EXPECT_EQ(r->applied, c.applied);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpreadEditsTest,
    ::testing::Values(
        SpreadCase{"OneRun", "Hello John!", {{6, 4, "Anna"}}, "Hello Anna!", 1},
        SpreadCase{"OverThreeRuns", "Dear Jo|hn Sm|ith,", {{5, 10, "A. N."}}, "Dear A. N.||,", 1},
        SpreadCase{"StartsAtARunStart", "a|John|Smith", {{1, 9, "X"}}, "a|X|", 1},
        SpreadCase{"EndsAtARunEnd", "aJo|hn|b", {{1, 4, "X"}}, "aX||b", 1},
        SpreadCase{"SeveralInOneRun", "ab ab ab", {{0, 2, "x"}, {6, 2, "yz"}}, "x ab yz", 2},
        SpreadCase{"LongerAndShorter", "ab|cd", {{1, 2, "LONG"}, {3, 1, ""}}, "aLONG|", 2},
        SpreadCase{"Deletion", "keep|gone|keep", {{4, 4, ""}}, "keep||keep", 1},
        SpreadCase{"EmptyRunsAreSkipped", "ab||cd", {{2, 1, "X"}}, "ab||Xd", 1},
        SpreadCase{"StandInsStay", "John|[\t]|Smith", {{0, 10, "N"}}, "N|\t|", 1},
        SpreadCase{"StartingOnAStandIn", "a|[\t]|bc", {{1, 2, "X"}}, "a|\t|Xc", 1},
        SpreadCase{"OnlyStandIns", "a|[\t]|b", {{1, 1, "X"}}, "a|\t|b", 0},
        SpreadCase{"InsertionInsideARun", "abcd", {{2, 0, "-"}}, "ab-cd", 1},
        SpreadCase{"InsertionAtARunEnd", "ab|[\t]", {{2, 0, "-"}}, "ab-|\t", 1},
        SpreadCase{"InsertionAtTheEnd", "ab|cd", {{4, 0, "!"}}, "ab|cd!", 1},
        SpreadCase{"InsertionBetweenRuns", "ab|cd", {{2, 0, "-"}}, "ab|-cd", 1},
        SpreadCase{"NoEdits", "ab|cd", {}, "ab|cd", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The text has four bytes, so an insertion at 4 would fit but one at 5 does not. Overlapping edits
// count as out of order. With the largest length, offset plus length wraps round to 0, so
// comparing that sum with the end would miss it.
TEST(SpreadEdits, RefusesEditsThatDoNotFit) {
    const std::vector<TextPiece> pieces = piecesOf("ab|cd");
    const struct {
        std::vector<TextEdit> edits;
        const char* message;
    } cases[] = {
        {{{2, 1, "x"}, {1, 1, "y"}}, "the matcher gave edits out of order"},
        {{{0, 2, "x"}, {1, 1, "y"}}, "the matcher gave edits out of order"},
        {{{3, 2, "x"}}, "the matcher gave an edit past the end of the text"},
        {{{5, 0, "x"}}, "the matcher gave an edit past the end of the text"},
        {{{1, ~uint64_t(0), "x"}}, "the matcher gave an edit past the end of the text"},
    };
    for (const auto& c : cases) {
        const Result<SpreadEdits> r = spreadEdits(pieces, c.edits);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().what, c.message);
    }
}

// Row order decides, not length: at offset 0 "ab" wins over the longer "abc". The search goes on
// after the match, finding "b" at 3 and "ab" at 4.
TEST(SpreadEdits, TheFakeMatcherTakesTheFirstRowAtEachPosition) {
    const TextMatcher m = testing::replacing({{"ab", "1"}, {"abc", "2"}, {"b", "3"}});
    const std::vector<TextEdit> edits = m("abcbab");
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_EQ(edits[0].offset, 0u);
    EXPECT_EQ(edits[0].text, "1");
    EXPECT_EQ(edits[1].offset, 3u);
    EXPECT_EQ(edits[1].text, "3");
    EXPECT_EQ(edits[2].offset, 4u);
    EXPECT_EQ(joinPieces(piecesOf("a|b")), "ab");
}

}  // namespace
}  // namespace qm
