#pragma once
// The last step of every target file: its finished temporary file is renamed
// onto the target name, so a target is either absent or complete.
#include <string>

#include "platform/disk.h"

namespace qm {

struct CopyResult {
    bool ok = true;
    bool diskFull = false;
    std::string cause;
};

// Moves a finished temporary file onto target; removes it when that fails.
CopyResult moveIntoPlace(Disk& disk, const std::string& tempPath, const std::string& target);

}  // namespace qm
