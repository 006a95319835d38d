#include "core/start_filter.h"

#include <gtest/gtest.h>

#include <random>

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

}  // namespace
}  // namespace qm
