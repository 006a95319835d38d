#pragma once
// The headless front's own options ("--help", "--version", "--jobs N") are taken
// out first; the rest is joined with single blanks into the program's command line.
#include <string>
#include <vector>

namespace qm {

struct CliArgs {
    bool help = false;
    bool version = false;
    int jobs = 0;              // 0: the default
    bool noArguments = false;  // nothing at all on the command line
    std::string commandLine;   // the program's own switches, joined
    std::string error;         // a bad option; the usage follows it
};

CliArgs parseCliArgs(const std::vector<std::string>& args);

}  // namespace qm
