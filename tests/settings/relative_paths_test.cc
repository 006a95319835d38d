// Paths of a settings file named with -if, taken relative to its folder.
#include "settings/relative_paths.h"

#include <gtest/gtest.h>

#include "settings/settings_file.h"
#include "support/memory_disk.h"

namespace qm {
namespace {

// Dot steps at the start of a path are worked out against the folder's text; from the first
// ordinary name on, the path is kept as it stands. For "/a/b" and "../../../../out" two steps
// reach "/", the other two stay there, and the result is "/out". A relative folder such as "cfg"
// keeps the ".." in the result instead.
TEST(RelativePaths, ArePutInTheSettingsFilesFolder) {
    const struct {
        const char* folder;
        const char* path;
        const char* want;
    } cases[] = {
        {"/cfg", "in", "/cfg/in"},
        {"/cfg", "in/deeper/", "/cfg/in/deeper/"},
        {"/cfg/", "in", "/cfg/in"},
        {"/cfg", "/abs/in", "/abs/in"},
        {"/cfg", "", ""},
        {"/cfg", "./in", "/cfg/in"},
        {"/cfg", ".//./in", "/cfg/in"},
        {"/cfg", ".", "/cfg"},
        {"/a/b", "../out", "/a/out"},
        {"/a/b", "../../out", "/out"},
        {"/a/b", "../../../../out", "/out"},  // "/.." is "/"
        {"/a/b", "..", "/a"},
        {"/a/b", "../", "/a"},
        {"/a/b", "x/../y", "/a/b/x/../y"},  // a link at x decides what that ".." is
        {"/a/b", "..x/y", "/a/b/..x/y"},
        {"/a/b", ".hidden", "/a/b/.hidden"},
        {"/", "in", "/in"},
        {"/", "../in", "/in"},
        {"cfg", "in", "cfg/in"},  // the disk could not tell the folder
        {"cfg", "../in", "cfg/../in"},
        {"", "in", "in"},
        {"/cfg", "in\xff name", "/cfg/in\xff name"},  // bytes as they are
    };
    for (const auto& c : cases)
        EXPECT_EQ(relativeToFolder(c.folder, c.path, kPosixPaths), c.want)
            << c.folder << " + " << c.path;
}

// Both slashes count as separators in the path, and the joins use a backslash. A path that starts
// with a drive or a slash is left alone. Going up stops at the root of a share: two steps from
// "\\srv\share\a" still leave "\\srv\share".
TEST(RelativePaths, WindowsForms) {
    const struct {
        const char* folder;
        const char* path;
        const char* want;
    } cases[] = {
        {"C:\\cfg", "in", "C:\\cfg\\in"},
        {"C:\\cfg", "D:\\in", "D:\\in"},
        {"C:\\cfg", "\\in", "\\in"},
        {"C:\\cfg", "/in", "/in"},
        {"C:\\a\\b", "..\\out", "C:\\a\\out"},
        {"C:\\a\\b", "../../../out", "C:\\out"},
        {"\\\\srv\\share\\a", "..\\..\\x", "\\\\srv\\share\\x"},
        {"C:\\", ".\\in", "C:\\in"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(relativeToFolder(c.folder, c.path, kWindowsPaths), c.want)
            << c.folder << " + " << c.path;
}

TEST(RelativePaths, SourceTargetAndListFileOnly) {
    Settings settings;
    settings.source = "docs";
    settings.target = "../out";
    settings.listFile = "/lists/names.txt";
    settings.separator = "../sep";
    settings.extensions = {{".txt", true}};
    // Copied before the call, so the comparison of whole values also catches a change to a field
    // that is no path, such as the separator that looks like one.
    Settings want = settings;
    want.source = "/cfg/run/docs";
    want.target = "/cfg/out";
    resolveRelativePaths(settings, "/cfg/run", kPosixPaths);
    EXPECT_EQ(settings, want);

    Settings missing;  // lines the file does not have stay missing
    missing.source = "";
    resolveRelativePaths(missing, "/cfg", kPosixPaths);
    // An empty path must not turn into the folder itself, here "/cfg".
    EXPECT_EQ(missing.source, "");
    EXPECT_EQ(missing.target, std::nullopt);
    EXPECT_EQ(missing.listFile, std::nullopt);
}

// Only the folder has to be on the disk: no run.dat is added here, yet "/link/cfg/run.dat" gives
// "/real/cfg".
TEST(RelativePaths, TheSettingsFilesFolderWithItsLinksResolved) {
    testing::MemoryDisk disk;
    disk.addFolder("/real/cfg");
    disk.addSymlink("/link", "/real");
    const struct {
        const char* path;
        const char* want;
    } cases[] = {
        {"/real/cfg/run.dat", "/real/cfg"},
        {"/link/cfg/run.dat", "/real/cfg"},
        {"/run.dat", "/"},
        {"/gone/run.dat", "/gone"},  // the disk can't tell: as the path gives it
        {"rel/run.dat", "rel"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settingsFileFolder(disk, c.path, kPosixPaths), c.want) << c.path;
    // The root keeps its backslash, because "C:" alone means the current folder of that drive.
    EXPECT_EQ(settingsFileFolder(disk, "C:\\run.dat", kWindowsPaths), "C:\\");
}

}  // namespace
}  // namespace qm
