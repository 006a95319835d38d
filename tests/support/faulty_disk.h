#pragma once
// A Disk that passes every operation to another Disk and fails chosen ones on
// purpose: the Nth operation of the chosen kinds (on the chosen paths) fails
// with the chosen error, once or from then on. What is done through the
// folders and files it hands out counts as well: a folder's operations as the
// kinds of the path operations that do the same, reads, writes and closes of
// files as operations of their own.
//
// A fault test runs the same work with N = 1, 2, 3, ... and stops at the
// first N that is never reached (injected() == 0): every operation the work
// makes has then failed once.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/disk.h"

namespace qm::testing {

enum class DiskOp : uint32_t {
    Stat = 1u << 0,
    Lstat = 1u << 1,
    List = 1u << 2,
    OpenRead = 1u << 3,
    CreateNew = 1u << 4,
    MakeFolder = 1u << 5,
    RemoveFile = 1u << 6,
    Rename = 1u << 7,
    SetTimeAndMode = 1u << 8,
    AppendToFile = 1u << 9,
    ReadWholeFile = 1u << 10,
    BytesInUse = 1u << 11,
    Canonical = 1u << 12,
    Read = 1u << 13,        // InputFile::read and readAt
    Write = 1u << 14,       // OutputFile::write, NewFile::skip
    Close = 1u << 15,       // OutputFile::close
    OpenFolder = 1u << 16,  // Disk::openFolder and Folder::openFolder
};

// What a handle's operation counts as:
//   Folder::list List, statAt Lstat, openFolder OpenFolder, openFile OpenRead,
//   makeFolder MakeFolder, createFile CreateNew, removeFile RemoveFile;
//   NewFile::place and replaceIf Rename, setTime, setMode, setOwner and
//   setExtendedAttributes SetTimeAndMode.
// Folder::info and pseudoFileSystem, and InputFile::info, dataAfter and
// extendedAttributes are passed on, never failed.

// A set of operation kinds.
struct DiskOps {
    uint32_t bits = 0;
    constexpr DiskOps() = default;
    constexpr DiskOps(DiskOp op) : bits(uint32_t(op)) {}
    constexpr bool has(DiskOp op) const { return (bits & uint32_t(op)) != 0; }
    friend constexpr DiskOps operator|(DiskOps a, DiskOps b) {
        DiskOps r;
        r.bits = a.bits | b.bits;
        return r;
    }
    static DiskOps all() {
        DiskOps r;
        r.bits = (1u << 17) - 1;
        return r;
    }
    // Opening, reading, creating, writing, closing and renaming files and
    // making folders: what moves a file's bytes or makes room for them.
    static DiskOps fileWork() {
        return DiskOps(DiskOp::OpenRead) | DiskOp::Read | DiskOp::CreateNew | DiskOp::Write |
               DiskOp::Close | DiskOp::Rename | DiskOp::MakeFolder | DiskOp::ReadWholeFile |
               DiskOp::AppendToFile;
    }
    // What changes the disk's contents and so can meet a full disk.
    static DiskOps writing() {
        return DiskOps(DiskOp::CreateNew) | DiskOp::MakeFolder | DiskOp::Write | DiskOp::Close |
               DiskOp::AppendToFile | DiskOp::Rename;
    }
};

const char* diskOpName(DiskOp op);

// The error a test injects, as the operating system would give it.
IoError injectedError(IoError::Kind kind);

struct FaultPlan {
    int failAt = 0;           // the Nth counted operation fails (from 1); 0: none
    bool persistent = false;  // and every counted operation after it
    IoError::Kind error = IoError::Kind::IoFailure;
    DiskOps ops = DiskOps::all();  // which kinds are counted
    // Which paths are counted (for file handles, the path they were opened
    // with; for rename, either path; for a folder's operations, the path the
    // folder was opened by joined with the name, or alone where there is no
    // name, as for createFile and the writes of the new file); all when empty.
    std::function<bool(const std::string& path)> where;
    // A failing write first writes half its bytes, as a real one may.
    bool partialWrites = true;

    // The Nth counted operation fails with error.
    static FaultPlan failing(int n, IoError::Kind error = IoError::Kind::IoFailure) {
        FaultPlan p;
        p.failAt = n;
        p.error = error;
        return p;
    }
    FaultPlan& onlyOps(DiskOps o) {
        ops = o;
        return *this;
    }
    FaultPlan& onlyWhere(std::function<bool(const std::string&)> w) {
        where = std::move(w);
        return *this;
    }
    FaultPlan& fromThenOn() {
        persistent = true;
        return *this;
    }
    FaultPlan& wholeWrites() {
        partialWrites = false;
        return *this;
    }
};

// One operation that was failed on purpose.
struct InjectedFault {
    int number = 0;  // its place among the counted operations
    DiskOp op = DiskOp::Stat;
    std::string path;
};

class FaultyDisk : public Disk {
  public:
    explicit FaultyDisk(Disk& inner, FaultPlan plan = {});

    // A new plan; the counts start again.
    void setPlan(FaultPlan plan);
    // Operations counted under the plan so far, whether failed or not.
    int counted() const;
    // Operations of any kind passed on or failed so far.
    int total() const;
    // The operations failed on purpose, in order.
    std::vector<InjectedFault> injected() const;
    // Called before every operation, on the thread that makes it, with the
    // path it was given (for handles, the path they were opened with): a
    // test changes the tree there, at the very point it chooses.
    using Hook = std::function<void(DiskOp op, const std::string& path)>;
    void setHook(Hook hook);

    FileInfo stat(const std::string& path) override;
    FileInfo lstat(const std::string& path) override;
    Result<std::vector<DirEntry>> list(const std::string& path) override;
    Result<std::unique_ptr<InputFile>> openRead(const std::string& path) override;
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

    // Used by the file handles: whether this operation fails, and with what.
    bool fails(DiskOp op, const std::string& path, const std::string& otherPath, IoError* error);
    bool partialWrites() const;

  private:
    Disk& inner_;
    mutable std::mutex mutex_;  // runs with worker threads share one disk
    FaultPlan plan_;
    int counted_ = 0;
    int total_ = 0;
    std::vector<InjectedFault> injected_;
    Hook hook_;
};

}  // namespace qm::testing
