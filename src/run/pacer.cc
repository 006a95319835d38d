/*
 * Answers yes at most once an interval, counted from the previous yes.
 */
#include "run/pacer.h"

#include "platform/clock.h"

namespace qm {

Pacer::Pacer(Clock& clock) : clock_(clock), last_(clock.steadyNanos()) {}

bool Pacer::due() {
    const int64_t now = clock_.steadyNanos();
    if (now - last_ < kIntervalNanos) return false;
    // Counted from now: after 40 ms without a call one yes is due, not two.
    last_ = now;
    return true;
}

}  // namespace qm
