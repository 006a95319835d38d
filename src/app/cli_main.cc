// quillmask-cli: the unattended run without a display.
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli_args.h"
#include "app/terminal_view.h"
#include "platform/clock.h"
#include "platform/data_folder.h"
#include "platform/environment.h"
#include "platform/real_disk.h"
#include "run/path_helpers.h"
#include "run/session.h"
#include "settings/startup.h"

namespace {

// Raised by SIGINT or SIGTERM; the run's next yield acts as Exit.
std::atomic<int> stopSignal{0};

void onSignal(int signo) { stopSignal.store(signo); }

void installSignalHandlers() {
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

int exitStatus(qm::RunOutcome outcome) {
    if (const int sig = stopSignal.load(); sig != 0) return 128 + sig;
    switch (outcome) {
        case qm::RunOutcome::Completed: return 0;
        case qm::RunOutcome::CompletedWithFailures: return 1;
        case qm::RunOutcome::SourceMissing:
        case qm::RunOutcome::TargetDeclined:
        case qm::RunOutcome::TargetNotCreated: return 3;
        case qm::RunOutcome::Ended: return 4;  // a full disk or "Errors occurred."
    }
    return 4;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_TIME, "");
    const qm::CliArgs args = qm::parseCliArgs(std::vector<std::string>(argv + 1, argv + argc));
    if (!args.error.empty()) {
        std::fprintf(stderr, "quillmask-cli: %s\n\n%s", args.error.c_str(), qm::cliUsage().c_str());
        return 2;
    }
    if (args.help) {
        std::fputs(qm::cliUsage().c_str(), stdout);
        return 0;
    }
    if (args.version) {
        std::printf("quillmask-cli %s\n", QM_VERSION);
        return 0;
    }

    const qm::Environment env = qm::processEnvironment();
    qm::RealDisk disk;
    qm::SystemClock clock;
    qm::TerminalView view(isatty(STDERR_FILENO) != 0, stopSignal);
    qm::SessionServices io;
    io.disk = &disk;
    io.clock = &clock;
    io.view = &view;
    io.dataFolder = qm::resolveDataFolder(qm::executableFolder(), env);
    qm::Session s(io);
    s.workerThreads = qm::workerThreadsFor(env, args.jobs);
    view.attach(s);

    std::string commandLine = args.commandLine;
    if (args.noArguments) {
        const std::string initDat = qm::joinPath(io.dataFolder, "Init.dat", io.paths);
        if (disk.stat(initDat).kind != qm::FileKind::File) {
            std::fputs(qm::cliUsage().c_str(), stderr);
            return 2;
        }
        commandLine = "-if " + initDat;
    }

    installSignalHandlers();
    std::vector<std::string> problems;
    const qm::StartupMode mode = qm::startUp(s, env, commandLine, &problems);
    if (!problems.empty()) {
        // A mistyped switch never starts a run.
        for (const auto& p : problems) std::fprintf(stderr, "quillmask-cli: %s\n", p.c_str());
        std::fputs(qm::cliUsage().c_str(), stderr);
        return 2;
    }
    switch (mode) {
        case qm::StartupMode::Ended:
            std::fprintf(stderr,
                         disk.stat(s.gInitFile).kind == qm::FileKind::Missing
                             ? "Initialisatiebestand bestaat niet: %s\n"
                             : "Initialisatiebestand kan niet worden gelezen: %s\n",
                         s.gInitFile.c_str());
            return 2;
        case qm::StartupMode::Interactive:
            std::fputs(qm::cliUsage().c_str(), stderr);
            return 2;
        case qm::StartupMode::Unattended:
            break;
    }
    const qm::RunOutcome outcome = qm::runUnattended(s);
    if (outcome == qm::RunOutcome::Completed || outcome == qm::RunOutcome::CompletedWithFailures)
        std::fputs(view.statistics().c_str(), stdout);
    return exitStatus(outcome);
}
