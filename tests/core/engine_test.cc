/*
 * Checks the compiled replacement engine against hand-written results and against a separate
 * oracle. Rows go through ApplyRows into a ReplacementTable, Engine::compile turns that table and
 * the wildcard byte into an engine, and transform returns the rewritten text and reports the
 * number of hits. The tests repeat their inputs over scan ways and prefilter settings, because
 * these options must not change the result. Further tests cover bytes set directly in the table, a
 * large random table, engines shared by threads, the place and row of each hit, and repeated
 * calls.
 */
#include "core/engine.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/transformer_oracle.h"

namespace qm {
namespace {

using testing::oracleTransform;

// One table with one input and its exact outcome. The order of rows is part of the case, since the
// lowest matching row wins: with "ab" before "abc", the input "abc" gives "1c".
struct Case {
    const char* name;
    ReplacementRows rows;
    // The byte that acts as the wildcard in this case's rows; 0 means the table has none, and then
    // '_' is an ordinary byte.
    uint8_t joker;
    std::string input;
    std::string expected;
    // Counts replacements made, not bytes changed, so a row that deletes its text still adds one
    // per match.
    uint64_t hits;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in place of the
// raw object, whose input can hold zero bytes or more than 32,000 characters.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

std::string repeat(char c, size_t n) {
    return std::string(n, c);
}

// Expected values are written by hand, so they do not depend on the engine or the oracle. Texts
// with a zero byte inside carry the s suffix; without it the conversion from a plain literal would
// stop at the first zero.
std::vector<Case> cases() {
    using namespace std::string_literals;
    // These lengths sit on either side of a limit. With "a_z", 32764 wildcard bytes hit and 32765
    // do not; with "a_", 32765 hit and 32766 do not. Either way the longest text that hits spans
    // 32766 bytes: 1 + 32764 + 1, or 1 + 32765.
    const std::string x32764 = repeat('x', 32764), x32765 = repeat('x', 32765);
    return {
        {"WorkedExample", {{"ab_d", "x_y"}}, '_', "abXYZd.", "xXYZy.", 1},
        {"LongerTail", {{"ab_de", "[_]"}}, '_', "abXYde!", "[XY]!", 1},
        {"TailSearchedFromTheStart", {{"ab_de", "[_]"}}, '_', "abXYdee", "[XY]", 1},
        {"FirstRowWins", {{"ab", "1"}, {"abc", "2"}}, '_', "abc", "1c", 1},
        {"LowerRowWinsOverLonger", {{"abc", "2"}, {"ab", "1"}}, '_', "abcab", "21", 2},
        {"WrittenBytesNotRescanned", {{"a", "aa"}}, '_', "aaa", "aaaaaa", 3},
        {"CutOffByTheEnd", {{"abc", "X"}}, '_', "xab", "xab", 0},
        {"NoMatchCopied", {{"zz", "X"}}, '_', "abc\r\n\0d"s, "abc\r\n\0d"s, 0},
        {"EmptyInput", {{"a", "X"}}, '_', "", "", 0},
        {"EmptyRightDeletes", {{"ab", ""}}, '_', "xabyab", "xy", 2},
        {"EmptyLeftNeverMatches", {{"", "X"}, {"b", "Y"}}, '_', "abc", "aYc", 1},
        {"LeadingWildcardMatchesItself", {{"_x", "Y"}}, '_', "axx_x", "axxY", 1},
        {"LeadingWildcardNotAnyByte", {{"_b", "Y"}}, '_', "ab", "ab", 0},
        {"WildcardAlone", {{"_", "<_>"}}, '_', "a_b", "a<_>b", 1},
        {"WildcardAloneRightWithout", {{"_", "-"}}, '_', "a_b_", "a-b-", 2},
        {"WildcardTakesAtLeastOneByte", {{"a_c", "[_]"}}, '_', "ac", "ac", 0},
        {"WildcardInsideText", {{"a_c", "[_]"}}, '_', "xabcx", "x[b]x", 1},
        // The tail already lies in the text taken when the wildcard takes its
        // byte: the phase ends there and the next byte stands for the tail.
        {"TailTakenByTheWildcard", {{"a_c", "[_]"}}, '_', "acX", "[c]", 1},
        // Once the text taken holds the tail, every step lowers the surplus
        // again, so a text that stops matching before its wildcard can still hit.
        {"TailBeforeTheWildcard", {{"abcxyz_abc", "[_]"}}, '_', "abcxyQ", "[]Q", 1},
        {"TailBeforeTheWildcardTooShort", {{"abcxyz_abc", "[_]"}}, '_', "abcxQ", "abcxQ", 0},
        {"RightWithoutWildcardDrops", {{"a_c", "X"}}, '_', "abbbc", "X", 1},
        {"RightWildcardTwice", {{"a_c", "_-_"}}, '_', "abbc", "bb-bb", 1},
        {"RightWildcardWithoutLeft", {{"ab", "<_>"}}, '_', "xab", "x<>", 1},
        {"ZeroEndsWildcardPhase", {{"a_c", "X"}}, '_', "ab\0c"s, "ab\0c"s, 0},
        {"ZeroAfterCompleteText", {{"ab", "X"}}, '_', "ab\0"s, "X\0"s, 1},
        {"ZeroAfterCompleteWildcardText", {{"a_c", "[_]"}}, '_', "abc\0"s, "[b]\0"s, 1},
        {"ZeroAfterCompleteTextLongerRow",
         {{"ab", "X"}, {"zzzz", "Y"}},
         '_',
         "ab\0ab"s,
         "X\0X"s,
         2},
        {"LimitReached", {{"a_z", "[_]"}}, '_', "a" + x32764 + "z!", "[" + x32764 + "]!", 1},
        {"LimitPassed", {{"a_z", "[_]"}}, '_', "a" + x32765 + "z!", "a" + x32765 + "z!", 0},
        {"FinalWildcardLimitReached",
         {{"a_", "<_>"}},
         '_',
         "a" + x32765 + "\n",
         "<" + x32765 + ">\n",
         1},
        {"FinalWildcardLimitPassed",
         {{"a_", "<_>"}},
         '_',
         "a" + x32765 + "x\n",
         "a" + x32765 + "x\n",
         0},
        {"FinalWildcardToEndOfLine",
         {{"Name: _", "Name: <_>"}},
         '_',
         "Name: John Smith\r\nName: X\nName: \r\nName: Y\0Z"s,
         "Name: <John Smith>\r\nName: <X>\nName: \r\nName: <Y>\0Z"s,
         3},
        {"FinalWildcardToEndOfInput", {{"to_", "[_]"}}, '_', "go to end", "go [ end]", 1},
        {"CrLfInLeftText", {{"end[CRLF]", "END"}}, '_', "the end\r\nx end\n", "the ENDx end\n", 1},
        {"CrLfInRightText", {{";", "[CRLF]"}}, '_', "a;b", "a\r\nb", 1},
        {"JokerZeroIsNoWildcard", {{"a_b", "X_"}}, 0, "a_b a_cb", "X_ a_cb", 1},
        {"JokerZeroRightZeroByte", {{"a", "\0"s}}, 0, "bab", "b\0b"s, 1},
        {"OtherJoker", {{"a*c", "(*)"}, {"a_c", "U"}}, '*', "abc a_c", "(b) (_)", 2},
    };
}

class EngineCases : public ::testing::TestWithParam<Case> {};

TEST_P(EngineCases, MatchesExpectedAndOracle) {
    const Case& c = GetParam();
    ReplacementTable table;
    ApplyRows(table, c.rows, c.joker);

    // The oracle is held to the handwritten result too. A failure marked "oracle" therefore points
    // at the expectation or the oracle, and one without it at the engine.
    const testing::OracleResult oracle = oracleTransform(table, c.joker, c.input);
    EXPECT_EQ(oracle.output, c.expected) << "oracle";
    EXPECT_EQ(oracle.hits, c.hits) << "oracle";

    for (const ScanWay way : {ScanWay::Plain, ScanWay::Deep, ScanWay::Alternate})
        for (bool prefilter : {true, false}) {
            // Each case is compiled six times, three ways with the prefilter on and off, and the
            // message names the combination that failed.
            EngineOptions options;
            options.prefilter = prefilter;
            options.way = way;
            const auto engine = Engine::compile(table, c.joker, options);
            uint64_t hits = 0;
            EXPECT_EQ(engine->transform(c.input, &hits), c.expected)
                << "prefilter " << prefilter << ", way " << int(way);
            EXPECT_EQ(hits, c.hits) << "prefilter " << prefilter << ", way " << int(way);
        }
}

// The case name becomes part of the test name, so names must be unique and consist of letters,
// digits and underscores, or GoogleTest rejects the suite.
INSTANTIATE_TEST_SUITE_P(Transformer, EngineCases, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Engine, EmptyTableCopiesInput) {
    const std::string input = "any bytes \0\xff at all";
    const auto engine = Engine::compile(ReplacementTable{}, '_');
    // Starts at a value other than zero, so the check below proves that transform writes the count
    // even when there is nothing to replace.
    uint64_t hits = 7;
    EXPECT_EQ(engine->transform(input, &hits), input);
    EXPECT_EQ(hits, 0u);
}

TEST(Engine, HighBytesMatchAsBytes) {
    // Bytes above 127 as the table holds them: set directly, past the code page.
    ReplacementTable table;
    ApplyRows(table, {{"ab", "cd"}}, '_');
    // The new left text has two bytes like the "ab" it replaces, so LeftLen stays right. The right
    // text shrinks from two bytes to one, which is why RightLen has to be set by hand.
    table.LeftBytes[0] = "\xe9\xff";
    table.RightBytes[0] = "\x80";
    table.RightLen[0] = 1;
    // The second \xe9 is followed by 'y', not \xff, so it must be copied unchanged.
    const std::string input = "x\xe9\xff\xe9y";
    const auto engine = Engine::compile(table, '_');
    EXPECT_EQ(engine->transform(input), "x\x80\xe9y");
    EXPECT_EQ(engine->transform(input), oracleTransform(table, '_', input).output);
}

TEST(Engine, LargeTableMatchesOracle) {
    // Enough rows for the trie's large-table look-ups, with shared prefixes,
    // duplicates and a few wildcard rows among them.
    std::mt19937 rng(5);
    // Returns minLen to maxLen letters, both ends included. Taking remainders of the mt19937
    // output, whose sequence the standard fixes, gives the same texts with every library; the
    // standard distributions do not promise that.
    auto text = [&](int minLen, int maxLen) {
        std::string t;
        const int n = minLen + int(rng() % uint32_t(maxLen - minLen + 1));
        for (int i = 0; i < n; ++i) t.push_back("abcdefgh"[rng() % 8]);
        return t;
    };
    ReplacementRows rows;
    for (int i = 0; i < 4000; ++i) rows.push_back({text(1, 8), text(0, 3)});
    // Turns ten rows, 0, 400 and so on up to 3600, into wildcard rows with a tail of one or two
    // letters.
    for (int i = 0; i < 4000; i += 400) rows[size_t(i)].left += "_" + text(1, 2);
    ReplacementTable table;
    ApplyRows(table, rows, '_');
    std::string input;
    // About a third of the pieces are whole left texts, so that long rows get hits too; random
    // letters alone would seldom spell them. A wildcard row's piece keeps its '_' as an ordinary
    // input byte, which the wildcard can take.
    while (input.size() < 1500)
        input += rng() % 3 == 0 ? rows[rng() % rows.size()].left : text(1, 4);
    const testing::OracleResult want = oracleTransform(table, '_', input);
    for (const ScanWay way : {ScanWay::Plain, ScanWay::Deep, ScanWay::Alternate})
        for (bool prefilter : {true, false}) {
            EngineOptions options;
            options.prefilter = prefilter;
            options.way = way;
            uint64_t hits = 0;
            EXPECT_EQ(Engine::compile(table, '_', options)->transform(input, &hits), want.output)
                << int(way);
            EXPECT_EQ(hits, want.hits) << int(way);
        }
}

TEST(Engine, SharedBetweenThreads) {
    ReplacementTable table;
    ApplyRows(table, {{"a_c", "[_]"}, {"b", "B"}, {"x_", "<_>"}}, '_');
    // The deep way's tables are built by whichever thread needs them first.
    EngineOptions deep;
    deep.way = ScanWay::Deep;
    // Neither call below uses deepEngine before the threads start, so its first use happens on
    // several threads at once.
    const auto engine = Engine::compile(table, '_'), deepEngine = Engine::compile(table, '_', deep);
    std::vector<std::string> inputs;
    for (int i = 0; i < 4; ++i) {
        std::string in;
        // The inputs differ in how often the wildcard line occurs, from every second piece to
        // every fifth. "abbc x1" becomes "[bb] <1>" and "bcb " becomes "BcB ", so a result stored
        // for the wrong input would show.
        for (int k = 0; k < 2000; ++k) in += k % (i + 2) == 0 ? "abbc x1\n" : "bcb ";
        inputs.push_back(in);
    }
    // The result lists get their full size before a thread starts. Each thread then assigns its
    // own element and nothing reallocates, so no lock is needed.
    std::vector<std::string> alone, together(inputs.size()), deepTogether(inputs.size());
    for (const std::string& in : inputs) alone.push_back(engine->transform(in));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < inputs.size(); ++i) {
        // i is captured by value because the loop changes it while earlier threads still run; the
        // rest is captured by reference and outlives them.
        threads.emplace_back([&, i] { together[i] = engine->transform(inputs[i]); });
        threads.emplace_back([&, i] { deepTogether[i] = deepEngine->transform(inputs[i]); });
    }
    // The results may be read after every thread has been joined, not before; destroying a thread
    // that is still joinable would also end the program.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(together, alone);
    EXPECT_EQ(deepTogether, alone);
}

// Each hit with its place, row and the bytes written for it; the counts per row.
TEST(Engine, ReplacementsAndRowHitsPinned) {
    using namespace std::string_literals;
    struct Pinned {
        ReplacementRows rows;
        std::string input;
        // Each entry gives the start in the input, the length taken there, the row and the bytes
        // written. Starts do not shift with earlier replacements: in "abcxabc" the second "ab" is
        // at 4, although the output so far is just "1x".
        std::vector<Replacement> found;
        // One count per row, rows without a hit included. In the first case "abc" stays at 0
        // because the lower row "ab" takes each place where it could match.
        std::vector<uint64_t> rowHits;
    };
    const std::vector<Pinned> cases = {
        {{{"ab", "1"}, {"abc", "2"}, {"c", ""}},
         "abcxabc",
         {{0, 2, 0, "1"}, {2, 1, 2, ""}, {4, 2, 0, "1"}, {6, 1, 2, ""}},
         {2, 0, 2}},
        {{{"zz", "Z"}, {"a_c", "[_-_]"}, {"Name: _", "<_>"}},
         "xabbc Name: Jo\r\nzz",
         {{1, 4, 1, "[bb-bb]"}, {6, 8, 2, "<Jo>"}, {16, 2, 0, "Z"}},
         {1, 1, 1}},
        {{{"", "X"}, {"b", "\0"s}}, "bab", {{0, 1, 1, "\0"s}, {2, 1, 1, "\0"s}}, {0, 2}},
        {{{"q", "Q"}}, "", {}, {0}},
    };
    for (const Pinned& c : cases) {
        ReplacementTable table;
        ApplyRows(table, c.rows, '_');
        for (const ScanWay way : {ScanWay::Plain, ScanWay::Deep}) {
            EngineOptions options;
            options.way = way;
            const auto engine = Engine::compile(table, '_', options);
            EXPECT_EQ(engine->replacements(c.input), c.found) << c.input;
            uint64_t hits = 0;
            // Starts empty, so the comparison also shows that transform gives it one entry per
            // row, even for an empty input.
            std::vector<uint64_t> rowHits;
            engine->transform(c.input, &hits, &rowHits);
            EXPECT_EQ(rowHits, c.rowHits) << c.input;
            EXPECT_EQ(hits, c.found.size()) << c.input;
        }
    }
}

TEST(Engine, RepeatedCallsAgree) {
    // A compiled engine keeps no state between calls.
    ReplacementTable table;
    ApplyRows(table, {{"a_c", "[_]"}, {"b", "B"}}, '_');
    const auto engine = Engine::compile(table, '_');
    // 'a', one wildcard byte and 'c' give "[b]"; the two later b's fall to the second row, and
    // "xc" is copied.
    const std::string first = engine->transform("abc bxc b");
    EXPECT_EQ(first, "[b] Bxc B");
    EXPECT_EQ(engine->transform("abc bxc b"), first);
}

}  // namespace
}  // namespace qm
