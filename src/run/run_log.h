#pragma once
// The run log "Quillmask.log" in the log folder: one quoted, time-stamped line
// per event, ending in CR LF, appended and closed per line.
#include <string>
#include <string_view>

namespace qm {

class Disk;
class Clock;
struct Run;
struct RunPlace;

// The log file's path.
std::string logFilePath(const RunPlace& place);

// Appends `"<time> <text>"` CR LF to the log at path; an empty path (the
// program is ending) writes nothing. An empty text writes nothing but still
// creates the file. A line that can't be written is lost.
void appendLogLine(Disk& disk, Clock& clock, const std::string& path, std::string_view text);

// The run's lines, while its Log_SET is true.
void gLog(Run& s, std::string_view text);

}  // namespace qm
