#include "support/memory_disk.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <mutex>
#include <utility>

namespace qm::testing {

// Bytes held by files, shared with every node so that a file removed while
// still open keeps its space until the last handle goes, as on a real disk.
struct MemoryDisk::Space {
    // One lock for the whole disk: runs with worker threads share it.
    std::recursive_mutex mutex;
    uint64_t used = 0;
    uint64_t capacity = UINT64_MAX;
    FileTime now{1000, 0};
    uint64_t opens = 0;  // files opened for reading

    bool fits(uint64_t n) const { return used <= capacity && n <= capacity - used; }
};

struct MemoryDisk::Node {
    FileKind kind = FileKind::File;
    std::string bytes;                                      // files
    std::map<std::string, std::shared_ptr<Node>> children;  // folders, by bytes of names
    std::string target;                                     // links
    FileTime mtime;
    uint32_t mode = 0644;
    std::shared_ptr<Space> space;

    ~Node() {
        std::lock_guard<std::recursive_mutex> lock(space->mutex);
        space->used -= bytes.size();
    }
    void append(std::string_view more) {
        std::lock_guard<std::recursive_mutex> lock(space->mutex);
        bytes.append(more);
        space->used += more.size();
    }
};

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

constexpr int kMaxLinks = 40;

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
    return notRegularError(kind == FileKind::Symlink ? ELOOP : 0);
}

FileInfo infoOf(const MemoryDisk::Node& n) {
    FileInfo info;
    info.kind = n.kind;
    if (n.kind == FileKind::File) info.size = n.bytes.size();
    if (n.kind == FileKind::Symlink) info.size = n.target.size();
    info.mtime = n.mtime;
    info.mode = n.mode;
    return info;
}

class MemoryInput : public InputFile {
  public:
    MemoryInput(std::shared_ptr<MemoryDisk::Node> node, uint64_t at)
        : node_(std::move(node)), pos_(at) {}
    Result<size_t> read(void* buf, size_t n) override {
        std::lock_guard<std::recursive_mutex> lock(node_->space->mutex);
        const std::string& b = node_->bytes;
        if (pos_ >= b.size()) return size_t(0);
        size_t take = std::min(n, b.size() - pos_);
        b.copy(static_cast<char*>(buf), take, pos_);
        pos_ += take;
        return take;
    }

  private:
    std::shared_ptr<MemoryDisk::Node> node_;
    uint64_t pos_;
};

class MemoryOutput : public OutputFile {
  public:
    explicit MemoryOutput(std::shared_ptr<MemoryDisk::Node> node) : node_(std::move(node)) {}
    Status write(const void* buf, size_t n) override {
        std::lock_guard<std::recursive_mutex> lock(node_->space->mutex);
        if (closed_) return err(EBADF);
        if (!node_->space->fits(n)) return err(ENOSPC);
        node_->append(std::string_view(static_cast<const char*>(buf), n));
        node_->mtime = node_->space->now;
        return {};
    }
    Status close() override {
        if (closed_) return err(EBADF);
        closed_ = true;
        return {};
    }

  private:
    std::shared_ptr<MemoryDisk::Node> node_;
    bool closed_ = false;
};

}  // namespace

MemoryDisk::MemoryDisk() : space_(std::make_shared<Space>()) {
    root_ = newNode(FileKind::Folder, space_->now, 0755);
}

std::shared_ptr<MemoryDisk::Node> MemoryDisk::newNode(FileKind kind, FileTime mtime,
                                                      uint32_t mode) {
    auto n = std::make_shared<Node>();
    n->kind = kind;
    n->mtime = mtime;
    n->mode = mode & 07777;
    n->space = space_;
    return n;
}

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
    r.stack.push_back({"", root_});
    int links = 0;
    while (!queue.empty()) {
        std::string c = std::move(queue.front());
        queue.pop_front();
        if (c == ".") {
            if (r.stack.back().second->kind != FileKind::Folder) return fail(ENOTDIR);
            continue;
        }
        if (c == "..") {
            if (r.stack.size() > 1) r.stack.pop_back();
            continue;
        }
        const Node& cur = *r.stack.back().second;
        if (cur.kind != FileKind::Folder) return fail(ENOTDIR);
        auto it = cur.children.find(c);
        if (it == cur.children.end()) {
            if (!queue.empty()) return fail(ENOENT);
            r.parent = r.stack.back().second;
            r.name = std::move(c);
            return r;
        }
        const std::shared_ptr<Node>& child = it->second;
        if (child->kind == FileKind::Symlink && (!queue.empty() || followLast)) {
            if (++links > kMaxLinks) return fail(ELOOP);
            if (child->target.empty()) return fail(ENOENT);
            std::deque<std::string> parts = splitPath(child->target);
            queue.insert(queue.begin(), parts.begin(), parts.end());
            if (child->target[0] == '/') r.stack.resize(1);
            continue;
        }
        r.stack.push_back({c, child});
    }
    r.node = r.stack.back().second;
    if (r.stack.size() > 1) {
        r.parent = r.stack[r.stack.size() - 2].second;
        r.name = r.stack.back().first;
    }
    return r;
}

