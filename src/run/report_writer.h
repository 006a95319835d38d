#pragma once
// Writes the run report: lines are appended as the run goes to a new, unnamed
// file in the report's folder, and the finished file takes the report's name
// only at the end, replacing an earlier report whole. A writer dropped without
// finish() leaves nothing behind, and neither does one whose writing failed.
#include <memory>
#include <string>
#include <string_view>

#include "platform/disk.h"
#include "run/report_records.h"

namespace qm {

class ReportWriter {
  public:
    // Opens the report's folder (links on the way followed: the path is the
    // user's) and a new file in it. Fails when the folder can't be opened or
    // the file can't be made there, or when the path names no file (empty,
    // or ending in a separator).
    static Result<ReportWriter> open(Disk& disk, const std::string& path);

    ReportWriter(ReportWriter&&) noexcept;
    ReportWriter& operator=(ReportWriter&&) noexcept;
    ~ReportWriter();

    // Appends one line, given without its line break. Lines are kept and
    // written in blocks. After a failure nothing more is written and every
    // call returns the first error.
    Status add(std::string_view line);

    // Writes the summary as the last line and puts the file in place; once.
    // On failure nothing new is at the path (an earlier report stays).
    Status finish(const SummaryRecord& summary);

    const std::string& path() const { return path_; }

  private:
    ReportWriter() = default;
    Status write(std::string_view bytes);
    Status flush();

    std::string path_, name_;
    std::unique_ptr<Folder> folder_;
    std::unique_ptr<NewFile> file_;  // null once finished or failed
    std::string buffer_;
    Result<void> failure_;  // the first error
};

// A failure of the report as the user is told it:
// "cannot write the report PATH: WHAT".
std::string reportFailureText(const std::string& path, const IoError& error);

}  // namespace qm
