// The in-memory disk: what the other layers' tests rely on.
#include "support/memory_disk.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <utility>
#include <vector>

namespace qm::testing {
namespace {

// Stops at a read of zero bytes, the end of the file, or at a failed read, which is recorded as a
// test failure while the bytes so far are still returned. "hello world" is 11 bytes, so it takes
// at least four reads with data before the empty one.
std::string readAll(InputFile& in) {
    std::string out;
    char buf[3];  // small on purpose: reads in pieces
    for (;;) {
        auto n = in.read(buf, sizeof buf);
        EXPECT_TRUE(n.ok());
        if (!n || *n == 0) return out;
        out.append(buf, *n);
    }
}

// The file is closed even when the write failed, and the write's error is then the one returned;
// close's result counts only after a good write.
Status writeFile(Disk& disk, const std::string& path, std::string_view bytes) {
    auto f = disk.createNew(path, 0644);
    if (!f) return f.error();
    Status w = (*f)->write(bytes.data(), bytes.size());
    Status c = (*f)->close();
    return w ? c : w;
}

// Folders on the way to an added path come into being by themselves: "/t" and "/t/sub" are not
// added on their own. The dump gives paths relative to the folder asked for, sorted, a folder's
// line before those of its content.
TEST(MemoryDisk, SetUpAndDump) {
    MemoryDisk d;
    d.addFile("/t/b.txt", "bb");
    d.addFile("/t/sub/a", "a");
    d.addSymlink("/t/ln", "b.txt");
    d.addSpecial("/t/fifo");
    d.addFolder("/t/empty");
    EXPECT_EQ(d.dump("/t"),
              "f b.txt\n"
              "d empty/\n"
              "s fifo\n"
              "l ln -> b.txt\n"
              "d sub/\n"
              "f sub/a\n");
    EXPECT_TRUE(d.has("/t/ln"));
    EXPECT_FALSE(d.has("/t/nope"));
    EXPECT_EQ(d.contents("/t/b.txt"), "bb");
    // A folder gives empty contents rather than a failure, so an empty string alone does not prove
    // that an empty file is there.
    EXPECT_EQ(d.contents("/t/sub"), "");
    // 2 bytes of b.txt and 1 of sub/a; the link, the special file and the folders count nothing.
    EXPECT_EQ(d.usedBytes(), 3u);
}

// Bytes compare as unsigned: B is 0x42, a is 0x61, c is 0x63, l is 0x6c, and the last name starts
// with 0xc3. A signed comparison would put that one first, an alphabetical one would put a before
// B.
TEST(MemoryDisk, ListIsSortedByBytesWithLinkKinds) {
    MemoryDisk d;
    d.addFile("/f/a", "");
    d.addFile("/f/B", "");
    d.addFile("/f/\xc3\xa9", "");
    d.addFolder("/f/c");
    d.addSymlink("/f/l", "c");
    auto e = d.list("/f");
    ASSERT_TRUE(e.ok());
    std::vector<DirEntry> want{{"B", FileKind::File},
                               {"a", FileKind::File},
                               {"c", FileKind::Folder},
                               {"l", FileKind::Symlink},
                               {"\xc3\xa9", FileKind::File}};
    EXPECT_EQ(*e, want);
    EXPECT_EQ(d.list("/f/l")->size(), 0u);  // a link to a folder lists the folder
    EXPECT_EQ(d.list("/f/a").error().kind, IoError::Kind::NotAFolder);
    EXPECT_EQ(d.list("/nope").error().kind, IoError::Kind::NotFound);
}

TEST(MemoryDisk, StatFollowsLinksLstatDoesNot) {
    MemoryDisk d;
    d.addFile("/a/file", "12345", {77, 5}, 0600);
    // A relative target is looked up from the folder that holds the link, so this leads to
    // /a/file.
    d.addSymlink("/a/rel", "file");
    d.addSymlink("/a/abs", "/a/file");
    d.addSymlink("/a/chain", "rel");
    d.addSymlink("/a/dangling", "missing");
    d.addSymlink("/a/loop1", "loop2");
    d.addSymlink("/a/loop2", "loop1");
    d.addSymlink("/b", "/a");
    // These all end at the same node. In the last one /b leads to /a, ".." steps up from there to
    // the root, and a/file leads down again.
    for (const char* p : {"/a/file", "/a/rel", "/a/abs", "/a/chain", "/b/file", "/b/../a/file"}) {
        FileInfo s = d.stat(p);
        EXPECT_EQ(s.kind, FileKind::File) << p;
        EXPECT_EQ(s.size, 5u) << p;
        EXPECT_EQ(s.mtime, (FileTime{77, 5})) << p;
        EXPECT_EQ(s.mode, 0600u) << p;
    }
    EXPECT_EQ(d.lstat("/a/rel").kind, FileKind::Symlink);
    EXPECT_EQ(d.lstat("/b").kind, FileKind::Symlink);
    EXPECT_EQ(d.stat("/b").kind, FileKind::Folder);
    // stat has no error result: a dangling link, a loop, a path through a plain file and an empty
    // path all come back as the kind Missing. For the loop this also shows that following links
    // comes to an end.
    EXPECT_EQ(d.stat("/a/dangling").kind, FileKind::Missing);
    EXPECT_EQ(d.stat("/a/loop1").kind, FileKind::Missing);
    // Seen by lstat, a link in a loop is an ordinary link, as its target is not looked at.
    EXPECT_EQ(d.lstat("/a/loop1").kind, FileKind::Symlink);
    EXPECT_EQ(d.stat("/a/file/x").kind, FileKind::Missing);
    EXPECT_EQ(d.stat("/").kind, FileKind::Folder);
    EXPECT_EQ(d.stat("").kind, FileKind::Missing);
}

TEST(MemoryDisk, OpenReadRefusesAllButPlainFiles) {
    MemoryDisk d;
    d.addFile("/f", "hello world");
    d.addSymlink("/l", "f");
    d.addSpecial("/p");
    d.addFolder("/d");
    auto in = d.openRead("/f");
    ASSERT_TRUE(in.ok());
    EXPECT_EQ(readAll(**in), "hello world");
    // Refused although the link leads to a readable file: the last part of the path is judged as
    // it stands. readWholeFile keeps to the same rule below.
    EXPECT_EQ(d.openRead("/l").error().kind, IoError::Kind::NotRegular);
    EXPECT_EQ(d.openRead("/p").error().kind, IoError::Kind::NotRegular);
    // The wording is checked too, not just the kind, so tests that compare messages can count on
    // these texts.
    EXPECT_EQ(d.openRead("/p").error().what, "Not a regular file");
    EXPECT_EQ(d.openRead("/d").error().kind, IoError::Kind::IsAFolder);
    auto missing = d.openRead("/x");
    EXPECT_EQ(missing.error().kind, IoError::Kind::NotFound);
    EXPECT_EQ(missing.error().what, "No such file or directory");
    EXPECT_EQ(d.readWholeFile("/f").value(), "hello world");
    EXPECT_EQ(d.readWholeFile("/l").error().kind, IoError::Kind::NotRegular);
}

TEST(MemoryDisk, CreateNewIsExclusive) {
    MemoryDisk d;
    // Fixes the clock, so that the new file's time at the end can be compared exactly.
    d.setNow({5000, 123});
    d.addFile("/f", "old");
    d.addSymlink("/dangling", "/nowhere");
    d.addFile("/plain", "");
    EXPECT_EQ(d.createNew("/f").error().kind, IoError::Kind::AlreadyExists);
    // The link itself takes the name, though its target is missing. Following it would create
    // /nowhere, which the next check rules out.
    EXPECT_EQ(d.createNew("/dangling").error().kind, IoError::Kind::AlreadyExists);
    EXPECT_FALSE(d.has("/nowhere"));
    // A parent that is missing and a parent that is a plain file give different errors.
    EXPECT_EQ(d.createNew("/no/such").error().kind, IoError::Kind::NotFound);
    EXPECT_EQ(d.createNew("/plain/x").error().kind, IoError::Kind::NotAFolder);
    EXPECT_EQ(d.contents("/f"), "old");

    auto out = d.createNew("/new", 0600);
    ASSERT_TRUE(out.ok());
    ASSERT_TRUE((*out)->write("abc", 3).ok());
    EXPECT_EQ(d.contents("/new"), "abc");  // visible before close, as on disk
    EXPECT_TRUE((*out)->close().ok());
    // The handle outlives close, but takes no more bytes.
    EXPECT_FALSE((*out)->write("x", 1).ok());
    FileInfo s = d.stat("/new");
    EXPECT_EQ(s.mode, 0600u);
    EXPECT_EQ(s.mtime, (FileTime{5000, 123}));
}

TEST(MemoryDisk, CapacityGivesNoSpace) {
    MemoryDisk d;
    d.addFile("/old", "12345");
    // Leaves room for 3 bytes beside the 5 of /old. The write of "abc" fills the disk exactly, 5 +
    // 3 = 8, and must still succeed; the ninth byte is the first refused.
    d.setCapacity(8);
    auto out = d.createNew("/new");
    ASSERT_TRUE(out.ok());
    EXPECT_TRUE((*out)->write("abc", 3).ok());
    auto full = (*out)->write("d", 1);
    ASSERT_FALSE(full.ok());
    EXPECT_EQ(full.error().kind, IoError::Kind::NoSpace);
    EXPECT_EQ(full.error().what, "No space left on device");
    // The refused write added nothing and left the earlier bytes alone.
    EXPECT_EQ(d.contents("/new"), "abc");
    EXPECT_EQ(d.appendToFile("/old", "x").error().kind, IoError::Kind::NoSpace);
    EXPECT_EQ(d.bytesInUse("/").value(), 8u);
    ASSERT_TRUE(d.removeFile("/new").ok());
    EXPECT_EQ(d.usedBytes(), 8u);  // still open: its bytes stay in use
    // Assigning an error destroys the file handle held in the result. It was the last thing
    // keeping the removed node, so its 3 bytes are given back: 8 - 3 = 5.
    out = IoError{};
    EXPECT_EQ(d.usedBytes(), 5u);
    ASSERT_TRUE(d.removeFile("/old").ok());
    EXPECT_EQ(d.usedBytes(), 0u);
}

// What counts is the node that the path itself names: a link to a folder can be removed, the
// folder and the root can't.
TEST(MemoryDisk, RemoveFileNeverRemovesFolders) {
    MemoryDisk d;
    d.addFolder("/d");
    d.addFile("/f", "");
    d.addSymlink("/l", "/d");
    EXPECT_EQ(d.removeFile("/d").error().kind, IoError::Kind::IsAFolder);
    EXPECT_EQ(d.removeFile("/").error().kind, IoError::Kind::IsAFolder);
    EXPECT_TRUE(d.removeFile("/l").ok());  // the link, not its folder
    EXPECT_TRUE(d.removeFile("/f").ok());
    EXPECT_EQ(d.removeFile("/f").error().kind, IoError::Kind::NotFound);
    EXPECT_EQ(d.dump(), "d d/\n");
}

TEST(MemoryDisk, RenameReplacesFilesAndLinks) {
    MemoryDisk d;
    d.addFile("/t/new", "new");
    d.addFile("/t/old", "old");
    d.addFile("/t/target", "target");
    d.addSymlink("/t/link", "target");
    d.addFolder("/t/dir");
    ASSERT_TRUE(d.rename("/t/new", "/t/old").ok());
    EXPECT_EQ(d.contents("/t/old"), "new");
    EXPECT_FALSE(d.has("/t/new"));
    // The target name is a link, and the rename replaces the link instead of going through it:
    // /t/link becomes a plain file and /t/target keeps its own text.
    ASSERT_TRUE(d.rename("/t/old", "/t/link").ok());
    EXPECT_EQ(d.lstat("/t/link").kind, FileKind::File);
    EXPECT_EQ(d.contents("/t/link"), "new");
    EXPECT_EQ(d.contents("/t/target"), "target");
    // A file can't take the place of a folder, not even of an empty one.
    EXPECT_EQ(d.rename("/t/link", "/t/dir").error().kind, IoError::Kind::IsAFolder);
    EXPECT_EQ(d.rename("/t/missing", "/t/x").error().kind, IoError::Kind::NotFound);
    EXPECT_EQ(d.rename("/t/target", "/t/no/x").error().kind, IoError::Kind::NotFound);
    // Renaming a file to its own name succeeds and must not remove it; the final dump still lists
    // t/target.
    EXPECT_TRUE(d.rename("/t/target", "/t/target").ok());
    // A folder moved below itself would be cut off from the root, so this is refused.
    EXPECT_EQ(d.rename("/t", "/t/dir/t").error().kind, IoError::Kind::Other);
    ASSERT_TRUE(d.rename("/t/dir", "/moved").ok());
    EXPECT_EQ(d.dump(), "d moved/\nd t/\nf t/link\nf t/target\n");
}

TEST(MemoryDisk, SetTimeAndModeDoesNotFollowLinks) {
    MemoryDisk d;
    d.addFile("/f", "x", {1, 0}, 0644);
    d.addSymlink("/l", "f");
    ASSERT_TRUE(d.setTimeAndMode("/f", {1700000000, 123456789}, 0400).ok());
    EXPECT_EQ(d.stat("/f").mtime, (FileTime{1700000000, 123456789}));
    EXPECT_EQ(d.stat("/f").mode, 0400u);
    // The new time lands on the link. The file it leads to keeps the time set above, which the
    // next two checks tell apart.
    ASSERT_TRUE(d.setTimeAndMode("/l", {5, 0}, 0600).ok());
    EXPECT_EQ(d.stat("/f").mtime, (FileTime{1700000000, 123456789}));
    EXPECT_EQ(d.lstat("/l").mtime, (FileTime{5, 0}));
    EXPECT_EQ(d.setTimeAndMode("/x", {5, 0}, 0600).error().kind, IoError::Kind::NotFound);
}

TEST(MemoryDisk, AppendCreatesAndExtends) {
    MemoryDisk d;
    d.addFolder("/d");
    // Dangling for now. The appends below create /log before /l is tried, so the refusal there is
    // due to the link and not to a missing target.
    d.addSymlink("/l", "/log");
    ASSERT_TRUE(d.appendToFile("/log", "one\r\n").ok());
    ASSERT_TRUE(d.appendToFile("/log", "two\r\n").ok());
    // The line ends are kept byte for byte, with no conversion, and the second append goes after
    // the first.
    EXPECT_EQ(d.contents("/log"), "one\r\ntwo\r\n");
    EXPECT_EQ(d.appendToFile("/d", "x").error().kind, IoError::Kind::IsAFolder);
    EXPECT_EQ(d.appendToFile("/l", "x").error().kind, IoError::Kind::NotRegular);
    // Append creates a missing file, but not the missing folder above it.
    EXPECT_EQ(d.appendToFile("/no/log", "x").error().kind, IoError::Kind::NotFound);
}

TEST(MemoryDisk, MakeFolder) {
    MemoryDisk d;
    EXPECT_TRUE(d.makeFolder("/a").ok());
    EXPECT_EQ(d.makeFolder("/a").error().kind, IoError::Kind::AlreadyExists);
    // One level is made at a time: with /b missing, /b/c fails.
    EXPECT_EQ(d.makeFolder("/b/c").error().kind, IoError::Kind::NotFound);
    // Writing zero bytes is a success, and the empty file is created all the same.
    EXPECT_TRUE(writeFile(d, "/a/f", "").ok());
    EXPECT_EQ(d.stat("/a").kind, FileKind::Folder);
}

TEST(MemoryDisk, Canonical) {
    MemoryDisk d;
    d.addFile("/a/b/f", "");
    d.addSymlink("/a/up", "..");
    d.addSymlink("/l", "a/b");
    // In /a/up/a/up each "up" steps from /a to the root, so the walk ends at "/". The root is its
    // own parent, which makes "/.." the root as well. "/l/" follows the link to its folder and
    // loses the slash.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"/", "/"},         {"/a/./b//f", "/a/b/f"}, {"/a/b/../b/f", "/a/b/f"},
                 {"/l/f", "/a/b/f"}, {"/a/up/a/up", "/"},     {"/..", "/"},
                 {"/l/", "/a/b"}};
    for (const Case& c : cases) {
        auto r = d.canonical(c.in);
        ASSERT_TRUE(r.ok()) << c.in;
        EXPECT_EQ(*r, c.out) << c.in;
    }
    EXPECT_EQ(d.canonical("/a/missing").error().kind, IoError::Kind::NotFound);
    // A slash at the end demands a folder, so the same path that resolves without it fails here.
    EXPECT_EQ(d.canonical("/a/b/f/").error().kind, IoError::Kind::NotAFolder);
}

// Returns null after recording the failure. The fatal ASSERT macros can't be used here, since they
// need a function that returns void.
std::unique_ptr<Folder> openFolder(Disk& d, const std::string& path) {
    auto f = d.openFolder(path);
    EXPECT_TRUE(f.ok()) << path;
    return f ? std::move(*f) : nullptr;
}

// Every change of a node moves its change time, even while the clock stands
// still, and leaves its id; what only reads it moves nothing.
TEST(MemoryDisk, ChangeTimesMoveOnEveryChangeOfTheNode) {
    MemoryDisk d;
    d.addFile("/t/f", "abc");
    d.addFile("/t/other", "x");
    // The cases run in order on one disk and build on each other: the rename leaves the file at
    // /t/g, where the next two expect it, and the removal takes away the name /t/h added just
    // before. Only the rename has different paths before and after.
    const struct {
        const char* what;
        const char* was;   // the node, before
        const char* path;  // and after
        std::function<void()> change;
    } cases[] = {
        {"append", "/t/f", "/t/f", [&] { EXPECT_TRUE(d.appendToFile("/t/f", "d")); }},
        {"rewrite in place", "/t/f", "/t/f", [&] { d.rewriteFile("/t/f", "new"); }},
        {"time and mode", "/t/f", "/t/f",
         [&] {
             EXPECT_TRUE(d.setTimeAndMode("/t/f", {5, 0}, 0600));
         }},
        {"owner", "/t/f", "/t/f", [&] { d.setOwner("/t/f", 1000, 100); }},
        {"extended attribute", "/t/f", "/t/f", [&] { d.setXattr("/t/f", "user.a", "1"); }},
        {"rename of it", "/t/f", "/t/g", [&] { EXPECT_TRUE(d.rename("/t/f", "/t/g")); }},
        {"a second name", "/t/g", "/t/g", [&] { d.addHardLink("/t/g", "/t/h"); }},
        {"a name removed", "/t/g", "/t/g", [&] { EXPECT_TRUE(d.removeFile("/t/h")); }},
        {"an entry of a folder", "/t", "/t", [&] { EXPECT_TRUE(d.makeFolder("/t/sub")); }},
    };
    for (const auto& c : cases) {
        const FileInfo before = d.lstat(c.was);
        // A neighbour that no case touches. Its time must stand still, or a disk that moved the
        // times of all nodes at once would pass too.
        const FileInfo other = d.lstat("/t/other");
        (void)d.stat(c.was);
        (void)d.readWholeFile(c.was);
        EXPECT_EQ(d.lstat(c.was).ctime, before.ctime) << c.what << ": a read moved it";
        c.change();
        const FileInfo after = d.lstat(c.path);
        // Strictly greater, although the test never sets the clock: equal times would hide a
        // change from code that compares them.
        EXPECT_GT(after.ctime, before.ctime) << c.what;
        EXPECT_EQ(after.id, before.id) << c.what;
        EXPECT_EQ(d.lstat("/t/other").ctime, other.ctime) << c.what;
    }
}

TEST(MemoryDisk, EveryNodeHasAnIdOfItsOwnOnOneDevice) {
    MemoryDisk d;
    d.addFile("/a/f", "");
    d.addFile("/a/g", "");
    d.addSymlink("/a/l", "f");
    d.addFolder("/a/sub");
    std::vector<FileId> ids;
    for (const char* p : {"/", "/a", "/a/f", "/a/g", "/a/l", "/a/sub"}) {
        const FileId id = d.lstat(p).id;
        EXPECT_EQ(id.device, MemoryDisk::kDevice) << p;
        // Compares with all the ids seen so far, so no two of the six nodes can share one.
        for (const FileId& seen : ids) EXPECT_NE(id, seen) << p;
        ids.push_back(id);
    }
    // stat goes through the link to the file's id, while lstat on the link gave an id of its own
    // in the loop above.
    EXPECT_EQ(d.stat("/a/l").id, d.lstat("/a/f").id);
    // Plain files and links in a folder don't add to its count; each direct subfolder adds one
    // through its "..".
    EXPECT_EQ(d.lstat("/a").links, 3u);  // its entry, its ".", sub's ".."
    EXPECT_EQ(d.lstat("/a/f").links, 1u);
}

TEST(MemoryDisk, HardLinksAreOneFileWithTwoNames) {
    MemoryDisk d;
    d.addFile("/a/f", "same", {1000, 0}, 0600);
    d.addHardLink("/a/f", "/b/g");
    EXPECT_EQ(d.lstat("/b/g").id, d.lstat("/a/f").id);
    EXPECT_EQ(d.lstat("/a/f").links, 2u);
    EXPECT_EQ(d.usedBytes(), 4u);  // one file's bytes
    // Rewrites the node in place, so the other name shows the new text.
    d.rewriteFile("/b/g", "changed");
    EXPECT_EQ(d.contents("/a/f"), "changed");
    // Takes away one name. The node lives on under the other, with its content and a link count
    // one lower.
    ASSERT_TRUE(d.removeFile("/a/f"));
    EXPECT_EQ(d.lstat("/b/g").links, 1u);
    EXPECT_EQ(d.contents("/b/g"), "changed");
    EXPECT_EQ(d.dump(), "d a/\nd b/\nf b/g\n");
}

TEST(MemoryDisk, ABindMountShowsOneFolderAtTwoPaths) {
    MemoryDisk d;
    d.addFile("/src/sub/f", "1");
    d.addFolder("/mnt");
    d.addBindMount("/src/sub", "/mnt/sub");
    // The same id at both paths: there is one folder, not a copy, which is why the file appended
    // through /mnt/sub appears in /src/sub.
    EXPECT_EQ(d.stat("/mnt/sub").id, d.stat("/src/sub").id);
    ASSERT_TRUE(d.appendToFile("/mnt/sub/g", "2"));
    EXPECT_EQ(d.contents("/src/sub/g"), "2");
    // Unlike a link, a bind mount is not resolved away: the canonical path stays on the side it
    // was reached from.
    EXPECT_EQ(d.canonical("/mnt/sub/g").value(), "/mnt/sub/g");
    // A folder moved into the folder it shows would hold itself.
    EXPECT_EQ(d.rename("/src", "/mnt/sub/src").error().kind, IoError::Kind::Other);
    // The mount point can be renamed like an entry of /mnt, and it still shows the same folder
    // with both files.
    EXPECT_TRUE(d.rename("/mnt/sub", "/mnt/again"));
    EXPECT_EQ(d.dump("/mnt"), "d again/\nf again/f\nf again/g\n");
}

// A handle holds its folder: renames and links on the old path change nothing
// of where it leads; Disk::openFolder follows links on the way.
TEST(MemoryDisk, AFolderHandleHoldsItsFolder) {
    MemoryDisk d;
    d.addFile("/t/sub/f", "f");
    d.addFolder("/decoy");
    auto viaLink = [&] {
        d.addSymlink("/ln", "/t/sub");
        return openFolder(d, "/ln/");
    }();
    auto sub = openFolder(d, "/t/sub");
    ASSERT_TRUE(sub && viaLink);
    EXPECT_EQ(viaLink->info().id, sub->info().id);
    // From here on the path /t/sub leads to the decoy, while the handle opened before must go on
    // to the folder now called /t/old.
    ASSERT_TRUE(d.rename("/t/sub", "/t/old"));
    d.addSymlink("/t/sub", "/decoy");
    ASSERT_TRUE(sub->makeFolder("made"));
    // The new file has no name until place gives it one in the handle's folder.
    auto file = sub->createFile(0644);
    ASSERT_TRUE(file);
    ASSERT_TRUE((*file)->place("placed"));
    EXPECT_EQ(d.dump("/decoy"), "");
    EXPECT_EQ(d.dump("/t/old"), "f f\nd made/\nf placed\n");
    // The path now goes through the link into /decoy, which has no f; the file's real place one
    // line down fails for another reason, as it is not a folder.
    EXPECT_EQ(d.openFolder("/t/sub/f").error().kind, IoError::Kind::NotFound);
    EXPECT_EQ(d.openFolder("/t/old/f").error().kind, IoError::Kind::NotAFolder);
    EXPECT_EQ(d.openFolder("").error().kind, IoError::Kind::Other);

    // A folder replaced by another one (an empty one renamed over it) can't
    // be filled any more, as a removed folder on disk.
    d.addFolder("/t/empty");
    // Opened before the rename, so this handle holds the folder that is about to lose its name.
    auto gone = openFolder(d, "/t/empty");
    d.addFolder("/t/other");
    ASSERT_TRUE(d.rename("/t/other", "/t/empty"));
    EXPECT_EQ(gone->makeFolder("x").error().kind, IoError::Kind::NotFound);
    EXPECT_EQ(gone->createFile(0644).error().kind, IoError::Kind::NotFound);
}

// An open file reads the node it opened: a file renamed over its name changes
// nothing, a change of the node itself (a truncation) shows.
TEST(MemoryDisk, AnOpenFileReadsTheNodeItOpened) {
    MemoryDisk d;
    d.addFile("/t/f", "original");
    d.addFile("/t/saved", "saved by its user");
    auto t = openFolder(d, "/t");
    auto in = t->openFile("f");
    ASSERT_TRUE(in);
    const FileInfo opened = (*in)->info();
    EXPECT_EQ(d.readOpens(), 1u);
    ASSERT_TRUE(d.rename("/t/saved", "/t/f"));
    char buf[32];
    // Eight bytes come back though 32 were asked for: the old text is that long, while the file
    // now at this name has 17.
    ASSERT_EQ((*in)->readAt(0, buf, sizeof buf).value(), 8u);
    EXPECT_EQ(std::string(buf, 8), "original");
    // A lookup by name through the folder handle finds the new node; the open file keeps the old
    // one.
    EXPECT_NE(t->statAt("f").id, opened.id);
    EXPECT_EQ((*in)->info().links, 0u);  // no name shows it any more
    d.addFile("/u/g", "0123456789");
    // The folder handle is a temporary that dies at the end of this statement; the open file does
    // not need it.
    auto g = openFolder(d, "/u")->openFile("g");
    ASSERT_TRUE(g);
    d.rewriteFile("/u/g", "012");
    // The rewrite cut the file from 10 bytes to 3. One byte is left from offset 2, and an offset
    // past the end gives zero bytes, not an error.
    EXPECT_EQ((*g)->readAt(2, buf, sizeof buf).value(), 1u);
    EXPECT_EQ((*g)->readAt(5, buf, sizeof buf).value(), 0u);
    EXPECT_EQ((*g)->info().size, 3u);
}

TEST(MemoryDisk, SparseFilesKeepTheirHoles) {
    MemoryDisk d;
    // The pieces may come in any order, and touching ones join: 10 to 13 and 13 to 15 become one
    // stretch of data, 10 to 15. Ends are exclusive, so the single byte at 50 leaves a hole from
    // 51.
    d.addSparseFile("/s", 100, {{10, "abc"}, {50, "x"}, {13, "de"}});
    EXPECT_EQ(d.holes("/s"),
              (std::vector<std::pair<uint64_t, uint64_t>>{{0, 10}, {15, 50}, {51, 100}}));
    EXPECT_EQ(d.usedBytes(), 6u);
    // Bytes 8 to 15: two zeros of the first hole, the five of data, one zero of the next hole. The
    // length is given because the literal contains zero bytes.
    EXPECT_EQ(d.contents("/s").substr(8, 8), std::string("\0\0abcde\0", 8));
    auto in = openFolder(d, "/")->openFile("s");
    ASSERT_TRUE(in);
    // Inside data the answer starts at the offset asked for, as 12 gives 12 to 15; in a hole it is
    // the next stretch. With no data left, both ends are the file's size, 100, even for an offset
    // beyond it.
    const struct {
        uint64_t at;
        std::pair<uint64_t, uint64_t> data;
    } cases[] = {{0, {10, 15}},    {12, {12, 15}},    {15, {50, 51}},   {50, {50, 51}},
                 {51, {100, 100}}, {100, {100, 100}}, {500, {100, 100}}};
    for (const auto& c : cases) EXPECT_EQ((*in)->dataAfter(c.at).value(), c.data) << c.at;

    // A copy made with skip has the holes where they were skipped.
    d.setCapacity(d.usedBytes() + 4);
    auto out = openFolder(d, "/")->createFile(0644);
    ASSERT_TRUE(out);
    ASSERT_TRUE((*out)->skip(1000));  // holes take no space
    ASSERT_TRUE((*out)->write("ab", 2));
    // Two skips in a row make one hole: "ab" fills 1000 to 1002, the hole runs to 1012, and "cd"
    // ends the file at 1014.
    ASSERT_TRUE((*out)->skip(5));
    ASSERT_TRUE((*out)->skip(5));
    ASSERT_TRUE((*out)->write("cd", 2));
    EXPECT_EQ((*out)->write("e", 1).error().kind, IoError::Kind::NoSpace);
    // A write refused for lack of space leaves the file open, and it can still be placed with what
    // it has.
    ASSERT_TRUE((*out)->place("copy"));
    EXPECT_EQ(d.holes("/copy"),
              (std::vector<std::pair<uint64_t, uint64_t>>{{0, 1000}, {1002, 1012}}));
    EXPECT_EQ(d.lstat("/copy").size, 1014u);
    EXPECT_TRUE(d.holes("/").empty());
}

// What a new file is given reaches the placed file, less setuid and setgid; a
// new file never placed leaves nothing, its space included.
TEST(MemoryDisk, NewFilesGetTheirMetadataAndLeaveNothingUnplaced) {
    MemoryDisk d;
    d.addFolder("/t/sub");
    auto t = openFolder(d, "/t");
    {
        // The two setuid and setgid bits in 06000 are dropped; the placed file has 0777.
        auto f = t->createFile(06777);
        ASSERT_TRUE(f);
        ASSERT_TRUE((*f)->write("abc", 3));
        ASSERT_TRUE((*f)->setTime({1234, 5}));
        ASSERT_TRUE((*f)->setOwner(1000, 100));
        ASSERT_TRUE((*f)->setExtendedAttributes({{"user.b", "2"}, {"user.a", "1"}}));
        // A negative second field is refused, and the time set before stays: the placed file has
        // {1234, 5}.
        EXPECT_EQ((*f)->setTime({1, -1}).error().kind, IoError::Kind::Other);
        // The bytes count as used before the file has a name.
        EXPECT_EQ(d.usedBytes(), 3u);
        EXPECT_EQ(t->list()->size(), 1u);  // no name yet
        ASSERT_TRUE((*f)->place("f"));
        EXPECT_EQ((*f)->write("x", 1).error().kind, IoError::Kind::Other);  // closed
        EXPECT_EQ((*f)->place("again").error().kind, IoError::Kind::Other);
    }
    FileInfo info = d.lstat("/t/f");
    EXPECT_EQ(info.mode, 0777u);
    EXPECT_EQ(info.mtime, (FileTime{1234, 5}));
    EXPECT_EQ(info.owner, 1000u);
    EXPECT_EQ(info.group, 100u);
    EXPECT_EQ(info.links, 1u);
    EXPECT_EQ(d.xattrs("/t/f"), (ExtendedAttributes{{"user.a", "1"}, {"user.b", "2"}}));
    EXPECT_EQ(t->openFile("f").value()->extendedAttributes().value(), d.xattrs("/t/f"));

    // Ways for a new file to end without getting a name. An empty FileInfo does not describe the
    // existing f, so replaceIf reports a change; for a name that isn't there it reports NotFound.
    const struct {
        const char* what;
        std::function<void(NewFile&)> end;
    } unplaced[] = {
        {"dropped", [](NewFile&) {}},
        {"closed", [](NewFile& f) { EXPECT_TRUE(f.close()); }},
        {"placed on a folder",
         [](NewFile& f) { EXPECT_EQ(f.place("sub").error().kind, IoError::Kind::IsAFolder); }},
        {"replacing what changed",
         [&](NewFile& f) {
             EXPECT_EQ(f.replaceIf("f", FileInfo{}).error().kind, IoError::Kind::Changed);
         }},
        {"replacing nothing",
         [](NewFile& f) {
             EXPECT_EQ(f.replaceIf("none", FileInfo{}).error().kind, IoError::Kind::NotFound);
         }},
    };
    for (const auto& c : unplaced) {
        const std::string before = d.dump();
        const uint64_t used = d.usedBytes();
        {
            // The inner block ends the handle's life before the checks that follow, so for the
            // dropped file too the 5 bytes must be back by then.
            auto f = t->createFile(0644);
            ASSERT_TRUE(f);
            ASSERT_TRUE((*f)->write("12345", 5));
            c.end(**f);
            // Failed calls to place and replaceIf close the file as well, which a refused write
            // shows.
            if (c.what != std::string("dropped")) {  // the others close it
                EXPECT_EQ((*f)->write("x", 1).error().kind, IoError::Kind::Other) << c.what;
            }
        }
        EXPECT_EQ(d.dump(), before) << c.what;
        EXPECT_EQ(d.contents("/t/f"), "abc") << c.what;
        EXPECT_EQ(d.usedBytes(), used) << c.what;
    }
    auto f = t->createFile(0644);
    ASSERT_TRUE(f);
    // place takes a single name in the folder, not a path.
    EXPECT_EQ((*f)->place("a/b").error().kind, IoError::Kind::Other);
    EXPECT_TRUE((*f)->place("b"));  // a bad name leaves it open
}

TEST(MemoryDisk, PseudoFileSystemsAreMarkedOnAFolderAndBelow) {
    MemoryDisk d;
    d.addFolder("/proc/1/fd");
    d.addFolder("/home");
    d.addSymlink("/self", "/proc/1");
    d.markPseudo("/proc", "proc");
    const struct {
        const char* path;
        const char* fileSystem;
    } cases[] = {
        {"/proc", "proc"}, {"/proc/1/fd", "proc"}, {"/self", "proc"}, {"/home", ""}, {"/", ""}};
    // The link /self is followed before the mark is looked up, so it reports what holds for
    // /proc/1. Unmarked folders give an empty name.
    for (const auto& c : cases) EXPECT_EQ(openFolder(d, c.path)->pseudoFileSystem(), c.fileSystem);
    // The mark also holds for a folder reached step by step through a handle.
    EXPECT_EQ(openFolder(d, "/proc")->openFolder("1").value()->pseudoFileSystem(), "proc");
}

// The hook sees every operation with its path, is called outside the disk's
// lock and is not called again for what it does itself.
TEST(MemoryDisk, TheHookSeesEachOperationOutsideTheLock) {
    MemoryDisk d;
    d.addFile("/t/f", "abc");
    std::vector<std::string> seen;
    std::future<FileKind> fromAnotherThread;
    d.setHook([&](const std::string& op, const std::string& path) {
        seen.push_back(op + " " + path);
        if (op == "openFile") {
            (void)d.stat("/t");  // not seen
            // The exemption covers the hook's own calls, not those of another thread, so this
            // lstat is recorded. If the lock were held it would block and the wait would run out.
            // Waiting here also puts its entry right after "openFile" and keeps the two threads
            // from adding to the list at the same time.
            fromAnotherThread =
                std::async(std::launch::async, [&] { return d.lstat("/t/f").kind; });
            EXPECT_EQ(fromAnotherThread.wait_for(std::chrono::seconds(10)),
                      std::future_status::ready)
                << "the hook was called under the disk's lock";
        }
    });
    auto t = d.openFolder("/t/");
    ASSERT_TRUE(t);
    auto in = (*t)->openFile("f");
    ASSERT_TRUE(in);
    char buf[4];
    (void)(*in)->read(buf, 1);
    (void)(*in)->readAt(1, buf, 1);
    auto out = (*t)->createFile(0644);
    ASSERT_TRUE(out);
    (void)(*out)->write("x", 1);
    (void)(*out)->place("g");
    (void)(*t)->statAt("g");
    // An empty function takes the hook away, so the stat after it leaves no entry in the list.
    d.setHook({});
    (void)d.stat("/t");
    EXPECT_EQ(fromAnotherThread.get(), FileKind::File);
    // openFolder reports the path as it was given, slash included. Writes to the new file are
    // reported with its folder, /t, since it has no name before place.
    EXPECT_EQ(seen, (std::vector<std::string>{"openFolder /t/", "openFile /t/f", "lstat /t/f",
                                              "read /t/f", "readAt /t/f", "createFile /t",
                                              "write /t", "place /t/g", "statAt /t/g"}));
}

// A race test's use of the hook: the folder is swapped for a link to a decoy
// just before a file is opened in it; the handle opened before leads on to the
// folder, never into the decoy.
TEST(MemoryDisk, TheHookCanChangeTheTreeAtAChosenPoint) {
    MemoryDisk d;
    d.addFile("/src/sub/f", "mine");
    d.addFile("/decoy/f", "secret");
    // Opened before the hook is set, so the handle holds the real folder when the swap happens.
    auto sub = openFolder(d, "/src/sub");
    d.setHook([&](const std::string& op, const std::string& path) {
        // Acts at one point alone: after the open was asked for and before f is looked up.
        if (op != "openFile" || path != "/src/sub/f") return;
        EXPECT_TRUE(d.rename("/src/sub", "/src/away"));
        d.addSymlink("/src/sub", "/decoy");
    });
    auto in = sub->openFile("f");
    ASSERT_TRUE(in);
    char buf[8];
    auto n = (*in)->read(buf, sizeof buf);
    ASSERT_TRUE(n);
    EXPECT_EQ(std::string(buf, *n), "mine");
    // Proves that the swap took place; without this the test would also pass if the hook had not
    // run.
    EXPECT_EQ(d.lstat("/src/sub").kind, FileKind::Symlink);
}

}  // namespace
}  // namespace qm::testing
