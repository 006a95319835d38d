#pragma once
// Start-up of both programs: the environment, the command line, the settings
// file applied to the windows (or the terminal view) and their first state.
#include <string>
#include <vector>

#include "platform/environment.h"

namespace qm {

struct Session;
struct OptionsState;

enum class StartupMode {
    Interactive,  // the user has the window
    Ended,        // Beeindigd during start-up (a settings file named with -if that is
                  // missing or can't be read, or whose list can't be read)
    Unattended,   // the settings file named with -if was read: runUnattended() next
};

// Reads the settings once, at start-up, with ReadingInitFile set meanwhile,
// and applies them. With CommandLine_SET it reads gInitFile: a missing one sets
// Log_SET, logs "Initialisatiebestand bestaat niet: <path>" and sets
// Beeindigd; one that exists but can't be read (a folder, say), or holds a line
// longer than kMaxLineBytes, is logged "Initialisatiebestand kan niet worden
// gelezen: <path>: <why>" and ends the program the same way, so an unattended
// run never starts (and never saves) settings it could not read; otherwise
// InitFile_SET. Without CommandLine_SET, a missing data-folder Init.dat changes
// nothing; one that can't be read reads as a file without lines, and one with a
// line too long as well, after a message box "<path>" CR LF <why> CR LF "The
// settings were not read.".
//
// Applying: the source and target fields (through setPathField) and
// SubstitutieFile, each when the file has its line; the logging box, its click
// handler, and LogStatus "Logging: enabled" or "Logging: disabled"; gSeparator
// and gJoker. An existing SubstitutieFile is then imported into the rows and
// applied as by the editor's OK. An import that fails (a read error, a line too
// long) loads no row: unattended (CommandLine_SET) it logs
// "Substitutiebestand kan niet worden gelezen: <path>: <why>" and ends the
// program as above, so no copies are made without their list; with a user, a
// message box kListNotRead <path> CR LF <why> tells it and the rows (empty) are
// applied. lblFiles shows twelve blanks. The extension entries are appended to
// the list; the counts and lblExtensions grow with them (they are not reset).
// ListBoxCount ends as the number of entries.
//
// Returns the text logged when it ended the program (Beeindigd), else "".
std::string applyInitFile(Session& s, OptionsState& options);

// Start-up up to the point where the user has the window or the unattended run
// begins. commandLine is everything after the program's name; switches that
// could not be used are listed in commandLineProblems when it is given. When
// start-up ends the program, endedBecause (when given) receives the text it
// logged, such as "Initialisatiebestand bestaat niet: <path>", for the front
// to show. options is the options window's state (a program without that
// window passes one of its own).
StartupMode startUp(Session& s, OptionsState& options, const Environment& env,
                    const std::string& commandLine,
                    std::vector<std::string>* commandLineProblems = nullptr,
                    std::string* endedBecause = nullptr);

}  // namespace qm
