#pragma once
// Copies a file unchanged into the target: the bytes go to a new temporary file
// in the target's folder, which takes the source's time and permission bits and
// is then renamed onto the target. Failures leave no partial target behind.
#include <string>

#include "platform/disk.h"

namespace qm {

struct CopyResult {
    bool ok = true;
    bool diskFull = false;
    std::string cause;
};

CopyResult copyUnchanged(Disk& disk, const std::string& source, const FileInfo& info,
                         const std::string& targetFolder, const std::string& target);

// Moves a finished temporary file onto target; removes it when that fails.
CopyResult moveIntoPlace(Disk& disk, const std::string& tempPath, const std::string& target);

}  // namespace qm
