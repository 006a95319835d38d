#pragma once
// One file through the transformer with the steps a user sees: the admission
// rules, the captions, progress, the hit counters and the log line. The bytes
// go to a new, unplaced file in outputFolder; the caller places it. Nothing is
// ever created, changed or deleted in the source's folder (unless it is the
// output folder).
#include <memory>
#include <string>

#include "platform/disk.h"
#include "run/file_work.h"

namespace qm {

struct Run;
class Engine;

enum class Admission { Admitted, Declined, DeclinedCounted };

// Why an admission rule left a file out.
enum class SkipReason { None, OwnName, OwnProgram, SystemFolder, ChangedDuringRun, NameEnding };
// The reason as the log and the run report give it ("" for None).
const char* skipReasonText(SkipReason reason);

struct AdmissionDecision {
    Admission admission = Admission::Admitted;
    SkipReason reason = SkipReason::None;
};
// The rules with the one that decided.
AdmissionDecision admissionOf(const Run& s, const std::string& FileName,
                              const std::string& FolderPath, const FileInfo& info);
// A file the rules left out without counting it: with logging on, a line
// "SKIP <path>: <reason>".
void logDeclined(Run& s, const std::string& path, SkipReason reason);

// The admission rules: own name, own executable, system folders, changed since
// the run was armed, names ending "cle". Decides only.
Admission decideAdmission(const Run& s, const std::string& FileName, const std::string& FolderPath,
                          const FileInfo& info);
// A name ending "cle": logged "SKIP " and counted as skipped.
void countNameSkip(Run& s, const std::string& FileName);
// Decides, counts a name skip and logs a file left out; with the rule that decided.
AdmissionDecision admitFileWithReason(Run& s, const std::string& FileName,
                                      const std::string& FolderPath, const FileInfo& info);
// The same, the admission alone.
Admission admitFile(Run& s, const std::string& FileName, const std::string& FolderPath,
                    const FileInfo& info);

// The visible steps around the bytes of an admitted file: before, the file's
// path in lblFiles and a yield (false when the run is ending); after, the hit
// counters, the closing captions, the log line and a yield.
bool showFileStarting(Run& s, const std::string& path);
void showFileTransformed(Run& s, const std::string& path, uint64_t hits);

enum class ScanOutcome {
    Transformed,  // tempPath holds the whole output, closed
    Declined,     // an admission rule refused it: no output file
    Stopped,      // Beeindigd was set during the file: output removed
    Failed,       // cause says why; output removed
};

// ok with a work (Transformed: placeWork() puts it in place) or without one
// (Declined), a stop (Stopped) or a failure (Failed), its cause in the error.
struct ScanFileResult {
    std::string path;  // the source file's full path
    Status result;
    std::unique_ptr<FileWork> work;
    SkipReason reason = SkipReason::None;  // for Declined
    FileInfo info;                         // the source as it was found
    ScanOutcome outcome() const {
        if (isStop(result)) return ScanOutcome::Stopped;
        if (!result) return ScanOutcome::Failed;
        return work ? ScanOutcome::Transformed : ScanOutcome::Declined;
    }
};

// inPlace: the output is to take the source's own place (see FileWork).
ScanFileResult ScanFile(Run& s, const Engine& engine, const std::string& FileName,
                        const std::string& FolderPath, const std::string& outputFolder,
                        bool inPlace = false);

}  // namespace qm
