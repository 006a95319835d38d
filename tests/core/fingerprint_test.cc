// The fingerprint filter never misses a start, whichever step it samples
// with, on both of its paths; the fingerprint index finds the row the trie finds.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/fingerprint_filter.h"
#include "core/fingerprint_index.h"
#include "core/literal_trie.h"
#include "support/engine_cases.h"

namespace qm {
namespace {

using testing::Generator;

// Leads as a list of names has them, with `shortOnes` leads of three to six
// bytes among them, so that the filter takes each of its steps.
std::vector<std::string> leadsFor(Generator& gen, int count, int shortOnes) {
    std::vector<std::string> leads;
    for (const ReplacementRow& row : gen.nameLikeRows(0, count))
        if (row.left.size() >= 7) leads.push_back(row.left);
    for (int i = 0; i < shortOnes; ++i) leads.push_back(gen.text("ABCabc", 3, 6));
    if (gen.chance(30)) leads.push_back(gen.text("ABCabc", 1, 2));  // by their first two bytes
    return leads;
}

// Every position of the input where a lead starts has its bit, for blocks of
// 64 positions and shorter ones at every offset.
TEST(FingerprintFilter, NeverMissesAStart) {
    Generator gen(20251219);
    std::set<int> strides;
    const int shortCounts[] = {0, 1, 3, 6, 7, 40};
    for (int round = 0; round < 90; ++round) {
        const std::vector<std::string> texts =
            leadsFor(gen, 5 + gen.below(round % 3 == 0 ? 3000 : 60), shortCounts[round % 6]);
        const std::vector<std::string_view> leads(texts.begin(), texts.end());
        ReplacementRows asRows;
        for (const std::string& t : texts) asRows.push_back({t, ""});
        std::string input = gen.nameLikeInput(asRows, 3000);
        const size_t size = input.size();
        input.append(80, '\0');
        const auto* s = reinterpret_cast<const uint8_t*>(input.data());
        std::vector<bool> starts(size);
        for (size_t i = 0; i < size; ++i)
            for (const std::string& t : texts)
                if (input.compare(i, t.size(), t) == 0) starts[i] = true;
        for (const bool vector : {true, false}) {
            const FingerprintFilter filter(leads, vector);
            strides.insert(filter.stride());
            for (size_t block = 0; block < size; block += 1 + size_t(gen.below(64))) {
                const size_t n =
                    std::min<size_t>(gen.chance(70) ? 64 : 1 + gen.below(64), size - block);
                const uint64_t bits = filter.candidates(s + block, n);
                for (size_t i = 0; i < n; ++i)
                    ASSERT_TRUE(!starts[block + i] || ((bits >> i) & 1))
                        << "round " << round << ", vector " << vector << ", stride "
                        << filter.stride() << ", position " << block + i;
                if (n < 64) {
                    ASSERT_EQ(bits >> n, 0u) << "round " << round;
                }
            }
        }
    }
    EXPECT_EQ(strides, (std::set<int>{1, 2, 3, 4}));
}

// Few positions pass where no lead starts: the filter is worth its time.
TEST(FingerprintFilter, LetsFewOthersThrough) {
    const std::vector<std::string_view> leads = {"Jansen", "de Vries", "Bakker", "Visser"};
    const std::string input = std::string(4000, 'x') + std::string(80, '\0');
    for (const bool vector : {true, false}) {
        const FingerprintFilter filter(leads, vector);
        EXPECT_EQ(filter.stride(), 4);
        size_t passed = 0;
        for (size_t b = 0; b + 64 <= 4000; b += 64)
            passed += size_t(__builtin_popcountll(
                filter.candidates(reinterpret_cast<const uint8_t*>(input.data()) + b, 64)));
        EXPECT_EQ(passed, 0u);
    }
}

// The lowest row at every position, as the trie finds it.
TEST(FingerprintIndex, FindsTheRowTheTrieFinds) {
    Generator gen(7);
    for (int round = 0; round < 60; ++round) {
        const ReplacementRows rows = gen.nameLikeRows(0, 5 + gen.below(round % 4 == 0 ? 2000 : 80));
        std::vector<LiteralTrie::Entry> entries;
        for (size_t r = 0; r < rows.size(); ++r)
            if (!rows[r].left.empty()) entries.push_back({rows[r].left, uint32_t(r)});
        const LiteralTrie trie(entries);
        const FingerprintIndex index(entries);
        std::string input = gen.nameLikeInput(rows, 4000);
        const size_t size = input.size();
        input.append(trie.maxLength() + LiteralTrie::kSlack + 8, '\0');
        const auto* s = reinterpret_cast<const uint8_t*>(input.data());
        for (size_t i = 0; i < size; ++i) {
            const LiteralMatch want = trie.match(s + i), got = index.match(s + i, trie);
            ASSERT_EQ(got.row, want.row) << "round " << round << ", position " << i;
            ASSERT_EQ(got.length, want.length) << "round " << round << ", position " << i;
        }
    }
}

}  // namespace
}  // namespace qm
