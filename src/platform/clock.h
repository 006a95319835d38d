#pragma once
// The clock: wall time at full precision, the local time of day and date in the
// regional formats, and a steady clock for pacing yields and timing a run.
#include <cstdint>
#include <string>

#include "platform/file_time.h"

namespace qm {

struct LocalTime {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};

class Clock {
  public:
    virtual ~Clock() = default;
    // Now, comparable with file modification times.
    virtual FileTime now() = 0;
    // Now, in local time.
    virtual LocalTime localNow() = 0;
    // The time of day in the regional time format (hours, minutes, seconds).
    virtual std::string timeText(const LocalTime& t) = 0;
    // The date in the regional short date format.
    virtual std::string shortDateText(const LocalTime& t) = 0;
    // A monotonic count of nanoseconds, for measuring intervals only.
    virtual int64_t steadyNanos() = 0;
    // The monotonic clock a run's elapsed time is measured on: midnight and a
    // change of the system time do not move it. The system clock reads
    // steadyNanos(); it is a call of its own so that a test clock can step its
    // pacing at every reading and still give a run the duration the test chose.
    virtual int64_t runTimeNanos() { return steadyNanos(); }
};

// The system's clock; formats follow the LC_TIME locale in force.
class SystemClock : public Clock {
  public:
    FileTime now() override;
    LocalTime localNow() override;
    std::string timeText(const LocalTime& t) override;
    std::string shortDateText(const LocalTime& t) override;
    int64_t steadyNanos() override;
};

// The time of day in seconds. Not for durations: it jumps back at midnight.
inline int secondsSinceMidnight(const LocalTime& t) {
    return t.hour * 3600 + t.minute * 60 + t.second;
}

// Whole minutes and the seconds left over between two runTimeNanos() readings,
// the part of a second truncated; never negative.
struct Elapsed {
    int64_t minutes = 0;
    int64_t seconds = 0;
};
Elapsed elapsedBetween(int64_t fromNanos, int64_t toNanos);

}  // namespace qm
