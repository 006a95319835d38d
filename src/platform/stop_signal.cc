#include "platform/stop_signal.h"

#include <errno.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace qm {
namespace {

static_assert(std::atomic<int>::is_always_lock_free,
              "a signal handler may only use lock-free atomics");

// The signal of the stop; -1 for a stop without one, 0 for none.
std::atomic<int> raised{0};

// The threads inside a StopInterruptible scope, by kernel thread id (0: a free
// slot). Thread ids, not pthread_t: a signal sent to a thread that has just
// ended fails with ESRCH and harms no one.
constexpr int kSlots = 256;
std::atomic<int> interruptible[kSlots];

int currentThreadId() noexcept {
#ifdef __linux__
    return int(syscall(SYS_gettid));
#else
    return 0;  // no forwarding
#endif
}

void sendOn(int signal) noexcept {
#ifdef __linux__
    const int self = int(syscall(SYS_gettid));
    const pid_t pid = getpid();
    for (std::atomic<int>& slot : interruptible) {
        const int tid = slot.load();
        if (tid != 0 && tid != self) (void)syscall(SYS_tgkill, pid, tid, signal);
    }
#else
    (void)signal;
#endif
}

void onStopSignal(int signal, siginfo_t* info, void*) {
    const int savedErrno = errno;
    requestStop(signal);
    // A signal this handler sent on is not sent on again.
    const bool sentOnByUs =
        info != nullptr && info->si_code == SI_TKILL && info->si_pid == getpid();
    if (!sentOnByUs) sendOn(signal);
    errno = savedErrno;
}

}  // namespace

void requestStop(int signal) noexcept {
    int none = 0;
    raised.compare_exchange_strong(none, signal == 0 ? -1 : signal);
}

bool stopRequested() noexcept {
    return raised.load() != 0;
}

int stopSignalNumber() noexcept {
    const int signal = raised.load();
    return signal < 0 ? 0 : signal;
}

const std::atomic<int>& stopFlag() noexcept {
    return raised;
}

void clearStopRequest() noexcept {
    raised.store(0);
}

void installStopHandlers() {
    struct sigaction sa {};
    sa.sa_sigaction = onStopSignal;
    sa.sa_flags = SA_SIGINFO;  // and no SA_RESTART: blocked calls return EINTR
    sigemptyset(&sa.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&sa.sa_mask, signal);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(signal, &sa, nullptr);
    }
}

StopInterruptible::StopInterruptible() noexcept {
    const int tid = currentThreadId();
    if (tid == 0) return;
    for (int i = 0; i < kSlots; ++i) {
        int free = 0;
        if (interruptible[i].compare_exchange_strong(free, tid)) {
            slot_ = i;
            return;
        }
    }
}

StopInterruptible::~StopInterruptible() {
    if (slot_ >= 0) interruptible[slot_].store(0);
}

}  // namespace qm
