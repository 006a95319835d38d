// The headless front against what a real system does to it: a full disk, a
// read-only target, files and folders it may not read, and a kill in the
// middle of a large file. Mounts are made in a private mount namespace, each
// inside the test's own folder, and vanish with it; the permission cases run
// the front as an unprivileged user (root reads a mode-000 file). A case that
// the system refuses to set up is skipped with the reason.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "cli_runner.h"

extern char** environ;

namespace qm::testing {
namespace {

constexpr const char* kNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";

class RealSystemTest : public CliCase {
  protected:
    // Sets up a run as an unprivileged user: as root, the user nobody, who is
    // let into the test's folder and may write where it must; otherwise the
    // user the tests run as. Returns why that can't be had, or "".
    std::string unprivilegedRefusal(const std::vector<std::string>& writable) {
        for (const std::string& w : writable) std::filesystem::create_directories(w);
        if (::geteuid() != 0) return "";
        unprivileged = kNobody;
        ::chmod(tmp.path().c_str(), 0755);
        for (const std::string& w : writable)
            if (::chown(w.c_str(), 65534, 65534) != 0) return "chown refused";
        const CliRun probe = shell(unprivileged + " test -x \"$QM_CLI\" -a -r " +
                                   quoted(tmp / "list.txt") + " -a -w " + quoted(tmp / "data"));
        if (probe.status != 0)
            return "the unprivileged user can't reach the program or the test's folder: " +
                   probe.err;
        return "";
    }

