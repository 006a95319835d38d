/*
 * Keeps the box's rule apart from where its text is logged: messageBox binds showMessage to a
 * run's view, request and log.
 */
#include "run/messages.h"

#include "platform/line_breaks.h"
#include "run/run.h"
#include "run/run_log.h"

namespace qm {

Answer showMessage(RunView& view, bool unattended, const std::function<void(std::string_view)>& log,
                   const std::string& text, Buttons buttons, Icon icon) {
    if (!unattended) return view.ask(text, buttons, icon);
    // One log line: the box's line breaks become blanks.
    log(replaceCrLf(text, " "));
    // The notice keeps the line breaks; only the log gets the flattened text.
    view.notice(text);
    return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
}

Answer messageBox(Run& s, const std::string& text, Buttons buttons, Icon icon) {
    return showMessage(
        s.view(), s.request.unattended, [&s](std::string_view line) { gLog(s, line); }, text,
        buttons, icon);
}

}  // namespace qm
