// The fault-injecting disk: which operation fails, with what, and what the
// operations that are not failed do.
#include <gtest/gtest.h>

#include <functional>

#include "support/faulty_disk.h"
#include "support/memory_disk.h"

namespace qm::testing {
namespace {

// Puts a FaultyDisk over a MemoryDisk and checks which operations it makes fail and what still
// reaches the disk beneath. setPlan starts the counts and the injected list afresh; from then on
// total() takes in the operations that can be failed, while counted() takes in those the plan's
// kinds and paths select, and the Nth of these fails. A test makes a known run of calls through
// disk and then looks at inner directly, which is not counted.
class FaultyDiskTest : public ::testing::Test {
  protected:
    FaultyDiskTest() : disk(inner) {
        // Added to inner, not through disk, so the setup isn't counted. Together the two files
        // take 6 bytes.
        inner.addFile("/a/one", "1111");
        inner.addFile("/b/two", "22");
    }

    // Reads the whole file through disk; the error of the first failing step.
    Result<std::string> readAll(const std::string& path) {
        auto in = disk.openRead(path);
        if (!in) return in.error();
        std::string out;
        // Three bytes at a time, so a 4-byte file takes three reads: 3, 1 and the 0 that marks the
        // end.
        char buf[3];
        for (;;) {
            auto n = (*in)->read(buf, sizeof buf);
            if (!n) return n.error();
            if (*n == 0) return out;
            out.append(buf, *n);
        }
    }

