/*
 * Checks how a shard, written "I/N", is worked out from a list of NAME=value strings that describe
 * a Slurm array task or a Kubernetes Indexed Job. One table holds the good cases and the errors,
 * and one loop runs them: a row with a shard text must give that shard, and a row without one must
 * fail with exactly the words it lists. The error words are compared in full, so rewording a
 * message means changing its row here too.
 */
#include "settings/shard_env.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

struct EnvCase {
    Environment env;
    std::string shard;  // "I/N", or empty for an error
    std::string error;  // the error's words, when shard is empty
};

// For Slurm the shard is (ID - MIN) / STEP + 1 of COUNT, with MIN 0 and STEP 1 when they are not
// set: ID 7 with MIN 5 gives 3 of 4, and ID 4 with STEP 2 gives 4 / 2 + 1 = 3. An ID below MIN, or
// one that STEP does not divide evenly, such as 3 with STEP 2, is out of range. For Kubernetes it
// is the index + 1 of QUILLMASK_SHARDS.
TEST(ShardFromEnvironment, ReadsSlurmArraysAndIndexedJobs) {
    const std::vector<EnvCase> cases = {
        // sbatch --array=0-3: IDs from 0.
        {{"SLURM_ARRAY_TASK_ID=0", "SLURM_ARRAY_TASK_COUNT=4", "SLURM_ARRAY_TASK_MIN=0"},
         "1/4",
         ""},
        {{"SLURM_ARRAY_TASK_ID=3", "SLURM_ARRAY_TASK_COUNT=4", "SLURM_ARRAY_TASK_MIN=0"},
         "4/4",
         ""},
        // --array=1-4 and --array=5-8: the place in the range counts.
        {{"SLURM_ARRAY_TASK_ID=1", "SLURM_ARRAY_TASK_COUNT=4", "SLURM_ARRAY_TASK_MIN=1"},
         "1/4",
         ""},
        {{"SLURM_ARRAY_TASK_ID=7", "SLURM_ARRAY_TASK_COUNT=4", "SLURM_ARRAY_TASK_MIN=5"},
         "3/4",
         ""},
        // --array=0-6:2
        {{"SLURM_ARRAY_TASK_ID=4", "SLURM_ARRAY_TASK_COUNT=4", "SLURM_ARRAY_TASK_MIN=0",
          "SLURM_ARRAY_TASK_STEP=2"},
         "3/4",
         ""},
        // No MIN: IDs from 0.
        {{"SLURM_ARRAY_TASK_ID=2", "SLURM_ARRAY_TASK_COUNT=3"}, "3/3", ""},
        {{"SLURM_ARRAY_TASK_ID=0", "SLURM_ARRAY_TASK_COUNT=1"}, "1/1", ""},
        // Slurm before Kubernetes.
        {{"JOB_COMPLETION_INDEX=0", "QUILLMASK_SHARDS=2", "SLURM_ARRAY_TASK_ID=1",
          "SLURM_ARRAY_TASK_COUNT=2"},
         "2/2",
         ""},
        {{"JOB_COMPLETION_INDEX=0", "QUILLMASK_SHARDS=4"}, "1/4", ""},
        {{"JOB_COMPLETION_INDEX=3", "QUILLMASK_SHARDS=4"}, "4/4", ""},

        {{},
         "",
         "--shard auto: neither SLURM_ARRAY_TASK_ID (a Slurm array job) nor "
         "JOB_COMPLETION_INDEX (a Kubernetes Indexed Job) is set"},
        {{"SLURM_ARRAY_TASK_ID=1"},
         "",
         "--shard auto: SLURM_ARRAY_TASK_ID is set but SLURM_ARRAY_TASK_COUNT is not"},
        {{"SLURM_ARRAY_TASK_ID=x", "SLURM_ARRAY_TASK_COUNT=4"},
         "",
         "--shard auto: SLURM_ARRAY_TASK_ID is 'x', not a whole number"},
        {{"SLURM_ARRAY_TASK_ID=-1", "SLURM_ARRAY_TASK_COUNT=4"},
         "",
         "--shard auto: SLURM_ARRAY_TASK_ID is '-1', not a whole number"},
        {{"SLURM_ARRAY_TASK_ID=1", "SLURM_ARRAY_TASK_COUNT=4 "},
         "",
         "--shard auto: SLURM_ARRAY_TASK_COUNT is '4 ', not a whole number"},
        {{"SLURM_ARRAY_TASK_ID=0", "SLURM_ARRAY_TASK_COUNT=4", "SLURM_ARRAY_TASK_MIN=1"},
         "",
         "--shard auto: SLURM_ARRAY_TASK_ID 0 is not in the array's range"},
        {{"SLURM_ARRAY_TASK_ID=3", "SLURM_ARRAY_TASK_COUNT=4", "SLURM_ARRAY_TASK_STEP=2"},
         "",
         "--shard auto: SLURM_ARRAY_TASK_ID 3 is not in the array's range"},
        {{"SLURM_ARRAY_TASK_ID=0", "SLURM_ARRAY_TASK_COUNT=4", "SLURM_ARRAY_TASK_STEP=0"},
         "",
         "--shard auto: SLURM_ARRAY_TASK_STEP is 0"},
        // --array=1,3,7: not one range.
        {{"SLURM_ARRAY_TASK_ID=7", "SLURM_ARRAY_TASK_COUNT=3", "SLURM_ARRAY_TASK_MIN=1"},
         "",
         "--shard auto: the Slurm array gives shard 7 of 3: the array must be one range "
         "without gaps"},
        {{"SLURM_ARRAY_TASK_ID=0", "SLURM_ARRAY_TASK_COUNT=0"},
         "",
         "--shard auto: the Slurm array gives 0 shards, not a number from 1 to 100000"},
        {{"JOB_COMPLETION_INDEX=0"},
         "",
         "--shard auto: JOB_COMPLETION_INDEX is set but QUILLMASK_SHARDS (the number of "
         "shards) is not"},
        {{"JOB_COMPLETION_INDEX=4", "QUILLMASK_SHARDS=4"},
         "",
         "--shard auto: the Indexed Job gives shard 5 of 4: QUILLMASK_SHARDS must be the Job's "
         "completions"},
        {{"JOB_COMPLETION_INDEX=0", "QUILLMASK_SHARDS=100001"},
         "",
         "--shard auto: the Indexed Job gives 100001 shards, not a number from 1 to 100000"},
        {{"JOB_COMPLETION_INDEX=", "QUILLMASK_SHARDS=2"},
         "",
         "--shard auto: JOB_COMPLETION_INDEX is '', not a whole number"},
    };
    for (const EnvCase& c : cases) {
        std::string where;
        // The row's whole environment goes with every failure message, as the rows have no names;
        // the empty environment adds nothing.
        for (const auto& e : c.env) where += e + " ";
        const Result<Shard> got = shardFromEnvironment(c.env);
        if (c.shard.empty()) {
            // ASSERT leaves the test at once, so error() is not asked of a result that holds a
            // shard; the rows after it are then not run.
            ASSERT_FALSE(got) << where;
            EXPECT_EQ(got.error().what, c.error) << where;
        } else {
            // The message is built only when the assertion fails, so error() is reached only when
            // there is an error to read.
            ASSERT_TRUE(got) << where << got.error().what;
            EXPECT_EQ(shardText(*got), c.shard) << where;
        }
    }
}

}  // namespace
}  // namespace qm
