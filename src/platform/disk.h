#pragma once
// The file layer: everything the program does to files and folders goes through
// a Disk, so tests can use an in-memory one or one that fails on purpose.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_time.h"
#include "platform/result.h"

namespace qm {

enum class FileKind { Missing, File, Folder, Symlink, Special };

// What names a file or folder whatever path reaches it: the device and the
// inode. Bind mounts and links give one folder several paths, never two ids.
struct FileId {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool known() const { return device != 0 || inode != 0; }
    auto operator<=>(const FileId&) const = default;
};

struct FileInfo {
    FileKind kind = FileKind::Missing;
    uint64_t size = 0;  // bytes, for files
    FileTime mtime;
    uint32_t mode = 0644;  // permission bits, setuid, setgid and sticky included
    FileId id;
    FileTime ctime;      // the inode's change time
    uint64_t links = 1;  // hard links: names of the same file
    uint32_t owner = 0, group = 0;
};

// The same file, unchanged: same id, size, modification and change time (the
// change time only for a file with one name).
bool sameFileUnchanged(const FileInfo& a, const FileInfo& b);

// Extended attributes (ACLs among them), name and value.
using ExtendedAttributes = std::vector<std::pair<std::string, std::string>>;

struct DirEntry {
    std::string name;
    FileKind kind = FileKind::Missing;  // as lstat sees it: a link is a Symlink
    auto operator<=>(const DirEntry&) const = default;
};

class InputFile {
  public:
    virtual ~InputFile() = default;
    // Reads up to n bytes; 0 at the end of the file.
    virtual Result<size_t> read(void* buf, size_t n) = 0;
    // Reads up to n bytes at offset without moving the position; several
    // threads may read one file this way at once. 0 at or past the end.
    virtual Result<size_t> readAt(uint64_t offset, void* buf, size_t n);
    // What the open file is now (its size and times may have moved since it was opened).
    virtual FileInfo info();
    // What it was when it was opened: the open's own look where it took one
    // (no call of its own then), else info().
    virtual FileInfo infoAtOpen() { return info(); }
    // The first byte at or after offset that holds data and the end of that
    // data; {size, size} past the last data. A file without holes is one piece.
    virtual Result<std::pair<uint64_t, uint64_t>> dataAfter(uint64_t offset);
    virtual Result<ExtendedAttributes> extendedAttributes();
};

class OutputFile {
  public:
    virtual ~OutputFile() = default;
    // Writes all n bytes or fails.
    virtual Status write(const void* buf, size_t n) = 0;
    // Flushes and closes; a failure here means the bytes may not be on disk.
    virtual Status close() = 0;
};

// A file being made in a folder. It has no name the walk or a user sees until
// it is placed, and one dropped unplaced leaves nothing behind.
class NewFile : public OutputFile {
  public:
    // A hole of n bytes (sparse copies); the size grows without writing.
    virtual Status skip(uint64_t n) = 0;
    // Up to n bytes of from, from offset on, appended by the file system
    // without passing through memory, where it can (the same file system);
    // 0 when it can't, and the caller copies the bytes itself.
    virtual Result<uint64_t> copyFrom(InputFile& /*from*/, uint64_t /*offset*/, uint64_t /*n*/) {
        return uint64_t(0);
    }
    // Metadata of the finished file. The setuid and setgid bits are never given.
    virtual Status setTime(FileTime mtime) = 0;
    virtual Status setMode(uint32_t mode) = 0;
    virtual Status setOwner(uint32_t owner, uint32_t group) = 0;
    virtual Status setExtendedAttributes(const ExtendedAttributes& attributes) = 0;
    // Makes it the entry `name` of its folder, replacing a file or a link there
    // atomically (a link is never followed); fails on a folder. Closes it.
    virtual Status place(std::string_view name) = 0;
    // Puts it in the place of `name` only while that is still the file
    // `expected` describes (sameFileUnchanged); otherwise what is there stays,
    // and the error's kind is Changed. Closes it.
    virtual Status replaceIf(std::string_view name, const FileInfo& expected) = 0;
};

// An open folder. Everything below it is reached relative to it, one name at a
// time, never following a link: a folder renamed, moved or swapped for a link
// after it was opened can't lead anything outside the tree it was part of.
class Folder {
  public:
    virtual ~Folder() = default;
    virtual FileInfo info() = 0;
    // The entries, without "." and "..", sorted by the bytes of the names.
    virtual Result<std::vector<DirEntry>> list() = 0;
    // What the entry name is, itself (a link is a Symlink); Missing when nothing is.
    virtual FileInfo statAt(std::string_view name) = 0;
    // A subfolder; a link or anything else is refused (NotAFolder or NotRegular).
    virtual Result<std::unique_ptr<Folder>> openFolder(std::string_view name) = 0;
    // A plain file for reading; links and special files are refused, a FIFO never blocks.
    virtual Result<std::unique_ptr<InputFile>> openFile(std::string_view name) = 0;
    // The same for an entry the caller has just seen as a plain file (statAt):
    // the entry is not looked at again before it is opened, and whatever took
    // its place since is refused as openFile refuses it.
    virtual Result<std::unique_ptr<InputFile>> openListedFile(std::string_view name) {
        return openFile(name);
    }
    virtual Status makeFolder(std::string_view name) = 0;
    // A new file in this folder, to be placed under a name when complete.
    virtual Result<std::unique_ptr<NewFile>> createFile(uint32_t mode) = 0;
    // Removes a file or a link (never a folder).
    virtual Status removeFile(std::string_view name) = 0;
    // The folder lies on a file system of the kernel's own (proc, sysfs, ...),
    // whose files may block or change as they are read; the name when it does.
    virtual std::string pseudoFileSystem() = 0;
};

class Disk {
  public:
    virtual ~Disk() = default;

