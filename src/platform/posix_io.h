#pragma once
// What the real file layer's pieces share: errors from errno, stat to
// FileInfo, whole writes, and the open file classes. Not for use outside
// platform/.
#include <sys/stat.h>

#include <string>

#include "platform/disk.h"

namespace qm::posix {

IoError lastError();
// A path holding a NUL byte names nothing: the system would see only the part
// before it, which is some other place (often a folder above the one meant).
bool cutShort(const std::string& path);
IoError cutShortError();
FileKind kindOfMode(mode_t m);
FileInfo infoOf(const struct stat& st);
IoError interrupted();
// A signal that interrupts a wait ends it when it asked for a stop; any other
// is waited through.
bool retryAfter(int err);
// The refusal for something that is not a plain file, before it is opened:
// opening a device or a FIFO can have effects of its own.
IoError refusalFor(FileKind kind);
// Makes sure an open descriptor is a plain file and makes it blocking again
// (flags: those it was opened with); closes it when it is not. seen, when
// given, takes what the file was.
Result<int> keepIfPlain(int fd, int flags, FileInfo* seen = nullptr);
Status writeAll(int fd, const void* buf, size_t n);
// close() reports delayed write errors (ENOSPC, EIO on network file systems);
// on Linux the descriptor is gone even when it fails, so it is never retried.
Status closeFd(int fd);

class PosixInput : public InputFile {
  public:
    // opened: what the file was when it was opened, when the opener looked.
    explicit PosixInput(int fd, FileInfo opened = {}) : fd_(fd), opened_(opened) {}
    ~PosixInput() override;
    PosixInput(const PosixInput&) = delete;
    PosixInput& operator=(const PosixInput&) = delete;

    Result<size_t> read(void* buf, size_t n) override;
    Result<size_t> readAt(uint64_t offset, void* buf, size_t n) override;
    FileInfo info() override;
    FileInfo infoAtOpen() override;
    // Moves the read position: a caller that asks reads with readAt.
    Result<std::pair<uint64_t, uint64_t>> dataAfter(uint64_t offset) override;
    Result<ExtendedAttributes> extendedAttributes() override;
    int descriptor() const { return fd_; }

  private:
    int fd_;
    FileInfo opened_;
};

class PosixOutput : public OutputFile {
  public:
    explicit PosixOutput(int fd) : fd_(fd) {}
    ~PosixOutput() override;
    PosixOutput(const PosixOutput&) = delete;
    PosixOutput& operator=(const PosixOutput&) = delete;
    Status write(const void* buf, size_t n) override;
    Status close() override;

  private:
    int fd_;
};

}  // namespace qm::posix

namespace qm::posix {

// The entries of the folder open as fd (which is left as it was), sorted by
// the bytes of the names; an entry gone while it was listed is left out.
Result<std::vector<DirEntry>> listFolder(int fd);
// A folder handle over an open directory descriptor (taken over); path is
// only for the messages and the hook of tests.
std::unique_ptr<Folder> folderOver(int fd);

}  // namespace qm::posix
