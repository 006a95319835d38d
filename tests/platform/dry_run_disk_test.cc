// The dry run's disk: what is written through it is seen through it, as a
// real write would be, and nowhere else.
#include "platform/dry_run_disk.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "platform/real_disk.h"
#include "support/fake_clock.h"
#include "support/memory_disk.h"
#include "support/real_files.h"
#include "support/temp_folder.h"

namespace qm::testing {
namespace {

using K = IoError::Kind;

// Every entry below root seen through disk, one a line in walk order: kind,
// path, and for files the size (and the mode when asked for).
std::string view(Disk& disk, const std::string& root, bool modes = true) {
    std::string out;
    // A plain auto lambda couldn't call itself by name, so the walk is held in a std::function.
    // rel is the path below root, empty at the top, so views taken under different roots can be
    // compared as text.
    std::function<void(const std::string&)> walk = [&](const std::string& rel) {
        // With root empty the top is listed as "/", while entries below are reached as root + "/"
        // + rel, which gives "/out" and not "//out".
        auto entries = disk.list(rel.empty() ? (root.empty() ? "/" : root) : root + "/" + rel);
        if (!entries) {
            // A failed listing becomes a line of the view, so a comparison shows it instead of a
            // folder that merely looks empty.
            out += "! " + rel + " " + entries.error().what + "\n";
            return;
        }
        for (const DirEntry& e : *entries) {
            const std::string path = rel.empty() ? e.name : rel + "/" + e.name;
            // Asked for again by path, so the listing and lstat have to agree on the kind.
            const FileInfo info = disk.lstat(root + "/" + path);
            if (info.kind != e.kind) out += "! kind of " + path + "\n";
            if (e.kind == FileKind::Folder) {
                out += "d " + path + "/\n";
                walk(path);
            } else if (e.kind == FileKind::File) {
                out += "f " + path + " " + std::to_string(info.size);
                // Permission bits only, printed in decimal: 0644 reads 420, 0640 reads 416 and
                // 0600 reads 384.
                if (modes) out += " " + std::to_string(info.mode & 07777);
                out += "\n";
            } else {
                out += "o " + path + "\n";
            }
        }
    };
    walk("");
    return out;
}

// ASSERT_TRUE returns from this helper only: the caller goes on after a failed write, though the
// test is marked failed.
void writeAll(OutputFile& f, std::string_view bytes) {
    ASSERT_TRUE(f.write(bytes.data(), bytes.size()));
}

// The tree a sequence of writes starts from.
void fillWithFiles(const std::function<void(const std::string&, const std::string&)>& add) {
    // Later totals rest on these lengths: 5, 6, 3, 4 and 14 bytes, 32 in all. add has to make the
    // folders on the way itself.
    add("src/a.txt", "alpha");
    add("src/sub/b.txt", "bravo!");
    add("out/old.txt", "old");
    add("out/keep.txt", "keep");
    add("out/B", "to be replaced");
}

// What a run does to a disk: folders, new files placed over old ones and
// beside them, a temporary file renamed into place, appends, removes.
void writeSequence(Disk& disk, const std::string& root) {
    // Made by path before /out is opened; later steps mix paths and the handle, so both must show
    // the same folder.
    ASSERT_TRUE(disk.makeFolder(root + "/out/new"));
    auto out = disk.openFolder(root + "/out");
    ASSERT_TRUE(out) << out.error().what;
    Folder& folder = **out;
    ASSERT_TRUE(folder.makeFolder("made"));
    {
        // createFile gives a file without a name. Time and mode are set first, and place then
        // makes it appear under its name with both already right.
        auto f = folder.createFile(0600);
        ASSERT_TRUE(f);
        writeAll(**f, "hello");
        ASSERT_TRUE((*f)->setTime({2000, 5}));
        ASSERT_TRUE((*f)->setMode(0640));
        ASSERT_TRUE((*f)->place("old.txt"));  // over a file that is there
    }
    {
        auto f = folder.createFile(0644);
        ASSERT_TRUE(f);
        writeAll(**f, "fresh bytes");
        // Moves on 4 bytes after the 11 written; the dry run's bytesWritten is expected to count
        // all 15.
        ASSERT_TRUE((*f)->skip(4));
        ASSERT_TRUE((*f)->place("fresh.txt"));
    }
    {
        // Over a dry run this folder exists only in the view, and still has to open and take
        // files.
        auto made = folder.openFolder("made");
        ASSERT_TRUE(made) << made.error().what;
        auto f = (*made)->createFile(0644);
        ASSERT_TRUE(f);
        writeAll(**f, "x");
        ASSERT_TRUE((*f)->place("inner.txt"));
    }
    {
        // replaceIf is given the file as it was seen here and refuses when the name no longer
        // holds that file, so the stat has to come first.
        const FileInfo was = folder.statAt("B");
        auto f = folder.createFile(0644);
        ASSERT_TRUE(f);
        writeAll(**f, "in place");
        ASSERT_TRUE((*f)->replaceIf("B", was));
    }
    {
        // Unlike createFile, createNew takes the name at once, which is why the file is renamed
        // rather than placed.
        auto f = disk.createNew(root + "/out/tmp", 0644);
        ASSERT_TRUE(f);
        writeAll(**f, "temp");
        ASSERT_TRUE((*f)->close());
    }
    ASSERT_TRUE(disk.rename(root + "/out/tmp", root + "/out/renamed"));
    ASSERT_TRUE(disk.setTimeAndMode(root + "/out/renamed", {3000, 0}, 0600));
    // The first append makes the file and the second adds to it: 4 + 4 = 8 bytes, with mode 0600
    // expected in the view.
    ASSERT_TRUE(disk.appendToFile(root + "/out/log", "one\n"));
    ASSERT_TRUE(disk.appendToFile(root + "/out/log", "two\n"));
    ASSERT_TRUE(disk.removeFile(root + "/out/keep.txt"));
    // Removes a file this run placed itself and then uses the name again: the removal must not
    // hide the second file, whose 5 bytes are the ones expected.
    ASSERT_TRUE(folder.removeFile("fresh.txt"));
    {
        auto f = folder.createFile(0644);
        ASSERT_TRUE(f);
        writeAll(**f, "again");
        ASSERT_TRUE((*f)->place("fresh.txt"));
    }
    // Moves a file that was there before the run, so a dry run has to hide the old name and find
    // the bytes for the new one.
    ASSERT_TRUE(disk.rename(root + "/src/a.txt", root + "/out/a-moved.txt"));
}

// What writeSequence leaves, seen through the disk it wrote to.
constexpr const char* kAfterSequence =
    "f out/B 8 420\n"
    "f out/a-moved.txt 5 420\n"
    "f out/fresh.txt 5 420\n"
    "f out/log 8 384\n"
    "d out/made/\n"
    "f out/made/inner.txt 1 420\n"
    "d out/new/\n"
    "f out/old.txt 5 416\n"
    "f out/renamed 4 384\n"
    "d src/\n"
    "d src/sub/\n"
    "f src/sub/b.txt 6 420\n";

class DryRunOverMemory : public ::testing::Test {
  protected:
    // dry is bound to inner while it is still empty, and the files are added to inner directly
    // afterwards, so to dry they are real files and none goes into its totals.
    DryRunOverMemory() : dry(inner) {
        fillWithFiles([this](const std::string& rel, const std::string& bytes) {
            inner.addFile("/" + rel, bytes);
        });
    }

