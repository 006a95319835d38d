// One script of operations run against the in-memory disk and the real one:
// where the other layers' tests rely on MemoryDisk, it must act as the real disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

#include "platform/real_disk.h"
#include "support/memory_disk.h"
#include "support/temp_folder.h"

namespace qm {
namespace {

// A disk with a folder to play in, and the two things Disk can't make.
class World {
  public:
    // The tests own worlds through pointers to this base, so deleting one needs a virtual
    // destructor.
    virtual ~World() = default;
    virtual Disk& disk() = 0;
    virtual std::string root() = 0;
    // The target is stored as text and need not exist; a relative one is resolved from the folder
    // holding the link. The new name comes first here but second in hardLink.
    virtual bool link(const std::string& path, const std::string& target) = 0;
    virtual bool fifo(const std::string& path) = 0;
    virtual bool hardLink(const std::string& existing, const std::string& path) = 0;
    // A folder on a file system of the kernel's own, with a subfolder "sys".
    virtual std::string pseudoFolder() = 0;
};

class MemoryWorld : public World {
  public:
    MemoryWorld() {
        disk_.addFolder("/w");
        disk_.addFolder("/proc/sys");
        // Only /proc is marked, yet the PseudoFileSystems test expects its subfolder sys to report
        // the same type.
        disk_.markPseudo("/proc", "proc");
    }
    Disk& disk() override { return disk_; }
    std::string root() override { return "/w"; }
    bool link(const std::string& path, const std::string& target) override {
        disk_.addSymlink(path, target);
        return true;
    }
    bool fifo(const std::string& path) override {
        disk_.addSpecial(path);
        return true;
    }
    bool hardLink(const std::string& existing, const std::string& path) override {
        disk_.addHardLink(existing, path);
        return true;
    }
    std::string pseudoFolder() override { return "/proc"; }

  private:
    testing::MemoryDisk disk_;
};

class RealWorld : public World {
  public:
    Disk& disk() override { return disk_; }
    // The temporary path may itself run through a link. Its canonical form is used so that the
    // canonical step finds the root as a prefix of its answer and can cut it off.
    std::string root() override { return disk_.canonical(tmp_.path()).value(); }
    bool link(const std::string& path, const std::string& target) override {
        // The system call takes the target first, the reverse of this method's order.
        return ::symlink(target.c_str(), path.c_str()) == 0;
    }
    bool fifo(const std::string& path) override { return ::mkfifo(path.c_str(), 0644) == 0; }
    bool hardLink(const std::string& existing, const std::string& path) override {
        return ::link(existing.c_str(), path.c_str()) == 0;
    }
    std::string pseudoFolder() override { return "/proc"; }

