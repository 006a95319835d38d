#pragma once
// The main window's OK, Go and Exit: OK arms a run; Go checks the source and the
// target, asking where a user is at the window, makes the run (one file, or
// the two folder passes) and gives the controls back.
#include "run/run_driver.h"

namespace qm {

struct Session;
struct Run;
struct RunRequest;

// OK's steps before the settings are saved: StartTime, Go armed, OK and fields disabled.
void armRun(Session& s);

// What Go asks the run to do, from the window's values.
RunRequest runRequestOf(const Session& s);

// Go's run, made from the window's values with a freshly compiled engine and
// the bar as the last run left it; it replaces the last run in s.run.
Run& newRun(Session& s);

RunOutcome cmdGo_Click(Session& s);

// OK: arms the run and saves the settings.
void cmdAnonymize_Click(Session& s);
// Exit: Beeindigd, a run under way stops, and the windows close.
void cmdExit_Click(Session& s);

}  // namespace qm
