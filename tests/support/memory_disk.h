#pragma once
// An in-memory Disk for fast tests: POSIX-style absolute paths ("/a/b"), files,
// folders, symbolic links and special files, with modification and change
// times, modes, owners, extended attributes, hard links and holes. Every node
// has an inode of its own (all on one device); folder handles hold the folder
// itself, as a directory descriptor does, so a folder renamed or swapped for a
// link after it was opened still leads where it did.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/disk.h"

namespace qm::testing {

class MemoryDisk : public Disk {
  public:
    MemoryDisk();  // holds the root folder "/"

    // The device of every node of a MemoryDisk.
    static constexpr uint64_t kDevice = 1;

    // Set-up helpers; parents are created as needed. An entry already at the
    // path is replaced, as if it had been removed first.
    void addFile(const std::string& path, std::string bytes, FileTime mtime = {1000, 0},
                 uint32_t mode = 0644);
    void addFolder(const std::string& path);
    void addSymlink(const std::string& path, std::string target);
    void addSpecial(const std::string& path);  // a FIFO, say
    // A file of size bytes holding the given pieces (offset, bytes); every
    // other byte is a hole, read as zero and taking no space.
    void addSparseFile(const std::string& path, uint64_t size,
                       const std::vector<std::pair<uint64_t, std::string>>& pieces,
                       FileTime mtime = {1000, 0}, uint32_t mode = 0644);
    // A second name for the file (or link, or special file) at existing, not
    // followed: a hard link. Both names count in the links of the file.
    void addHardLink(const std::string& existing, const std::string& newPath);
    // The folder at existing (links followed) shown at newPath as well, as a
    // bind mount does: one folder, one id, two paths.
    void addBindMount(const std::string& existing, const std::string& newPath);
    // New bytes for the file at path in place, as a program writing over it
    // (O_TRUNC) would: the same inode, so open handles read the new bytes; a
    // shorter one is a truncation.
    void rewriteFile(const std::string& path, std::string bytes);
    void setOwner(const std::string& path, uint32_t owner, uint32_t group);
    void setXattr(const std::string& path, const std::string& name, std::string value);
    // The folder at path, and every folder below it, lies on a file system of
    // the kernel's own with that name ("proc", "sysfs", ...).
    void markPseudo(const std::string& path, std::string fileSystem);

    // Whether anything is at path (links not followed).
    bool has(const std::string& path) const;
    std::string contents(const std::string& path) const;  // "" when not a file
    // The holes of the file at path, (start, end) in order; none when it is
    // not a file.
    std::vector<std::pair<uint64_t, uint64_t>> holes(const std::string& path) const;
    ExtendedAttributes xattrs(const std::string& path) const;  // sorted by name
    // Every path below root, relative to it, one a line in walk order (children by
    // the bytes of their names): "f a.txt", "d sub/", "l sub/ln -> target",
    // "s sub/fifo". A quick picture of a tree for assertions.
    std::string dump(const std::string& root = "/") const;
    // Space: writes that would take the total file bytes past capacity fail
    // NoSpace. Holes take none.
    void setCapacity(uint64_t bytes);
    uint64_t usedBytes() const;
    // Files opened for reading so far (openRead, openReadAt and Folder::openFile).
    uint64_t readOpens() const;
    // The modification time given to what the Disk calls create or write; change
    // times follow it, one nanosecond apart where it stands still.
    void setNow(FileTime now);

    // Called before every operation of the disk and of the handles it gives,
    // outside the disk's lock, so that a test can pause a thread or change the
    // tree at a chosen point. op is the name of the member called ("stat",
    // "openFolder", "place", "readAt", ...); path is the path it is given, or
    // for a handle the path its folder was opened by joined with the name it
    // is given (a folder's own operations and a new file's writes and
    // metadata: the folder's path; reads: the file's path). The disk calls
    // made by the hook itself do not call it again. An empty hook: none.
    using Hook = std::function<void(const std::string& op, const std::string& path)>;
    void setHook(Hook hook);

    FileInfo stat(const std::string& path) override;
    FileInfo lstat(const std::string& path) override;
    Result<std::vector<DirEntry>> list(const std::string& path) override;
    Result<std::unique_ptr<InputFile>> openRead(const std::string& path) override;
    Result<std::unique_ptr<InputFile>> openReadAt(const std::string& path,
                                                  uint64_t offset) override;
    Result<std::unique_ptr<OutputFile>> createNew(const std::string& path,
                                                  uint32_t mode = 0644) override;
    Status makeFolder(const std::string& path) override;
    Status removeFile(const std::string& path) override;
    Status rename(const std::string& from, const std::string& to) override;
    Status setTimeAndMode(const std::string& path, FileTime mtime, uint32_t mode) override;
    Status appendToFile(const std::string& path, std::string_view bytes) override;
    Result<std::string> readWholeFile(const std::string& path) override;
    Result<uint64_t> bytesInUse(const std::string& path) override;
    Result<std::string> canonical(const std::string& path) override;
    Result<std::unique_ptr<Folder>> openFolder(const std::string& path) override;

    struct Node;
    struct Space;

  private:
    struct Resolved;
    Resolved resolve(const std::string& path, bool followLast) const;
    std::shared_ptr<Node> setupParent(const std::string& path, std::string* name);
    // The node a set-up helper works on (links not followed); null, with a
    // test failure, when there is none.
    std::shared_ptr<Node> setupNode(const std::string& path, const char* helper) const;
    Result<std::unique_ptr<InputFile>> openInput(const std::string& path, uint64_t offset);

    std::shared_ptr<Space> space_;
    std::shared_ptr<Node> root_;
};

}  // namespace qm::testing
