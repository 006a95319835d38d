#pragma once
// One file through the transformer with the steps a user sees: the admission
// rules, the captions, progress, the hit counters and the log line. The bytes
// go to a new temporary file in outputFolder; the caller renames it into place.
// Nothing is ever created, changed or deleted in the source's folder (unless
// it is the output folder).
#include <string>

#include "platform/disk.h"

namespace qm {

struct Session;
class Engine;

enum class Admission { Admitted, Declined, DeclinedCounted };

// The admission rules: own name, own executable, system folders, changed since
// the run was armed, names ending "cle" (logged "SKIP " and counted).
Admission admitFile(Session& s, const std::string& FileName, const std::string& FolderPath,
                    const FileInfo& info);

enum class ScanOutcome {
    Transformed,  // tempPath holds the whole output, closed
    Declined,     // an admission rule refused it: no output file
    Stopped,      // Beeindigd was set during the file: output removed
    Failed,       // cause says why; output removed
};

struct ScanFileResult {
    ScanOutcome outcome = ScanOutcome::Declined;
    std::string path;      // the source file's full path
    std::string tempPath;  // for Transformed
    std::string cause;     // for Failed
    bool diskFull = false;
};

ScanFileResult ScanFile(Session& s, const Engine& engine, const std::string& FileName,
                        const std::string& FolderPath, const std::string& outputFolder);

}  // namespace qm
