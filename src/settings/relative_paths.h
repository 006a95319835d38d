#pragma once
// Paths in a settings file named with -if are taken relative to that file's
// folder, so the file and what it names can move together and run from any
// current folder. The data folder's own Init.dat, read by the window, keeps
// its paths as they are.
#include <string>
#include <string_view>

#include "platform/path_style.h"

namespace qm {

class Disk;
struct Settings;

// path taken relative to folder: an empty or absolute path as it is, else
// folder + separator + path. Against an absolute folder (links resolved, as
// settingsFileFolder gives it) leading "./" are dropped and each leading
// "../" takes the folder's last name off ("/a/b", "../c" -> "/a/c"; "/" stays
// "/"); names further on are kept as they are, since a link there decides
// what ".." means.
std::string relativeToFolder(std::string_view folder, std::string_view path, PathStyle style);

// The source, target and list file of settings that were read from a file in folder.
void resolveRelativePaths(Settings& settings, std::string_view folder, PathStyle style);

// The folder of the settings file at path, absolute with its links resolved
// when the disk can tell, else as the path gives it ("" for a bare name).
std::string settingsFileFolder(Disk& disk, const std::string& path, PathStyle style);

}  // namespace qm
