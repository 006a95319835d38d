#pragma once
// A clock for tests: the wall time and the local time are what the test sets,
// the formats are fixed ("HH:MM:SS", "DD-MM-YYYY"), and the steady clock moves
// on by a fixed step at every reading, so that every pacing check is due by
// default and a run yields at the same points every time. A run's elapsed time
// (runTimeNanos) is only what advanceSteady() adds, not the steps of the
// readings, so a run takes no time unless the test says so.
#include <cstdint>

#include "platform/clock.h"

namespace qm::testing {

class FakeClock : public Clock {
  public:
    static constexpr int64_t kSecond = 1'000'000'000;

    // Wall time and local time at 2023-11-14 22:13:20 (UTC).
    FakeClock() = default;

    void setNow(FileTime t) { now_ = t; }
    void setLocal(const LocalTime& t) { local_ = t; }
    // Moves the wall time and the local time on by whole seconds (or back).
    void advance(int64_t seconds);
    // How far the steady clock moves at each steadyNanos() (default a second).
    void setSteadyStep(int64_t nanos) { step_ = nanos; }
    void advanceSteady(int64_t nanos) { advanced_ += nanos; }
    int64_t steadyReadings() const { return readings_; }

    FileTime now() override { return now_; }
    LocalTime localNow() override { return local_; }
    std::string timeText(const LocalTime& t) override;
    std::string shortDateText(const LocalTime& t) override;
    int64_t steadyNanos() override;
    int64_t runTimeNanos() override { return advanced_; }

  private:
    FileTime now_{1'700'000'000, 0};
    LocalTime local_{2023, 11, 14, 22, 13, 20};
    int64_t step_ = kSecond;
    int64_t steps_ = 0;     // the sum of the steps of every reading
    int64_t advanced_ = 0;  // what advanceSteady() added
    int64_t readings_ = 0;
};

}  // namespace qm::testing
