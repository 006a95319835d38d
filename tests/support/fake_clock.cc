/*
 * Moves a settable wall time, local time and steady clock by plain arithmetic, with no reading of
 * the system's clocks.
 */
#include "support/fake_clock.h"

#include <time.h>

#include <cstdio>

namespace qm::testing {

void FakeClock::advance(int64_t seconds) {
    now_.sec += seconds;
    // Calendar arithmetic through the UTC functions: no time zone gets in.
    struct tm parts {};
    parts.tm_year = local_.year - 1900;
    parts.tm_mon = local_.month - 1;
    parts.tm_mday = local_.day;
    parts.tm_hour = local_.hour;
    parts.tm_min = local_.minute;
    parts.tm_sec = local_.second;
    // timegm and gmtime_r carry over days, months and years: 22:13:20 on 14 November plus 7200
    // seconds is 00:13:20 on the 15th.
    time_t t = timegm(&parts) + time_t(seconds);
    gmtime_r(&t, &parts);
    local_ = {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
              parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

std::string FakeClock::timeText(const LocalTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buf;
}

std::string FakeClock::shortDateText(const LocalTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.day, t.month, t.year);
    return buf;
}

int64_t FakeClock::steadyNanos() {
    ++readings_;
    // The step is added before the value is returned, so the first reading is already one step on.
    steps_ += step_;
    return steps_ + advanced_;
}

}  // namespace qm::testing
