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

struct FileInfo {
    FileKind kind = FileKind::Missing;
    uint64_t size = 0;  // bytes, for files
    FileTime mtime;
    uint32_t mode = 0644;  // permission bits
};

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
};

class OutputFile {
  public:
    virtual ~OutputFile() = default;
    // Writes all n bytes or fails.
    virtual Status write(const void* buf, size_t n) = 0;
    // Flushes and closes; a failure here means the bytes may not be on disk.
    virtual Status close() = 0;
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

    // Appends bytes to a file, creating it when missing (the run log).
    virtual Status appendToFile(const std::string& path, std::string_view bytes) = 0;
    virtual Result<std::string> readWholeFile(const std::string& path) = 0;

    // Bytes in use on the drive that holds path (total minus available).
    virtual Result<uint64_t> bytesInUse(const std::string& path) = 0;
    // The absolute path with links resolved; fails when path does not exist.
    virtual Result<std::string> canonical(const std::string& path) = 0;
};

// Total size of the plain files below a folder, links and special files not
// counted; fails when the folder itself can't be listed.
Result<uint64_t> folderSize(Disk& disk, const std::string& path);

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

// Whether name (without folder) has the form of a name made by createTempFile:
// ".qm" and nine characters of 0-9 and a-v.
bool isTempFileName(std::string_view name);

}  // namespace qm
