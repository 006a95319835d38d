#include "run/messages.h"

#include "run/run_log.h"
#include "run/session.h"

namespace qm {

bool unattended(const Session& s) {
    return s.CommandLine_SET || s.InitFile_SET;
}

Answer messageBox(Session& s, const std::string& text, Buttons buttons, Icon icon) {
    if (!unattended(s)) return s.view().ask(text, buttons, icon);
    // One log line: the box's line breaks become blanks.
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            line += ' ';
            ++i;
        } else {
            line += text[i];
        }
    }
    gLog(s, line);
    s.view().notice(text);
    return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
}

}  // namespace qm
