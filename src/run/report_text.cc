/*
 * Converts path bytes to report text and back, and writes times in ISO form. reportPathText
 * escapes bytes that belong to no valid character, and also the backslash itself, so every
 * backslash in its output starts an escape and reportPathBytes can restore the exact bytes.
 */
#include "run/report_text.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/utc_offset.h"

namespace qm {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void appendEscape(std::string& out, uint8_t b) {
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 0x0F];
}

}  // namespace

std::string reportPathText(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const uint8_t b = uint8_t(bytes[i]);
        const size_t n = characterLength(bytes, i);
        // A lone byte of 0x80 or more begins no valid sequence.
        if (b == '\\' || (n == 1 && b >= 0x80)) {
            // The name a\b becomes a\x5Cb.
            appendEscape(out, b);
        } else {
            out.append(bytes.substr(i, n));
        }
        i += n;
    }
    return out;
}

std::optional<std::string> reportPathBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // An escape needs three characters after the backslash: \x5 at the end of the text is
        // refused, \x5C is accepted.
        if (i + 3 >= text.size() || text[i + 1] != 'x') return std::nullopt;
        const int high = hexValue(text[i + 2]), low = hexValue(text[i + 3]);
        if (high < 0 || low < 0) return std::nullopt;
        out += char(high << 4 | low);
        // The loop's own ++i steps over the fourth character.
        i += 3;
    }
    return out;
}

std::string isoTime(int64_t secondsSinceEpoch, int32_t utcOffsetSeconds) {
    using namespace std::chrono;
    // The text shows the offset in whole minutes, so the clock time is shifted by the same rounded
    // value and still names the right instant: 1172 seconds become 1140, written +00:19.
    const int64_t offset = utcOffsetSeconds / 60 * 60;
    const sys_seconds at{seconds(secondsSinceEpoch + offset)};
    // floor rounds down before 1970 too: second -1 is 23:59:59 on 1969-12-31.
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{at - day};
    // The sign is printed separately: -12600 gives 210 minutes, written -03:30.
    const int64_t minutes = std::llabs(offset) / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d%c%02d:%02d", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(time.hours().count()),
                  int(time.minutes().count()), int(time.seconds().count()), offset < 0 ? '-' : '+',
                  int(minutes / 60), int(minutes % 60));
    return text;
}

std::string isoLocalTime(int64_t secondsSinceEpoch) {
    // Uses the offset in force at that moment, not today's.
    return isoTime(secondsSinceEpoch, utcOffsetAt(secondsSinceEpoch));
}

}  // namespace qm
