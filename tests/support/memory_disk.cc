/*
 * Keeps a whole disk in memory as a tree of nodes, so that tests can run file work without
 * touching the real one. A path operation calls the hook first, without the lock, then takes the
 * one lock, resolves the path to a node or to the folder that lacks it, checks the kinds and
 * changes the tree through attachChild and detachChild. Open handles share ownership of their
 * nodes, so they go on working after a rename or removal. Set-up helpers work on the same tree but
 * call no hook and do not heed the capacity.
 */
#include "support/memory_disk.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

namespace qm::testing {

// What every node of one disk shares: the lock, the space, the clock, the
// inode numbers and the hook. A file removed while still open keeps its space
// until the last handle goes, as on a real disk.
struct MemoryDisk::Space {
    // One lock for the whole disk: runs with worker threads share it.
    std::recursive_mutex mutex;
    // Data bytes only, holes left out. It can be greater than capacity, since set-up helpers do
    // not ask fits and setCapacity may go below what is used.
    uint64_t used = 0;
    uint64_t capacity = UINT64_MAX;
    // Stands still until setNow moves it; only the change times given by tick go on by themselves.
    FileTime now{1000, 0};
    // The newest change time given out so far, the one tick must pass.
    FileTime lastChange;
    uint64_t opens = 0;  // files opened for reading
    uint64_t nextInode = 1;
    // Never goes back to false. It makes rename search the whole moving folder, which is needless
    // while each folder has a single path.
    bool bindMounts = false;  // some folder is shown at two paths
    // Shared and const so that callHook can take a copy under the lock and run it after letting
    // go, even if setHook replaces it meanwhile.
    std::shared_ptr<const Hook> hook;

    // Subtracts instead of adding, so a huge n cannot wrap round. The first test keeps capacity -
    // used from wrapping when used is already greater. With capacity 10 and used 8, n = 2 fits and
    // n = 3 does not; with used 12 nothing fits, not even n = 0.
    bool fits(uint64_t n) const { return used <= capacity && n <= capacity - used; }
    // A change time later than every one given before: a change is always seen,
    // even while the clock stands still.
    FileTime tick() {
        // With the clock at {1000, 0}, two changes in a row get {1000, 0} or later and then one
        // nanosecond more. A clock set back by setNow does not matter either, as the count then
        // goes on from lastChange.
        FileTime t = now;
        if (t <= lastChange) {
            t = lastChange;
            // Carries into the seconds: after {1000, 999'999'999} comes {1001, 0}, so nsec stays
            // in its valid range.
            if (++t.nsec == 1'000'000'000) {
                t.nsec = 0;
                ++t.sec;
            }
        }
        lastChange = t;
        return t;
    }
};

// One file, folder, link or special file; kind decides which of the fields below mean anything. A
// node knows neither its name nor its parent, as the name is the key in the parent's children.
// That is what lets one node stand under several names.
struct MemoryDisk::Node {
    FileKind kind = FileKind::File;
    std::string bytes;                                      // files, holes as zeros
    // Neighbouring holes are joined by addHole, so there is data between any two entries;
    // dataAfter relies on this.
    std::map<uint64_t, uint64_t> holes;                     // files: start to end, apart
    uint64_t holeBytes = 0;                                 // their total
    std::map<std::string, std::shared_ptr<Node>> children;  // folders, by bytes of names
    std::string target;                                     // links
    FileTime mtime;
    FileTime ctime;
    uint32_t mode = 0644;
    uint64_t inode = 0;
    // Entries that show it: a file's hard links; 0 for a new file not yet
    // placed and for what was removed.
    uint64_t names = 0;
    uint32_t owner = 0, group = 0;
    std::map<std::string, std::string> xattrs;
    std::string pseudo;  // folders: the kernel's file system marked here
    std::shared_ptr<Space> space;

