// The engine against the oracle on generated tables and inputs, through every
// path: in memory, streamed in tiny and default blocks, with and without the
// prefilter.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/engine.h"
#include "core/overlap_cases.h"
#include "support/engine_cases.h"
#include "support/scan_fakes.h"
#include "support/transformer_oracle.h"

namespace qm {
namespace {

using testing::describe;
using testing::FakeInput;
using testing::FakeOutput;
using testing::Generator;
using testing::kInputBytes;
using testing::oracleTransform;
using testing::printable;

// The input with every replacement put in place.
std::string applied(std::string_view input, const std::vector<Replacement>& found) {
    std::string out;
    uint64_t at = 0;
    for (const Replacement& r : found) {
        if (r.offset < at || r.offset + r.length > input.size())
            return "<replacements out of order>";
        out.append(input.substr(size_t(at), size_t(r.offset - at))).append(r.text);
        at = r.offset + r.length;
    }
    return out.append(input.substr(size_t(at)));
}

// Per-row counts as wanted (when known), one per row, summing to hits.
bool rowHitsFit(const std::vector<uint64_t>& got, uint64_t hits, const ReplacementTable& table,
                const std::vector<uint64_t>& wanted) {
    uint64_t sum = 0;
    for (uint64_t n : got) sum += n;
    return got.size() == size_t(std::max(table.N_Replacements, 0)) && sum == hits &&
           (wanted.empty() || got == wanted);
}

// Runs every engine path on one table and its inputs and compares with wants;
// false after a mismatch. The in-memory paths also give each hit: those put
// in place make the output, and they are the wanted ones when known.
bool sameAs(const ReplacementTable& table, const ReplacementRows& rows, uint8_t joker,
            const std::vector<std::string>& inputs, const std::vector<testing::OracleResult>& wants,
            const char* reference, bool plainWay = true) {
    struct Variant {
        size_t block;  // 0: the in-memory path with the default block
        bool prefilter;
        ScanWay way;
        bool vector = true;  // the start filter's vector path (where there is one)
    };
    constexpr ScanWay A = ScanWay::Adaptive, P = ScanWay::Plain, D = ScanWay::Deep,
                      T = ScanWay::Alternate;
    const Variant variants[] = {
        {0, true, A},  {0, true, P, false}, {0, false, P},       {1, true, T},
        {2, false, D}, {3, true, P},        {5, true, A, false}, {7, false, T},
        {64, true, D}, {0, true, D},        {0, false, T},       {size_t(1) << 20, false, A}};
    for (const Variant& v : variants) {
        if (v.way == ScanWay::Plain && !plainWay) continue;
        EngineOptions options;
        if (v.block != 0) options.blockSize = v.block;
        options.prefilter = v.prefilter;
        options.way = v.way;
        options.vectorFilter = v.vector;
        const auto engine = Engine::compile(table, joker, options);
        for (size_t i = 0; i < inputs.size(); ++i) {
            const std::string& input = inputs[i];
            const testing::OracleResult& want = wants[i];
            std::string got;
            uint64_t hits = 0;
            std::vector<uint64_t> rowHits;
            bool streamed = true, sameHits = true;
            if (v.block == 0) {
                got = engine->transform(input, &hits, &rowHits);
                const std::vector<Replacement> found = engine->replacements(input);
                sameHits = applied(input, found) == got && found.size() == hits &&
                           (want.replacements.empty() || found == want.replacements);
            } else {
                FakeInput in(input, SIZE_MAX, {v.block, 1, v.block + 2});  // short reads too
                FakeOutput out;
                NoMonitor monitor;
                const ScanResult r = engine->scan(in, out, monitor);
                got = out.data();
                hits = r.hits;
                rowHits = r.rowHits;
                streamed = r.status == ScanStatus::Completed && r.bytesRead == input.size() &&
                           r.bytesWritten == got.size();
            }
            sameHits = sameHits && rowHitsFit(rowHits, hits, table, want.rowHits);
            if (got != want.output || hits != want.hits || !streamed || !sameHits) {
                ADD_FAILURE() << describe(rows, joker, input) << "\nblock " << v.block
                              << ", prefilter " << v.prefilter << ", way " << int(v.way)
                              << ", vector " << v.vector << "\n  engine: '"
                              << printable(got.substr(0, 400)) << "' " << hits << " hits"
                              << (streamed ? "" : ", scan incomplete")
                              << (sameHits ? "" : ", hits or their rows differ") << "\n  "
                              << reference << ": '" << printable(want.output.substr(0, 400)) << "' "
                              << want.hits << " hits";
                return false;
            }
        }
        if (::testing::Test::HasFailure()) return false;
    }
    return true;
}

bool sameAsOracle(const ReplacementTable& table, const ReplacementRows& rows, uint8_t joker,
                  const std::vector<std::string>& inputs) {
    std::vector<testing::OracleResult> wants;
    for (const std::string& input : inputs) wants.push_back(oracleTransform(table, joker, input));
    return sameAs(table, rows, joker, inputs, wants, "oracle");
}

// For inputs too long for the oracle: the plain way (itself compared with the
// oracle on the short ones) as the reference.
bool sameAsThePlainWay(const ReplacementTable& table, const ReplacementRows& rows, uint8_t joker,
                       const std::vector<std::string>& inputs) {
    EngineOptions options;
    options.way = ScanWay::Plain;
    const auto plain = Engine::compile(table, joker, options);
    std::vector<testing::OracleResult> wants;
    for (const std::string& input : inputs) {
        testing::OracleResult want;
        want.output = plain->transform(input, &want.hits);
        wants.push_back(std::move(want));
    }
    return sameAs(table, rows, joker, inputs, wants, "plain way");
}

TEST(EngineDifferential, GeneratedTablesAndInputs) {
    Generator gen(20240611);
    for (int n = 0; n < 1000; ++n) {
        const int j = gen.below(100);
        const uint8_t joker = j < 65 ? '_' : j < 80 ? 0 : j < 90 ? 'a' : '\r';
        ReplacementRows rows = gen.rows(joker);
        for (int order = 0; order < 2; ++order) {
            if (order == 1) std::shuffle(rows.begin(), rows.end(), gen.rng());
            ReplacementTable table;
            ApplyRows(table, rows, joker);
            if (gen.chance(15)) gen.disturbFlags(table, rows, joker);
            if (gen.chance(5)) gen.perturb(table);
            // Now and then the table was built with another wildcard than the run uses.
            const uint8_t runJoker = gen.chance(8) ? uint8_t("_a\0c"[gen.below(4)]) : joker;
            const std::vector<std::string> inputs = {gen.input(table), gen.input(table),
                                                     gen.input(table)};
            if (!sameAsOracle(table, rows, runJoker, inputs)) return;
        }
    }
}

// Lists as names come: rows that start with many different bytes, short rows
// next to long ones, rows that share their first three, four or eight bytes
// (more of them than one list of the index holds), wildcard rows among them;
// inputs of a few KB, so that hits fall on every edge of the filter's blocks.
TEST(EngineDifferential, NameLikeLists) {
    Generator gen(20251220);
    for (int n = 0; n < 80; ++n) {
        const uint8_t joker = n % 4 == 3 ? 0 : '_';
        const ReplacementRows rows = gen.nameLikeRows(joker, 3 + gen.below(n % 5 == 0 ? 300 : 40));
        ReplacementTable table;
        ApplyRows(table, rows, joker);
        const std::vector<std::string> inputs = {gen.nameLikeInput(rows, 2000),
                                                 gen.nameLikeInput(rows, size_t(gen.below(300)))};
        if (!sameAsOracle(table, rows, joker, inputs)) return;
    }
}

// Wildcard phases longer than any block and around the longest attempt.
TEST(EngineDifferential, LongWildcardPhases) {
    Generator gen(7);
    const std::vector<ReplacementRows> tables = {
        {{"a_z", "[_]"}, {"a_", "<_>"}, {"y", "Y"}},
        {{"y", "Y"}, {"ab_zz", "_-_"}, {"a_", "<_>"}},
        {{"a_\r", "_"}, {"b", ""}},
    };
    const int sizes[] = {32762, 32764, 32765, 32766};
    int n = 0;
    for (const ReplacementRows& rows : tables) {
        ReplacementTable table;
        ApplyRows(table, rows, '_');
        for (int size : sizes) {
            if (n++ % 2 == 1) continue;  // the oracle is quadratic here: a few inputs only
            std::string input = std::string(rows[0].left == "y" ? "ab" : "a") +
                                gen.text("xy.\t", size, size) + (gen.chance(50) ? "zz" : "z\r") +
                                gen.text(kInputBytes, 0, 20);
            if (!sameAsOracle(table, rows, '_', {input})) return;
        }
    }
}

// Rows of one byte next to longer rows with the same first byte, rows known by
// their first byte only, and inputs that end one byte after a possible start.
TEST(EngineDifferential, OneByteRowsAndShortEnds) {
    const std::vector<ReplacementRows> tables = {
        {{"a", "1"}},
        {{"ab", "2"}, {"a", "1"}},
        {{"a", "1"}, {"ab", "2"}, {"ba", "3"}},
        {{"bc", "X"}, {"a_", "<_>"}},
        {{"a_b", "[_]"}, {"b", "B"}, {"ab", "2"}},
        {{"_", "W"}, {"ca", "C"}},
        {{"\r", "R"}, {"\r\n", "N"}, {"x", ""}},
    };
    const std::vector<std::string> inputs = {
        "",   "a",  "b",    "c",   "_",   "\r",   "aa",   "ab",  "ba",
        "xa", "ca", "\r\n", "cab", "abc", "xxxa", "bcab", "a_b", std::string("a\0", 2)};
    for (const ReplacementRows& rows : tables) {
        ReplacementTable table;
        ApplyRows(table, rows, '_');
        if (!sameAsOracle(table, rows, '_', inputs)) return;
    }
}

// Rows that overlap as badly as they can (shared prefixes, rows that are
// prefixes or suffixes of each other, wildcard rows behind one key), so that
// the deep way has work to do.
TEST(EngineDifferential, OverlappingRows) {
    Generator gen(20241218);
    for (int n = 0; n < 400; ++n) {
        const int j = gen.below(100);
        const uint8_t joker = j < 80 ? '_' : j < 90 ? 0 : 'a';
        const ReplacementRows rows = testing::overlappingRows(gen, joker, 24);
        ReplacementTable table;
        ApplyRows(table, rows, joker);
        if (gen.chance(10)) gen.disturbFlags(table, rows, joker);
        std::vector<std::string> inputs;
        for (int i = 0; i < 3; ++i)
            inputs.push_back(testing::overlappingInput(gen, table, size_t(gen.below(200))));
        if (!sameAsOracle(table, rows, joker, inputs)) return;
    }
}

TEST(EngineDifferential, OverlappingRowsOnLongInputs) {
    Generator gen(31);
    for (int n = 0; n < 20; ++n) {
        const uint8_t joker = gen.chance(85) ? '_' : 0;
        const ReplacementRows rows = testing::overlappingRows(gen, joker, 400);
        ReplacementTable table;
        ApplyRows(table, rows, joker);
        std::vector<std::string> inputs;
        for (int i = 0; i < 2; ++i)
            inputs.push_back(
                testing::overlappingInput(gen, table, size_t(10000 + gen.below(40000))));
        if (!sameAsThePlainWay(table, rows, joker, inputs)) return;
    }
}

// Rows of the longest attempt and around it, alike but for their last bytes;
// wildcard attempts that end one byte short of the longest, at it, and one
// past it. Worked out by hand: the oracle and the plain way take too long here.
TEST(EngineDifferential, RowsAroundTheLongestAttempt) {
    const size_t M = size_t(kMaxAttemptBytes);
    auto a = [](size_t n) { return std::string(n, 'a'); };
    auto c = [](size_t n) { return std::string(n, 'c'); };
    struct Case {
        ReplacementRows rows;
        std::vector<std::tuple<std::string, std::string, uint64_t>> io;  // input, output, hits
    };
    const std::vector<Case> cases = {
        {{{a(M - 2) + "bc", "1"}, {a(M - 2) + "bd", "2"}, {a(M - 1) + "b", "3"}},
         {{a(M - 1) + "bc", "3c", 1},
          {a(M - 2) + "bd", "2", 1},
          {"x" + a(M - 2) + "bcbd", "x1bd", 1},
          {a(M - 2) + "b", a(M - 2) + "b", 0},
          {a(M + 5) + "bd", a(6) + "3d", 1}}},
        // One byte too many never hits; a row one shorter does.
        {{{a(M) + "c", "1"}, {a(M - 1) + "c", "2"}},
         {{a(M) + "c", "a2", 1}, {a(M - 1) + "c", "2", 1}}},
        // The tail completes at the attempt's byte M - 2, M - 1 and M.
        {{{"b_" + c(M - 3), "[_]"}},
         {{"bx" + c(M - 3), "[x]", 1},
          {"bxy" + c(M - 3), "[xy]", 1},
          {"bxyz" + c(M - 3), "bxyz" + c(M - 3), 0},
          {"bxy" + c(M - 3) + "bx" + c(M - 3), "[xy][x]", 2}}},
        // The wildcard last: the rest of the line, as long as it fits.
        {{{"b_", "<_>"}, {a(M - 1), "A"}},
         {{"b" + a(M - 1), "<" + a(M - 1) + ">", 1},
          {"b" + a(M), "bA" + a(1), 1},
          {"b" + a(M - 2) + "\r\nb" + a(M), "<" + a(M - 2) + ">\r\nbA" + a(1), 2}}},
    };
    for (const Case& k : cases) {
        ReplacementTable table;
        ApplyRows(table, k.rows, '_');
        std::vector<std::string> inputs;
        std::vector<testing::OracleResult> wants;
        for (const auto& [in, out, hits] : k.io) {
            inputs.push_back(in);
            wants.push_back({out, hits, {}, {}});
        }
        // (The plain way takes quadratic time here: it is left out.)
        if (!sameAs(table, k.rows, '_', inputs, wants, "worked out", false)) return;
    }
}

// Attempts whose tail comes in time but whose text after it carries them past
// the longest attempt: the first start from which the attempt fits, and those
// before it. Long, but not quadratic for the plain way.
TEST(EngineDifferential, AttemptsCarriedPastTheLongestByTheirTail) {
    auto rep = [](char ch, size_t n) { return std::string(n, ch); };
    const ReplacementRows rows = {{"a_" + rep('c', 8000), "[_]"}, {"ax", "X"}};
    ReplacementTable table;
    ApplyRows(table, rows, '_');
    std::vector<std::string> inputs;
    for (size_t after : {size_t(1), size_t(500), size_t(9000)})
        inputs.push_back(rep('a', 26000) + rep('c', 8000 + after) + "ax" + rep('a', 100));
    inputs.push_back(rep('a', 24000) + rep('c', 8000) + rep('a', 9000) + rep('c', 8600));
    EXPECT_TRUE(sameAsThePlainWay(table, rows, '_', inputs));
}

}  // namespace
}  // namespace qm
