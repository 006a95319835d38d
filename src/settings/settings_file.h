#pragma once
// The settings file "Init.dat": source, target, the replacement list file, the
// logging switch, the separator, the wildcard and the extension list, one a
// line, each line ending CR LF, in the ANSI code page (UTF-8 on POSIX):
//
//   <source field>
//   <target field>
//   <SubstitutieFile>
//   log=<logging box: 0, 1 or 2>
//   sep=<gSeparator>
//   jok=<the byte gJoker, NUL for 0>
//   <"1" marked or "0" unmarked><extension>    one line per entry
//
// Paths and texts are bytes: a path that is no valid UTF-8 is used byte for
// byte. A line may be at most kMaxLineBytes (64 KB) long, its end not counted.
#include <string>

#include "platform/result.h"

namespace qm {

struct Session;

// The data folder's Init.dat: the one file the writer writes and the reader
// reads when the command line named none.
std::string initFilePath(const Session& s);

// Reads the settings once, at start-up, with ReadingInitFile set meanwhile.
// With CommandLine_SET it reads gInitFile: a missing one sets Log_SET, logs
// "Initialisatiebestand bestaat niet: <path>" and sets Beeindigd; one that
// exists but can't be read (a folder, say), or holds a line longer than kMaxLineBytes, is
// logged "Initialisatiebestand kan niet worden gelezen: <path>: <why>" and ends
// the program the same way, so an unattended run never starts (and never
// saves) settings it could not read; otherwise InitFile_SET. <why> is the
// read's error, for a long line `line <n> is longer than 65536 bytes:
// "<its first 200 bytes at most>"...`; no more than about 64 KB of such a line
// is read. Without CommandLine_SET, a missing data-folder Init.dat changes
// nothing; one that can't be read reads as a file without lines, and one with
// a line too long as well, after a message box "<path>" CR LF <why> CR LF "The
// settings were not read.".
//
// Line ends may be CR LF, LF or a lone CR. Lines 1 to 3 set the source and
// target fields (through setPathField) and SubstitutieFile; a missing one
// leaves its value. Lines 4 to 6 are taken after their first "=" (whole when
// there is none), a missing line reading as empty: the number at the start of
// line 4, rounded half to even, is set into chkLoggen (a refused value leaves
// the box unchecked), its click handler runs and LogStatus says "Logging:
// enabled" or "Logging: disabled"; line 5 is gSeparator; the first byte of line
// 6 is gJoker when it is a wildcard (a byte from 1 to 127, not CR or LF), else 0.
// An existing SubstitutieFile is then imported into the rows and applied as by
// the editor's OK. An import that fails (a read error, a line too long) loads
// no row: unattended (CommandLine_SET) it logs "Substitutiebestand kan niet
// worden gelezen: <path>: <why>" and ends the program as above, so no copies
// are made without their list; with a user, a message box kListNotRead <path>
// CR LF <why> tells it and the rows (empty) are applied. lblFiles shows twelve
// blanks. Lines 7 and on, up to the first empty line, are appended to the
// extension list: the text without its first character, marked unless that
// character is "0"; the counts and lblExtensions grow with them (the reader
// does not reset them). Nothing after that empty line is read. ListBoxCount
// ends as the number of entries.
//
// Returns the text logged when it ended the program (Beeindigd), else "".
std::string ReadInitFile(Session& s);

// Saves the settings to initFilePath(s) (also after a command-line run): an
// empty gSeparator becomes "|" first; nothing is written while Beeindigd. The
// file is replaced whole or not at all, so a failed write leaves the old one;
// the failure is returned but shown to no one. Settings with a line the reader
// would refuse (longer than kMaxLineBytes) are not written.
Status WriteInitFile(Session& s);

}  // namespace qm
