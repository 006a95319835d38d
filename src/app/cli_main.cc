// quillmask-cli: the unattended run without a display.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli_args.h"
#include "app/front.h"
#include "app/merge_command.h"
#include "app/program_session.h"
#include "app/start_up.h"
#include "app/terminal_view.h"
#include "platform/environment.h"
#include "platform/memory_reuse.h"
#include "platform/stop_signal.h"
#include "run/path_helpers.h"
#include "settings/shard_env.h"
#include "ui/main/unattended_run.h"
#include "ui/session.h"

// Runs one unattended job from start to exit status. Arguments are parsed first, and errors, help
// and version end the program before a session exists. Then the shard, view and session are set
// up, startUp reads the command line into the session, and only the Unattended mode reaches
// runUnattended. Messages about refusals go to stderr and the results to stdout.
int main(int argc, char** argv) {
    // Only the time category follows the user's locale; numbers keep the C locale's format.
    std::setlocale(LC_TIME, "");
    // Before anything that could take a while: a stop signal from here on
    // ends the program as Exit does, never halfway through a file.
    qm::installStopHandlers();
    qm::keepFreedMemoryForReuse();
    // The arguments are bytes: a path that is no UTF-8 is used as it is.
    const qm::CliArgs args = qm::parseCliArgs(std::vector<std::string>(argv + 1, argv + argc));
    // Comes before help and version, so "--help --bogus" is an error with status 2.
    if (!args.error.empty()) {
        std::fprintf(stderr, "quillmask-cli: %s\n\n%s", args.error.c_str(),
                     qm::usage(qm::Program::Terminal).c_str());
        return 2;
    }
    if (args.help) {
        std::fputs(qm::usage(qm::Program::Terminal).c_str(), stdout);
        return 0;
    }
    if (args.version) {
        std::printf("quillmask-cli %s\n", QM_VERSION);
        return 0;
    }

    if (!args.mergeParts.empty()) return qm::mergeReportsCommand(args.mergeOut, args.mergeParts);

    const qm::Environment env = qm::processEnvironment();
    // A bad I/N was already refused by parseCliArgs, so a failure here comes from the scheduler's
    // environment.
    const qm::Result<qm::Shard> shard = args.shardAuto ? qm::shardFromEnvironment(env) : args.shard;
    if (!shard) {
        std::fprintf(stderr, "quillmask-cli: %s\n", shard.error().what.c_str());
        return 2;
    }
    // Declared before program, which takes it by reference, so it is also destroyed after it. The
    // terminal test is on stderr, so redirecting stdout doesn't affect it.
    qm::TerminalView view(isatty(STDERR_FILENO) != 0, qm::stopFlag());
    qm::ProgramSession program(view, env, args.jobs, args.proofs);
    // These must be in the session before startUp and the run use it.
    program.s.startUp.shard = *shard;
    program.s.startUp.renamePaths = args.renamePaths;
    qm::Session& s = program.s;
    view.attach(s);

    std::string commandLine = args.commandLine;
    // Options count as arguments: "--jobs 4" alone doesn't select Init.dat here.
    if (args.noArguments) {
        const std::string initDat = qm::joinPath(s.io.dataFolder, "Init.dat", s.io.paths);
        if (program.disk.stat(initDat).kind != qm::FileKind::File) {
            std::fputs(qm::usage(qm::Program::Terminal).c_str(), stderr);
            return 2;
        }
        // From here the default file takes the same path as one named with -if.
        commandLine = "-if " + initDat;
    }

    std::vector<std::string> problems;
    std::string ended;
    const qm::StartupMode mode =
        qm::startUp(s, program.options, env, commandLine, &problems, &ended);
    // Looked at before mode, so a problem wins even when startUp returned Unattended.
    if (!problems.empty()) {
        // A mistyped switch never starts a run.
        for (const auto& p : problems) std::fprintf(stderr, "quillmask-cli: %s\n", p.c_str());
        std::fputs(qm::usage(qm::Program::Terminal).c_str(), stderr);
        return 2;
    }
    switch (mode) {
        case qm::StartupMode::Ended:
            // A stop signal during start-up gives 128 plus its number instead of the 2 of a failed
            // start.
            if (qm::stopRequested()) return qm::stoppedExitStatus();
            view.notice(ended.empty() ? "quillmask-cli: start-up ended" : ended);
            return 2;
        case qm::StartupMode::Interactive:
            std::fputs(qm::usage(qm::Program::Terminal).c_str(), stderr);
            return 2;
        case qm::StartupMode::Unattended:
            break;
    }
    if (qm::stopRequested()) return qm::stoppedExitStatus();  // before anything is made
    const qm::RunOutcome outcome = qm::runUnattended(s);
    if (outcome == qm::RunOutcome::Completed || outcome == qm::RunOutcome::CompletedWithFailures ||
        outcome == qm::RunOutcome::CompletedWithLeaks) {
        std::fputs(view.statistics().c_str(), stdout);
        // The leak count is printed only when a check was asked for, and s.run is tested because
        // it may be null.
        if ((args.proofs.verify || args.proofs.verifyOnly) && s.run)
            std::printf("Leaks: %llu\n", static_cast<unsigned long long>(s.run->N_Leaks));
    }
    return qm::exitStatusFor(outcome);
}
