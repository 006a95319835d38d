// What the outputs of a run on the real disk carry besides their bytes: never
// the setuid or setgid bit; in place, the original's owner, group, mode,
// extended attributes and ACL; a file with other names reported; holes kept
// by copies. Owners and setuid bits need root: the cases skip without it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "real_run_fixture.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;

// Looks at the entry itself and does not follow a link. A failed call marks the test as failed but
// lets it go on with a zeroed struct.
struct stat statOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

std::string xattr(const std::string& path, const char* name) {
    char buf[256];
    const ssize_t n = ::getxattr(path.c_str(), name, buf, sizeof buf);
    return n < 0 ? "<none>" : std::string(buf, size_t(n));
}

// An access ACL that grants user 1000 read access, as the kernel stores it.
std::string aclForUser1000() {
    // Eight bytes, low byte first: two of tag, two of permissions, four of id. User 1000 is 0x3e8,
    // so its id is stored as e8 03 00 00.
    auto entry = [](uint16_t tag, uint16_t perm, uint32_t id) {
        std::string e(8, '\0');
        e[0] = char(tag & 0xff), e[1] = char(tag >> 8), e[2] = char(perm), e[3] = 0;
        for (int i = 0; i < 4; ++i) e[4 + i] = char((id >> (8 * i)) & 0xff);
        return e;
    };
    // The id of entries that name no particular user or group.
    const uint32_t undefined = 0xffffffff;
    // The length is given because the header holds NUL bytes. The entries stand in ascending order
    // of their tags: owner, user 1000, group, mask, others. Owner 6, mask 4 and others 0 agree
    // with the mode 0640 the test below sets.
    return std::string("\x02\0\0\0", 4) + entry(0x01, 6, undefined) + entry(0x02, 4, 1000) +
           entry(0x04, 4, undefined) + entry(0x10, 4, undefined) + entry(0x20, 0, undefined);
}

// Each test gets a RealRun of its own, and with it a fresh folder, session and clock.
class RealMetadataTest : public RealRun, public ::testing::Test {};

// The .txt files go through the transformation and the .bin files through the copy, so both ways
// of writing an output are held to the same rule.
TEST_F(RealMetadataTest, NoOutputCarriesTheSetuidOrSetgidBit) {
    if (::geteuid() != 0) GTEST_SKIP() << "setuid files of another user need root";
    const struct {
        const char* name;
        mode_t mode;
        mode_t expected;
    } cases[] = {
        {"a.txt", 04755, 0755},  // transformed
        {"b.bin", 06750, 0750},  // copied
        {"c.bin", 02711, 0711},
        {"d.txt", 01644, 0644},  // the sticky bit is not asked for on files
    };
    for (const auto& c : cases) {
        const std::string path = tmp / (std::string("src/") + c.name);
        writeFile(path, "Jan");
        ASSERT_EQ(::chown(path.c_str(), 1000, 1000), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);  // chown clears the bits
    }
    ASSERT_EQ(run("src", "out"), RunOutcome::Completed);
    for (const auto& c : cases) {
        EXPECT_EQ(statOf(tmp / (std::string("out/") + c.name)).st_mode & 07777, c.expected & 07777)
            << c.name;
        // A run to another folder leaves the modes of its sources alone, special bits included.
        EXPECT_EQ(statOf(tmp / (std::string("src/") + c.name)).st_mode & 07777, c.mode) << c.name;
    }
    // In place, too: the replaced file loses the bits, keeps the rest.
    ASSERT_EQ(run("src", "src"), RunOutcome::Completed);
    EXPECT_EQ(statOf(tmp / "src/a.txt").st_mode & 07777, 0755u);
}

