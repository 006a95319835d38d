/*
 * Reads the wall clock and the monotonic clock and turns local times into text. The wall clock can
 * be set back or forward; steadyNanos is not moved by that, and elapsedBetween splits the span
 * between two such readings into minutes and seconds. The text patterns follow the C library's
 * current locale.
 */
#include "platform/clock.h"

#include <time.h>

namespace qm {

namespace {

struct tm toTm(const LocalTime& t) {
    struct tm out {};
    // struct tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
    out.tm_year = t.year - 1900;
    out.tm_mon = t.month - 1;
    out.tm_mday = t.day;
    out.tm_hour = t.hour;
    out.tm_min = t.minute;
    out.tm_sec = t.second;
    out.tm_isdst = -1;
    return out;
}

std::string format(const char* pattern, const LocalTime& t) {
    struct tm parts = toTm(t);
    char buf[128];
    // strftime gives 0 when the text does not fit, which makes an empty string.
    size_t n = strftime(buf, sizeof buf, pattern, &parts);
    return std::string(buf, n);
}

}  // namespace

FileTime SystemClock::now() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return {int64_t(ts.tv_sec), int32_t(ts.tv_nsec)};
}

LocalTime SystemClock::localNow() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    time_t secs = ts.tv_sec;
    struct tm parts {};
    localtime_r(&secs, &parts);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
            parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

std::string SystemClock::timeText(const LocalTime& t) {
    return format("%X", t);
}

std::string SystemClock::shortDateText(const LocalTime& t) {
    return format("%x", t);
}

int64_t SystemClock::steadyNanos() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

Elapsed elapsedBetween(int64_t fromNanos, int64_t toNanos) {
    // An end before the start counts as no time. 125.9 seconds are cut to 125, giving 2 and 5.
    const int64_t seconds = toNanos > fromNanos ? (toNanos - fromNanos) / 1'000'000'000 : 0;
    return {seconds / 60, seconds % 60};
}

}  // namespace qm