// Set-up paths are taken as written: missing folders on the way are made.
std::shared_ptr<MemoryDisk::Node> MemoryDisk::setupParent(const std::string& path,
                                                          std::string* name) {
    std::deque<std::string> parts = splitPath(path);
    while (!parts.empty() && parts.back() == ".") parts.pop_back();
    if (parts.empty()) {
        ADD_FAILURE() << "MemoryDisk: no name in set-up path \"" << path << "\"";
        return nullptr;
    }
    *name = parts.back();
    parts.pop_back();
    std::shared_ptr<Node> cur = root_;
    for (const std::string& c : parts) {
        auto& slot = cur->children[c];
        if (!slot) slot = newNode(FileKind::Folder, space_->now, 0755);
        if (slot->kind != FileKind::Folder) {
            ADD_FAILURE() << "MemoryDisk: \"" << c << "\" in \"" << path << "\" is not a folder";
            return nullptr;
        }
        cur = slot;
    }
    return cur;
}

void MemoryDisk::addFile(const std::string& path, std::string bytes, FileTime mtime,
                         uint32_t mode) {
    std::string name;
    auto parent = setupParent(path, &name);
    if (!parent) return;
    auto n = newNode(FileKind::File, mtime, mode);
    n->append(bytes);
    parent->children[name] = n;
}

void MemoryDisk::addFolder(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(space_->mutex);
    std::string name;
    auto parent = setupParent(path, &name);
    if (!parent) return;
    auto& slot = parent->children[name];
    if (!slot || slot->kind != FileKind::Folder)
        slot = newNode(FileKind::Folder, space_->now, 0755);
}

void MemoryDisk::addSymlink(const std::string& path, std::string target) {
    std::lock_guard<std::recursive_mutex> lock(space_->mutex);
    std::string name;
    auto parent = setupParent(path, &name);
    if (!parent) return;
    auto n = newNode(FileKind::Symlink, space_->now, 0777);
    n->target = std::move(target);
    parent->children[name] = n;
}

void MemoryDisk::addSpecial(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(space_->mutex);
    std::string name;
    auto parent = setupParent(path, &name);
    if (!parent) return;
    parent->children[name] = newNode(FileKind::Special, space_->now, 0644);
}

bool MemoryDisk::has(const std::string& path) const {
    std::lock_guard<std::recursive_mutex> lock(space_->mutex);
    Resolved r = resolve(path, false);
    return !r.failed && r.node;
}

std::string MemoryDisk::contents(const std::string& path) const {
    std::lock_guard<std::recursive_mutex> lock(space_->mutex);
    Resolved r = resolve(path, false);
    if (r.failed || !r.node || r.node->kind != FileKind::File) return "";
    return r.node->bytes;
}

std::string MemoryDisk::dump(const std::string& root) const {
    std::lock_guard<std::recursive_mutex> lock(space_->mutex);
    Resolved r = resolve(root, true);
    if (r.failed || !r.node || r.node->kind != FileKind::Folder) return "";
    std::string out;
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
    std::lock_guard<std::recursive_mutex> lock(space_->mutex);
    space_->capacity = bytes;
}
uint64_t MemoryDisk::readOpens() const {
    std::lock_guard<std::recursive_mutex> lock(space_->mutex);
    return space_->opens;
}

uint64_t MemoryDisk::usedBytes() const {
    std::lock_guard<std::recursive_mutex> lock(space_->mutex);
    return space_->used;
}
void MemoryDisk::setNow(FileTime now) {
    std::lock_guard<std::recursive_mutex> lock(space_->mutex);
    space_->now = now;
}

FileInfo MemoryDisk::stat(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(space_->mutex);
    Resolved r = resolve(path, true);
    if (r.failed || !r.node) return {};
    return infoOf(*r.node);
}

FileInfo MemoryDisk::lstat(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(space_->mutex);
    Resolved r = resolve(path, false);
    if (r.failed || !r.node) return {};
    return infoOf(*r.node);
}

Result<std::vector<DirEntry>> MemoryDisk::list(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(space_->mutex);
    Resolved r = resolve(path, true);
    if (r.failed) return r.error;
    if (!r.node) return err(ENOENT);
    if (r.node->kind != FileKind::Folder) return err(ENOTDIR);
    std::vector<DirEntry> entries;
    entries.reserve(r.node->children.size());
    for (const auto& [name, child] : r.node->children) entries.push_back({name, child->kind});
    return entries;
}

Result<std::unique_ptr<InputFile>> MemoryDisk::openRead(const std::string& path) {
    return openReadAt(path, 0);
}

