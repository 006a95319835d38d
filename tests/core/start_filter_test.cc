#include "core/start_filter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace qm {
namespace {

TEST(StartFilter, BlockCoversEveryStartByte) {
    std::mt19937 rng(3);
    for (int round = 0; round < 200; ++round) {
        // Sets from empty to full, scattered or in runs.
        std::array<bool, 256> starts{};
        const int kind = round % 4;
        const int count = int(rng() % 257);
        for (int i = 0; i < count; ++i) {
            const int b = kind == 0 ? int(rng() % 256) : int(rng() % 40) + 60 * kind;
            starts[size_t(b % 256)] = true;
        }
        const StartFilter filter(starts);
        uint8_t bytes[64];
        for (int trial = 0; trial < 20; ++trial) {
            for (uint8_t& b : bytes) b = uint8_t(rng());
            const size_t n = trial % 2 == 0 ? 64 : rng() % 65;
            const uint64_t bits = filter.block(bytes, n);
            for (size_t i = 0; i < 64; ++i) {
                const bool set = (bits >> i) & 1;
                if (i < n && starts[bytes[i]]) {
                    EXPECT_TRUE(set) << round << " " << i;
                } else if (i >= n) {
                    EXPECT_FALSE(set) << round << " " << i;
                }
                EXPECT_EQ(filter.canStart(bytes[i]), starts[bytes[i]]);
            }
        }
    }
}

// Candidates against a search of every lead at every position, with leads and
// bytes from a small alphabet so that pairs collide; the byte after the last
// position counts too.
TEST(StartFilter, CandidatesAreExactlyThePairsOfALead) {
    std::mt19937 rng(5);
    const std::string alphabet("abc\0\xff", 5);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> texts(rng() % 6);
        for (std::string& t : texts) {
            const size_t len = rng() % 4;  // empty ones are left out
            for (size_t i = 0; i < len; ++i) t += alphabet[rng() % alphabet.size()];
        }
        const std::vector<std::string_view> leads(texts.begin(), texts.end());
        const StartFilter filter(leads);
        auto brute = [&](uint8_t a, uint8_t b) {
            for (const std::string& t : texts)
                if (!t.empty() && uint8_t(t[0]) == a && (t.size() == 1 || uint8_t(t[1]) == b))
                    return true;
            return false;
        };
        // Every pair now and then; the alphabet's and a few others always.
        std::string probe = alphabet + "d\x80";
        if (round % 30 == 0)
            for (int b = 0; b < 256; ++b) probe += char(b);
        for (const char a : probe) {
            bool first = false;
            for (const char b : probe) {
                ASSERT_EQ(filter.canStart(uint8_t(a), uint8_t(b)), brute(uint8_t(a), uint8_t(b)))
                    << round << " " << int(uint8_t(a)) << " " << int(uint8_t(b));
                first = first || brute(uint8_t(a), uint8_t(b));
            }
            ASSERT_EQ(filter.canStart(uint8_t(a)), first) << round << " " << int(uint8_t(a));
        }
        uint8_t bytes[65];
        for (int trial = 0; trial < 20; ++trial) {
            for (uint8_t& b : bytes) b = uint8_t(rng() % 8 == 0 ? rng() : alphabet[rng() % 5]);
            const size_t n = trial % 2 == 0 ? 64 : rng() % 65;
            const uint64_t bits = filter.candidates(bytes, n);
            for (size_t i = 0; i < 64; ++i)
                EXPECT_EQ((bits >> i) & 1, i < n && brute(bytes[i], bytes[i + 1]))
                    << round << " " << i;
        }
    }
}

// A byte table: every byte after a start byte is allowed.
TEST(StartFilter, ByteTableAllowsAnyNextByte) {
    std::array<bool, 256> starts{};
    starts['x'] = starts[0] = true;
    const StartFilter filter(starts);
    for (int b = 0; b < 256; ++b) {
        EXPECT_TRUE(filter.canStart('x', uint8_t(b)));
        EXPECT_TRUE(filter.canStart(0, uint8_t(b)));
        EXPECT_FALSE(filter.canStart('y', uint8_t(b)));
    }
}

}  // namespace
}  // namespace qm
