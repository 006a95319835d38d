#include "run/run_driver.h"

#include "core/engine.h"
#include "platform/clock.h"
#include "platform/disk.h"
#include "run/captions.h"
#include "run/failures.h"
#include "run/folder_walk.h"
#include "run/main_window_logic.h"
#include "run/messages.h"
#include "run/path_helpers.h"
#include "run/pipeline.h"
#include "run/run_log.h"
#include "run/session.h"
#include "run/single_file_run.h"

namespace qm {
namespace {

void pointerDefault(Session& s) {
    s.controls.busyPointer = false;
    showControls(s);
}

// Step 18: the controls are given back after a folder run or a failed creation.
void giveControlsBack(Session& s) {
    s.controls.busyPointer = false;
    s.controls.goEnabled = false;
    s.controls.okEnabled = true;
    s.controls.fieldsEnabled = true;
    showControls(s);
}

RunOutcome refuseSource(Session& s, const std::string& source, const std::string& fs) {
    messageBox(s,
               source + "\r\nThe source lies on the pseudo file system " + fs +
                   ", whose files are not documents and may block when read.",
               Buttons::Ok, Icon::Critical);
    giveControlsBack(s);
    return RunOutcome::SourceRefused;
}

void reportNotes(Session& s) {
    const std::string report = notesReport(s);
    if (!report.empty()) messageBox(s, report, Buttons::Ok, Icon::Information);
}

RunOutcome endProgram(Session& s) {
    s.view().closeWindows();
    return RunOutcome::Ended;
}

void reportFailures(Session& s) {
    const std::string report = failureReport(s);
    if (!report.empty()) messageBox(s, report, Buttons::Ok, Icon::Critical);
}

// Missing or empty target: asks, or creates it unattended. Returns false when
// the run does not happen, with outcome set.
bool ensureTarget(Session& s, const std::string& target, RunOutcome& outcome) {
    if (!target.empty() && Check_Folder(s.disk(), target)) return true;
    if (!unattended(s)) {
        s.controls.targetColour = Colour::Red;
        showControls(s);
        const Answer a = s.view().ask("Target folder doesn't exist. Create?", Buttons::YesNo);
        s.controls.targetColour = Colour::Black;
        if (a != Answer::Yes) {
            s.controls.fieldsEnabled = true;
            s.controls.okEnabled = true;
            s.controls.busyPointer = false;
            showControls(s);
            s.view().focusField(Field::Target);
            outcome = RunOutcome::TargetDeclined;
            return false;
        }
        showControls(s);
    }
    if (Create_FolderChain(s, target).empty()) {
        messageBox(s, target + "\r\nCan't create target folder.", Buttons::Ok);
        giveControlsBack(s);
        outcome = RunOutcome::TargetNotCreated;
        return false;
    }
    return true;
}

}  // namespace

void armRun(Session& s) {
    s.StartTime = s.clock().now();
    s.controls.goCaption = kGoArmed;
    s.controls.goEnabled = true;
    s.controls.okEnabled = false;
    s.controls.fieldsEnabled = false;
    showControls(s);
}

std::string Create_FolderChain(Session& s, const std::string& path) {
    if (path.empty()) return {};
    const char sep = s.io.paths.separator;
    std::vector<std::string> chain;
    for (std::string p = parentFolderName(path, sep); !p.empty(); p = parentFolderName(p, sep))
        chain.push_back(p);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (Check_Folder(s.disk(), *it)) continue;
        if (!s.disk().makeFolder(*it)) return {};
    }
    if (!Check_Folder(s.disk(), path) && !s.disk().makeFolder(path)) return {};
    return path;
}

