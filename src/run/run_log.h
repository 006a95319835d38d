#pragma once
// The run log "Quillmask.log" in the log folder: one quoted, time-stamped line
// per event, ending in CR LF, appended and closed per line.
#include <string>
#include <string_view>

namespace qm {

struct Session;

// The log file's path.
std::string logFilePath(const Session& s);

// Appends `"<time> <text>"` CR LF while Log_SET is true. An empty text writes
// nothing but still creates the file. A line that can't be written is lost.
void gLog(Session& s, std::string_view text);

}  // namespace qm
