#pragma once
// A folder run: the source tree mirrored into the target, depth first. Files
// whose extension key is marked are transformed, the others copied unchanged.
// The walk never descends into its own target, never follows a link, and
// lists each folder once, in the bytes order of the names. Both roots are
// opened once; everything below them is reached by handle, one name at a
// time, and folders are told apart by device and inode, never by their names.
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/disk.h"
#include "run/file_work.h"
#include "run/run.h"
#include "run/scan_file.h"

namespace qm {

class Engine;
class Pipeline;

// A step of the walk, made visible (committed) in walk order on the run's own
// thread; its work, if it has one, may run on a worker meanwhile.
struct WalkStep {
    enum class Kind { Failure, Skip, File };
    Kind kind = Kind::File;
    std::string path;        // the source file, or what failed
    std::string cause;       // for a Failure
    std::string name;        // the entry, for a File
    std::string targetName;  // its name in the target when renamed; empty: the same
    std::string target;      // the target file, for a File; the failed target, for a Failure
    FileInfo info;           // as the walk saw it
    bool admitted = false;   // its extension key is marked
    bool topLevel = false;
    Admission admission = Admission::Declined;
    SkipReason reason = SkipReason::None;  // the rule that left it out
    std::unique_ptr<FileWork> work;        // none for skips, failures, and files that stay
    // How far its commit came. A stop can end a commit in the middle; when
    // the step's work had put its file in place, the rest is done after all.
    enum class Shown { Nothing, Counted, All };
    Shown shown = Shown::Nothing;
};

// What a folder run knows beyond its two paths (which are for messages). The
// steps the walk has handed on wait in `pending`, oldest first; when the run
// stops, those whose works have put their files in place are committed and
// the rest is dropped (FinishWalk).
struct FolderRun {
    ~FolderRun();
    Pipeline& pipe;  // runs the steps' works
    std::shared_ptr<Folder> sourceRoot;
    std::shared_ptr<Folder> targetRoot;
    FileId sourceId, targetId;
    // The target is the source: untransformed files stay as they are.
    bool inPlace = false;
    bool hashing = false;  // a run report wants each file's SHA-256
    std::optional<std::vector<DirEntry>> sourceListing = {};  // listed once for both passes
    std::deque<WalkStep> pending = {};
    std::set<std::string> rootNames = {};  // names given in the target root (--rename-paths)
};

// A folder the walk leaves alone (its mirror is made, empty): a path that
// holds RECYCLER, RECYCLED or SYSTEM VOLUME INFORMATION, in any case.
bool holdsSystemWord(const std::string& path);

// A file is admitted when "." + GetExtensie(name) equals a marked entry.
bool extensionAdmitted(const std::vector<ExtensionEntry>& entries, const std::string& name);

// Progress_Exponent and the bar's range from the source folder's size; may set
// Beeindigd after "Errors occurred." when no size can be found.
void setUpProgressRange(Run& s, Folder& sourceRoot, const std::string& source);

// The files directly in the source folder; sets up the range once per run.
void ScanTopFolder(Run& s, FolderRun& run, const std::string& source, const std::string& target);
// The subfolders, depth first.
void ScanSubFolders(Run& s, FolderRun& run, const std::string& source, const std::string& target);
// Commits every step left; false when the run stopped, before or on the way.
// After a stop (Exit, a signal, a full disk), the steps whose files are in
// place already are committed in walk order, and only those: the log, the
// counters and the report name exactly the files that were made.
bool FinishWalk(Run& s, FolderRun& run);

}  // namespace qm
