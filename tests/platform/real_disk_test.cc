// The real disk, each test in a folder of its own.
#include "platform/real_disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_folder.h"

namespace qm {
namespace {

using K = IoError::Kind;

// Each test gets a fresh temporary folder and a RealDisk; the helpers take names relative to that
// folder. They return void because gtest's ASSERT macros need it, so a failed ASSERT leaves only
// the helper and the test body goes on.
class RealDiskTest : public ::testing::Test {
  protected:
    // The file must not exist yet, since createNew refuses a taken name, and its parent folder
    // must be there already.
    void write(const std::string& rel, std::string_view bytes, uint32_t mode = 0644) {
        auto f = disk.createNew(tmp / rel, mode);
        ASSERT_TRUE(f.ok()) << rel << ": " << f.error().what;
        ASSERT_TRUE((*f)->write(bytes.data(), bytes.size()).ok());
        ASSERT_TRUE((*f)->close().ok());
    }
    // The target is stored as given, without tmp in front. The system resolves a relative one from
    // the link's own folder, so "../a" in sub/l means a in tmp, and a target that does not exist
    // gives a dangling link.
    void link(const std::string& rel, const std::string& target) {
        ASSERT_EQ(::symlink(target.c_str(), (tmp / rel).c_str()), 0) << rel;
    }
    void fifo(const std::string& rel) { ASSERT_EQ(::mkfifo((tmp / rel).c_str(), 0644), 0) << rel; }
    // An error comes back as its text in angle brackets, so a comparison with the expected
    // contents fails with the reason in the message.
    std::string read(const std::string& rel) {
        auto r = disk.readWholeFile(tmp / rel);
        return r ? *r : "<" + r.error().what + ">";
    }

