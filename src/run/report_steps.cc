/*
 * Feeds the run report from the state of the run. openRunReport creates it and writes the run line
 * and the warnings, reportFile then adds a line per file, and finishRunReport closes it with the
 * outcome. Run carries what these steps share: the request, the report pointer, which may be null,
 * and expectedInTarget, which reportFile fills for the leak check even without a report. Shard
 * membership is decided on the path relative to the source.
 */
#include "run/report_steps.h"

#include "core/row_warnings.h"
#include "platform/clock.h"
#include "run/file_work.h"
#include "run/path_helpers.h"
#include "run/report_text.h"
#include "run/row_totals.h"
#include "run/run.h"
#include "run/run_report.h"

namespace qm {
namespace {

// path below root, relative to it; a path that is not below root as it is.
std::string relativeTo(const std::string& root, const std::string& path, char sep) {
    // A shared prefix is not enough. With root /a/b, the path /a/b/x gives x, but /a/bc/x has a c
    // where the separator should be and is returned whole. The size test also keeps
    // path[root.size()] within the text.
    if (path.size() > root.size() && path.compare(0, root.size(), root) == 0) {
        // A root such as / already ends in the separator, so there is no further one to skip.
        if (!root.empty() && root.back() == sep) return path.substr(root.size());
        if (path[root.size()] == sep) return path.substr(root.size() + 1);
    }
    return path;
}

}  // namespace

std::string relativeToSource(const Run& r, const std::string& path) {
    // The one-file run's source, or a path outside the source, stays as it is.
    return relativeTo(r.request.source, path, r.place.paths.separator);
}

bool inRunsShard(const Run& r, const std::string& path) {
    // inShard gets the relative path, so machines that hold the source under different roots ask
    // about the same text.
    return r.request.shard.whole() || inShard(r.request.shard, relativeToSource(r, path));
}

std::string unmarkedReason(const std::string& name) {
    return "extension not marked: ." + GetExtensie(name);
}

std::string notPlainReason(FileKind kind) {
    return kind == FileKind::Symlink ? "a link" : "a special file";
}

namespace {

// The path the report and the leak check name a file by.
std::string reportedPath(const Run& r, const std::string& path, const std::string& targetPath) {
    // Without a target path there is no new name to report, so the source name is used even when
    // renaming is on.
    if (!r.request.renamePaths || targetPath.empty()) return relativeToSource(r, path);
    return relativeTo(r.request.target, targetPath, r.place.paths.separator);
}

}  // namespace

void reportFile(Run& r, const std::string& path, FileAction action, const std::string& reason,
                const FileInfo& info, const FileWork* work, const std::string& targetPath) {
    // A failed file counts as one to be made, so its name is still expected in the target.
    const bool toMake = action == FileAction::Transformed || action == FileAction::Copied ||
                        action == FileAction::Failed;
    const bool expected = r.request.proofs.verify && toMake;
    if (r.report == nullptr && !expected) return;
    const std::string named = reportedPath(r, path, targetPath);
    // Must come before the return for a missing report, as the leak check needs the names in
    // either case.
    if (expected) r.expectedInTarget.insert(named);
    if (r.report == nullptr) return;
    FileRecord f;
    f.path = named;
    f.action = action;
    f.reason = reason;
    f.bytesIn = work != nullptr ? work->read.size : info.size;
    // Work that failed leaves its figures out: bytes_out and hits stay 0, rows stays {}, and the
    // hashes and encoding are omitted.
    if (work != nullptr && work->succeeded()) {
        f.bytesOut = work->bytesOut;
        f.hits = work->hits;
        f.rows = rowHitsOf(work->rowHits);
        f.sha256In = work->sha256In;
        f.sha256Out = work->sha256Out;
        if (action == FileAction::Transformed) f.encoding = work->encoding;
    } else if (action == FileAction::Copied) {
        f.bytesOut = f.bytesIn;  // in place: the file stays as it is
    }
    // Kept before the dry run changes f.action, so the line can say not_written while the report
    // still receives the action the file would have had. A copy with the reason "extension not
    // marked: .png" reads "dry run: would be copied (extension not marked: .png)".
    const FileAction counted = action;
    if (r.request.proofs.dryRun &&
        (action == FileAction::Transformed || action == FileAction::Copied)) {
        f.action = FileAction::NotWritten;
        f.reason = action == FileAction::Transformed ? "dry run: would be transformed"
                                                     : "dry run: would be copied";
        if (!reason.empty()) f.reason += " (" + reason + ")";
    }
    r.report->file(f, counted);
}

Result<std::unique_ptr<RunReport>> openRunReport(
    Disk& disk, const Run& r, const ReplacementTable& table, uint8_t joker,
    const std::vector<RowWarningRecord>& lineWarnings) {
    auto writer = ReportWriter::open(disk, r.request.proofs.reportPath);
    if (!writer) return writer.error();
    // The writer moves into the report, which the caller then owns. A failed open has already
    // returned, so no report exists without a writer.
    auto report = std::make_unique<RunReport>(std::move(*writer), size_t(table.N_Replacements));
    RunRecord run;
    run.version = QM_VERSION;
    run.start = isoLocalTime(r.clock().now().sec);
    run.source = r.request.source;
    run.target = r.request.target;
    run.list = r.request.listFile;
    run.rows = uint64_t(std::max(0, table.N_Replacements));
    run.wildcard = joker;
    // Clamped before the cast, since -1 as uint64_t would be 18446744073709551615.
    run.threads = uint64_t(std::max(1, r.request.threads));
    if (!r.request.shard.whole()) run.shard = shardText(r.request.shard);
    run.dryRun = r.request.proofs.dryRun;
    run.verify = r.request.proofs.verify;
    // A copy, as lineWarnings is const. The warnings of the list's lines come first, then those of
    // the table's rows.
    std::vector<RowWarningRecord> warnings = lineWarnings;
    for (const RowWarning& w : findRowWarnings(table, joker))
        warnings.push_back(rowWarningRecord(w));
    report->begin(run, warnings);
    return report;
}

namespace {

// Leaks do not change the outcome: such a run is done, and only its exit code differs. Ended is
// split by fatalCondition, and an outcome not named here counts as failed.
ReportOutcome reportOutcomeOf(const Run& r, RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Completed:
        case RunOutcome::CompletedWithLeaks:
            return ReportOutcome::Done;
        case RunOutcome::Ended:
            return r.fatalCondition ? ReportOutcome::Fatal : ReportOutcome::Interrupted;
        default:
            return ReportOutcome::Failed;
    }
}

}  // namespace

Status finishRunReport(RunReport& report, const Run& r, RunOutcome outcome, double seconds) {
    SummaryRecord summary;
    summary.outcome = reportOutcomeOf(r, outcome);
    // Taken from the RunOutcome, not from summary.outcome, which no longer tells a run with leaks
    // from one without.
    summary.exitCode = exitStatusFor(outcome);
    summary.seconds = seconds;
    return report.finish(summary);
}

}  // namespace qm
