// quillmask: the desktop program. Without "-if" the user has the main window;
// with "-if" it makes the one unattended run with its windows shown and ends
// with the exit status quillmask-cli would give.
#include <QtWidgets/QApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/cli_args.h"
#include "app/display_check.h"
#include "app/front.h"
#include "app/program_session.h"
#include "app/start_up.h"
#include "platform/environment.h"
#include "platform/memory_reuse.h"
#include "platform/stop_signal.h"
#include "ui/main/frm_quillmask.h"
#include "ui/main/unattended_run.h"
#include "ui/options/frm_opties.h"
#include "ui/replacements/frm_replacements.h"
#include "ui/session.h"

namespace {

bool hasArgument(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return true;
    return false;
}

bool namesInitFile(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "-if", 3) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_TIME, "");
    qm::installStopHandlers();
    qm::keepFreedMemoryForReuse();
    // These need no display.
    if (hasArgument(argc, argv, "--help")) {
        std::fputs(qm::usage(qm::Program::Desktop).c_str(), stdout);
        return 0;
    }
    if (hasArgument(argc, argv, "--version")) {
        std::printf("quillmask %s\n", QM_VERSION);
        return 0;
    }
    // A scheduled run has no display: it runs on the offscreen platform rather
    // than failing to start. Without a run to make there is nothing to show.
    if (!qm::hasDisplay(qm::processEnvironment(),
                        std::vector<std::string>(argv + 1, argv + argc))) {
        if (!namesInitFile(argc, argv)) {
            std::fputs(qm::kNoDisplayMessage, stderr);
            return 2;
        }
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    QApplication app(argc, argv);  // takes Qt's own options off the command line
    QApplication::setApplicationName(QStringLiteral("Quillmask"));
    QApplication::setApplicationVersion(QStringLiteral(QM_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillmask"));

    // The arguments left once Qt took its own, as bytes: a path that is no
    // UTF-8 is used as it is (QApplication::arguments() would decode it).
    const qm::CliArgs args = qm::parseCliArgs(std::vector<std::string>(argv + 1, argv + argc));
    if (!args.error.empty()) {
        std::fprintf(stderr, "quillmask: %s\n\n%s", args.error.c_str(),
                     qm::usage(qm::Program::Desktop).c_str());
        return 2;
    }
    if (args.shardAuto || !args.shard.whole() || !args.mergeParts.empty()) {
        std::fputs("quillmask: --shard and --merge-reports are quillmask-cli's\n", stderr);
        return 2;
    }

    const qm::Environment env = qm::processEnvironment();
    qm::ui::FrmQuillmask window;
    auto* options = new qm::ui::FrmOpties(&window);
    qm::ProgramSession program(window, env, args.jobs, args.proofs);
    program.s.startUp.renamePaths = args.renamePaths;
    qm::Session& s = program.s;
    window.attach(s, options);
    options->attach(s, program.options);
    // Made before start-up, so the start-up import fills it; gone before the session.
    qm::FrmReplacements editor(s);
    editor.attachTo(&window, window.openEditor);

    window.watchStopSignal(&qm::stopFlag());
    std::vector<std::string> problems;
    std::string ended;
    const qm::StartupMode mode =
        qm::startUp(s, program.options, env, args.commandLine, &problems, &ended);
    options->refresh();
    for (const auto& p : problems) std::fprintf(stderr, "quillmask: %s\n", p.c_str());
    switch (mode) {
        case qm::StartupMode::Ended:
            if (qm::stopRequested()) return qm::stoppedExitStatus();
            // Written whole: the path in it may hold a NUL byte.
            if (ended.empty()) ended = "quillmask: start-up ended";
            ended += '\n';
            std::fwrite(ended.data(), 1, ended.size(), stderr);
            return 2;
        case qm::StartupMode::Interactive:
            window.showCentered();
            QApplication::exec();
            return qm::stoppedExitStatus();
        case qm::StartupMode::Unattended:
            break;
    }
    if (!problems.empty()) {
        // A mistyped switch never starts a run.
        std::fputs(qm::usage(qm::Program::Desktop).c_str(), stderr);
        return 2;
    }
    if (qm::stopRequested()) return qm::stoppedExitStatus();  // before anything is made
    window.showCentered();
    QApplication::processEvents();
    return qm::exitStatusFor(window.runUnattended());
}