    // What is at path, following symbolic links (Missing when nothing is).
    virtual FileInfo stat(const std::string& path) = 0;
    // What is at path itself: a link is reported as Symlink.
    virtual FileInfo lstat(const std::string& path) = 0;
    // The entries of a folder, without "." and "..", sorted by the bytes of the names.
    virtual Result<std::vector<DirEntry>> list(const std::string& path) = 0;

    // Opens a plain file for reading; refuses links and special files
    // (never blocks on a FIFO).
    virtual Result<std::unique_ptr<InputFile>> openRead(const std::string& path) = 0;
    // openRead, with the first read starting at byte offset (at or past the end,
    // reads give nothing). This one reads up to the offset and drops what it
    // read; a Disk that can seek does better.
    virtual Result<std::unique_ptr<InputFile>> openReadAt(const std::string& path, uint64_t offset);
    // Creates a new file exclusively (fails with AlreadyExists when anything is there).
    virtual Result<std::unique_ptr<OutputFile>> createNew(const std::string& path,
                                                          uint32_t mode = 0644) = 0;

    virtual Status makeFolder(const std::string& path) = 0;
    // Removes a file or a link (never a folder).
    virtual Status removeFile(const std::string& path) = 0;
    // Renames from onto to, replacing a file or link at `to` atomically.
    virtual Status rename(const std::string& from, const std::string& to) = 0;
    virtual Status setTimeAndMode(const std::string& path, FileTime mtime, uint32_t mode) = 0;

    // Appends bytes to a file, creating it when missing (the run log), readable
    // by its owner only (0600): the log names the user's files.
    virtual Status appendToFile(const std::string& path, std::string_view bytes) = 0;
    virtual Result<std::string> readWholeFile(const std::string& path) = 0;

    // Bytes in use on the drive that holds path (total minus available).
    virtual Result<uint64_t> bytesInUse(const std::string& path) = 0;
    // The absolute path with links resolved; fails when path does not exist.
    virtual Result<std::string> canonical(const std::string& path) = 0;

    // A folder the user named; links on the way are followed (the name is theirs).
    virtual Result<std::unique_ptr<Folder>> openFolder(const std::string& path) = 0;
};

// Total size of the plain files below a folder, links and special files not
// counted; fails when the folder itself can't be listed.
Result<uint64_t> folderSize(Disk& disk, const std::string& path);
Result<uint64_t> folderSize(Folder& folder);

// Replaces the file at path by bytes: written to a new temporary file beside it
// and renamed over it, so a failure leaves the old file as it was.
Status replaceFileContents(Disk& disk, const std::string& path, std::string_view bytes);

// A new, exclusively created temporary file in folder, with a short fixed-length
// name. The caller renames it into place or removes it.
struct TempFile {
    std::string path;
    std::unique_ptr<OutputFile> file;
};
Result<TempFile> createTempFile(Disk& disk, const std::string& folder, uint32_t mode = 0644);

// The length of every temporary name made by createTempFile.
inline constexpr size_t kTempNameLength = 12;

// A fresh name of that form, to be created exclusively by the caller.
std::string newTempName();

// Whether name (without folder) has the form of a name made by createTempFile:
// ".qm" and nine characters of 0-9 and a-v.
bool isTempFileName(std::string_view name);

}  // namespace qm
