#pragma once
// A point in time at the file system's full precision.
#include <compare>
#include <cstdint>

namespace qm {

struct FileTime {
    int64_t sec = 0;   // seconds since 1970-01-01 UTC
    int32_t nsec = 0;  // 0 .. 999,999,999
    auto operator<=>(const FileTime&) const = default;
};

}  // namespace qm
