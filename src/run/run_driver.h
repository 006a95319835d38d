#pragma once
// The run's steps between the window's questions: one file, or the two folder
// passes, and the reports at the end.
#include <memory>
#include <string>

#include "platform/path_style.h"

namespace qm {

class Disk;
class Folder;
struct Run;

enum class RunOutcome {
    Completed,
    CompletedWithFailures,  // some files could not be read, transformed or written
    SourceMissing,          // missing or empty source
    SourceRefused,          // on a pseudo file system (proc, sysfs, ...), whose reads may block
    TargetDeclined,         // the user chose not to create the target
    RunDeclined,            // the user chose not to run with a list that holds no rows
    TargetNotCreated,       // missing, empty, or could not be created
    Ended,                  // Exit, or a fatal condition (Run::fatalCondition)
    ReportRefused,          // the run report can't be made where it was asked for
    CompletedWithLeaks,     // done, but the leak check found listed texts in the target
};

// 0 done; 1 done with failed files; 2 the report can't be made; 3 source or
// target missing or not creatable; 4 a fatal condition; 5 done, but leaks were
// found; 128 + the signal after SIGHUP (129), SIGINT (130) or SIGTERM (143),
// whatever the run's outcome.
int exitStatusFor(RunOutcome outcome);

// Creates path and every missing folder above it; path on success, "" on failure.
std::string Create_FolderChain(Disk& disk, PathStyle paths, const std::string& path);

// Go's first steps on the run: the counters start at zero (a new run), the
// log's date line.
void startRunLog(Run& r);

// The text of the refusal of a source on a pseudo file system.
std::string refusalText(const std::string& source, const std::string& fileSystem);

// The two passes over the opened roots; false when the run stopped on the way.
bool walkRoots(Run& r, std::unique_ptr<Folder> sourceRoot, std::unique_ptr<Folder> targetRoot);

// The end of a folder run: the time, the hits, the bar and the log's summary.
void showFolderRunEnd(Run& r, const std::string& time);

// The failures' and the notes' boxes, when there are any.
void reportFailures(Run& r);
void reportNotes(Run& r);

RunOutcome outcomeOfRun(const Run& r);

// The log's last line of a run that Exit or a stop signal ended: written even
// though the run is ending, so that the log says how far it came.
void logStopped(Run& r);

}  // namespace qm
