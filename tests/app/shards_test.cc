// A run made by N shards, each its own process, into one target: the union is
// the target of one plain run, byte for byte, and the merged reports are that
// run's report but for its times and threads.
#include <filesystem>
#include <map>
#include <regex>

#include "cli_runner.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;

// Every entry below root: a folder, a file's bytes or a link's target.
std::map<std::string, std::string> contents(const std::string& root) {
    std::map<std::string, std::string> out;
    for (const std::string& rel : treeBelow(root)) {
        const fs::path p = root + "/" + rel;
        if (fs::is_symlink(p)) {
            out[rel] = "-> " + fs::read_symlink(p).string();
        } else if (fs::is_regular_file(p)) {
            out[rel] = "file " + readFile(p);
        } else {
            out[rel] = "folder";
        }
    }
    return out;
}

// A report without what differs between two runs of the same tree.
std::string timeless(const std::string& report) {
    static const std::regex times(R"re("(start|seconds|threads)":("[^"]*"|[0-9.]+))re");
    return std::regex_replace(report, times, "\"$1\":_");
}

class ShardsTest : public CliCase {
  protected:
    void tree() {
        writeFile(tmp / "src/a.txt", "Jan en Piet");
        writeFile(tmp / "src/a-b.txt", "Piet Piet");
        writeFile(tmp / "src/c.bin", "Jan");  // copied, and found by the leak check
        writeFile(tmp / "src/sub/b.txt", "Piet");
        writeFile(tmp / "src/sub/deep/d.txt", "x Jan x");
        for (int i = 0; i < 8; ++i)
            writeFile(tmp / ("src/sub/f" + std::to_string(i) + ".txt"), "Jan " + std::to_string(i));
        writeFile(tmp / "src/b-dir/e.bin", "plain");
        fs::create_directories(tmp / "src/empty");
        fs::create_directories(tmp / "src/b-dir/empty too");
        fs::create_symlink("a.txt", tmp / "src/link.txt");
        fs::create_directories(tmp / "reports");
    }
    // The target as every run finds it: its mirror of b-dir/ is a link, a
    // folder the walk can't go into (and every shard meets).
    void freshTarget() {
        fs::remove_all(tmp / "out");
        fs::create_directories(tmp / "out");
        fs::create_directories(tmp / "elsewhere");
        fs::create_symlink("../elsewhere", tmp / "out/b-dir");
    }
};

TEST_F(ShardsTest, NShardsMakeTheTargetAndTheReportOfOneRun) {
    tree();
    settings("run.dat", tmp / "src", tmp / "out");
    freshTarget();
    const CliRun one = shell("\"$QM_CLI\" -if run.dat --verify --report reports/one.jsonl");
    ASSERT_EQ(one.status, 1) << one.err;  // b-dir/ failed
    const auto expected = contents(tmp / "out");
    ASSERT_EQ(expected.at("b-dir"), "-> ../elsewhere");
    EXPECT_TRUE(fs::is_empty(tmp / "elsewhere"));
    ASSERT_EQ(expected.at("sub/deep/d.txt"), "file x X x");
    ASSERT_EQ(expected.at("empty/"), "folder");
    const std::string report = readFile(tmp / "reports/one.jsonl");
    ASSERT_NE(report.find("{\"type\":\"leak\",\"path\":\"c.bin\""), std::string::npos);
    ASSERT_NE(report.find("\"reason\":\"target folder is a symbolic link\""), std::string::npos);

    for (int n = 1; n <= 7; ++n) {
        SCOPED_TRACE("N = " + std::to_string(n));
        freshTarget();
        std::string script, parts;
        for (int i = 1; i <= n; ++i) {
            const std::string part = "reports/part" + std::to_string(i) + ".jsonl";
            // The shard by hand, from a Slurm array (IDs from 10 here) and
            // from an Indexed Job, in turn.
            const std::string I = std::to_string(i), N = std::to_string(n);
            const std::string shard =
                n % 3 == 0 ? "--shard " + I + "/" + N
                : n % 3 == 1
                    ? "SLURM_ARRAY_TASK_ID=" + std::to_string(i + 9) +
                          " SLURM_ARRAY_TASK_MIN=10 SLURM_ARRAY_TASK_COUNT=" + N
                    : "JOB_COMPLETION_INDEX=" + std::to_string(i - 1) + " QUILLMASK_SHARDS=" + N;
            const bool automatic = n % 3 != 0;
            script += (automatic ? shard + " " : std::string()) +
                      "\"$QM_CLI\" -if run.dat --verify " + (automatic ? "--shard auto" : shard) +
                      " --report " + part +
                      " >/dev/null; s=$?; [ $s = 0 ] || [ $s = 1 ] || [ $s = 5 ] || exit $s; ";
            parts += " " + part;
        }
        const CliRun shards = shell(script);
        ASSERT_EQ(shards.status, 0) << shards.err;
        EXPECT_EQ(contents(tmp / "out"), expected);

        const CliRun merge = shell("\"$QM_CLI\" --merge-reports reports/all.jsonl" + parts);
        ASSERT_EQ(merge.status, 0) << merge.err;
        const std::string all = readFile(tmp / "reports/all.jsonl");
        EXPECT_EQ(timeless(all), timeless(report));
        EXPECT_EQ(all.find("\"shard\""), std::string::npos);
    }

    // With the reports of N = 7: one missing, one twice.
    const CliRun missing = shell(
        "\"$QM_CLI\" --merge-reports reports/x.jsonl reports/part1.jsonl reports/part2.jsonl "
        "reports/part4.jsonl reports/part5.jsonl reports/part6.jsonl reports/part7.jsonl");
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "quillmask-cli: --merge-reports: shard 3/7 is missing\n");
    const CliRun twice = shell(
        "\"$QM_CLI\" --merge-reports reports/x.jsonl reports/part1.jsonl reports/part2.jsonl "
        "reports/part3.jsonl reports/part4.jsonl reports/part5.jsonl reports/part6.jsonl "
        "reports/part7.jsonl reports/part2.jsonl");
    EXPECT_EQ(twice.status, 2);
    EXPECT_EQ(twice.err,
              "quillmask-cli: --merge-reports: reports/part2.jsonl and reports/part2.jsonl are "
              "both shard 2/7\n");
    EXPECT_FALSE(fs::exists(tmp / "reports/x.jsonl"));
}

TEST_F(ShardsTest, AnAutomaticShardWithoutItsSchedulerMakesNoRun) {
    tree();
    settings("run.dat", tmp / "src", tmp / "out");
    const CliRun r = shell("JOB_COMPLETION_INDEX=0 \"$QM_CLI\" -if run.dat --shard auto");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "quillmask-cli: --shard auto: JOB_COMPLETION_INDEX is set but QUILLMASK_SHARDS (the "
              "number of shards) is not\n");
    EXPECT_FALSE(fs::exists(tmp / "out"));
}

}  // namespace
}  // namespace qm::testing
