#pragma once
// Rules of the main window's controls that the logic applies.
#include <string>

#include "run/main_view.h"

namespace qm {

struct Session;

// A path field's text changed (typing, the settings file, the folder tree): Go
// is disabled and shows ">------------>>>>".
void setPathField(Session& s, Field field, const std::string& text);

// Hands the controls' state to the view.
void showControls(Session& s);

}  // namespace qm
