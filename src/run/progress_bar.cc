#include "run/progress_bar.h"

namespace qm {

int64_t progressValue(int64_t bytes, int exponent) {
    if (exponent >= 0) {
        int64_t div = 1;
        for (int i = 0; i < exponent && div <= bytes; ++i) div *= 10;
        return bytes / div;
    }
    // A negative exponent multiplies; a value that would overflow is out of any range.
    int64_t v = bytes;
    for (int i = 0; i < -exponent; ++i) {
        if (v > INT64_MAX / 10) return INT64_MAX;
        v *= 10;
    }
    return v;
}

}  // namespace qm
