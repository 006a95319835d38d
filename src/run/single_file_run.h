#pragma once
// The run of one source file into one target file, whatever its extension.
#include <string>

namespace qm {

struct Run;
class Engine;

void ScanSingleFile(Run& s, const Engine& engine, const std::string& source,
                    const std::string& target);

// The folder part of a path, as the file system would name the parent ("" for
// a root or a bare name).
std::string parentFolderName(const std::string& path, char separator);
// The name part of a path.
std::string fileNameOf(const std::string& path, char separator);

}  // namespace qm
