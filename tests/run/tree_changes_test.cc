// Runs on the real disk while the tree is changed under them, at the very
// operation a case chooses (the disk's hook runs on the thread that makes it,
// just before it): folders and roots swapped for links, a source folder
// swapped for a link to a decoy, a file replaced or cut while it is read, a
// file saved over during an in-place run. After each: nothing outside the
// target is written, nothing outside the source is read, and every output is
// the old file's, the new one's, or reported.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

#include "real_run_fixture.h"
#include "run/failures.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;

// Every file below root that holds needle (links not followed).
std::vector<std::string> filesHolding(const std::string& root, const std::string& needle) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec) && !it->is_symlink(ec) &&
            readFile(it->path()).find(needle) != std::string::npos)
            out.push_back(it->path());
    return out;
}

size_t entriesBelow(const std::string& root) {
    size_t n = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        ++n;
    return n;
}

// Does a change once, the first time an operation of kind op meets a path
// ending in `tail`; a count of such meetings to skip first.
struct Trigger {
    DiskOp op;
    std::string tail;
    int skip = 0;
    std::function<void()> change;
    std::atomic<int> seen{0};
    std::atomic<bool> fired{false};

    void operator()(DiskOp o, const std::string& path) {
        if (o != op || path.size() < tail.size() ||
            path.compare(path.size() - tail.size(), tail.size(), tail) != 0)
            return;
        if (seen.fetch_add(1) != skip || fired.exchange(true)) return;
        change();
    }
};

class TreeChangesTest : public RealRun, public ::testing::TestWithParam<int> {
  protected:
    TreeChangesTest() { s.workerThreads = GetParam(); }

    RunOutcome runWith(Trigger& trigger, const std::string& source, const std::string& target) {
        disk.setHook([&trigger](DiskOp op, const std::string& path) { trigger(op, path); });
        const RunOutcome outcome = run(source, target);
        disk.setHook({});
        EXPECT_TRUE(trigger.fired) << "the change was never made";
        return outcome;
    }

    bool failed(const std::string& path, const std::string& cause) const {
        for (const RunFailure& f : s.run->failures)
            if (f.path == tmp / path && f.cause.find(cause) != std::string::npos) return true;
        return false;
    }
    std::string failures() const {
        std::string out;
        for (const RunFailure& f : s.run->failures) out += f.path + ": " + f.cause + "\n";
        return out;
    }
};

// A target folder swapped for a link to a decoy, at each point of its use:
// what is written goes where the run's handle leads, never into the decoy.
TEST_P(TreeChangesTest, ATargetFolderSwappedForALinkLeadsNothingOutside) {
    const struct {
        DiskOp op;
        const char* tail;
        const char* swapped;  // the target folder swapped
        const char* failure;  // a failure the run reports for it, if any
    } cases[] = {
        {DiskOp::CreateNew, "/out/sub", "out/sub", nullptr},
        {DiskOp::OpenFolder, "/out/sub", "out/sub", "target folder is a symbolic link"},
        {DiskOp::CreateNew, "/out", "out", nullptr},  // the target root
        {DiskOp::CreateNew, "/out/sub", "out", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tail) + " swapped: " + c.swapped);
        fs::remove_all(tmp / "src");
        fs::remove_all(tmp / "out");
        fs::remove_all(tmp / "moved");
        fs::remove_all(tmp / "decoy");
        for (const char* f : {"src/a.txt", "src/sub/b.txt", "src/sub/c.txt", "src/sub/d/e.txt"})
            writeFile(tmp / f, "Jan " + std::string(f));
        writeFile(tmp / "decoy/keep.txt", "decoy");
        fs::create_directories(tmp / "out/sub");
        Trigger t{c.op, c.tail, 0, [&] {
                      fs::rename(tmp / c.swapped, tmp / "moved");
                      fs::create_directory_symlink(tmp / "decoy", tmp / c.swapped);
                  }};
        runWith(t, "src", "out");
        EXPECT_EQ(entriesBelow(tmp / "decoy"), 1u) << "written outside the target";
        EXPECT_EQ(readFile(tmp / "decoy/keep.txt"), "decoy");
        if (c.failure) {
            EXPECT_TRUE(failed("out/sub", c.failure)) << failures();
        }
        // Whatever arrived is whole and transformed.
        EXPECT_TRUE(filesHolding(tmp / "moved", "Jan").empty());
    }
}