    MemoryDisk inner;
    DryRunDisk dry;
};

TEST_F(DryRunOverMemory, WritesAreSeenAsARealRunSeesThemAndLeaveTheDiskAsItWas) {
    // Takes the same writes for real, from the same files, and so gives the view the dry run has
    // to match.
    MemoryDisk real;
    fillWithFiles(
        [&](const std::string& rel, const std::string& bytes) { real.addFile("/" + rel, bytes); });
    const std::string before = inner.dump();
    writeSequence(real, "");
    writeSequence(dry, "");

    // Checked against the written-out list first; otherwise the comparison below could pass with
    // both views wrong in the same way.
    EXPECT_EQ(view(real, ""), std::string("d out/\n") + kAfterSequence);
    EXPECT_EQ(view(dry, ""), view(real, ""));
    // dump gives kinds and names only, so the contents are checked one by one after it.
    EXPECT_EQ(inner.dump(), before);
    EXPECT_EQ(inner.contents("/out/old.txt"), "old");
    EXPECT_EQ(inner.contents("/out/keep.txt"), "keep");
    EXPECT_EQ(inner.contents("/out/B"), "to be replaced");
    EXPECT_EQ(inner.contents("/src/a.txt"), "alpha");
    // The starting lengths, 32 bytes: space taken on inner by the run would raise this.
    EXPECT_EQ(inner.usedBytes(), 5u + 6 + 3 + 4 + 14);

    // The times given, and what was written by path, read back as written.
    EXPECT_EQ(dry.stat("/out/old.txt").mtime, (FileTime{2000, 5}));
    EXPECT_EQ(dry.stat("/out/renamed").mtime, (FileTime{3000, 0}));
    // Files made by path, through appendToFile and createNew, keep their bytes in the dry run and
    // can be read back; one placed from a folder handle, like old.txt further down, can't.
    EXPECT_EQ(dry.readWholeFile("/out/log").value(), "one\ntwo\n");
    EXPECT_EQ(dry.readWholeFile("/out/renamed").value(), "temp");
    // A real file renamed is read from where it really is.
    EXPECT_EQ(dry.readWholeFile("/out/a-moved.txt").value(), "alpha");
    // A rename leaves the file's identity alone, so the new name carries the id of the file still
    // on inner.
    EXPECT_EQ(dry.stat("/out/a-moved.txt").id, inner.stat("/src/a.txt").id);
    EXPECT_EQ(dry.stat("/src/a.txt").kind, FileKind::Missing);
    // A copy has no contents to read.
    auto copy = dry.openRead("/out/old.txt");
    ASSERT_FALSE(copy);
    EXPECT_EQ(copy.error().kind, K::Other);
    EXPECT_EQ(copy.error().what, "Not written: a dry run keeps no contents");

    // In order: hello 5, fresh bytes with its skip 11 + 4, x 1, in place 8, temp 4, the two
    // appends 4 + 4, again 5, which makes 46. Removing fresh.txt takes nothing back off.
    EXPECT_EQ(dry.bytesWritten(), 5u + 15 + 1 + 8 + 4 + 8 + 5);
    // old.txt, fresh.txt twice, inner.txt, and B by replaceIf. tmp and log were made by path and
    // don't count here.
    EXPECT_EQ(dry.filesPlaced(), 5u);
    EXPECT_EQ(dry.foldersMade(), 2u);
}

TEST_F(DryRunOverMemory, AVirtualFolderChainIsOpenedFilledAndListed) {
    const std::string before = inner.dump();
    ASSERT_TRUE(dry.makeFolder("/out/a"));
    auto a = dry.openFolder("/out/a");
    ASSERT_TRUE(a) << a.error().what;
    ASSERT_TRUE((*a)->makeFolder("b"));
    auto b = (*a)->openFolder("b");
    ASSERT_TRUE(b) << b.error().what;
    ASSERT_TRUE((*b)->makeFolder("c"));
    auto c = (*b)->openFolder("c");
    ASSERT_TRUE(c) << c.error().what;
    // Placed against byte order, so the listing has to sort them.
    for (const char* name : {"two", "one"}) {
        auto f = (*c)->createFile(0644);
        ASSERT_TRUE(f);
        writeAll(**f, name);
        ASSERT_TRUE((*f)->place(name));
    }
    ASSERT_TRUE(dry.makeFolder("/out/a/b/c/d"));
    {
        // Goes out of scope without a call to close; its entry and its bytes are expected all the
        // same.
        auto f = dry.createNew("/out/a/b/c/d/by-path", 0600);
        ASSERT_TRUE(f) << f.error().what;
        writeAll(**f, "kept");
    }

    EXPECT_EQ(view(dry, "/out/a"),
              "d b/\nd b/c/\nd b/c/d/\nf b/c/d/by-path 4 384\nf b/c/one 3 420\nf b/c/two 3 420\n");
    EXPECT_EQ((*c)->list().value(),
              (std::vector<DirEntry>{
                  {"d", FileKind::Folder}, {"one", FileKind::File}, {"two", FileKind::File}}));
    EXPECT_EQ((*c)->statAt("one").size, 3u);
    // b/.. has to resolve through folders that exist in the view alone.
    EXPECT_EQ(dry.list("/out/a/b/../b/c/d").value(),
              (std::vector<DirEntry>{{"by-path", FileKind::File}}));
    EXPECT_EQ(dry.readWholeFile("/out/a/b/c/d/by-path").value(), "kept");
    EXPECT_EQ(dry.canonical("/out/a/b/c/d").value(), "/out/a/b/c/d");
    // 3 + 3 + 4: the names written into one and two, and kept.
    EXPECT_EQ(folderSize(dry, "/out/a").value(), 10u);

    // Each virtual folder has an id of its own, on a device no real disk
    // has, the same by path and by handle.
    const FileInfo ia = dry.stat("/out/a"), ib = dry.stat("/out/a/b"), ic = dry.stat("/out/a/b/c");
    for (const FileInfo& i : {ia, ib, ic}) {
        EXPECT_EQ(i.kind, FileKind::Folder);
        EXPECT_EQ(i.id.device, DryRunDisk::kDevice);
    }
    EXPECT_NE(ia.id, ib.id);
    EXPECT_NE(ib.id, ic.id);
    EXPECT_EQ((*a)->info().id, ia.id);
    EXPECT_EQ((*c)->info().id, ic.id);
    EXPECT_EQ(dry.stat("/out/a").id, ia.id);
    EXPECT_EQ(ia.links, 3u);  // its own name, "." and b's ".."

    EXPECT_EQ(inner.dump(), before);
    EXPECT_EQ(dry.foldersMade(), 4u);
    // one and two; by-path came from createNew, which isn't counted as placing.
    EXPECT_EQ(dry.filesPlaced(), 2u);
}

TEST_F(DryRunOverMemory, AListingMergesVirtualEntriesInByteOrderAsARealOneHasThem) {
    MemoryDisk real;
    for (MemoryDisk* d : {&inner, &real}) {
        d->addFolder("/m");
        for (const char* name : {"B", "a", "c", "\xc3\xa9", "gone"})
            d->addFile(std::string("/m/") + name, "r");
    }
    auto act = [](Disk& disk) {
        auto m = disk.openFolder("/m");
        ASSERT_TRUE(m);
        // c is already there and must be listed once, not twice; the others fall between and after
        // the real names.
        for (const char* name : {"b", "Z", "a0", "\xe2\x82\xac", "c"}) {
            auto f = (*m)->createFile(0644);
            ASSERT_TRUE(f);
            ASSERT_TRUE((*f)->place(name));
        }
        ASSERT_TRUE((*m)->makeFolder("_"));
        ASSERT_TRUE((*m)->removeFile("gone"));
    };
    act(real);
    act(dry);
    // Bytes compare as unsigned: capitals, _, small letters, then \xc3 and \xe2. As signed chars
    // those two would come before B.
    const std::vector<DirEntry> expected = {
        {"B", FileKind::File}, {"Z", FileKind::File},        {"_", FileKind::Folder},
        {"a", FileKind::File}, {"a0", FileKind::File},       {"b", FileKind::File},
        {"c", FileKind::File}, {"\xc3\xa9", FileKind::File}, {"\xe2\x82\xac", FileKind::File},
    };
    EXPECT_EQ(real.list("/m").value(), expected);
    EXPECT_EQ(dry.list("/m").value(), expected);
    EXPECT_EQ(dry.openFolder("/m").value()->list().value(), expected);
    EXPECT_EQ(inner.dump("/m"), "f B\nf a\nf c\nf gone\nf \xc3\xa9\n");
}

// Each write refused as the real disk refuses it, whether what is in the way
// is real or virtual.
TEST_F(DryRunOverMemory, RefusesWhatARealDiskRefuses) {
    MemoryDisk real;
    fillWithFiles(
        [&](const std::string& rel, const std::string& bytes) { real.addFile("/" + rel, bytes); });
    // Added to inner directly, so this folder is real to dry, while the one made next exists in
    // dry's view only. On the plain disk the two are alike.
    for (MemoryDisk* d : {&inner, &real}) d->addFolder("/out/real");
    ASSERT_TRUE(real.makeFolder("/out/virtual"));
    ASSERT_TRUE(dry.makeFolder("/out/virtual"));
    auto placed = [](Folder& folder, std::string_view name) {
        auto f = folder.createFile(0644);
        return f ? (*f)->place(name) : Status(f.error());
    };
    auto replaced = [](Folder& folder, std::string_view name, FileInfo expected) {
        auto f = folder.createFile(0644);
        return f ? (*f)->replaceIf(name, expected) : Status(f.error());
    };
    // One second more on the mtime is enough to describe another state of the file, which
    // replaceIf must refuse.
    auto stale = [](Disk& d) {
        FileInfo info = d.lstat("/out/old.txt");
        info.mtime.sec += 1;
        return info;
    };
    // Each case is run on both disks and must give the same kind and code. Changed is expected
    // with code 0 rather than an errno value.
    const struct {
        const char* what;
        // Gets the disk and an open handle on /out, so a case can go by path or by handle.
        std::function<Status(Disk&, Folder&)> call;
        K kind;
        int code;
    } cases[] = {
        {"folder over a real folder", [](Disk& d, Folder&) { return d.makeFolder("/out/real"); },
         K::AlreadyExists, EEXIST},
        {"folder over a virtual one", [](Disk&, Folder& f) { return f.makeFolder("virtual"); },
         K::AlreadyExists, EEXIST},
        {"folder over a file", [](Disk& d, Folder&) { return d.makeFolder("/out/old.txt"); },
         K::AlreadyExists, EEXIST},
        {"folder in a missing one", [](Disk& d, Folder&) { return d.makeFolder("/none/x"); },
         K::NotFound, ENOENT},
        {"folder in a file", [](Disk& d, Folder&) { return d.makeFolder("/out/old.txt/x"); },
         K::NotAFolder, ENOTDIR},
        {"folder with a bad name", [](Disk&, Folder& f) { return f.makeFolder("a/b"); }, K::Other,
         EINVAL},
        {"createNew over a file",
         [](Disk& d, Folder&) {
             auto f = d.createNew("/out/keep.txt");
             return f ? Status() : Status(f.error());
         },
         K::AlreadyExists, EEXIST},
        {"place over a real folder", [&](Disk&, Folder& f) { return placed(f, "real"); },
         K::IsAFolder, EISDIR},
        {"place over a virtual folder", [&](Disk&, Folder& f) { return placed(f, "virtual"); },
         K::IsAFolder, EISDIR},
        {"place with a bad name", [&](Disk&, Folder& f) { return placed(f, "../x"); }, K::Other,
         EINVAL},
        {"replace a changed file",
         [&](Disk& d, Folder& f) { return replaced(f, "old.txt", stale(d)); }, K::Changed, 0},
        {"replace a missing file",
         [&](Disk& d, Folder& f) { return replaced(f, "none", d.lstat("/out/old.txt")); },
         K::Changed, 0},
        {"remove a missing file", [](Disk& d, Folder&) { return d.removeFile("/out/none"); },
         K::NotFound, ENOENT},
        {"remove a folder", [](Disk&, Folder& f) { return f.removeFile("virtual"); }, K::IsAFolder,
         EISDIR},
        {"rename a missing file", [](Disk& d, Folder&) { return d.rename("/out/none", "/out/x"); },
         K::NotFound, ENOENT},
        {"rename a file over a folder",
         [](Disk& d, Folder&) { return d.rename("/out/B", "/out/virtual"); }, K::IsAFolder, EISDIR},
        {"rename a folder into itself",
         [](Disk& d, Folder&) { return d.rename("/out/virtual", "/out/virtual/in"); }, K::Other,
         EINVAL},
        {"append to a folder", [](Disk& d, Folder&) { return d.appendToFile("/out/virtual", "x"); },
         K::IsAFolder, EISDIR},
        {"time of a missing file",
         [](Disk& d, Folder&) {
             return d.setTimeAndMode("/out/none", {1, 0}, 0644);
         },
         K::NotFound, ENOENT},
    };
    const std::string before = inner.dump();
    // The casts give the list one element type, Disk*; two different pointer types wouldn't
    // deduce.
    for (Disk* d : {static_cast<Disk*>(&real), static_cast<Disk*>(&dry)}) {
        const char* which = d == &real ? "real: " : "dry: ";
        // One handle serves the whole table, so a refused call mustn't leave anything that changes
        // a later case.
        auto out = d->openFolder("/out");
        ASSERT_TRUE(out);
        for (const auto& c : cases) {
            Status st = c.call(*d, **out);
            ASSERT_FALSE(st) << which << c.what;
            EXPECT_EQ(st.error().kind, c.kind) << which << c.what << ": " << st.error().what;
            EXPECT_EQ(st.error().code, c.code) << which << c.what;
        }
    }
    // What is there stays, in the dry view as on the disk.
    const FileInfo oldInfo = inner.lstat("/out/old.txt");
    EXPECT_EQ(inner.dump(), before);
    EXPECT_EQ(view(dry, "/out"), view(real, "/out"));
    EXPECT_EQ(dry.stat("/out/old.txt").id, oldInfo.id);
    // The refused place and replaceIf calls had files created for them too, but only a success is
    // counted.
    EXPECT_EQ(dry.filesPlaced(), 0u);
    // The right file is replaced.
    EXPECT_TRUE(replaced(**dry.openFolder("/out"), "old.txt", oldInfo));
    // The replacing file is another file with its own id, and empty because replaced writes
    // nothing into it.
    EXPECT_NE(dry.stat("/out/old.txt").id, oldInfo.id);
    EXPECT_EQ(dry.stat("/out/old.txt").size, 0u);
}

TEST_F(DryRunOverMemory, ANewFileIsClosedOnceItIsPlaced) {
    auto out = dry.openFolder("/out");
    ASSERT_TRUE(out);
    auto f = (*out)->createFile(0644);
    ASSERT_TRUE(f);
    ASSERT_TRUE((*f)->place("new"));
    EXPECT_EQ((*f)->write("x", 1).error().code, EBADF);
    EXPECT_EQ((*f)->place("again").error().code, EBADF);
    // Written and closed but given no name: when the handle goes, neither the listing nor
    // filesPlaced may show it.
    auto dropped = (*out)->createFile(0644);
    ASSERT_TRUE(dropped);
    writeAll(**dropped, "never placed");
    ASSERT_TRUE((*dropped)->close());
    dropped->reset();
    EXPECT_EQ(dry.list("/out").value().size(), 4u);  // B, keep.txt, new, old.txt
    EXPECT_EQ(dry.filesPlaced(), 1u);
}

// A real file keeps what it has: an append to it or a new time for it is
// checked as a real call would be, and only that.
TEST_F(DryRunOverMemory, PathWritesToRealFilesAreCheckedAndNotRecorded) {
    const FileInfo keep = inner.lstat("/out/keep.txt");
    inner.addFolder("/out/real");
    const std::string before = inner.dump();
    EXPECT_TRUE(dry.appendToFile("/out/keep.txt", "more"));
    EXPECT_TRUE(dry.setTimeAndMode("/out/keep.txt", {5, 0}, 0600));
    EXPECT_TRUE(dry.rename("/out/real", "/out/moved"));  // a real folder: not followed
    const FileInfo seen = dry.lstat("/out/keep.txt");
    EXPECT_EQ(seen.size, keep.size);
    EXPECT_EQ(seen.mtime, keep.mtime);
    EXPECT_EQ(seen.mode, keep.mode);
    EXPECT_EQ(dry.stat("/out/real").kind, FileKind::Folder);
    EXPECT_EQ(dry.stat("/out/moved").kind, FileKind::Missing);
    EXPECT_EQ(dry.readWholeFile("/out/keep.txt").value(), "keep");
    EXPECT_EQ(inner.dump(), before);
    EXPECT_EQ(inner.contents("/out/keep.txt"), "keep");
    // The append of 4 bytes is counted, though the file's size in the view stays as it was.
    EXPECT_EQ(dry.bytesWritten(), 4u);
}

TEST(DryRunClock, WhatIsMadeTakesTheClocksTime) {
    MemoryDisk inner;
    inner.addFolder("/out");
    FakeClock clock;
    clock.setNow({1234, 5});
    DryRunDisk dry(inner, &clock);
    ASSERT_TRUE(dry.makeFolder("/out/made"));
    auto made = dry.openFolder("/out/made");
    ASSERT_TRUE(made);
    auto f = (*made)->createFile(0644);
    ASSERT_TRUE(f);
    ASSERT_TRUE((*f)->place("file"));
    ASSERT_TRUE(dry.appendToFile("/out/log", "line"));
    for (const char* path : {"/out/made", "/out/made/file", "/out/log"})
        EXPECT_EQ(dry.stat(path).mtime, (FileTime{1234, 5})) << path;
    // Change times move on while the clock stands still: a change is seen.
    EXPECT_LT(dry.stat("/out/made/file").ctime, dry.stat("/out/log").ctime);
}

// The same sequence on the real disk: once for real, once dry in a copy of
// the same tree, whose every entry, time and byte stays as it was.
TEST(DryRunOverRealDisk, WritesAreSeenAsARealRunSeesThemAndLeaveTheFolderAsItWas) {
    TempFolder realTmp, dryTmp;
    for (const TempFolder* t : {&realTmp, &dryTmp})
        fillWithFiles(
            [t](const std::string& rel, const std::string& bytes) { writeFile(*t / rel, bytes); });
    // Every entry below the folder, the folder itself included: a file made
    // and removed again moves its folder's times.
    auto snapshot = [](const std::string& root) {
        std::string out;
        auto add = [&out](const std::filesystem::path& p) {
            struct stat st;
            if (::lstat(p.c_str(), &st) != 0) return;
            // No access time here: reading the contents below can move it, and the snapshots would
            // then differ by themselves.
            out += p.string() + " " + std::to_string(st.st_mode) + " " +
                   std::to_string(st.st_size) + " " + std::to_string(st.st_ino) + " " +
                   std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) +
                   " " + std::to_string(st.st_ctim.tv_sec) + "." +
                   std::to_string(st.st_ctim.tv_nsec) + "\n";
            if (S_ISREG(st.st_mode)) out += readFile(p.string()) + "\n";
        };
        add(root);
        for (const auto& e : std::filesystem::recursive_directory_iterator(root)) add(e.path());
        return out;
    };
    const std::string before = snapshot(dryTmp.path());
    RealDisk disk;
    DryRunDisk dry(disk);
    writeSequence(disk, realTmp.path());
    writeSequence(dry, dryTmp.path());

