#pragma once
// The local time zone's distance from UTC at a moment, as the system's zone
// rules give it (summer time included).
#include <cstdint>

namespace qm {

// Seconds east of UTC in the local zone at secondsSinceEpoch; 0 where the
// system cannot tell.
int32_t utcOffsetAt(int64_t secondsSinceEpoch);

}  // namespace qm
