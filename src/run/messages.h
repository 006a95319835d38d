#pragma once
// Message boxes of the run. With a user at the window they wait for an answer;
// in an unattended run the text goes to the log and to the view's notice, and
// the box counts as answered with its default (OK, Yes).
#include <string>

#include "run/main_view.h"

namespace qm {

struct Session;

bool unattended(const Session& s);
Answer messageBox(Session& s, const std::string& text, Buttons buttons, Icon icon = Icon::None);

}  // namespace qm