  private:
    // A member, so that the folder lasts as long as the world whose steps work in it.
    testing::TempFolder tmp_;
    RealDisk disk_;
};

const char* kindName(FileKind k) {
    // There is no default, so a compiler that checks enum switches can point out a kind added
    // later.
    switch (k) {
        case FileKind::Missing:
            return "Missing";
        case FileKind::File:
            return "File";
        case FileKind::Folder:
            return "Folder";
        case FileKind::Symlink:
            return "Symlink";
        case FileKind::Special:
            return "Special";
    }
    return "?";
}

// Scripts compare just the kind of an error, so the two disks may differ in whatever else an error
// carries.
const char* errorName(const IoError& e) {
    switch (e.kind) {
        case IoError::Kind::NotFound:
            return "NotFound";
        case IoError::Kind::PermissionDenied:
            return "PermissionDenied";
        case IoError::Kind::NoSpace:
            return "NoSpace";
        case IoError::Kind::IoFailure:
            return "IoFailure";
        case IoError::Kind::AlreadyExists:
            return "AlreadyExists";
        case IoError::Kind::NotAFolder:
            return "NotAFolder";
        case IoError::Kind::IsAFolder:
            return "IsAFolder";
        case IoError::Kind::NotRegular:
            return "NotRegular";
        case IoError::Kind::Changed:
            return "Changed";
        case IoError::Kind::Interrupted:
            return "Interrupted";
        case IoError::Kind::Other:
            return "Other";
    }
    return "?";
}

std::string outcome(const Status& s) {
    return s ? "ok" : errorName(s.error());
}

std::string describe(const FileInfo& info) {
    std::string out = kindName(info.kind);
    // Sizes are shown for regular files only, because what a folder or link reports as its size
    // varies between file systems.
    if (info.kind == FileKind::File) out += " " + std::to_string(info.size);
    return out;
}

struct Step {
    // Unused fields must be empty strings, not null, since run reads through a and b whatever the
    // operation. What b holds depends on op: a second path, a link target, bytes to write or a
    // decimal offset. The want field is compared by the test, not by run.
    const char* op;
    const char* a;
    const char* b;
    const char* want;
};

// Paths in steps are relative to the world's root ("" is the root itself).
std::string run(World& w, const Step& s) {
    Disk& d = w.disk();
    std::string root = w.root();
    // The root gets no trailing slash, while d/g becomes root/d/g. The full path in b only makes
    // sense for operations on two paths; those taking text read s.b instead.
    std::string a = *s.a ? root + "/" + s.a : root;
    std::string b = root + "/" + s.b;
    std::string op = s.op;
    if (op == "mkdir") return outcome(d.makeFolder(a));
    // The target is passed as written, without the root, so lf pointing to f is a relative link.
    if (op == "link") return w.link(a, s.b) ? "ok" : "failed";
    if (op == "fifo") return w.fifo(a) ? "ok" : "failed";
    // Both names run the same code; create marks the steps that are about whether the name can be
    // made. An existing name fails even when it is a dangling link, and nothing appears at the
    // link's target.
    if (op == "write" || op == "create") {
        auto f = d.createNew(a, 0644);
        if (!f) return errorName(f.error());
        // The length is taken up to the first zero byte, so step contents can't contain one.
        std::string_view bytes = s.b;
        Status written = (*f)->write(bytes.data(), bytes.size());
        Status closed = (*f)->close();
        // The file is closed even after a failed write, and the earlier of two failures is the one
        // reported.
        return outcome(written ? closed : written);
    }
    // A stat has no error path: a missing name, a loop of links and a path through a file all come
    // back as Missing.
    if (op == "stat") return describe(d.stat(a));
    if (op == "lstat") return describe(d.lstat(a));
    if (op == "list") {
        auto e = d.list(a);
        if (!e) return errorName(e.error());
        std::string out;
        // Names are joined in the order the disk returns them, so the order is part of the check:
        // B before d, and the name starting with byte c3 after all the ASCII ones.
        for (const DirEntry& x : *e)
            out += (out.empty() ? "" : " ") + x.name + ":" + kindName(x.kind);
        return out;
    }
    // A link as the last name is refused, one earlier in the path is followed: lf gives NotRegular
    // while ld/g reads 12.
    if (op == "open" || op == "openat") {
        auto f = op == "open" ? d.openRead(a) : d.openReadAt(a, std::stoull(s.b));
        if (!f) return errorName(f.error());
        std::string out;
        // Small on purpose, so that even abc takes a read of two bytes, one of one and a last one
        // of zero, which marks the end.
        char buf[2];
        for (;;) {
            auto n = (*f)->read(buf, sizeof buf);
            if (!n) return errorName(n.error());
            if (*n == 0) return out;
            out.append(buf, *n);
        }
    }
    if (op == "read") {
        auto r = d.readWholeFile(a);
        return r ? *r : errorName(r.error());
    }
    if (op == "remove") return outcome(d.removeFile(a));
    if (op == "rename") return outcome(d.rename(a, b));
    if (op == "append") return outcome(d.appendToFile(a, s.b));
    if (op == "time") {
        Status st = d.setTimeAndMode(a, {1700000000, 42}, 0600);
        if (!st) return errorName(st.error());
        // Read back from the disk rather than echoed, so the step shows what was stored: 42
        // nanoseconds print as .000000042.
        FileInfo info = d.lstat(a);
        char text[64];
        std::snprintf(text, sizeof text, "%lld.%09d %04o", (long long)info.mtime.sec,
                      int(info.mtime.nsec), unsigned(info.mode));
        return text;
    }
    if (op == "canonical") {
        auto c = d.canonical(a);
        if (!c) return errorName(c.error());
        // The root differs between the worlds, so it is replaced by a tilde and one expected text
        // serves both.
        return c->starts_with(root) ? "~" + c->substr(root.size()) : *c;
    }
    if (op == "size") {
        auto n = folderSize(d, a);
        return n ? std::to_string(*n) : errorName(n.error());
    }
    if (op == "hardlink") return w.hardLink(b, a) ? "ok" : "failed";  // a: the new name of b
    if (op == "links") return std::to_string(d.lstat(a).links);
    if (op == "ids") {
        const FileInfo x = d.stat(a), y = d.stat(b);
        // Two missing files must not pass as the same file merely because neither has an id. Links
        // are followed here, so a link and its folder compare as the same.
        if (!x.id.known() || !y.id.known()) return "unknown";
        return x.id == y.id ? "same" : "different";
    }
    // This text matches no expected outcome, so a misspelt operation fails its step instead of
    // passing unnoticed.
    return "unknown op " + op;
}

// All steps run in one world and build on those before, so an early change shifts later list and
// size results. For example, create ld/new goes through the link and makes d/new, and renaming d/g
// over lf replaces the link itself: lf is then a 2-byte file while f still reads abc.
const Step kScript[] = {
    {"mkdir", "d", "", "ok"},
    {"write", "f", "abc", "ok"},
    {"write", "d/g", "12", "ok"},
    {"link", "lf", "f", "ok"},
    {"link", "ld", "d", "ok"},
    {"link", "dangling", "nowhere", "ok"},
    {"link", "loop", "loop", "ok"},
    {"fifo", "p", "", "ok"},
    {"write", "B", "", "ok"},
    {"write", "\xc3\xa9", "", "ok"},

    {"list", "", "",
     "B:File d:Folder dangling:Symlink f:File ld:Symlink lf:Symlink loop:Symlink p:Special "
     "\xc3\xa9:File"},
    {"list", "ld", "", "g:File"},
    {"list", "f", "", "NotAFolder"},
    {"list", "none", "", "NotFound"},

    {"stat", "lf", "", "File 3"},
    {"lstat", "lf", "", "Symlink"},
    {"stat", "ld", "", "Folder"},
    {"stat", "dangling", "", "Missing"},
    {"stat", "loop", "", "Missing"},
    {"stat", "p", "", "Special"},
    {"stat", "ld/g", "", "File 2"},
    {"lstat", "ld/g", "", "File 2"},
    {"stat", "f/x", "", "Missing"},

    {"open", "f", "", "abc"},
    {"open", "ld/g", "", "12"},
    {"open", "lf", "", "NotRegular"},
    {"open", "p", "", "NotRegular"},
    {"open", "d", "", "IsAFolder"},
    {"open", "none", "", "NotFound"},
    {"open", "f/x", "", "NotAFolder"},
    {"openat", "f", "0", "abc"},
    {"openat", "f", "1", "bc"},
    {"openat", "f", "3", ""},
    {"openat", "f", "9", ""},
    {"openat", "ld/g", "1", "2"},
    {"openat", "lf", "1", "NotRegular"},
    {"openat", "p", "0", "NotRegular"},
    {"openat", "d", "1", "IsAFolder"},
    {"openat", "none", "1", "NotFound"},
    {"read", "f", "", "abc"},
    {"read", "lf", "", "NotRegular"},

    {"create", "f", "", "AlreadyExists"},
    {"create", "dangling", "", "AlreadyExists"},
    {"stat", "nowhere", "", "Missing"},
    {"create", "none/x", "", "NotFound"},
    {"create", "f/x", "", "NotAFolder"},
    {"create", "ld/new", "", "ok"},
    {"stat", "d/new", "", "File 0"},
    {"mkdir", "d", "", "AlreadyExists"},
    {"mkdir", "none/x", "", "NotFound"},

    {"remove", "d", "", "IsAFolder"},
    {"remove", "ld", "", "ok"},
    {"stat", "d", "", "Folder"},
    {"remove", "none", "", "NotFound"},

    {"rename", "d/g", "lf", "ok"},
    {"lstat", "lf", "", "File 2"},
    {"read", "f", "", "abc"},
    {"rename", "f", "d", "IsAFolder"},
    {"rename", "d", "f", "NotAFolder"},
    {"rename", "none", "x", "NotFound"},
    {"rename", "f", "none/x", "NotFound"},

    {"append", "log", "one", "ok"},
    {"append", "log", "two", "ok"},
    {"read", "log", "", "onetwo"},
    {"append", "dangling", "x", "NotRegular"},
    {"stat", "nowhere", "", "Missing"},
    {"append", "p", "x", "NotRegular"},
    {"append", "d", "x", "IsAFolder"},

    {"time", "f", "", "1700000000.000000042 0600"},
    {"canonical", "d/../lf", "", "~/lf"},
    {"canonical", "", "", "~"},
    {"canonical", "none", "", "NotFound"},
    {"size", "", "", "11"},  // f 3, lf 2, log 6; links and the FIFO not counted

    {"remove", "loop", "", "ok"},
    {"remove", "dangling", "", "ok"},
    {"list", "", "", "B:File d:Folder f:File lf:File log:File p:Special \xc3\xa9:File"},
};

// Folders opened once and everything below reached by name, as a run does.
// A handle step names its folder handle (h); a step without one is a path step.
struct HandleStep {
    const char* op;
    const char* h;
    // An entry name inside the folder h for most operations, but a path below the root for open
    // and the name of another handle for sub and sameId.
    const char* a;
    // The child's name for sub, a handle for idAt, octal digits for mode, and otherwise the bytes
    // to write.
    const char* b;
    const char* want;
};

// Keeps opened folders and remembered file details between steps, so that a later step can use a
// handle after its path has been renamed or replaced.
class Handles {
  public:
    explicit Handles(World& w) : w_(w) {}

