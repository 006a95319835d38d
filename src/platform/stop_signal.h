#pragma once
// A stop asked for by a signal (SIGINT, SIGTERM, SIGHUP). The handler only
// records it; the run and the file layer look at it where they wait, so that a
// read a signal interrupts is not simply started again.
namespace qm {

// Async-signal-safe: the only thing a signal handler calls.
void requestStop(int signal);
// Whether a stop was asked for, and by which signal (0: none).
bool stopRequested();
int stopSignalNumber();

}  // namespace qm
