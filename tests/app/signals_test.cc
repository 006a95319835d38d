// The stop signals end an unattended run as Exit does, end to end: SIGHUP,
// SIGINT and SIGTERM in the middle of a large file leave no partial target and
// no temporary file, and give 128 + the signal; a signal that was ignored when
// the front started (nohup) stays ignored.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "cli_runner.h"

extern char** environ;

namespace qm::testing {
namespace {

// Bytes the process has read so far (its /proc/<pid>/io), -1 when unknown.
long long bytesRead(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    for (std::string key; io >> key;) {
        long long value = 0;
        io >> value;
        if (key == "rchar:") return value;
    }
    return -1;
}

class SignalsTest : public CliCase {
  protected:
    // Starts the front with args on its own (no shell in between), with
    // `ignored` set to be ignored as nohup does.
    pid_t start(const std::vector<std::string>& args, int ignored = 0) {
        std::filesystem::create_directories(tmp / "data");
        dataVar_ = "QUILLMASK_DATA=" + (tmp / "data");
        env_.clear();
        for (char** e = environ; *e; ++e)
            if (!std::string_view(*e).starts_with("QUILLMASK_DATA=")) env_.push_back(*e);
        env_.push_back(dataVar_.data());
        env_.push_back(nullptr);
        std::vector<char*> argv = {const_cast<char*>(QM_CLI_PATH)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int devNull = ::open("/dev/null", O_WRONLY);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(devNull, 1);
            ::dup2(devNull, 2);
            if (ignored != 0) ::signal(ignored, SIG_IGN);
            ::execve(QM_CLI_PATH, argv.data(), env_.data());
            ::_exit(127);
        }
        ::close(devNull);
        return pid;
    }
    std::string dataVar_;
    std::vector<char*> env_;
};

TEST_F(SignalsTest, AStopSignalInTheMiddleOfAFileEndsTheRunAsExitDoes) {
    const std::string big(64 << 20, 'J');
    writeFile(tmp / "src/big.txt", big);
    const std::string run = settings("run.dat", tmp / "src", tmp / "out", {"1.txt"});
    const struct {
        const char* name;
        int signal;
        int ignored;
        int status;
    } cases[] = {
        {"SIGHUP", SIGHUP, 0, 129},
        {"SIGINT", SIGINT, 0, 130},
        {"SIGTERM", SIGTERM, 0, 143},
        {"SIGHUP under nohup: ignored, the run goes on", SIGHUP, SIGHUP, 0},
    };
    int midFile = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(tmp / "out");
        const pid_t pid = start({"--jobs", "1", "-if", run}, c.ignored);
        ASSERT_GT(pid, 0);
        // Signalled once it has read a good part of the file: the output is
        // being written then.
        int status = 0;
        bool finishedFirst = false;
        for (int polls = 0; polls < 100000; ++polls) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                finishedFirst = true;
                break;
            }
            if (bytesRead(pid) >= (8 << 20)) break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!finishedFirst) {
            ASSERT_EQ(::kill(pid, c.signal), 0);
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ++midFile;
        }
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
        if (!finishedFirst) {
            EXPECT_EQ(WEXITSTATUS(status), c.status);
        }
        EXPECT_EQ(tempFilesBelow(tmp / "out"), std::vector<std::string>{});
        // Whole or absent, never cut short; the source as it was.
        if (exists(tmp / "out/big.txt")) {
            EXPECT_EQ(readFile(tmp / "out/big.txt").size(), size_t(64) << 20);
        }
        if (c.status != 0) {
            EXPECT_FALSE(exists(tmp / "out/big.txt"));
        }
        EXPECT_TRUE(readFile(tmp / "src/big.txt") == big);
    }
    if (midFile == 0) GTEST_SKIP() << "every run ended before it could be signalled";
}

// A run stopped by a signal still leaves its report, which says so.
TEST_F(SignalsTest, AStoppedRunLeavesAReportThatSaysSo) {
    writeFile(tmp / "src/big.txt", std::string(64 << 20, 'J'));
    const std::string run = settings("run.dat", tmp / "src", tmp / "out", {"1.txt"});
    const pid_t pid = start({"--jobs", "1", "-if", run, "--report", tmp / "run.jsonl"});
    ASSERT_GT(pid, 0);
    int status = 0;
    for (int polls = 0; polls < 100000 && bytesRead(pid) < (8 << 20); ++polls) {
        if (::waitpid(pid, &status, WNOHANG) == pid) GTEST_SKIP() << "the run ended first";
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 143);
    const std::string report = readFile(tmp / "run.jsonl");
    EXPECT_NE(report.find("\"outcome\":\"interrupted\",\"exit\":143"), std::string::npos) << report;
    EXPECT_EQ(tempFilesBelow(tmp.path()), std::vector<std::string>{});
}

// A signal during the start delay: the run never begins.
TEST_F(SignalsTest, AStopSignalDuringTheStartDelayEndsBeforeTheRun) {
    writeFile(tmp / "src/a.txt", "Jan");
    const std::string run = settings("run.dat", tmp / "src", tmp / "out");
    for (const int sig : {SIGHUP, SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        const pid_t pid = start({"-if", run, "-dy", "30000"});
        ASSERT_GT(pid, 0);
        // Wait for the front to settle in its delay (it has read the list then).
        for (int polls = 0; polls < 20000 && bytesRead(pid) < 0; ++polls)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_EQ(::kill(pid, sig), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(10));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
        EXPECT_FALSE(exists(tmp / "out"));
    }
}

}  // namespace
}  // namespace qm::testing
