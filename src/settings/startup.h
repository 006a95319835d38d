#pragma once
// Start-up's and shutdown's own steps: the environment, the worker threads, and
// the unattended run (delay, OK, Go, Exit). Start-up itself, which applies the
// settings to the windows, is app/start_up.h.
#include <string>
#include <vector>

#include "platform/environment.h"
#include "run/run_driver.h"

namespace qm {

struct Session;

void Read_LocalAppData(Session& s, const Environment& env);
void Read_CommonFilesLocation(Session& s, const Environment& env);

// Waits delay milliseconds while serving the event queue ("Momentje...", then
// "Bezig met scannen..."); Exit meanwhile ends the wait at once.
void Wait_StartDelay(Session& s, int delay);

// OK: arms the run and saves the settings.
void cmdAnonymize_Click(Session& s);
// Exit: Beeindigd, and the windows close.
void cmdExit_Click(Session& s);

// Worker threads for a run: requested when above 0 (a front's own option), else
// the environment's QUILLMASK_JOBS when it holds a whole number from 1 to 1024,
// else the machine's cores.
int workerThreadsFor(const Environment& env, int requested);

// The unattended start: the delay when above 0, then OK, Go and Exit.
RunOutcome runUnattended(Session& s);

}  // namespace qm
