/*
 * Drives counters to their limits and checks what is dropped there, then compares the two sums a
 * ByteTotal keeps, and ends with the bounds of ProgressBar and the scaling of progressValue.
 */
#include "run/counters.h"

#include <gtest/gtest.h>

#include <vector>

#include "run/progress_bar.h"

namespace qm {
namespace {

TEST(Counters, StopAtTheirLimit) {
    Counter16 files(32766);
    files.increment();
    EXPECT_EQ(files.value(), 32767);
    files.increment();
    EXPECT_EQ(files.value(), 32767);

    Counter32 hits(2147483646);
    hits.increment();
    hits.increment();
    EXPECT_EQ(hits.value(), 2147483647);
}

TEST(Counters, AnAdditionThatWouldPassTheLimitIsSkippedWhole) {
    Counter32 bytes(2147483000);
    // 2147483000 + 1000 would pass 2147483647, so nothing is added; 647 then fits exactly.
    bytes.add(1000);
    EXPECT_EQ(bytes.value(), 2147483000);  // that file's size is not counted
    bytes.add(647);
    EXPECT_EQ(bytes.value(), 2147483647);
}

TEST(Counters, HitsAddedInBulkStopAtTheLimit) {
    Counter32 hits(2147483640);
    hits.addEach(5);
    EXPECT_EQ(hits.value(), 2147483645);
    // Unlike add, addEach fills up to the limit: only 2 of these 1000 still fit.
    hits.addEach(1000);
    EXPECT_EQ(hits.value(), 2147483647);
}

TEST(ByteTotal, TheWindowsCounterStopsTheLogsSumDoesNot) {
    constexpr int64_t k5GB = int64_t(5) << 30;
    const struct {
        const char* name;
        std::vector<int64_t> sizes;
        // value() leaves out a size that would pass the 32-bit limit, while full() adds each one.
        // With twelve files of 1 GB the first gives 1073741824, and a second would make
        // 2147483648, one too many, so the shown value stays there.
        int32_t shown;
        int64_t full;
    } cases[] = {
        {"small files", {11, 36}, 47, 47},
        {"one file of 5 GB", {k5GB}, 0, k5GB},
        {"5 GB between small files", {3, k5GB, 4}, 7, k5GB + 7},
        {"up to the limit", {2147483000, 647}, 2147483647, 2147483647},
        {"one byte past the limit", {2147483647, 1, 2}, 2147483647, 2147483650},
        {"many files of 1 GB", std::vector<int64_t>(12, int64_t(1) << 30), 1073741824,
         int64_t(12) << 30},
    };
    for (const auto& c : cases) {
        ByteTotal total;
        for (int64_t n : c.sizes) total.add(n);
        EXPECT_EQ(total.value(), c.shown) << c.name;
        EXPECT_EQ(int32_t(total), c.shown) << c.name;
        EXPECT_EQ(total.full(), c.full) << c.name;
    }
    ByteTotal total;
    total.add(k5GB);
    total.set(0);  // Go starts a run from 0
    EXPECT_EQ(total.full(), 0);
}

TEST(ProgressBar, RefusesValuesOutsideItsRangeAndAnEmptyRange) {
    ProgressBar bar;
    EXPECT_TRUE(bar.setValue(100));
    // A refused value leaves the old one in place.
    EXPECT_FALSE(bar.setValue(101));
    EXPECT_EQ(bar.value, 100);
    EXPECT_FALSE(bar.setMax(0));  // not above the minimum
    EXPECT_EQ(bar.max, 100);
    EXPECT_TRUE(bar.setMax(1234));
}

// A negative exponent multiplies: 500 with -1 gives 5000. Division drops the remainder, so 5 with
// 3 gives 0.
TEST(ProgressValue, DividesByAPowerOfTen) {
    const struct {
        int64_t bytes;
        int exponent;
        int64_t value;
    } cases[] = {
        {123456789, 5, 1234}, {100000000, 5, 1000}, {500, -1, 5000},
        {0, -3, 0},           {99, 0, 99},          {5, 3, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(progressValue(c.bytes, c.exponent), c.value) << c.bytes;
}

}  // namespace
}  // namespace qm
