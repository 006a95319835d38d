/*
 * Puts a layer over a Disk that can make chosen operations fail. A call that can be made to fail
 * asks FaultyDisk::fails(), which runs the hook, counts the call and decides by the plan; the
 * caller then gets the injected failure, or the call goes on to the inner object. Files and
 * folders opened through the layer are wrapped too and refer back to the same FaultyDisk, so one
 * count runs over the disk and what is opened from it, and the FaultyDisk must outlive them. A
 * mutex guards the plan, the counts, the record and the hook.
 */
#include "support/faulty_disk.h"

#include <errno.h>

#include <string_view>

namespace qm::testing {

namespace {

// Both kinds of read count as DiskOp::Read under the path the file was opened by. info(),
// dataAfter() and extendedAttributes() go straight through: they are neither counted nor made to
// fail.
class FaultyInput : public InputFile {
  public:
    FaultyInput(FaultyDisk& disk, std::unique_ptr<InputFile> inner, std::string path)
        : disk_(disk), inner_(std::move(inner)), path_(std::move(path)) {}
    Result<size_t> read(void* buf, size_t n) override {
        IoError e;
        if (disk_.fails(DiskOp::Read, path_, {}, &e)) return e;
        return inner_->read(buf, n);
    }
    Result<size_t> readAt(uint64_t offset, void* buf, size_t n) override {
        IoError e;
        if (disk_.fails(DiskOp::Read, path_, {}, &e)) return e;
        return inner_->readAt(offset, buf, n);
    }
    FileInfo info() override { return inner_->info(); }
    Result<std::pair<uint64_t, uint64_t>> dataAfter(uint64_t offset) override {
        return inner_->dataAfter(offset);
    }
    Result<ExtendedAttributes> extendedAttributes() override {
        return inner_->extendedAttributes();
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
            // Half the bytes are passed on although the write reports failure: 5 of 10, 2 of 5. A
            // single byte is not split, so nothing is written.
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

// A folder that ends in a slash gets no second one: "/" and "a" give "/a", as "/x" and "a" give
// "/x/a".
std::string joinPath(const std::string& folder, std::string_view name) {
    if (!folder.empty() && folder.back() == '/') return folder + std::string(name);
    return folder + "/" + std::string(name);
}

// The file has no name until it is placed, so writes, close and the setters count under its
// folder's path; only place() and replaceIf() count under the full path. A plan whose where()
// looks for the file's own name therefore meets it first at the placing. Once an injected failure
// of the placing has dropped inner_, later calls return EBADF without asking fails(), so they are
// not counted.
class FaultyNewFile : public NewFile {
  public:
    FaultyNewFile(FaultyDisk& disk, std::unique_ptr<NewFile> inner, std::string folderPath)
        : disk_(disk), inner_(std::move(inner)), path_(std::move(folderPath)) {}
    Status write(const void* buf, size_t n) override {
        if (!inner_) return ioErrorFromErrno(EBADF);
        IoError e;
        if (disk_.fails(DiskOp::Write, path_, {}, &e)) {
            if (disk_.partialWrites() && n > 1) (void)inner_->write(buf, n / 2);
            return e;
        }
        return inner_->write(buf, n);
    }
    // Counts as a write, but a failing skip passes nothing on, whatever partialWrites says.
    Status skip(uint64_t n) override {
        return pass(DiskOp::Write, path_, [&] { return inner_->skip(n); });
    }
    Status close() override {
        if (!inner_) return ioErrorFromErrno(EBADF);
        IoError e;
        if (disk_.fails(DiskOp::Close, path_, {}, &e)) {
            (void)inner_->close();  // gone all the same, as on POSIX
            return e;
        }
        return inner_->close();
    }
    // This and the next three setters share DiskOp::SetTimeAndMode, so a plan on that op with
    // failAt 2 hits whichever matching one is called second.
    Status setTime(FileTime mtime) override {
        return pass(DiskOp::SetTimeAndMode, path_, [&] { return inner_->setTime(mtime); });
    }
    Status setMode(uint32_t mode) override {
        return pass(DiskOp::SetTimeAndMode, path_, [&] { return inner_->setMode(mode); });
    }
    Status setOwner(uint32_t owner, uint32_t group) override {
        return pass(DiskOp::SetTimeAndMode, path_, [&] { return inner_->setOwner(owner, group); });
    }
    Status setExtendedAttributes(const ExtendedAttributes& attributes) override {
        return pass(DiskOp::SetTimeAndMode, path_,
                    [&] { return inner_->setExtendedAttributes(attributes); });
    }
    Status place(std::string_view name) override {
        return placing(name, [&] { return inner_->place(name); });
    }
    Status replaceIf(std::string_view name, const FileInfo& expected) override {
        return placing(name, [&] { return inner_->replaceIf(name, expected); });
    }

  private:
    template <class Call>
    Status pass(DiskOp op, const std::string& path, Call call) {
        if (!inner_) return ioErrorFromErrno(EBADF);
        IoError e;
        if (disk_.fails(op, path, {}, &e)) return e;
        return call();
    }
    // Placing closes the file, whether it worked or not: a failed one is dropped.
    template <class Call>
    Status placing(std::string_view name, Call call) {
        if (!inner_) return ioErrorFromErrno(EBADF);
        IoError e;
        // Counted as a rename under the final path, so a plan aimed at DiskOp::Rename covers
        // FaultyDisk::rename() and both ways of placing.
        if (disk_.fails(DiskOp::Rename, joinPath(path_, name), {}, &e)) {
            inner_.reset();
            return e;
        }
        return call();
    }

    FaultyDisk& disk_;
    std::unique_ptr<NewFile> inner_;  // null once a failed place dropped it
    std::string path_;
};

// Builds the full path of each name for the plan and the hook, while the inner folder gets the
// bare name. What it opens or creates is wrapped again, so faults reach any depth below it. info()
// and pseudoFileSystem() pass uncounted.
class FaultyFolder : public Folder {
  public:
    FaultyFolder(FaultyDisk& disk, std::unique_ptr<Folder> inner, std::string path)
        : disk_(disk), inner_(std::move(inner)), path_(std::move(path)) {}
    FileInfo info() override { return inner_->info(); }
    Result<std::vector<DirEntry>> list() override {
        IoError e;
        if (disk_.fails(DiskOp::List, path_, {}, &e)) return e;
        return inner_->list();
    }
    FileInfo statAt(std::string_view name) override {
        IoError e;
        // The return type carries no error, so the failure shows as a default FileInfo; injected()
        // still records it.
        if (disk_.fails(DiskOp::Lstat, joinPath(path_, name), {}, &e)) return {};
        return inner_->statAt(name);
    }
    Result<std::unique_ptr<Folder>> openFolder(std::string_view name) override {
        const std::string path = joinPath(path_, name);
        IoError e;
        if (disk_.fails(DiskOp::OpenFolder, path, {}, &e)) return e;
        auto sub = inner_->openFolder(name);
        // An error of the inner folder itself is passed on as it is and does not appear in
        // injected().
        if (!sub) return sub.error();
        return std::unique_ptr<Folder>(
            std::make_unique<FaultyFolder>(disk_, std::move(sub.value()), path));
    }
    Result<std::unique_ptr<InputFile>> openFile(std::string_view name) override {
        const std::string path = joinPath(path_, name);
        IoError e;
        if (disk_.fails(DiskOp::OpenRead, path, {}, &e)) return e;
        auto in = inner_->openFile(name);
        if (!in) return in.error();
        return std::unique_ptr<InputFile>(
            std::make_unique<FaultyInput>(disk_, std::move(in.value()), path));
    }
    Status makeFolder(std::string_view name) override {
        IoError e;
        if (disk_.fails(DiskOp::MakeFolder, joinPath(path_, name), {}, &e)) return e;
        return inner_->makeFolder(name);
    }
    Result<std::unique_ptr<NewFile>> createFile(uint32_t mode) override {
        IoError e;
        if (disk_.fails(DiskOp::CreateNew, path_, {}, &e)) return e;
        auto file = inner_->createFile(mode);
        if (!file) return file.error();
        return std::unique_ptr<NewFile>(
            std::make_unique<FaultyNewFile>(disk_, std::move(file.value()), path_));
    }
    Status removeFile(std::string_view name) override {
        IoError e;
        if (disk_.fails(DiskOp::RemoveFile, joinPath(path_, name), {}, &e)) return e;
        return inner_->removeFile(name);
    }
    std::string pseudoFileSystem() override { return inner_->pseudoFileSystem(); }

  private:
    FaultyDisk& disk_;
    std::unique_ptr<Folder> inner_;
    std::string path_;
};

}  // namespace

// Has no default branch, so a compiler that warns about enumerators missing from a switch can
// point out a new DiskOp; a value outside the enum gives "?".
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
        case DiskOp::OpenFolder:
            return "openFolder";
    }
    return "?";
}

// Goes through ioErrorFromErrno() where an errno stands for the kind, the same way the wrappers
// build their own EBADF. NotRegular and Changed have their own makers, and Interrupted is put
// together by hand with its own words. Other leaves the switch and ends as EINVAL.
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
        case IoError::Kind::Changed:
            return changedError();
        case IoError::Kind::Interrupted:
            return IoError{IoError::Kind::Interrupted, EINTR, "Interrupted by a stop"};
        case IoError::Kind::Other:
            break;
    }
    return ioErrorFromErrno(EINVAL);
}

