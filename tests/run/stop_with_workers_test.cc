// A stop while workers put files in place ahead of the run's commits: the log,
// the counters and the run report name exactly the files that are in place,
// copied into a target or transformed in place; and a run of a few files with
// several threads starts no worker.
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "run_fixture.h"

namespace qm::testing {
namespace {

class StopWithWorkersTest : public RunFixture {
  protected:
    static constexpr int kFiles = 100;

    StopWithWorkersTest() {
        useRows({{"Jan", "X"}});
        mark({".txt"});
        reports.addFolder("/rep");
        s.io.reportDisk = &reports;
        s.startUp.proofs.reportPath = "/rep/r.jsonl";
    }

    static std::string name(int i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "f%03d.%s", i, i % 10 == 9 ? "bin" : "txt");
        return buf;
    }

    // Waits up to ten seconds for done(); false when it never came.
    template <class Done>
    static bool waitFor(Done done) {
        for (int i = 0; i < 10000 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done();
    }

    // The report's file records: path -> action.
    std::map<std::string, std::string> reportedFiles() const {
        std::map<std::string, std::string> out;
        std::istringstream in(reports.contents("/rep/r.jsonl"));
        for (std::string line; std::getline(in, line);) {
            if (line.find("\"type\":\"file\"") == std::string::npos) continue;
            auto field = [&line](const std::string& key) {
                const size_t at = line.find("\"" + key + "\":\"");
                if (at == std::string::npos) return std::string();
                const size_t from = at + key.size() + 4;
                return line.substr(from, line.find('"', from) - from);
            };
            out[field("path")] = field("action");
        }
        return out;
    }

    MemoryDisk reports;
};

// The first file's placing waits until a file far behind it is in place on
// another worker; then Exit comes. That file is committed only by the
// drain after the stop, and every file in place is named, and no other.
TEST_F(StopWithWorkersTest, AStopCommitsExactlyTheFilesInPlace) {
    const struct {
        const char* title;
        const char* target;
    } cases[] = {{"into a target", "/out"}, {"in place", "/src"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string target = c.target;
        const bool inPlace = target == "/src";
        disk = MemoryDisk();
        disk.addFolder("/data");
        reports = MemoryDisk();
        reports.addFolder("/rep");
        for (int i = 0; i < kFiles; ++i) disk.addFile("/src/" + name(i), "Jan");
        if (!inPlace) disk.addFolder("/out");
        view = FakeMainView();
        view.attach(s);
        s.Beeindigd = false;
        s.workerThreads = 4;
        logging(true);

        // Far behind the first file: in another batch, so on another worker.
        const std::string first = target + "/" + name(0);
        const std::string behind = target + "/" + name(50);
        auto placedBehind = [&] {
            return inPlace ? disk.contents(behind) == "X" : disk.has(behind);
        };
        std::atomic<bool> ready{false}, exited{false}, timedOut{false};
        disk.setHook([&](const std::string& op, const std::string& path) {
            if ((op != "place" && op != "replaceIf") || path != first) return;
            if (!waitFor(placedBehind)) timedOut = true;
            ready = true;
            if (!waitFor([&] { return exited.load(); })) timedOut = true;
        });
        view.exitWhen([&] {
            if (!ready.load()) return false;
            exited = true;
            return true;
        });
        EXPECT_EQ(run("/src", target), RunOutcome::Ended);
        disk.setHook({});
        EXPECT_FALSE(timedOut.load());

        // What is in place: copied or made into the target, changed in place.
        std::set<std::string> inTarget;
        for (int i = 0; i < kFiles; ++i) {
            const std::string p = target + "/" + name(i);
            const bool made = i % 10 == 9 ? !inPlace && disk.has(p) : disk.contents(p) == "X";
            if (made) inTarget.insert(name(i));
            if (disk.has(p) && i % 10 != 9) {
                EXPECT_TRUE(disk.contents(p) == "X" || disk.contents(p) == "Jan") << p;
            }
        }
        EXPECT_EQ(disk.dump(target).find(".qm"), std::string::npos) << "no temporary file";
        ASSERT_TRUE(inTarget.count(name(0)));
        ASSERT_TRUE(inTarget.count(name(50)));
        EXPECT_LT(inTarget.size(), size_t(kFiles));

        // The report names those files as made, and no other as made.
        std::set<std::string> reported;
        for (const auto& [path, action] : reportedFiles()) {
            EXPECT_TRUE(action == "transformed" || action == "copied") << path << " " << action;
            reported.insert(path);
        }
        EXPECT_EQ(reported, inTarget);

        // The log: a line for each transformed file in place, and the count.
        std::set<std::string> logged;
        for (const std::string& line : logLines()) {
            const size_t hits = line.find("  ----  Hits: ");
            if (hits != std::string::npos) logged.insert(line.substr(5, hits - 5));  // "/src/"
        }
        std::set<std::string> transformed;
        for (const std::string& n : inTarget)
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".txt") == 0) transformed.insert(n);
        EXPECT_EQ(logged, transformed);
        const auto log = logLines();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), "STOPPED the run was stopped; " + std::to_string(inTarget.size()) +
                                  " files were made");

        // The counters.
        EXPECT_EQ(size_t(s.run->N_Files_Made.value()), inTarget.size());
        EXPECT_EQ(size_t(s.run->N_Hits.value()), transformed.size());
        EXPECT_EQ(s.run->N_Failures, 0);
    }
}

