#pragma once
// An in-memory Disk for fast tests: POSIX-style absolute paths ("/a/b"), files,
// folders, symbolic links and special files, with modification times and modes.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/disk.h"

namespace qm::testing {

class MemoryDisk : public Disk {
  public:
    MemoryDisk();  // holds the root folder "/"

    // Set-up helpers; parents are created as needed.
    void addFile(const std::string& path, std::string bytes, FileTime mtime = {1000, 0},
                 uint32_t mode = 0644);
    void addFolder(const std::string& path);
    void addSymlink(const std::string& path, std::string target);
    void addSpecial(const std::string& path);  // a FIFO, say
    // Whether anything is at path (links not followed).
    bool has(const std::string& path) const;
    std::string contents(const std::string& path) const;  // "" when not a file
    // Every path below root, relative to it, one a line in walk order (children by
    // the bytes of their names): "f a.txt", "d sub/", "l sub/ln -> target",
    // "s sub/fifo". A quick picture of a tree for assertions.
    std::string dump(const std::string& root = "/") const;
    // Space: writes that would take the total file bytes past capacity fail NoSpace.
    void setCapacity(uint64_t bytes);
    uint64_t usedBytes() const;
    // Files opened for reading so far (openRead and openReadAt).
    uint64_t readOpens() const;
    // The modification time given to what the Disk calls create or write.
    void setNow(FileTime now);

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

    struct Node;

  private:
    struct Space;
    struct Resolved;
    Resolved resolve(const std::string& path, bool followLast) const;
    std::shared_ptr<Node> newNode(FileKind kind, FileTime mtime, uint32_t mode);
    std::shared_ptr<Node> setupParent(const std::string& path, std::string* name);

    std::shared_ptr<Space> space_;
    std::shared_ptr<Node> root_;
};

}  // namespace qm::testing
