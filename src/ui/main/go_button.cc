#include "ui/main/go_button.h"

#include "core/engine.h"
#include "formats/encoded_table.h"
#include "platform/clock.h"
#include "platform/disk.h"
#include "run/captions.h"
#include "run/failures.h"
#include "run/leak_check.h"
#include "run/messages.h"
#include "run/path_helpers.h"
#include "run/report_steps.h"
#include "run/run.h"
#include "run/run_report.h"
#include "run/single_file_run.h"
#include "ui/main/main_window_logic.h"
#include "ui/session.h"
#include "ui/session_messages.h"
#include "ui/session_settings.h"

namespace qm {
namespace {

void pointerDefault(Session& s) {
    s.main.controls.busyPointer = false;
    showControls(s);
}

// Step 18: the controls are given back after a folder run or a failed creation.
void giveControlsBack(Session& s) {
    s.main.controls.busyPointer = false;
    s.main.controls.goEnabled = false;
    s.main.controls.okEnabled = true;
    s.main.controls.fieldsEnabled = true;
    showControls(s);
}

RunOutcome refuseSource(Session& s, Run& r, const std::string& fs) {
    messageBox(r, refusalText(r.request.source, fs), Buttons::Ok, Icon::Critical);
    giveControlsBack(s);
    return RunOutcome::SourceRefused;
}

RunOutcome endProgram(Session& s) {
    s.view().closeWindows();
    return RunOutcome::Ended;
}

// A list that replaces nothing makes plain copies: with a user at the window
// that is asked first, since the copy is then no anonymised one. False when
// the user says no; the controls are given back.
bool goOnWithoutRows(Session& s) {
    if (unattended(s) || holdsUsableRow(s.editor.table)) return true;
    const std::string& list = s.editor.SubstitutieFile;
    const Answer a = s.view().ask("The replacement list " + (list.empty() ? "(none)" : list) +
                                      " holds no rows: files will be copied unchanged. Go on?",
                                  Buttons::YesNo);
    if (a == Answer::Yes) return true;
    giveControlsBack(s);
    return false;
}

// Missing or empty target: asks, or creates it unattended. Returns false when
// the run does not happen, with outcome set.
bool ensureTarget(Session& s, Run& r, RunOutcome& outcome) {
    const std::string& target = r.request.target;
    if (!target.empty() && Check_Folder(s.disk(), target)) return true;
    if (!r.request.unattended) {
        s.main.controls.targetColour = Colour::Red;
        showControls(s);
        const Answer a = s.view().ask("Target folder doesn't exist. Create?", Buttons::YesNo);
        s.main.controls.targetColour = Colour::Black;
        if (a != Answer::Yes) {
            s.main.controls.fieldsEnabled = true;
            s.main.controls.okEnabled = true;
            s.main.controls.busyPointer = false;
            showControls(s);
            s.view().focusField(Field::Target);
            outcome = RunOutcome::TargetDeclined;
            return false;
        }
        showControls(s);
    }
    if (Create_FolderChain(s.disk(), s.io.paths, target).empty()) {
        messageBox(r, target + "\r\nCan't create target folder.", Buttons::Ok);
        giveControlsBack(s);
        outcome = RunOutcome::TargetNotCreated;
        return false;
    }
    return true;
}

// Go's first steps: the pointer busy, the logging box disabled, the log's date line.
void startRun(Session& s, Run& r) {
    s.main.controls.sourceColour = Colour::Black;
    s.main.controls.busyPointer = true;
    s.main.controls.loggingBoxEnabled = false;
    showControls(s);
    startRunLog(r);
}

// A source that is one file. A source whose files may block when read, or
// change as they are read, is refused before anything is made; an empty
// target would name no file and is treated as a missing one.
RunOutcome runSingleFile(Session& s, Run& r) {
    const std::string& source = r.request.source;
    const std::string folder = parentFolderName(source, s.io.paths.separator);
    auto opened = s.disk().openFolder(folder.empty() ? "." : folder);
    if (!opened) {
        recordFailure(r, source, describe("cannot read", opened.error()));
        reportFailures(r);
        pointerDefault(s);
        return RunOutcome::CompletedWithFailures;
    }
    if (std::string fs = (*opened)->pseudoFileSystem(); !fs.empty()) return refuseSource(s, r, fs);
    if (!goOnWithoutRows(s)) return RunOutcome::RunDeclined;
    RunOutcome outcome = RunOutcome::Completed;
    if (r.request.target.empty() && !ensureTarget(s, r, outcome)) return outcome;
    ScanSingleFile(r, r.engine(), source, r.request.target);
    if (r.stopped()) logStopped(r);
    reportFailures(r);
    reportNotes(r);
    pointerDefault(s);
    return outcomeOfRun(r);
}

RunOutcome sourceMissing(Session& s, Run& r) {
    const std::string text = r.request.source + "\r\nSource folder doesn't exist.";
    if (!r.request.unattended) {
        s.main.controls.fieldsEnabled = true;
        s.main.controls.sourceColour = Colour::Red;
        showControls(s);
        s.view().ask(text, Buttons::Ok);
        s.main.controls.goCaption = kGoIdle;
        s.main.controls.okEnabled = true;
        showControls(s);
        s.view().focusField(Field::Source);
        pointerDefault(s);
    } else {
        s.main.controls.sourceColour = Colour::Red;
        showControls(s);
        messageBox(r, text, Buttons::Ok);
        s.main.controls.sourceColour = Colour::Black;
        showControls(s);
        s.view().focusField(Field::Source);
    }
    return RunOutcome::SourceMissing;
}

// A source that is a folder, mirrored into the target.
RunOutcome runFolders(Session& s, Run& r) {
    const std::string& source = r.request.source;
    const std::string& target = r.request.target;
    // Both roots are opened once: whatever happens to their paths during the
    // run, nothing is read outside the one or written outside the other.
    auto sourceRoot = s.disk().openFolder(source);
    if (sourceRoot) {
        if (std::string fs = (*sourceRoot)->pseudoFileSystem(); !fs.empty())
            return refuseSource(s, r, fs);
    }
    if (!goOnWithoutRows(s)) return RunOutcome::RunDeclined;
    RunOutcome outcome = RunOutcome::Completed;
    if (!ensureTarget(s, r, outcome)) return outcome;

    // Timed on the monotonic clock: midnight and a change of the system time
    // during the run do not count.
    const int64_t start = s.clock().runTimeNanos();
    s.main.controls.goEnabled = false;
    showControls(s);

    auto targetRoot = sourceRoot ? s.disk().openFolder(target) : sourceRoot.error();
    if (!sourceRoot || !targetRoot) {
        const IoError& e = !sourceRoot ? sourceRoot.error() : targetRoot.error();
        recordFailure(r, !sourceRoot ? source : target, describe("cannot open folder", e));
    } else if (!walkRoots(r, std::move(*sourceRoot), std::move(*targetRoot))) {
        if (r.fatalCondition) s.Beeindigd = true;  // the program ends with the run
        logStopped(r);
        return endProgram(s);
    }
    s.main.controls.okEnabled = true;
    s.main.controls.loggingBoxEnabled = true;
    showControls(s);
    showFolderRunEnd(r, elapsedCaption(elapsedBetween(start, s.clock().runTimeNanos())));
    reportFailures(r);
    reportNotes(r);
    giveControlsBack(s);
    return outcomeOfRun(r);
}

RunOutcome goOn(Session& s, Run& r) {
    const std::string& source = r.request.source;
    if (!source.empty() && Check_File(s.disk(), source)) return runSingleFile(s, r);
    if (source.empty() || !Check_Folder(s.disk(), source)) return sourceMissing(s, r);
    return runFolders(s, r);
}

}  // namespace

void armRun(Session& s) {
    s.main.StartTime = s.clock().now();
    s.main.controls.goCaption = kGoArmed;
    s.main.controls.goEnabled = true;
    s.main.controls.okEnabled = false;
    s.main.controls.fieldsEnabled = false;
    showControls(s);
}

RunRequest runRequestOf(const Session& s) {
    RunRequest q;
    q.source = s.main.sourcePath;
    q.target = s.main.targetPath;
    q.extensions = s.lists.extensions;
    q.threads = s.workerThreads;
    q.logging = s.main.chkLoggen.value() == 1;
    q.unattended = unattended(s);
    q.logStatus = s.main.LogStatus;
    q.armedAt = s.main.StartTime;
    q.listFile = s.editor.SubstitutieFile;
    q.proofs = s.startUp.proofs;
    q.shard = s.startUp.shard;
    q.renamePaths = s.startUp.renamePaths;
    q.initFile = s.startUp.InitFile_SET ? s.startUp.gInitFile
                                        : joinPath(s.io.dataFolder, "Init.dat", s.io.paths);
    return q;
}

Run& newRun(Session& s) {
    s.engine = Engine::compile(s.editor.table, s.lists.gJoker);
    // Files that are no UTF-8 are matched with the list in Windows-1252.
    ReplacementRows applied;
    for (int32_t i = 0; i < s.editor.table.N_Replacements; ++i)
        applied.push_back(
            {s.editor.table.LeftText[size_t(i)], s.editor.table.RightText[size_t(i)]});
    const uint8_t joker = s.lists.gJoker;
    s.windows1252Engine = differsInWindows1252(applied)
                              ? std::make_unique<EngineOnDemand>([applied, joker] {
                                    return Engine::compile(windows1252Table(applied, joker), joker);
                                })
                              : nullptr;
    RunPlace place{s.io.dataFolder, s.io.programName, s.io.paths, s.io.logFolder};
    auto run = std::make_unique<Run>(runRequestOf(s), std::move(place), s.disk(), s.clock(),
                                     *s.engine, s.view());
    run->ProgressBar1 = s.main.ProgressBar1;
    if (s.run) run->Progress_Exponent = s.run->Progress_Exponent;
    run->windows1252 = s.windows1252Engine.get();
    if (s.Beeindigd) run->stop();
    s.run = std::move(run);
    return *s.run;
}

namespace {

// The report is opened before anything is made: a run that can't be proved
// is not made. False when it can't be; the controls are given back.
bool openReport(Session& s, Run& r, std::unique_ptr<RunReport>& report) {
    const std::string& path = r.request.proofs.reportPath;
    if (path.empty()) return true;
    auto opened =
        openRunReport(s.reportDisk(), r, s.editor.table, s.lists.gJoker, s.editor.lineWarnings);
    if (!opened) {
        messageBox(r, reportFailureText(path, opened.error()), Buttons::Ok, Icon::Critical);
        giveControlsBack(s);
        return false;
    }
    report = std::move(*opened);
    r.report = report.get();
    return true;
}

// The leak check, after a run that went to its end, or alone.
RunOutcome checkForLeaks(Session& s, Run& r, RunOutcome outcome) {
    const ProofOptions& proofs = r.request.proofs;
    const bool ranThrough =
        outcome == RunOutcome::Completed || outcome == RunOutcome::CompletedWithFailures;
    if (!(proofs.verify || proofs.verifyOnly) || !ranThrough) return outcome;
    const auto searcher = leakSearcherFor(s.editor.table, s.lists.gJoker);
    const std::set<std::string> expected =
        proofs.verifyOnly ? filesARunMakes(r) : r.expectedInTarget;
    if (checkTarget(r, *searcher, expected) > 0 && outcome == RunOutcome::Completed)
        return RunOutcome::CompletedWithLeaks;
    return outcome;
}

// The report's last lines and the report in place; a report that could not
// be written is told, and a run that was done is then one with a failure.
RunOutcome finishReport(Run& r, RunReport& report, RunOutcome outcome, double seconds) {
    const Status written = finishRunReport(report, r, outcome, seconds);
    r.report = nullptr;
    if (written) return outcome;
    messageBox(r, reportFailureText(report.path(), written.error()), Buttons::Ok, Icon::Critical);
    return outcome == RunOutcome::Completed ? RunOutcome::CompletedWithFailures : outcome;
}

}  // namespace

RunOutcome cmdGo_Click(Session& s) {
    Run& r = newRun(s);
    s.main.Log_SET = r.Log_SET;
    const int64_t started = s.clock().runTimeNanos();
    std::unique_ptr<RunReport> report;
    if (!openReport(s, r, report)) return RunOutcome::ReportRefused;
    RunOutcome outcome = RunOutcome::Completed;
    if (!r.request.proofs.verifyOnly) {
        startRun(s, r);
        outcome = goOn(s, r);
    }
    outcome = checkForLeaks(s, r, outcome);
    if (report)
        outcome =
            finishReport(r, *report, outcome, double(s.clock().runTimeNanos() - started) / 1e9);
    s.main.ProgressBar1 = r.ProgressBar1;
    return outcome;
}

void cmdAnonymize_Click(Session& s) {
    armRun(s);
    (void)WriteInitFile(s);
}

void cmdExit_Click(Session& s) {
    s.Beeindigd = true;
    if (s.run) s.run->stop();
    s.view().closeWindows();
}

}  // namespace qm
