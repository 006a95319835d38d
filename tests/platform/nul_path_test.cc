// A path with a NUL byte in it (a settings file can hold one) names nothing on
// either disk: the system would see only the part before the NUL, an existing
// file or folder that the path never meant.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/real_disk.h"
#include "support/memory_disk.h"
#include "support/temp_folder.h"

namespace qm {
namespace {

using namespace std::string_literals;

struct Place {
    std::unique_ptr<testing::TempFolder> tmp;  // the real disk's folder
    std::unique_ptr<Disk> disk;
    std::string root;
};

Place memoryPlace() {
    auto d = std::make_unique<testing::MemoryDisk>();
    d->addFolder("/w");
    return {nullptr, std::move(d), "/w"};
}

Place realPlace() {
    auto tmp = std::make_unique<testing::TempFolder>();
    std::string root = tmp->path();
    return {std::move(tmp), std::make_unique<RealDisk>(), root};
}

class NulPathTest : public ::testing::TestWithParam<bool> {};

TEST_P(NulPathTest, NamesNothingAndTouchesNothing) {
    Place p = GetParam() ? realPlace() : memoryPlace();
    Disk& d = *p.disk;
    const std::string dir = p.root + "/d", file = p.root + "/f";
    ASSERT_TRUE(d.makeFolder(dir));
    {
        auto out = d.createNew(file);
        ASSERT_TRUE(out);
        ASSERT_TRUE((*out)->write("keep", 4));
        ASSERT_TRUE((*out)->close());
    }
    const std::string cutDir = dir + "\0/x"s;   // reads as dir
    const std::string cutFile = file + "\0x"s;  // reads as file
    const std::string inDir = dir + "\0/new"s;  // would be made in dir's place

    EXPECT_EQ(d.stat(cutDir).kind, FileKind::Missing);
    EXPECT_EQ(d.lstat(cutFile).kind, FileKind::Missing);
    EXPECT_FALSE(d.list(cutDir));
    EXPECT_FALSE(d.openRead(cutFile));
    EXPECT_FALSE(d.readWholeFile(cutFile));
    EXPECT_FALSE(d.createNew(inDir));
    EXPECT_FALSE(d.makeFolder(inDir));
    EXPECT_FALSE(d.removeFile(cutFile));
    EXPECT_FALSE(d.rename(cutFile, p.root + "/g"));
    EXPECT_FALSE(d.rename(file, cutDir));
    EXPECT_FALSE(d.appendToFile(cutFile, "more"));
    EXPECT_FALSE(d.setTimeAndMode(cutFile, {1, 0}, 0600));
    EXPECT_FALSE(d.canonical(cutDir));
    EXPECT_FALSE(d.bytesInUse(cutDir));

    const auto error = d.createNew(inDir).error();
    EXPECT_EQ(error.code, EINVAL);
    EXPECT_EQ(error.what, "Invalid argument");
    // Nothing changed.
    EXPECT_EQ(d.readWholeFile(file).value(), "keep");
    EXPECT_EQ(d.lstat(file).mode, 0644u);
    EXPECT_EQ(d.list(dir).value().size(), 0u);
    EXPECT_EQ(d.list(p.root).value().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Disks, NulPathTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Real" : "Memory"; });

}  // namespace
}  // namespace qm
