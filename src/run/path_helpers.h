#pragma once
// Small path helpers of the main window.
#include <string>
#include <string_view>

#include "platform/path_style.h"

namespace qm {

class Disk;
struct Run;

// Repairs the doubled separator after a root: Windows 'C:\\x' -> 'C:\x' (the
// fourth character, whatever it follows); POSIX '//x' -> '/x'. Empty while ending.
std::string Normaliseer(std::string_view path, PathStyle style, bool beeindigd);
std::string Normaliseer(const Run& s, std::string_view path);

// The text after the first "." of a name, or empty.
std::string GetExtensie(std::string_view text);

// Every run of separators made single; a Windows network path keeps its two
// leading backslashes.
std::string CollapseBackslashes(std::string_view path, PathStyle style);

// The text in upper case, ASCII letters only (the system-folder words are ASCII).
std::string toUpperAscii(std::string_view text);

// folder + separator + name, joined as they stand.
std::string joinPath(std::string_view folder, std::string_view name, PathStyle style);

// An existing folder (links followed), or the empty string.
bool Check_Folder(Disk& disk, const std::string& path);
// An existing file (links followed).
bool Check_File(Disk& disk, const std::string& path);

}  // namespace qm
