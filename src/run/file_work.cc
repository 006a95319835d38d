#include "run/file_work.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "core/engine.h"
#include "core/engine_on_demand.h"
#include "platform/sha256.h"
#include "run/document_work.h"
#include "run/failures.h"
#include "run/text_work.h"
#include "run/thread_share.h"
#include "run/whole_file.h"

namespace qm {
namespace {

void fail(FileWork& w, const std::string& action, const IoError& e) {
    w.result = failureOf(action, e);
}

// Reads one open file from an offset on, for a chunk of the chunked scan:
// every chunk reads the same handle, never the path again.
class OffsetReader : public InputFile {
  public:
    OffsetReader(InputFile& file, uint64_t offset) : file_(file), at_(offset) {}
    Result<size_t> read(void* buf, size_t n) override {
        auto got = file_.readAt(at_, buf, n);
        if (got) at_ += *got;
        return got;
    }

  private:
    InputFile& file_;
    uint64_t at_;
};

constexpr uint64_t kLookForHolesFrom = 64 * 1024;
constexpr uint64_t kCopyPiece = uint64_t(8) << 20;

// Copies the data in blocks, holes as holes, asking the monitor between them.
// The buffer is sized to the file: a tree of many small files must not pay
// for a megabyte each. A file that ends before its size fails as changed.
ScanResult copyBytes(InputFile& in, NewFile& out, ScanMonitor& monitor, uint64_t size) {
    ScanResult r;
    const size_t block = size_t(std::clamp<uint64_t>(size, 4096, uint64_t(1) << 20));
    std::unique_ptr<char[]> buf;  // only where the file system can't copy by itself
    bool inKernel = true;
    // Holes are looked for in files large enough to have some worth keeping.
    const bool sparse = size >= kLookForHolesFrom;
    uint64_t at = 0;
    while (at < size) {
        auto data = sparse ? in.dataAfter(at) : Result<std::pair<uint64_t, uint64_t>>({at, size});
        if (!data) {
            r.status = ScanStatus::ReadFailed;
            r.error = data.error();
            return r;
        }
        const auto [from, to] = *data;
        if (from > at) {
            if (Status w = out.skip(from - at); !w) {
                r.status = ScanStatus::WriteFailed;
                r.error = w.error();
                return r;
            }
            r.bytesRead += from - at;
            r.bytesWritten += from - at;
            at = from;
        }
        while (at < to) {
            if (inKernel) {
                // In pieces, so that a stop is seen between them.
                auto copied = out.copyFrom(in, at, std::min<uint64_t>(to - at, kCopyPiece));
                if (!copied) {
                    r.status = ScanStatus::WriteFailed;
                    r.error = copied.error();
                    return r;
                }
                if (*copied > 0) {
                    at += *copied;
                    r.bytesRead += *copied;
                    r.bytesWritten += *copied;
                    if (monitor.check(r.bytesRead, 0)) {
                        r.status = ScanStatus::Stopped;
                        return r;
                    }
                    continue;
                }
                inKernel = false;
            }
            if (!buf) buf = std::make_unique_for_overwrite<char[]>(block);
            auto n = in.readAt(at, buf.get(), size_t(std::min<uint64_t>(block, to - at)));
            if (!n || *n == 0) {
                r.status = ScanStatus::ReadFailed;
                r.error = n ? changedError() : n.error();
                return r;
            }
            if (Status w = out.write(buf.get(), *n); !w) {
                r.status = ScanStatus::WriteFailed;
                r.error = w.error();
                return r;
            }
            at += *n;
            r.bytesRead += *n;
            r.bytesWritten += *n;
            if (monitor.check(r.bytesRead, 0)) {
                r.status = ScanStatus::Stopped;
                return r;
            }
        }
        if (from >= size) break;
    }
    return r;
}

// The engine over the file: in chunks on several threads when the file is large
// enough and threads are to be had, otherwise the plain scan of `in`.
ScanResult transformBytes(const Engine& engine, const FileWork& w, InputFile& in, OutputFile& out,
                          ScanMonitor& monitor) {
    ChunkOptions options;
    if (w.threads <= 1 || w.info.size < options.threshold) return engine.scan(in, out, monitor);
    const int borrowed = w.share != nullptr ? w.share->take(w.threads - 1) : w.threads - 1;
    if (borrowed == 0) return engine.scan(in, out, monitor);
    options.threads = 1 + borrowed;
    const ScanResult r = engine.scanChunked(
        [&in](uint64_t offset) -> Result<std::unique_ptr<InputFile>> {
            return std::unique_ptr<InputFile>(std::make_unique<OffsetReader>(in, offset));
        },
        w.info.size, out, monitor, options);
    if (w.share != nullptr) w.share->give(borrowed);
    return r;
}

// What the new file keeps of the original. A copy keeps the mode and the
// time; in place the replaced file keeps owner, group, mode and extended
// attributes (its ACLs among them). Never setuid or setgid.
Status keepMetadata(const FileWork& w, InputFile& in, NewFile& out) {
    const uint32_t mode = w.read.mode & 01777;
    if (w.inPlace) {
        if (Status st = out.setOwner(w.read.owner, w.read.group); !st) return st;
        auto xattrs = in.extendedAttributes();
        if (!xattrs) return xattrs.error();
        if (Status st = out.setExtendedAttributes(*xattrs); !st) return st;
        return out.setMode(mode);
    }
    if (w.kind != FileWork::Kind::Copy) return {};
    if (Status st = out.setMode(mode); !st) return st;
    return out.setTime(w.read.mtime);
}

}  // namespace

namespace {

// The SHA-256 of a whole open file, read again from its start.
Result<std::string> hashWhole(InputFile& in, uint64_t size) {
    Sha256 hash;
    std::string buf(size_t(std::min<uint64_t>(std::max<uint64_t>(size, 1), uint64_t(1) << 20)),
                    '\0');
    for (uint64_t at = 0; at < size;) {
        auto n = in.readAt(at, buf.data(), size_t(std::min<uint64_t>(buf.size(), size - at)));
        if (!n) return n.error();
        if (*n == 0) return changedError();
        hash.update(buf.data(), *n);
        at += *n;
    }
    return hash.hex();
}

}  // namespace

// A marked file by what it holds: an office document inside, UTF-16 as its
// characters, a file that is no UTF-8 with the list in Windows-1252, any
// other as bytes. plain: the handle itself, for looking ahead without hashing;
// source: what the scan reads. A document refused sets w.result.
ScanResult transformText(const Engine& engine, FileWork& w, InputFile& plain, InputFile& source,
                         OutputFile& out, ScanMonitor& monitor) {
    char headBytes[8] = {};
    auto got = plain.readAt(0, headBytes, sizeof headBytes);
    if (!got) return scanFailed(ScanStatus::ReadFailed, got.error());
    const std::string_view head(headBytes, *got);
    auto document = transformIfDocument(engine, w, plain, head, out, monitor);
    if (!document) {
        w.result = failureWith(document.error().what);
        return {};
    }
    if (*document) return std::move(**document);
    if (auto utf16 = transformIfUtf16(engine, w, plain, head, out, monitor)) {
        w.encoding = encodingName(encodingByMark(head));
        return std::move(*utf16);
    }
    const Engine* chosen = &engine;
    w.encoding = encodingName(TextEncoding::Utf8);
    if (w.windows1252 != nullptr) {
        auto valid = holdsValidUtf8(plain, w.read.size);
        if (!valid) return scanFailed(ScanStatus::ReadFailed, valid.error());
        if (!*valid) {
            chosen = &w.windows1252->get();
            w.encoding = encodingName(TextEncoding::Windows1252);
        }
    }
    ScanResult scan = transformBytes(*chosen, w, source, out, monitor);
    if (chosen != &engine) scan.rowHits = foldWindows1252Rows(scan.rowHits);
    return scan;
}

namespace {

// The scan's end as the work's outcome; false when it is no success.
bool takeScanStatus(FileWork& w, const ScanResult& scan) {
    switch (scan.status) {
        case ScanStatus::Completed:
            return true;
        case ScanStatus::Stopped:
            w.result = stopOutcome();
            return false;
        case ScanStatus::ReadFailed:
            // A read that a stop interrupted is the stop, not a failure of the file.
            if (scan.error.kind == IoError::Kind::Interrupted) {
                w.result = stopOutcome();
            } else {
                fail(w, "cannot read", scan.error);
            }
            return false;
        case ScanStatus::WriteFailed:
            fail(w, "cannot write", scan.error);
            return false;
    }
    return false;
}

// With a report, what passes is hashed on the way: the output by what is
// written, the input by what is read in order. A copy is its input; a hash
// that did not see the whole input in order (chunks, holes, a document read
// whole) is made again from the file.
struct Hashes {
    HashingNewFile* out = nullptr;
    std::unique_ptr<HashingInput> in;

