#pragma once
// The main window's path fields, Text1(0) (the source) and Text1(2) (the target).
#include <string>

#include "run/main_view.h"

namespace qm {

struct Session;

// A path field's text changed (typing, the settings file, the folder tree): Go
// is disabled and shows ">------------>>>>".
void setPathField(Session& s, Field field, const std::string& text);

}  // namespace qm
