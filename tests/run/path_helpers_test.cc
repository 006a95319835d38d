/*
 * Checks the path functions on tables of inputs with their expected results, and the folder and
 * file checks on a small disk in memory. One set of functions serves both path styles, so the
 * tables mix Windows and POSIX rows and each row names its style. The tests share no state and can
 * run in any order.
 */
#include "run/path_helpers.h"

#include <gtest/gtest.h>

#include "support/memory_disk.h"

namespace qm {
namespace {

// One row of a table: the input, its style and the exact result. The input is also the label
// printed on failure.
struct PathCase {
    PathStyle style;
    const char* in;
    const char* out;
};

// On Windows the fourth character is dropped if it is a separator, on POSIX the second: "C:\\x\y"
// loses its index 3 and gives "C:\x\y".
TEST(Normaliseer, RepairsTheSeparatorAfterARootOnly) {
    const PathCase cases[] = {
        {kWindowsPaths, "C:\\\\x\\y", "C:\\x\\y"},
        {kWindowsPaths, "C:\\x\\\\y", "C:\\x\\\\y"},  // not at the fourth character
        {kWindowsPaths, "abc\\def", "abcdef"},        // only the fourth character is looked at
        {kWindowsPaths, "C:\\", "C:\\"},
        {kWindowsPaths, "", ""},
        {kPosixPaths, "//name", "/name"},
        {kPosixPaths, "/a//b", "/a//b"},
        {kPosixPaths, "abc/def", "abc/def"},  // a name beside the root is never cut
        {kPosixPaths, "/", "/"},
    };
    for (const auto& c : cases) EXPECT_EQ(Normaliseer(c.in, c.style, false), c.out) << c.in;
}

// The third argument alone empties the result, whatever the path.
TEST(Normaliseer, IsEmptyWhileEnding) {
    EXPECT_EQ(Normaliseer("C:\\\\x", kWindowsPaths, true), "");
    EXPECT_EQ(Normaliseer("/x", kPosixPaths, true), "");
}

TEST(GetExtensie, IsTheTextAfterTheFirstDot) {
    const std::pair<const char*, const char*> cases[] = {
        {"a.txt", "txt"}, {"a.b.c", "b.c"}, {"README", ""}, {".profile", "profile"}, {"name.", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(GetExtensie(in), out) << in;
}

// The two separators that open a Windows server path stay double; a leading POSIX pair does not.
TEST(CollapseBackslashes, MakesEveryRunOfSeparatorsSingle) {
    const PathCase cases[] = {
        {kWindowsPaths, "C:\\\\data\\\\\\\\x", "C:\\data\\x"},
        {kWindowsPaths, "\\\\server\\share\\\\dir", "\\\\server\\share\\dir"},
        {kWindowsPaths, "\\\\server\\share", "\\\\server\\share"},
        {kWindowsPaths, "C:\\plain", "C:\\plain"},
        {kPosixPaths, "//a///b/", "/a/b/"},
        {kPosixPaths, "/a/b", "/a/b"},
    };
    for (const auto& c : cases) EXPECT_EQ(CollapseBackslashes(c.in, c.style), c.out) << c.in;
}

TEST(CheckFolderAndFile, TellFoldersFromFiles) {
    testing::MemoryDisk disk;
    disk.addFile("/d/f.txt", "x");
    disk.addSymlink("/d/link", "/d");
    // An empty path counts as a folder, yet below not as a file.
    EXPECT_TRUE(Check_Folder(disk, ""));
    EXPECT_TRUE(Check_Folder(disk, "/d"));
    EXPECT_TRUE(Check_Folder(disk, "/d/link"));  // links are followed, as the user named them
    EXPECT_FALSE(Check_Folder(disk, "/d/f.txt"));
    EXPECT_FALSE(Check_Folder(disk, "/nothing"));
    EXPECT_TRUE(Check_File(disk, "/d/f.txt"));
    EXPECT_FALSE(Check_File(disk, "/d"));
    EXPECT_FALSE(Check_File(disk, ""));
}

}  // namespace
}  // namespace qm