    MemoryDisk inner;
    FaultyDisk disk;
};

TEST_F(FaultyDiskTest, WithoutAPlanEveryOperationPassesAndIsCounted) {
    EXPECT_EQ(readAll("/a/one").value(), "1111");  // open and three reads (3, 1, 0 bytes)
    EXPECT_EQ(disk.stat("/b/two").size, 2u);
    EXPECT_TRUE(disk.makeFolder("/c"));
    // Open, three reads, stat and makeFolder. With no plan nothing is filtered, so counted and
    // total agree.
    EXPECT_EQ(disk.counted(), 6);
    EXPECT_EQ(disk.total(), 6);
    EXPECT_TRUE(disk.injected().empty());
}

TEST_F(FaultyDiskTest, TheNthOperationFailsOnceWithTheChosenError) {
    const struct {
        IoError::Kind kind;
        int code;
    } cases[] = {
        {IoError::Kind::NoSpace, ENOSPC},
        {IoError::Kind::PermissionDenied, EACCES},
        {IoError::Kind::IoFailure, EIO},
        {IoError::Kind::NotFound, ENOENT},
    };
    for (const auto& c : cases) {
        // A new plan counts from 1 again, so the third listing fails in each round and injected
        // holds one entry, not the sum of the rounds.
        disk.setPlan(FaultPlan::failing(3, c.kind));
        EXPECT_TRUE(disk.list("/a"));
        EXPECT_TRUE(disk.list("/a"));
        auto third = disk.list("/a");
        ASSERT_FALSE(third);
        EXPECT_EQ(third.error().kind, c.kind);
        EXPECT_EQ(third.error().code, c.code);
        EXPECT_FALSE(third.error().what.empty());
        EXPECT_TRUE(disk.list("/a"));  // once only
        ASSERT_EQ(disk.injected().size(), 1u);
        EXPECT_EQ(disk.injected()[0].number, 3);
        EXPECT_EQ(disk.injected()[0].op, DiskOp::List);
        EXPECT_EQ(disk.injected()[0].path, "/a");
    }
}

TEST_F(FaultyDiskTest, APersistentFaultFailsEveryCountedOperationFromTheNth) {
    // Without fromThenOn only the second would fail; with it the third does too.
    disk.setPlan(FaultPlan::failing(2, IoError::Kind::NoSpace).fromThenOn());
    EXPECT_TRUE(disk.makeFolder("/c1"));
    EXPECT_FALSE(disk.makeFolder("/c2"));
    EXPECT_FALSE(disk.makeFolder("/c3"));
    EXPECT_EQ(disk.injected().size(), 2u);
    // The failure came instead of the call, so nothing was made on inner.
    EXPECT_FALSE(inner.has("/c2"));
}

TEST_F(FaultyDiskTest, OnlyTheChosenKindsAndPathsAreCounted) {
    disk.setPlan(FaultPlan::failing(1)
                     .onlyOps(DiskOps(DiskOp::Rename) | DiskOp::Lstat)
                     .onlyWhere([](const std::string& p) { return p.starts_with("/b"); }));
    EXPECT_TRUE(disk.list("/b"));                   // not a chosen kind
    EXPECT_EQ(disk.lstat("/a/one").size, 4u);       // not a chosen path
    EXPECT_FALSE(disk.rename("/a/one", "/b/one"));  // either path counts
    // The rename alone passes both filters; total still takes in the list and the lstat.
    EXPECT_EQ(disk.counted(), 1);
    EXPECT_EQ(disk.total(), 3);
    EXPECT_TRUE(inner.has("/a/one"));
}

TEST_F(FaultyDiskTest, ReadsWritesAndClosesOfHandedOutFilesCount) {
    disk.setPlan(FaultPlan::failing(3).onlyOps(DiskOp::Read));
    auto r = readAll("/a/one");  // reads of 3, 1, then the failing third
    ASSERT_FALSE(r);
    EXPECT_EQ(disk.injected()[0].path, "/a/one");

    disk.setPlan(FaultPlan::failing(2).onlyOps(DiskOp::Write));
    auto out = disk.createNew("/a/new");
    ASSERT_TRUE(out);
    EXPECT_TRUE((*out)->write("abcd", 4));
    EXPECT_FALSE((*out)->write("efgh", 4));  // half of it reaches the disk
    EXPECT_TRUE((*out)->close());
    // All of abcd, then ef from the failed write.
    EXPECT_EQ(inner.contents("/a/new"), "abcdef");

    disk.setPlan(FaultPlan::failing(1).onlyOps(DiskOp::Close).wholeWrites());
    auto other = disk.createNew("/a/other");
    ASSERT_TRUE(other);
    EXPECT_TRUE((*other)->write("xy", 2));
    EXPECT_FALSE((*other)->close());
    EXPECT_FALSE((*other)->write("z", 1));  // closed all the same
}

TEST_F(FaultyDiskTest, AFailedStatReadsAsNothingThere) {
    // stat and lstat return a FileInfo rather than a Result, so a failure can only show as
    // Missing.
    disk.setPlan(FaultPlan::failing(1).onlyOps(DiskOps(DiskOp::Stat) | DiskOp::Lstat).fromThenOn());
    EXPECT_EQ(disk.stat("/a/one").kind, FileKind::Missing);
    EXPECT_EQ(disk.lstat("/a/one").kind, FileKind::Missing);
}

TEST_F(FaultyDiskTest, CountingStopsBeingReachedWhenTheWorkIsDone) {
    // The loop a fault test makes: N grows until the work never reaches it.
    int runs = 0;
    for (int n = 1;; ++n) {
        // The folder gets a new name in each round, as inner keeps what earlier rounds made and a
        // second folder of the same name would be refused.
        disk.setPlan(FaultPlan::failing(n));
        (void)readAll("/a/one");
        (void)disk.makeFolder("/x" + std::to_string(n));
        ++runs;
        // No fault injected means n went past the last operation. Rounds 1 to 5 each fail one
        // step; round 6 makes only five operations and ends the loop.
        if (disk.injected().empty()) break;
    }
    EXPECT_EQ(runs, 5 + 1);  // open, three reads, the folder; then one clean run
}

// What is done through the handles the disk gives counts under the kinds of
// the path operations that do the same, with the folder's path joined with
// the name.
TEST(FaultyDisk, HandleOperationsCountAsTheirKinds) {
    // Filled in again in each round, because each has a new MemoryDisk. The replaceIf case
    // captures it by reference and so sees the value of its own round.
    FileInfo one;
    const struct {
        const char* what;
        DiskOp op;
        // The path the fault is recorded under. A file from createFile has no name yet, so its
        // writes, close and settings go under its folder, /a; place and replaceIf go under the
        // name they give.
        const char* path;
        // Does it through the handles; whether it failed.
        std::function<bool(Folder& a, NewFile& file, InputFile& in)> run;
    } cases[] = {
        {"Disk::openFolder", DiskOp::OpenFolder, "/a", nullptr},
        {"list", DiskOp::List, "/a", [](Folder& a, NewFile&, InputFile&) { return !a.list(); }},
        {"statAt", DiskOp::Lstat, "/a/one",
         [](Folder& a, NewFile&, InputFile&) { return a.statAt("one").kind == FileKind::Missing; }},
        {"openFolder", DiskOp::OpenFolder, "/a/sub",
         [](Folder& a, NewFile&, InputFile&) { return !a.openFolder("sub"); }},
        {"openFile", DiskOp::OpenRead, "/a/one",
         [](Folder& a, NewFile&, InputFile&) { return !a.openFile("one"); }},
        {"makeFolder", DiskOp::MakeFolder, "/a/new",
         [](Folder& a, NewFile&, InputFile&) { return !a.makeFolder("new"); }},
        {"createFile", DiskOp::CreateNew, "/a",
         [](Folder& a, NewFile&, InputFile&) { return !a.createFile(0644); }},
        {"removeFile", DiskOp::RemoveFile, "/a/one",
         [](Folder& a, NewFile&, InputFile&) { return !a.removeFile("one"); }},
        {"write", DiskOp::Write, "/a",
         [](Folder&, NewFile& f, InputFile&) { return !f.write("x", 1); }},
        {"skip", DiskOp::Write, "/a", [](Folder&, NewFile& f, InputFile&) { return !f.skip(9); }},
        {"close", DiskOp::Close, "/a", [](Folder&, NewFile& f, InputFile&) { return !f.close(); }},
        {"setTime", DiskOp::SetTimeAndMode, "/a",
         [](Folder&, NewFile& f, InputFile&) {
             return !f.setTime({5, 0});
         }},
        {"setMode", DiskOp::SetTimeAndMode, "/a",
         [](Folder&, NewFile& f, InputFile&) { return !f.setMode(0600); }},
        {"setOwner", DiskOp::SetTimeAndMode, "/a",
         [](Folder&, NewFile& f, InputFile&) { return !f.setOwner(1, 1); }},
        {"setExtendedAttributes", DiskOp::SetTimeAndMode, "/a",
         [](Folder&, NewFile& f, InputFile&) {
             return !f.setExtendedAttributes({{"user.a", ""}});
         }},
        {"place", DiskOp::Rename, "/a/placed",
         [](Folder&, NewFile& f, InputFile&) { return !f.place("placed"); }},
        {"replaceIf", DiskOp::Rename, "/a/one",
         [&](Folder&, NewFile& f, InputFile&) { return !f.replaceIf("one", one); }},
        {"read", DiskOp::Read, "/a/one",
         [](Folder&, NewFile&, InputFile& in) {
             char c;
             return !in.read(&c, 1);
         }},
        {"readAt", DiskOp::Read, "/a/one",
         [](Folder&, NewFile&, InputFile& in) {
             char c;
             return !in.readAt(2, &c, 1);
         }},
    };
    for (const auto& c : cases) {
        MemoryDisk inner;
        inner.addFile("/a/one", "1111");
        inner.addFolder("/a/sub");
        one = inner.lstat("/a/one");
        FaultyDisk disk(inner);
        auto a = disk.openFolder("/a");
        ASSERT_TRUE(a);
        auto file = (*a)->createFile(0644);
        auto in = (*a)->openFile("one");
        ASSERT_TRUE(file && in);
        // Set once the handles exist: openFolder, createFile and openFile are operations too, and
        // a plan for their kinds would have failed the setup instead.
        disk.setPlan(FaultPlan::failing(1, IoError::Kind::PermissionDenied).onlyOps(c.op));
        // The one case without a function works on the disk itself, which the functions aren't
        // given.
        const bool failed = c.run ? c.run(**a, **file, **in) : !disk.openFolder("/a");
        EXPECT_TRUE(failed) << c.what;
        ASSERT_EQ(disk.injected().size(), 1u) << c.what;
        EXPECT_EQ(disk.injected()[0].op, c.op) << c.what;
        EXPECT_EQ(disk.injected()[0].path, c.path) << c.what;
        // Same tree as before the call: the failed operation didn't reach inner, and the unplaced
        // file from createFile doesn't show in it.
        EXPECT_EQ(inner.dump(), "d a/\nf a/one\nd a/sub/\n") << c.what << ": done all the same";
        EXPECT_EQ(inner.contents("/a/one"), "1111") << c.what;
    }
}

TEST_F(FaultyDiskTest, PathsOfNestedHandlesAreJoined) {
    inner.addFile("/a/sub/deep/two", "2");
    disk.setPlan(FaultPlan::failing(1).onlyWhere(
        [](const std::string& p) { return p == "/a/sub/deep/two"; }));
    auto root = disk.openFolder("/");
    ASSERT_TRUE(root);
    auto a = (*root)->openFolder("a");
    ASSERT_TRUE(a);
    // The handle for sub is gone at the end of this statement; deep has to work without it and
    // still know its whole path.
    auto deep = (*a)->openFolder("sub").value()->openFolder("deep");
    ASSERT_TRUE(deep);
    EXPECT_EQ((*deep)->statAt("two").kind, FileKind::Missing);  // the one counted
    EXPECT_EQ(disk.counted(), 1);
    // Four openFolder calls, for /, a, sub and deep, and the statAt.
    EXPECT_EQ(disk.total(), 5);
    EXPECT_EQ((*deep)->statAt("two").size, 1u);
}

// A failed place or replaceIf drops the new file, as a failed rename of a
// temporary file that is then removed would: nothing is left, and the file
// is closed.
TEST_F(FaultyDiskTest, AFailedPlaceDropsTheNewFile) {
    for (bool replacing : {false, true}) {
        disk.setPlan(FaultPlan::failing(1, IoError::Kind::NoSpace).onlyOps(DiskOp::Rename));
        auto a = disk.openFolder("/a");
        ASSERT_TRUE(a);
        auto file = (*a)->createFile(0644);
        ASSERT_TRUE(file);
        ASSERT_TRUE((*file)->write("new", 3));
        // This counts as an Lstat, not a Rename, so the fault is still waiting for the place or
        // replaceIf.
        const FileInfo one = (*a)->statAt("one");
        Status placed = replacing ? (*file)->replaceIf("one", one) : (*file)->place("one");
        ASSERT_FALSE(placed);
        EXPECT_EQ(placed.error().kind, IoError::Kind::NoSpace);
        EXPECT_FALSE((*file)->write("x", 1));
        EXPECT_FALSE((*file)->place("one"));
        // Assigning an error destroys the NewFile held in the Result, so what follows also covers
        // its cleanup.
        file = IoError{};
        EXPECT_EQ(inner.dump("/a"), "f one\n");
        EXPECT_EQ(inner.contents("/a/one"), "1111");
        // 4 + 2 from the fixture: the 3 bytes of the new file were given back.
        EXPECT_EQ(inner.usedBytes(), 6u);
    }
}

TEST_F(FaultyDiskTest, AFailingWriteOfANewFileWritesHalf) {
    disk.setPlan(FaultPlan::failing(2).onlyOps(DiskOp::Write));
    auto file = disk.openFolder("/a").value()->createFile(0644);
    ASSERT_TRUE(file);
    EXPECT_TRUE((*file)->write("abcd", 4));
    EXPECT_FALSE((*file)->write("efgh", 4));
    // A failed write, unlike a failed place, leaves the file open, so it can still be placed with
    // abcdef in it.
    ASSERT_TRUE((*file)->place("new"));
    EXPECT_EQ(inner.contents("/a/new"), "abcdef");
}

// What only looks is passed on as it is, never failed nor counted.
TEST_F(FaultyDiskTest, WhatOnlyLooksIsPassedOn) {
    // 100 bytes long with one byte of data at 40, so dataAfter(0) has to answer 40 up to but not
    // including 41.
    inner.addSparseFile("/a/sparse", 100, {{40, "x"}});
    inner.setXattr("/a/sparse", "user.k", "v");
    inner.markPseudo("/a", "proc");
    auto a = disk.openFolder("/a");
    ASSERT_TRUE(a);
    auto in = (*a)->openFile("sparse");
    ASSERT_TRUE(in);
    // Would fail the first counted operation and all after it; coming after the opens, it also
    // leaves total at 0 for the check at the end.
    disk.setPlan(FaultPlan::failing(1).fromThenOn());
    EXPECT_EQ((*a)->info().id, inner.lstat("/a").id);
    EXPECT_EQ((*a)->pseudoFileSystem(), "proc");
    EXPECT_EQ((*in)->info().size, 100u);
    EXPECT_EQ((*in)->dataAfter(0).value(), (std::pair<uint64_t, uint64_t>{40, 41}));
    EXPECT_EQ((*in)->extendedAttributes().value(), (ExtendedAttributes{{"user.k", "v"}}));
    EXPECT_EQ(disk.total(), 0);
}

TEST(DiskOps, AllHoldsEveryKindWithAName) {
    EXPECT_FALSE(DiskOps::writing().has(DiskOp::OpenFolder));
    EXPECT_STREQ(diskOpName(DiskOp::OpenFolder), "openFolder");
    // Walks one bit at a time up to OpenFolder, taken as the highest kind.
    for (uint32_t bit = 1; bit <= uint32_t(DiskOp::OpenFolder); bit <<= 1) {
        EXPECT_TRUE(DiskOps::all().has(DiskOp(bit))) << bit;
        EXPECT_STRNE(diskOpName(DiskOp(bit)), "?") << bit;
    }
    // All bits up to OpenFolder and none above: a higher kind added to all() fails here, where the
    // loop wouldn't reach it.
    EXPECT_EQ(DiskOps::all().bits, (uint32_t(DiskOp::OpenFolder) << 1) - 1);
}

}  // namespace
}  // namespace qm::testing
