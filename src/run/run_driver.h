#pragma once
// OK arms a run; Go checks the source and target and makes the run: one file,
// or the two folder passes; then it shows and logs the statistics.
#include <string>

namespace qm {

struct Session;

enum class RunOutcome {
    Completed,
    CompletedWithFailures,  // some files could not be read, transformed or written
    SourceMissing,          // missing or empty source
    SourceRefused,          // on a pseudo file system (proc, sysfs, ...), whose reads may block
    TargetDeclined,         // the user chose not to create the target
    TargetNotCreated,       // missing, empty, or could not be created
    Ended,                  // Exit, or a fatal condition (Session::fatalCondition)
};

// OK's steps before the settings are saved: StartTime, Go armed, OK and fields disabled.
void armRun(Session& s);

RunOutcome cmdGo_Click(Session& s);

// Creates path and every missing folder above it; path on success, "" on failure.
std::string Create_FolderChain(Session& s, const std::string& path);

}  // namespace qm
