#pragma once
// Files a run could not read, transform or write: counted, logged ("ERROR "
// with the path and the cause) and reported at the end of the run.
#include <string>

#include "platform/result.h"

namespace qm {

struct Run;
struct IoError;

inline constexpr size_t kFailuresKept = 20;  // paths listed in the report

void recordFailure(Run& s, const std::string& path, const std::string& cause);
std::string describe(const std::string& action, const IoError& error);

// The end-of-run report: the count and the first paths; empty when none failed.
std::string failureReport(const Run& s);

// A file transformed as asked whose other hard links still hold the original
// bytes: logged ("LINKS ") and listed at the end of the run, not a failure.
void noteOtherNames(Run& s, const std::string& path, uint64_t others);
// The end-of-run list of such files; empty when there are none.
std::string notesReport(const Run& s);

struct FileWork;
// A finished work's output made the target, or the placing that the work did
// itself taken over (target: its path, for messages),
// the same step for a folder run's files and a one-file run: a failure is
// recorded against the source when the source changed, else the target; a
// file with other names is noted, since those names still hold the original
// bytes. Returns the placing's outcome.
Status placeAndNote(Run& s, FileWork& work, const std::string& path, const std::string& target);

}  // namespace qm