    testing::TempFolder tmp;
    RealDisk disk;
};

TEST_F(RealDiskTest, ListIsSortedByBytesWithLstatKinds) {
    write("a", "");
    write("B", "");
    write("\xc3\xa9", "");
    ASSERT_TRUE(disk.makeFolder(tmp / "d").ok());
    link("l", "d");
    link("dangling", "nowhere");
    fifo("p");
    auto e = disk.list(tmp.path());
    ASSERT_TRUE(e.ok());
    // Bytes compare as unsigned: B is 0x42, a is 0x61, and the name starting with 0xc3 comes last,
    // where signed chars would put it first. Links are listed as links, whatever they point to.
    std::vector<DirEntry> want{{"B", FileKind::File},       {"a", FileKind::File},
                               {"d", FileKind::Folder},     {"dangling", FileKind::Symlink},
                               {"l", FileKind::Symlink},    {"p", FileKind::Special},
                               {"\xc3\xa9", FileKind::File}};
    EXPECT_EQ(*e, want);
    // Listing a path that is itself a link to a folder does follow it; d is empty, hence 0
    // entries.
    EXPECT_EQ(disk.list(tmp / "l").value().size(), 0u);
    EXPECT_EQ(disk.list(tmp / "a").error().kind, K::NotAFolder);
    EXPECT_EQ(disk.list(tmp / "none").error().kind, K::NotFound);
}

TEST_F(RealDiskTest, StatFollowsLstatDoesNot) {
    write("f", "12345", 0640);
    link("l", "f");
    link("dangling", "nowhere");
    // A link to itself can never be resolved, so stat reports Missing as it does for a dangling
    // link, while lstat still finds the link.
    link("loop", "loop");
    fifo("p");
    EXPECT_EQ(disk.stat(tmp / "l").kind, FileKind::File);
    EXPECT_EQ(disk.stat(tmp / "l").size, 5u);
    EXPECT_EQ(disk.stat(tmp / "l").mode, 0640u);
    EXPECT_EQ(disk.lstat(tmp / "l").kind, FileKind::Symlink);
    EXPECT_EQ(disk.stat(tmp / "dangling").kind, FileKind::Missing);
    EXPECT_EQ(disk.stat(tmp / "loop").kind, FileKind::Missing);
    EXPECT_EQ(disk.lstat(tmp / "loop").kind, FileKind::Symlink);
    EXPECT_EQ(disk.stat(tmp / "p").kind, FileKind::Special);
    EXPECT_EQ(disk.stat(tmp.path()).kind, FileKind::Folder);
    EXPECT_EQ(disk.stat("").kind, FileKind::Missing);
}

TEST_F(RealDiskTest, OpenReadRefusesLinksFifosAndFoldersWithoutBlocking) {
    write("f", "contents");
    link("l", "f");
    fifo("p");
    // A link to a FIFO must be refused as well: following it would reach the FIFO and could block
    // there.
    link("lp", "p");
    ASSERT_TRUE(disk.makeFolder(tmp / "d").ok());
    EXPECT_EQ(read("f"), "contents");
    // A FIFO without a writer would block an ordinary open; these return at once.
    for (const char* rel : {"l", "p", "lp"}) {
        auto r = disk.openRead(tmp / rel);
        ASSERT_FALSE(r.ok()) << rel;
        EXPECT_EQ(r.error().kind, K::NotRegular) << rel;
    }
    EXPECT_EQ(disk.openRead(tmp / "d").error().kind, K::IsAFolder);
    EXPECT_EQ(disk.openRead(tmp / "none").error().kind, K::NotFound);
    // A path that goes on below a regular file gives NotAFolder, which differs from the NotFound
    // of a missing name.
    EXPECT_EQ(disk.openRead(tmp / "f/x").error().kind, K::NotAFolder);
}

TEST_F(RealDiskTest, CreateNewIsExclusive) {
    write("f", "old");
    link("dangling", "made-through-link");
    EXPECT_EQ(disk.createNew(tmp / "f").error().kind, K::AlreadyExists);
    // A dangling link counts as a taken name. If createNew followed it, the file would appear
    // under the link's target, which the next check rules out.
    EXPECT_EQ(disk.createNew(tmp / "dangling").error().kind, K::AlreadyExists);
    EXPECT_EQ(disk.lstat(tmp / "made-through-link").kind, FileKind::Missing);
    EXPECT_EQ(disk.createNew(tmp / "none/x").error().kind, K::NotFound);
    EXPECT_EQ(disk.createNew(tmp / "f/x").error().kind, K::NotAFolder);
    EXPECT_EQ(read("f"), "old");
    write("new", "abc", 0600);
    EXPECT_EQ(disk.stat(tmp / "new").mode, 0600u);
    EXPECT_EQ(read("new"), "abc");
}

TEST_F(RealDiskTest, OutputFileWritesInPiecesAndClosesOnce) {
    auto f = disk.createNew(tmp / "f");
    ASSERT_TRUE(f.ok());
    // 3145735 bytes, seven past a whole number of megabytes, so the last piece is a short one. The
    // single y makes a lost or misplaced piece near it visible in the comparison.
    std::string big(3 * 1024 * 1024 + 7, 'x');
    big[12345] = 'y';
    ASSERT_TRUE((*f)->write(big.data(), big.size()).ok());
    // An empty write succeeds and adds nothing to the file.
    ASSERT_TRUE((*f)->write("", 0).ok());
    ASSERT_TRUE((*f)->close().ok());
    // The object outlives its first close, and from then on both close and write must report an
    // error.
    EXPECT_FALSE((*f)->close().ok());
    EXPECT_FALSE((*f)->write("x", 1).ok());
    EXPECT_EQ(read("f"), big);
}

TEST_F(RealDiskTest, RenameReplacesFileOrLinkButNeverAFolder) {
    write("new", "new");
    write("old", "old");
    write("target", "target");
    link("link", "target");
    ASSERT_TRUE(disk.makeFolder(tmp / "d").ok());
    ASSERT_TRUE(disk.rename(tmp / "new", tmp / "old").ok());
    EXPECT_EQ(read("old"), "new");
    EXPECT_EQ(disk.lstat(tmp / "new").kind, FileKind::Missing);
    // Renaming onto a link replaces the link itself: link becomes a regular file and target keeps
    // its contents.
    ASSERT_TRUE(disk.rename(tmp / "old", tmp / "link").ok());
    EXPECT_EQ(disk.lstat(tmp / "link").kind, FileKind::File);
    EXPECT_EQ(read("link"), "new");
    EXPECT_EQ(read("target"), "target");
    // The folder is empty here, so the refusal does not depend on it having entries.
    EXPECT_EQ(disk.rename(tmp / "target", tmp / "d").error().kind, K::IsAFolder);
    EXPECT_EQ(disk.rename(tmp / "none", tmp / "x").error().kind, K::NotFound);
}

TEST_F(RealDiskTest, RemoveFileNeverRemovesAFolder) {
    write("target", "t");
    ASSERT_TRUE(disk.makeFolder(tmp / "d").ok());
    link("l", "target");
    EXPECT_EQ(disk.removeFile(tmp / "d").error().kind, K::IsAFolder);
    EXPECT_EQ(disk.stat(tmp / "d").kind, FileKind::Folder);
    // Removing a link takes away only the link, as the read of target shows.
    ASSERT_TRUE(disk.removeFile(tmp / "l").ok());
    EXPECT_EQ(read("target"), "t");
    ASSERT_TRUE(disk.removeFile(tmp / "target").ok());
    EXPECT_EQ(disk.removeFile(tmp / "target").error().kind, K::NotFound);
    // An existing folder is an error for makeFolder, so a caller that accepts one has to check for
    // AlreadyExists.
    EXPECT_EQ(disk.makeFolder(tmp / "d").error().kind, K::AlreadyExists);
}

TEST_F(RealDiskTest, SetTimeAndModeKeepsNanosecondsAndLeavesLinkTargets) {
    write("f", "x");
    write("target", "t", 0644);
    link("l", "target");
    // The nanoseconds have nine significant digits, so a time rounded to micro- or milliseconds
    // would fail the comparison.
    const FileTime t{1700000000, 123456789};
    ASSERT_TRUE(disk.setTimeAndMode(tmp / "f", t, 0640).ok());
    EXPECT_EQ(disk.stat(tmp / "f").mtime, t);
    EXPECT_EQ(disk.stat(tmp / "f").mode, 0640u);
    FileTime before = disk.stat(tmp / "target").mtime;
    // On a link the call succeeds and sets the link's own time. The target must keep both its time
    // and its mode 0644, though 0600 was asked for.
    ASSERT_TRUE(disk.setTimeAndMode(tmp / "l", {1000000000, 5}, 0600).ok());
    EXPECT_EQ(disk.lstat(tmp / "l").mtime, (FileTime{1000000000, 5}));
    EXPECT_EQ(disk.stat(tmp / "target").mtime, before);
    EXPECT_EQ(disk.stat(tmp / "target").mode, 0644u);
    EXPECT_EQ(disk.setTimeAndMode(tmp / "none", t, 0600).error().kind, K::NotFound);
}

TEST_F(RealDiskTest, AppendCreatesAndExtendsButNeverThroughALink) {
    ASSERT_TRUE(disk.appendToFile(tmp / "log", "one\r\n").ok());
    ASSERT_TRUE(disk.appendToFile(tmp / "log", "two\r\n").ok());
    EXPECT_EQ(read("log"), "one\r\ntwo\r\n");
    // The mode is checked after two appends, so the second one has not changed it either.
    EXPECT_EQ(disk.stat(tmp / "log").mode, 0600u);  // the log names the user's files
    link("l", "log");
    link("dangling", "made");
    fifo("p");
    EXPECT_EQ(disk.appendToFile(tmp / "l", "x").error().kind, K::NotRegular);
    EXPECT_EQ(disk.appendToFile(tmp / "dangling", "x").error().kind, K::NotRegular);
    EXPECT_EQ(disk.appendToFile(tmp / "p", "x").error().kind, K::NotRegular);
    EXPECT_EQ(disk.appendToFile(tmp.path(), "x").error().kind, K::IsAFolder);
    EXPECT_EQ(disk.lstat(tmp / "made").kind, FileKind::Missing);
    EXPECT_EQ(read("log"), "one\r\ntwo\r\n");
}

TEST_F(RealDiskTest, SizesPastFourGigabytes) {
    // 5368709120 bytes, more than 32 bits can hold; a size cut to 32 bits would come out as
    // 1073741824.
    const uint64_t size = uint64_t(5) << 30;
    write("sparse", "");
    int fd = ::open((tmp / "sparse").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // This sets the length without writing any data. Where the file system refuses it, the test is
    // skipped, and the descriptor is closed first because GTEST_SKIP returns at once.
    if (::ftruncate(fd, off_t(size)) != 0) {
        ::close(fd);
        GTEST_SKIP() << "no sparse file of 5 GB here";
    }
    ::close(fd);
    EXPECT_EQ(disk.stat(tmp / "sparse").size, size);
    EXPECT_EQ(folderSize(disk, tmp.path()).value(), size);
    auto in = disk.openRead(tmp / "sparse");
    ASSERT_TRUE(in.ok());
    char buf[16];
    EXPECT_EQ((*in)->read(buf, sizeof buf).value(), sizeof buf);
}

TEST_F(RealDiskTest, CanonicalAndBytesInUse) {
    ASSERT_TRUE(disk.makeFolder(tmp / "a").ok());
    write("a/f", "");
    link("l", "a");
    // The temporary folder's own path may lead through a link, so expected paths are built on its
    // canonical form.
    std::string root = disk.canonical(tmp.path()).value();
    EXPECT_EQ(disk.canonical(tmp / "l/f").value(), root + "/a/f");
    // Step by step: a/.. is back at the root, l leads to a, the dot drops out, and f remains,
    // giving a/f.
    EXPECT_EQ(disk.canonical(tmp / "a/../l/./f").value(), root + "/a/f");
    EXPECT_EQ(disk.canonical(tmp / "a/none").error().kind, K::NotFound);
    auto used = disk.bytesInUse(tmp.path());
    ASSERT_TRUE(used.ok());
    // The figure depends on the machine, so only its being above zero can be checked.
    EXPECT_GT(*used, 0u);
    EXPECT_EQ(disk.bytesInUse(tmp / "none").error().kind, K::NotFound);
}

TEST_F(RealDiskTest, TempFilesAndFolderSizeOnDisk) {
    write("a", "12345");
    ASSERT_TRUE(disk.makeFolder(tmp / "sub").ok());
    write("sub/b", "123");
    link("sub/l", "../a");
    fifo("p");
    // a has 5 bytes and sub/b has 3. The link and the FIFO add nothing; following sub/l would
    // count a twice and give 13.
    EXPECT_EQ(folderSize(disk, tmp.path()).value(), 8u);
    auto t1 = createTempFile(disk, tmp.path(), 0600);
    auto t2 = createTempFile(disk, tmp.path(), 0600);
    ASSERT_TRUE(t1.ok());
    ASSERT_TRUE(t2.ok());
    EXPECT_NE(t1->path, t2->path);
    // The path is the folder, one slash and a name of fixed length, which is why the next check
    // cuts it at size() + 1.
    EXPECT_EQ(t1->path.size(), tmp.path().size() + 1 + kTempNameLength);
    EXPECT_TRUE(isTempFileName(t1->path.substr(tmp.path().size() + 1)));
    EXPECT_EQ(disk.stat(t1->path).mode, 0600u);
    ASSERT_TRUE(replaceFileContents(disk, tmp / "a", "replaced").ok());
    EXPECT_EQ(read("a"), "replaced");
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// The folder calls a folder run's works make: a listed file opened without a
// second look, refused as openFile refuses; and new files placed with the mode
// asked for, whether it is the one they were made with (no call) or not.
TEST_F(RealDiskTest, ListedFilesAndNewFilesOfAFolder) {
    write("f", "contents");
    link("l", "f");
    fifo("p");
    ASSERT_TRUE(disk.makeFolder(tmp / "d").ok());
    auto folder = disk.openFolder(tmp.path());
    ASSERT_TRUE(folder.ok());
    auto in = (*folder)->openListedFile("f");
    ASSERT_TRUE(in.ok());
    const FileInfo seen = (*in)->infoAtOpen();
    EXPECT_EQ(seen.kind, FileKind::File);
    EXPECT_EQ(seen.size, 8u);
    // The details taken from the open file must match those found by name, or an untouched file
    // would look changed.
    EXPECT_TRUE(sameFileUnchanged(seen, (*folder)->statAt("f")));
    char buf[16];
    EXPECT_EQ((*in)->read(buf, sizeof buf).value(), 8u);
    for (const char* rel : {"l", "p"}) {
        auto r = (*folder)->openListedFile(rel);  // a FIFO does not block
        ASSERT_FALSE(r.ok()) << rel;
        EXPECT_EQ(r.error().kind, K::NotRegular) << rel;
    }
    EXPECT_EQ((*folder)->openListedFile("d").error().kind, K::IsAFolder);
    EXPECT_EQ((*folder)->openListedFile("none").error().kind, K::NotFound);

    // createFile gets only the lower nine bits, so 01755 is made as 0755 and setMode has to add
    // the sticky bit. 0666 shows whether a umask such as 022, which would leave 0644, has been
    // made up for.
    for (const uint32_t mode : {0644u, 0600u, 0666u, 0755u, 0604u, 01755u}) {
        const std::string name = "m" + std::to_string(mode);
        auto made = (*folder)->createFile(mode & 0777);
        ASSERT_TRUE(made.ok()) << mode;
        ASSERT_TRUE((*made)->write("x", 1).ok());
        ASSERT_TRUE((*made)->setMode(mode).ok()) << mode;
        ASSERT_TRUE((*made)->place(name).ok()) << mode;
        struct stat st;
        // A plain lstat reads the mode without going through the disk under test, and the mask
        // 07777 keeps the sticky bit in the comparison.
        ASSERT_EQ(::lstat((tmp / name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << name;
        EXPECT_EQ(read(name), "x");
    }
    // A name taken already: replaced whole.
    auto again = (*folder)->createFile(0644);
    ASSERT_TRUE(again.ok());
    ASSERT_TRUE((*again)->write("new", 3).ok());
    // f still holds "contents", which is longer than "new", so leftover bytes of the old file
    // would show in the read.
    ASSERT_TRUE((*again)->place("f").ok());
    EXPECT_EQ(read("f"), "new");
}

}  // namespace
}  // namespace qm
