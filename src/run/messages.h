#pragma once
// Message boxes. With a user at the window they wait for an answer; in an
// unattended run the text goes to the log and to the view's notice, and the
// box counts as answered with its default (OK, Yes).
#include <functional>
#include <string>
#include <string_view>

#include "run/run_view.h"

namespace qm {

struct Run;

// The rule itself; log takes the box's text as one line.
Answer showMessage(RunView& view, bool unattended, const std::function<void(std::string_view)>& log,
                   const std::string& text, Buttons buttons, Icon icon = Icon::None);

// A run's box, logged in the run's log.
Answer messageBox(Run& s, const std::string& text, Buttons buttons, Icon icon = Icon::None);

}  // namespace qm
