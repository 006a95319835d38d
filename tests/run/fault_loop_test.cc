// The fault loop: a small run made again and again with its Nth disk
// operation failing, N = 1, 2, 3, ... until a run meets no fault, for each
// kind of error. After every run: the source is as it was, each target file is
// absent or whole and the same as in the run without a fault, no temporary
// file is left, and every file that did not arrive was counted and reported.
// A fault in the data folder (a log line, the settings file) stays silent and
// loses nothing else; a full disk in the target ends the run.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/disk.h"
#include "run/failures.h"
#include "run/run_driver.h"
#include "support/fake_clock.h"
#include "support/fake_main_view.h"
#include "support/faulty_disk.h"
#include "support/memory_disk.h"
#include "ui/main/go_button.h"
#include "ui/session.h"

namespace qm::testing {
namespace {

constexpr size_t kBlock = size_t(1) << 20;  // the engine's and the copy's block

// A folder tree as it stands: files with their bytes, folders, and anything else.
struct Tree {
    std::map<std::string, std::string> files;  // absolute path -> bytes
    std::set<std::string> folders;
    std::set<std::string> others;  // links, special files
    bool operator==(const Tree&) const = default;
};

Tree treeOf(const MemoryDisk& disk, const std::string& root) {
    Tree t;
    const std::string dump = disk.dump(root);
    const std::string base = root == "/" ? "" : root;
    size_t from = 0;
    for (size_t p = dump.find('\n'); p != std::string::npos; p = dump.find('\n', from)) {
        const std::string line = dump.substr(from, p - from);
        from = p + 1;
        std::string rel = line.substr(2);
        if (line[0] == 'f') {
            t.files[base + "/" + rel] = disk.contents(base + "/" + rel);
        } else if (line[0] == 'd') {
            rel.pop_back();
            t.folders.insert(base + "/" + rel);
        } else {
            t.others.insert(base + "/" + rel.substr(0, rel.find(" -> ")));
        }
    }
    return t;
}

std::string lastName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

bool within(const std::string& path, const std::string& folder) {
    return path == folder ||
           (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

// The fixture's trees. The small one: transformed and copied files in nested
// folders and an empty folder. The large one: a transformed and a copied file
// larger than a block, with a match across the block's end; kept apart so
// that the many runs of the loops over the small tree stay cheap.
void buildSource(MemoryDisk& d, bool large) {
    d.addFolder("/data");
    if (large) {
        std::string c(kBlock + 100, 'x');
        c.replace(kBlock - 1, 3, "Jan");
        c.replace(10, 4, "Piet");
        d.addFile("/src/X/c.txt", c);
        d.addFile("/src/X/d.bin", std::string(kBlock + 50, 'd'));
        d.addFile("/src/e.txt", "Jan");
        return;
    }
    d.addFile("/src/a.txt", "Jan en Piet");
    d.addFile("/src/b.bin", "Jan stays");
    d.addFile("/src/X/c.txt", std::string(50, 'x') + "Jan" + std::string(50, 'x') + "Piet");
    d.addFile("/src/X/Y/d.txt", "Piet");
    d.addFile("/src/X/Y/e.dat", "e");
    d.addFile("/src/Z/f.bin", "f");
    d.addFile("/src/X/X/g.txt", "Jan");
    d.addFolder("/src/empty");
}

// One session on a fresh disk, as a user at the window has it.
struct Harness {
    Harness(int jobs, bool big) : disk(inner), s(services()) {
        s.workerThreads = jobs;
        view.attach(s);
        buildSource(inner, big);
        s.lists.gJoker = '*';
        s.lists.gSeparator = "|";
        s.editor.rows = {{"Jan", "X"}, {"Piet", "Y"}};
        ApplyRows(s.editor.table, s.editor.rows, s.lists.gJoker);
        s.lists.extensions = {{".txt", true}, {".bin", false}};
        (void)s.main.chkLoggen.set(1);
    }

    SessionServices services() {
        SessionServices io;
        io.disk = &disk;
        io.clock = &clock;
        io.view = &view;
        io.dataFolder = "/data";
        io.paths = kPosixPaths;
        return io;
    }

    // OK (which saves the settings), then Go a second later.
    RunOutcome run(const std::string& source, const std::string& target) {
        s.main.sourcePath = source;
        s.main.targetPath = target;
        cmdAnonymize_Click(s);
        clock.advance(1);
        return cmdGo_Click(s);
    }

    MemoryDisk inner;
    FaultyDisk disk;
    FakeClock clock;
    FakeMainView view;
    Session s;
};

struct Scenario {
    const char* name;
    std::string source;
    std::string target;
    bool single = false;                          // a single-file run: target names a file
    RunOutcome expected = RunOutcome::Completed;  // without a fault
    bool big = false;                             // the large tree
};

// What the run without a fault leaves.
struct Baseline {
    Tree before;  // the disk before the run, data folder left out
    Tree after;   // and after it
    RunOutcome outcome = RunOutcome::Completed;
    int failures = 0;  // some set-ups fail some files on purpose
    int operations = 0;
};

Tree withoutData(Tree t) {
    std::erase_if(t.files, [](const auto& f) { return within(f.first, "/data"); });
    std::erase_if(t.folders, [](const auto& f) { return within(f, "/data"); });
    return t;
}

const char* kindName(IoError::Kind k) {
    switch (k) {
        case IoError::Kind::NoSpace:
            return "NoSpace";
        case IoError::Kind::PermissionDenied:
            return "PermissionDenied";
        case IoError::Kind::IoFailure:
            return "IoFailure";
        case IoError::Kind::NotFound:
            return "NotFound";
        default:
            return "other";
    }
}

class FaultLoop : public ::testing::Test {
  protected:
    int jobs() const { return jobs_; }
    int jobs_ = 1;

    Baseline baseline(const Scenario& sc) {
        Harness h(jobs(), sc.big);
        if (sc.single) h.inner.addFolder("/out");
        Baseline b;
        b.before = withoutData(treeOf(h.inner, "/"));
        b.outcome = h.run(sc.source, sc.target);
        b.failures = h.s.run->N_Failures;
        b.after = withoutData(treeOf(h.inner, "/"));
        b.operations = h.disk.counted();
        return b;
    }

    // Runs the scenario with the given plan and checks what it left. Returns
    // the number of operations failed on purpose.
    int runWithFault(const Scenario& sc, const Baseline& base, const FaultPlan& plan,
                     const std::string& label) {
        Harness h(jobs(), sc.big);
        if (sc.single) h.inner.addFolder("/out");
        h.disk.setPlan(plan);
        const RunOutcome outcome = h.run(sc.source, sc.target);
        const std::vector<InjectedFault> faults = h.disk.injected();
        h.disk.setPlan({});
        std::string where = label;
        for (const auto& f : faults)
            where += std::string(" [") + diskOpName(f.op) + " " + f.path + "]";
        SCOPED_TRACE(where);
        check(sc, base, h, outcome, faults, plan);
        return int(faults.size());
    }

    void check(const Scenario& sc, const Baseline& base, Harness& h, RunOutcome outcome,
               const std::vector<InjectedFault>& faults, const FaultPlan& plan) {
        const Session& s = h.s;
        Tree all = treeOf(h.inner, "/");
        // No temporary file anywhere, the data folder included.
        for (const auto& [path, bytes] : all.files)
            EXPECT_FALSE(isTempFileName(lastName(path))) << "left behind: " << path;
        const Tree now = withoutData(std::move(all));
        auto inTarget = [&](const std::string& path) {
            return sc.single ? path == sc.target : within(path, sc.target);
        };

        // Outcome and report agree.
        switch (outcome) {
            case RunOutcome::Completed:
                EXPECT_EQ(s.run->N_Failures, 0);
                break;
            case RunOutcome::CompletedWithFailures:
                EXPECT_GT(s.run->N_Failures, 0);
                ASSERT_FALSE(h.view.questions.empty());
                EXPECT_EQ(h.view.questions.back().text, failureReport(*s.run));
                break;
            case RunOutcome::Ended:
                EXPECT_TRUE(s.run->fatalCondition);
                EXPECT_FALSE(h.view.questions.empty());
                break;
            case RunOutcome::SourceMissing:
            case RunOutcome::SourceRefused:
            case RunOutcome::TargetNotCreated:
                EXPECT_FALSE(h.view.questions.empty());
                break;
            case RunOutcome::TargetDeclined:
            case RunOutcome::RunDeclined:
                ADD_FAILURE() << "nobody declined";
                break;
            case RunOutcome::ReportRefused:
            case RunOutcome::CompletedWithLeaks:
                ADD_FAILURE() << "no report, no leak check";
                break;
        }
        if (s.run->N_Failures > base.failures || s.run->fatalCondition) {
            EXPECT_FALSE(faults.empty()) << "a failure without a fault";
        }

        // A file is covered when a reported failure names it, its source, or a
        // folder above either, or when the run ended or never started.
        const bool runStopped = outcome == RunOutcome::Ended ||
                                outcome == RunOutcome::SourceMissing ||
                                outcome == RunOutcome::TargetNotCreated;
        auto covered = [&](const std::string& path) {
            if (runStopped) return true;
            const std::string sourcePath =
                sc.single
                    ? sc.source
                    : (within(path, sc.target) ? sc.source + path.substr(sc.target.size()) : path);
            for (const RunFailure& f : s.run->failures)
                if (within(path, f.path) || within(sourcePath, f.path)) return true;
            return size_t(s.run->N_Failures) > s.run->failures.size();  // past the list kept
        };

        // A file that was there before is still there, with its old bytes or,
        // in the target only, with the bytes of the run without a fault; old
        // bytes where that run wrote new ones were reported.
        for (const auto& [path, old] : base.before.files) {
            const auto it = now.files.find(path);
            if (it == now.files.end()) {
                ADD_FAILURE() << "file gone: " << path;
                continue;
            }
            const std::string& should = base.after.files.at(path);
            if (it->second == old) {
                if (old != should) {
                    EXPECT_TRUE(covered(path)) << path << " kept its old bytes silently";
                }
            } else if (!inTarget(path) || it->second != should) {
                ADD_FAILURE() << path << " changed: " << it->second.size() << " bytes, "
                              << should.size() << " expected";
            }
        }
        // A new file is whole: the one the run without a fault made.
        for (const auto& [path, bytes] : now.files) {
            if (base.before.files.count(path)) continue;
            const auto should = base.after.files.find(path);
            if (should == base.after.files.end()) {
                ADD_FAILURE() << "stray file " << path;
            } else if (bytes != should->second) {
                ADD_FAILURE() << path << " is partial or wrong: " << bytes.size() << " bytes, "
                              << should->second.size() << " expected";
            }
        }
        for (const auto& f : now.folders)
            EXPECT_TRUE(base.after.folders.count(f)) << "stray folder " << f;
        EXPECT_EQ(now.others, base.after.others);
        // What did not arrive was reported.
        for (const auto& [path, bytes] : base.after.files) {
            if (!now.files.count(path)) {
                EXPECT_TRUE(covered(path)) << path << " lost silently";
            }
        }
        for (const auto& f : base.after.folders) {
            if (!now.folders.count(f)) {
                EXPECT_TRUE(covered(f)) << "folder " << f << " lost silently";
            }
        }

        // A failed read, write or creation of a source, target or temporary
        // file is never passed over in silence. (A folder listing may fail
        // harmlessly while the progress range is set up; one that loses files
        // is caught above.)
        const bool mustReport =
            std::any_of(faults.begin(), faults.end(), [](const InjectedFault& f) {
                return !within(f.path, "/data") && DiskOps::fileWork().has(f.op);
            });
        if (mustReport) {
            EXPECT_TRUE(s.run->N_Failures > base.failures || s.run->fatalCondition || runStopped)
                << "a failed file operation passed in silence";
        }

        // Faults in the data folder are silent and change nothing else.
        const bool onlyData =
            !faults.empty() && std::all_of(faults.begin(), faults.end(),
                                           [](const auto& f) { return within(f.path, "/data"); });
        if (onlyData) {
            EXPECT_EQ(outcome, base.outcome);
            EXPECT_EQ(s.run->N_Failures, base.failures);
            EXPECT_EQ(now, base.after);
        }

        // A full disk met while writing a target file ends a folder run.
        const bool fullDiskInTarget =
            plan.error == IoError::Kind::NoSpace &&
            std::any_of(faults.begin(), faults.end(), [&](const InjectedFault& f) {
                return (f.op == DiskOp::CreateNew || f.op == DiskOp::Write ||
                        f.op == DiskOp::Close) &&
                       !within(f.path, "/data");
            });
        if (fullDiskInTarget && !sc.single) {
            EXPECT_EQ(outcome, RunOutcome::Ended);
            EXPECT_TRUE(s.run->fatalCondition);
            EXPECT_EQ(h.view.closed, 1);
        }
    }

    // Fails each operation of the run in turn with each kind of error.
    void loop(const Scenario& sc) {
        const Baseline base = baseline(sc);
        ASSERT_EQ(base.outcome, sc.expected);
        ASSERT_GT(base.operations, 10);
        int failed = 0, runs = 0;
        for (IoError::Kind kind : {IoError::Kind::NoSpace, IoError::Kind::PermissionDenied,
                                   IoError::Kind::IoFailure, IoError::Kind::NotFound}) {
            for (int n = 1;; ++n) {
                const int hit = runWithFault(
                    sc, base, FaultPlan::failing(n, kind),
                    std::string(kindName(kind)) + " at operation " + std::to_string(n));
                ++runs;
                failed += hit;
                if (hit == 0) break;
                if (HasFailure()) return;  // the first broken step says enough
            }
        }
        // A disk that stays full from the Nth write in the target on.
        const std::string target = sc.target;
        for (int n = 1;; ++n) {
            const FaultPlan plan =
                FaultPlan::failing(n, IoError::Kind::NoSpace)
                    .onlyOps(DiskOps::writing())
                    .onlyWhere([](const std::string& p) { return !within(p, "/data"); })
                    .fromThenOn();
            const int hit = runWithFault(sc, base, plan, "full from write " + std::to_string(n));
            ++runs;
            failed += hit;
            if (hit == 0) break;
            if (HasFailure()) return;
        }
        RecordProperty("runs", runs);
        RecordProperty("operations_failed", failed);
        std::printf("%s: %d operations, %d runs, %d operations failed on purpose\n", sc.name,
                    base.operations, runs, failed);
    }
};

class FaultLoopTest : public FaultLoop, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override { jobs_ = GetParam(); }
};

TEST_P(FaultLoopTest, FolderRunIntoANewTarget) {
    loop({"folder run", "/src", "/out"});
}

// The thread sanitizer pays for every byte a large file moves, and the
// threads do nothing different there: its build leaves the large files out.
#ifndef __SANITIZE_THREAD__
TEST_P(FaultLoopTest, FolderRunWithFilesLargerThanABlock) {
    loop({"large files", "/src", "/out", false, RunOutcome::Completed, true});
}
#endif

TEST_P(FaultLoopTest, FolderRunInPlace) {
    loop({"in place", "/src", "/src"});
}

TEST_P(FaultLoopTest, FolderRunIntoATargetInsideTheSource) {
    loop({"target inside the source", "/src", "/src/out"});
}

TEST_P(FaultLoopTest, FolderRunIntoATargetThatHoldsTheSource) {
    // The mirror of /src/X/X would be the source itself: reported, never written.
    loop({"source inside the target", "/src/X", "/src", false, RunOutcome::CompletedWithFailures});
}

// One thread, and workers that run ahead of the run's own thread.
INSTANTIATE_TEST_SUITE_P(Jobs, FaultLoopTest, ::testing::Values(1, 4),
                         [](const auto& info) { return "jobs" + std::to_string(info.param); });

#ifndef __SANITIZE_THREAD__
// A single-file run has no workers.
TEST_F(FaultLoop, SingleFileRun) {
    loop({"single file", "/src/X/c.txt", "/out/c.txt", true, RunOutcome::Completed, true});
}
#endif

}  // namespace
}  // namespace qm::testing
