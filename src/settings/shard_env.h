#pragma once
// --shard auto: the shard of this run as the scheduler that started it tells,
// through its environment.
//
// - A Slurm array job: SLURM_ARRAY_TASK_ID and SLURM_ARRAY_TASK_COUNT. The
//   task's place in the array is (ID - SLURM_ARRAY_TASK_MIN) /
//   SLURM_ARRAY_TASK_STEP + 1, MIN 0 and STEP 1 when not set (Slurm sets both
//   for an array, so a missing MIN means IDs counted from 0). An array with
//   gaps (--array=1,3,7) gives a place past the count, an error.
// - A Kubernetes Indexed Job: JOB_COMPLETION_INDEX, counted from 0, and the
//   number of shards in QUILLMASK_SHARDS (the Job's completions).
//
// Slurm's variables are taken when both are there.
#include "platform/environment.h"
#include "platform/result.h"
#include "run/shard.h"

namespace qm {

// The shard, or what is missing or wrong (one sentence, naming the variable).
Result<Shard> shardFromEnvironment(const Environment& env);

}  // namespace qm
