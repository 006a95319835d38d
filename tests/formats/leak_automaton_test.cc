/*
 * Tests of LeakAutomaton, which looks for many patterns at once and reports each hit as a pattern
 * number and the index of the hit's last byte. Fixed cases cover ASCII case, repeated and empty
 * patterns, and a state carried from one call to the next. Random patterns are then compared with
 * a naive search for several table budgets, with one cursor and with several side by side.
 */
#include "formats/leak_automaton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace qm {
namespace {

using Hits = std::vector<std::pair<uint32_t, size_t>>;  // pattern, last byte

bool sameUpToAsciiCase(std::string_view a, std::string_view b) {
    // Only A to Z are lowered; other bytes, such as those of a UTF-8 sequence, must be equal.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

Hits naive(const std::vector<std::string_view>& patterns, std::string_view text) {
    Hits hits;
    for (size_t end = 0; end < text.size(); ++end)
        for (uint32_t k = 0; k < patterns.size(); ++k) {
            size_t n = patterns[k].size();
            // The test n <= end + 1 comes first because end + 1 - n would otherwise wrap around.
            // Empty patterns never hit.
            if (n > 0 && n <= end + 1 &&
                sameUpToAsciiCase(text.substr(end + 1 - n, n), patterns[k]))
                hits.push_back({k, end});
        }
    std::sort(hits.begin(), hits.end());
    return hits;
}

Hits runAll(const LeakAutomaton& a, std::string_view text, bool sideBySide, size_t warmUp) {
    Hits hits;
    auto* p = reinterpret_cast<const uint8_t*>(text.data());
    auto add = [&](uint32_t k, size_t i) { hits.push_back({k, i}); };
    if (sideBySide)
        a.runSideBySide(a.start(), p, text.size(), warmUp, 0, add);
    else
        a.run(a.start(), p, text.size(), add);
    // Sorting makes the comparison independent of the order in which hits are reported.
    std::sort(hits.begin(), hits.end());
    return hits;
}

TEST(LeakAutomaton, FindsEveryPatternUpToAsciiCase) {
    LeakAutomaton a({"he", "she", "his", "hers", "", "HE"});
    // The "she" in "uSHErs, He" ends at index 3, "hers" at 5 and the second "He" at 9. Patterns 0
    // and 5 differ only in case, so both are reported for each "he"; "his" and the empty pattern
    // give nothing.
    Hits expected = {{0, 3}, {5, 3}, {1, 3}, {3, 5}, {0, 9}, {5, 9}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(runAll(a, "uSHErs, He", false, 0), expected);
}

TEST(LeakAutomaton, StateCarriesAcrossCalls) {
    LeakAutomaton a({"abcd"});
    Hits hits;
    LeakAutomaton::State s = a.start();
    // Each call sees a single byte, so both hits depend on the returned state being passed on.
    for (char c : std::string("xabcdabcd")) {
        uint8_t b = uint8_t(c);
        s = a.run(s, &b, 1, [&](uint32_t k, size_t) { hits.push_back({k, 0}); });
    }
    EXPECT_EQ(hits.size(), 2u);
}

// Random patterns over a few bytes that overlap a lot, against a naive
// search: with full rows for every state, for a few, and for the root only;
// one cursor and four side by side.
TEST(LeakAutomaton, MatchesANaiveSearchWithAnyTableSize) {
    const char alphabet[] = {'a', 'b', 'A', 'B', '\0', '\xC3', 'z'};
    std::mt19937 rng(5);
    for (int round = 0; round < 8; ++round) {
        std::vector<std::string> owned;
        for (int k = 0; k < 40; ++k) {
            std::string p;
            // Patterns draw on the first five bytes only; the text also has \xC3 and "z", which no
            // pattern can match.
            for (size_t n = 1 + rng() % 6; n > 0; --n) p += alphabet[rng() % 5];
            owned.push_back(p);
        }
        std::vector<std::string_view> patterns(owned.begin(), owned.end());
        std::string text;
        for (int i = 0; i < 3000; ++i) text += alphabet[rng() % std::size(alphabet)];
        Hits expected = naive(patterns, text);
        for (size_t budget : {size_t(1), size_t(600), LeakAutomaton::kDenseBudget}) {
            LeakAutomaton a(patterns, budget);
            EXPECT_EQ(runAll(a, text, false, 0), expected)
                << "round " << round << ", budget " << budget;
            // Patterns have at most 6 bytes, so a hit that crosses into a cursor's part has at
            // most 5 bytes before it, hence the warm-up of 5.
            EXPECT_EQ(runAll(a, text, true, 5), expected)
                << "round " << round << ", budget " << budget;
        }
    }
}

}  // namespace
}  // namespace qm
