// The in-memory disk: what the other layers' tests rely on.
#include "support/memory_disk.h"

#include <gtest/gtest.h>

namespace qm::testing {
namespace {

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

Status writeFile(Disk& disk, const std::string& path, std::string_view bytes) {
    auto f = disk.createNew(path, 0644);
    if (!f) return f.error();
    Status w = (*f)->write(bytes.data(), bytes.size());
    Status c = (*f)->close();
    return w ? c : w;
}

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
    EXPECT_EQ(d.contents("/t/sub"), "");
    EXPECT_EQ(d.usedBytes(), 3u);
}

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
    d.addSymlink("/a/rel", "file");
    d.addSymlink("/a/abs", "/a/file");
    d.addSymlink("/a/chain", "rel");
    d.addSymlink("/a/dangling", "missing");
    d.addSymlink("/a/loop1", "loop2");
    d.addSymlink("/a/loop2", "loop1");
    d.addSymlink("/b", "/a");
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
    EXPECT_EQ(d.stat("/a/dangling").kind, FileKind::Missing);
    EXPECT_EQ(d.stat("/a/loop1").kind, FileKind::Missing);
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
    EXPECT_EQ(d.openRead("/l").error().kind, IoError::Kind::NotRegular);
    EXPECT_EQ(d.openRead("/p").error().kind, IoError::Kind::NotRegular);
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
    d.setNow({5000, 123});
    d.addFile("/f", "old");
    d.addSymlink("/dangling", "/nowhere");
    d.addFile("/plain", "");
    EXPECT_EQ(d.createNew("/f").error().kind, IoError::Kind::AlreadyExists);
    EXPECT_EQ(d.createNew("/dangling").error().kind, IoError::Kind::AlreadyExists);
    EXPECT_FALSE(d.has("/nowhere"));
    EXPECT_EQ(d.createNew("/no/such").error().kind, IoError::Kind::NotFound);
    EXPECT_EQ(d.createNew("/plain/x").error().kind, IoError::Kind::NotAFolder);
    EXPECT_EQ(d.contents("/f"), "old");

    auto out = d.createNew("/new", 0600);
    ASSERT_TRUE(out.ok());
    ASSERT_TRUE((*out)->write("abc", 3).ok());
    EXPECT_EQ(d.contents("/new"), "abc");  // visible before close, as on disk
    EXPECT_TRUE((*out)->close().ok());
    EXPECT_FALSE((*out)->write("x", 1).ok());
    FileInfo s = d.stat("/new");
    EXPECT_EQ(s.mode, 0600u);
    EXPECT_EQ(s.mtime, (FileTime{5000, 123}));
}

TEST(MemoryDisk, CapacityGivesNoSpace) {
    MemoryDisk d;
    d.addFile("/old", "12345");
    d.setCapacity(8);
    auto out = d.createNew("/new");
    ASSERT_TRUE(out.ok());
    EXPECT_TRUE((*out)->write("abc", 3).ok());
    auto full = (*out)->write("d", 1);
    ASSERT_FALSE(full.ok());
    EXPECT_EQ(full.error().kind, IoError::Kind::NoSpace);
    EXPECT_EQ(full.error().what, "No space left on device");
    EXPECT_EQ(d.contents("/new"), "abc");
    EXPECT_EQ(d.appendToFile("/old", "x").error().kind, IoError::Kind::NoSpace);
    EXPECT_EQ(d.bytesInUse("/").value(), 8u);
    ASSERT_TRUE(d.removeFile("/new").ok());
    EXPECT_EQ(d.usedBytes(), 8u);  // still open: its bytes stay in use
    out = IoError{};
    EXPECT_EQ(d.usedBytes(), 5u);
    ASSERT_TRUE(d.removeFile("/old").ok());
    EXPECT_EQ(d.usedBytes(), 0u);
}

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
    ASSERT_TRUE(d.rename("/t/old", "/t/link").ok());
    EXPECT_EQ(d.lstat("/t/link").kind, FileKind::File);
    EXPECT_EQ(d.contents("/t/link"), "new");
    EXPECT_EQ(d.contents("/t/target"), "target");
    EXPECT_EQ(d.rename("/t/link", "/t/dir").error().kind, IoError::Kind::IsAFolder);
    EXPECT_EQ(d.rename("/t/missing", "/t/x").error().kind, IoError::Kind::NotFound);
    EXPECT_EQ(d.rename("/t/target", "/t/no/x").error().kind, IoError::Kind::NotFound);
    EXPECT_TRUE(d.rename("/t/target", "/t/target").ok());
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
    ASSERT_TRUE(d.setTimeAndMode("/l", {5, 0}, 0600).ok());
    EXPECT_EQ(d.stat("/f").mtime, (FileTime{1700000000, 123456789}));
    EXPECT_EQ(d.lstat("/l").mtime, (FileTime{5, 0}));
    EXPECT_EQ(d.setTimeAndMode("/x", {5, 0}, 0600).error().kind, IoError::Kind::NotFound);
}

TEST(MemoryDisk, AppendCreatesAndExtends) {
    MemoryDisk d;
    d.addFolder("/d");
    d.addSymlink("/l", "/log");
    ASSERT_TRUE(d.appendToFile("/log", "one\r\n").ok());
    ASSERT_TRUE(d.appendToFile("/log", "two\r\n").ok());
    EXPECT_EQ(d.contents("/log"), "one\r\ntwo\r\n");
    EXPECT_EQ(d.appendToFile("/d", "x").error().kind, IoError::Kind::IsAFolder);
    EXPECT_EQ(d.appendToFile("/l", "x").error().kind, IoError::Kind::NotRegular);
    EXPECT_EQ(d.appendToFile("/no/log", "x").error().kind, IoError::Kind::NotFound);
}

TEST(MemoryDisk, MakeFolder) {
    MemoryDisk d;
    EXPECT_TRUE(d.makeFolder("/a").ok());
    EXPECT_EQ(d.makeFolder("/a").error().kind, IoError::Kind::AlreadyExists);
    EXPECT_EQ(d.makeFolder("/b/c").error().kind, IoError::Kind::NotFound);
    EXPECT_TRUE(writeFile(d, "/a/f", "").ok());
    EXPECT_EQ(d.stat("/a").kind, FileKind::Folder);
}

TEST(MemoryDisk, Canonical) {
    MemoryDisk d;
    d.addFile("/a/b/f", "");
    d.addSymlink("/a/up", "..");
    d.addSymlink("/l", "a/b");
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
    EXPECT_EQ(d.canonical("/a/b/f/").error().kind, IoError::Kind::NotAFolder);
}

}  // namespace
}  // namespace qm::testing
