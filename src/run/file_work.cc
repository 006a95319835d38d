#include "run/file_work.h"

#include <algorithm>
#include <memory>

#include "core/engine.h"
#include "run/failures.h"
#include "run/thread_share.h"

namespace qm {
namespace {

void fail(FileWork& w, const std::string& action, const IoError& e) {
    w.failed = true;
    w.diskFull = e.kind == IoError::Kind::NoSpace;
    w.cause = describe(action, e);
}

// Copies in blocks, asking the monitor between them. The buffer is sized to
// the file: a tree of many small files must not pay for a megabyte each.
ScanResult copyBytes(InputFile& in, OutputFile& out, ScanMonitor& monitor, uint64_t size) {
    ScanResult r;
    const size_t block = size_t(std::clamp<uint64_t>(size, 4096, uint64_t(1) << 20));
    const auto buf = std::make_unique_for_overwrite<char[]>(block);
    for (;;) {
        auto n = in.read(buf.get(), block);
        if (!n) {
            r.status = ScanStatus::ReadFailed;
            r.error = n.error();
            return r;
        }
        if (*n == 0) break;
        if (Status w = out.write(buf.get(), *n); !w) {
            r.status = ScanStatus::WriteFailed;
            r.error = w.error();
            return r;
        }
        r.bytesRead += *n;
        r.bytesWritten += *n;
        if (monitor.check(r.bytesRead, 0)) {
            r.status = ScanStatus::Stopped;
            return r;
        }
    }
    return r;
}

// The engine over the file: in chunks on several threads when the file is large
// enough and threads are to be had, otherwise the plain scan of `in`.
ScanResult transformBytes(Disk& disk, const Engine& engine, const FileWork& w, InputFile& in,
                          OutputFile& out, ScanMonitor& monitor) {
    ChunkOptions options;
    if (w.threads <= 1 || w.info.size < options.threshold) return engine.scan(in, out, monitor);
    const int borrowed = w.share != nullptr ? w.share->take(w.threads - 1) : w.threads - 1;
    if (borrowed == 0) return engine.scan(in, out, monitor);
    options.threads = 1 + borrowed;
    const std::string& path = w.source;
    const ScanResult r = engine.scanChunked(
        [&disk, &path](uint64_t offset) { return disk.openReadAt(path, offset); }, w.info.size, out,
        monitor, options);
    if (w.share != nullptr) w.share->give(borrowed);
    return r;
}

}  // namespace

void performWork(Disk& disk, const Engine& engine, FileWork& w, ScanMonitor& monitor) {
    auto in = disk.openRead(w.source);
    if (!in) return fail(w, "cannot read", in.error());
    auto temp = createTempFile(disk, w.targetFolder, w.info.mode & 07777);
    if (!temp) return fail(w, "cannot write", temp.error());

    const ScanResult scan = w.kind == FileWork::Kind::Transform
                                ? transformBytes(disk, engine, w, **in, *temp->file, monitor)
                                : copyBytes(**in, *temp->file, monitor, w.info.size);
    const Status closed = temp->file->close();
    temp->file.reset();
    in->reset();
    switch (scan.status) {
        case ScanStatus::Completed:
            if (!closed) fail(w, "cannot write", closed.error());
            break;
        case ScanStatus::Stopped:
            w.stopped = true;
            break;
        case ScanStatus::ReadFailed:
            fail(w, "cannot read", scan.error);
            break;
        case ScanStatus::WriteFailed:
            fail(w, "cannot write", scan.error);
            break;
    }
    if (!w.succeeded()) {
        (void)disk.removeFile(temp->path);
        return;
    }
    if (w.kind == FileWork::Kind::Copy)
        (void)disk.setTimeAndMode(temp->path, w.info.mtime, w.info.mode & 07777);
    w.tempPath = temp->path;
    w.hits = scan.hits;
}

void discardWork(Disk& disk, FileWork& w) {
    if (!w.tempPath.empty()) (void)disk.removeFile(w.tempPath);
    w.tempPath.clear();
}

}  // namespace qm
