/*
 * Tests the system clock, the splitting of a time span into minutes and seconds, and the fake
 * clock that stands in for the real one. Real readings can only be checked against bounds and
 * against each other, while the fake clock gives exact values that change by its step or when a
 * test moves it.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <time.h>

#include "support/fake_clock.h"

namespace qm {
namespace {

// Sets LC_TIME for one test and puts the old one back.
class TimeLocale {
  public:
    // The old name is copied into a string before the second setlocale call, because that call may
    // overwrite or free the text the first one returned.
    explicit TimeLocale(const char* name) : old_(setlocale(LC_TIME, nullptr)) {
        setlocale(LC_TIME, name);
    }
    ~TimeLocale() { setlocale(LC_TIME, old_.c_str()); }

  private:
    std::string old_;
};

TEST(SystemClock, FormatsFollowTheTimeLocale) {
    TimeLocale c("C");
    SystemClock clock;
    LocalTime t{2024, 3, 5, 7, 8, 9};
    EXPECT_EQ(clock.timeText(t), "07:08:09");
    EXPECT_EQ(clock.shortDateText(t), "03/05/24");
    EXPECT_EQ(clock.timeText({2024, 12, 31, 23, 59, 59}), "23:59:59");
}

// The reading is held between two calls of time, and equal values pass because all three usually
// fall within one second.
TEST(SystemClock, ReadsTheSystemsClocks) {
    SystemClock clock;
    time_t before = time(nullptr);
    FileTime now = clock.now();
    time_t after = time(nullptr);
    EXPECT_GE(now.sec, before);
    EXPECT_LE(now.sec, after);
    EXPECT_GE(now.nsec, 0);
    EXPECT_LT(now.nsec, 1'000'000'000);
    LocalTime local = clock.localNow();
    EXPECT_GE(local.year, 2020);
    EXPECT_GE(local.month, 1);
    EXPECT_LE(local.month, 12);
    EXPECT_LT(local.hour, 24);
    int64_t a = clock.steadyNanos();
    int64_t b = clock.steadyNanos();
    EXPECT_LE(a, b);
    // A run is timed on the same monotonic clock.
    const int64_t r = clock.runTimeNanos();
    EXPECT_LE(b, r);
    EXPECT_LE(r, clock.steadyNanos());
}

// The difference is taken first and then cut to whole seconds: from 5 to 75 seconds plus 4 ns is
// one nanosecond short of 75 seconds, so 1 minute 14. A span that runs backwards gives zero for
// both parts.
TEST(Elapsed, WholeMinutesAndTheSecondsLeft) {
    constexpr int64_t kSecond = 1'000'000'000;
    const struct {
        int64_t from, to;
        int64_t minutes, seconds;
    } cases[] = {
        {0, 0, 0, 0},
        {0, kSecond - 1, 0, 0},  // under a second
        {0, kSecond, 0, 1},
        {5, 75 * kSecond + 4, 1, 14},  // a part of a second is cut off
        {5, 75 * kSecond + 5, 1, 15},
        {0, 3600 * kSecond, 60, 0},
        {1000 * kSecond, 999 * kSecond, 0, 0},  // never negative
        {-10 * kSecond, 50 * kSecond, 1, 0},    // a clock's zero is anywhere
        {0, int64_t(40) * 365 * 24 * 3600 * kSecond, int64_t(40) * 365 * 24 * 60, 0},
    };
    for (const auto& c : cases) {
        const Elapsed e = elapsedBetween(c.from, c.to);
        EXPECT_EQ(e.minutes, c.minutes) << c.from << " to " << c.to;
        EXPECT_EQ(e.seconds, c.seconds) << c.from << " to " << c.to;
    }
}

TEST(FakeClock, FixedFormats) {
    testing::FakeClock clock;
    EXPECT_EQ(clock.timeText({2024, 3, 5, 7, 8, 9}), "07:08:09");
    EXPECT_EQ(clock.shortDateText({2024, 3, 5, 7, 8, 9}), "05-03-2024");
    EXPECT_EQ(clock.timeText(clock.localNow()), "22:13:20");
    EXPECT_EQ(clock.shortDateText(clock.localNow()), "14-11-2023");
}

// The first reading already gives one full step, not zero. With the step at 0 only advanceSteady
// moves the value, and moving the clock does not count as a reading.
TEST(FakeClock, SteadyClockStepsAtEveryReading) {
    testing::FakeClock clock;
    EXPECT_EQ(clock.steadyNanos(), testing::FakeClock::kSecond);
    EXPECT_EQ(clock.steadyNanos(), 2 * testing::FakeClock::kSecond);
    clock.setSteadyStep(0);
    clock.advanceSteady(5);
    EXPECT_EQ(clock.steadyNanos(), 2 * testing::FakeClock::kSecond + 5);
    EXPECT_EQ(clock.steadyReadings(), 3);
}

// Run time leaves out the steps that steadyNanos adds, so extra readings can't change a tested
// duration. Asking for it isn't counted as a steady reading either, hence the count of 1.
TEST(FakeClock, ARunTakesOnlyTheTimeTheTestAdds) {
    testing::FakeClock clock;
    EXPECT_EQ(clock.runTimeNanos(), 0);
    (void)clock.steadyNanos();
    clock.advance(3600);  // the wall clock is no measure of a run
    EXPECT_EQ(clock.runTimeNanos(), 0);
    clock.advanceSteady(7);
    EXPECT_EQ(clock.runTimeNanos(), 7);
    EXPECT_EQ(clock.steadyReadings(), 1);
}

// Wall and local time are set separately, but one advance moves both. The 45 seconds carry
// 23:59:30 into the new year, and going back 10 seconds from 1 March 2024 lands on the leap day.
TEST(FakeClock, AdvanceMovesWallAndLocalTime) {
    testing::FakeClock clock;
    clock.setNow({100, 7});
    clock.setLocal({2023, 12, 31, 23, 59, 30});
    clock.advance(45);
    EXPECT_EQ(clock.now(), (FileTime{145, 7}));
    LocalTime t = clock.localNow();
    EXPECT_EQ(clock.shortDateText(t) + " " + clock.timeText(t), "01-01-2024 00:00:15");
    clock.setLocal({2024, 3, 1, 0, 0, 5});
    clock.advance(-10);
    t = clock.localNow();
    EXPECT_EQ(clock.shortDateText(t) + " " + clock.timeText(t), "29-02-2024 23:59:55");
}

}  // namespace
}  // namespace qm