    std::string unprivileged;  // the prefix that runs the front unprivileged
};

TEST_F(RealSystemTest, AFullDiskEndsTheRunAndLeavesOnlyWholeFiles) {
    if (const std::string why = mountRefusal(); !why.empty()) GTEST_SKIP() << why;
    writeFile(tmp / "src/a.txt", "Jan");
    writeFile(tmp / "src/b.bin", std::string(20000, 'b'));
    writeFile(tmp / "src/c.txt", std::string(3 << 20, 'J'));  // larger than the disk
    writeFile(tmp / "src/d.txt", "Piet");
    writeFile(tmp / "src/sub/e.bin", std::string(2 << 20, 'e'));
    const std::string run = settings("run.dat", tmp / "src", tmp / "out");
    std::filesystem::create_directories(tmp / "out");
    std::filesystem::create_directories(tmp / "seen");
    // One thread: with several, a later file's bytes can fill the disk while an
    // earlier one is still written, and which file meets it is a race.
    const CliRun r = inNamespace(
        "mount -t tmpfs -o size=1m quillmask-test \"$T/out\" || exit 99\n"
        "\"$QM_CLI\" --jobs 1 -if " +
        quoted(run) +
        "; s=$?\n"
        "cp -a \"$T/out/.\" \"$T/seen/\"; exit $s\n");
    if (r.status == 99) GTEST_SKIP() << "tmpfs mount refused: " << r.err;

    EXPECT_EQ(r.status, 4) << r.err;  // ended by a fatal condition
    EXPECT_NE(r.err.find(tmp / "src/c.txt"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    // The files before the full disk are whole; the one that met it and those
    // after it are absent; nothing else is there.
    std::vector<std::string> seen = treeBelow(tmp / "seen");
    std::erase(seen, "sub/");
    EXPECT_EQ(seen, (std::vector<std::string>{"a.txt", "b.bin"}));
    EXPECT_EQ(readFile(tmp / "seen/a.txt"), "X");
    EXPECT_EQ(readFile(tmp / "seen/b.bin"), std::string(20000, 'b'));
    // The source is as it was.
    EXPECT_EQ(readFile(tmp / "src/c.txt").size(), size_t(3) << 20);
    EXPECT_EQ(treeBelow(tmp / "src"),
              (std::vector<std::string>{"a.txt", "b.bin", "c.txt", "d.txt", "sub/", "sub/e.bin"}));
}

TEST_F(RealSystemTest, ACopyTooLargeForTheDiskEndsTheRunToo) {
    if (const std::string why = mountRefusal(); !why.empty()) GTEST_SKIP() << why;
    writeFile(tmp / "src/a.bin", std::string(3 << 20, 'a'));  // copied unchanged
    const std::string run = settings("run.dat", tmp / "src", tmp / "out");
    std::filesystem::create_directories(tmp / "out");
    const CliRun r = inNamespace(
        "mount -t tmpfs -o size=1m quillmask-test \"$T/out\" || exit 99\n"
        "\"$QM_CLI\" -if " +
        quoted(run) +
        "; s=$?\n"
        "ls -A \"$T/out\" >\"$T/seen.txt\"; exit $s\n");
    if (r.status == 99) GTEST_SKIP() << "tmpfs mount refused: " << r.err;
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_EQ(readFile(tmp / "seen.txt"), "");  // no partial file, no temporary file
}

TEST_F(RealSystemTest, AReadOnlyTargetIsReportedFileByFileAndLeftAsItWas) {
    if (const std::string why = mountRefusal(); !why.empty()) GTEST_SKIP() << why;
    writeFile(tmp / "src/a.txt", "Jan");
    writeFile(tmp / "src/b.bin", "b");
    writeFile(tmp / "src/sub/c.txt", "Piet");
    writeFile(tmp / "out/old.txt", "old");
    const std::string run = settings("run.dat", tmp / "src", tmp / "out");
    const CliRun r = inNamespace(
        "mount --bind \"$T/out\" \"$T/out\" && mount -o remount,bind,ro \"$T/out\" || exit 99\n"
        "exec \"$QM_CLI\" -if " +
        quoted(run) + "\n");
    if (r.status == 99) GTEST_SKIP() << "read-only bind mount refused: " << r.err;

    EXPECT_EQ(r.status, 1) << r.err;  // done, with failures
    EXPECT_NE(r.err.find("3 files could not be handled:"), std::string::npos) << r.err;
    for (const char* p : {"src/a.txt", "src/b.bin", "out/sub"})
        EXPECT_NE(r.err.find(tmp / p), std::string::npos) << p << "\n" << r.err;
    EXPECT_NE(r.err.find("Read-only file system"), std::string::npos) << r.err;
    EXPECT_EQ(treeBelow(tmp / "out"), (std::vector<std::string>{"old.txt"}));
    EXPECT_EQ(readFile(tmp / "out/old.txt"), "old");
}

TEST_F(RealSystemTest, FilesAndFoldersThatCanNotBeReadAreReportedAndTheRestArrives) {
    writeFile(tmp / "src/a.txt", "Jan");
    writeFile(tmp / "src/secret.txt", "Jan secret");
    writeFile(tmp / "src/secret.bin", "raw secret");
    writeFile(tmp / "src/locked/inside.txt", "Jan");
    writeFile(tmp / "src/z.txt", "Piet");
    ::chmod((tmp / "src/secret.txt").c_str(), 0);
    ::chmod((tmp / "src/secret.bin").c_str(), 0);
    ::chmod((tmp / "src/locked").c_str(), 0);
    const std::string run = settings("run.dat", tmp / "src", tmp / "out");
    if (const std::string why = unprivilegedRefusal({tmp / "out", tmp / "data"}); !why.empty())
        GTEST_SKIP() << why;

    const CliRun r = cli(run, unprivileged);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("3 files could not be handled:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(tmp / "src/secret.txt" + ": cannot read: Permission denied"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(tmp / "src/secret.bin" + ": cannot read: Permission denied"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(tmp / "src/locked" + ": cannot list folder: Permission denied"),
              std::string::npos)
        << r.err;
    // The log has each failure too.
    EXPECT_NE(log().find("ERROR " + (tmp / "src/secret.txt")), std::string::npos);
    // The others arrive whole; the unreadable ones leave nothing behind.
    EXPECT_EQ(treeBelow(tmp / "out"), (std::vector<std::string>{"a.txt", "locked/", "z.txt"}));
    EXPECT_EQ(readFile(tmp / "out/a.txt"), "X");
    EXPECT_EQ(readFile(tmp / "out/z.txt"), "Y");
    ::chmod((tmp / "src/locked").c_str(), 0755);
}

TEST_F(RealSystemTest, ATargetFolderThatCanNotBeWrittenIsReportedWithWhatGoesBelowIt) {
    writeFile(tmp / "src/a.txt", "Jan");
    writeFile(tmp / "src/sub/b.txt", "Jan");
    writeFile(tmp / "src/sub/deeper/c.txt", "Jan");
    const std::string run = settings("run.dat", tmp / "src", tmp / "out");
    if (const std::string why = unprivilegedRefusal({tmp / "out", tmp / "data"}); !why.empty())
        GTEST_SKIP() << why;
    std::filesystem::create_directories(tmp / "out/sub");
    ::chmod((tmp / "out/sub").c_str(), 0555);  // root's, and read-only

    const CliRun r = cli(run, unprivileged);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(tmp / "src/sub/b.txt" + ": cannot write: Permission denied"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(tmp / "out/sub/deeper" + ": cannot create folder: Permission denied"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(readFile(tmp / "out/a.txt"), "X");
    EXPECT_EQ(treeBelow(tmp / "out/sub"), std::vector<std::string>{});
    ::chmod((tmp / "out/sub").c_str(), 0755);
}

// The size of the largest file pid is writing below folder, named or not yet:
// an unnamed new file shows in /proc as "folder/#inode (deleted)".
off_t largestFileBeingWritten(pid_t pid, const std::string& folder) {
    off_t largest = -1;
    for (const std::string& rel : tempFilesBelow(folder)) {
        struct stat st;
        if (::stat((folder + "/" + rel).c_str(), &st) == 0) largest = std::max(largest, st.st_size);
    }
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(fds, ec)) {
        char target[4096];
        const ssize_t n = ::readlink(e.path().c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        const std::string_view to(target, size_t(n));
        if (!to.starts_with(folder + "/") || !to.ends_with(" (deleted)")) continue;
        struct stat st;
        if (::stat(e.path().c_str(), &st) == 0) largest = std::max(largest, st.st_size);
    }
    return largest;
}

// Starts the front on its own with args, waits until it has written at least
// minBytes of a new file in folder, and kills it; false when the run ended first.
bool killWhileWriting(const std::vector<std::string>& args, const std::string& dataFolder,
                      const std::string& folder, off_t minBytes) {
    const std::string dataVar = "QUILLMASK_DATA=" + dataFolder;
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("QUILLMASK_DATA=")) env.push_back(*e);
    env.push_back(const_cast<char*>(dataVar.c_str()));
    env.push_back(nullptr);
    const std::string program = QM_CLI_PATH;
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    bool killed = false;
    for (int polls = 0; polls < 200000 && !killed; ++polls) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return false;  // finished first
        if (largestFileBeingWritten(pid, folder) >= minBytes) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
        if (!killed) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!killed) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return killed && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

class KillTest : public RealSystemTest, public ::testing::WithParamInterface<int> {};

TEST_P(KillTest, AKillInTheMiddleOfALargeFileLeavesNoPartTargetAndTheNextRunGoesThrough) {
    const std::string jobs = std::to_string(GetParam());
    std::string big;
    while (big.size() < (size_t(16) << 20)) big += "Jan en Piet, ";
    writeFile(tmp / "src/a.txt", "Jan");
    writeFile(tmp / "src/big.txt", big);
    for (const char* later : {"src/c.txt", "src/d.bin", "src/sub/e.txt"})
        writeFile(tmp / later, "Piet");
    const std::string want = transformed(big);
    const std::string run = settings("run.dat", tmp / "src", tmp / "out");
    std::filesystem::create_directories(tmp / "data");

    const bool caught =
        killWhileWriting({"--jobs", jobs, "-if", run}, tmp / "data", tmp / "out", 256 << 10);
    if (!caught) GTEST_SKIP() << "the run ended before it could be killed mid-file";
    // Each target file is absent or whole, never cut short, and the file under
    // way had no name yet: not even a temporary file is left of it.
    const std::map<std::string, std::string> whole = {
        {"a.txt", "X"}, {"big.txt", want}, {"c.txt", "Y"}, {"d.bin", "Piet"}, {"sub/e.txt", "Y"}};
    const std::vector<std::string> left = tempFilesBelow(tmp / "out");
    EXPECT_TRUE(left.empty()) << left.front();
    for (const std::string& rel : treeBelow(tmp / "out")) {
        if (rel.ends_with("/") || std::count(left.begin(), left.end(), rel)) continue;
        ASSERT_TRUE(whole.count(rel)) << "stray " << rel;
        EXPECT_EQ(readFile(tmp / "out/" + rel), whole.at(rel)) << rel << " is cut short";
    }

    const CliRun again = cli(run, "QUILLMASK_JOBS=" + jobs);
    EXPECT_EQ(again.status, 0) << again.err;
    for (const auto& [rel, bytes] : whole) EXPECT_EQ(readFile(tmp / "out/" + rel), bytes) << rel;
    EXPECT_EQ(readFile(tmp / "src/big.txt"), big);  // the source as it was
    EXPECT_EQ(tempFilesBelow(tmp / "out"), left);
}

INSTANTIATE_TEST_SUITE_P(Jobs, KillTest, ::testing::Values(1, 4),
                         [](const auto& info) { return "jobs" + std::to_string(info.param); });

}  // namespace
}  // namespace qm::testing
