#pragma once
// The run report's file lines, from what the walk and the one-file run make
// visible, in that order.
#include <memory>
#include <string>
#include <vector>

#include "core/replacement_table.h"
#include "platform/disk.h"
#include "run/report_records.h"
#include "run/run_driver.h"

namespace qm {

struct Run;
struct FileWork;
class RunReport;

// Opens the report the run asks for on disk (the real one, also in a dry run)
// and writes its first lines: the run, the warnings of the table's rows and
// those of the list file's lines.
Result<std::unique_ptr<RunReport>> openRunReport(Disk& disk, const Run& r,
                                                 const ReplacementTable& table, uint8_t joker,
                                                 const std::vector<RowWarningRecord>& lineWarnings);

// The row lines and the summary of the run's report, and the report in place.
Status finishRunReport(RunReport& report, const Run& r, RunOutcome outcome, double seconds);

// path: the source file's full path (written relative to the source); work:
// the file's finished work, if it had one. In a dry run a transformed or
// copied file is written as not_written. With a leak check to come, a file to
// be made is noted in the run's expectedInTarget, also without a report.
// targetPath: where the file goes; with --rename-paths the report names it by
// that path relative to the target (its new name only).
void reportFile(Run& r, const std::string& path, FileAction action, const std::string& reason,
                const FileInfo& info, const FileWork* work, const std::string& targetPath = {});

// A path of the source relative to the source's root, as the report names it.
std::string relativeToSource(const Run& r, const std::string& path);

// Whether the file or folder at path (of the source) is this run's part of a
// sharded run; always, when the run is not sharded.
bool inRunsShard(const Run& r, const std::string& path);

// The reason of a file copied because its extension is not marked.
std::string unmarkedReason(const std::string& name);
// The reason of a link or special file.
std::string notPlainReason(FileKind kind);

}  // namespace qm
