#pragma once
// The program's data folder, where Init.dat, Quillmask.log and temp.dat live:
// $QUILLMASK_DATA when it names an absolute folder; else the executable's folder
// when it can be written; else a per-user folder ($XDG_CONFIG_HOME/Quillmask, by
// default ~/.config/Quillmask). Folders are created on demand.
#include <string>

#include "platform/environment.h"

namespace qm {

// The folder that holds the running executable.
std::string executableFolder();
// The base name of the running executable, without folder and extension.
std::string executableBaseName();

// Decides the data folder for a program in exeFolder. One answer for reader and writer.
std::string resolveDataFolder(const std::string& exeFolder, const Environment& env);

}  // namespace qm
