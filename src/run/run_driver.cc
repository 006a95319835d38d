/*
 * Supplies the steps around and including the walk of a folder run. walkRoots takes over the two
 * opened roots and sends both passes through one Pipeline; what is counted on the way lands in
 * Run. The closing functions read those counters for the captions, the log's summary, the message
 * boxes and the outcome, so they belong after the walk. exitStatusFor is the exception: it also
 * asks for the process's stop signal, which Run does not hold.
 */
#include "run/run_driver.h"

#include <vector>

#include "core/engine.h"
#include "platform/clock.h"
#include "platform/disk.h"
#include "platform/stop_signal.h"
#include "run/captions.h"
#include "run/failures.h"
#include "run/folder_walk.h"
#include "run/messages.h"
#include "run/path_helpers.h"
#include "run/pipeline.h"
#include "run/run.h"
#include "run/run_log.h"
#include "run/single_file_run.h"

namespace qm {

std::string Create_FolderChain(Disk& disk, PathStyle paths, const std::string& path) {
    if (path.empty()) return {};
    const char sep = paths.separator;
    std::vector<std::string> chain;
    for (std::string p = parentFolderName(path, sep); !p.empty(); p = parentFolderName(p, sep))
        chain.push_back(p);
    // The chain was gathered from the nearest parent upwards, so it is walked backwards: an outer
    // folder must exist before the one inside it can be made. A failure returns at once, and
    // folders made up to then stay.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (Check_Folder(disk, *it)) continue;
        if (!disk.makeFolder(*it)) return {};
    }
    if (!Check_Folder(disk, path) && !disk.makeFolder(path)) return {};
    return path;
}

int exitStatusFor(RunOutcome outcome) {
    // Asked before the outcome, so a run that completed still gives 130 when SIGINT (2) arrived.
    if (const int sig = stopSignalNumber(); sig != 0) return 128 + sig;
    switch (outcome) {
        case RunOutcome::Completed:
            return 0;
        case RunOutcome::CompletedWithFailures:
            return 1;
        case RunOutcome::SourceMissing:
        case RunOutcome::SourceRefused:
        case RunOutcome::TargetDeclined:
        case RunOutcome::RunDeclined:
        case RunOutcome::TargetNotCreated:
            return 3;
        case RunOutcome::Ended:
            return 4;  // a full disk or "Errors occurred."
        case RunOutcome::ReportRefused:
            return 2;
        case RunOutcome::CompletedWithLeaks:
            return 5;
    }
    // Every named outcome returns above; this answers a value that is no enumerator.
    return 4;
}

void startRunLog(Run& r) {
    if (!r.Log_SET) return;
    const std::string dashes(25, '-');
    gLog(r, dashes + r.clock().shortDateText(r.clock().localNow()) + dashes);
}

std::string refusalText(const std::string& source, const std::string& fileSystem) {
    return source + "\r\nThe source lies on the pseudo file system " + fileSystem +
           ", whose files are not documents and may block when read.";
}

bool walkRoots(Run& r, std::unique_ptr<Folder> sourceRoot, std::unique_ptr<Folder> targetRoot) {
    Pipeline pipe(r, r.engine(), r.request.threads);
    FolderRun run{pipe, std::move(sourceRoot), std::move(targetRoot), {}, {}};
    // The ids are read through run because the parameters were moved from. Comparing ids instead
    // of path texts lets two spellings of one folder count as in place.
    run.sourceId = run.sourceRoot->info().id;
    run.targetId = run.targetRoot->info().id;
    run.inPlace = run.sourceId == run.targetId;
    run.hashing = r.report != nullptr;
    ScanTopFolder(r, run, r.request.source, r.request.target);
    if (r.stopped()) return FinishWalk(r, run);  // what is in place already is committed
    ScanSubFolders(r, run, r.request.source, r.request.target);
    // A stop during the second pass needs no branch of its own: FinishWalk runs either way, and
    // the return value below reads the stop.
    FinishWalk(r, run);
    r.ProgressRange_SET = false;
    return !r.stopped();
}

void showFolderRunEnd(Run& r, const std::string& time) {
    r.view().setLabel(Label::Tijd, time);
    r.view().setLabel(Label::Percentage, hitsCaption(r.N_Hits.value(), "Done !"));
    if (r.ProgressBar1.setValue(progressValue(r.Bytes_Total, r.Progress_Exponent)))
        r.view().showProgress(r.ProgressBar1);
    if (!r.Log_SET) return;
    gLog(r, "  ");
    gLog(r, "Initialisatie-bestand: " + r.request.initFile);
    gLog(r, "Substitutie-bestand: " + r.request.listFile);
    gLog(r, "quillmasked: " + std::to_string(r.N_Files_Done.value()) + " bestanden");
    gLog(r, "Overgeslagen: " + std::to_string(r.N_Files_Skipped.value()) + " bestanden");
    gLog(r, "Vervangingen: " + std::to_string(r.N_Hits.value()));
    gLog(r, "Totaal: " + std::to_string(r.Bytes_Total.full()) + " bytes");
    gLog(r, "Verstreken tijd: " + time);
}

void reportFailures(Run& r) {
    const std::string report = failureReport(r);
    if (!report.empty()) messageBox(r, report, Buttons::Ok, Icon::Critical);
}

void reportNotes(Run& r) {
    const std::string report = notesReport(r);
    if (!report.empty()) messageBox(r, report, Buttons::Ok, Icon::Information);
}

// Only failures decide here. Notes, leaks and a stop do not change the result, so a caller has to
// look at those separately.
RunOutcome outcomeOfRun(const Run& r) {
    return r.N_Failures > 0 ? RunOutcome::CompletedWithFailures : RunOutcome::Completed;
}

void logStopped(Run& r) {
    if (!r.Log_SET || r.fatalCondition) return;
    const uint64_t made = uint64_t(r.N_Files_Made.value());
    // gLog would not do here: on a stopped run it tells Normaliseer that the run is ending, and
    // the line can be lost to an empty path. Passing false keeps the path.
    appendLogLine(r.disk(), r.clock(),
                  Normaliseer(logFilePath(r.place), r.place.paths, /*beeindigd=*/false),
                  "STOPPED the run was stopped; " + std::to_string(made) +
                      (made == 1 ? " file was made" : " files were made"));
}

}  // namespace qm
