#pragma once
// The progress bar as the logic sees it: a range and a value; a maximum not
// above the minimum, or a value outside the range, is refused and the old
// setting stays.
#include <cstdint>

namespace qm {

struct ProgressBar {
    bool visible = false;
    int64_t min = 0;
    int64_t max = 100;
    int64_t value = 0;

    bool setValue(int64_t v) {
        if (v < min || v > max) return false;
        value = v;
        return true;
    }
    bool setMax(int64_t m) {
        if (m <= min) return false;
        max = m;
        if (value > max) value = max;
        return true;
    }
    bool setMin(int64_t m) {
        if (m >= max) return false;
        min = m;
        if (value < min) value = min;
        return true;
    }
    bool operator==(const ProgressBar&) const = default;
};

// Whole part of bytes / 10^exponent (the exponent may be negative).
int64_t progressValue(int64_t bytes, int exponent);

}  // namespace qm
