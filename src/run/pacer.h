#pragma once
// Decides when long work yields and refreshes what the user sees: about every
// 15 ms of work, measured on the run's clock, never per byte.
#include <cstdint>

namespace qm {

class Clock;

class Pacer {
  public:
    static constexpr int64_t kIntervalNanos = 15'000'000;

    explicit Pacer(Clock& clock);
    // True when the interval has passed since the last time it said so.
    bool due();

  private:
    Clock& clock_;
    int64_t last_;
};

}  // namespace qm
