#include "support/faulty_disk.h"

#include <errno.h>

namespace qm::testing {

namespace {

class FaultyInput : public InputFile {
  public:
    FaultyInput(FaultyDisk& disk, std::unique_ptr<InputFile> inner, std::string path)
        : disk_(disk), inner_(std::move(inner)), path_(std::move(path)) {}
    Result<size_t> read(void* buf, size_t n) override {
        IoError e;
        if (disk_.fails(DiskOp::Read, path_, {}, &e)) return e;
        return inner_->read(buf, n);
    }

  private:
    FaultyDisk& disk_;
    std::unique_ptr<InputFile> inner_;
    std::string path_;
};

class FaultyOutput : public OutputFile {
  public:
    FaultyOutput(FaultyDisk& disk, std::unique_ptr<OutputFile> inner, std::string path)
        : disk_(disk), inner_(std::move(inner)), path_(std::move(path)) {}
    Status write(const void* buf, size_t n) override {
        IoError e;
        if (disk_.fails(DiskOp::Write, path_, {}, &e)) {
            if (disk_.partialWrites() && n > 1) (void)inner_->write(buf, n / 2);
            return e;
        }
        return inner_->write(buf, n);
    }
    Status close() override {
        IoError e;
        if (disk_.fails(DiskOp::Close, path_, {}, &e)) {
            // As on POSIX: the handle is gone even when close reports a failure.
            (void)inner_->close();
            return e;
        }
        return inner_->close();
    }

  private:
    FaultyDisk& disk_;
    std::unique_ptr<OutputFile> inner_;
    std::string path_;
};

}  // namespace

const char* diskOpName(DiskOp op) {
    switch (op) {
        case DiskOp::Stat:
            return "stat";
        case DiskOp::Lstat:
            return "lstat";
        case DiskOp::List:
            return "list";
        case DiskOp::OpenRead:
            return "openRead";
        case DiskOp::CreateNew:
            return "createNew";
        case DiskOp::MakeFolder:
            return "makeFolder";
        case DiskOp::RemoveFile:
            return "removeFile";
        case DiskOp::Rename:
            return "rename";
        case DiskOp::SetTimeAndMode:
            return "setTimeAndMode";
        case DiskOp::AppendToFile:
            return "appendToFile";
        case DiskOp::ReadWholeFile:
            return "readWholeFile";
        case DiskOp::BytesInUse:
            return "bytesInUse";
        case DiskOp::Canonical:
            return "canonical";
        case DiskOp::Read:
            return "read";
        case DiskOp::Write:
            return "write";
        case DiskOp::Close:
            return "close";
    }
    return "?";
}

IoError injectedError(IoError::Kind kind) {
    switch (kind) {
        case IoError::Kind::NotFound:
            return ioErrorFromErrno(ENOENT);
        case IoError::Kind::PermissionDenied:
            return ioErrorFromErrno(EACCES);
        case IoError::Kind::NoSpace:
            return ioErrorFromErrno(ENOSPC);
        case IoError::Kind::IoFailure:
            return ioErrorFromErrno(EIO);
        case IoError::Kind::AlreadyExists:
            return ioErrorFromErrno(EEXIST);
        case IoError::Kind::NotAFolder:
            return ioErrorFromErrno(ENOTDIR);
        case IoError::Kind::IsAFolder:
            return ioErrorFromErrno(EISDIR);
        case IoError::Kind::NotRegular:
            return notRegularError();
        case IoError::Kind::Other:
            break;
    }
    return ioErrorFromErrno(EINVAL);
}

FaultyDisk::FaultyDisk(Disk& inner, FaultPlan plan) : inner_(inner), plan_(std::move(plan)) {}

void FaultyDisk::setPlan(FaultPlan plan) {
    std::lock_guard<std::mutex> lock(mutex_);
    plan_ = std::move(plan);
    counted_ = 0;
    total_ = 0;
    injected_.clear();
}

bool FaultyDisk::partialWrites() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return plan_.partialWrites;
}