namespace {

// Go's first steps: the counters zeroed, the pointer busy, the log's date line.
void startRun(Session& s) {
    s.controls.sourceColour = Colour::Black;
    s.N_Hits.set(0);
    s.N_Files_Done.set(0);
    s.N_Files_Skipped.set(0);
    s.Bytes_Done = 0;
    s.Bytes_Total.set(0);
    s.failures.clear();
    s.N_Failures = 0;
    s.notes.clear();
    s.N_Notes = 0;
    s.controls.busyPointer = true;
    s.Log_SET = s.chkLoggen.value() == 1;
    s.controls.loggingBoxEnabled = false;
    showControls(s);
    if (s.Log_SET) {
        const std::string dashes(25, '-');
        gLog(s, dashes + s.clock().shortDateText(s.clock().localNow()) + dashes);
    }
}

RunOutcome outcomeOfRun(const Session& s) {
    return s.N_Failures > 0 ? RunOutcome::CompletedWithFailures : RunOutcome::Completed;
}

// A source that is one file. A source whose files may block when read, or
// change as they are read, is refused before anything is made; an empty
// target would name no file and is treated as a missing one.
RunOutcome runSingleFile(Session& s, const std::string& source, const std::string& target) {
    const std::string folder = parentFolderName(source, s.io.paths.separator);
    auto opened = s.disk().openFolder(folder.empty() ? "." : folder);
    if (!opened) {
        recordFailure(s, source, describe("cannot read", opened.error()));
        reportFailures(s);
        pointerDefault(s);
        return RunOutcome::CompletedWithFailures;
    }
    if (std::string fs = (*opened)->pseudoFileSystem(); !fs.empty())
        return refuseSource(s, source, fs);
    RunOutcome outcome = RunOutcome::Completed;
    if (target.empty() && !ensureTarget(s, target, outcome)) return outcome;
    const auto engine = Engine::compile(s.table, s.gJoker);
    ScanSingleFile(s, *engine, source, target);
    reportFailures(s);
    reportNotes(s);
    pointerDefault(s);
    return outcomeOfRun(s);
}

RunOutcome sourceMissing(Session& s, const std::string& source) {
    const std::string text = source + "\r\nSource folder doesn't exist.";
    if (!unattended(s)) {
        s.controls.fieldsEnabled = true;
        s.controls.sourceColour = Colour::Red;
        showControls(s);
        s.view().ask(text, Buttons::Ok);
        s.controls.goCaption = kGoIdle;
        s.controls.okEnabled = true;
        showControls(s);
        s.view().focusField(Field::Source);
        pointerDefault(s);
    } else {
        s.controls.sourceColour = Colour::Red;
        showControls(s);
        messageBox(s, text, Buttons::Ok);
        s.controls.sourceColour = Colour::Black;
        showControls(s);
        s.view().focusField(Field::Source);
    }
    return RunOutcome::SourceMissing;
}

// The two passes over the opened roots; false when the run ended on the way.
bool walkRoots(Session& s, std::unique_ptr<Folder> sourceRoot, std::unique_ptr<Folder> targetRoot,
               const std::string& source, const std::string& target) {
    const auto engine = Engine::compile(s.table, s.gJoker);
    Pipeline pipe(s, *engine, s.workerThreads);
    FolderRun run{pipe, std::move(sourceRoot), std::move(targetRoot), {}, {}};
    run.sourceId = run.sourceRoot->info().id;
    run.targetId = run.targetRoot->info().id;
    run.inPlace = run.sourceId == run.targetId;
    ScanTopFolder(s, run, source, target);
    if (s.Beeindigd) return false;
    ScanSubFolders(s, run, source, target);
    if (!s.Beeindigd) FinishWalk(s, run);
    s.ProgressRange_SET = false;
    return !s.Beeindigd;
}

// The end of a folder run: the time, the hits, the bar and the log's summary.
void showFolderRunEnd(Session& s, const std::string& time) {
    s.controls.okEnabled = true;
    s.controls.loggingBoxEnabled = true;
    showControls(s);
    s.view().setLabel(Label::Tijd, time);
    s.view().setLabel(Label::Percentage, hitsCaption(s.N_Hits.value(), "Done !"));
    if (s.ProgressBar1.setValue(progressValue(s.Bytes_Total, s.Progress_Exponent)))
        s.view().showProgress(s.ProgressBar1);
    if (!s.Log_SET) return;
    gLog(s, "  ");
    gLog(s, "Initialisatie-bestand: " +
                (s.InitFile_SET ? s.gInitFile : joinPath(s.io.dataFolder, "Init.dat", s.io.paths)));
    gLog(s, "Substitutie-bestand: " + s.SubstitutieFile);
    gLog(s, "quillmasked: " + std::to_string(s.N_Files_Done.value()) + " bestanden");
    gLog(s, "Overgeslagen: " + std::to_string(s.N_Files_Skipped.value()) + " bestanden");
    gLog(s, "Vervangingen: " + std::to_string(s.N_Hits.value()));
    gLog(s, "Totaal: " + std::to_string(s.Bytes_Total.full()) + " bytes");
    gLog(s, "Verstreken tijd: " + time);
}

// A source that is a folder, mirrored into the target.
RunOutcome runFolders(Session& s, const std::string& source, const std::string& target) {
    // Both roots are opened once: whatever happens to their paths during the
    // run, nothing is read outside the one or written outside the other.
    auto sourceRoot = s.disk().openFolder(source);
    if (sourceRoot) {
        if (std::string fs = (*sourceRoot)->pseudoFileSystem(); !fs.empty())
            return refuseSource(s, source, fs);
    }
    RunOutcome outcome = RunOutcome::Completed;
    if (!ensureTarget(s, target, outcome)) return outcome;

    s.N_Files_Done.set(0);
    // Timed on the monotonic clock: midnight and a change of the system time
    // during the run do not count.
    const int64_t start = s.clock().runTimeNanos();
    s.controls.goEnabled = false;
    showControls(s);

    auto targetRoot = sourceRoot ? s.disk().openFolder(target) : sourceRoot.error();
    if (!sourceRoot || !targetRoot) {
        const IoError& e = !sourceRoot ? sourceRoot.error() : targetRoot.error();
        recordFailure(s, !sourceRoot ? source : target, describe("cannot open folder", e));
    } else if (!walkRoots(s, std::move(*sourceRoot), std::move(*targetRoot), source, target)) {
        return endProgram(s);
    }
    showFolderRunEnd(s, elapsedCaption(elapsedBetween(start, s.clock().runTimeNanos())));
    reportFailures(s);
    reportNotes(s);
    giveControlsBack(s);
    return outcomeOfRun(s);
}

}  // namespace

RunOutcome cmdGo_Click(Session& s) {
    const std::string source = s.sourcePath;
    const std::string target = s.targetPath;
    startRun(s);
    if (!source.empty() && Check_File(s.disk(), source)) return runSingleFile(s, source, target);
    if (source.empty() || !Check_Folder(s.disk(), source)) return sourceMissing(s, source);
    return runFolders(s, source, target);
}

}  // namespace qm
