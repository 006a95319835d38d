#pragma once
// Rules of the main window's controls that the logic applies.
#include <string>

#include "run/main_view.h"

namespace qm {

struct Session;

// Hands the controls' state to the view.
void showControls(Session& s);

}  // namespace qm
