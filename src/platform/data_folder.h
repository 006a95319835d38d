#pragma once
// Where the program keeps its files: Init.dat and temp.dat in the data folder,
// Quillmask.log in the log folder.
//
// - $QUILLMASK_DATA, when it names an absolute folder, holds all three.
// - An installed program (its executable in a bin/ folder with a
//   share/quillmask folder beside that bin/, as `cmake --install` and the
//   package lay it out) keeps the settings in $XDG_CONFIG_HOME/Quillmask (by
//   default ~/.config/Quillmask) and the log in $XDG_STATE_HOME/Quillmask (by
//   default ~/.local/state/Quillmask), never beside itself.
// - Any other program (a build tree) keeps all three in its executable's
//   folder when that can be written, else in $XDG_CONFIG_HOME/Quillmask.
//
// Folders are created on demand (0700).
#include <string>

#include "platform/environment.h"

namespace qm {

// The folder that holds the running executable.
std::string executableFolder();
// The base name of the running executable, without folder and extension.
std::string executableBaseName();

struct ProgramFolders {
    std::string data;  // Init.dat, temp.dat
    std::string log;   // Quillmask.log
    bool operator==(const ProgramFolders&) const = default;
};

// Whether exeFolder is the bin/ folder of an installed layout: a folder named
// "bin" with a folder share/quillmask beside it.
bool isInstalledLayout(const std::string& exeFolder);

// Decides the folders for a program in exeFolder. One answer for reader and writer.
ProgramFolders resolveProgramFolders(const std::string& exeFolder, const Environment& env);

// resolveProgramFolders(...).data
std::string resolveDataFolder(const std::string& exeFolder, const Environment& env);

}  // namespace qm