    std::string run(const HandleStep& s) {
        // The qualification is needed: a plain run would find this method instead of the free
        // function. Such steps change names behind the back of the open handles.
        if (!*s.h) return qm::run(w_, Step{s.op, s.a, s.b, s.want});
        const std::string op = s.op;
        if (op == "open") {
            std::string path = *s.a ? w_.root() + "/" + s.a : w_.root();
            // Opening by path follows a link, as the lm step shows, whereas sub refuses one with
            // NotRegular.
            return keep(s.h, w_.disk().openFolder(path));
        }
        if (op == "sub") {
            // The new handle is reached from the parent's handle by a single name, with no path
            // from the root involved.
            Folder* parent = folder(s.a);
            return parent ? keep(s.h, parent->openFolder(s.b)) : "no handle";
        }
        Folder* handle = folder(s.h);
        // Handles come from open and sub, which is why both are dealt with above this check. A
        // failed one stores nothing: the X steps all expect an error, so X never becomes a handle.
        if (!handle) return "no handle";
        Folder& f = *handle;
        if (op == "ls") {
            auto e = f.list();
            if (!e) return errorName(e.error());
            std::string out;
            for (const DirEntry& x : *e) out += (out.empty() ? "" : " ") + x.name;
            return out;
        }
        if (op == "statAt") return describe(f.statAt(s.a));
        if (op == "cat") {
            auto in = f.openFile(s.a);
            if (!in) return errorName(in.error());
            std::string out;
            char buf[2];
            for (;;) {
                auto n = (*in)->read(buf, sizeof buf);
                if (!n) return errorName(n.error());
                if (*n == 0) return out;
                out.append(buf, *n);
            }
        }
        if (op == "mkdirAt") return outcome(f.makeFolder(s.a));
        if (op == "rmAt") return outcome(f.removeFile(s.a));
        if (op == "remember") {
            // Remembering again overwrites the old details, but a replaceIf does not refresh them.
            // That is why writing 8 after 7 ends in Changed.
            remembered_[key(s.h, s.a)] = f.statAt(s.a);
            return "ok";
        }
        if (op == "sameId" || op == "idAt") {
            // For sameId both sides are open handles. For idAt the entry a is looked up in h and
            // compared with the handle b, which ties what a listing sees to what was opened.
            Folder* other = folder(op == "sameId" ? s.a : s.b);
            if (!other) return "no handle";
            const FileId id = op == "sameId" ? f.info().id : f.statAt(s.a).id;
            return id == other->info().id ? "same" : "different";
        }
        // The new-file steps: a is the name, b the bytes (or the mode).
        auto file = f.createFile(0644);
        if (!file) return errorName(file.error());
        NewFile& nf = **file;
        // A mode step's b is the mode, not content, so its file stays empty.
        const std::string_view bytes = op == "mode" ? "" : s.b;
        // The bytes are written before any name exists, so a placed file appears with its content
        // already in it.
        if (Status w = nf.write(bytes.data(), bytes.size()); !w) return errorName(w.error());
        if (op == "place") return outcome(nf.place(s.a));
        // Indexing creates a blank record for a name never remembered, so a script needs a
        // remember step with the same handle and name first.
        if (op == "replaceIf") return outcome(nf.replaceIf(s.a, remembered_[key(s.h, s.a)]));
        // Returning destroys the unplaced file, and the ls step on E then expects an empty folder.
        if (op == "drop") return "ok";
        if (op == "closeThenPlace") {  // closed, it is gone: how placing it fails is free
            if (Status c = nf.close(); !c) return errorName(c.error());
            // The kind of error is folded into one word because the disks may fail differently
            // here.
            return nf.place(s.a) ? "ok" : "refused";
        }
        if (op == "mode") {
            // Parsed in base 8 and set before placing, so the name appears with its mode in force.
            // 6755 comes back as 0755, without the setuid and setgid bits.
            if (Status m = nf.setMode(uint32_t(std::stoul(s.b, nullptr, 8))); !m)
                return errorName(m.error());
            if (Status p = nf.place(s.a); !p) return errorName(p.error());
            char text[8];
            std::snprintf(text, sizeof text, "%04o", unsigned(f.statAt(s.a).mode));
            return text;
        }
        return "unknown op " + op;
    }

