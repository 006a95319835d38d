#pragma once
// Start-up and shutdown: the environment, the command line, the settings file,
// the windows' first state, and the unattended run (delay, OK, Go, Exit).
#include <string>
#include <vector>

#include "platform/environment.h"
#include "run/run_driver.h"

namespace qm {

struct Session;

enum class StartupMode {
    Interactive,  // the user has the window
    Ended,        // Beeindigd during start-up (a settings file named with -if that is
                  // missing or can't be read, or whose list can't be read)
    Unattended,   // the settings file named with -if was read: runUnattended() next
};

void Read_LocalAppData(Session& s, const Environment& env);
void Read_CommonFilesLocation(Session& s, const Environment& env);

// Start-up up to the point where the user has the window or the unattended run
// begins. commandLine is everything after the program's name; switches that
// could not be used are listed in commandLineProblems when it is given. When
// start-up ends the program, endedBecause (when given) receives the text it
// logged, such as "Initialisatiebestand bestaat niet: <path>", for the front
// to show.
StartupMode startUp(Session& s, const Environment& env, const std::string& commandLine,
                    std::vector<std::string>* commandLineProblems = nullptr,
                    std::string* endedBecause = nullptr);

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
