#pragma once
// The settings and the command line as the windows hold them: what the
// settings layer reads and writes as values, taken from and given to the
// session.
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/result.h"
#include "settings/settings_file.h"

namespace qm {

struct Session;

// The data folder's Init.dat: the one file the writer writes and the reader
// reads when the command line named none.
std::string initFilePath(const Session& s);

// The settings the session holds: the path fields, SubstitutieFile, the
// logging box, gSeparator, gJoker and the extension list.
Settings currentSettings(const Session& s);

// Saves the session's settings to initFilePath(s) (also after a command-line
// run): an empty gSeparator becomes "|" first; nothing is written while
// Beeindigd. The failure is returned but shown to no one.
Status WriteInitFile(Session& s);

// readCommandLine, applied: "-if" sets CommandLine_SET and gInitFile, "-dy"
// StartDelay; a switch with nothing usable changes nothing. Returns the problems.
std::vector<std::string> Parse_CommandLine(Session& s, const std::vector<std::string>& pieces,
                                           const std::string& programFolder);

void Read_LocalAppData(Session& s, const Environment& env);
void Read_CommonFilesLocation(Session& s, const Environment& env);

}  // namespace qm
