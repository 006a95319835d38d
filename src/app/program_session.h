#pragma once
// What both programs hold for their life: the real disk and clock, the session
// over them and the options window's state beside it.
#include "platform/clock.h"
#include "platform/dry_run_disk.h"
#include "platform/environment.h"
#include "platform/real_disk.h"
#include "run/main_view.h"
#include "ui/options/options_state.h"
#include "ui/session.h"

namespace qm {

struct ProgramSession {
    // The session shows itself in view; its data folder is found from the
    // program's folder and the environment, its worker threads from jobs (the
    // --jobs option, 0: none) or the environment.
    // proofs: what the command line asked the runs to prove. In a dry run
    // the session's disk is dryDisk, which writes nowhere; the run report
    // alone is written on the real disk.
    ProgramSession(MainView& view, const Environment& env, int jobs, ProofOptions proofs = {});

    RealDisk disk;
    SystemClock clock;
    DryRunDisk dryDisk{disk, &clock};
    Session s;
    OptionsState options;  // the options window's, also where there is no such window
};

}  // namespace qm
