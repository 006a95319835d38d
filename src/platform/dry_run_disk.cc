/*
 * Lets a run go through its file operations without changing the real files: reads reach an inner
 * disk, while changes are remembered in memory and laid over what that disk reports. Changes in a
 * real folder are kept in an Overlay under the folder's id; folders made in the run are trees of
 * Nodes. A path call first resolves its path with locate, looks at what is there, and then takes
 * the lock to record the change. A DryFolder does the same from an open folder, one name at a
 * time. One State, shared by the disk and the folders and files it hands out, holds the overlays,
 * lock and counters.
 */
#include "platform/dry_run_disk.h"

#include <errno.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <vector>

#include "platform/clock.h"

namespace qm {

namespace {

// A folder or file that exists only in memory.
struct Node {
    // A node stands for its entry completely: once a lookup finds one, the inner disk is no longer
    // asked about that name, so size, times, mode and owner must all be filled in here.
    FileKind kind = FileKind::File;
    uint64_t size = 0;
    FileTime mtime, ctime;
    uint32_t mode = 0644;
    FileId id;
    uint64_t links = 1;
    uint32_t owner = 0, group = 0;
    std::map<std::string, std::shared_ptr<Node>> children;  // folders, by bytes of names
    std::string realPath;  // a real file renamed here: read from there
    bool kept = false;     // bytes holds all of the file
    std::string bytes;
};
using NodePtr = std::shared_ptr<Node>;

// What was done in one real folder, known by its id whatever path reaches it.
struct Overlay {
    // A name may stand in both sets. Adding an entry leaves an earlier removal in hidden, and
    // lookup asks added first.
    std::map<std::string, NodePtr> added;  // in front of the real entry of that name
    std::set<std::string> hidden;          // real entries removed
};

// A folder, real or virtual.
struct Spot {
    // Two kinds of real spot exist: one with a handle, used by open folders, and one with only
    // realPath and id, made while walking a path. A virtual spot has virt set and no id, because
    // its entries live in the node and need no overlay.
    std::shared_ptr<Folder> handle;  // a real folder opened as a handle; else null
    std::string realPath;  // the real folder's path, or the nearest real one above a virtual one
    FileId id;             // a real folder's: the key of its overlay
    NodePtr virt;          // a virtual folder; null for a real one
    std::string tail;      // a virtual folder's names below realPath, "b/c"
};

enum class Seen { Virtual, Missing, Real };  // Real: as the inner disk has it
struct Entry {
    // A default Entry thus means that nothing was remembered about the name and the inner disk has
    // to be asked.
    Seen seen = Seen::Real;
    NodePtr node;
};

// Accepts exactly one component of a path: "a.txt" passes, while "", "..", "a/b" and a name with a
// zero byte do not. This keeps a call on an open folder from reaching outside it by name.
bool plainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// Either side may be empty, which the tail of a virtual folder relies on: "" and "b" give "b",
// then "b" and "c" give "b/c". A folder of "/" gets no second slash.
std::string joinPath(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    if (name.empty()) return folder;
    if (folder.back() == '/') return folder + std::string(name);
    return folder + "/" + std::string(name);
}

bool validTime(FileTime t) {
    return t.nsec >= 0 && t.nsec <= 999'999'999;
}

IoError err(int e) {
    return ioErrorFromErrno(e);
}

// A link carries ELOOP as its error number; other special kinds have no matching one and carry 0.
IoError notRegular(FileKind kind) {
    return notRegularError(kind == FileKind::Symlink ? ELOOP : 0);
}

IoError unwrittenError() {
    return IoError{IoError::Kind::Other, 0, "Not written: a dry run keeps no contents"};
}

// The bytes of a virtual file as they were when it was opened.
class KeptInput : public InputFile {
  public:
    // The bytes are a copy of their own, so later writes to the node, or its removal, don't reach
    // a reader already open. A start position past the end is allowed and reads as the end of the
    // file.
    KeptInput(std::string bytes, FileInfo info, uint64_t at)
        : bytes_(std::move(bytes)), info_(info), pos_(at) {}
    Result<size_t> read(void* buf, size_t n) override {
        const size_t take = copyAt(pos_, buf, n);
        pos_ += take;
        return take;
    }
    Result<size_t> readAt(uint64_t offset, void* buf, size_t n) override {
        return copyAt(offset, buf, n);
    }
    FileInfo info() override { return info_; }

  private:
    size_t copyAt(uint64_t offset, void* buf, size_t n) const {
        // Must come before the subtraction below, which would wrap round for an offset past the
        // end. With 10 bytes kept, offset 8 and n of 5 give 2 bytes.
        if (offset >= bytes_.size()) return 0;
        const size_t take = size_t(std::min<uint64_t>(n, bytes_.size() - offset));
        bytes_.copy(static_cast<char*>(buf), take, size_t(offset));
        return take;
    }

