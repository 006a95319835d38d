#pragma once
// What start-up found and keeps for the rest of the program: the command
// line's settings file and delay, and the environment's folders.
#include <cstdint>
#include <string>

#include "run/run.h"

namespace qm {

struct StartUpState {
    bool CommandLine_SET = false;  // -if named a settings file
    bool InitFile_SET = false;     // that file was read
    bool ReadingInitFile = false;
    std::string gInitFile;
    int16_t StartDelay = 0;
    std::string gLocalAppData;
    std::string gCommonFilesLocation;
    ProofOptions proofs;       // --report, --dry-run, --verify, --verify-only
    Shard shard;               // --shard I/N
    bool renamePaths = false;  // --rename-paths
};

}  // namespace qm
