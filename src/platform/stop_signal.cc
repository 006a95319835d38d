#include "platform/stop_signal.h"

#include <atomic>

namespace qm {
namespace {

// Lock-free, so a handler may store to it.
std::atomic<int> gStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

void requestStop(int signal) {
    gStopSignal.store(signal == 0 ? -1 : signal, std::memory_order_relaxed);
}

bool stopRequested() {
    return gStopSignal.load(std::memory_order_relaxed) != 0;
}

int stopSignalNumber() {
    const int s = gStopSignal.load(std::memory_order_relaxed);
    return s < 0 ? 0 : s;
}

}  // namespace qm
