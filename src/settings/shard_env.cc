/*
 * Works out which shard this run is from the variables of a Slurm array or a Kubernetes Indexed
 * Job. The presence of the scheduler's own index variable picks the branch; each branch reads its
 * numbers, reduces them to a 0-based place and a count, and lets placed() check the range and
 * build the 1-based Shard. Failures come back as errors that start with "--shard auto: ".
 */
#include "settings/shard_env.h"

#include <charconv>
#include <optional>
#include <string>

namespace qm {
namespace {

IoError wrong(std::string what) {
    return IoError{IoError::Kind::Other, 0, "--shard auto: " + std::move(what)};
}

// A variable's value as a whole number from 0 up; nullopt when it is no such
// number. The error names the variable and its value.
Result<std::optional<uint64_t>> number(const Environment& env, const char* name) {
    // An unset variable is no error here but an empty optional, so that each caller decides
    // whether it has a default or is required.
    const std::optional<std::string> text = lookup(env, name);
    if (!text) return std::optional<uint64_t>();
    uint64_t v = 0;
    const auto [p, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
    // from_chars stops at the first byte that is no digit, so the end must be reached as well:
    // "12a", "-1" and " 3" are all refused.
    if (text->empty() || ec != std::errc() || p != text->data() + text->size())
        return wrong(std::string(name) + " is '" + *text + "', not a whole number");
    return std::optional<uint64_t>(v);
}

// The shard at 0-based place within count; the error names where they came from.
Result<Shard> placed(uint64_t place, uint64_t count, const std::string& from,
                     const std::string& beyond) {
    // This bound also makes the casts to uint32_t below lossless.
    if (count < 1 || count > 100000)
        return wrong(from + " gives " + std::to_string(count) +
                     " shards, not a number from 1 to 100000");
    if (place >= count)
        return wrong(from + " gives shard " + std::to_string(place + 1) + " of " +
                     std::to_string(count) + ": " + beyond);
    return Shard{uint32_t(place + 1), uint32_t(count)};
}

Result<Shard> fromSlurm(const Environment& env) {
    auto id = number(env, "SLURM_ARRAY_TASK_ID");
    auto count = number(env, "SLURM_ARRAY_TASK_COUNT");
    auto min = number(env, "SLURM_ARRAY_TASK_MIN");
    auto step = number(env, "SLURM_ARRAY_TASK_STEP");
    for (auto* r : {&id, &count, &min, &step})
        if (!*r) return r->error();
    // id itself needs no such test: shardFromEnvironment comes here only when the variable is set.
    if (!*count) return wrong("SLURM_ARRAY_TASK_ID is set but SLURM_ARRAY_TASK_COUNT is not");
    const uint64_t first = (*min).value_or(0), by = (*step).value_or(1);
    if (by == 0) return wrong("SLURM_ARRAY_TASK_STEP is 0");
    // The first test keeps the unsigned subtraction from wrapping, the second refuses an ID
    // between two steps. With MIN 10, STEP 2 and COUNT 5, ID 14 has place 2 and is shard 3 of 5.
    if (**id < first || (**id - first) % by != 0)
        return wrong("SLURM_ARRAY_TASK_ID " + std::to_string(**id) +
                     " is not in the array's range");
    return placed((**id - first) / by, **count, "the Slurm array",
                  "the array must be one range without gaps");
}

Result<Shard> fromKubernetes(const Environment& env) {
    auto index = number(env, "JOB_COMPLETION_INDEX");
    auto count = number(env, "QUILLMASK_SHARDS");
    if (!index) return index.error();
    if (!count) return count.error();
    if (!*count)
        return wrong(
            "JOB_COMPLETION_INDEX is set but QUILLMASK_SHARDS (the number of shards) is not");
    return placed(**index, **count, "the Indexed Job",
                  "QUILLMASK_SHARDS must be the Job's completions");
}

}  // namespace

Result<Shard> shardFromEnvironment(const Environment& env) {
    // Being set is enough to choose Slurm: a malformed ID is then an error, with no fallback to
    // the Kubernetes variables.
    if (lookup(env, "SLURM_ARRAY_TASK_ID")) return fromSlurm(env);
    if (lookup(env, "JOB_COMPLETION_INDEX")) return fromKubernetes(env);
    return wrong(
        "neither SLURM_ARRAY_TASK_ID (a Slurm array job) nor JOB_COMPLETION_INDEX (a "
        "Kubernetes Indexed Job) is set");
}

}  // namespace qm
