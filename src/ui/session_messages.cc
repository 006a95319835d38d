/*
 * Fills in the session's view, services, paths and flags for the message, log and path helpers,
 * which take them as plain arguments.
 */
#include "ui/session_messages.h"

#include "run/messages.h"
#include "run/path_helpers.h"
#include "run/run_log.h"
#include "ui/session.h"

namespace qm {

bool unattended(const Session& s) {
    return s.startUp.CommandLine_SET || s.startUp.InitFile_SET;
}

Answer messageBox(Session& s, const std::string& text, Buttons buttons, Icon icon) {
    return showMessage(
        s.view(), unattended(s), [&s](std::string_view line) { gLog(s, line); }, text, buttons,
        icon);
}

std::string logFilePath(const Session& s) {
    return logFilePath(RunPlace{s.io.dataFolder, s.io.programName, s.io.paths, s.io.logFolder});
}

void gLog(Session& s, std::string_view text) {
    // Tested first, so with logging off no path is built and appendLogLine is not called.
    if (!s.main.Log_SET) return;
    appendLogLine(s.disk(), s.clock(), Normaliseer(s, logFilePath(s)), text);
}

std::string Normaliseer(const Session& s, std::string_view path) {
    return Normaliseer(path, s.io.paths, s.Beeindigd);
}

}  // namespace qm
