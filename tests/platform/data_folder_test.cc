/*
 * Checks which folders a program picks for its data and log, given the environment and the folder
 * its executable lies in. The tests hand the resolving functions hand-made lists of NAME=value
 * strings and paths below a temporary folder, then compare the returned path and look at the disk,
 * since resolving also creates the user folder it picks. DataFolderTest covers a program in a
 * plain folder; InstalledLayoutTest adds a usr/bin and usr/share/quillmask tree to the same
 * fixture before each of its tests, which turns the choice to the user's folders.
 */
#include "platform/data_folder.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_folder.h"

namespace qm {
namespace {

// A link to a folder counts, as stat follows links. A failing stat gives false, so a missing path
// and an unreachable one look the same here.
bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(Environment, LookupTakesTheFirstEntryOfThatName) {
    // HOMEX stands before HOME to catch a match on the prefix alone, and A=b=c must be split at
    // its first equals sign.
    Environment env{"HOMEX=wrong", "NOEQUALS", "HOME=/home/u", "HOME=/second", "EMPTY=", "A=b=c"};
    EXPECT_EQ(lookup(env, "HOME"), "/home/u");
    EXPECT_EQ(lookup(env, "EMPTY"), "");
    EXPECT_EQ(lookup(env, "A"), "b=c");
    EXPECT_EQ(lookup(env, "NOEQUALS"), std::nullopt);
    EXPECT_EQ(lookup(env, "HOM"), std::nullopt);
    EXPECT_EQ(lookup(env, ""), std::nullopt);
}

TEST(Environment, ProcessEnvironment) {
    // The last argument replaces a value already set. The space and the second equals sign must
    // come through unchanged.
    ASSERT_EQ(::setenv("QM_ENVIRONMENT_TEST", "a b=c", 1), 0);
    EXPECT_EQ(lookup(processEnvironment(), "QM_ENVIRONMENT_TEST"), "a b=c");
    ::unsetenv("QM_ENVIRONMENT_TEST");
}

TEST(Executable, FolderAndBaseName) {
    std::string folder = executableFolder();
    ASSERT_TRUE(folder.starts_with('/'));
    // Tied to the file name of the test program: renaming that binary breaks this line and the
    // next.
    EXPECT_EQ(executableBaseName(), "tests_platform");
    EXPECT_EQ(::access((folder + "/tests_platform").c_str(), X_OK), 0);
}

class DataFolderTest : public ::testing::Test {
  protected:
    testing::TempFolder tmp;
    // Must stay below tmp, because members are initialised in declaration order and this one reads
    // tmp.
    std::string missingExe = tmp / "no-such-folder";
};

TEST_F(DataFolderTest, WritableExecutableFolderIsUsed) {
    Environment env{"HOME=" + (tmp / "home"), "XDG_CONFIG_HOME=" + (tmp / "xdg")};
    EXPECT_EQ(resolveDataFolder(tmp.path(), env), tmp.path());
    EXPECT_FALSE(isFolder(tmp / "xdg"));
    EXPECT_FALSE(isFolder(tmp / "home"));
}

TEST_F(DataFolderTest, AFolderNamedInTheEnvironmentWins) {
    Environment env{"QUILLMASK_DATA=" + (tmp / "own/data"), "HOME=" + (tmp / "home")};
    // Neither own nor own/data exists yet, so the missing parent has to be made as well.
    EXPECT_EQ(resolveDataFolder(tmp.path(), env), tmp / "own/data");
    EXPECT_TRUE(isFolder(tmp / "own/data"));
    Environment relative{"QUILLMASK_DATA=own", "HOME=" + (tmp / "home")};
    EXPECT_EQ(resolveDataFolder(tmp.path(), relative), tmp.path());  // only absolute names count
}

TEST_F(DataFolderTest, FallsBackToUserFoldersAndMakesThem) {
    // XDG_CONFIG_HOME goes before HOME, and its trailing slash isn't doubled: x2/ gives
    // x2/Quillmask. Relative or empty values count as unset. With nothing usable left, the answer
    // is the executable's folder even though it doesn't exist.
    struct Case {
        Environment env;
        std::string want;
    } cases[] = {
        {{"HOME=" + (tmp / "h1"), "XDG_CONFIG_HOME=" + (tmp / "x1")}, tmp / "x1/Quillmask"},
        {{"XDG_CONFIG_HOME=" + (tmp / "x2/")}, tmp / "x2/Quillmask"},
        {{"HOME=" + (tmp / "h3"), "XDG_CONFIG_HOME=relative"}, tmp / "h3/.config/Quillmask"},
        {{"HOME=" + (tmp / "h4"), "XDG_CONFIG_HOME="}, tmp / "h4/.config/Quillmask"},
        {{"HOME=" + (tmp / "h5")}, tmp / "h5/.config/Quillmask"},
        {{"HOME=relative"}, missingExe},
        {{}, missingExe},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolveDataFolder(missingExe, c.env), c.want);
        // The first call may have made the folder, so this one covers finding it already there.
        EXPECT_EQ(resolveDataFolder(missingExe, c.env), c.want) << "asked again";
        if (c.want != missingExe) {
            EXPECT_TRUE(isFolder(c.want)) << c.want;
        }
    }
    EXPECT_FALSE(isFolder(missingExe));
    // The first case chose x1, and a candidate that loses must not be created.
    EXPECT_FALSE(isFolder(tmp / "h1"));
}

TEST_F(DataFolderTest, ReadOnlyExecutableFolder) {
    std::string exe = tmp / "bin";
    ASSERT_EQ(::mkdir(exe.c_str(), 0555), 0);
    // Root may write whatever the mode bits say, and the fallback would then not be taken.
    if (::access(exe.c_str(), W_OK) == 0) GTEST_SKIP() << "permissions don't bind this user";
    Environment env{"HOME=" + (tmp / "home")};
    EXPECT_EQ(resolveDataFolder(exe, env), tmp / "home/.config/Quillmask");
    EXPECT_TRUE(isFolder(tmp / "home/.config/Quillmask"));
}

TEST_F(DataFolderTest, BuildTreeKeepsEverythingBesideTheProgram) {
    // A folder named bin is no installed layout without share/quillmask beside it.
    ASSERT_EQ(::mkdir((tmp / "bin").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((tmp / "share").c_str(), 0755), 0);
    Environment env{"HOME=" + (tmp / "home"), "XDG_STATE_HOME=" + (tmp / "state")};
    // The first path fails on its name, the second on the missing share/quillmask.
    for (const std::string& exe : {tmp.path(), tmp / "bin"}) {
        EXPECT_FALSE(isInstalledLayout(exe)) << exe;
        EXPECT_EQ(resolveProgramFolders(exe, env), (ProgramFolders{exe, exe}));
    }
    EXPECT_FALSE(isFolder(tmp / "home"));
    EXPECT_FALSE(isFolder(tmp / "state"));
}

// A prefix as `cmake --install` and the package lay it out.
class InstalledLayoutTest : public DataFolderTest {
  protected:
    void SetUp() override {
        // Parents come before children, since mkdir makes one level at a time.
        for (const char* folder : {"usr", "usr/bin", "usr/share", "usr/share/quillmask"})
            ASSERT_EQ(::mkdir((tmp / folder).c_str(), 0755), 0) << folder;
    }
    std::string bin = tmp / "usr/bin";
};

TEST_F(InstalledLayoutTest, IsRecognisedByShareQuillmaskBesideBin) {
    ASSERT_EQ(::mkdir((tmp / "usr/libexec").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((tmp / "opt").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((tmp / "opt/bin").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((tmp / "opt/share").c_str(), 0755), 0);
    std::fclose(std::fopen((tmp / "opt/share/quillmask").c_str(), "w"));  // a file, no folder
    // Both the name and the neighbour must fit: usr/libexec has the right neighbour but the wrong
    // name, opt/bin the reverse. Relative and empty paths are refused.
    const struct {
        std::string exe;
        bool installed;
    } cases[] = {
        {bin, true},
        {bin + "/", true},
        {tmp / "usr/libexec", false},  // not a bin folder
        {tmp / "usr", false},
        {tmp / "opt/bin", false},
        {tmp / "usr/bin/../bin", true},
        {"bin", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isInstalledLayout(c.exe), c.installed) << c.exe;
}

TEST_F(InstalledLayoutTest, KeepsSettingsAndLogInTheUsersFolders) {
    const std::string h = tmp / "home";
    // The data folder comes first in want, the log folder second. Each falls back to HOME on its
    // own, as the last case shows with only XDG_STATE_HOME set.
    struct Case {
        Environment env;
        ProgramFolders want;
    } cases[] = {
        {{"HOME=" + h}, {h + "/.config/Quillmask", h + "/.local/state/Quillmask"}},
        {{"HOME=" + h, "XDG_CONFIG_HOME=" + (tmp / "c"), "XDG_STATE_HOME=" + (tmp / "s/")},
         {tmp / "c/Quillmask", tmp / "s/Quillmask"}},
        {{"HOME=" + h, "XDG_CONFIG_HOME=rel", "XDG_STATE_HOME="},
         {h + "/.config/Quillmask", h + "/.local/state/Quillmask"}},
        {{"HOME=" + h, "XDG_STATE_HOME=" + (tmp / "s2")},
         {h + "/.config/Quillmask", tmp / "s2/Quillmask"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolveProgramFolders(bin, c.env), c.want);
        EXPECT_TRUE(isFolder(c.want.data)) << c.want.data;
        EXPECT_TRUE(isFolder(c.want.log)) << c.want.log;
        EXPECT_EQ(resolveDataFolder(bin, c.env), c.want.data);
    }
    // Never beside the program, though its folder can be written.
    ASSERT_EQ(::access(bin.c_str(), W_OK), 0);
    EXPECT_TRUE(std::filesystem::is_empty(bin));
}

TEST_F(InstalledLayoutTest, AFolderNamedInTheEnvironmentHoldsEverything) {
    Environment env{"QUILLMASK_DATA=" + (tmp / "portable"), "HOME=" + (tmp / "home")};
    EXPECT_EQ(resolveProgramFolders(bin, env),
              (ProgramFolders{tmp / "portable", tmp / "portable"}));
    EXPECT_TRUE(isFolder(tmp / "portable"));
    EXPECT_FALSE(isFolder(tmp / "home"));
    Environment relative{"QUILLMASK_DATA=portable", "HOME=" + (tmp / "home")};
    EXPECT_EQ(resolveProgramFolders(bin, relative).data, tmp / "home/.config/Quillmask");
}

TEST_F(DataFolderTest, AFileIsNoFolder) {
    std::string file = tmp / "file";
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    Environment env{"XDG_CONFIG_HOME=" + (tmp / "x")};
    // The file can be written, so a test for write permission alone would wrongly accept it.
    EXPECT_EQ(resolveDataFolder(file, env), tmp / "x/Quillmask");
}

}  // namespace
}  // namespace qm
