// folderSize, replaceFileContents, createTempFile and the plain openReadAt, on
// the in-memory disk.
#include <errno.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "platform/disk.h"
#include "support/memory_disk.h"

namespace qm {
namespace {

using testing::MemoryDisk;

// Runs the helpers that work on any Disk against a MemoryDisk: sizing a folder, making temporary
// files and replacing a file's contents, along with the base class's openReadAt, which reads
// forward to its offset. Each disk is built inside its own test, so no state passes from one to
// the next. Results are judged by value or error kind and then by what the disk lists, which shows
// whether a temporary file was left behind. CollidingDisk steps in front of MemoryDisk's createNew
// to drive the retry loop of createTempFile.
TEST(FolderSize, CountsPlainFilesBelowOnly) {
    MemoryDisk d;
    d.addFile("/t/a", "12345");
    d.addFile("/t/sub/b", "123");
    d.addFile("/t/sub/deeper/c", "1");
    d.addFile("/outside/big", std::string(1000, 'x'));
    d.addSymlink("/t/link-to-file", "/outside/big");
    d.addSymlink("/t/link-to-folder", "/outside");
    d.addSpecial("/t/fifo");
    // 5 + 3 + 1 bytes. Following either link would add the 1000 bytes outside.
    EXPECT_EQ(folderSize(d, "/t").value(), 9u);
    EXPECT_EQ(folderSize(d, "/t/").value(), 9u);
    EXPECT_EQ(folderSize(d, "/t/sub").value(), 4u);
    EXPECT_EQ(folderSize(d, "/missing").error().kind, IoError::Kind::NotFound);
    EXPECT_EQ(folderSize(d, "/t/a").error().kind, IoError::Kind::NotAFolder);
}

// The Disk's own openReadAt, for disks that can't seek: it reads its way there.
TEST(OpenReadAt, ReadsUpToTheOffsetAndDropsIt) {
    MemoryDisk d;
    std::string bytes;
    // 23 doesn't divide 65'536, so a start that is off by that much shows: the letters would be 9
    // places out.
    for (int i = 0; i < 200'000; ++i) bytes.push_back(char('a' + i % 23));
    d.addFile("/t/f", bytes);
    for (uint64_t offset : {0, 1, 65'535, 65'536, 150'001, 199'999, 200'000, 300'000}) {
        // Naming Disk:: turns virtual dispatch off, so the base class's version runs whatever
        // MemoryDisk overrides.
        auto in = d.Disk::openReadAt("/t/f", offset);
        ASSERT_TRUE(in.ok()) << offset;
        std::string got;
        char buf[4096];
        for (;;) {
            auto n = (*in)->read(buf, sizeof buf);
            ASSERT_TRUE(n.ok());
            if (*n == 0) break;
            got.append(buf, *n);
        }
        // substr throws past the end, so 300'000 is cut to 200'000 and an empty rest is expected.
        EXPECT_TRUE(got == bytes.substr(std::min<size_t>(offset, bytes.size()))) << offset;
    }
    d.addSymlink("/t/l", "/t/f");
    EXPECT_EQ(d.Disk::openReadAt("/t/l", 5).error().kind, IoError::Kind::NotRegular);
    EXPECT_EQ(d.Disk::openReadAt("/t/none", 5).error().kind, IoError::Kind::NotFound);
}

TEST(TempFile, NamesAreShortUniqueAndExclusive) {
    MemoryDisk d;
    d.addFolder("/t");
    std::set<std::string> names;
    for (int i = 0; i < 50; ++i) {
        auto t = createTempFile(d, "/t", 0600);
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE(t->path.starts_with("/t/"));
        std::string name = t->path.substr(3);
        EXPECT_EQ(name.size(), kTempNameLength);
        EXPECT_TRUE(isTempFileName(name)) << name;
        EXPECT_EQ(d.stat(t->path).mode, 0600u);
        ASSERT_TRUE(t->file->write("x", 1).ok());
        ASSERT_TRUE(t->file->close().ok());
        names.insert(name);
    }
    // The set drops duplicates: 50 names left means none came twice.
    EXPECT_EQ(names.size(), 50u);
    EXPECT_EQ(d.list("/t")->size(), 50u);
    auto root = createTempFile(d, "/", 0644);
    ASSERT_TRUE(root.ok());
    // One slash and the name, with no second slash after the root's own.
    EXPECT_EQ(root->path.size(), 1 + kTempNameLength);
    EXPECT_EQ(createTempFile(d, "/missing").error().kind, IoError::Kind::NotFound);
    EXPECT_EQ(createTempFile(d, "").error().kind, IoError::Kind::NotFound);
}

// A disk whose first creations meet a name already taken (or fail otherwise).
class CollidingDisk : public MemoryDisk {
  public:
    int collisions = 0;
    IoError failure = ioErrorFromErrno(EEXIST);
    int attempts = 0;
    Result<std::unique_ptr<OutputFile>> createNew(const std::string& path,
                                                  uint32_t mode = 0644) override {
        ++attempts;
        // Counts down on each call: 5 fails calls one to five and lets the sixth through.
        if (collisions-- > 0) return failure;
        return MemoryDisk::createNew(path, mode);
    }
};

TEST(TempFile, RetriesATakenNameButNotOtherFailures) {
    CollidingDisk d;
    d.addFolder("/t");
    d.collisions = 5;
    ASSERT_TRUE(createTempFile(d, "/t").ok());
    EXPECT_EQ(d.attempts, 6);

    d.attempts = 0;
    // More than createTempFile will try: it gives up after 100 attempts and hands back the error.
    d.collisions = 1000;
    auto taken = createTempFile(d, "/t");
    ASSERT_FALSE(taken.ok());
    EXPECT_EQ(taken.error().kind, IoError::Kind::AlreadyExists);
    EXPECT_EQ(d.attempts, 100);

    d.attempts = 0;
    // A second try would succeed, so one attempt shows that this error ended the loop at once.
    d.collisions = 1;
    d.failure = ioErrorFromErrno(EACCES);
    EXPECT_EQ(createTempFile(d, "/t").error().kind, IoError::Kind::PermissionDenied);
    EXPECT_EQ(d.attempts, 1);
}

TEST(TempFile, NameForm) {
    // The passing names are .qm and nine more characters; eight, ten, a w, capitals or another
    // first character are refused.
    struct Case {
        const char* name;
        bool temp;
    } cases[] = {{".qm0123456789", false}, {".qm012345678", true},
                 {".qmabcdefghv", true},   {".qmabcdefghw", false},
                 {".qmABCDEFGHI", false},  {"xqm012345678", false},
                 {".qm01234567", false},   {"", false}};
    for (const Case& c : cases) EXPECT_EQ(isTempFileName(c.name), c.temp) << c.name;
}

TEST(ReplaceFileContents, ReplacesAndKeepsMode) {
    MemoryDisk d;
    d.addFile("/t/Init.dat", "old", {1, 0}, 0600);
    ASSERT_TRUE(replaceFileContents(d, "/t/Init.dat", "new bytes").ok());
    EXPECT_EQ(d.contents("/t/Init.dat"), "new bytes");
    EXPECT_EQ(d.stat("/t/Init.dat").mode, 0600u);
    ASSERT_TRUE(replaceFileContents(d, "/t/fresh", "x").ok());
    EXPECT_EQ(d.dump("/t"), "f Init.dat\nf fresh\n");
}

TEST(ReplaceFileContents, FailureLeavesOldFileAndNoTemp) {
    MemoryDisk d;
    d.addFile("/t/Init.dat", "old");
    // The new text's 26 bytes can't fit in 10, so the write fails before anything takes the old
    // file's place.
    d.setCapacity(10);
    auto s = replaceFileContents(d, "/t/Init.dat", "much too long for the disk");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().kind, IoError::Kind::NoSpace);
    EXPECT_EQ(d.dump("/t"), "f Init.dat\n");
    EXPECT_EQ(d.contents("/t/Init.dat"), "old");

    d.addFolder("/t/folder");
    EXPECT_EQ(replaceFileContents(d, "/t/folder", "x").error().kind, IoError::Kind::IsAFolder);
    EXPECT_EQ(replaceFileContents(d, "/none/f", "x").error().kind, IoError::Kind::NotFound);
    EXPECT_EQ(d.dump("/t"), "f Init.dat\nd folder/\n");
}

}  // namespace
}  // namespace qm
