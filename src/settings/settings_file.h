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
//
// This layer reads and writes the settings as a value; start-up (app/start_up.h)
// applies them to the windows or the terminal view.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"
#include "run/run.h"

namespace qm {

class Disk;

// What a settings file holds.
struct Settings {
    // Lines 1 to 3: the source and target fields and the list file; none when
    // the file ends before the line (applying them then leaves the value).
    std::optional<std::string> source;
    std::optional<std::string> target;
    std::optional<std::string> listFile;
    // Line 4 after its first "=" (whole when there is none): the number at its
    // start, rounded half to even; a value the box refuses reads as 0.
    int logging = 0;
    std::string separator;  // line 5 after its first "="
    // The first byte of line 6 after its first "=" when it is a wildcard (a
    // byte from 1 to 127, not CR or LF), else 0.
    uint8_t joker = 0;
    // Lines 7 and on, up to the first empty line: the text without its first
    // character, marked unless that character is "0". Nothing after that empty
    // line is read.
    std::vector<ExtensionEntry> extensions;

    bool operator==(const Settings&) const = default;
};

// A settings file read: found is false when no plain file is at the path (the
// error then says why: kind NotFound when it is missing, IsAFolder, NotRegular);
// otherwise settings holds what the file says, or the read's error (for a
// line too long, `line <n> is longer than 65536 bytes: "<its first 200 bytes
// at most>"...`; no more than about 64 KB of such a line is read). Line ends
// may be CR LF, LF or a lone CR; a missing line 4 to 6 reads as empty.
struct SettingsRead {
    bool found = false;
    Result<Settings> settings = IoError{};
};

SettingsRead ReadInitFile(Disk& disk, const std::string& path);

// Writes the settings to path, the file replaced whole or not at all, so a
// failed write leaves the old one. Settings with a line the reader would refuse
// (longer than kMaxLineBytes) are not written: the error says which line.
Status WriteInitFile(Disk& disk, const std::string& path, const Settings& settings);

}  // namespace qm
