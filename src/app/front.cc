#include "app/front.h"

#include "platform/stop_signal.h"

namespace qm {

int exitStatusFor(RunOutcome outcome) {
    if (const int sig = stopSignalNumber(); sig != 0) return 128 + sig;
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

int stoppedExitStatus() {
    const int sig = stopSignalNumber();
    return sig != 0 ? 128 + sig : 0;
}

std::string exitStatusUsage() {
    return "Exit status: 0 done; 1 done, but some files failed; 2 bad command line, or a\n"
           "settings or list file missing or not readable; 3 source or target missing or\n"
           "not creatable; 4 ended by a fatal condition (full disk); 129/130/143 stopped\n"
           "by SIGHUP/SIGINT/SIGTERM (as Exit: no partial or temporary file is left).\n";
}

}  // namespace qm
