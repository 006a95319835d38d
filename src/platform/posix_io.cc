/*
 * Wraps POSIX descriptor calls so that failures come back as values made from errno. A freshly
 * opened descriptor can pass through keepIfPlain, which either closes it or hands it back;
 * PosixInput and PosixOutput own theirs and close it on destruction. Reads give up on a signal
 * once a stop was requested, while writeAll carries on through EINTR.
 */
#include "platform/posix_io.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>

#include "platform/stop_signal.h"

namespace qm::posix {

static_assert(sizeof(off_t) >= 8, "files past 4 GB need 64-bit offsets");

IoError lastError() {
    return ioErrorFromErrno(errno);
}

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
    // A folder's st_size depends on the file system, not on its contents, so folders report 0.
    info.size = info.kind == FileKind::Folder ? 0 : uint64_t(st.st_size);
    info.mtime = {int64_t(st.st_mtim.tv_sec), int32_t(st.st_mtim.tv_nsec)};
    info.mode = uint32_t(st.st_mode & 07777);
    info.id = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
    info.ctime = {int64_t(st.st_ctim.tv_sec), int32_t(st.st_ctim.tv_nsec)};
    info.links = uint64_t(st.st_nlink);
    info.owner = uint32_t(st.st_uid);
    info.group = uint32_t(st.st_gid);
    return info;
}

IoError interrupted() {
    return IoError{IoError::Kind::Interrupted, EINTR, "Interrupted by a stop"};
}

bool retryAfter(int err) {
    return err == EINTR && !stopRequested();
}

IoError refusalFor(FileKind kind) {
    if (kind == FileKind::Folder) return ioErrorFromErrno(EISDIR);
    // ELOOP is also what an open with O_NOFOLLOW gives for a link, so both refusals carry the same
    // code.
    return notRegularError(kind == FileKind::Symlink ? ELOOP : 0);
}

Result<int> keepIfPlain(int fd, int flags, FileInfo* seen) {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // Taken before close(), which may overwrite errno.
        IoError e = lastError();
        ::close(fd);
        return e;
    }
    // fstat looks at what was really opened, so a name swapped after an earlier lstat is caught
    // here.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return refusalFor(kindOfMode(st.st_mode));
    }
    if (seen != nullptr) *seen = infoOf(st);
    // F_SETFL takes the status flags alone (O_APPEND, O_NONBLOCK, ...): the
    // open's own, less O_NONBLOCK, need no F_GETFL first.
    if (::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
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
            // Unlike the reads, this ignores a stop: the buffer is written whole or fails with a
            // real error.
            if (errno == EINTR) continue;
            return lastError();
        }
        // Without this, a write that takes nothing would loop forever.
        if (w == 0) return ioErrorFromErrno(EIO);
        p += w;
        n -= size_t(w);
    }
    return {};
}

Status closeFd(int fd) {
    if (::close(fd) != 0 && errno != EINTR) return lastError();
    return {};
}

PosixInput::~PosixInput() {
    ::close(fd_);
}

Result<size_t> PosixInput::read(void* buf, size_t n) {
    for (;;) {
        ssize_t r = ::read(fd_, buf, std::min(n, size_t(SSIZE_MAX)));
        if (r >= 0) return size_t(r);
        // EINTR gets here only when a stop was requested, hence the separate error.
        if (!retryAfter(errno)) return errno == EINTR ? interrupted() : lastError();
    }
}

Result<size_t> PosixInput::readAt(uint64_t offset, void* buf, size_t n) {
    // off_t is signed, so a larger offset would turn negative; no file reaches that far, so it
    // reads as end of file.
    if (offset > uint64_t(INT64_MAX)) return size_t(0);
    for (;;) {
        ssize_t r = ::pread(fd_, buf, std::min(n, size_t(SSIZE_MAX)), off_t(offset));
        if (r >= 0) return size_t(r);
        if (!retryAfter(errno)) return errno == EINTR ? interrupted() : lastError();
    }
}

FileInfo PosixInput::info() {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return {};
    return infoOf(st);
}

FileInfo PosixInput::infoAtOpen() {
    return opened_.kind == FileKind::File ? opened_ : info();
}

Result<std::pair<uint64_t, uint64_t>> PosixInput::dataAfter(uint64_t offset) {
    const uint64_t size = info().size;
    // An empty range at the size means no data is left.
    if (offset >= size) return std::pair{size, size};
    const off_t data = ::lseek(fd_, off_t(offset), SEEK_DATA);
    if (data < 0) {
        if (errno == ENXIO) return std::pair{size, size};  // only a hole is left
        return std::pair{offset, size};                    // the file system does not say
    }
    const off_t hole = ::lseek(fd_, data, SEEK_HOLE);
    // With data only in bytes 65536 to 131071 of a 1 MB file, offset 0 gives {65536, 131072}. The
    // clamps keep the end within the size taken above, yet never before the start, should the file
    // grow meanwhile.
    const uint64_t end = hole < 0 ? size : std::min<uint64_t>(uint64_t(hole), size);
    return std::pair{uint64_t(data), std::max<uint64_t>(end, uint64_t(data))};
}

namespace {

// A call that fills a buffer of the size it is asked for; the size first,
// again while it grows in between.
template <class Call>
Result<std::string> grownBuffer(Call call) {
    std::string buf;
    for (;;) {
        const ssize_t n = call(nullptr, 0);
        if (n < 0) return lastError();
        buf.resize(size_t(n));
        const ssize_t got = call(buf.data(), buf.size());
        if (got >= 0) {
            buf.resize(size_t(got));
            return buf;
        }
        // ERANGE means the value outgrew the buffer between the two calls, so its size is asked
        // again.
        if (errno != ERANGE) return lastError();
    }
}

}  // namespace

Result<ExtendedAttributes> PosixInput::extendedAttributes() {
    ExtendedAttributes out;
    auto names = grownBuffer([&](char* b, size_t n) { return ::flistxattr(fd_, b, n); });
    if (!names) {
        // A file system without attributes gives an empty list, not an error.
        if (names.error().code == ENOTSUP) return out;
        return names.error();
    }
    // The list holds NUL-terminated names back to back: for "user.a" and "user.bc", at goes 0, 7,
    // 15.
    for (size_t at = 0; at < names->size();) {
        const std::string name = names->c_str() + at;
        at += name.size() + 1;
        if (name.empty()) continue;
        auto value =
            grownBuffer([&](char* b, size_t n) { return ::fgetxattr(fd_, name.c_str(), b, n); });
        if (!value) {
            if (value.error().code == ENODATA) continue;  // gone since it was listed
            return value.error();
        }
        out.emplace_back(name, std::move(*value));
    }
    return out;
}

PosixOutput::~PosixOutput() {
    // An error here is lost; a caller that must know of delayed write errors calls close() first.
    if (fd_ >= 0) ::close(fd_);
}

Status PosixOutput::write(const void* buf, size_t n) {
    if (fd_ < 0) return ioErrorFromErrno(EBADF);
    return writeAll(fd_, buf, n);
}

Status PosixOutput::close() {
    if (fd_ < 0) return ioErrorFromErrno(EBADF);
    int fd = fd_;
    // Cleared before closing, so the destructor can't close a number that has since been given to
    // another file.
    fd_ = -1;
    return closeFd(fd);
}

}  // namespace qm::posix
