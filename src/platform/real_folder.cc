// Folders by descriptor: every name below a folder the user named is reached
// with the *at() calls relative to its parent's descriptor, with O_NOFOLLOW.
// New files are made unnamed (O_TMPFILE) and linked into place when complete,
// so not even a SIGKILL leaves a temporary file; where the file system can't,
// a short hidden temporary name is used instead.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "platform/posix_io.h"
#include "platform/stop_signal.h"

namespace qm::posix {
namespace {

// A name of one entry: not empty, no separator, not "." or "..".
bool plainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

IoError badName() {
    return ioErrorFromErrno(EINVAL);
}

// Whether the kernel lets an unnamed file be linked through /proc/self/fd.
bool canLinkUnnamed() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

FileInfo statEntry(int dirfd, std::string_view name) {
    if (!plainName(name)) return {};
    struct stat st;
    if (::fstatat(dirfd, std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
    return infoOf(st);
}

// Why an entry could not be opened as what was asked for: a link or the
// like is NotRegular, whatever errno the open gave.
IoError openRefusal(int dirfd, std::string_view name, int err) {
    const FileInfo here = statEntry(dirfd, name);
    if (here.kind == FileKind::Symlink) return notRegularError(ELOOP);
    if (here.kind == FileKind::Special) return notRegularError(0);
    return ioErrorFromErrno(err);
}

std::string pseudoName(int64_t type) {
    switch (type) {
        case PROC_SUPER_MAGIC:
            return "proc";
        case SYSFS_MAGIC:
            return "sysfs";
        case DEBUGFS_MAGIC:
            return "debugfs";
        case TRACEFS_MAGIC:
            return "tracefs";
        case SECURITYFS_MAGIC:
            return "securityfs";
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
            return "cgroup";
        case DEVPTS_SUPER_MAGIC:
            return "devpts";
        case PSTOREFS_MAGIC:
            return "pstore";
        case BPF_FS_MAGIC:
            return "bpf";
        case EFIVARFS_MAGIC:
            return "efivarfs";
        case SELINUX_MAGIC:
            return "selinuxfs";
        case BINFMTFS_MAGIC:
            return "binfmt_misc";
        case 0x62656570:  // configfs
            return "configfs";
        case 0x65735543:  // fusectl
            return "fusectl";
        case 0x19800202:  // mqueue
            return "mqueue";
        default:
            return {};
    }
}

// A folder's descriptor, shared by the folder and the new files made in it:
// a new file needs its folder until it is placed, and a descriptor of its own
// would cost two calls a file.
struct FolderFd {
    explicit FolderFd(int d) : fd(d) {}
    ~FolderFd() { ::close(fd); }
    FolderFd(const FolderFd&) = delete;
    FolderFd& operator=(const FolderFd&) = delete;
    const int fd;
    // Whether the folder holds a default ACL, which decides a new file's mode
    // instead of the umask: -1 not yet known, else 0 or 1.
    std::atomic<int> defaultAcl{-1};
};

// The process's umask, read once from /proc (umask() itself changes it, which
// other threads making files at that moment would see); -1 when unknown. The
// program never changes its umask.
int processUmask() {
    static const int mask = [] {
        FILE* f = ::fopen("/proc/self/status", "re");
        if (f == nullptr) return -1;
        char line[256];
        int found = -1;
        while (::fgets(line, sizeof line, f) != nullptr) {
            unsigned m = 0;
            if (::sscanf(line, "Umask: %o", &m) == 1) {
                found = int(m & 0777);
                break;
            }
        }
        ::fclose(f);
        return found;
    }();
    return mask;
}

// The mode a file made in dir with mode m has from the start, where that can
// be known: m less the umask, unless a default ACL decides. -1 otherwise.
int createdMode(FolderFd& dir, mode_t m) {
    int acl = dir.defaultAcl.load(std::memory_order_relaxed);
    if (acl < 0) {
        const ssize_t n = ::fgetxattr(dir.fd, "system.posix_acl_default", nullptr, 0);
        acl = n < 0 && (errno == ENODATA || errno == ENOTSUP) ? 0 : 1;
        dir.defaultAcl.store(acl, std::memory_order_relaxed);
    }
    const int mask = processUmask();
    if (acl != 0 || mask < 0) return -1;
    return int(m & ~mode_t(mask) & 0777);
}

class PosixNewFile : public NewFile {
  public:
    // fd is the new file (taken over), dir its folder; temp is its temporary
    // name, empty when it has none; mode the mode it was made with, -1 when
    // not known.
    PosixNewFile(int fd, std::shared_ptr<FolderFd> dir, std::string temp, int mode)
        : fd_(fd), dir_(std::move(dir)), dirfd_(dir_->fd), temp_(std::move(temp)), mode_(mode) {}
    ~PosixNewFile() override {
        if (fd_ >= 0) ::close(fd_);
        dropTemp();
    }
    PosixNewFile(const PosixNewFile&) = delete;
    PosixNewFile& operator=(const PosixNewFile&) = delete;

    Status write(const void* buf, size_t n) override {
        if (fd_ < 0) return ioErrorFromErrno(EBADF);
        Status w = writeAll(fd_, buf, n);
        if (w) size_ = written_ = size_ + n;
        return w;
    }
    Status skip(uint64_t n) override {
        if (fd_ < 0) return ioErrorFromErrno(EBADF);
        if (::lseek(fd_, off_t(n), SEEK_CUR) < 0) return lastError();
        size_ += n;
        return {};
    }
    Result<uint64_t> copyFrom(InputFile& from, uint64_t offset, uint64_t n) override {
        auto* plain = dynamic_cast<PosixInput*>(&from);
        if (fd_ < 0 || plain == nullptr) return uint64_t(0);
        for (;;) {
            loff_t at = loff_t(offset);
            const ssize_t k =
                ::copy_file_range(plain->descriptor(), &at, fd_, nullptr, size_t(n), 0);
            if (k >= 0) {
                size_ = written_ = size_ + uint64_t(k);
                return uint64_t(k);
            }
            if (errno == EINTR && !stopRequested()) continue;
            // Another file system, or none that can: the bytes go through memory.
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
                return uint64_t(0);
            return lastError();
        }
    }
    // Closing alone gives the file no name: it is dropped.
    Status close() override {
        if (fd_ < 0) return ioErrorFromErrno(EBADF);
        Status st = closeFd(fd_);
        fd_ = -1;
        dropTemp();
        return st;
    }
    Status setTime(FileTime mtime) override {
        if (Status s = fillSize(); !s) return s;
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = time_t(mtime.sec);
        times[1].tv_nsec = long(mtime.nsec);
        if (::futimens(fd_, times) != 0) return lastError();
        return {};
    }
    Status setMode(uint32_t mode) override {
        // Most copies keep the mode they were made with: no call for those.
        if (mode_ >= 0 && uint32_t(mode_) == (mode & 01777)) return {};
        if (::fchmod(fd_, mode_t(mode & 01777)) != 0) return lastError();
        mode_ = int(mode & 01777);
        return {};
    }
    // A new owner may clear mode bits, an access ACL sets them: the mode the
    // file was made with is no longer known after either.
    Status setOwner(uint32_t owner, uint32_t group) override {
        mode_ = -1;
        if (::fchown(fd_, uid_t(owner), gid_t(group)) != 0) return lastError();
        return {};
    }
    Status setExtendedAttributes(const ExtendedAttributes& attributes) override {
        if (!attributes.empty()) mode_ = -1;
        for (const auto& [name, value] : attributes)
            if (::fsetxattr(fd_, name.c_str(), value.data(), value.size(), 0) != 0)
                return lastError();
        return {};
    }

    Status place(std::string_view name) override {
        if (!plainName(name)) return badName();
        const std::string target(name);
        if (temp_.empty()) {
            // Straight to its name where nothing is there yet.
            if (Status s = fillSize(); !s) return s;
            if (linkUnnamed(target) == 0) {
                Status closed = closeFd(std::exchange(fd_, -1));
                if (!closed) (void)::unlinkat(dirfd_, target.c_str(), 0);
                return closed;
            }
            if (errno != EEXIST) return lastError();
        }
        if (Status s = nameAndClose(); !s) return s;
        return renameTempTo(target);
    }

    Status replaceIf(std::string_view name, const FileInfo& expected) override {
        if (!plainName(name)) return badName();
        const std::string target(name);
        if (Status s = nameAndClose(); !s) return s;
        const FileInfo now = statEntry(dirfd_, name);
        if (now.kind == FileKind::Folder) {
            dropTemp();
            return ioErrorFromErrno(EISDIR);
        }
        if (now.kind != FileKind::File || !sameFileUnchanged(now, expected)) {
            dropTemp();
            return changedError();
        }
        if (::renameat2(dirfd_, temp_.c_str(), dirfd_, target.c_str(), RENAME_EXCHANGE) != 0) {
            if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
                IoError e = lastError();
                dropTemp();
                return e;
            }
            // No exchange on this file system: the check above has to do.
            return renameTempTo(target);
        }
        // The temporary name now holds what was at name: the file that was
        // read, unless it was saved over in between; then it goes back.
        const FileInfo was = statEntry(dirfd_, temp_);
        if (was.kind != FileKind::File || was.id != expected.id || was.size != expected.size ||
            was.mtime != expected.mtime) {
            (void)::renameat2(dirfd_, temp_.c_str(), dirfd_, target.c_str(), RENAME_EXCHANGE);
            dropTemp();
            return changedError();
        }
        dropTemp();
        return {};
    }

  private:
    // Gives the unnamed file a name: by its descriptor where the kernel lets
    // the process that made it do so (Linux 6.10 on), else through
    // /proc/self/fd, a path walk more. 0 or -1 with errno, as linkat.
    int linkUnnamed(const std::string& name) const {
        static std::atomic<bool> byDescriptor{true};
        if (byDescriptor.load(std::memory_order_relaxed)) {
            if (::linkat(fd_, "", dirfd_, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
            // Refused (ENOENT without the right, EINVAL before the flag was
            // known): the other way from now on. Any other error is the link's.
            if (errno != ENOENT && errno != EINVAL && errno != EPERM) return -1;
            byDescriptor.store(false, std::memory_order_relaxed);
        }
        const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
        return ::linkat(AT_FDCWD, proc.c_str(), dirfd_, name.c_str(), AT_SYMLINK_FOLLOW);
    }

    // A hole at the end is made by the size, not by a write.
    Status fillSize() {
        if (size_ == written_) return {};
        if (::ftruncate(fd_, off_t(size_)) != 0) return lastError();
        written_ = size_;
        return {};
    }

    // Gives an unnamed file a temporary name, then closes it: what a rename
    // or an exchange needs.
    Status nameAndClose() {
        if (fd_ < 0) return ioErrorFromErrno(EBADF);
        if (Status s = fillSize(); !s) return s;
        if (temp_.empty()) {
            for (int attempt = 0;; ++attempt) {
                std::string t = newTempName();
                if (linkUnnamed(t) == 0) {
                    temp_ = std::move(t);
                    break;
                }
                if (errno != EEXIST || attempt == 100) return lastError();
            }
        }
        Status closed = closeFd(std::exchange(fd_, -1));
        if (!closed) dropTemp();
        return closed;
    }

    // The temporary name becomes target; dropped when it can't.
    Status renameTempTo(const std::string& target) {
        if (::renameat(dirfd_, temp_.c_str(), dirfd_, target.c_str()) != 0) {
            IoError e = lastError();
            dropTemp();
            return e;
        }
        temp_.clear();
        return {};
    }

    void dropTemp() {
        if (!temp_.empty()) (void)::unlinkat(dirfd_, temp_.c_str(), 0);
        temp_.clear();
    }

    int fd_;
    std::shared_ptr<FolderFd> dir_;
    int dirfd_;
    std::string temp_;
    int mode_;
    uint64_t size_ = 0, written_ = 0;
};

class PosixFolder : public Folder {
  public:
    explicit PosixFolder(int fd) : dir_(std::make_shared<FolderFd>(fd)), fd_(fd) {}
    PosixFolder(const PosixFolder&) = delete;
    PosixFolder& operator=(const PosixFolder&) = delete;

    FileInfo info() override {
        struct stat st;
        if (::fstat(fd_, &st) != 0) return {};
        return infoOf(st);
    }
    Result<std::vector<DirEntry>> list() override { return listFolder(fd_); }
    FileInfo statAt(std::string_view name) override { return statEntry(fd_, name); }

    Result<std::unique_ptr<Folder>> openFolder(std::string_view name) override {
        if (!plainName(name)) return badName();
        int fd = ::openat(fd_, std::string(name).c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return openRefusal(fd_, name, errno);
        return folderOver(fd);
    }

    Result<std::unique_ptr<InputFile>> openFile(std::string_view name) override {
        if (!plainName(name)) return badName();
        // Devices and FIFOs are refused before an open that could act on them.
        if (FileInfo here = statEntry(fd_, name);
            here.kind != FileKind::File && here.kind != FileKind::Missing)
            return refusalFor(here.kind);
        return openPlainAt(name);
    }

    Result<std::unique_ptr<InputFile>> openListedFile(std::string_view name) override {
        if (!plainName(name)) return badName();
        // The open does not block on a FIFO and acts on no terminal, and what
        // it opened is looked at before anything is read.
        return openPlainAt(name);
    }

    Status makeFolder(std::string_view name) override {
        if (!plainName(name)) return badName();
        if (::mkdirat(fd_, std::string(name).c_str(), 0777) != 0) return lastError();
        return {};
    }

    Result<std::unique_ptr<NewFile>> createFile(uint32_t mode) override {
        const mode_t m = mode_t(mode & 0777);
        const int made = createdMode(*dir_, m);
        if (canLinkUnnamed()) {
            int fd = ::openat(fd_, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, m);
            if (fd >= 0)
                return std::unique_ptr<NewFile>(std::make_unique<PosixNewFile>(fd, dir_, "", made));
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return lastError();
        }
        for (int attempt = 0;; ++attempt) {
            std::string name = newTempName();
            int fd = ::openat(fd_, name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, m);
            if (fd >= 0)
                return std::unique_ptr<NewFile>(
                    std::make_unique<PosixNewFile>(fd, dir_, std::move(name), made));
            if (errno != EEXIST || attempt == 100) return lastError();
        }
    }

    Status removeFile(std::string_view name) override {
        if (!plainName(name)) return badName();
        if (statEntry(fd_, name).kind == FileKind::Folder) return ioErrorFromErrno(EISDIR);
        if (::unlinkat(fd_, std::string(name).c_str(), 0) != 0) return lastError();
        return {};
    }

    std::string pseudoFileSystem() override {
        struct statfs fs;
        if (::fstatfs(fd_, &fs) != 0) return {};
        if (std::string name = pseudoName(int64_t(fs.f_type)); !name.empty()) return name;
        // devtmpfs reports itself as tmpfs: known by being the device folder's file system.
        struct stat here, dev;
        if (uint64_t(fs.f_type) == TMPFS_MAGIC && ::fstat(fd_, &here) == 0 &&
            ::stat("/dev", &dev) == 0 && here.st_dev == dev.st_dev) {
            struct stat root;
            if (::stat("/", &root) == 0 && root.st_dev != dev.st_dev) return "devtmpfs";
        }
        return {};
    }

  private:
    Result<std::unique_ptr<InputFile>> openPlainAt(std::string_view name) {
        constexpr int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int fd = ::openat(fd_, std::string(name).c_str(), flags);
        if (fd < 0) return openRefusal(fd_, name, errno);
        FileInfo seen;
        auto plain = keepIfPlain(fd, flags, &seen);
        if (!plain) return plain.error();
        return std::unique_ptr<InputFile>(std::make_unique<PosixInput>(*plain, seen));
    }

    std::shared_ptr<FolderFd> dir_;
    int fd_;
};

FileKind kindOfDirent(unsigned char type) {
    switch (type) {
        case DT_REG:
            return FileKind::File;
        case DT_DIR:
            return FileKind::Folder;
        case DT_LNK:
            return FileKind::Symlink;
        case DT_FIFO:
        case DT_CHR:
        case DT_BLK:
        case DT_SOCK:
            return FileKind::Special;
        default:
            return FileKind::Missing;  // the file system does not say
    }
}

}  // namespace

Result<std::vector<DirEntry>> listFolder(int fd) {
    // A description of its own, so that listing never moves another's position.
    int own = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0) return lastError();
    DIR* dir = ::fdopendir(own);
    if (!dir) {
        IoError e = lastError();
        ::close(own);
        return e;
    }
    std::vector<DirEntry> entries;
    for (;;) {
        errno = 0;
        struct dirent* e = ::readdir(dir);
        if (!e) break;
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        FileKind kind = kindOfDirent(e->d_type);
        if (kind == FileKind::Missing) {
            kind = statEntry(fd, name).kind;
            if (kind == FileKind::Missing) continue;  // gone since it was listed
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

std::unique_ptr<Folder> folderOver(int fd) {
    return std::make_unique<PosixFolder>(fd);
}

}  // namespace qm::posix
