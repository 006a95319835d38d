#include "platform/real_disk.h"

#ifdef _WIN32
#error "RealDisk has no Windows implementation yet"
#endif

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>

namespace qm {

static_assert(sizeof(off_t) >= 8, "files past 4 GB need 64-bit offsets");

namespace {

IoError lastError() {
    return ioErrorFromErrno(errno);
}

// A path holding a NUL byte names nothing: the system would see only the part
// before it, which is some other place (often a folder above the one meant).
bool cutShort(const std::string& path) {
    return path.find('\0') != std::string::npos;
}
IoError cutShortError() {
    return ioErrorFromErrno(EINVAL);
}

FileKind kindOfMode(mode_t m) {
    if (S_ISREG(m)) return FileKind::File;
    if (S_ISDIR(m)) return FileKind::Folder;
    if (S_ISLNK(m)) return FileKind::Symlink;
    return FileKind::Special;
}

FileInfo infoOf(const struct stat& st) {
    FileInfo info;
    info.kind = kindOfMode(st.st_mode);
    info.size = info.kind == FileKind::Folder ? 0 : uint64_t(st.st_size);
    info.mtime = {int64_t(st.st_mtim.tv_sec), int32_t(st.st_mtim.tv_nsec)};
    info.mode = uint32_t(st.st_mode & 07777);
    return info;
}

// The refusal for something that is not a plain file, before it is opened:
// opening a device or a FIFO can have effects of its own.
IoError refusalFor(FileKind kind) {
    if (kind == FileKind::Folder) return ioErrorFromErrno(EISDIR);
    return notRegularError(kind == FileKind::Symlink ? ELOOP : 0);
}

// The error of an open with O_NOFOLLOW: ELOOP there means the name is a link.
IoError openError(const std::string& path) {
    int err = errno;
    struct stat st;
    if (err == ELOOP && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return notRegularError(ELOOP);
    return ioErrorFromErrno(err);
}

// Opens a plain file with flags (which hold O_NOFOLLOW and O_NONBLOCK) and makes
// sure it is one; the descriptor is blocking again on success.
Result<int> openPlain(const std::string& path, int flags, mode_t mode = 0) {
    int fd = ::open(path.c_str(), flags, mode);
    if (fd < 0) return openError(path);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        IoError e = lastError();
        ::close(fd);
        return e;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return refusalFor(kindOfMode(st.st_mode));
    }
    int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
        IoError e = lastError();
        ::close(fd);
        return e;
    }
    return fd;
}

Status writeAll(int fd, const void* buf, size_t n) {
    const char* p = static_cast<const char*>(buf);
    while (n > 0) {
        ssize_t w = ::write(fd, p, std::min(n, size_t(SSIZE_MAX)));
        if (w < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        if (w == 0) return ioErrorFromErrno(EIO);
        p += w;
        n -= size_t(w);
    }
    return {};
}

// close() reports delayed write errors (ENOSPC, EIO on network file systems);
// on Linux the descriptor is gone even when it fails, so it is never retried.
Status closeFd(int fd) {
    if (::close(fd) != 0 && errno != EINTR) return lastError();
    return {};
}

class PosixInput : public InputFile {
  public:
    explicit PosixInput(int fd) : fd_(fd) {}
    ~PosixInput() override { ::close(fd_); }
    PosixInput(const PosixInput&) = delete;
    PosixInput& operator=(const PosixInput&) = delete;

    Result<size_t> read(void* buf, size_t n) override {
        for (;;) {
            ssize_t r = ::read(fd_, buf, std::min(n, size_t(SSIZE_MAX)));
            if (r >= 0) return size_t(r);
            if (errno != EINTR) return lastError();
        }
    }

  private:
    int fd_;
};

class PosixOutput : public OutputFile {
  public:
    explicit PosixOutput(int fd) : fd_(fd) {}
    ~PosixOutput() override {
        if (fd_ >= 0) ::close(fd_);
    }
    PosixOutput(const PosixOutput&) = delete;
    PosixOutput& operator=(const PosixOutput&) = delete;

    Status write(const void* buf, size_t n) override {
        if (fd_ < 0) return ioErrorFromErrno(EBADF);
        return writeAll(fd_, buf, n);
    }
    Status close() override {
        if (fd_ < 0) return ioErrorFromErrno(EBADF);
        int fd = fd_;
        fd_ = -1;
        return closeFd(fd);
    }

  private:
    int fd_;
};

}  // namespace

FileInfo RealDisk::stat(const std::string& path) {
    if (cutShort(path)) return {};
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return {};
    return infoOf(st);
}

FileInfo RealDisk::lstat(const std::string& path) {
    if (cutShort(path)) return {};
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return {};
    return infoOf(st);
}

Result<std::vector<DirEntry>> RealDisk::list(const std::string& path) {
    if (cutShort(path)) return cutShortError();
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return lastError();
    std::vector<DirEntry> entries;
    for (;;) {
        errno = 0;
        struct dirent* e = ::readdir(dir);
        if (!e) break;
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        FileKind kind;
        switch (e->d_type) {
            case DT_REG:
                kind = FileKind::File;
                break;
            case DT_DIR:
                kind = FileKind::Folder;
                break;
            case DT_LNK:
                kind = FileKind::Symlink;
                break;
            case DT_FIFO:
            case DT_CHR:
            case DT_BLK:
            case DT_SOCK:
                kind = FileKind::Special;
                break;
            default: {  // the file system does not say
                struct stat st;
                if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;  // gone since it was listed
                kind = kindOfMode(st.st_mode);
            }
        }
        entries.push_back({std::move(name), kind});
    }
    int err = errno;
    ::closedir(dir);
    if (err != 0) return ioErrorFromErrno(err);
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return entries;
}

Result<std::unique_ptr<InputFile>> RealDisk::openRead(const std::string& path) {
    return openReadAt(path, 0);
}

Result<std::unique_ptr<InputFile>> RealDisk::openReadAt(const std::string& path, uint64_t offset) {
    if (cutShort(path)) return cutShortError();
    FileInfo info = lstat(path);
    if (info.kind != FileKind::File && info.kind != FileKind::Missing) return refusalFor(info.kind);
    auto fd = openPlain(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (!fd) return fd.error();
    auto in = std::make_unique<PosixInput>(*fd);  // closes it on every way out
    if (offset > 0) {
        if (offset > uint64_t(INT64_MAX)) return ioErrorFromErrno(EINVAL);
        if (::lseek(*fd, off_t(offset), SEEK_SET) < 0) return lastError();
    }
    return std::unique_ptr<InputFile>(std::move(in));
}

Result<std::unique_ptr<OutputFile>> RealDisk::createNew(const std::string& path, uint32_t mode) {
    if (cutShort(path)) return cutShortError();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    mode_t(mode & 07777));
    if (fd < 0) return lastError();
    return std::unique_ptr<OutputFile>(std::make_unique<PosixOutput>(fd));
}

Status RealDisk::makeFolder(const std::string& path) {
    if (cutShort(path)) return cutShortError();
    if (::mkdir(path.c_str(), 0777) != 0) return lastError();
    return {};
}

Status RealDisk::removeFile(const std::string& path) {
    if (cutShort(path)) return cutShortError();
    if (lstat(path).kind == FileKind::Folder) return ioErrorFromErrno(EISDIR);
    if (::unlink(path.c_str()) != 0) return lastError();
    return {};
}

Status RealDisk::rename(const std::string& from, const std::string& to) {
    if (cutShort(from) || cutShort(to)) return cutShortError();
    if (::rename(from.c_str(), to.c_str()) != 0) return lastError();
    return {};
}

Status RealDisk::setTimeAndMode(const std::string& path, FileTime mtime, uint32_t mode) {
    if (cutShort(path)) return cutShortError();
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(mtime.sec);
    times[1].tv_nsec = long(mtime.nsec);
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return lastError();
    if (::fchmodat(AT_FDCWD, path.c_str(), mode_t(mode & 07777), AT_SYMLINK_NOFOLLOW) == 0)
        return {};
    int err = errno;
    if (err != EOPNOTSUPP && err != ENOTSUP) return ioErrorFromErrno(err);
    // Links have no mode of their own; anything else gets a plain chmod, which
    // then can't meet a link.
    FileKind kind = lstat(path).kind;
    if (kind == FileKind::Symlink) return {};
    if (kind != FileKind::Missing && ::chmod(path.c_str(), mode_t(mode & 07777)) == 0) return {};
    return lastError();
}

Status RealDisk::appendToFile(const std::string& path, std::string_view bytes) {
    if (cutShort(path)) return cutShortError();
    FileInfo info = lstat(path);
    if (info.kind != FileKind::File && info.kind != FileKind::Missing) return refusalFor(info.kind);
    auto fd =
        openPlain(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (!fd) return fd.error();
    Status written = writeAll(*fd, bytes.data(), bytes.size());
    Status closed = closeFd(*fd);
    return written ? closed : written;
}

Result<std::string> RealDisk::readWholeFile(const std::string& path) {
    auto in = openRead(path);
    if (!in) return in.error();
    std::string out;
    char buf[64 * 1024];
    for (;;) {
        auto n = (*in)->read(buf, sizeof buf);
        if (!n) return n.error();
        if (*n == 0) return out;
        out.append(buf, *n);
    }
}

Result<uint64_t> RealDisk::bytesInUse(const std::string& path) {
    if (cutShort(path)) return cutShortError();
    struct statvfs fs;
    if (::statvfs(path.c_str(), &fs) != 0) return lastError();
    uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    uint64_t blocks = fs.f_blocks >= fs.f_bavail ? fs.f_blocks - fs.f_bavail : 0;
    return blocks * unit;
}

Result<std::string> RealDisk::canonical(const std::string& path) {
    if (cutShort(path)) return cutShortError();
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return lastError();
    std::string out = resolved;
    ::free(resolved);
    return out;
}

}  // namespace qm
