/*
 * Counts what the run reports and passes each record on as a line. Every line but the summary goes
 * through the private add, which keeps the first error in status_ and drops later lines. Counting
 * goes on after such an error, so leaks() stays right even when the report is lost.
 */
#include "run/run_report.h"

namespace qm {

void RunReport::add(const std::string& line) {
    if (!status_) return;
    status_ = writer_.add(line);
}

void RunReport::begin(const RunRecord& run, const std::vector<RowWarningRecord>& warnings) {
    add(runLine(run));
    for (const RowWarningRecord& w : warnings) add(rowWarningLine(w));
}

void RunReport::file(const FileRecord& file, FileAction counted) {
    ++scanned_;
    switch (counted) {
        case FileAction::Transformed:
            ++transformed_;
            break;
        case FileAction::Copied:
            ++copied_;
            break;
        case FileAction::Skipped:
            ++skipped_;
            break;
        case FileAction::Failed:
            ++failed_;
            break;
        case FileAction::NotWritten:
            // The file still raises scanned_, but none of the four action counts.
            break;
    }
    hits_ += file.hits;
    totals_.add(file.rows);
    add(fileLine(file));
}

void RunReport::leak(const LeakRecord& leak) {
    ++leaks_;
    add(leakLine(leak));
}

Status RunReport::finish(SummaryRecord summary) {
    if (finished_) return status_;
    // Set before any line is added, so a second call returns the kept status without repeating the
    // row lines.
    finished_ = true;
    for (const RowRecord& r : totals_.records()) add(rowLine(r));
    summary.scanned = scanned_;
    summary.skipped = skipped_;
    summary.copied = copied_;
    summary.transformed = transformed_;
    summary.failed = failed_;
    summary.hits = hits_;
    summary.leaks = leaks_;
    if (!status_) return status_;
    status_ = writer_.finish(summary);
    return status_;
}

}  // namespace qm
