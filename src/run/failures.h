#pragma once
// Files a run could not read, transform or write: counted, logged ("ERROR "
// with the path and the cause) and reported at the end of the run.
#include <string>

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

}  // namespace qm