int FaultyDisk::counted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return counted_;
}

int FaultyDisk::total() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return total_;
}

std::vector<InjectedFault> FaultyDisk::injected() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return injected_;
}

bool FaultyDisk::fails(DiskOp op, const std::string& path, const std::string& otherPath,
                       IoError* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++total_;
    if (!plan_.ops.has(op)) return false;
    if (plan_.where && !plan_.where(path) && (otherPath.empty() || !plan_.where(otherPath)))
        return false;
    const int number = ++counted_;
    if (plan_.failAt <= 0 || number < plan_.failAt) return false;
    if (number > plan_.failAt && !plan_.persistent) return false;
    injected_.push_back({number, op, path});
    *error = injectedError(plan_.error);
    return true;
}

FileInfo FaultyDisk::stat(const std::string& path) {
    IoError e;
    if (fails(DiskOp::Stat, path, {}, &e)) return {};  // reads as nothing there
    return inner_.stat(path);
}

FileInfo FaultyDisk::lstat(const std::string& path) {
    IoError e;
    if (fails(DiskOp::Lstat, path, {}, &e)) return {};
    return inner_.lstat(path);
}

Result<std::vector<DirEntry>> FaultyDisk::list(const std::string& path) {
    IoError e;
    if (fails(DiskOp::List, path, {}, &e)) return e;
    return inner_.list(path);
}

Result<std::unique_ptr<InputFile>> FaultyDisk::openRead(const std::string& path) {
    IoError e;
    if (fails(DiskOp::OpenRead, path, {}, &e)) return e;
    auto in = inner_.openRead(path);
    if (!in) return in.error();
    return std::unique_ptr<InputFile>(
        std::make_unique<FaultyInput>(*this, std::move(in.value()), path));
}

Result<std::unique_ptr<OutputFile>> FaultyDisk::createNew(const std::string& path, uint32_t mode) {
    IoError e;
    if (fails(DiskOp::CreateNew, path, {}, &e)) return e;
    auto out = inner_.createNew(path, mode);
    if (!out) return out.error();
    return std::unique_ptr<OutputFile>(
        std::make_unique<FaultyOutput>(*this, std::move(out.value()), path));
}

Status FaultyDisk::makeFolder(const std::string& path) {
    IoError e;
    if (fails(DiskOp::MakeFolder, path, {}, &e)) return e;
    return inner_.makeFolder(path);
}

Status FaultyDisk::removeFile(const std::string& path) {
    IoError e;
    if (fails(DiskOp::RemoveFile, path, {}, &e)) return e;
    return inner_.removeFile(path);
}

Status FaultyDisk::rename(const std::string& from, const std::string& to) {
    IoError e;
    if (fails(DiskOp::Rename, from, to, &e)) return e;
    return inner_.rename(from, to);
}

Status FaultyDisk::setTimeAndMode(const std::string& path, FileTime mtime, uint32_t mode) {
    IoError e;
    if (fails(DiskOp::SetTimeAndMode, path, {}, &e)) return e;
    return inner_.setTimeAndMode(path, mtime, mode);
}

Status FaultyDisk::appendToFile(const std::string& path, std::string_view bytes) {
    IoError e;
    if (fails(DiskOp::AppendToFile, path, {}, &e)) return e;
    return inner_.appendToFile(path, bytes);
}

Result<std::string> FaultyDisk::readWholeFile(const std::string& path) {
    IoError e;
    if (fails(DiskOp::ReadWholeFile, path, {}, &e)) return e;
    return inner_.readWholeFile(path);
}

Result<uint64_t> FaultyDisk::bytesInUse(const std::string& path) {
    IoError e;
    if (fails(DiskOp::BytesInUse, path, {}, &e)) return e;
    return inner_.bytesInUse(path);
}

Result<std::string> FaultyDisk::canonical(const std::string& path) {
    IoError e;
    if (fails(DiskOp::Canonical, path, {}, &e)) return e;
    return inner_.canonical(path);
}

}  // namespace qm::testing
