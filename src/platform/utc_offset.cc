/*
 * Breaks the moment down into local time and takes tm_gmtoff, e.g. 3600 for UTC+1.
 */
#include "platform/utc_offset.h"

#include <time.h>

namespace qm {

int32_t utcOffsetAt(int64_t secondsSinceEpoch) {
    const time_t t = time_t(secondsSinceEpoch);
    struct tm parts {};
    if (localtime_r(&t, &parts) == nullptr) return 0;
    return int32_t(parts.tm_gmtoff);
}

}  // namespace qm
