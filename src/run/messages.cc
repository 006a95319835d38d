#include "run/messages.h"

#include "platform/line_breaks.h"
#include "run/run_log.h"
#include "run/session.h"

namespace qm {

bool unattended(const Session& s) {
    return s.CommandLine_SET || s.InitFile_SET;
}

Answer messageBox(Session& s, const std::string& text, Buttons buttons, Icon icon) {
    if (!unattended(s)) return s.view().ask(text, buttons, icon);
    // One log line: the box's line breaks become blanks.
    gLog(s, replaceCrLf(text, " "));
    s.view().notice(text);
    return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
}

}  // namespace qm
