#pragma once
// A folder run: the source tree mirrored into the target, depth first. Files
// whose extension key is marked are transformed, the others copied unchanged.
// The walk never descends into its own target, never follows a link, and
// lists each folder once, in the bytes order of the names. Both roots are
// opened once; everything below them is reached by handle, one name at a
// time, and folders are told apart by device and inode, never by their names.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/disk.h"
#include "run/session.h"

namespace qm {

class Engine;
class Pipeline;

// What a folder run knows beyond its two paths (which are for messages).
struct FolderRun {
    Pipeline& pipe;  // where the files' steps go, in walk order
    std::shared_ptr<Folder> sourceRoot;
    std::shared_ptr<Folder> targetRoot;
    FileId sourceId, targetId;
    // The target is the source: untransformed files stay as they are.
    bool inPlace = false;
    std::optional<std::vector<DirEntry>> sourceListing = {};  // listed once for both passes
};

// A file is admitted when "." + GetExtensie(name) equals a marked entry.
bool extensionAdmitted(const std::vector<ExtensionEntry>& entries, const std::string& name);

// Progress_Exponent and the bar's range from the source folder's size; may set
// Beeindigd after "Errors occurred." when no size can be found.
void setUpProgressRange(Session& s, Folder& sourceRoot, const std::string& source);

// The files directly in the source folder; sets up the range once per run.
void ScanTopFolder(Session& s, FolderRun& run, const std::string& source,
                   const std::string& target);
// The subfolders, depth first.
void ScanSubFolders(Session& s, FolderRun& run, const std::string& source,
                    const std::string& target);

}  // namespace qm
