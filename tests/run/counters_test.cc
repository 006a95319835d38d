#include "run/counters.h"

#include <gtest/gtest.h>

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
    bytes.add(1000);
    EXPECT_EQ(bytes.value(), 2147483000);  // that file's size is not counted
    bytes.add(647);
    EXPECT_EQ(bytes.value(), 2147483647);
}

TEST(Counters, HitsAddedInBulkStopAtTheLimit) {
    Counter32 hits(2147483640);
    hits.addEach(5);
    EXPECT_EQ(hits.value(), 2147483645);
    hits.addEach(1000);
    EXPECT_EQ(hits.value(), 2147483647);
}

TEST(ProgressBar, RefusesValuesOutsideItsRangeAndAnEmptyRange) {
    ProgressBar bar;
    EXPECT_TRUE(bar.setValue(100));
    EXPECT_FALSE(bar.setValue(101));
    EXPECT_EQ(bar.value, 100);
    EXPECT_FALSE(bar.setMax(0));  // not above the minimum
    EXPECT_EQ(bar.max, 100);
    EXPECT_TRUE(bar.setMax(1234));
}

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