    std::string bytes_;
    FileInfo info_;
    uint64_t pos_;
};

}  // namespace

// Where a path leads: the folder that holds its last name, and what is there.
struct Located {
    // When failed is set, only error counts, and callers test it before they use the rest. The
    // entry is what was remembered at the moment of the walk, so code that goes on to create
    // something looks it up again under the unique lock.
    bool failed = false;
    IoError error;
    Spot parent;
    std::string name;  // empty when the path is the folder parent itself
    Entry entry;
    // rename compares these nodes with the folder being moved, to refuse a move into its own
    // subtree.
    std::vector<NodePtr> chain;  // the virtual folders on the way, parent's included
    std::string full() const { return joinPath(parent.realPath, name); }
};

struct DryRunDisk::State {
    State(Disk& d, Clock* c) : inner(d), clock(c) {}

    // Held by reference, so the inner disk has to outlive this state.
    Disk& inner;
    Clock* clock;
    SystemClock systemClock;
    // Guards the virtual entries; the inner disk is called outside it.
    mutable std::shared_mutex mutex;
    std::map<FileId, Overlay> overlays;
    uint64_t nextInode = 1;
    FileTime lastChange;
    // Set by put and drop and never cleared. While it is false the path calls that only read go
    // straight to the inner disk without walking the path. It is atomic because they test it
    // without the lock.
    std::atomic<bool> touched{false};  // anything remembered yet
    std::atomic<uint64_t> bytes{0}, files{0}, folders{0};

    using Shared = std::shared_lock<std::shared_mutex>;
    using Unique = std::unique_lock<std::shared_mutex>;

    FileTime now() { return clock ? clock->now() : systemClock.now(); }

    // A change time later than every one given before (lock held).
    FileTime tick() {
        // Two changes within one clock reading still get different times, so sameFileUnchanged can
        // tell them apart when size and modification time agree. If the last time was 5 s and
        // 999999999 ns and the clock has not moved on, the result is 6 s and 0 ns.
        FileTime t = now();
        if (t <= lastChange) {
            t = lastChange;
            if (++t.nsec == 1'000'000'000) {
                t.nsec = 0;
                ++t.sec;
            }
        }
        lastChange = t;
        return t;
    }

    // A new virtual node (lock held).
    NodePtr newNode(FileKind kind, uint32_t mode) {
        auto n = std::make_shared<Node>();
        n->kind = kind;
        n->mode = mode;
        // The counter only goes up, so an id is not given twice in a run, even after its node is
        // gone.
        n->id = {kDevice, nextInode++};
        n->mtime = now();
        n->ctime = tick();
        return n;
    }

    // Lock held, shared at least.
    static FileInfo infoOf(const Node& n) {
        FileInfo info;
        info.kind = n.kind;
        info.size = n.kind == FileKind::Folder ? 0 : n.size;
        info.mtime = n.mtime;
        info.mode = n.mode;
        info.id = n.id;
        info.ctime = n.ctime;
        info.links = n.links;
        if (n.kind == FileKind::Folder) {
            // Counts links as Unix file systems traditionally do: one for the folder's name, one
            // for its own "." and one for the ".." of each subfolder. Three subfolders give 5.
            info.links = 2;
            for (const auto& child : n.children)
                if (child.second->kind == FileKind::Folder) ++info.links;
        }
        info.owner = n.owner;
        info.group = n.group;
        return info;
    }

    FileInfo infoOfNode(const NodePtr& n) const {
        Shared lock(mutex);
        return infoOf(*n);
    }

    // Lock held, shared at least.
    Entry lookup(const Spot& spot, const std::string& name) const {
        // A virtual folder has nothing real behind it, so a name not among its children is surely
        // missing. In a real folder the absence of a record only means that the inner disk must
        // answer.
        if (spot.virt) {
            auto it = spot.virt->children.find(name);
            if (it == spot.virt->children.end()) return {Seen::Missing, nullptr};
            return {Seen::Virtual, it->second};
        }
        auto o = overlays.find(spot.id);
        if (o == overlays.end()) return {};
        // Added comes before hidden: a file removed and then made again is in both, and must be
        // seen.
        if (auto it = o->second.added.find(name); it != o->second.added.end())
            return {Seen::Virtual, it->second};
        if (o->second.hidden.count(name)) return {Seen::Missing, nullptr};
        return {};
    }

    Entry lookupShared(const Spot& spot, const std::string& name) const {
        Shared lock(mutex);
        return lookup(spot, name);
    }

    // A folder's entries changed, as its times tell (lock held, unique).
    void touchFolder(Node& folder) {
        folder.mtime = now();
        folder.ctime = tick();
    }

    // Lock held, unique.
    void put(const Spot& spot, const std::string& name, NodePtr node) {
        // insert_or_assign replaces an entry already there. The replaced node lives on while
        // something still holds it, such as an open output. New folder times are given only to a
        // virtual folder.
        touched = true;
        if (spot.virt) {
            spot.virt->children.insert_or_assign(name, std::move(node));
            touchFolder(*spot.virt);
            return;
        }
        overlays[spot.id].added.insert_or_assign(name, std::move(node));
    }
    void drop(const Spot& spot, const std::string& name) {
        touched = true;
        if (spot.virt) {
            spot.virt->children.erase(name);
            touchFolder(*spot.virt);
            return;
        }
        // The name is hidden even if the entry was a virtual one, since it may have stood in front
        // of a real entry that would otherwise come back into view. Hiding a name with nothing
        // real behind it has no effect.
        Overlay& o = overlays[spot.id];
        o.added.erase(name);
        o.hidden.insert(name);
    }

