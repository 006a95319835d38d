#pragma once
// What both programs' main() share: the stop signals, the exit statuses of an
// unattended run, and the message for a settings file that ended start-up.
#include <atomic>
#include <string>

#include "run/run_driver.h"

namespace qm {

class Disk;

// Raised by SIGINT or SIGTERM (the signal's number); the run's next yield acts as Exit.
std::atomic<int>& stopSignal();
void installStopSignals();

// 0 done; 1 done with failed files; 3 source or target missing or not creatable;
// 4 a fatal condition; 128 + the signal after SIGINT or SIGTERM.
int exitStatusFor(RunOutcome outcome);

// "Initialisatiebestand bestaat niet: <path>", or "... kan niet worden gelezen: ..."
// when the file is there but could not be read.
std::string endedStartupMessage(Disk& disk, const std::string& initFile);

}  // namespace qm
