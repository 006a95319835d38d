#pragma once
// A run's report as the run fills it: the run line and the list's warnings at
// the start, a file line for every file the walk met as it is made visible,
// leaks, and at the end a line per row and the summary. Counts what it is
// given, so that the summary's figures are the sums of its lines. The first
// failure to write stops the writing; the run goes on, and the failure is
// shown at the end.
#include <cstdint>
#include <string>
#include <vector>

#include "run/report_records.h"
#include "run/report_writer.h"
#include "run/row_totals.h"

namespace qm {

class RunReport {
  public:
    RunReport(ReportWriter writer, size_t rows) : writer_(std::move(writer)), totals_(rows) {}

    void begin(const RunRecord& run, const std::vector<RowWarningRecord>& warnings);
    // counted: what the file counts as in the summary (for a dry run's
    // not_written file, what the real run would have done).
    void file(const FileRecord& file, FileAction counted);
    void leak(const LeakRecord& leak);
    // The row lines, then the summary with the counts of the lines given; the
    // file takes the report's name. Once.
    Status finish(SummaryRecord summary);

    uint64_t leaks() const { return leaks_; }
    const std::string& path() const { return writer_.path(); }
    // The first failure, if any.
    const Status& status() const { return status_; }

  private:
    void add(const std::string& line);

    ReportWriter writer_;
    RowTotals totals_;
    uint64_t scanned_ = 0, skipped_ = 0, copied_ = 0, transformed_ = 0, failed_ = 0;
    uint64_t hits_ = 0, leaks_ = 0;
    Status status_;
    bool finished_ = false;
};

}  // namespace qm
