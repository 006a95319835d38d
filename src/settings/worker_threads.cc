/*
 * Picks the thread count from the first usable source; a QUILLMASK_JOBS such as "8x" or "0" is
 * passed over silently, and an unknown core count, reported as 0, becomes 1.
 */
#include "settings/worker_threads.h"

#include <algorithm>
#include <charconv>
#include <thread>

namespace qm {

int workerThreadsFor(const Environment& env, int requested) {
    if (requested > 0) return requested;
    if (auto value = lookup(env, "QUILLMASK_JOBS")) {
        int n = 0;
        auto [p, ec] = std::from_chars(value->data(), value->data() + value->size(), n);
        if (ec == std::errc() && p == value->data() + value->size() && n >= 1 && n <= 1024)
            return n;
    }
    return std::max(1, int(std::thread::hardware_concurrency()));
}
}  // namespace qm
