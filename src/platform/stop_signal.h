#pragma once
// A stop asked for by a signal: SIGINT, SIGTERM or SIGHUP. The handler only
// records it; a run acts on it at its next yield (as Exit), and a read that the
// signal interrupted (EINTR) looks at it before it reads again, so a read that
// would block for ever ends too.
//
// This is the one piece of program state that is not handed around: a signal
// handler can reach nothing else. Everything here may be called from any
// thread; what says "async-signal-safe" may also be called from a handler.
#include <atomic>

namespace qm {

// Records a stop for `signal` (0: a stop that no signal asked for); the first
// one recorded is kept. Async-signal-safe.
void requestStop(int signal) noexcept;
// Whether a stop was requested. Async-signal-safe.
bool stopRequested() noexcept;
// The signal of the stop, 0 when none was requested. Async-signal-safe.
int stopSignalNumber() noexcept;
// The flag behind the two (the signal's number, -1 for a stop without one, 0
// for none), for a watcher that polls it, such as the window's timer.
const std::atomic<int>& stopFlag() noexcept;
// Forgets a recorded stop. For tests.
void clearStopRequest() noexcept;

// Makes SIGINT, SIGTERM and SIGHUP request a stop, installed with sigaction
// and without SA_RESTART: a call blocked in the thread that takes the signal
// returns EINTR instead of being restarted. A signal from outside is also sent
// on to every thread inside a StopInterruptible scope, so that a blocking call
// of a worker thread returns EINTR as well (the kernel gives a process's signal
// to one thread only, most often the main one). A signal that is ignored when
// this is called stays ignored: under nohup, SIGHUP does not stop the run, nor
// does SIGINT a job that a script started in the background.
void installStopHandlers();

// While it lives, the thread that made it takes part in the above: put one
// around a call that may block for ever (a read of a file that never ends), or
// around a worker thread's whole loop. Look at stopRequested() after making it
// and before the call, and again when the call returns EINTR. Cheap: two
// atomic operations. Scopes may nest; a thread beyond the first 256 at once is
// not interrupted (its reads still see the flag at their next EINTR).
class StopInterruptible {
  public:
    StopInterruptible() noexcept;
    ~StopInterruptible();
    StopInterruptible(const StopInterruptible&) = delete;
    StopInterruptible& operator=(const StopInterruptible&) = delete;

  private:
    int slot_ = -1;
};

}  // namespace qm
