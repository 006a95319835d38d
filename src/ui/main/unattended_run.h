#pragma once
// The unattended start: the delay, then OK, Go and Exit, as if pressed.
#include "run/run_driver.h"

namespace qm {

struct Session;

// Waits delay milliseconds while serving the event queue ("Momentje...", then
// "Bezig met scannen..."); Exit meanwhile ends the wait at once.
void Wait_StartDelay(Session& s, int delay);

// The delay when above 0, then OK, Go and Exit.
RunOutcome runUnattended(Session& s);

}  // namespace qm