    // What the entry name of a folder is, itself; Missing when nothing is.
    FileInfo entryInfo(const Spot& spot, const std::string& name) {
        // The lookup releases the lock before the inner disk is asked, so slow file access doesn't
        // hold up other threads. An open folder is asked through its handle, which still reaches
        // the same folder after a rename.
        Entry e = lookupShared(spot, name);
        if (e.seen == Seen::Virtual) return infoOfNode(e.node);
        if (e.seen == Seen::Missing) return {};
        if (spot.handle) return spot.handle->statAt(name);
        return inner.lstat(joinPath(spot.realPath, name));
    }

    // Adds node as name in spot; with exclusive, fails when a virtual entry
    // came there meanwhile (the real one was looked at before).
    Status add(const Spot& spot, const std::string& name, const NodePtr& node, bool exclusive) {
        Unique lock(mutex);
        if (exclusive && lookup(spot, name).seen == Seen::Virtual) return err(EEXIST);
        put(spot, name, node);
        return {};
    }

    // The entries of a real folder with what was done in it.
    std::vector<DirEntry> merged(std::vector<DirEntry> real, FileId id) const {
        // A real entry is left out when it was removed or when an added one takes its name, so no
        // name comes twice. Real entries a, b, c with b hidden and aa and c added give a, aa, c.
        Shared lock(mutex);
        auto o = overlays.find(id);
        if (o == overlays.end()) return real;
        std::vector<DirEntry> out;
        out.reserve(real.size() + o->second.added.size());
        for (DirEntry& e : real)
            if (!o->second.added.count(e.name) && !o->second.hidden.count(e.name))
                out.push_back(std::move(e));
        for (const auto& [name, node] : o->second.added) out.push_back({name, node->kind});
        // The added names were appended after the real ones, and a listing promises the order of
        // the names' bytes.
        std::sort(out.begin(), out.end(),
                  [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
        return out;
    }

    std::vector<DirEntry> listNode(const NodePtr& folder) const {
        // No sort is needed: the map already goes through its names in that order.
        Shared lock(mutex);
        std::vector<DirEntry> out;
        out.reserve(folder->children.size());
        for (const auto& [name, child] : folder->children) out.push_back({name, child->kind});
        return out;
    }

    Result<std::vector<DirEntry>> listSpot(const Spot& spot) {
        if (spot.virt) return listNode(spot.virt);
        auto real = spot.handle ? spot.handle->list() : inner.list(spot.realPath);
        if (!real) return real.error();
        // The id decides which overlay is laid over the listing, so a Spot without a virtual
        // folder must have it set.
        return merged(std::move(*real), spot.id);
    }

    // Reads a virtual file: its kept bytes, or the real file it was renamed from.
    Result<std::unique_ptr<InputFile>> openNode(const NodePtr& node, uint64_t offset) {
        std::string realPath;
        {
            // The lock covers the choice and the copy of the kept bytes, and ends before the inner
            // disk opens anything. Only the path is taken out of the block.
            Shared lock(mutex);
            if (node->kind == FileKind::Folder) return err(EISDIR);
            if (node->kind != FileKind::File) return notRegular(node->kind);
            if (node->kept)
                return std::unique_ptr<InputFile>(
                    std::make_unique<KeptInput>(node->bytes, infoOf(*node), offset));
            // Neither kept nor renamed from a real file: the size is known but the contents are
            // not, so opening fails instead of giving false bytes.
            if (node->realPath.empty()) return unwrittenError();
            realPath = node->realPath;
        }
        return inner.openReadAt(realPath, offset);
    }

    // A real folder's place in the walk of a path.
    Result<Spot> realSpot(const std::string& path) {
        // stat follows links, so the id is that of the folder a link leads to, and changes made
        // through the link and through the plain path meet in one overlay.
        const FileInfo info = inner.stat(path);
        if (info.kind == FileKind::Missing) return err(ENOENT);
        if (info.kind != FileKind::Folder) return err(ENOTDIR);
        Spot s;
        s.realPath = path;
        s.id = info.id;
        return s;
    }

    // Walks path one name at a time, through virtual folders where there are.
    Located locate(const std::string& path) {
        Located l;
        auto fail = [&l](IoError e) {
            l.failed = true;
            l.error = std::move(e);
            return l;
        };
        if (path.empty()) return fail(err(ENOENT));
        if (path.find('\0') != std::string::npos) return fail(err(EINVAL));
        // Empty names and "." fall away here, while ".." stays for the walk: "/a//./b/" gives a
        // and b.
        std::vector<std::string> names;
        for (size_t i = 0; i < path.size();) {
            size_t j = path.find('/', i);
            if (j == std::string::npos) j = path.size();
            if (j > i && path.compare(i, j - i, ".") != 0) names.push_back(path.substr(i, j - i));
            i = j + 1;
        }
        auto start = realSpot(path[0] == '/' ? "/" : ".");
        if (!start) return fail(start.error());
        std::vector<Spot> stack{std::move(*start)};
        std::string last;
        // The last name is held back, as it may not exist yet or may be a link that must not be
        // followed. A path that ends in ".." or has no names, such as "/", is walked to its end
        // and leaves name empty.
        if (!names.empty() && names.back() != "..") {
            last = std::move(names.back());
            names.pop_back();
        }
        for (const std::string& name : names) {
            // A reference into the stack, which a push_back may move; it is not used after one.
            Spot& here = stack.back();
            if (name == ".." && here.virt) {
                stack.pop_back();  // a virtual folder always has its parent below it
                continue;
            }
            // The ".." of a real folder is left to the inner disk, which after a link gives the
            // parent of the link's target. Cutting the last name off the path would give a
            // different folder.
            Entry e = name == ".." ? Entry{} : lookupShared(here, name);
            if (e.seen == Seen::Missing) return fail(err(ENOENT));
            if (e.seen == Seen::Virtual) {
                if (e.node->kind != FileKind::Folder) return fail(err(ENOTDIR));
                Spot down;
                // realPath stays that of the nearest real folder while tail grows. Below a real
                // /r, the virtual folders b and c give realPath "/r" and tail "b/c".
                down.realPath = here.realPath;
                down.virt = e.node;
                down.tail = joinPath(here.tail, name);
                stack.push_back(std::move(down));
                continue;
            }
            auto down = realSpot(joinPath(here.realPath, name));  // links followed on the way
            if (!down) return fail(down.error());
            stack.push_back(std::move(*down));
        }
        l.parent = stack.back();
        // Built from the stack after the walk, so virtual folders that a ".." has left again are
        // not in it.
        for (const Spot& s : stack)
            if (s.virt) l.chain.push_back(s.virt);
        l.name = std::move(last);
        // With no name the path is the folder itself: its own node if it is virtual, else the
        // inner disk is asked.
        if (l.name.empty())
            l.entry = l.parent.virt ? Entry{Seen::Virtual, l.parent.virt} : Entry{};
        else
            l.entry = lookupShared(l.parent, l.name);
        return l;
    }

    // What is at the place l names, links followed or not.
    FileInfo infoAt(const Located& l, bool follow) {
        if (l.entry.seen == Seen::Virtual) return infoOfNode(l.entry.node);
        if (l.entry.seen == Seen::Missing) return {};
        return follow ? inner.stat(l.full()) : inner.lstat(l.full());
    }
};

namespace {

using State = DryRunDisk::State;

// Output of a file made by path: its node is already in its folder.
class DryOutput : public OutputFile {
  public:
    // Both the path's entry and this output hold the node, so writes show in the file's size at
    // once and go on working if the entry is renamed or removed.
    DryOutput(State& s, NodePtr node) : s_(s), node_(std::move(node)) {}
    Status write(const void* buf, size_t n) override {
        if (closed_) return err(EBADF);
        {
            State::Unique lock(s_.mutex);
            node_->size += n;
            // Contents are kept up to kKeptBytes in all. The first write that would pass the limit
            // drops everything kept so far, and since kept then stays false, a later small write
            // can't bring back a file with its beginning missing.
            if (node_->kept && node_->bytes.size() + n <= DryRunDisk::kKeptBytes) {
                node_->bytes.append(static_cast<const char*>(buf), n);
            } else {
                node_->kept = false;
                // The swap gives the memory back, which clear() need not do.
                std::string().swap(node_->bytes);
            }
            node_->mtime = s_.now();
            node_->ctime = s_.tick();
        }
        s_.bytes += n;
        return {};
    }
    Status close() override {
        if (closed_) return err(EBADF);
        closed_ = true;
        return {};
    }

  private:
    // A reference, as in the other classes here that hold a State: the object must not outlive the
    // disk that made it.
    State& s_;
    NodePtr node_;
    bool closed_ = false;
};

// A file being made in a folder: only its size and metadata are kept, and it
// becomes a virtual entry when placed.
class DryNewFile : public NewFile {
  public:
    DryNewFile(State& s, Spot folder, uint32_t mode)
        : s_(s), folder_(std::move(folder)), mode_(mode) {}
    // Only the length counts and the buffer isn't looked at. copyFrom keeps the base class's
    // answer of 0, so callers send their bytes through here and they are counted.
    Status write(const void*, size_t n) override { return grow(n); }
    Status skip(uint64_t n) override { return grow(n); }
    Status close() override {
        if (!open_) return err(EBADF);
        open_ = false;
        return {};
    }
    Status setTime(FileTime mtime) override {
        if (!open_) return err(EBADF);
        if (!validTime(mtime)) return err(EINVAL);
        mtime_ = mtime;
        timeSet_ = true;
        return {};
    }
    Status setMode(uint32_t mode) override {
        if (!open_) return err(EBADF);
        // The mask keeps the permission and sticky bits: 06755 becomes 0755.
        mode_ = mode & 01777;  // never setuid or setgid
        return {};
    }
    Status setOwner(uint32_t owner, uint32_t group) override {
        if (!open_) return err(EBADF);
        owner_ = owner;
        group_ = group;
        return {};
    }
    Status setExtendedAttributes(const ExtendedAttributes&) override {
        // The attributes are accepted but not remembered, so the caller goes on as after a real
        // success.
        if (!open_) return err(EBADF);
        return {};
    }
    Status place(std::string_view name) override { return placing(name, nullptr); }
    Status replaceIf(std::string_view name, const FileInfo& expected) override {
        return placing(name, &expected);
    }

  private:
    Status grow(uint64_t n) {
        if (!open_) return err(EBADF);
        // Written bytes and holes both add to the file's size and to the disk's running total,
        // whether or not the file is placed in the end.
        size_ += n;
        s_.bytes += n;
        return {};
    }

    Status placing(std::string_view name, const FileInfo* expected) {
        // A bad name is refused before the file counts as closed, so the caller may still place it
        // under another one. Every later failure leaves it closed.
        if (!plainName(name)) return err(EINVAL);
        if (!open_) return err(EBADF);
        open_ = false;  // closed from here on, placed or not
        const std::string key(name);
        // Looked up before the lock is taken, since this may call the inner disk.
        const FileInfo there = s_.entryInfo(folder_, key);
        if (there.kind == FileKind::Folder) return err(EISDIR);
        // A null expected means place, which replaces whatever file or link is there. For
        // replaceIf a missing entry or a link counts as changed too, not only a file with other
        // data.
        if (expected && (there.kind != FileKind::File || !sameFileUnchanged(there, *expected)))
            return changedError();
        {
            State::Unique lock(s_.mutex);
            // The placed file always gets a new node with its own id and change time, so a
            // FileInfo taken of the file it replaces no longer matches. Without setTime the
            // modification time is that of placing.
            NodePtr node = s_.newNode(FileKind::File, mode_ & 07777);
            node->size = size_;
            if (timeSet_) node->mtime = mtime_;
            node->owner = owner_;
            node->group = group_;
            s_.put(folder_, key, std::move(node));
        }
        ++s_.files;
        return {};
    }

    State& s_;
    Spot folder_;
    uint32_t mode_;
    uint64_t size_ = 0;
    bool open_ = true;
    bool timeSet_ = false;
    FileTime mtime_;
    uint32_t owner_ = 0, group_ = 0;
};

class DryFolder : public Folder {
  public:
    // The spot must have either virt or handle set, because the methods use the handle without a
    // test whenever virt is null. Both openFolder methods see to that.
    DryFolder(State& s, Spot spot) : s_(s), spot_(std::move(spot)) {}

    FileInfo info() override {
        return spot_.virt ? s_.infoOfNode(spot_.virt) : spot_.handle->info();
    }
    Result<std::vector<DirEntry>> list() override { return s_.listSpot(spot_); }
    FileInfo statAt(std::string_view name) override {
        // A virtual folder has no inner disk to judge a name such as "..", so it reports that
        // nothing is there.
        if (spot_.virt && !plainName(name)) return {};
        return s_.entryInfo(spot_, std::string(name));
    }
    Result<std::unique_ptr<Folder>> openFolder(std::string_view name) override {
        if (!plainName(name)) return err(EINVAL);
        const std::string key(name);
        Entry e = s_.lookupShared(spot_, key);
        if (e.seen == Seen::Missing) return err(ENOENT);
        if (e.seen == Seen::Virtual) {
            // Asked through infoOfNode so that the node is read under the lock.
            const FileKind kind = s_.infoOfNode(e.node).kind;
            if (kind == FileKind::File) return err(ENOTDIR);
            if (kind != FileKind::Folder) return notRegular(kind);
            Spot down;
            down.realPath = spot_.realPath;
            down.virt = e.node;
            down.tail = joinPath(spot_.tail, key);
            return std::unique_ptr<Folder>(std::make_unique<DryFolder>(s_, std::move(down)));
        }
        // Opened from the parent's handle by one name, not by path, so the inner folder's own
        // rules about links apply.
        auto sub = spot_.handle->openFolder(name);
        if (!sub) return sub.error();
        Spot down;
        down.handle = std::shared_ptr<Folder>(std::move(*sub));
        down.realPath = joinPath(spot_.realPath, key);
        // The id comes from the handle just opened, so the overlay belongs to that very folder
        // even if its path leads elsewhere by now.
        down.id = down.handle->info().id;
        return std::unique_ptr<Folder>(std::make_unique<DryFolder>(s_, std::move(down)));
    }
    Result<std::unique_ptr<InputFile>> openFile(std::string_view name) override {
        if (!plainName(name)) return err(EINVAL);
        Entry e = s_.lookupShared(spot_, std::string(name));
        if (e.seen == Seen::Missing) return err(ENOENT);
        if (e.seen == Seen::Virtual) return s_.openNode(e.node, 0);
        return spot_.handle->openFile(name);
    }
    Status makeFolder(std::string_view name) override {
        if (!plainName(name)) return err(EINVAL);
        const std::string key(name);
        // This look includes the real entry and is made without the lock.
        if (s_.entryInfo(spot_, key).kind != FileKind::Missing) return err(EEXIST);
        {
            State::Unique lock(s_.mutex);
            // Asked again under the lock, because another thread may have made the same name
            // since; without this its folder and everything in it would be replaced.
            if (s_.lookup(spot_, key).seen == Seen::Virtual) return err(EEXIST);
            s_.put(spot_, key, s_.newNode(FileKind::Folder, 0755));
        }
        ++s_.folders;
        return {};
    }
    Result<std::unique_ptr<NewFile>> createFile(uint32_t mode) override {
        // Nothing is recorded yet: the new file becomes visible in this folder only when it is
        // placed.
        return std::unique_ptr<NewFile>(std::make_unique<DryNewFile>(s_, spot_, mode & 0777));
    }
    Status removeFile(std::string_view name) override {
        if (!plainName(name)) return err(EINVAL);
        const std::string key(name);
        // Links and special files are removed like plain files; only a folder is refused.
        const FileInfo there = s_.entryInfo(spot_, key);
        if (there.kind == FileKind::Missing) return err(ENOENT);
        if (there.kind == FileKind::Folder) return err(EISDIR);
        State::Unique lock(s_.mutex);
        s_.drop(spot_, key);
        return {};
    }
    std::string pseudoFileSystem() override {
        return spot_.virt ? std::string() : spot_.handle->pseudoFileSystem();
    }

  private:
    State& s_;
    Spot spot_;
};

}  // namespace

// A null clock means that times come from the system clock. Both arguments are only referred to
// and must outlive this disk.
DryRunDisk::DryRunDisk(Disk& inner, Clock* clock) : state_(std::make_unique<State>(inner, clock)) {}

DryRunDisk::~DryRunDisk() = default;

uint64_t DryRunDisk::bytesWritten() const {
    // Sums what was written through both kinds of output, the holes and the appended bytes, also
    // those for a real file whose new contents are not remembered. It never goes down, not even
    // when a file is removed.
    return state_->bytes;
}

uint64_t DryRunDisk::filesPlaced() const {
    // Counts files placed through an open folder, a replacement included; those made by createNew
    // or appendToFile are not in it.
    return state_->files;
}

uint64_t DryRunDisk::foldersMade() const {
    return state_->folders;
}

FileInfo DryRunDisk::stat(const std::string& path) {
    State& s = *state_;
    if (!s.touched) return s.inner.stat(path);
    Located l = s.locate(path);
    // There is no error to give here, so a path that can't be walked counts as Missing.
    if (l.failed) return {};
    return s.infoAt(l, true);
}

FileInfo DryRunDisk::lstat(const std::string& path) {
    State& s = *state_;
    if (!s.touched) return s.inner.lstat(path);
    Located l = s.locate(path);
    if (l.failed) return {};
    return s.infoAt(l, false);
}

Result<std::vector<DirEntry>> DryRunDisk::list(const std::string& path) {
    State& s = *state_;
    if (!s.touched) return s.inner.list(path);
    Located l = s.locate(path);
    if (l.failed) return l.error;
    if (l.entry.seen == Seen::Missing) return err(ENOENT);
    if (l.entry.seen == Seen::Virtual) {
        if (s.infoOfNode(l.entry.node).kind != FileKind::Folder) return err(ENOTDIR);
        // virt alone is enough, since listing a node uses neither a path nor an id.
        Spot spot;
        spot.virt = l.entry.node;
        return s.listSpot(spot);
    }
    auto real = s.inner.list(l.full());
    if (!real) return real.error();
    // The id is taken with links followed, as the listing was, so that a folder listed through a
    // link shows the changes made in it.
    return s.merged(std::move(*real), s.inner.stat(l.full()).id);
}

Result<std::unique_ptr<InputFile>> DryRunDisk::openRead(const std::string& path) {
    State& s = *state_;
    if (!s.touched) return s.inner.openRead(path);
    Located l = s.locate(path);
    if (l.failed) return l.error;
    if (l.entry.seen == Seen::Missing) return err(ENOENT);
    if (l.entry.seen == Seen::Virtual) return s.openNode(l.entry.node, 0);
    return s.inner.openRead(l.full());
}

Result<std::unique_ptr<InputFile>> DryRunDisk::openReadAt(const std::string& path,
                                                          uint64_t offset) {
    State& s = *state_;
    if (!s.touched) return s.inner.openReadAt(path, offset);
    Located l = s.locate(path);
    if (l.failed) return l.error;
    if (l.entry.seen == Seen::Missing) return err(ENOENT);
    if (l.entry.seen == Seen::Virtual) return s.openNode(l.entry.node, offset);
    return s.inner.openReadAt(l.full(), offset);
}

Result<std::unique_ptr<OutputFile>> DryRunDisk::createNew(const std::string& path, uint32_t mode) {
    State& s = *state_;
    Located l = s.locate(path);
    if (l.failed) return l.error;
    // An empty name means the path is a folder that exists, such as "/" or "a/..", so it can't be
    // created.
    if (l.name.empty() || s.infoAt(l, false).kind != FileKind::Missing) return err(EEXIST);
    NodePtr node;
    {
        State::Unique lock(s.mutex);
        // The look above was made without the lock; this one keeps creation exclusive between
        // threads.
        if (s.lookup(l.parent, l.name).seen == Seen::Virtual) return err(EEXIST);
        node = s.newNode(FileKind::File, mode & 07777);
        // An empty file is fully kept from the start. DryOutput goes on keeping its bytes until
        // they pass the limit, so small files can be read back.
        node->kept = true;
        s.put(l.parent, l.name, node);
    }
    return std::unique_ptr<OutputFile>(std::make_unique<DryOutput>(s, std::move(node)));
}

Status DryRunDisk::makeFolder(const std::string& path) {
    State& s = *state_;
    Located l = s.locate(path);
    if (l.failed) return l.error;
    if (l.name.empty() || s.infoAt(l, false).kind != FileKind::Missing) return err(EEXIST);
    {
        State::Unique lock(s.mutex);
        if (s.lookup(l.parent, l.name).seen == Seen::Virtual) return err(EEXIST);
        s.put(l.parent, l.name, s.newNode(FileKind::Folder, 0755));
    }
    ++s.folders;
    return {};
}

Status DryRunDisk::removeFile(const std::string& path) {
    State& s = *state_;
    Located l = s.locate(path);
    if (l.failed) return l.error;
    const FileInfo there = s.infoAt(l, false);
    if (there.kind == FileKind::Missing) return err(ENOENT);
    // The kind is tested before the name, and an empty name is a folder in any case.
    if (there.kind == FileKind::Folder || l.name.empty()) return err(EISDIR);
    State::Unique lock(s.mutex);
    s.drop(l.parent, l.name);
    return {};
}

// Works out in moving the node that shall appear at the new name, then takes the old name away and
// sets the new one under one lock, so no other thread sees the file twice or not at all.
// Everything that may need the inner disk comes before that lock.
Status DryRunDisk::rename(const std::string& from, const std::string& to) {
    State& s = *state_;
    Located f = s.locate(from);
    if (f.failed) return f.error;
    Located t = s.locate(to);
    if (t.failed) return t.error;
    const FileInfo fi = s.infoAt(f, false);
    if (fi.kind == FileKind::Missing) return err(ENOENT);
    const FileInfo ti = s.infoAt(t, false);
    // Two names of one file, such as hard links or the same path twice: as POSIX has it, the
    // rename succeeds and both names stay.
    if (ti.kind != FileKind::Missing && ti.id.known() && ti.id == fi.id) return {};  // one file
    if (f.name.empty() || t.name.empty()) return err(EBUSY);
    NodePtr moving;
    if (fi.kind == FileKind::Folder) {
        if (f.entry.seen != Seen::Virtual) return {};  // a real folder's move is not followed
        moving = f.entry.node;
        // Without this the folder would become its own descendant, cut off from every path. Moving
        // a to a/b/c finds a in the chain of a/b and is refused.
        for (const NodePtr& step : t.chain)
            if (step == moving) return err(EINVAL);  // into its own subtree
        if (ti.kind != FileKind::Missing && ti.kind != FileKind::Folder) return err(ENOTDIR);
        // A folder may take the place of an empty folder only. The target's entries are listed
        // with the changes of this run, so a real folder whose files were all removed here counts
        // as empty.
        if (ti.kind == FileKind::Folder) {
            Result<Spot> spot =
                t.entry.seen == Seen::Virtual ? Result<Spot>(Spot{}) : s.realSpot(t.full());
            if (!spot) return spot.error();
            if (t.entry.seen == Seen::Virtual) spot->virt = t.entry.node;
            auto entries = s.listSpot(*spot);
            if (!entries) return entries.error();
            if (!entries->empty()) return err(ENOTEMPTY);
        }
    } else if (ti.kind == FileKind::Folder) {
        return err(EISDIR);
    } else if (f.entry.seen == Seen::Virtual) {
        moving = f.entry.node;
    }
    State::Unique lock(s.mutex);
    if (!moving) {
        // A real file shown at its new name, read from its old one.
        moving = std::make_shared<Node>();
        moving->kind = fi.kind;
        moving->size = fi.size;
        moving->mtime = fi.mtime;
        // The rename is a change of the inode, so the change time is new, while the id and
        // modification time stay those of the real file.
        moving->ctime = s.tick();
        moving->mode = fi.mode;
        moving->id = fi.id;
        moving->links = fi.links;
        moving->owner = fi.owner;
        moving->group = fi.group;
        moving->realPath = f.full();
    }
    // The order matters if both paths name one place and the disk gave no ids to tell: dropping
    // last would lose the entry. A virtual node survives the drop because moving holds it.
    s.drop(f.parent, f.name);
    s.put(t.parent, t.name, std::move(moving));
    return {};
}

Status DryRunDisk::setTimeAndMode(const std::string& path, FileTime mtime, uint32_t mode) {
    State& s = *state_;
    if (!validTime(mtime)) return err(EINVAL);
    Located l = s.locate(path);
    if (l.failed) return l.error;
    if (s.infoAt(l, false).kind == FileKind::Missing) return err(ENOENT);
    // Nothing is recorded for an entry the inner disk has; success is reported once it is known to
    // exist.
    if (l.entry.seen != Seen::Virtual) return {};
    State::Unique lock(s.mutex);
    Node& n = *l.entry.node;
    n.mtime = mtime;
    // A link's own permission bits are left as they are; only its times change.
    if (n.kind != FileKind::Symlink) n.mode = mode & 07777;
    n.ctime = s.tick();
    return {};
}

Status DryRunDisk::appendToFile(const std::string& path, std::string_view bytes) {
    State& s = *state_;
    Located l = s.locate(path);
    if (l.failed) return l.error;
    const FileInfo there = s.infoAt(l, false);
    // A missing file passes this test and is created further down; a link or a special file is
    // refused below.
    if (there.kind == FileKind::Folder || l.name.empty()) return err(EISDIR);
    if (there.kind != FileKind::File && there.kind != FileKind::Missing)
        return notRegular(there.kind);
    s.bytes += bytes.size();
    if (l.entry.seen == Seen::Real && there.kind == FileKind::File) return {};  // not followed
    State::Unique lock(s.mutex);
    NodePtr node = l.entry.node;
    // There is no node only when nothing was at the path, because a real file has already returned
    // above.
    if (!node) {
        node = s.newNode(FileKind::File, 0600);  // as the real disk makes the log
        node->kept = true;
        s.put(l.parent, l.name, node);
    }
    node->size += bytes.size();
    // A file renamed from a real one has kept false and takes the other branch however few bytes
    // are added. It then has a size but no readable contents.
    if (node->kept && node->bytes.size() + bytes.size() <= kKeptBytes) {
        node->bytes.append(bytes);
    } else {
        node->kept = false;
        node->realPath.clear();  // the real bytes are no longer all of it
        std::string().swap(node->bytes);
    }
    node->mtime = s.now();
    node->ctime = s.tick();
    return {};
}

Result<std::string> DryRunDisk::readWholeFile(const std::string& path) {
    State& s = *state_;
    if (!s.touched) return s.inner.readWholeFile(path);
    Located l = s.locate(path);
    if (l.failed) return l.error;
    if (l.entry.seen == Seen::Missing) return err(ENOENT);
    if (l.entry.seen == Seen::Real) return s.inner.readWholeFile(l.full());
    // A virtual file is read through the same input as openRead gives, so one whose contents were
    // not kept fails with the same error.
    auto in = s.openNode(l.entry.node, 0);
    if (!in) return in.error();
    std::string out;
    char buf[64 * 1024];
    for (;;) {
        auto n = (*in)->read(buf, sizeof buf);
        if (!n) return n.error();
        if (*n == 0) return out;
        out.append(buf, *n);
    }
}

Result<uint64_t> DryRunDisk::bytesInUse(const std::string& path) {
    State& s = *state_;
    if (!s.touched) return s.inner.bytesInUse(path);
    Located l = s.locate(path);
    if (l.failed) return l.error;
    if (l.entry.seen == Seen::Missing) return err(ENOENT);
    // A virtual entry lies on the drive of the real folder it was made in.
    return s.inner.bytesInUse(l.entry.seen == Seen::Real ? l.full() : l.parent.realPath);
}

Result<std::string> DryRunDisk::canonical(const std::string& path) {
    State& s = *state_;
    if (!s.touched) return s.inner.canonical(path);
    Located l = s.locate(path);
    if (l.failed) return l.error;
    if (l.entry.seen == Seen::Missing) return err(ENOENT);
    if (l.entry.seen == Seen::Real) return s.inner.canonical(l.full());
    // Only the real part can be resolved by the inner disk; the virtual names are put after it.
    // With realPath "/r", tail "b/c" and name "d", the result is the resolved "/r" followed by
    // "/b/c/d".
    auto base = s.inner.canonical(l.parent.realPath);
    if (!base) return base.error();
    std::string below = l.parent.tail;
    if (!l.name.empty()) below = joinPath(below, l.name);
    return joinPath(*base, below);
}

Result<std::unique_ptr<Folder>> DryRunDisk::openFolder(const std::string& path) {
    State& s = *state_;
    std::string real = path;
    // An empty path goes to the inner disk, which answers with its own error.
    if (s.touched && !path.empty()) {
        Located l = s.locate(path);
        if (l.failed) return l.error;
        if (l.entry.seen == Seen::Missing) return err(ENOENT);
        if (l.entry.seen == Seen::Virtual) {
            const FileKind kind = s.infoOfNode(l.entry.node).kind;
            if (kind == FileKind::File) return err(ENOTDIR);
            if (kind != FileKind::Folder) return notRegular(kind);
            Spot spot;
            spot.realPath = l.parent.realPath;
            spot.virt = l.entry.node;
            // With an empty name the folder is the parent itself, whose tail already ends in its
            // name.
            spot.tail = l.name.empty() ? l.parent.tail : joinPath(l.parent.tail, l.name);
            return std::unique_ptr<Folder>(std::make_unique<DryFolder>(s, std::move(spot)));
        }
        real = l.full();
    }
    auto opened = s.inner.openFolder(real);
    if (!opened) return opened.error();
    Spot spot;
    spot.handle = std::shared_ptr<Folder>(std::move(*opened));
    spot.realPath = real;
    // Found from the open handle, the id ties this folder to the same overlay as the path calls,
    // so changes made either way are seen by both.
    spot.id = spot.handle->info().id;
    return std::unique_ptr<Folder>(std::make_unique<DryFolder>(s, std::move(spot)));
}

}  // namespace qm