    Hashes(FileWork& w, InputFile& input, std::unique_ptr<NewFile>& output) {
        if (!w.hashing) return;
        auto wrapped = std::make_unique<HashingNewFile>(std::move(output));
        out = wrapped.get();
        output = std::move(wrapped);
        in = std::make_unique<HashingInput>(input);
    }
    Status finish(FileWork& w, InputFile& input) const {
        if (out == nullptr) return {};
        w.sha256Out = out->hex();
        if (w.kind == FileWork::Kind::Copy)
            w.sha256In = w.sha256Out;
        else if (in->bytes() == w.read.size)
            w.sha256In = in->hex();
        if (!w.sha256In.empty()) return {};
        auto whole = hashWhole(input, w.read.size);
        if (!whole) return whole.error();
        w.sha256In = *whole;
        return {};
    }
};

}  // namespace

namespace {

// A small file to transform, read whole with one read: the look at its head,
// the UTF-8 check and the scan then read memory. Its size as it was opened is
// asked for plus one byte, so that a short read proves the end.
class WholeFile : public InputFile {
  public:
    explicit WholeFile(std::unique_ptr<InputFile> file) : file_(std::move(file)) {}
    // Reads the file of size bytes; a file of another size is changed.
    Status load(uint64_t size) {
        data_.resize(size_t(size) + 1);
        size_t got = 0;
        while (got < data_.size()) {
            auto n = file_->read(data_.data() + got, data_.size() - got);
            if (!n) return n.error();
            if (*n == 0) break;
            got += *n;
            if (got == size) break;  // short: the end
        }
        if (got != size) return changedError();
        data_.resize(got);
        return {};
    }
    Result<size_t> read(void* buf, size_t n) override {
        auto got = readAt(at_, buf, n);
        at_ += *got;
        return got;
    }
    Result<size_t> readAt(uint64_t offset, void* buf, size_t n) override {
        if (offset >= data_.size()) return size_t(0);
        const size_t k = size_t(std::min<uint64_t>(n, data_.size() - offset));
        std::memcpy(buf, data_.data() + offset, k);
        return k;
    }
    FileInfo info() override { return file_->info(); }
    Result<std::pair<uint64_t, uint64_t>> dataAfter(uint64_t offset) override {
        const uint64_t size = data_.size();
        return std::pair{std::min(offset, size), size};
    }
    Result<ExtendedAttributes> extendedAttributes() override { return file_->extendedAttributes(); }

