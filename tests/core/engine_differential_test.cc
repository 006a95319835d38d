// The engine against the oracle on generated tables and inputs, through every
// path: in memory, streamed in tiny and default blocks, with and without the
// prefilter. Alphabets are small so that matches, wildcards, zero bytes and
// line ends are dense.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/engine.h"
#include "support/scan_fakes.h"
#include "support/transformer_oracle.h"

namespace qm {
namespace {

using testing::FakeInput;
using testing::FakeOutput;
using testing::oracleTransform;

constexpr std::string_view kTextBytes{"ab_\r\n\0c", 7};
constexpr std::string_view kInputBytes{"ab_\r\n\0cx", 8};
constexpr std::string_view kRightBytes{"xy_\0", 4};

std::string printable(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 32 && c < 127 && c != '\\')
            out.push_back(char(c));
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
    }
    return out;
}

std::string describe(const ReplacementRows& rows, uint8_t joker, std::string_view input) {
    std::string d = "joker " + std::to_string(joker) + ", rows:";
    for (const auto& r : rows) d += " '" + printable(r.left) + "'->'" + printable(r.right) + "'";
    return d + ", input '" + printable(input.substr(0, 200)) + "' (" +
           std::to_string(input.size()) + " bytes)";
}

class Generator {
  public:
    explicit Generator(uint32_t seed) : rng_(seed) {}

    int below(int n) { return int(rng_() % uint32_t(n)); }
    bool chance(int percent) { return below(100) < percent; }

    std::string text(std::string_view alphabet, int minLen, int maxLen) {
        std::string s;
        const int n = minLen + below(maxLen - minLen + 1);
        for (int i = 0; i < n; ++i) s.push_back(alphabet[size_t(below(int(alphabet.size())))]);
        return s;
    }

    ReplacementRows rows(uint8_t joker) {
        ReplacementRows rows;
        const int n = 1 + below(8);
        const std::string rightAlphabet = std::string(kRightBytes) + char(joker == 0 ? 'z' : joker);
        for (int i = 0; i < n; ++i) {
            std::string left;
            const int kind = below(100);
            if (kind < 10) {
                left = "";
            } else if (kind < 25 && !rows.empty()) {
                left = rows[size_t(below(int(rows.size())))].left;  // duplicate
            } else if (kind < 50 && !rows.empty()) {
                left = rows[size_t(below(int(rows.size())))].left;  // shared prefix
                left = left.substr(0, size_t(below(int(left.size()) + 1))) + text(kTextBytes, 0, 3);
            } else if (kind < 60 && joker != 0) {
                // The tail also stands before the wildcard: the attempt meets it early.
                const std::string tail = text(kTextBytes, 1, 3);
                left = tail + text(kTextBytes, 0, 4) + char(joker) + tail;
            } else {
                left = text(kTextBytes, 1, 6);
            }
            if (chance(8)) left.insert(size_t(below(int(left.size()) + 1)), "[CRLF]");
            if (joker != 0 && chance(20))
                left.insert(size_t(below(int(left.size()) + 1)), 1, char(joker));
            rows.push_back({left, text(rightAlphabet, 0, 4)});
        }
        return rows;
    }

    // Flags that disagree with the texts, set directly now and then.
    void disturbFlags(ReplacementTable& table, const ReplacementRows& rows, uint8_t joker) {
        const int n = 1 + below(3);
        for (int i = 0; i < n; ++i)
            Set_Joker(table, chance(50) ? "Left" : "Right", below(int(rows.size()) + 1),
                      chance(50) ? -1 : 0);
        FillArrays(table, rows, joker);
    }

    // Members that disagree with each other, as only a hand-made table has them.
    void perturb(ReplacementTable& table) {
        if (table.N_Replacements == 0) return;
        const size_t r = size_t(below(table.N_Replacements));
        switch (below(4)) {
            case 0:
                table.MaxLeft = std::max(0, table.MaxLeft - 1 - below(2));
                break;
            case 1:
                table.LeftLen[r] = std::max(0, table.LeftLen[r] + (chance(50) ? 1 : -1));
                break;
            case 2:
                table.LeftTail[r] = text(kTextBytes, 0, 3);
                break;
            default:
                table.RightLen[r] = std::max(0, table.RightLen[r] + (chance(50) ? 1 : -1));
        }
    }

    std::string input(const ReplacementTable& table) {
        if (chance(40)) return text(kInputBytes, 0, 40);
        // Pieces of left texts with bytes between them, cut anywhere.
        std::string s;
        const int pieces = 1 + below(8);
        for (int i = 0; i < pieces; ++i) {
            if (table.N_Replacements > 0 && chance(70)) {
                const std::string& left = table.LeftBytes[size_t(below(table.N_Replacements))];
                s += chance(20) ? left.substr(0, size_t(below(int(left.size()) + 1))) : left;
            }
            s += text(kInputBytes, 0, 3);
        }
        if (chance(50)) s.resize(size_t(below(int(s.size()) + 1)));
        return s;
    }

    std::mt19937& rng() { return rng_; }

  private:
    std::mt19937 rng_;
};

// Runs every engine path on one table and its inputs; false after a mismatch.
bool sameAsOracle(const ReplacementTable& table, const ReplacementRows& rows, uint8_t joker,
                  const std::vector<std::string>& inputs) {
    struct Variant {
        size_t block;  // 0: the in-memory path with the default block
        bool prefilter;
    };
    const Variant variants[] = {{0, true}, {0, false}, {1, true},  {2, false},
                                {3, true}, {7, false}, {64, true}, {size_t(1) << 20, false}};
    std::vector<testing::OracleResult> wants;
    for (const std::string& input : inputs) wants.push_back(oracleTransform(table, joker, input));
    for (const Variant& v : variants) {
        EngineOptions options;
        if (v.block != 0) options.blockSize = v.block;
        options.prefilter = v.prefilter;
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
                              << ", prefilter " << v.prefilter << "\n  engine: '" << printable(got)
                              << "' " << hits << " hits" << (streamed ? "" : ", scan incomplete")
                              << "\n  oracle: '" << printable(want.output) << "' " << want.hits
                              << " hits";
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

}  // namespace
}  // namespace qm