    // Without modes, since those of newly made files depend on the process's umask; the one set by
    // setMode is checked separately below.
    EXPECT_EQ(view(disk, realTmp.path(), false), view(dry, dryTmp.path(), false));
    EXPECT_EQ(view(dry, dryTmp.path(), false),
              "d out/\n"
              "f out/B 8\nf out/a-moved.txt 5\nf out/fresh.txt 5\nf out/log 8\nd out/made/\n"
              "f out/made/inner.txt 1\nd out/new/\nf out/old.txt 5\nf out/renamed 4\n"
              "d src/\nd src/sub/\nf src/sub/b.txt 6\n");
    EXPECT_EQ(dry.stat(dryTmp / "out/old.txt").mode & 07777, 0640u);
    EXPECT_EQ(dry.readWholeFile(dryTmp / "out/a-moved.txt").value(), "alpha");
    EXPECT_EQ(snapshot(dryTmp.path()), before);
}

// Workers place files in shared folders while the walk makes folders and
// lists them: every file and folder is seen, once.
void placeFromThreads(Disk& inner, const std::string& root) {
    DryRunDisk dry(inner);
    auto top = dry.openFolder(root);
    ASSERT_TRUE(top) << top.error().what;
    // Six workers over three folders puts two in each: workers 0 and 3 share d0.
    constexpr int kFolders = 3, kWorkers = 6, kFiles = 60, kWalked = 40;
    std::vector<std::shared_ptr<Folder>> shared;
    for (int i = 0; i < kFolders; ++i) {
        ASSERT_TRUE((*top)->makeFolder("d" + std::to_string(i)));
        auto d = (*top)->openFolder("d" + std::to_string(i));
        ASSERT_TRUE(d);
        shared.push_back(std::move(*d));
    }
    // Threads count failures here and the main thread checks after the join: an ASSERT in a thread
    // would end only that thread's function.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWorkers; ++w)
        threads.emplace_back([&, w] {
            Folder& folder = *shared[size_t(w % kFolders)];
            for (int k = 0; k < kFiles; ++k) {
                auto f = folder.createFile(0644);
                // File k has k bytes, 0 to 59, so the statAt that follows can tell a wrong or
                // half-recorded entry by its size.
                const std::string bytes(size_t(k), 'x');
                if (!f || !(*f)->write(bytes.data(), bytes.size()) ||
                    !(*f)->place("f" + std::to_string(w) + "-" + std::to_string(k)) ||
                    folder.statAt("f" + std::to_string(w) + "-" + std::to_string(k)).size !=
                        uint64_t(k))
                    ++failures;
            }
        });
    // Makes w0 to w39 by handle and a sub in each by path while it lists the folders the workers
    // are filling, so reads and writes of the view overlap.
    threads.emplace_back([&] {
        for (int i = 0; i < kWalked; ++i) {
            const std::string name = "w" + std::to_string(i);
            if (!(*top)->makeFolder(name) || !dry.makeFolder(root + "/" + name + "/sub") ||
                !dry.list(root + "/d" + std::to_string(i % kFolders)))
                ++failures;
        }
    });
    for (std::thread& t : threads) t.join();

    EXPECT_EQ(failures.load(), 0);
    // Two workers with 60 files each: 120 names per folder. Worker and number are in the name, so
    // none replaces another.
    for (int i = 0; i < kFolders; ++i)
        EXPECT_EQ(dry.list(root + "/d" + std::to_string(i)).value().size(),
                  size_t(kWorkers / kFolders * kFiles));
    // 3 + 40 folders; the subs lie one level down.
    EXPECT_EQ(dry.list(root).value().size(), size_t(kFolders + kWalked));
    EXPECT_EQ(dry.filesPlaced(), uint64_t(kWorkers * kFiles));
    // Each worker writes 0 + 1 + ... + 59 = 1770 bytes, 10620 for the six.
    EXPECT_EQ(dry.bytesWritten(), uint64_t(kWorkers * kFiles * (kFiles - 1) / 2));
    // 3 shared ones, and 40 walked ones with a sub in each: 83.
    EXPECT_EQ(dry.foldersMade(), uint64_t(kFolders + 2 * kWalked));
}

TEST(DryRunThreads, PlaceFromSeveralThreadsOverMemory) {
    MemoryDisk inner;
    inner.addFolder("/out");
    const std::string before = inner.dump();
    placeFromThreads(inner, "/out");
    EXPECT_EQ(inner.dump(), before);
}

TEST(DryRunThreads, PlaceFromSeveralThreadsOverTheRealDisk) {
    TempFolder tmp;
    RealDisk disk;
    placeFromThreads(disk, tmp.path());
    // The view held 360 files and 83 folders; the real folder must hold none of them.
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

}  // namespace
}  // namespace qm::testing
