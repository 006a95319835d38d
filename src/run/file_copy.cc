#include "run/file_copy.h"

#include <algorithm>
#include <memory>

#include "run/failures.h"

namespace qm {
namespace {

constexpr uint64_t kCopyBlock = uint64_t(1) << 20;
constexpr uint64_t kMinCopyBuffer = 4096;

CopyResult failure(const std::string& action, const IoError& e) {
    CopyResult r;
    r.ok = false;
    r.diskFull = e.kind == IoError::Kind::NoSpace;
    r.cause = describe(action, e);
    return r;
}

}  // namespace

CopyResult copyUnchanged(Disk& disk, const std::string& source, const FileInfo& info,
                         const std::string& targetFolder, const std::string& target) {
    auto in = disk.openRead(source);
    if (!in) return failure("cannot read", in.error());
    auto temp = createTempFile(disk, targetFolder, info.mode & 07777);
    if (!temp) return failure("cannot write", temp.error());

    auto abandon = [&](const std::string& action, const IoError& e) {
        temp->file.reset();
        (void)disk.removeFile(temp->path);
        return failure(action, e);
    };
    // Sized to the file and left unfilled: a tree of many small files must
    // not pay for a megabyte each.
    const size_t size = size_t(std::clamp<uint64_t>(info.size, kMinCopyBuffer, kCopyBlock));
    const auto buf = std::make_unique_for_overwrite<char[]>(size);
    for (;;) {
        auto n = (*in)->read(buf.get(), size);
        if (!n) return abandon("cannot read", n.error());
        if (*n == 0) break;
        if (Status w = temp->file->write(buf.get(), *n); !w) return abandon("cannot write", w.error());
    }
    if (Status c = temp->file->close(); !c) return abandon("cannot write", c.error());
    (void)disk.setTimeAndMode(temp->path, info.mtime, info.mode & 07777);
    return moveIntoPlace(disk, temp->path, target);
}

CopyResult moveIntoPlace(Disk& disk, const std::string& tempPath, const std::string& target) {
    if (Status r = disk.rename(tempPath, target); !r) {
        (void)disk.removeFile(tempPath);
        return failure("cannot replace the target", r.error());
    }
    return {};
}

}  // namespace qm
