#pragma once
// How many worker threads a run gets.
#include "platform/environment.h"

namespace qm {

// Requested when above 0 (a front's own option), else the environment's
// QUILLMASK_JOBS when it holds a whole number from 1 to 1024, else the
// machine's cores.
int workerThreadsFor(const Environment& env, int requested);

}  // namespace qm
