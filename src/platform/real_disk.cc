/*
 * Carries out disk operations on paths with direct system calls. Paths with a NUL byte are turned
 * away before the system sees them. Opening to read or append takes three steps: an lstat that
 * refuses what is not a plain file, an open that follows no final link, and a check of the
 * descriptor itself, since the name can change hands in between. RealDisk adds no state of its
 * own, so each call resolves its path anew.
 */
#include "platform/real_disk.h"

#ifdef _WIN32
#error "RealDisk has no Windows implementation yet"
#endif

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>

#include "platform/posix_io.h"

namespace qm {

using namespace posix;

namespace {

// The error of an open with O_NOFOLLOW: ELOOP there means the name is a link.
IoError openError(const std::string& path) {
    // Saved first, because the lstat below may overwrite errno.
    int err = errno;
    struct stat st;
    // ELOOP can also come from a loop of links in the folders above, so lstat confirms that the
    // name itself is a link.
    if (err == ELOOP && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return notRegularError(ELOOP);
    return ioErrorFromErrno(err);
}

// Opens a plain file with flags (which hold O_NOFOLLOW and O_NONBLOCK) and makes
// sure it is one; the descriptor is blocking again on success.
Result<int> openPlain(const std::string& path, int flags, mode_t mode = 0) {
    int fd = ::open(path.c_str(), flags, mode);
    if (fd < 0) return openError(path);
    return keepIfPlain(fd, flags);
}

}  // namespace

FileInfo RealDisk::stat(const std::string& path) {
    if (cutShort(path)) return {};
    struct stat st;
    // Any failure, even a denied permission, gives the same default FileInfo; the reason is not
    // passed on.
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
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return lastError();
    // listFolder reads through a descriptor of its own, so this one is still ours to close.
    auto entries = listFolder(fd);
    ::close(fd);
    return entries;
}

Result<std::unique_ptr<Folder>> RealDisk::openFolder(const std::string& path) {
    if (cutShort(path) || path.empty()) return cutShortError();
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return lastError();
    // The folder takes the descriptor over, so it is not closed here.
    return folderOver(fd);
}

Result<std::unique_ptr<InputFile>> RealDisk::openRead(const std::string& path) {
    return openReadAt(path, 0);
}

Result<std::unique_ptr<InputFile>> RealDisk::openReadAt(const std::string& path, uint64_t offset) {
    if (cutShort(path)) return cutShortError();
    FileInfo info = lstat(path);
    // Missing passes, so that the open itself reports the precise error.
    if (info.kind != FileKind::File && info.kind != FileKind::Missing) return refusalFor(info.kind);
    // O_NONBLOCK keeps the open from waiting on a FIFO that took the file's place after the lstat.
    auto fd = openPlain(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (!fd) return fd.error();
    auto in = std::make_unique<PosixInput>(*fd);  // closes it on every way out
    if (offset > 0) {
        if (offset > uint64_t(INT64_MAX)) return ioErrorFromErrno(EINVAL);
        // Seeking past the end succeeds; reads from there return 0 bytes.
        if (::lseek(*fd, off_t(offset), SEEK_SET) < 0) return lastError();
    }
    return std::unique_ptr<InputFile>(std::move(in));
}

Result<std::unique_ptr<OutputFile>> RealDisk::createNew(const std::string& path, uint32_t mode) {
    if (cutShort(path)) return cutShortError();
    // O_EXCL fails with EEXIST when the name is taken, even by a dangling link. The umask still
    // applies: 0666 under umask 022 becomes 0644.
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
    // Systems differ in the error unlink gives for a folder; this check makes it EISDIR.
    if (lstat(path).kind == FileKind::Folder) return ioErrorFromErrno(EISDIR);
    if (::unlink(path.c_str()) != 0) return lastError();
    return {};
}

Status RealDisk::rename(const std::string& from, const std::string& to) {
    if (cutShort(from) || cutShort(to)) return cutShortError();
    // An existing file at to is replaced in one step; a link at either name is itself renamed or
    // replaced, not its target.
    if (::rename(from.c_str(), to.c_str()) != 0) return lastError();
    return {};
}

Status RealDisk::setTimeAndMode(const std::string& path, FileTime mtime, uint32_t mode) {
    if (cutShort(path)) return cutShortError();
    struct timespec times[2];
    times[0].tv_sec = 0;
    // Leaves the access time as it is.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(mtime.sec);
    times[1].tv_nsec = long(mtime.nsec);
    // The time goes first: if the mode then fails, the new time stays.
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return lastError();
    if (::fchmodat(AT_FDCWD, path.c_str(), mode_t(mode & 07777), AT_SYMLINK_NOFOLLOW) == 0)
        return {};
    int err = errno;
    // These two codes mean that the mode can't be set without following links, for this file or on
    // this system; other errors are final.
    if (err != EOPNOTSUPP && err != ENOTSUP) return ioErrorFromErrno(err);
    // Links have no mode of their own; anything else gets a plain chmod, which
    // then can't meet a link.
    FileKind kind = lstat(path).kind;
    if (kind == FileKind::Symlink) return {};
    if (kind != FileKind::Missing && ::chmod(path.c_str(), mode_t(mode & 07777)) == 0) return {};
    // errno is from lstat when the entry is gone, otherwise from chmod.
    return lastError();
}

Status RealDisk::appendToFile(const std::string& path, std::string_view bytes) {
    if (cutShort(path)) return cutShortError();
    FileInfo info = lstat(path);
    if (info.kind != FileKind::File && info.kind != FileKind::Missing) return refusalFor(info.kind);
    // Unlike openReadAt, a missing file is created here, with access for its owner alone; an
    // existing one keeps its mode.
    auto fd =
        openPlain(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (!fd) return fd.error();
    Status written = writeAll(*fd, bytes.data(), bytes.size());
    // Closed even after a failed write, whose error then takes precedence over the close's.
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
        // Only 0 marks the end; a short read just goes round again.
        if (*n == 0) return out;
        out.append(buf, *n);
    }
}

Result<uint64_t> RealDisk::bytesInUse(const std::string& path) {
    if (cutShort(path)) return cutShortError();
    struct statvfs fs;
    if (::statvfs(path.c_str(), &fs) != 0) return lastError();
    uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    // Blocks reserved for root count as in use: 1000 blocks with 300 available at 4096 bytes give
    // 700 * 4096 = 2,867,200. The comparison prevents unsigned wrap-around.
    uint64_t blocks = fs.f_blocks >= fs.f_bavail ? fs.f_blocks - fs.f_bavail : 0;
    return blocks * unit;
}

Result<std::string> RealDisk::canonical(const std::string& path) {
    if (cutShort(path)) return cutShortError();
    // Given null, realpath allocates the result, which is freed below once copied.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return lastError();
    std::string out = resolved;
    ::free(resolved);
    return out;
}

}  // namespace qm
