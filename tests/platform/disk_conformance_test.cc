// One script of operations run against the in-memory disk and the real one:
// where the other layers' tests rely on MemoryDisk, it must act as the real disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "platform/real_disk.h"
#include "support/memory_disk.h"
#include "support/temp_folder.h"

namespace qm {
namespace {

// A disk with a folder to play in, and the two things Disk can't make.
class World {
  public:
    virtual ~World() = default;
    virtual Disk& disk() = 0;
    virtual std::string root() = 0;
    virtual bool link(const std::string& path, const std::string& target) = 0;
    virtual bool fifo(const std::string& path) = 0;
};

class MemoryWorld : public World {
  public:
    MemoryWorld() { disk_.addFolder("/w"); }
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

  private:
    testing::MemoryDisk disk_;
};

class RealWorld : public World {
  public:
    Disk& disk() override { return disk_; }
    std::string root() override { return disk_.canonical(tmp_.path()).value(); }
    bool link(const std::string& path, const std::string& target) override {
        return ::symlink(target.c_str(), path.c_str()) == 0;
    }
    bool fifo(const std::string& path) override { return ::mkfifo(path.c_str(), 0644) == 0; }

  private:
    testing::TempFolder tmp_;
    RealDisk disk_;
};

const char* kindName(FileKind k) {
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
    if (info.kind == FileKind::File) out += " " + std::to_string(info.size);
    return out;
}

struct Step {
    const char* op;
    const char* a;
    const char* b;
    const char* want;
};

// Paths in steps are relative to the world's root ("" is the root itself).
std::string run(World& w, const Step& s) {
    Disk& d = w.disk();
    std::string root = w.root();
    std::string a = *s.a ? root + "/" + s.a : root;
    std::string b = root + "/" + s.b;
    std::string op = s.op;
    if (op == "mkdir") return outcome(d.makeFolder(a));
    if (op == "link") return w.link(a, s.b) ? "ok" : "failed";
    if (op == "fifo") return w.fifo(a) ? "ok" : "failed";
    if (op == "write" || op == "create") {
        auto f = d.createNew(a, 0644);
        if (!f) return errorName(f.error());
        std::string_view bytes = s.b;
        Status written = (*f)->write(bytes.data(), bytes.size());
        Status closed = (*f)->close();
        return outcome(written ? closed : written);
    }
    if (op == "stat") return describe(d.stat(a));
    if (op == "lstat") return describe(d.lstat(a));
    if (op == "list") {
        auto e = d.list(a);
        if (!e) return errorName(e.error());
        std::string out;
        for (const DirEntry& x : *e)
            out += (out.empty() ? "" : " ") + x.name + ":" + kindName(x.kind);
        return out;
    }
    if (op == "open" || op == "openat") {
        auto f = op == "open" ? d.openRead(a) : d.openReadAt(a, std::stoull(s.b));
        if (!f) return errorName(f.error());
        std::string out;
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
        FileInfo info = d.lstat(a);
        char text[64];
        std::snprintf(text, sizeof text, "%lld.%09d %04o", (long long)info.mtime.sec,
                      int(info.mtime.nsec), unsigned(info.mode));
        return text;
    }
    if (op == "canonical") {
        auto c = d.canonical(a);
        if (!c) return errorName(c.error());
        return c->starts_with(root) ? "~" + c->substr(root.size()) : *c;
    }
    if (op == "size") {
        auto n = folderSize(d, a);
        return n ? std::to_string(*n) : errorName(n.error());
    }
    return "unknown op " + op;
}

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

struct Kind {
    const char* name;
    std::function<std::unique_ptr<World>()> make;
};

class DiskConformance : public ::testing::TestWithParam<Kind> {};

TEST_P(DiskConformance, Script) {
    std::unique_ptr<World> w = GetParam().make();
    for (const Step& s : kScript)
        EXPECT_EQ(run(*w, s), s.want) << s.op << " \"" << s.a << "\" \"" << s.b << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Disks, DiskConformance,
    ::testing::Values(Kind{"Memory", [] { return std::unique_ptr<World>(new MemoryWorld); }},
                      Kind{"Real", [] { return std::unique_ptr<World>(new RealWorld); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qm