FaultyDisk::FaultyDisk(Disk& inner, FaultPlan plan) : inner_(inner), plan_(std::move(plan)) {}

// Starts a fresh count together with the new plan, under one lock, so no call is counted against a
// mix of the two. The hook is kept.
void FaultyDisk::setPlan(FaultPlan plan) {
    std::lock_guard<std::mutex> lock(mutex_);
    plan_ = std::move(plan);
    counted_ = 0;
    total_ = 0;
    injected_.clear();
}

// Called by the wrappers after fails() has let go of the mutex, which a thread may not lock twice.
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

void FaultyDisk::setHook(Hook hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    hook_ = std::move(hook);
}

// Decides whether this call fails and fills in *error only then. With failAt 3 the first two
// matching calls pass and the third fails; the fourth passes again, or fails like the later ones
// if the plan is persistent. A failAt of 0 or less injects nothing but still counts, so a first
// run can measure how many calls there are to fail in turn.
bool FaultyDisk::fails(DiskOp op, const std::string& path, const std::string& otherPath,
                       IoError* error) {
    Hook hook;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Copied under the lock and called outside it, so the hook may itself use this disk or set
        // another hook without a deadlock.
        hook = hook_;
    }
    // Runs whether the plan covers the op or not, and before the call is counted.
    if (hook) hook(op, path);
    std::lock_guard<std::mutex> lock(mutex_);
    // total_ takes every call that gets here; counted_ below only those that match the plan's ops
    // and where.
    ++total_;
    if (!plan_.ops.has(op)) return false;
    // No where() means every path matches. A rename matches if either of its two paths does; the
    // other calls leave otherPath empty.
    if (plan_.where && !plan_.where(path) && (otherPath.empty() || !plan_.where(otherPath)))
        return false;
    // Taken under the same lock as the tests after it, so two threads can't both get the failing
    // number.
    const int number = ++counted_;
    if (plan_.failAt <= 0 || number < plan_.failAt) return false;
    if (number > plan_.failAt && !plan_.persistent) return false;
    // Only path is recorded: for a rename, the old name.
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

Result<std::unique_ptr<Folder>> FaultyDisk::openFolder(const std::string& path) {
    IoError e;
    // Sees the path as given, trailing slashes and all; the stripped form below is for what is
    // opened from the folder.
    if (fails(DiskOp::OpenFolder, path, {}, &e)) return e;
    auto folder = inner_.openFolder(path);
    if (!folder) return folder.error();
    // Joined paths read as the path operations': "/a" and "b" give "/a/b".
    std::string own = path;
    while (own.size() > 1 && own.back() == '/') own.pop_back();
    // By now "/a//" has become "/a", while "/" keeps its one slash.
    return std::unique_ptr<Folder>(
        std::make_unique<FaultyFolder>(*this, std::move(folder.value()), std::move(own)));
}

}  // namespace qm::testing
