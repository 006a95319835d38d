#include "run/run_log.h"

#include "platform/clock.h"
#include "platform/disk.h"
#include "run/path_helpers.h"
#include "run/session.h"

namespace qm {

std::string logFilePath(const Session& s) {
    const std::string& folder = s.io.logFolder.empty() ? s.io.dataFolder : s.io.logFolder;
    return joinPath(folder, "Quillmask.log", s.io.paths);
}

void gLog(Session& s, std::string_view text) {
    if (!s.Log_SET) return;
    const std::string path = Normaliseer(s, logFilePath(s));
    if (path.empty()) return;  // ending: the line is lost
    std::string line;
    if (!text.empty()) {
        line.reserve(text.size() + 16);
        line += '"';
        line += s.clock().timeText(s.clock().localNow());
        line += ' ';
        line += text;
        line += "\"\r\n";
    }
    (void)s.disk().appendToFile(path, line);  // a lost line is not reported
}

}  // namespace qm
