/*
 * Checks that the trie returns the lowest row whose text starts at a given position, along with
 * that text's length, and that it can list all such rows. A small fixed table pins the rule by
 * hand. A randomized test then compares match and matchAll at each input position with two plain
 * linear searches, lowestRow and allRows, which serve as the reference. Both sides take the same
 * exclusive row bound, so they must treat it alike.
 */
#include "core/literal_trie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace qm {
namespace {

// The lowest row below `below` whose text starts at s, by brute force.
LiteralMatch lowestRow(const std::vector<std::string>& texts, std::string_view s, uint32_t below) {
    // The default value stands for no match and is returned as it is when the loop finds nothing.
    LiteralMatch best;
    for (uint32_t r = 0; r < texts.size() && r < below; ++r) {
        // An empty text would match everywhere, so it is skipped. substr stops at the end of the
        // input, so a text that runs past the end compares unequal.
        if (texts[r].empty() || s.substr(0, texts[r].size()) != texts[r]) continue;
        // Rows are tried in rising order, so the first hit is the lowest and the search can stop,
        // however long later matches are.
        best = {r, uint32_t(texts[r].size())};
        break;
    }
    return best;
}

// Every row below `below` whose text starts at s, in rising order.
std::vector<uint32_t> allRows(const std::vector<std::string>& texts, std::string_view s,
                              uint32_t below) {
    std::vector<uint32_t> rows;
    for (uint32_t r = 0; r < texts.size() && r < below; ++r)
        if (!texts[r].empty() && s.substr(0, texts[r].size()) == texts[r]) rows.push_back(r);
    return rows;
}

TEST(LiteralTrie, FindsTheLowestRowNotTheLongest) {
    // Rows 0 to 2 share a prefix, and rows 1 and 4 are equal, so both priority and duplicates are
    // covered.
    const std::vector<std::string> texts = {"abc", "ab", "abcd", "b", "ab"};
    std::vector<LiteralTrie::Entry> entries;
    for (uint32_t r = 0; r < texts.size(); ++r) entries.push_back({texts[r], r});
    const LiteralTrie trie(entries);
    // match gets a pointer without a length, so zeros are appended to keep reads past the text
    // inside the buffer.
    auto at = [&](const char* s, uint32_t below = kNoRow) {
        std::string padded = std::string(s) + std::string(16, '\0');
        const LiteralMatch m = trie.match(reinterpret_cast<const uint8_t*>(padded.data()), below);
        return std::make_pair(m.row, m.length);
    };
    // Rows 0, 1 and 2 all match here; row 0 wins with length 3, although row 2 is longer.
    EXPECT_EQ(at("abcd"), std::make_pair(0u, 3u));
    EXPECT_EQ(at("abx"), std::make_pair(1u, 2u));
    EXPECT_EQ(at("abcd", 0), std::make_pair(kNoRow, 0u));  // only rows below 0
    EXPECT_EQ(at("abx", 1), std::make_pair(kNoRow, 0u));
    // The bound is exclusive: below 2 still admits row 1, while below 1 in the check above shuts
    // it out.
    EXPECT_EQ(at("abx", 2), std::make_pair(1u, 2u));
    EXPECT_EQ(at("bcd"), std::make_pair(3u, 1u));
    // A match must start at the pointer itself; the "ab" one byte further on does not count.
    EXPECT_EQ(at("cab"), std::make_pair(kNoRow, 0u));
    EXPECT_EQ(trie.maxLength(), 4u);
}

TEST(LiteralTrie, AgreesWithBruteForce) {
    std::mt19937 rng(11);
    for (int round = 0; round < 60; ++round) {
        // Two letters make nearly all texts share prefixes, the second set adds a byte above 127,
        // and eight letters spread the texts out.
        const std::string alphabet = round % 3 == 0   ? "ab"
                                     : round % 3 == 1 ? "abcd\xff"
                                                      : "abcdefgh";
        auto text = [&](int minLen, int maxLen) {
            std::string t;
            const int n = minLen + int(rng() % uint32_t(maxLen - minLen + 1));
            for (int i = 0; i < n; ++i) t.push_back(alphabet[rng() % alphabet.size()]);
            return t;
        };
        std::vector<std::string> texts;
        const int rows = 1 + int(rng() % 300);
        // About one row in five repeats an earlier one, which gives duplicates with different row
        // numbers. The test for i > 0 also prevents a remainder by zero while the list is empty.
        for (int i = 0; i < rows; ++i)
            texts.push_back(i > 0 && rng() % 5 == 0 ? texts[rng() % texts.size()] : text(0, 9));
        std::vector<LiteralTrie::Entry> entries;
        // Empty texts get no entry but keep their index, so the row numbers in the trie can have
        // gaps.
        for (uint32_t r = 0; r < texts.size(); ++r)
            if (!texts[r].empty()) entries.push_back({texts[r], r});
        // The order of the entries must not matter; priority comes from the row number stored in
        // each.
        std::shuffle(entries.begin(), entries.end(), rng);
        const std::string input = text(200, 200);
        const std::string padded = input + std::string(32, '\0');
        // Both ways of looking up the first two bytes.
        for (size_t pairsFrom : {size_t(0), LiteralTrie::kPairsFrom}) {
            const LiteralTrie trie(entries, true, pairsFrom);
            for (size_t i = 0; i < input.size(); ++i) {
                // About a quarter of the look-ups get a bound from 0, which admits no row, to the
                // number of rows, which admits them all. kNoRow serves as no bound.
                const uint32_t below =
                    rng() % 4 == 0 ? uint32_t(rng() % (texts.size() + 1)) : kNoRow;
                const LiteralMatch want =
                    lowestRow(texts, std::string_view(input).substr(i), below);
                const LiteralMatch got =
                    trie.match(reinterpret_cast<const uint8_t*>(padded.data()) + i, below);
                ASSERT_EQ(got.row, want.row) << "round " << round << " at " << i;
                ASSERT_EQ(got.length, want.length) << "round " << round << " at " << i;
                std::vector<uint32_t> all;
                trie.matchAll(reinterpret_cast<const uint8_t*>(padded.data()) + i, below, all);
                // Sorted before comparing, so the order in which matchAll reports rows is not part
                // of this test.
                std::sort(all.begin(), all.end());
                ASSERT_EQ(all, allRows(texts, std::string_view(input).substr(i), below))
                    << "round " << round << " at " << i;
            }
        }
    }
}

}  // namespace
}  // namespace qm
