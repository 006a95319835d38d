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
}

TEST(FakeClock, FixedFormats) {
    testing::FakeClock clock;
    EXPECT_EQ(clock.timeText({2024, 3, 5, 7, 8, 9}), "07:08:09");
    EXPECT_EQ(clock.shortDateText({2024, 3, 5, 7, 8, 9}), "05-03-2024");
    EXPECT_EQ(clock.timeText(clock.localNow()), "22:13:20");
    EXPECT_EQ(clock.shortDateText(clock.localNow()), "14-11-2023");
}

TEST(FakeClock, SteadyClockStepsAtEveryReading) {
    testing::FakeClock clock;
    EXPECT_EQ(clock.steadyNanos(), testing::FakeClock::kSecond);
    EXPECT_EQ(clock.steadyNanos(), 2 * testing::FakeClock::kSecond);
    clock.setSteadyStep(0);
    clock.advanceSteady(5);
    EXPECT_EQ(clock.steadyNanos(), 2 * testing::FakeClock::kSecond + 5);
    EXPECT_EQ(clock.steadyReadings(), 3);
}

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
