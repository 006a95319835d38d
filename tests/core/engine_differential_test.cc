// The engine against the oracle on generated tables and inputs, through every
// path: in memory, streamed in tiny and default blocks, with and without the
// prefilter.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/engine.h"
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

// Runs every engine path on one table and its inputs; false after a mismatch.
bool sameAsOracle(const ReplacementTable& table, const ReplacementRows& rows, uint8_t joker,
                  const std::vector<std::string>& inputs) {
    struct Variant {
        size_t block;  // 0: the in-memory path with the default block
        bool prefilter;
        ScanWay way;
    };
    constexpr ScanWay A = ScanWay::Adaptive, P = ScanWay::Plain, D = ScanWay::Deep;
    const Variant variants[] = {{0, true, A},  {0, false, P}, {1, true, A},
                                {2, false, D}, {3, true, P},  {7, false, A},
                                {64, true, D}, {0, true, D},  {size_t(1) << 20, false, A}};
    std::vector<testing::OracleResult> wants;
    for (const std::string& input : inputs) wants.push_back(oracleTransform(table, joker, input));
    for (const Variant& v : variants) {
        EngineOptions options;
        if (v.block != 0) options.blockSize = v.block;
        options.prefilter = v.prefilter;
        options.way = v.way;
        const auto engine = Engine::compile(table, joker, options);
        for (size_t i = 0; i < inputs.size(); ++i) {
            const std::string& input = inputs[i];
            const testing::OracleResult& want = wants[i];
            std::string got;
            uint64_t hits = 0;
            bool streamed = true;
            if (v.block == 0) {
                got = engine->transform(input, &hits);
            } else {
                FakeInput in(input, SIZE_MAX, {v.block, 1, v.block + 2});  // short reads too
                FakeOutput out;
                NoMonitor monitor;
                const ScanResult r = engine->scan(in, out, monitor);
                got = out.data();
                hits = r.hits;
                streamed = r.status == ScanStatus::Completed && r.bytesRead == input.size() &&
                           r.bytesWritten == got.size();
            }
            if (got != want.output || hits != want.hits || !streamed) {
                ADD_FAILURE() << describe(rows, joker, input) << "\nblock " << v.block
                              << ", prefilter " << v.prefilter << ", way " << int(v.way)
                              << "\n  engine: '" << printable(got) << "' " << hits << " hits"
                              << (streamed ? "" : ", scan incomplete") << "\n  oracle: '"
                              << printable(want.output) << "' " << want.hits << " hits";
                return false;
            }
        }
        if (::testing::Test::HasFailure()) return false;
    }
    return true;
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

}  // namespace
}  // namespace qm