// A source folder swapped for a link to a decoy as the walk enters it, and a
// source file swapped for a link as it is opened: nothing of the decoy is read.
TEST_P(TreeChangesTest, ASourceEntrySwappedForALinkIsReportedNotFollowed) {
    const struct {
        DiskOp op;
        const char* tail;
        int skip;  // the size of the tree is taken first: the walk's own open comes next
        const char* swapped;
        const char* linkTo;
        const char* cause;
    } cases[] = {
        {DiskOp::OpenFolder, "/src/sub", 1, "src/sub", "decoy", "not a folder any more"},
        {DiskOp::OpenRead, "/src/sub/b.txt", 0, "src/sub/b.txt", "decoy/secret.txt",
         "Not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        fs::remove_all(tmp / "src");
        fs::remove_all(tmp / "out");
        fs::remove_all(tmp / "away");
        writeFile(tmp / "src/a.txt", "Jan a");
        writeFile(tmp / "src/sub/b.txt", "Jan b");
        writeFile(tmp / "decoy/secret.txt", "secret of Jan");
        fs::create_directories(tmp / "away");
        Trigger t{c.op, c.tail, c.skip, [&] {
                      fs::rename(tmp / c.swapped, tmp / "away/x");
                      fs::create_symlink(tmp / c.linkTo, tmp / c.swapped);
                  }};
        EXPECT_EQ(runWith(t, "src", "out"), RunOutcome::CompletedWithFailures);
        EXPECT_TRUE(filesHolding(tmp / "out", "secret").empty()) << "read outside the source";
        EXPECT_TRUE(failed(c.swapped, c.cause)) << failures();
        EXPECT_EQ(readFile(tmp / "out/a.txt"), "X a");
    }
}

// A large file replaced or cut while its chunks are read: the output would
// be of neither version, so the file fails and nothing takes its name.
TEST_P(TreeChangesTest, AFileChangedWhileItIsReadFailsAndLeavesNoOutput) {
    const std::string big(6 << 20, 'J');  // above the chunking threshold
    const struct {
        const char* what;
        int skip;
        std::function<void(const std::string&)> change;
    } cases[] = {
        {"replaced", 0,
         [](const std::string& path) {
             writeFile(path + ".new", "Jan, the new one");
             fs::rename(path + ".new", path);
         }},
        {"truncated", 1, [](const std::string& path) { fs::resize_file(path, 1 << 20); }},
        {"written to", 1,
         [](const std::string& path) {
             FILE* f = std::fopen(path.c_str(), "r+b");
             std::fwrite("Jan", 1, 3, f);
             std::fclose(f);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(tmp / "src");
        fs::remove_all(tmp / "out");
        writeFile(tmp / "src/big.txt", big);
        writeFile(tmp / "src/small.txt", "Jan");
        const std::string path = tmp / "src/big.txt";
        Trigger t{DiskOp::Read, "/src/big.txt", c.skip, [&] { c.change(path); }};
        EXPECT_EQ(runWith(t, "src", "out"), RunOutcome::CompletedWithFailures);
        EXPECT_TRUE(failed("src/big.txt", "changed while it was read")) << failures();
        EXPECT_FALSE(fs::exists(tmp / "out/big.txt"));
        EXPECT_EQ(readFile(tmp / "out/small.txt"), "X");
    }
}

// The user saves a file (a new file renamed over it) while an in-place run
// transforms it: the user's file stays, and the file is reported.
TEST_P(TreeChangesTest, AFileSavedOverDuringAnInPlaceRunKeepsTheUsersFile) {
    writeFile(tmp / "src/a.txt", "Jan wrote this");
    writeFile(tmp / "src/b.txt", "Jan too");
    const std::string path = tmp / "src/a.txt";
    Trigger t{DiskOp::Rename, "/src/a.txt", 0, [&] {
                  writeFile(path + ".save", "the user's new words, Jan");
                  fs::rename(path + ".save", path);
              }};
    EXPECT_EQ(runWith(t, "src", "src"), RunOutcome::CompletedWithFailures);
    EXPECT_EQ(readFile(path), "the user's new words, Jan");
    EXPECT_TRUE(failed("src/a.txt", "changed while it was read")) << failures();
    EXPECT_EQ(readFile(tmp / "src/b.txt"), "X too");
    size_t names = 0;
    for (const auto& e : fs::directory_iterator(tmp / "src")) {
        (void)e;
        ++names;
    }
    EXPECT_EQ(names, 2u) << "a temporary name was left behind";
}

INSTANTIATE_TEST_SUITE_P(Jobs, TreeChangesTest, ::testing::Values(1, 4),
                         [](const auto& info) { return "jobs" + std::to_string(info.param); });

}  // namespace
}  // namespace qm::testing