  private:
    std::unique_ptr<InputFile> file_;
    std::string data_;
    uint64_t at_ = 0;
};

// Files to transform up to this size are read whole (one buffer a thread).
constexpr uint64_t kReadWholeUpTo = 64 * 1024;

// Puts a complete output into place at once. The source is looked at by its
// name just before: that look also tells that the open file did not change
// while it was read, so the open handle is asked only when it failed, to tell
// a change while reading (the work's failure) from a rename or replacement
// since (the placing's).
void placeAtOnce(FileWork& w, InputFile& in, std::unique_ptr<NewFile> out) {
    if (w.stopFlag != nullptr && w.stopFlag->load()) {
        w.result = stopOutcome();  // a stop came first: the output is dropped
        return;
    }
    w.output = std::move(out);
    Status placed = placeWork(w);
    if (!placed && placed.error().kind == IoError::Kind::Changed &&
        !sameFileUnchanged(in.info(), w.read)) {
        w.result = failureOf("cannot read", changedError());
        return;
    }
    w.placed = std::move(placed);
}

}  // namespace

void performWork(const Engine& engine, FileWork& w, ScanMonitor& monitor) {
    auto opened = w.sourceFolder->openListedFile(w.name);
    if (!opened) return fail(w, "cannot read", opened.error());
    std::unique_ptr<InputFile> in = std::move(*opened);
    w.read = in->infoAtOpen();
    // The file the walk looked at, and no other.
    if (!sameFileUnchanged(w.read, w.info)) return fail(w, "cannot read", changedError());
    if (w.kind == FileWork::Kind::Transform && w.read.size <= kReadWholeUpTo) {
        auto whole = std::make_unique<WholeFile>(std::move(in));
        if (Status st = whole->load(w.read.size); !st) {
            // A read that a stop interrupted is the stop, not a failure of the file.
            if (st.error().kind == IoError::Kind::Interrupted) {
                w.result = stopOutcome();
                return;
            }
            return fail(w, "cannot read", st.error());
        }
        in = std::move(whole);
    }
    auto made = w.targetFolder->createFile(w.read.mode & 0777);
    if (!made) return fail(w, "cannot write", made.error());
    std::unique_ptr<NewFile> out = std::move(*made);
    const Hashes hashes(w, *in, out);
    InputFile& source = hashes.in ? *hashes.in : *in;

    const ScanResult scan = w.kind == FileWork::Kind::Transform
                                ? transformText(engine, w, *in, source, *out, monitor)
                                : copyBytes(source, *out, monitor, w.read.size);
    if (!w.result) return;  // refused before it was scanned
    if (!takeScanStatus(w, scan)) return;
    if (Status st = hashes.finish(w, *in); !st) return fail(w, "cannot read", st.error());
    // Written to or cut while it was read: the output is of neither version.
    // Placed at once, the placing's look at the source tells.
    if (!w.placeWhenDone && !sameFileUnchanged(in->info(), w.read))
        return fail(w, "cannot read", changedError());
    if (Status st = keepMetadata(w, *in, *out); !st)
        return fail(w, "cannot keep the metadata", st.error());
    if (w.placeWhenDone) {
        placeAtOnce(w, *in, std::move(out));
        if (!w.succeeded()) return;
    } else {
        w.output = std::move(out);
    }
    w.hits = scan.hits;
    w.rowHits = scan.rowHits;
    w.bytesOut = scan.bytesWritten;
}

IoError failureOf(const std::string& action, const IoError& e) {
    // A change says it all; the others say what was being done.
    if (e.kind == IoError::Kind::Changed) return e;
    IoError out = e;
    out.what = describe(action, e);
    return out;
}

Status placeWork(FileWork& w) {
    std::unique_ptr<NewFile> out = std::move(w.output);
    if (!out) return failureWith("nothing to place");
    const std::string& target = w.targetName.empty() ? w.name : w.targetName;
    Status placed;
    if (w.inPlace) {
        placed = out->replaceIf(target, w.read);
    } else if (!sameFileUnchanged(w.sourceFolder->statAt(w.name), w.read)) {
        placed = changedError();
    } else {
        placed = out->place(target);
    }
    if (placed) return {};
    return failureOf("cannot replace the target", placed.error());
}

void discardWork(FileWork& w) {
    w.output.reset();
}

}  // namespace qm