  private:
    // Details belong to a handle name, not to the folder behind it: two handles on one folder
    // remember separately.
    static std::string key(const std::string& h, const std::string& name) { return h + "/" + name; }
    Folder* folder(const std::string& h) {
        auto it = folders_.find(h);
        return it == folders_.end() ? nullptr : it->second.get();
    }
    std::string keep(const std::string& h, Result<std::unique_ptr<Folder>> f) {
        if (!f) return errorName(f.error());
        // Takes ownership, and a handle stored earlier under this name is destroyed. On an error
        // the earlier one stays.
        folders_[h] = std::move(*f);
        return "ok";
    }

    // Only a reference, so the world must outlive this object.
    World& w_;
    std::map<std::string, std::unique_ptr<Folder>> folders_;
    std::map<std::string, FileInfo> remembered_;
};

// One world serves the whole script, and R, D and the later handles stay open to its end. D is
// opened as d and the folder is then renamed to moved, so path steps say moved/f where handle
// steps say f in D. The later d is a link to decoy, and decoy has to stay empty throughout. Near
// the end h2 and out share one file holding 4; placing 13 over h2 takes that file's link count
// from 2 to 1 and leaves out reading 4.
const HandleStep kHandleScript[] = {
    {"mkdir", "", "d", "", "ok"},
    {"write", "", "d/f", "old", "ok"},
    {"open", "R", "", "", "ok"},
    {"sub", "D", "R", "d", "ok"},

    // A handle leads to its folder whatever becomes of the folder's name.
    {"rename", "", "d", "moved", "ok"},
    {"place", "D", "new", "1", "ok"},
    {"read", "", "moved/new", "", "1"},
    {"stat", "", "d", "", "Missing"},
    {"cat", "D", "f", "", "old"},
    {"ls", "D", "", "", "f new"},

    // The name swapped for a link: refused by name, never followed; the handle
    // opened before still leads to the folder it opened.
    {"mkdir", "", "decoy", "", "ok"},
    {"link", "", "d", "decoy", "ok"},
    {"statAt", "R", "d", "", "Symlink"},
    {"sub", "X", "R", "d", "NotRegular"},
    {"cat", "R", "d", "", "NotRegular"},
    {"link", "", "moved/lf", "f", "ok"},
    {"cat", "D", "lf", "", "NotRegular"},
    {"sub", "X", "D", "lf", "NotRegular"},
    {"place", "D", "after", "2", "ok"},
    {"list", "", "decoy", "", ""},
    {"read", "", "moved/after", "", "2"},

    // Everything else a name can be, and names that are more than one name.
    {"sub", "X", "D", "new", "NotAFolder"},
    {"sub", "X", "D", "none", "NotFound"},
    {"cat", "D", "none", "", "NotFound"},
    {"cat", "R", "moved", "", "IsAFolder"},
    {"fifo", "", "moved/p", "", "ok"},
    {"cat", "D", "p", "", "NotRegular"},
    {"sub", "X", "D", "p", "NotRegular"},
    {"statAt", "D", "p", "", "Special"},
    {"statAt", "D", "none", "", "Missing"},
    {"sub", "X", "D", "..", "Other"},
    {"sub", "X", "D", ".", "Other"},
    {"sub", "X", "R", "moved/", "Other"},
    {"cat", "R", "moved/f", "", "Other"},
    {"statAt", "R", "moved/f", "", "Missing"},
    {"place", "D", "../escaped", "x", "Other"},
    {"stat", "", "escaped", "", "Missing"},
    {"mkdirAt", "D", "a/b", "", "Other"},
    {"rmAt", "D", "..", "", "Other"},

    // place replaces a file or a link (never following it), never a folder.
    {"link", "", "moved/ln", "f", "ok"},
    {"place", "D", "ln", "3", "ok"},
    {"lstat", "", "moved/ln", "", "File 1"},
    {"read", "", "moved/f", "", "old"},
    {"link", "", "moved/out", "../decoy/x", "ok"},
    {"place", "D", "out", "4", "ok"},
    {"stat", "", "decoy/x", "", "Missing"},
    {"read", "", "moved/out", "", "4"},
    {"mkdirAt", "D", "sub", "", "ok"},
    {"mkdirAt", "D", "sub", "", "AlreadyExists"},
    {"place", "D", "sub", "5", "IsAFolder"},
    {"statAt", "D", "sub", "", "Folder"},
    {"place", "D", "f", "6", "ok"},
    {"cat", "D", "f", "", "6"},
    {"rmAt", "D", "sub", "", "IsAFolder"},
    {"rmAt", "D", "ln", "", "ok"},
    {"rmAt", "D", "ln", "", "NotFound"},

    // replaceIf only while the entry is still the file remembered.
    {"remember", "D", "f", "", "ok"},
    {"replaceIf", "D", "f", "7", "ok"},
    {"cat", "D", "f", "", "7"},
    {"replaceIf", "D", "f", "8", "Changed"},  // the one remembered was replaced
    {"cat", "D", "f", "", "7"},
    {"remember", "D", "f", "", "ok"},
    {"write", "", "moved/saved", "user", "ok"},
    {"rename", "", "moved/saved", "moved/f", "ok"},  // its user saves over it
    {"replaceIf", "D", "f", "9", "Changed"},
    {"cat", "D", "f", "", "user"},
    {"remember", "D", "f", "", "ok"},
    {"append", "", "moved/f", "+", "ok"},  // or writes to it in place
    {"replaceIf", "D", "f", "10", "Changed"},
    {"cat", "D", "f", "", "user+"},
    {"remember", "D", "f", "", "ok"},
    {"remove", "", "moved/f", "", "ok"},  // or removes it
    {"replaceIf", "D", "f", "11", "Changed"},
    {"statAt", "D", "f", "", "Missing"},
    {"mkdirAt", "D", "kept", "", "ok"},
    {"remember", "D", "kept", "", "ok"},  // a folder is never swapped out
    {"replaceIf", "D", "kept", "12", "IsAFolder"},
    {"statAt", "D", "kept", "", "Folder"},
    {"ls", "D", "", "", "after kept lf new out p sub"},

    // A new file has no name until it is placed: dropped or closed, it leaves
    // nothing.
    {"mkdirAt", "D", "empty", "", "ok"},
    {"sub", "E", "D", "empty", "ok"},
    {"drop", "E", "x", "bytes", "ok"},
    {"closeThenPlace", "E", "x", "bytes", "refused"},
    {"ls", "E", "", "", ""},

    // No output is setuid or setgid.
    {"mode", "D", "m", "6755", "0755"},
    {"mode", "D", "m", "4711", "0711"},
    {"mode", "D", "m", "2640", "0640"},

    // One folder by two paths is one id; two folders are two.
    {"link", "", "lm", "moved", "ok"},
    {"open", "L", "lm", "", "ok"},
    {"sameId", "L", "D", "", "same"},
    {"sameId", "L", "R", "", "different"},
    {"sub", "S", "L", "sub", "ok"},
    {"sameId", "S", "D", "", "different"},
    {"idAt", "D", "sub", "S", "same"},
    {"ids", "", "lm", "moved", "same"},
    {"ids", "", "lm/sub", "moved/sub", "same"},
    {"ids", "", "moved", "decoy", "different"},
    {"ids", "", "moved/f", "moved/m", "unknown"},

    // A hard link: one file, two names; placing over one name leaves the other.
    {"hardlink", "", "moved/h2", "moved/out", "ok"},
    {"links", "", "moved/out", "", "2"},
    {"ids", "", "moved/h2", "moved/out", "same"},
    {"place", "D", "h2", "13", "ok"},
    {"read", "", "moved/out", "", "4"},
    {"links", "", "moved/out", "", "1"},
    {"ids", "", "moved/h2", "moved/out", "different"},
};

struct Kind {
    const char* name;
    // A factory rather than a ready world, so each test starts on a fresh one and nothing is
    // created until a test asks.
    std::function<std::unique_ptr<World>()> make;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Kind.
// Without it a parameter would print as raw bytes.
void PrintTo(const Kind& kind, std::ostream* os) {
    *os << kind.name;
}

class DiskConformance : public ::testing::TestWithParam<Kind> {};

TEST_P(DiskConformance, Script) {
    // A mismatch doesn't stop the loop, so with several failures the first is the one to look at:
    // later steps may fail only because of it.
    std::unique_ptr<World> w = GetParam().make();
    for (const Step& s : kScript)
        EXPECT_EQ(run(*w, s), s.want) << s.op << " \"" << s.a << "\" \"" << s.b << "\"";
}

TEST_P(DiskConformance, Handles) {
    std::unique_ptr<World> w = GetParam().make();
    // Declared after the world, so its folders are let go before the world they came from.
    Handles h(*w);
    for (const HandleStep& s : kHandleScript)
        EXPECT_EQ(h.run(s), s.want) << s.op << " " << s.h << " \"" << s.a << "\" \"" << s.b << "\"";
}

// Several threads read one open file at once, each at its own offsets.
TEST_P(DiskConformance, ReadAtFromTwoThreads) {
    std::unique_ptr<World> w = GetParam().make();
    std::string bytes(200'000, '\0');
    // Only letters, since the write step stops at a zero byte. The i / 251 term moves the pattern
    // on by one every 251 bytes, so it repeats after 251 * 26 = 6526 bytes instead of 26, more
    // than one read of 5000 covers. A read from a wrong offset is then likely to show.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char('a' + (i * 7 + i / 251) % 26);
    ASSERT_EQ(run(*w, {"write", "big", bytes.c_str(), "ok"}), "ok");
    auto folder = w->disk().openFolder(w->root());
    ASSERT_TRUE(folder);
    auto in = (*folder)->openFile("big");
    ASSERT_TRUE(in);
    std::atomic<int> wrong{0};
    // The open file, the expected bytes and the counter are shared by reference; each thread has
    // its own seed and buffer.
    auto reader = [&](uint64_t seed) {
        std::vector<char> buf(5000);
        for (int i = 0; i < 400; ++i) {
            // Unsigned arithmetic wraps, so a given seed yields the same offsets in each run and a
            // failure can be repeated.
            seed = seed * 6364136223846793005u + 1442695040888963407u;
            // The high bits are used because the low ones of such a generator repeat quickly. The
            // extra 100 lets some offsets fall at or past the end.
            const uint64_t at = (seed >> 33) % (bytes.size() + 100);
            auto n = (*in)->readAt(at, buf.data(), buf.size());
            // A read is clipped at the end: 2000 bytes at offset 198000, none at 200050.
            const size_t want = at >= bytes.size() ? 0 : std::min(buf.size(), bytes.size() - at);
            // A failed read is counted first, before its value is touched. The start given to
            // compare is held to the size, as a larger one would throw.
            if (!n || *n != want ||
                bytes.compare(size_t(std::min<uint64_t>(at, bytes.size())), want, buf.data(),
                              want) != 0)
                ++wrong;
        }
    };
    std::thread a(reader, 1), b(reader, 2);
    // Both threads must finish before the count is read and before the locals they refer to go
    // away; destroying an unjoined thread would end the program.
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
    char c;
    EXPECT_EQ((*in)->readAt(0, &c, 1).value(), 1u);  // and the position of read is its own
    EXPECT_EQ(c, bytes[0]);
    EXPECT_EQ((*in)->info().size, bytes.size());
}

// A new file with holes: the size counts them, they read as zeros, and every
// byte written lies in the data dataAfter finds (how much of a hole a file
// system keeps is its own business).
TEST_P(DiskConformance, HolesReadAsZerosAndDataIsFound) {
    std::unique_ptr<World> w = GetParam().make();
    auto folder = w->disk().openFolder(w->root());
    ASSERT_TRUE(folder);
    auto file = (*folder)->createFile(0644);
    ASSERT_TRUE(file);
    const uint64_t hole = 1 << 20;
    ASSERT_TRUE((*file)->write("head", 4));
    ASSERT_TRUE((*file)->skip(hole));
    ASSERT_TRUE((*file)->write("tail", 4));
    ASSERT_TRUE((*file)->skip(hole));  // one at the end too
    ASSERT_TRUE((*file)->place("sparse"));
    auto in = (*folder)->openFile("sparse");
    ASSERT_TRUE(in);
    // The layout is head at 0 to 3, a hole of 1048576 bytes, tail from 4 + hole to 7 + hole, then
    // the second hole: 2097160 bytes in all.
    const uint64_t size = 8 + 2 * hole;
    EXPECT_EQ((*in)->info().size, size);
    char buf[8];
    ASSERT_EQ((*in)->readAt(4 + hole / 2, buf, 8).value(), 8u);
    EXPECT_EQ(std::string(buf, 8), std::string(8, '\0'));
    // Starts two bytes before tail, so one read crosses from hole to data and into the next hole.
    // The expected string needs its explicit length, or it would stop at the first zero.
    ASSERT_EQ((*in)->readAt(4 + hole - 2, buf, 8).value(), 8u);
    EXPECT_EQ(std::string(buf, 8), std::string("\0\0tail\0\0", 8));
    std::vector<std::pair<uint64_t, uint64_t>> data;
    for (uint64_t at = 0;;) {
        // Each piece is a half-open range, and a start equal to the size means no data is left.
        // Since start is below end and the search goes on from end, each round moves forward and
        // the loop can't hang.
        auto piece = (*in)->dataAfter(at);
        ASSERT_TRUE(piece);
        ASSERT_GE(piece->first, at);
        ASSERT_LE(piece->second, size);
        if (piece->first == size) break;
        ASSERT_LT(piece->first, piece->second);
        data.push_back(*piece);
        at = piece->second;
    }
    auto inData = [&](uint64_t at) {
        for (const auto& [start, end] : data)
            if (start <= at && at < end) return true;
        return false;
    };
    // The first and last byte of each written piece. Pieces may be larger than what was written,
    // so their exact bounds aren't compared.
    for (uint64_t at : {uint64_t(0), uint64_t(3), 4 + hole, 7 + hole})
        EXPECT_TRUE(inData(at)) << at;
    // Asking at the very end is no error but gives an empty range there.
    EXPECT_EQ((*in)->dataAfter(size).value(), (std::pair{size, size}));
}

TEST_P(DiskConformance, PseudoFileSystems) {
    std::unique_ptr<World> w = GetParam().make();
    auto root = w->disk().openFolder(w->root());
    ASSERT_TRUE(root);
    EXPECT_EQ((*root)->pseudoFileSystem(), "");
    // On the real disk this is the machine's own /proc, so that run needs it mounted.
    auto proc = w->disk().openFolder(w->pseudoFolder());
    ASSERT_TRUE(proc);
    EXPECT_EQ((*proc)->pseudoFileSystem(), "proc");
    auto sys = (*proc)->openFolder("sys");
    ASSERT_TRUE(sys);
    EXPECT_EQ((*sys)->pseudoFileSystem(), "proc");
}

// The last argument turns the kind's name into the test suffix, as in Script/Memory. GoogleTest
// wants these suffixes unique and made of letters, digits or underscores, which limits the name of
// a further disk.
INSTANTIATE_TEST_SUITE_P(
    Disks, DiskConformance,
    ::testing::Values(Kind{"Memory", [] { return std::unique_ptr<World>(new MemoryWorld); }},
                      Kind{"Real", [] { return std::unique_ptr<World>(new RealWorld); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qm
