#pragma once
// The texts of the run report: paths in a reversible form that is always valid
// UTF-8, and moments in ISO 8601 with their UTC offset.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

// A path's bytes as report text: valid UTF-8 passes unchanged, except a
// backslash, written \x5C; every byte outside a valid UTF-8 sequence is
// written \xHH (upper-case hex). So the text is valid UTF-8 whatever the
// bytes, and reportPathBytes gives them back.
std::string reportPathText(std::string_view bytes);

// The bytes of a reportPathText; nullopt for a backslash that does not begin
// a \xHH (either case of hex digit).
std::optional<std::string> reportPathBytes(std::string_view text);

// The moment as "2026-12-19T04:05:06+01:00": the local date and time at the
// offset (seconds east of UTC) and the offset, "+00:00" for UTC. An offset is
// taken in whole minutes (toward zero), as ISO 8601 writes it; the time shown
// is at that offset, so the text names the very moment given.
std::string isoTime(int64_t secondsSinceEpoch, int32_t utcOffsetSeconds);

// isoTime in the local zone at that moment.
std::string isoLocalTime(int64_t secondsSinceEpoch);

}  // namespace qm