    // Runs when the last owner lets go, be it a folder entry or a handle dropped by a thread that
    // does not hold the lock, so it takes the lock itself. When a caller holds it already, the
    // recursive mutex lets it through. The space must have been set, as makeNode does.
    ~Node() {
        std::lock_guard<std::recursive_mutex> lock(space->mutex);
        space->used -= dataBytes();
    }
    // What the node is charged for: 100 bytes with 40 of them in holes count as 60.
    uint64_t dataBytes() const { return bytes.size() - holeBytes; }
    // Does not ask whether the bytes fit; the write operations call fits first, the set-up helpers
    // do not.
    void append(std::string_view more) {
        std::lock_guard<std::recursive_mutex> lock(space->mutex);
        bytes.append(more);
        space->used += more.size();
    }
    // The zeros are really stored, so reading needs no special case for holes. Length and
    // holeBytes grow by the same n, so dataBytes and with it the space in use stay as they are.
    void appendHole(uint64_t n) {
        // Without this an empty hole, with start equal to end, would get into the map.
        if (n == 0) return;
        const uint64_t start = bytes.size();
        bytes.append(size_t(n), '\0');
        addHole(start, start + n);
    }
    // Holes come in order of their start.
    void addHole(uint64_t start, uint64_t end) {
        // A hole that begins where the last one ends makes that one longer: 0 to 10 followed by 10
        // to 30 leaves the single entry 0 to 30, with holeBytes 30.
        holeBytes += end - start;
        if (!holes.empty() && std::prev(holes.end())->second == start) {
            std::prev(holes.end())->second = end;
            return;
        }
        holes.emplace(start, end);
    }
    void replaceBytes(std::string more) {
        std::lock_guard<std::recursive_mutex> lock(space->mutex);
        // The old charge must go before bytes and holes change, because dataBytes is worked out
        // from both. The new contents count in full, zeros included, as they have no holes.
        space->used -= dataBytes();
        bytes = std::move(more);
        holes.clear();
        holeBytes = 0;
        space->used += bytes.size();
    }
    // Moves the change time only; callers set mtime themselves where contents change. The caller
    // must hold the lock, as tick writes to the shared space.
    void touch() { ctime = space->tick(); }
};

// The outcome of a path walk, one of three: failed with an error; found, with node set; or only
// the last name missing, with node null and parent and name telling where it could be made. Check
// failed first, since the other fields may be half filled then.
struct MemoryDisk::Resolved {
    bool failed = false;
    IoError error;
    std::shared_ptr<Node> node;    // null when the last name is missing
    std::shared_ptr<Node> parent;  // null for the root
    std::string name;              // the last name, in parent
    // The folders walked from the root down to node (or to parent when node is
    // missing), each with its name.
    std::vector<std::pair<std::string, std::shared_ptr<Node>>> stack;
};

namespace {

using Node = MemoryDisk::Node;
using Space = MemoryDisk::Space;
using Lock = std::lock_guard<std::recursive_mutex>;

// Links followed in one whole path, not nested in each other: the 40th is still followed, the 41st
// gives ELOOP. This is what ends a link that points to itself.
constexpr int kMaxLinks = 40;

// Repeated slashes count as one and a leading slash leaves no trace: "/a//b/" gives "a", "b", "."
// and "/" gives nothing. A caller that cares whether the path is absolute must look at its first
// character.
std::deque<std::string> splitPath(const std::string& path) {
    std::deque<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        if (j > i) parts.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    // A trailing slash asks for a folder, as on POSIX.
    if (!path.empty() && path.back() == '/' && !parts.empty()) parts.push_back(".");
    return parts;
}

IoError err(int e) {
    return ioErrorFromErrno(e);
}

// What opening a link, FIFO or the like for reading or appending gives.
IoError notRegular(FileKind kind) {
    // A link gives ELOOP, as an open with O_NOFOLLOW does on POSIX.
    return notRegularError(kind == FileKind::Symlink ? ELOOP : 0);
}

// A name of one entry, as a handle takes it: not empty, no separator, not "."
// or "..".
bool plainName(std::string_view name) {
    // A NUL byte is refused too, since no POSIX file name can hold one.
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// Adds no second slash when the folder is the root: "/" and "a" give "/a".
std::string joinPath(const std::string& folder, std::string_view name) {
    if (!folder.empty() && folder.back() == '/') return folder + std::string(name);
    return folder + "/" + std::string(name);
}

// The path a handle keeps for its folder: as it was opened, without a
// trailing slash.
std::string handlePath(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // The size test above keeps "/" itself whole; "/a//" becomes "/a".
    return path;
}

// One flag for each thread, so while one thread is inside a hook the operations of the others
// still call theirs.
thread_local bool tInHook = false;

// Must be called before the operation takes the lock. The hook may then use the disk, or wait for
// another thread that does, without a deadlock, and what it changes is seen by the operation that
// follows.
void callHook(Space& space, const char* op, const std::string& path) {
    if (tInHook) return;  // what the hook itself does
    std::shared_ptr<const MemoryDisk::Hook> hook;
    {
        Lock lock(space.mutex);
        hook = space.hook;
    }
    if (!hook) return;
    // A guard object rather than two assignments, so the flag is cleared even if the hook throws.
    struct InHook {
        InHook() { tInHook = true; }
        ~InHook() { tInHook = false; }
    } inHook;
    (*hook)(op, path);
}

// The node comes back without a name, names being 0; attachChild gives it one. Until then whoever
// holds the pointer is its only owner.
std::shared_ptr<Node> makeNode(const std::shared_ptr<Space>& space, FileKind kind, FileTime mtime,
                               uint32_t mode) {
    Lock lock(space->mutex);
    auto n = std::make_shared<Node>();
    n->kind = kind;
    n->mtime = mtime;
    n->mode = mode & 07777;
    // Numbers are handed out once and not used again, so a file made anew at an old path can be
    // told from the one before it.
    n->inode = space->nextInode++;
    n->space = space;
    // Has to follow the line that sets space, which touch reads.
    n->touch();
    return n;
}

// The caller must hold the lock. The result is a copy, so later changes to the node do not show in
// it.
FileInfo infoOf(const Node& n) {
    FileInfo info;
    info.kind = n.kind;
    if (n.kind == FileKind::File) info.size = n.bytes.size();
    if (n.kind == FileKind::Symlink) info.size = n.target.size();
    info.mtime = n.mtime;
    info.mode = n.mode;
    info.id = {MemoryDisk::kDevice, n.inode};
    info.ctime = n.ctime;
    if (n.kind == FileKind::Folder) {
        // Its own entry, its "." and every subfolder's "..".
        info.links = 2;
        // Links and files in the folder add nothing: three subfolders and five files give 5 links.
        for (const auto& child : n.children)
            if (child.second->kind == FileKind::Folder) ++info.links;
    } else {
        info.links = n.names;
    }
    info.owner = n.owner;
    info.group = n.group;
    return info;
}

// Every change of a folder's entries goes through these two, so that links
// and change times stay right.
void detachChild(Node& parent, std::map<std::string, std::shared_ptr<Node>>::iterator it) {
    // Takes the node out of the map before the erase, so it is still alive for the lines below. If
    // no other name or handle holds it, it dies at the end of this function and its bytes are
    // given back. The iterator must point at an entry, not at end().
    std::shared_ptr<Node> child = std::move(it->second);
    parent.children.erase(it);
    --child->names;
    child->touch();
    parent.touch();
}

// Replaces whatever has the name, of any kind and with all it holds, so callers that must not
// replace a folder check before. The node is passed by value and so lives on even when it is the
// very entry that is replaced.
void attachChild(Node& parent, const std::string& name, std::shared_ptr<Node> node) {
    auto it = parent.children.find(name);
    // The old entry has to go first, because emplace below does nothing when the key is already
    // there.
    if (it != parent.children.end()) detachChild(parent, it);
    ++node->names;
    node->touch();
    parent.touch();
    parent.children.emplace(name, std::move(node));
}

// Whether target is folder or lies below it.
bool reaches(const Node& folder, const Node* target) {
    if (&folder == target) return true;
    for (const auto& child : folder.children)
        if (child.second->kind == FileKind::Folder && reaches(*child.second, target)) return true;
    return false;
}

// A folder without a name any more (replaced by a rename): nothing can be
// made in it, as in a removed folder.
bool removed(const Node& folder) {
    return folder.names == 0;
}

bool validTime(FileTime t) {
    return t.nsec >= 0 && t.nsec <= 999'999'999;
}

// Holds the node itself, so reading goes on after the file is removed or replaced, and bytes added
// later are seen. Each handle has its own position.
class MemoryInput : public InputFile {
  public:
    MemoryInput(std::shared_ptr<Node> node, std::string path, uint64_t at)
        : node_(std::move(node)), path_(std::move(path)), pos_(at) {}
    Result<size_t> read(void* buf, size_t n) override {
        callHook(*node_->space, "read", path_);
        // Taken after the hook, so a hook that changes the file here changes what this read
        // returns.
        Lock lock(node_->space->mutex);
        size_t take = copyAt(pos_, buf, n);
        // Moves by what was copied, not by what was asked; at the end of the file that is 0, which
        // tells the reader to stop.
        pos_ += take;
        return take;
    }
    Result<size_t> readAt(uint64_t offset, void* buf, size_t n) override {
        callHook(*node_->space, "readAt", path_);
        Lock lock(node_->space->mutex);
        // Leaves pos_ alone, so readAt and read can be mixed on one handle.
        return copyAt(offset, buf, n);
    }
    FileInfo info() override {
        callHook(*node_->space, "info", path_);
        Lock lock(node_->space->mutex);
        return infoOf(*node_);
    }
    // Gives the next stretch of data at or after offset as start and end. With 100 bytes and holes
    // at 0 to 10 and 50 to 60, offset 5 gives {10, 50}, offset 20 gives {20, 50} and offset 55
    // gives {60, 100}.
    Result<std::pair<uint64_t, uint64_t>> dataAfter(uint64_t offset) override {
        callHook(*node_->space, "dataAfter", path_);
        Lock lock(node_->space->mutex);
        const uint64_t size = node_->bytes.size();
        const auto& holes = node_->holes;
        auto next = holes.upper_bound(offset);  // the first hole that starts after offset
        if (next != holes.begin()) {
            auto in = std::prev(next);
            // Next stays right after this jump: holes lie apart, so the following one starts
            // beyond the end of this one and the stretch returned is not empty.
            if (in->second > offset) offset = in->second;  // in a hole: its end
        }
        // No data is left, either because offset was past the end or because a hole reaches to it;
        // both ends are then the size.
        if (offset >= size) return std::pair{size, size};
        return std::pair{offset, next == holes.end() ? size : next->first};
    }
    Result<ExtendedAttributes> extendedAttributes() override {
        callHook(*node_->space, "extendedAttributes", path_);
        Lock lock(node_->space->mutex);
        return ExtendedAttributes(node_->xattrs.begin(), node_->xattrs.end());
    }

  private:
    size_t copyAt(uint64_t offset, void* buf, size_t n) const {
        const std::string& b = node_->bytes;
        // Must come before the subtraction below, which would wrap round for an offset past the
        // end.
        if (offset >= b.size()) return 0;
        // Cuts the request to what is there: with 10 bytes, offset 8 and n = 5, it copies 2.
        size_t take = size_t(std::min<uint64_t>(n, b.size() - offset));
        b.copy(static_cast<char*>(buf), take, size_t(offset));
        return take;
    }

    std::shared_ptr<Node> node_;
    std::string path_;
    uint64_t pos_;
};

// Writes to a file that already has its name in the tree, so others see the contents grow. Bytes
// go to the node's present end, not to a position of this handle, and closing leaves the file in
// place.
class MemoryOutput : public OutputFile {
  public:
    MemoryOutput(std::shared_ptr<Node> node, std::string path)
        : node_(std::move(node)), path_(std::move(path)) {}
    Status write(const void* buf, size_t n) override {
        callHook(*node_->space, "write", path_);
        Lock lock(node_->space->mutex);
        if (closed_) return err(EBADF);
        // Asked before anything changes, so a write goes in whole or not at all.
        if (!node_->space->fits(n)) return err(ENOSPC);
        node_->append(std::string_view(static_cast<const char*>(buf), n));
        // The modification time is the clock as it stands and may repeat; the change time set by
        // touch does not.
        node_->mtime = node_->space->now;
        node_->touch();
        return {};
    }
    Status close() override {
        callHook(*node_->space, "close", path_);
        Lock lock(node_->space->mutex);
        // A second close fails just as a write after close does.
        if (closed_) return err(EBADF);
        closed_ = true;
        return {};
    }

  private:
    std::shared_ptr<Node> node_;
    std::string path_;
    bool closed_ = false;
};

// A file with no name until it is placed; closing it or dropping it drops it.
class MemoryNewFile : public NewFile {
  public:
    MemoryNewFile(std::shared_ptr<Node> folder, std::string folderPath, std::shared_ptr<Node> file)
        : folder_(std::move(folder)), path_(std::move(folderPath)), file_(std::move(file)) {}
    Status write(const void* buf, size_t n) override {
        callHook(space(), "write", path_);
        Lock lock(space().mutex);
        if (!file_) return err(EBADF);
        if (!space().fits(n)) return err(ENOSPC);
        file_->append(std::string_view(static_cast<const char*>(buf), n));
        file_->mtime = space().now;
        file_->touch();
        return {};
    }
    // Does not ask for space, since a hole takes none: it works on a full disk too.
    Status skip(uint64_t n) override {
        callHook(space(), "skip", path_);
        Lock lock(space().mutex);
        if (!file_) return err(EBADF);
        file_->appendHole(n);
        file_->mtime = space().now;
        file_->touch();
        return {};
    }
    Status close() override {
        callHook(space(), "close", path_);
        Lock lock(space().mutex);
        if (!file_) return err(EBADF);
        // The file has no name, so this drops its last owner and the destructor gives the space
        // back. That destructor locks again while this lock is held, one reason the mutex is
        // recursive.
        file_.reset();
        return {};
    }
    // Has to come after the last write or skip, as both set mtime back to the clock.
    Status setTime(FileTime mtime) override {
        callHook(space(), "setTime", path_);
        Lock lock(space().mutex);
        if (!file_) return err(EBADF);
        if (!validTime(mtime)) return err(EINVAL);
        file_->mtime = mtime;
        file_->touch();
        return {};
    }
    Status setMode(uint32_t mode) override {
        callHook(space(), "setMode", path_);
        Lock lock(space().mutex);
        if (!file_) return err(EBADF);
        file_->mode = mode & 01777;  // never setuid or setgid
        file_->touch();
        return {};
    }
    Status setOwner(uint32_t owner, uint32_t group) override {
        callHook(space(), "setOwner", path_);
        Lock lock(space().mutex);
        if (!file_) return err(EBADF);
        file_->owner = owner;
        file_->group = group;
        file_->touch();
        return {};
    }
    Status setExtendedAttributes(const ExtendedAttributes& attributes) override {
        callHook(space(), "setExtendedAttributes", path_);
        Lock lock(space().mutex);
        if (!file_) return err(EBADF);
        // Adds to what is there: a name given again gets the new value, names not given keep
        // theirs.
        for (const auto& [name, value] : attributes) file_->xattrs.insert_or_assign(name, value);
        file_->touch();
        return {};
    }

    // Gives the file its name in one step under the lock, replacing a file, link or special file
    // of that name, so nobody sees it half written under that name. A bad name is refused before
    // the file is let go, so the handle can still be placed under another one.
    Status place(std::string_view name) override {
        callHook(space(), "place", joinPath(path_, name));
        Lock lock(space().mutex);
        if (!plainName(name)) return err(EINVAL);
        if (!file_) return err(EBADF);
        // From here file_ is null, so after a failure below the file is dropped and later calls
        // give EBADF.
        std::shared_ptr<Node> file = std::move(file_);  // closed from here on, placed or not
        if (removed(*folder_)) return err(ENOENT);
        const std::string key(name);
        auto it = folder_->children.find(key);
        if (it != folder_->children.end() && it->second->kind == FileKind::Folder)
            return err(EISDIR);
        attachChild(*folder_, key, std::move(file));
        return {};
    }

    // Like place, but only while the entry still is what the caller saw earlier. Comparison and
    // replacement share one lock, so no other thread can change the entry between them.
    Status replaceIf(std::string_view name, const FileInfo& expected) override {
        callHook(space(), "replaceIf", joinPath(path_, name));
        Lock lock(space().mutex);
        if (!plainName(name)) return err(EINVAL);
        if (!file_) return err(EBADF);
        std::shared_ptr<Node> file = std::move(file_);
        const std::string key(name);
        auto it = folder_->children.find(key);
        // Describes the entry itself: a link is not followed. A missing name is compared as an
        // empty FileInfo.
        const FileInfo there = it == folder_->children.end() ? FileInfo{} : infoOf(*it->second);
        if (!sameFileUnchanged(there, expected)) return changedError();
        if (there.kind == FileKind::Missing) return err(ENOENT);
        if (there.kind == FileKind::Folder) return err(EISDIR);
        attachChild(*folder_, key, std::move(file));
        return {};
    }

  private:
    // Reached through the folder because file_ is null once closed or placed, and the hook and the
    // lock are needed even then.
    Space& space() { return *folder_->space; }

    std::shared_ptr<Node> folder_;
    // The folder's path, as the file has no name yet: hooks for its writes and settings get this
    // one.
    std::string path_;
    std::shared_ptr<Node> file_;  // null once closed or placed
};

// Works on a folder node directly, with no path walk: a name is looked up in children as it is,
// and a link found there is not followed. The handle stays on its folder when that is renamed,
// while path_ keeps what it was opened with.
class MemoryFolder : public Folder {
  public:
    MemoryFolder(std::shared_ptr<Node> node, std::string path, std::string pseudo)
        : node_(std::move(node)), path_(std::move(path)), pseudo_(std::move(pseudo)) {}

    FileInfo info() override {
        callHook(space(), "info", path_);
        Lock lock(space().mutex);
        return infoOf(*node_);
    }
    Result<std::vector<DirEntry>> list() override {
        callHook(space(), "list", path_);
        Lock lock(space().mutex);
        std::vector<DirEntry> entries;
        entries.reserve(node_->children.size());
        for (const auto& [name, child] : node_->children) entries.push_back({name, child->kind});
        return entries;
    }
    FileInfo statAt(std::string_view name) override {
        callHook(space(), "statAt", joinPath(path_, name));
        Lock lock(space().mutex);
        const Node* child = find(name);
        // A missing name and one that is not plain give the same empty FileInfo, with no error to
        // tell them apart.
        return child ? infoOf(*child) : FileInfo{};
    }
    Result<std::unique_ptr<Folder>> openFolder(std::string_view name) override {
        const std::string path = joinPath(path_, name);
        callHook(space(), "openFolder", path);
        Lock lock(space().mutex);
        if (!plainName(name)) return err(EINVAL);
        auto it = node_->children.find(std::string(name));
        if (it == node_->children.end()) return err(ENOENT);
        const std::shared_ptr<Node>& child = it->second;
        switch (child->kind) {
            case FileKind::Folder:
                break;
            case FileKind::File:
                return err(ENOTDIR);
            default:
                // A link gets ELOOP here even if it leads to a folder, unlike in
                // MemoryDisk::openFolder, which follows it.
                return notRegular(child->kind);
        }
        // The child's own mark wins, otherwise the one from above is handed down, so a folder
        // opened step by step knows what it lies in without a way back up.
        return std::unique_ptr<Folder>(std::make_unique<MemoryFolder>(
            child, path, child->pseudo.empty() ? pseudo_ : child->pseudo));
    }
    Result<std::unique_ptr<InputFile>> openFile(std::string_view name) override {
        const std::string path = joinPath(path_, name);
        callHook(space(), "openFile", path);
        Lock lock(space().mutex);
        if (!plainName(name)) return err(EINVAL);
        auto it = node_->children.find(std::string(name));
        if (it == node_->children.end()) return err(ENOENT);
        if (it->second->kind == FileKind::Folder) return err(EISDIR);
        if (it->second->kind != FileKind::File) return notRegular(it->second->kind);
        // Counted only once nothing can refuse the open any more, so failed tries do not show in
        // readOpens.
        ++space().opens;
        return std::unique_ptr<InputFile>(std::make_unique<MemoryInput>(it->second, path, 0));
    }
    Status makeFolder(std::string_view name) override {
        callHook(space(), "makeFolder", joinPath(path_, name));
        Lock lock(space().mutex);
        if (!plainName(name)) return err(EINVAL);
        if (removed(*node_)) return err(ENOENT);
        // Anything of that name is in the way, a link included, wherever it leads.
        if (find(name)) return err(EEXIST);
        attachChild(*node_, std::string(name),
                    makeNode(node_->space, FileKind::Folder, space().now, 0755));
        return {};
    }
    // The file is not entered in the folder, so neither its listing nor its change time shows
    // anything until place or replaceIf.
    Result<std::unique_ptr<NewFile>> createFile(uint32_t mode) override {
        callHook(space(), "createFile", path_);
        Lock lock(space().mutex);
        if (removed(*node_)) return err(ENOENT);
        auto file = makeNode(node_->space, FileKind::File, space().now, mode & 0777);
        return std::unique_ptr<NewFile>(std::make_unique<MemoryNewFile>(node_, path_, file));
    }
    Status removeFile(std::string_view name) override {
        callHook(space(), "removeFile", joinPath(path_, name));
        Lock lock(space().mutex);
        if (!plainName(name)) return err(EINVAL);
        auto it = node_->children.find(std::string(name));
        if (it == node_->children.end()) return err(ENOENT);
        if (it->second->kind == FileKind::Folder) return err(EISDIR);
        // Removes the entry only; handles that are open on the file keep its bytes, which stay
        // counted as used until the last of them goes.
        detachChild(*node_, it);
        return {};
    }
    std::string pseudoFileSystem() override {
        callHook(space(), "pseudoFileSystem", path_);
        // Needs no lock, as pseudo_ does not change after construction. A mark set later does not
        // reach folders already open.
        return pseudo_;
    }

  private:
    Space& space() { return *node_->space; }
    // The pointer is good only while the caller holds the lock, since it does not own the node.
    const Node* find(std::string_view name) const {
        if (!plainName(name)) return nullptr;
        auto it = node_->children.find(std::string(name));
        return it == node_->children.end() ? nullptr : it->second.get();
    }

    std::shared_ptr<Node> node_;
    std::string path_;
    std::string pseudo_;  // of the folder or the nearest one above it, when it was opened
};

}  // namespace

MemoryDisk::MemoryDisk() : space_(std::make_shared<Space>()) {
    root_ = makeNode(space_, FileKind::Folder, space_->now, 0755);
    root_->names = 1;  // never removed
}

// Walks the path with a queue of names still to do and a stack of folders passed. With "l" in "/a"
// pointing to "../c", the path "/a/l/b" comes to "l", puts "..", "c" in front of "b", steps back
// out of "a" and ends at "/c/b". With followLast false, a link at the very end is the result
// itself. The caller must hold the lock.
MemoryDisk::Resolved MemoryDisk::resolve(const std::string& path, bool followLast) const {
    Resolved r;
    auto fail = [&r](int e) {
        r.failed = true;
        r.error = err(e);
        return r;
    };
    if (path.empty()) return fail(ENOENT);
    if (path.find('\0') != std::string::npos) return fail(EINVAL);  // as RealDisk: names nothing
    std::deque<std::string> queue = splitPath(path);
    // The walk starts at the root for relative paths as well; there is no working folder.
    r.stack.push_back({"", root_});
    int links = 0;
    while (!queue.empty()) {
        std::string c = std::move(queue.front());
        queue.pop_front();
        if (c == ".") {
            // This is where a trailing slash on a file fails, as splitPath turns "/f/" into "f"
            // and ".".
            if (r.stack.back().second->kind != FileKind::Folder) return fail(ENOTDIR);
            continue;
        }
        if (c == "..") {
            // At the root ".." stays there. Elsewhere it goes back the way the walk came, so under
            // a bind mount it leads to the folder that shows it.
            if (r.stack.size() > 1) r.stack.pop_back();
            continue;
        }
        const Node& cur = *r.stack.back().second;
        if (cur.kind != FileKind::Folder) return fail(ENOTDIR);
        auto it = cur.children.find(c);
        if (it == cur.children.end()) {
            // Only the last name may be missing; with names still to come there is no folder to
            // look in.
            if (!queue.empty()) return fail(ENOENT);
            r.parent = r.stack.back().second;
            r.name = std::move(c);
            return r;
        }
        const std::shared_ptr<Node>& child = it->second;
        // A link with more names behind it is followed in any case. The "." from a trailing slash
        // counts as one, so "/l/" leads to the target even with followLast false.
        if (child->kind == FileKind::Symlink && (!queue.empty() || followLast)) {
            if (++links > kMaxLinks) return fail(ELOOP);
            if (child->target.empty()) return fail(ENOENT);
            std::deque<std::string> parts = splitPath(child->target);
            // In front of the names left over, because these are to be looked up in what the link
            // leads to.
            queue.insert(queue.begin(), parts.begin(), parts.end());
            // An absolute target starts again from the root alone. A relative one goes on from the
            // folder that holds the link, since the link itself was never put on the stack.
            if (child->target[0] == '/') r.stack.resize(1);
            continue;
        }
        r.stack.push_back({c, child});
    }
    r.node = r.stack.back().second;
    // For the root, parent stays null and name empty; rename tells by this that it must refuse.
    if (r.stack.size() > 1) {
        r.parent = r.stack[r.stack.size() - 2].second;
        r.name = r.stack.back().first;
    }
    return r;
}

// Set-up paths are taken as written: missing folders on the way are made.
std::shared_ptr<MemoryDisk::Node> MemoryDisk::setupParent(const std::string& path,
                                                          std::string* name) {
    Lock lock(space_->mutex);
    // The "." that splitPath adds for a trailing slash is dropped, so "/a/b/" sets up "b".
    std::deque<std::string> parts = splitPath(path);
    while (!parts.empty() && parts.back() == ".") parts.pop_back();
    if (parts.empty()) {
        // ADD_FAILURE marks the test as failed but goes on, so callers have to check for null and
        // return.
        ADD_FAILURE() << "MemoryDisk: no name in set-up path \"" << path << "\"";
        return nullptr;
    }
    *name = parts.back();
    parts.pop_back();
    std::shared_ptr<Node> cur = root_;
    for (const std::string& c : parts) {
        auto it = cur->children.find(c);
        if (it == cur->children.end()) {
            attachChild(*cur, c, makeNode(space_, FileKind::Folder, space_->now, 0755));
            it = cur->children.find(c);
        }
        // Links are not followed here: one on the way is reported like any other entry that is not
        // a folder.
        if (it->second->kind != FileKind::Folder) {
            ADD_FAILURE() << "MemoryDisk: \"" << c << "\" in \"" << path << "\" is not a folder";
            return nullptr;
        }
        cur = it->second;
    }
    return cur;
}

// Finds an existing node for a set-up helper, whose name goes into the failure message. A link at
// the end is returned itself, so a helper changes the link and not what it points to.
std::shared_ptr<MemoryDisk::Node> MemoryDisk::setupNode(const std::string& path,
                                                        const char* helper) const {
    Lock lock(space_->mutex);
    Resolved r = resolve(path, false);
    if (r.failed || !r.node) {
        ADD_FAILURE() << "MemoryDisk::" << helper << ": nothing at \"" << path << "\"";
        return nullptr;
    }
    return r.node;
}

// Puts a new node at path and replaces what was there, so the inode number is new; rewriteFile is
// the one that keeps the node.
void MemoryDisk::addFile(const std::string& path, std::string bytes, FileTime mtime,
                         uint32_t mode) {
    Lock lock(space_->mutex);
    std::string name;
    auto parent = setupParent(path, &name);
    if (!parent) return;
    auto n = makeNode(space_, FileKind::File, mtime, mode);
    n->append(bytes);
    attachChild(*parent, name, std::move(n));
}

void MemoryDisk::addFolder(const std::string& path) {
    Lock lock(space_->mutex);
    std::string name;
    auto parent = setupParent(path, &name);
    if (!parent) return;
    // A folder already there stays as it is, with its contents; anything else of that name is
    // replaced.
    auto it = parent->children.find(name);
    if (it == parent->children.end() || it->second->kind != FileKind::Folder)
        attachChild(*parent, name, makeNode(space_, FileKind::Folder, space_->now, 0755));
}

void MemoryDisk::addSymlink(const std::string& path, std::string target) {
    Lock lock(space_->mutex);
    std::string name;
    auto parent = setupParent(path, &name);
    if (!parent) return;
    auto n = makeNode(space_, FileKind::Symlink, space_->now, 0777);
    // The target is not looked up, so links that lead nowhere or in circles can be set up.
    n->target = std::move(target);
    attachChild(*parent, name, std::move(n));
}

void MemoryDisk::addSpecial(const std::string& path) {
    Lock lock(space_->mutex);
    std::string name;
    auto parent = setupParent(path, &name);
    if (!parent) return;
    attachChild(*parent, name, makeNode(space_, FileKind::Special, space_->now, 0644));
}

// Pieces may come in any order; what they leave uncovered becomes holes. With size 100, 5 bytes at
// 10 and 10 bytes at 40, the holes are 0 to 10, 15 to 40 and 50 to 100, and 15 bytes count as
// used.
void MemoryDisk::addSparseFile(const std::string& path, uint64_t size,
                               const std::vector<std::pair<uint64_t, std::string>>& pieces,
                               FileTime mtime, uint32_t mode) {
    Lock lock(space_->mutex);
    std::string name;
    auto parent = setupParent(path, &name);
    if (!parent) return;
    auto n = makeNode(space_, FileKind::File, mtime, mode);
    std::vector<std::pair<uint64_t, std::string>> sorted = pieces;
    // addHole needs its holes in order of their start, so the pieces must be walked in order too.
    std::sort(sorted.begin(), sorted.end());
    n->bytes.assign(size_t(size), '\0');
    uint64_t covered = 0;  // data or hole up to here
    for (const auto& [at, bytes] : sorted) {
        if (bytes.empty()) continue;
        // Asked in this form because at + bytes.size() could wrap round for a huge at; the first
        // half keeps size - at from doing so.
        if (at > size || bytes.size() > size - at) {
            ADD_FAILURE() << "MemoryDisk::addSparseFile: a piece at " << at << " ends past "
                          << size;
            return;
        }
        n->bytes.replace(size_t(at), bytes.size(), bytes);
        if (at > covered) n->addHole(covered, at);
        // The larger of the two, for pieces that overlap: after 20 bytes at 0, a piece of 3 bytes
        // at 5 must not bring covered back to 8.
        covered = std::max<uint64_t>(covered, at + bytes.size());
    }
    if (covered < size) n->addHole(covered, size);
    // Charged here in one go, because the bytes were put in directly and not through append.
    space_->used += n->dataBytes();
    attachChild(*parent, name, std::move(n));
}

void MemoryDisk::addHardLink(const std::string& existing, const std::string& newPath) {
    Lock lock(space_->mutex);
    auto node = setupNode(existing, "addHardLink");
    if (!node) return;
    if (node->kind == FileKind::Folder) {
        ADD_FAILURE() << "MemoryDisk::addHardLink: \"" << existing
                      << "\" is a folder (addBindMount shows a folder twice)";
        return;
    }
    std::string name;
    auto parent = setupParent(newPath, &name);
    if (!parent) return;
    // Both names now share one node: a change of contents, mode or owner through one shows at the
    // other, and the link count goes up by one.
    attachChild(*parent, name, std::move(node));
}

void MemoryDisk::addBindMount(const std::string& existing, const std::string& newPath) {
    Lock lock(space_->mutex);
    // Unlike addHardLink, follows a link at existing, since a folder is what is wanted.
    Resolved r = resolve(existing, true);
    if (r.failed || !r.node || r.node->kind != FileKind::Folder) {
        ADD_FAILURE() << "MemoryDisk::addBindMount: \"" << existing << "\" is not a folder";
        return;
    }
    std::string name;
    auto parent = setupParent(newPath, &name);
    if (!parent) return;
    // A folder inside itself would make walks such as dump and reaches run without end, and nodes
    // that own each other would never be freed.
    if (reaches(*r.node, parent.get())) {
        ADD_FAILURE() << "MemoryDisk::addBindMount: \"" << newPath << "\" lies in \"" << existing
                      << "\": the tree would hold itself";
        return;
    }
    space_->bindMounts = true;
    attachChild(*parent, name, r.node);
}

void MemoryDisk::rewriteFile(const std::string& path, std::string bytes) {
    Lock lock(space_->mutex);
    auto node = setupNode(path, "rewriteFile");
    if (!node) return;
    if (node->kind != FileKind::File) {
        ADD_FAILURE() << "MemoryDisk::rewriteFile: \"" << path << "\" is not a file";
        return;
    }
    // Changes the node in place, so the inode, mode and hard links stay, and handles already open
    // read the new bytes.
    node->replaceBytes(std::move(bytes));
    node->mtime = space_->now;
    node->touch();
}

void MemoryDisk::setOwner(const std::string& path, uint32_t owner, uint32_t group) {
    Lock lock(space_->mutex);
    auto node = setupNode(path, "setOwner");
    if (!node) return;
    node->owner = owner;
    node->group = group;
    node->touch();
}

void MemoryDisk::setXattr(const std::string& path, const std::string& name, std::string value) {
    Lock lock(space_->mutex);
    auto node = setupNode(path, "setXattr");
    if (!node) return;
    node->xattrs.insert_or_assign(name, std::move(value));
    node->touch();
}

void MemoryDisk::markPseudo(const std::string& path, std::string fileSystem) {
    Lock lock(space_->mutex);
    Resolved r = resolve(path, true);
    if (r.failed || !r.node || r.node->kind != FileKind::Folder) {
        ADD_FAILURE() << "MemoryDisk::markPseudo: \"" << path << "\" is not a folder";
        return;
    }
    // Only this folder is marked; folders below take the mark over when they are opened. The
    // change time does not move.
    r.node->pseudo = std::move(fileSystem);
}

// A link counts as there even when its target is missing, as the last link is not followed.
bool MemoryDisk::has(const std::string& path) const {
    Lock lock(space_->mutex);
    Resolved r = resolve(path, false);
    return !r.failed && r.node;
}

std::string MemoryDisk::contents(const std::string& path) const {
    Lock lock(space_->mutex);
    Resolved r = resolve(path, false);
    // A missing file and an empty one both give an empty string; ask has to tell them apart.
    if (r.failed || !r.node || r.node->kind != FileKind::File) return "";
    return r.node->bytes;
}

std::vector<std::pair<uint64_t, uint64_t>> MemoryDisk::holes(const std::string& path) const {
    Lock lock(space_->mutex);
    Resolved r = resolve(path, false);
    if (r.failed || !r.node || r.node->kind != FileKind::File) return {};
    return {r.node->holes.begin(), r.node->holes.end()};
}

ExtendedAttributes MemoryDisk::xattrs(const std::string& path) const {
    Lock lock(space_->mutex);
    Resolved r = resolve(path, false);
    if (r.failed || !r.node) return {};
    return ExtendedAttributes(r.node->xattrs.begin(), r.node->xattrs.end());
}

// Lists the tree below root as text, one entry to a line, with the contents of a folder right
// after it: "d a/", "f a/b", "l a/c -> b". Names come in byte order, so two trees can be compared
// as strings. Times, modes and contents are not shown.
std::string MemoryDisk::dump(const std::string& root) const {
    Lock lock(space_->mutex);
    Resolved r = resolve(root, true);
    if (r.failed || !r.node || r.node->kind != FileKind::Folder) return "";
    std::string out;
    // A lambda cannot call itself by name, so it gets itself as its first argument.
    auto walk = [&out](auto& self, const Node& folder, const std::string& prefix) -> void {
        for (const auto& [name, child] : folder.children) {
            std::string rel = prefix + name;
            switch (child->kind) {
                case FileKind::Folder:
                    out += "d " + rel + "/\n";
                    self(self, *child, rel + "/");
                    break;
                case FileKind::File:
                    out += "f " + rel + "\n";
                    break;
                case FileKind::Symlink:
                    out += "l " + rel + " -> " + child->target + "\n";
                    break;
                default:
                    out += "s " + rel + "\n";
                    break;
            }
        }
    };
    walk(walk, *r.node, "");
    return out;
}

void MemoryDisk::setCapacity(uint64_t bytes) {
    Lock lock(space_->mutex);
    // May be less than what is in use: nothing is cut off, but writes fail until enough has been
    // freed.
    space_->capacity = bytes;
}

uint64_t MemoryDisk::readOpens() const {
    Lock lock(space_->mutex);
    // Counts opens by openRead, openReadAt and Folder::openFile; readWholeFile is not among them.
    return space_->opens;
}

uint64_t MemoryDisk::usedBytes() const {
    Lock lock(space_->mutex);
    return space_->used;
}

void MemoryDisk::setNow(FileTime now) {
    Lock lock(space_->mutex);
    space_->now = now;
}

void MemoryDisk::setHook(Hook hook) {
    Lock lock(space_->mutex);
    // An empty function becomes null, so that callHook has just the pointer to test.
    space_->hook = hook ? std::make_shared<const Hook>(std::move(hook)) : nullptr;
}

FileInfo MemoryDisk::stat(const std::string& path) {
    callHook(*space_, "stat", path);
    Lock lock(space_->mutex);
    Resolved r = resolve(path, true);
    // Every failure looks the same to the caller, be it a missing name, a loop of links or a file
    // used as a folder.
    if (r.failed || !r.node) return {};
    return infoOf(*r.node);
}

FileInfo MemoryDisk::lstat(const std::string& path) {
    callHook(*space_, "lstat", path);
    Lock lock(space_->mutex);
    Resolved r = resolve(path, false);
    if (r.failed || !r.node) return {};
    return infoOf(*r.node);
}

Result<std::vector<DirEntry>> MemoryDisk::list(const std::string& path) {
    callHook(*space_, "list", path);
    Lock lock(space_->mutex);
    Resolved r = resolve(path, true);
    if (r.failed) return r.error;
    if (!r.node) return err(ENOENT);
    if (r.node->kind != FileKind::Folder) return err(ENOTDIR);
    std::vector<DirEntry> entries;
    entries.reserve(r.node->children.size());
    // Entries come in byte order of their names, and a link is listed as a link, not as what it
    // leads to.
    for (const auto& [name, child] : r.node->children) entries.push_back({name, child->kind});
    return entries;
}

Result<std::unique_ptr<InputFile>> MemoryDisk::openRead(const std::string& path) {
    callHook(*space_, "openRead", path);
    return openInput(path, 0);
}

Result<std::unique_ptr<InputFile>> MemoryDisk::openReadAt(const std::string& path,
                                                          uint64_t offset) {
    callHook(*space_, "openReadAt", path);
    // An offset past the end is accepted; the first read then returns 0.
    return openInput(path, offset);
}

Result<std::unique_ptr<InputFile>> MemoryDisk::openInput(const std::string& path, uint64_t offset) {
    Lock lock(space_->mutex);
    // A link at the end is refused further down, but links among the folders before it are
    // followed.
    Resolved r = resolve(path, false);
    if (r.failed) return r.error;
    if (!r.node) return err(ENOENT);
    if (r.node->kind == FileKind::Folder) return err(EISDIR);
    if (r.node->kind != FileKind::File) return notRegular(r.node->kind);
    ++space_->opens;
    return std::unique_ptr<InputFile>(std::make_unique<MemoryInput>(r.node, path, offset));
}

Result<std::unique_ptr<OutputFile>> MemoryDisk::createNew(const std::string& path, uint32_t mode) {
    callHook(*space_, "createNew", path);
    Lock lock(space_->mutex);
    Resolved r = resolve(path, false);
    if (r.failed) return r.error;
    // A link of that name is in the way even when it leads nowhere, as with O_EXCL on POSIX. When
    // node is null here, parent is set.
    if (r.node) return err(EEXIST);
    if (removed(*r.parent)) return err(ENOENT);
    auto n = makeNode(space_, FileKind::File, space_->now, mode);
    // The name is there from the start and the file is empty until the first write, unlike a file
    // from Folder::createFile.
    attachChild(*r.parent, r.name, n);
    return std::unique_ptr<OutputFile>(std::make_unique<MemoryOutput>(n, path));
}

Status MemoryDisk::makeFolder(const std::string& path) {
    callHook(*space_, "makeFolder", path);
    Lock lock(space_->mutex);
    Resolved r = resolve(path, false);
    if (r.failed) return r.error;
    if (r.node) return err(EEXIST);
    if (removed(*r.parent)) return err(ENOENT);
    attachChild(*r.parent, r.name, makeNode(space_, FileKind::Folder, space_->now, 0755));
    return {};
}

Status MemoryDisk::removeFile(const std::string& path) {
    callHook(*space_, "removeFile", path);
    Lock lock(space_->mutex);
    Resolved r = resolve(path, false);
    if (r.failed) return r.error;
    if (!r.node) return err(ENOENT);
    // Turns away the root as well, whose parent is null and could not be used below.
    if (r.node->kind == FileKind::Folder) return err(EISDIR);
    // The entry is sure to be found: resolve has just seen it there and the lock has been held
    // since.
    detachChild(*r.parent, r.parent->children.find(r.name));
    return {};
}

// Makes all its checks before the first change, so a refused rename leaves the tree as it was.
// Links at the end of either path are taken as themselves, and the hook is told only the old path.
Status MemoryDisk::rename(const std::string& from, const std::string& to) {
    callHook(*space_, "rename", from);
    Lock lock(space_->mutex);
    Resolved f = resolve(from, false);
    if (f.failed) return f.error;
    if (!f.node) return err(ENOENT);
    if (!f.parent) return err(EBUSY);
    Resolved t = resolve(to, false);
    if (t.failed) return t.error;
    // As POSIX has it: with two hard links of one file, both names stay.
    if (t.node == f.node) return {};  // one file, or two names of it: nothing to do
    if (!t.parent) return err(EBUSY);
    if (f.node->kind == FileKind::Folder) {
        // The stack holds the folders on the way to the target: for "/a" to "/a/b/c" it has "a" in
        // it, so the move is refused.
        for (const auto& step : t.stack)
            if (step.second == f.node) return err(EINVAL);  // into its own subtree
        // With bind mounts the path alone does not tell. If "/a/x" is also shown at "/m", moving
        // "/a" to "/m/y" passes no "a" on the way and would still put it inside itself.
        if (space_->bindMounts && reaches(*f.node, t.parent.get())) return err(EINVAL);
        if (t.node && t.node->kind != FileKind::Folder) return err(ENOTDIR);
        // A folder may take the place of an empty folder only.
        if (t.node && !t.node->children.empty()) return err(ENOTEMPTY);
    } else if (t.node && t.node->kind == FileKind::Folder) {
        return err(EISDIR);
    }
    if (removed(*t.parent)) return err(ENOENT);
    std::shared_ptr<Node> moving = f.node;
    // Detached first and then attached, so the count of names ends where it began, and what had
    // the new name is dropped by attachChild.
    detachChild(*f.parent, f.parent->children.find(f.name));
    attachChild(*t.parent, t.name, std::move(moving));
    return {};
}

Status MemoryDisk::setTimeAndMode(const std::string& path, FileTime mtime, uint32_t mode) {
    callHook(*space_, "setTimeAndMode", path);
    Lock lock(space_->mutex);
    if (!validTime(mtime)) return err(EINVAL);
    Resolved r = resolve(path, false);
    if (r.failed) return r.error;
    if (!r.node) return err(ENOENT);
    r.node->mtime = mtime;
    // The mode of a link is left alone, while its time is set.
    if (r.node->kind != FileKind::Symlink) r.node->mode = mode & 07777;
    r.node->touch();
    return {};
}

Status MemoryDisk::appendToFile(const std::string& path, std::string_view bytes) {
    callHook(*space_, "appendToFile", path);
    Lock lock(space_->mutex);
    Resolved r = resolve(path, false);
    if (r.failed) return r.error;
    std::shared_ptr<Node> n = r.node;
    if (n && n->kind == FileKind::Folder) return err(EISDIR);
    if (n && n->kind != FileKind::File) return notRegular(n->kind);
    // Asked before the file is made, so a full disk does not leave a new empty file behind.
    if (!space_->fits(bytes.size())) return err(ENOSPC);
    if (!n) {
        if (removed(*r.parent)) return err(ENOENT);
        n = makeNode(space_, FileKind::File, space_->now, 0600);  // as the real disk makes the log
        attachChild(*r.parent, r.name, n);
    }
    n->append(bytes);
    n->mtime = space_->now;
    n->touch();
    return {};
}

Result<std::string> MemoryDisk::readWholeFile(const std::string& path) {
    callHook(*space_, "readWholeFile", path);
    Lock lock(space_->mutex);
    Resolved r = resolve(path, false);
    if (r.failed) return r.error;
    if (!r.node) return err(ENOENT);
    if (r.node->kind == FileKind::Folder) return err(EISDIR);
    if (r.node->kind != FileKind::File) return notRegular(r.node->kind);
    return r.node->bytes;
}

Result<uint64_t> MemoryDisk::bytesInUse(const std::string& path) {
    callHook(*space_, "bytesInUse", path);
    Lock lock(space_->mutex);
    Resolved r = resolve(path, true);
    if (r.failed) return r.error;
    if (!r.node) return err(ENOENT);
    // The figure is for the whole disk, whatever the path, which only has to exist. Holes are left
    // out; files removed but still open are in it.
    return space_->used;
}

Result<std::string> MemoryDisk::canonical(const std::string& path) {
    callHook(*space_, "canonical", path);
    Lock lock(space_->mutex);
    Resolved r = resolve(path, true);
    if (r.failed) return r.error;
    if (!r.node) return err(ENOENT);
    if (r.stack.size() == 1) return std::string("/");
    std::string out;
    // The stack has links and ".." worked out already, so its names make up the path. Entry 0 is
    // the root with its empty name, which is why the loop starts at 1 and a stack of one is "/".
    for (size_t i = 1; i < r.stack.size(); ++i) out += "/" + r.stack[i].first;
    return out;
}

Result<std::unique_ptr<Folder>> MemoryDisk::openFolder(const std::string& path) {
    callHook(*space_, "openFolder", path);
    Lock lock(space_->mutex);
    // Has to come before resolve, which would give ENOENT for an empty path.
    if (path.empty()) return err(EINVAL);  // as RealDisk
    Resolved r = resolve(path, true);
    if (r.failed) return r.error;
    if (!r.node) return err(ENOENT);
    if (r.node->kind != FileKind::Folder) return err(ENOTDIR);
    std::string pseudo;
    // Goes from the folder itself up to the root and stops at the first mark, so the nearest one
    // counts. It follows the way the path was walked, so a folder shown at two places can get
    // different marks.
    for (auto step = r.stack.rbegin(); step != r.stack.rend() && pseudo.empty(); ++step)
        pseudo = step->second->pseudo;
    return std::unique_ptr<Folder>(
        std::make_unique<MemoryFolder>(r.node, handlePath(path), std::move(pseudo)));
}

}  // namespace qm::testing
