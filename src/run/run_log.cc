/*
 * Formats log lines and appends them through the disk. gLog adds the run's own conditions, its
 * Log_SET and whether it is ending, before handing over to appendLogLine, which knows nothing of
 * the run.
 */
#include "run/run_log.h"

#include "platform/clock.h"
#include "platform/disk.h"
#include "run/path_helpers.h"
#include "run/run.h"

namespace qm {

std::string logFilePath(const RunPlace& place) {
    const std::string& folder = place.logFolder.empty() ? place.dataFolder : place.logFolder;
    return joinPath(folder, "Quillmask.log", place.paths);
}

void appendLogLine(Disk& disk, Clock& clock, const std::string& path, std::string_view text) {
    if (path.empty()) return;  // ending: the line is lost
    std::string line;
    if (!text.empty()) {
        // Quotes, space and CR LF take 5 of the 16 extra bytes, leaving 11 for the time.
        line.reserve(text.size() + 16);
        line += '"';
        line += clock.timeText(clock.localNow());
        line += ' ';
        line += text;
        line += "\"\r\n";
    }
    (void)disk.appendToFile(path, line);  // a lost line is not reported
}

void gLog(Run& s, std::string_view text) {
    if (!s.Log_SET) return;
    appendLogLine(
        s.disk(), s.clock(),
        Normaliseer(logFilePath(s.place), s.place.paths, s.stopped() && !s.committingPlaced), text);
}

}  // namespace qm
