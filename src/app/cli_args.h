#pragma once
// The fronts' own options ("--help", "--version", "--jobs N", "--report FILE",
// "--dry-run", "--verify", "--verify-only", "--shard I/N|auto") are taken out first; the rest is
// joined with single blanks into the program's command line.
#include <string>
#include <vector>

#include "run/run.h"

namespace qm {

struct CliArgs {
    bool help = false;
    bool version = false;
    int jobs = 0;              // 0: the default
    ProofOptions proofs;       // what the run proves of its copy
    Shard shard;               // --shard I/N: the part of the files this run makes
    bool shardAuto = false;    // --shard auto: I and N from the scheduler's environment
    bool renamePaths = false;  // --rename-paths: the list applied to the target's names too
    bool noArguments = false;  // nothing at all on the command line
    std::string commandLine;   // the program's own switches, joined
    std::string error;         // a bad option; the usage follows it
};

CliArgs parseCliArgs(const std::vector<std::string>& args);

}  // namespace qm
