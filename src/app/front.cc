#include "app/front.h"

#include <csignal>

#include "platform/disk.h"
#include "platform/stop_signal.h"

namespace qm {
namespace {

std::atomic<int> raised{0};

void onSignal(int signo) {
    raised.store(signo);
    requestStop(signo);
}

}  // namespace

std::atomic<int>& stopSignal() {
    return raised;
}

void installStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

int exitStatusFor(RunOutcome outcome) {
    if (const int sig = raised.load(); sig != 0) return 128 + sig;
    switch (outcome) {
        case RunOutcome::Completed:
            return 0;
        case RunOutcome::CompletedWithFailures:
            return 1;
        case RunOutcome::SourceMissing:
        case RunOutcome::SourceRefused:
        case RunOutcome::TargetDeclined:
        case RunOutcome::TargetNotCreated:
            return 3;
        case RunOutcome::Ended:
            return 4;  // a full disk or "Errors occurred."
    }
    return 4;
}

std::string endedStartupMessage(Disk& disk, const std::string& initFile) {
    return (disk.stat(initFile).kind == FileKind::Missing
                ? "Initialisatiebestand bestaat niet: "
                : "Initialisatiebestand kan niet worden gelezen: ") +
           initFile;
}

}  // namespace qm
