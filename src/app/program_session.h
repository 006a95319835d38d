#pragma once
// What both programs hold for their life: the real disk and clock, the session
// over them and the options window's state beside it.
#include "platform/clock.h"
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
    ProgramSession(MainView& view, const Environment& env, int jobs);

    RealDisk disk;
    SystemClock clock;
    Session s;
    OptionsState options;  // the options window's, also where there is no such window
};

}  // namespace qm