// A full disk met by a worker while others go on (which file meets it first
// depends on the threads): the file that met it is reported failed and named
// in the message, the run ends fatally, and what is in place is named.
TEST_F(StopWithWorkersTest, AFullDiskNamesTheFilesInPlaceAndTheOneThatFailed) {
    for (int i = 0; i < kFiles; ++i)
        disk.addFile("/src/" + name(i), i == 40 ? std::string(4000, 'a') : "Jan");
    disk.addFolder("/out");
    disk.setCapacity(disk.usedBytes() + 1000);  // f040 does not fit
    s.workerThreads = 4;
    logging(true);
    EXPECT_EQ(run("/src", "/out"), RunOutcome::Ended);
    EXPECT_TRUE(s.run->fatalCondition);
    std::set<std::string> inTarget;
    for (int i = 0; i < kFiles; ++i)
        if (disk.has("/out/" + name(i))) inTarget.insert(name(i));
    EXPECT_FALSE(inTarget.count(name(40)));
    std::set<std::string> made, failed;
    for (const auto& [path, action] : reportedFiles()) {
        if (action == "failed") {
            failed.insert(path);
            continue;
        }
        EXPECT_TRUE(action == "transformed" || action == "copied") << path << " " << action;
        made.insert(path);
    }
    EXPECT_EQ(made, inTarget);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_FALSE(inTarget.count(*failed.begin()));
    EXPECT_EQ(size_t(s.run->N_Files_Made.value()), inTarget.size());
    EXPECT_EQ(s.run->N_Failures, 1);
    ASSERT_EQ(view.questions.size(), 1u);
    EXPECT_EQ(view.questions[0].text.rfind("/src/" + *failed.begin() + "\r\ncannot write", 0), 0u);
}

// A few files with several threads: the run stays one thread, and leaves and
// shows what a one-thread run does; a large file goes to a worker, and the
// small ones follow it there.
TEST_F(StopWithWorkersTest, AFewFilesNeedNoWorker) {
    const struct {
        const char* title;
        bool large;
        bool here;  // the files are opened on the run's own thread
    } cases[] = {{"small files", false, true}, {"and a large one", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto fill = [&c](MemoryDisk& d) {
            for (int i = 0; i < 5; ++i) d.addFile("/src/" + name(i), "Jan Jan");
            if (c.large) d.addFile("/src/big.txt", std::string(300000, 'J') + "Jan");
        };
        const RunRecord one = runWith(1, "/src", "/out", fill);
        const RunRecord many = runWith(4, "/src", "/out", fill);
        expectSameRun(many, one, 4);

        disk = MemoryDisk();
        disk.addFolder("/data");
        fill(disk);
        std::set<std::thread::id> threads;
        std::mutex mutex;
        disk.setHook([&](const std::string& op, const std::string&) {
            if (op != "openFile") return;
            std::lock_guard<std::mutex> lock(mutex);
            threads.insert(std::this_thread::get_id());
        });
        s.workerThreads = 4;
        EXPECT_EQ(run("/src", "/out"), RunOutcome::Completed);
        disk.setHook({});
        EXPECT_EQ(threads.count(std::this_thread::get_id()), c.here ? 1u : 0u);
        // A second worker starts only when the small ones find the first still
        // busy with the large one, as a slow machine may.
        EXPECT_LE(threads.size(), c.here ? 1u : 2u);
    }
}

}  // namespace
}  // namespace qm::testing

#include <fstream>

#include "real_run_fixture.h"

namespace qm::testing {
namespace {

class RealStopTest : public RealRun, public ::testing::Test {};

// The same on the real disk: Exit comes while the workers are ahead of the
// commits (once a file far behind the one committed is in place). The files
// in the target are those the log and the counters name, and nothing else is
// left there.
TEST_F(RealStopTest, AStopWithWorkersAheadNamesExactlyTheFilesInPlace) {
    constexpr int kFiles = 400;
    std::filesystem::create_directories(tmp / "src");
    auto fileName = [](int i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "f%03d.txt", i);
        return std::string(buf);
    };
    for (int i = 0; i < kFiles; ++i) std::ofstream(tmp / ("src/" + fileName(i))) << "Jan";
    s.workerThreads = 4;
    int yields = 0;
    view.exitWhen([&] {
        ++yields;
        // A file well ahead of the commits is in place, or the run is far on.
        for (int i = kFiles - 1; i >= 0; i -= 7)
            if (std::filesystem::exists(tmp / ("out/" + fileName(i)))) return i > 100;
        return yields > 2 * kFiles;
    });
    const RunOutcome outcome = run("src", "out");
    std::set<std::string> inTarget;
    for (const auto& e : std::filesystem::directory_iterator(tmp / "out")) {
        const std::string n = e.path().filename().string();
        EXPECT_EQ(n.rfind(".qm", 0), std::string::npos) << "temporary file " << n;
        inTarget.insert(n);
    }
    std::set<std::string> logged;
    std::ifstream log(tmp / "data/Quillmask.log");
    std::string last;
    for (std::string line; std::getline(log, line);) {
        const size_t hits = line.find("  ----  Hits: ");
        const size_t name = line.rfind('/', hits);
        if (hits != std::string::npos && name != std::string::npos)
            logged.insert(line.substr(name + 1, hits - name - 1));
        if (!line.empty()) last = line;
    }
    EXPECT_EQ(logged, inTarget);
    EXPECT_EQ(size_t(s.run->N_Files_Made.value()), inTarget.size());
    EXPECT_EQ(size_t(s.run->N_Hits.value()), inTarget.size());
    if (outcome == RunOutcome::Ended) {
        EXPECT_NE(last.find("STOPPED the run was stopped; " + std::to_string(inTarget.size()) +
                            " files were made"),
                  std::string::npos)
            << last;
    } else {
        EXPECT_EQ(inTarget.size(), size_t(kFiles));  // the workers never got ahead
    }
}

}  // namespace
}  // namespace qm::testing
