// The front where paths and folders part ways: a target that is a bind mount
// of a source folder (or of the source itself), and sources on the kernel's
// pseudo file systems. Folders are told apart by device and inode, so no path
// leads the run into its own source. Mounts are made in a private mount
// namespace inside the test's folder and vanish with it.
#include "cli_runner.h"

namespace qm::testing {
namespace {

class MountsTest : public CliCase {};

TEST_F(MountsTest, ATargetThatIsABindMountOfASourceFolderIsNeverWalkedInto) {
    if (const std::string why = mountRefusal(); !why.empty()) GTEST_SKIP() << why;
    writeFile(tmp / "src/a.txt", "Jan");
    writeFile(tmp / "src/sub/b.txt", "Piet");
    std::filesystem::create_directories(tmp / "out");
    const std::string run = settings("run.dat", tmp / "src", tmp / "out");
    const CliRun r = inNamespace(
        "mount --bind \"$T/src/sub\" \"$T/out\" || exit 99\n"
        "\"$QM_CLI\" -if " +
        quoted(run) + "; s=$?; ls -R \"$T/src\" >\"$T/seen\"; exit $s\n");
    if (r.status == 99) GTEST_SKIP() << "bind mount refused: " << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    // The copy went into src/sub (which the target is) and the walk stopped there.
    EXPECT_EQ(treeBelow(tmp / "src"),
              (std::vector<std::string>{"a.txt", "sub/", "sub/a.txt", "sub/b.txt", "sub/sub/"}));
    EXPECT_EQ(readFile(tmp / "src/sub/a.txt"), "X");
    EXPECT_EQ(readFile(tmp / "src/sub/b.txt"), "Piet") << "a source file was rewritten";
}

TEST_F(MountsTest, ATargetThatIsABindMountOfTheSourceIsAnInPlaceRun) {
    if (const std::string why = mountRefusal(); !why.empty()) GTEST_SKIP() << why;
    writeFile(tmp / "src/a.txt", "Jan");
    writeFile(tmp / "src/b.bin", "Jan");
    std::filesystem::create_directories(tmp / "out");
    const std::string run = settings("run.dat", tmp / "src", tmp / "out");
    const CliRun r = inNamespace("mount --bind \"$T/src\" \"$T/out\" || exit 99\n\"$QM_CLI\" -if " +
                                 quoted(run));
    if (r.status == 99) GTEST_SKIP() << "bind mount refused: " << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(treeBelow(tmp / "src"), (std::vector<std::string>{"a.txt", "b.bin"}));
    EXPECT_EQ(readFile(tmp / "src/a.txt"), "X");    // replaced in place
    EXPECT_EQ(readFile(tmp / "src/b.bin"), "Jan");  // left as it is, never copied onto itself
}

TEST_F(MountsTest, ASourceMountedInsideItselfIsWalkedOnce) {
    if (const std::string why = mountRefusal(); !why.empty()) GTEST_SKIP() << why;
    writeFile(tmp / "src/a.txt", "Jan");
    std::filesystem::create_directories(tmp / "src/loop");
    const std::string run = settings("run.dat", tmp / "src", tmp / "out");
    const CliRun r = inNamespace(
        "mount --bind \"$T/src\" \"$T/src/loop\" || exit 99\n"
        "\"$QM_CLI\" -if " +
        quoted(run));
    if (r.status == 99) GTEST_SKIP() << "bind mount refused: " << r.err;
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(tmp / "src/loop: folder is one of the folders that hold it"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(treeBelow(tmp / "out"), (std::vector<std::string>{"a.txt", "loop/"}));
}

TEST_F(MountsTest, SourcesOnPseudoFileSystemsAreRefusedAtTheStart) {
    const struct {
        const char* source;
        const char* fs;
    } cases[] = {
        {"/proc", "proc"},
        {"/proc/self/status", "proc"},  // a single file whose reads the kernel makes up
        {"/sys/kernel", "sysfs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        if (!std::filesystem::exists(c.source)) continue;
        const std::string run = settings("run.dat", c.source, tmp / "out");
        const CliRun r = cli(run, "timeout 20");
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_NE(r.err.find(std::string(c.source) +
                             "\nThe source lies on the pseudo file system " + c.fs),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(std::filesystem::exists(tmp / "out")) << "made before the refusal";
    }
}

}  // namespace
}  // namespace qm::testing
