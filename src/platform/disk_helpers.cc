/*
 * Supplies the parts of the file layer that work through a given Disk: default bodies for optional
 * methods, the size of a folder tree and the replacement of a whole file. replaceFileContents asks
 * createTempFile for a new file in the target's own folder, writes and closes it, and only then
 * renames it over the target. newTempName and isTempFileName share one prefix, alphabet and
 * length, so a change to the form of the names reaches both.
 */
#include <errno.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/disk.h"
#include "platform/path_style.h"

namespace qm {

namespace {

constexpr std::string_view kTempPrefix = ".qm";
constexpr std::string_view kTempAlphabet = "0123456789abcdefghijklmnopqrstuv";
constexpr int kTempAttempts = 100;

std::string childPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == kHostPaths.separator) return folder + name;
    return folder + kHostPaths.separator + name;
}

// Never gives an empty string, which createTempFile would refuse. With '/' as the separator,
// "a.txt" gives ".", "/a.txt" gives "/" and "/x/a.txt" gives "/x".
std::string parentFolder(const std::string& path) {
    size_t cut = path.find_last_of(kHostPaths.separator);
    if (cut == std::string::npos) return ".";
    if (cut == 0) return path.substr(0, 1);
    return path.substr(0, cut);
}

}  // namespace

bool sameFileUnchanged(const FileInfo& a, const FileInfo& b) {
    if (a.kind != b.kind || a.id != b.id || a.size != b.size || a.mtime != b.mtime) return false;
    // What happens to a file's other names (a link made or removed, in place
    // by this very run) moves its change time too.
    return a.ctime == b.ctime || a.links > 1 || b.links > 1;
}

Result<size_t> InputFile::readAt(uint64_t, void*, size_t) {
    return ioErrorFromErrno(ENOTSUP);
}

FileInfo InputFile::info() {
    return {};
}

Result<std::pair<uint64_t, uint64_t>> InputFile::dataAfter(uint64_t offset) {
    const uint64_t size = info().size;
    // With a size of 10, offset 4 gives {4, 10}, the rest of the file as one piece, and offset 12
    // gives {10, 10}.
    if (offset >= size) return std::pair{size, size};
    return std::pair{offset, size};
}

Result<ExtendedAttributes> InputFile::extendedAttributes() {
    return ExtendedAttributes{};
}

Result<std::unique_ptr<InputFile>> Disk::openReadAt(const std::string& path, uint64_t offset) {
    auto in = openRead(path);
    if (!in) return in.error();
    // At most 64 KiB at a time: an offset of 100000 is passed in reads of up to 65536 and then
    // 34464 bytes. Offset 0 gives an empty buffer, and the loop doesn't run.
    std::vector<char> buf(size_t(std::min<uint64_t>(offset, 64 * 1024)));
    while (offset > 0) {
        auto n = (*in)->read(buf.data(), size_t(std::min<uint64_t>(offset, buf.size())));
        if (!n) return n.error();
        if (*n == 0) break;
        offset -= *n;
    }
    return in;
}

Result<uint64_t> folderSize(Disk& disk, const std::string& path) {
    auto folder = disk.openFolder(path);
    if (!folder) return folder.error();
    return folderSize(**folder);
}

Result<uint64_t> folderSize(Folder& folder) {
    auto top = folder.list();
    if (!top) return top.error();
    struct Frame {
        std::unique_ptr<Folder> owned;  // null for the top folder
        Folder* folder;
        std::vector<DirEntry> entries;
        size_t next = 0;
    };
    // Depth first, so that only the folders on the way down are open; a
    // subfolder that can't be opened or listed counts as empty.
    std::vector<Frame> stack;
    stack.push_back({nullptr, &folder, std::move(*top)});
    uint64_t total = 0;
    while (!stack.empty()) {
        // f refers into the stack, whose frames a push_back may move, so the push comes last in
        // the loop body and f is taken anew on each pass.
        Frame& f = stack.back();
        if (f.next == f.entries.size()) {
            stack.pop_back();
            continue;
        }
        const DirEntry& e = f.entries[f.next++];
        if (e.kind == FileKind::File) {
            const FileInfo info = f.folder->statAt(e.name);
            if (info.kind == FileKind::File) total += info.size;
        } else if (e.kind == FileKind::Folder) {
            auto sub = f.folder->openFolder(e.name);
            if (!sub) continue;
            auto listed = (*sub)->list();
            if (!listed) continue;
            Folder* raw = sub->get();
            stack.push_back({std::move(*sub), raw, std::move(*listed)});
        }
    }
    return total;
}

Status replaceFileContents(Disk& disk, const std::string& path, std::string_view bytes) {
    // lstat rather than stat: a link at path is itself replaced, by a file of mode 0644, and its
    // target is left alone. A plain file hands its mode on to the new one.
    FileInfo old = disk.lstat(path);
    if (old.kind == FileKind::Folder) return ioErrorFromErrno(EISDIR);
    uint32_t mode = old.kind == FileKind::File ? old.mode : 0644;
    auto temp = createTempFile(disk, parentFolder(path), mode);
    if (!temp) return temp.error();
    Status written = temp->file->write(bytes.data(), bytes.size());
    Status closed = temp->file->close();
    temp->file.reset();
    // The rename waits for the close too, since a failed close means the bytes may not be on disk.
    // A failed rename is kept in written, so that the temporary file is removed and that error is
    // returned.
    if (written && closed) {
        Status moved = disk.rename(temp->path, path);
        if (moved) return moved;
        written = moved;
    }
    (void)disk.removeFile(temp->path);
    return written ? closed : written;
}

std::string newTempName() {
    // Seeded once per thread: opening the system's random source for every
    // file would cost more than copying a small file. The exclusive creation
    // of the name, not the randomness, is what makes it safe.
    thread_local std::mt19937_64 random = [] {
        std::random_device seed;
        return std::mt19937_64(uint64_t(seed()) << 32 | seed());
    }();
    std::uniform_int_distribution<size_t> pick(0, kTempAlphabet.size() - 1);
    // Nine characters follow the three of the prefix, each one of 32, which makes 2 to the power
    // of 45 names.
    std::string name(kTempPrefix);
    while (name.size() < kTempNameLength) name += kTempAlphabet[pick(random)];
    return name;
}

bool isTempFileName(std::string_view name) {
    if (name.size() != kTempNameLength || !name.starts_with(kTempPrefix)) return false;
    for (char c : name.substr(kTempPrefix.size()))
        if (kTempAlphabet.find(c) == std::string_view::npos) return false;
    return true;
}

Result<TempFile> createTempFile(Disk& disk, const std::string& folder, uint32_t mode) {
    if (folder.empty()) return ioErrorFromErrno(ENOENT);  // never beside the root by accident
    IoError last = ioErrorFromErrno(EEXIST);
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        std::string path = childPath(folder, newTempName());
        auto file = disk.createNew(path, mode);
        if (file) return TempFile{std::move(path), std::move(file.value())};
        last = file.error();
        // Only a name already taken is worth another draw; another error, such as a missing
        // folder, ends the attempts at once.
        if (last.kind != IoError::Kind::AlreadyExists) break;
    }
    return last;
}

}  // namespace qm
