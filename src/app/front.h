#pragma once
// What both programs' main() share: the exit statuses of an unattended run and
// the usage texts. The stop signals are platform/stop_signal.h.
#include <string>

#include "run/run_driver.h"

namespace qm {

// The exit status when no run decides it (the user closed the window, or a
// stop signal came before the run): 128 + the stop signal, else 0.
int stoppedExitStatus();

enum class Program {
    Desktop,   // quillmask
    Terminal,  // quillmask-cli
};

// The program's usage: its forms, what it does, the options and the exit
// statuses both programs share.
std::string usage(Program program);

}  // namespace qm