// The run puts a new file in the place of the old one, so whatever the old one carried has to be
// set again on the new one. The owner and group differ (1000 and 1001), so a mix-up of the two
// would show.
TEST_F(RealMetadataTest, InPlaceTheReplacedFileKeepsOwnerGroupModeAttributesAndAcl) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    const std::string path = tmp / "src/a.txt";
    writeFile(path, "Jan's letter");
    ASSERT_EQ(::chown(path.c_str(), 1000, 1001), 0);
    ASSERT_EQ(::chmod(path.c_str(), 04640), 0);  // chown clears it
    if (::setxattr(path.c_str(), "user.note", "kept", 4, 0) != 0)
        GTEST_SKIP() << "no user extended attributes on this file system";
    const std::string acl = aclForUser1000();
    // Without ACL support the test still checks the rest and leaves out only the last comparison.
    const bool withAcl =
        ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    // Read after the ACL is set, since setting one can change the permission bits of the mode. The
    // setuid and setgid bits are taken off because the output must not have them: 04640 becomes
    // 0640.
    const mode_t modeBefore = statOf(path).st_mode & 07777 & ~mode_t(06000);
    const ino_t inodeBefore = statOf(path).st_ino;

    ASSERT_EQ(run("src", "src"), RunOutcome::Completed);
    EXPECT_EQ(readFile(path), "X's letter");
    const struct stat after = statOf(path);
    EXPECT_NE(after.st_ino, inodeBefore) << "replaced, not rewritten";
    EXPECT_EQ(after.st_uid, 1000u);
    EXPECT_EQ(after.st_gid, 1001u);
    EXPECT_EQ(after.st_mode & 07777, modeBefore);
    EXPECT_EQ(xattr(path, "user.note"), "kept");
    if (withAcl) {
        // Only the sizes are compared: a header of 4 bytes and five entries of 8, together 44.
        EXPECT_EQ(xattr(path, "system.posix_acl_access").size(), acl.size());
    }
}

// Replacing a.txt gives that name a new inode, while the other name stays on the old one with the
// old bytes. The link lies outside src, so the run does not come across it. The outcome is still
// Completed: this is a note, not a failure.
TEST_F(RealMetadataTest, AFileWithOtherNamesIsTransformedAndReported) {
    writeFile(tmp / "src/a.txt", "Jan");
    ASSERT_EQ(::link((tmp / "src/a.txt").c_str(), (tmp / "elsewhere.txt").c_str()), 0);
    ASSERT_EQ(run("src", "src"), RunOutcome::Completed);
    EXPECT_EQ(readFile(tmp / "src/a.txt"), "X");
    EXPECT_EQ(readFile(tmp / "elsewhere.txt"), "Jan") << "another name keeps the old bytes";
    ASSERT_EQ(s.run->notes.size(), 1u);
    EXPECT_EQ(s.run->notes[0].path, tmp / "src/a.txt");
    EXPECT_EQ(s.run->notes[0].cause, "1 other name still holds the original bytes");
    const std::string log = readFile(tmp / "data/Quillmask.log");
    EXPECT_NE(log.find("LINKS " + (tmp / "src/a.txt") + ": 1 other name still holds"),
              std::string::npos);
    // back() on an empty list is undefined, so the test has to stop here if nothing was asked.
    ASSERT_FALSE(view.questions.empty());
    EXPECT_EQ(view.questions.back().text,
              "1 file has other names (hard links) that were not transformed:\r\n" +
                  (tmp / "src/a.txt") + ": 1 other name still holds the original bytes");
}

// The file has 4 bytes of data at 32 MiB and is then stretched to 64 MiB, so there is a hole
// before the data and another after it. A copy has to keep both, the one at the end as well, or
// the size would be wrong.
TEST_F(RealMetadataTest, CopiesKeepTheirHoles) {
    const std::string path = tmp / "src/disk.img";
    fs::create_directories(tmp / "src");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 32 << 20, SEEK_SET);
    std::fwrite("data", 1, 4, f);
    std::fclose(f);
    fs::resize_file(path, 64 << 20);
    // st_blocks counts units of 512 bytes. If the source already takes more than 1 MiB, the file
    // system stored the holes as data and the copy can't be judged.
    if (uint64_t(statOf(path).st_blocks) * 512 > (1 << 20)) GTEST_SKIP() << "no holes here";

    ASSERT_EQ(run("src", "out"), RunOutcome::Completed);
    const std::string out = tmp / "out/disk.img";
    EXPECT_EQ(uint64_t(statOf(out).st_size), uint64_t(64) << 20);
    EXPECT_LT(uint64_t(statOf(out).st_blocks) * 512, uint64_t(1) << 20) << "holes filled";
    // Compared inside EXPECT_TRUE so that a difference does not print 64 MiB of bytes.
    EXPECT_TRUE(readFile(out) == readFile(path));
}

}  // namespace
}  // namespace qm::testing
