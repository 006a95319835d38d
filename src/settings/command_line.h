#pragma once
// The program's command line: "-if" names a settings file (an unattended run),
// "-dy" a start delay in milliseconds. Everything else on it is ignored.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path_style.h"

namespace qm {

class Disk;

// Cuts the command-line text (everything after the program's name, untrimmed)
// at every " -". Index 0 is the text before the first " -" (the whole text when
// there is none or that text is empty); every later piece has lost its hyphen
// and the blank before the next " -". "-if a.dat -dy 500" -> {"-if a.dat", "dy 500"}.
std::vector<std::string> Split_CommandLine(std::string_view text);

// Reads the pieces in order; the last occurrence of a switch wins. Switches are
// case-sensitive. A piece beginning "-if" or "if" names the settings file: the
// rest after its first "if" and the blank after it, further blanks kept.
// The settings file is what Resolve_InitFile gives. A piece beginning "-dy" or
// "dy" gives the start delay from the rest after its first "dy" and the blank
// after it. (A "-" after a blank starts a new piece, so a
// negative delay can't be given after a blank.)
//
// A switch with nothing usable after it gives nothing: "-if" without a name,
// a "-dy" value that is not a whole number from -32768 to 32767 (blanks around
// it allowed), and a switch not followed by a blank ("-dy500", "-iffy"). Each
// such piece adds one line to problems, so that a front can show its usage;
// the window ignores them. Empty: all well.
struct CommandLine {
    std::optional<std::string> initFile;
    std::optional<int16_t> startDelay;
    std::vector<std::string> problems;
};
CommandLine readCommandLine(Disk& disk, PathStyle style, const std::vector<std::string>& pieces,
                            const std::string& programFolder);

// The settings file for a name given with "-if": folder + separator + name when
// such a file exists, else the name as given. An absolute name (and any name
// while folder is empty) is used as it is.
std::string Resolve_InitFile(Disk& disk, const std::string& folder, const std::string& name,
                             PathStyle style);

}  // namespace qm
