/*
 * Waits out the start-up delay, then presses OK, Go and Exit, testing Beeindigd between steps so
 * that an early end skips the rest.
 */
#include "ui/main/unattended_run.h"

#include <algorithm>

#include "platform/clock.h"
#include "ui/main/go_button.h"
#include "ui/session.h"

namespace qm {

void Wait_StartDelay(Session& s, int delay) {
    s.view().setLabel(Label::TotalFiles, "Momentje...");
    const int64_t start = s.clock().steadyNanos();
    const int64_t span = int64_t(delay) * 1'000'000;
    for (;;) {
        const int64_t left = span - (s.clock().steadyNanos() - start);
        if (left <= 0) break;
        // A slice is 1 to 50 ms: with 120 ms left it is 50, with 0.4 ms left the added 1 keeps it
        // above zero.
        s.view().yieldFor(int(std::min<int64_t>(left / 1'000'000 + 1, 50)));
        if (s.Beeindigd) return;  // Exit (or a stop signal) ends the wait too
    }
    s.view().setLabel(Label::TotalFiles, "Bezig met scannen...");
}

RunOutcome runUnattended(Session& s) {
    if (s.startUp.StartDelay > 0) Wait_StartDelay(s, s.startUp.StartDelay);
    RunOutcome outcome = RunOutcome::Ended;
    if (!s.Beeindigd) {
        cmdAnonymize_Click(s);
        outcome = cmdGo_Click(s);
    }
    if (!s.Beeindigd) cmdExit_Click(s);
    return outcome;
}

}  // namespace qm