Result<std::unique_ptr<InputFile>> MemoryDisk::openReadAt(const std::string& path,
                                                          uint64_t offset) {
    std::lock_guard<std::recursive_mutex> lock(space_->mutex);
    Resolved r = resolve(path, false);
    if (r.failed) return r.error;
    if (!r.node) return err(ENOENT);
    if (r.node->kind == FileKind::Folder) return err(EISDIR);
    if (r.node->kind != FileKind::File) return notRegular(r.node->kind);
    ++space_->opens;
    return std::unique_ptr<InputFile>(std::make_unique<MemoryInput>(r.node, offset));
}

Result<std::unique_ptr<OutputFile>> MemoryDisk::createNew(const std::string& path, uint32_t mode) {
    std::lock_guard<std::recursive_mutex> lock(space_->mutex);
    Resolved r = resolve(path, false);
    if (r.failed) return r.error;
    if (r.node) return err(EEXIST);
    auto n = newNode(FileKind::File, space_->now, mode);
    r.parent->children[r.name] = n;
    return std::unique_ptr<OutputFile>(std::make_unique<MemoryOutput>(n));
}

Status MemoryDisk::makeFolder(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(space_->mutex);
    Resolved r = resolve(path, false);
    if (r.failed) return r.error;
    if (r.node) return err(EEXIST);
    r.parent->children[r.name] = newNode(FileKind::Folder, space_->now, 0755);
    return {};
}

Status MemoryDisk::removeFile(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(space_->mutex);
    Resolved r = resolve(path, false);
    if (r.failed) return r.error;
    if (!r.node) return err(ENOENT);
    if (r.node->kind == FileKind::Folder) return err(EISDIR);
    r.parent->children.erase(r.name);
    return {};
}

Status MemoryDisk::rename(const std::string& from, const std::string& to) {
    std::lock_guard<std::recursive_mutex> lock(space_->mutex);
    Resolved f = resolve(from, false);
    if (f.failed) return f.error;
    if (!f.node) return err(ENOENT);
    if (!f.parent) return err(EBUSY);
    Resolved t = resolve(to, false);
    if (t.failed) return t.error;
    if (t.node == f.node) return {};
    if (!t.parent) return err(EBUSY);
    if (f.node->kind == FileKind::Folder) {
        for (const auto& step : t.stack)
            if (step.second == f.node) return err(EINVAL);  // into its own subtree
        if (t.node && t.node->kind != FileKind::Folder) return err(ENOTDIR);
        if (t.node && !t.node->children.empty()) return err(ENOTEMPTY);
    } else if (t.node && t.node->kind == FileKind::Folder) {
        return err(EISDIR);
    }
    std::shared_ptr<Node> moving = f.node;
    f.parent->children.erase(f.name);
    t.parent->children[t.name] = std::move(moving);
    return {};
}

Status MemoryDisk::setTimeAndMode(const std::string& path, FileTime mtime, uint32_t mode) {
    std::lock_guard<std::recursive_mutex> lock(space_->mutex);
    if (mtime.nsec < 0 || mtime.nsec > 999'999'999) return err(EINVAL);
    Resolved r = resolve(path, false);
    if (r.failed) return r.error;
    if (!r.node) return err(ENOENT);
    r.node->mtime = mtime;
    if (r.node->kind != FileKind::Symlink) r.node->mode = mode & 07777;
    return {};
}

Status MemoryDisk::appendToFile(const std::string& path, std::string_view bytes) {
    std::lock_guard<std::recursive_mutex> lock(space_->mutex);
    Resolved r = resolve(path, false);
    if (r.failed) return r.error;
    std::shared_ptr<Node> n = r.node;
    if (n && n->kind == FileKind::Folder) return err(EISDIR);
    if (n && n->kind != FileKind::File) return notRegular(n->kind);
    if (!space_->fits(bytes.size())) return err(ENOSPC);
    if (!n) {
        n = newNode(FileKind::File, space_->now, 0644);
        r.parent->children[r.name] = n;
    }
    n->append(bytes);
    n->mtime = space_->now;
    return {};
}

Result<std::string> MemoryDisk::readWholeFile(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(space_->mutex);
    Resolved r = resolve(path, false);
    if (r.failed) return r.error;
    if (!r.node) return err(ENOENT);
    if (r.node->kind == FileKind::Folder) return err(EISDIR);
    if (r.node->kind != FileKind::File) return notRegular(r.node->kind);
    return r.node->bytes;
}

Result<uint64_t> MemoryDisk::bytesInUse(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(space_->mutex);
    Resolved r = resolve(path, true);
    if (r.failed) return r.error;
    if (!r.node) return err(ENOENT);
    return space_->used;
}

Result<std::string> MemoryDisk::canonical(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(space_->mutex);
    Resolved r = resolve(path, true);
    if (r.failed) return r.error;
    if (!r.node) return err(ENOENT);
    if (r.stack.size() == 1) return std::string("/");
    std::string out;
    for (size_t i = 1; i < r.stack.size(); ++i) out += "/" + r.stack[i].first;
    return out;
}

}  // namespace qm::testing
