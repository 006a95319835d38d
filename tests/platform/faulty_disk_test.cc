// The fault-injecting disk: which operation fails, with what, and what the
// operations that are not failed do.
#include <gtest/gtest.h>

#include "support/faulty_disk.h"
#include "support/memory_disk.h"

namespace qm::testing {
namespace {

class FaultyDiskTest : public ::testing::Test {
  protected:
    FaultyDiskTest() : disk(inner) {
        inner.addFile("/a/one", "1111");
        inner.addFile("/b/two", "22");
    }

    // Reads the whole file through disk; the error of the first failing step.
    Result<std::string> readAll(const std::string& path) {
        auto in = disk.openRead(path);
        if (!in) return in.error();
        std::string out;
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
    disk.setPlan(FaultPlan::failing(2, IoError::Kind::NoSpace).fromThenOn());
    EXPECT_TRUE(disk.makeFolder("/c1"));
    EXPECT_FALSE(disk.makeFolder("/c2"));
    EXPECT_FALSE(disk.makeFolder("/c3"));
    EXPECT_EQ(disk.injected().size(), 2u);
    EXPECT_FALSE(inner.has("/c2"));
}

TEST_F(FaultyDiskTest, OnlyTheChosenKindsAndPathsAreCounted) {
    disk.setPlan(FaultPlan::failing(1)
                     .onlyOps(DiskOps(DiskOp::Rename) | DiskOp::Lstat)
                     .onlyWhere([](const std::string& p) { return p.starts_with("/b"); }));
    EXPECT_TRUE(disk.list("/b"));                   // not a chosen kind
    EXPECT_EQ(disk.lstat("/a/one").size, 4u);       // not a chosen path
    EXPECT_FALSE(disk.rename("/a/one", "/b/one"));  // either path counts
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
    EXPECT_EQ(inner.contents("/a/new"), "abcdef");

    disk.setPlan(FaultPlan::failing(1).onlyOps(DiskOp::Close).wholeWrites());
    auto other = disk.createNew("/a/other");
    ASSERT_TRUE(other);
    EXPECT_TRUE((*other)->write("xy", 2));
    EXPECT_FALSE((*other)->close());
    EXPECT_FALSE((*other)->write("z", 1));  // closed all the same
}

TEST_F(FaultyDiskTest, AFailedStatReadsAsNothingThere) {
    disk.setPlan(FaultPlan::failing(1).onlyOps(DiskOps(DiskOp::Stat) | DiskOp::Lstat).fromThenOn());
    EXPECT_EQ(disk.stat("/a/one").kind, FileKind::Missing);
    EXPECT_EQ(disk.lstat("/a/one").kind, FileKind::Missing);
}

TEST_F(FaultyDiskTest, CountingStopsBeingReachedWhenTheWorkIsDone) {
    // The loop a fault test makes: N grows until the work never reaches it.
    int runs = 0;
    for (int n = 1;; ++n) {
        disk.setPlan(FaultPlan::failing(n));
        (void)readAll("/a/one");
        (void)disk.makeFolder("/x" + std::to_string(n));
        ++runs;
        if (disk.injected().empty()) break;
    }
    EXPECT_EQ(runs, 5 + 1);  // open, three reads, the folder; then one clean run
}

}  // namespace
}  // namespace qm::testing
