#pragma once
// The windows' message boxes and log lines, by the same rules as a run's
// (run/messages.h, run/run_log.h), outside a run.
#include <string>
#include <string_view>

#include "run/run_view.h"

namespace qm {

struct Session;

// Started from the command line or with a settings file: nobody answers.
bool unattended(const Session& s);
Answer messageBox(Session& s, const std::string& text, Buttons buttons, Icon icon = Icon::None);

// The log file's path.
std::string logFilePath(const Session& s);
// A line in the run log while Log_SET is true (see appendLogLine).
void gLog(Session& s, std::string_view text);

// Normaliseer with the session's path style; empty while ending.
std::string Normaliseer(const Session& s, std::string_view path);

}  // namespace qm
