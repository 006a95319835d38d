/*
 * Checks that the reports of the shards of one run merge into the report a single run would have
 * written, and that parts which don't belong together are refused with an exact message. Small
 * builders fill records and turn them into lines with the report's own line functions; twoShards
 * puts these together into two shard reports and the expected whole. The tests merge those texts
 * as they are, spoil them in one place, or read them from a disk in memory. Inputs and
 * expectations come from the same line functions, so a change of format moves both, but the pieces
 * of JSON the tests search for must still occur.
 */
#include "run/report_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_disk.h"

namespace qm::testing {
namespace {

// The last digit of the start is the first character of the shard, so "1/2" starts at 04:01:01,
// "2/2" at 04:01:02 and a whole run at 04:01:00. This lets a test see whose start was kept; it
// works for shard numbers of one digit only.
RunRecord run(const std::string& shard, uint64_t threads = 2) {
    RunRecord r;
    r.version = "0.1.0";
    r.start =
        "2026-12-19T04:01:0" + (shard.empty() ? std::string("0") : shard.substr(0, 1)) + "+00:00";
    r.source = "/in";
    r.target = "/out";
    r.list = "/names.txt";
    r.rows = 2;
    r.wildcard = '*';
    r.threads = threads;
    r.shard = shard;
    return r;
}

// The action follows from the hits: without any the file counts as copied. A row without hits gets
// no entry, so file("a.txt", 1, 0) lists row 1 only.
std::string file(const std::string& path, uint64_t row1, uint64_t row2) {
    FileRecord f;
    f.path = path;
    f.action = row1 + row2 > 0 ? FileAction::Transformed : FileAction::Copied;
    f.hits = row1 + row2;
    if (row1 > 0) f.rows.push_back({1, row1});
    if (row2 > 0) f.rows.push_back({2, row2});
    return fileLine(f);
}

std::string failed(const std::string& path, const std::string& reason) {
    FileRecord f;
    f.path = path;
    f.action = FileAction::Failed;
    f.reason = reason;
    return fileLine(f);
}

// The two numbers are the same for each leak, so leak lines differ in path and form alone. A file
// absent from the target is passed as the form "missing".
std::string leak(const std::string& path, const std::string& form = "exact") {
    return leakLine({path, 1, 0, form});
}

std::string row(uint64_t n, uint64_t hits, uint64_t files) {
    return rowLine({n, hits, files});
}

// The scanned count is derived from transformed and copied, so failed entries are not in it. A {}
// given for the outcome is the zero value of that type, not the default argument.
SummaryRecord summary(uint64_t transformed, uint64_t copied, uint64_t hits, uint64_t leaks,
                      ReportOutcome outcome = ReportOutcome::Done, int exit = 0,
                      double seconds = 1) {
    SummaryRecord s;
    s.scanned = transformed + copied;
    s.transformed = transformed;
    s.copied = copied;
    s.hits = hits;
    s.leaks = leaks;
    s.outcome = outcome;
    s.exitCode = exit;
    s.seconds = seconds;
    return s;
}

std::string text(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// Both shards carry this same line and the merged report has it once.
const std::string kWarning = rowWarningLine({2, ReportWarningKind::Duplicate, 1, ""});

// Shard 1 of 2 and shard 2 of 2 of one run, their files interleaved in walk
// order, and the report one machine writes for it.
struct Fixture {
    std::string one, two, whole;
};

// The totals are written out by hand and must agree with the file lines. Row 1 has 2 hits in 2
// files in shard 1 and 3 in 2 in shard 2, hence 5 in 4 in the whole. Hits add up to 5 + 3 = 8 and
// leaks to 2 + 3 = 5, but the seconds are the larger of 1.5 and 2.25, as shards run side by side.
// The thread counts differ, 2 and 3, and shard 1's is kept.
Fixture twoShards() {
    Fixture f;
    // Walk order: a folder's files first (a-b, a.txt, z), then its folders
    // (a, then sub), depth first; a byte of 0x5C reads back from \x5C. A
    // folder that could not be gone into stands where its contents would.
    f.one = text({runLine(run("1/2")), kWarning, file("a.txt", 1, 0), file("a/x\\y", 0, 2),
                  failed("a/b", "cannot list folder: Permission denied"), file("sub/deep/d", 1, 1),
                  leak("a/x\\y"), leak("sub/gone", "missing"), row(1, 2, 2), row(2, 3, 2),
                  summaryLine(summary(3, 0, 5, 2, {}, 5, 1.5))});
    f.two = text({runLine(run("2/2", 3)), kWarning, file("a-b", 0, 0), file("z", 1, 0),
                  file("a/w", 0, 0), failed("a/c", "cannot read: Input/output error"),
                  file("sub/c", 2, 0), failed("/out/sub/deep2", "target folder is a symbolic link"),
                  leak("a.txt"), leak("a/w"), leak("a-b", "missing"), row(1, 3, 2), row(2, 0, 0),
                  summaryLine(summary(2, 2, 3, 3, {}, 5, 2.25))});
    // A failure under the target root /out is placed by its path below that root, here as
    // sub/deep2. Leak lines follow another order than file lines: a/w comes before a.txt because
    // the folder name a sorts before a.txt, and missing files come after all the texts found.
    f.whole = text({runLine(run("")),
                    kWarning,
                    file("a-b", 0, 0),
                    file("a.txt", 1, 0),
                    file("z", 1, 0),
                    failed("a/c", "cannot read: Input/output error"),
                    file("a/w", 0, 0),
                    file("a/x\\y", 0, 2),
                    failed("a/b", "cannot list folder: Permission denied"),
                    file("sub/c", 2, 0),
                    file("sub/deep/d", 1, 1),
                    failed("/out/sub/deep2", "target folder is a symbolic link"),
                    leak("a/w"),
                    leak("a/x\\y"),
                    leak("a.txt"),
                    leak("a-b", "missing"),
                    leak("sub/gone", "missing"),
                    row(1, 5, 4),
                    row(2, 3, 2),
                    summaryLine(summary(5, 2, 8, 5, {}, 5, 2.25))});
    // The whole run's start is shard 1's.
    const std::string start0 = "04:01:00", start1 = "04:01:01";
    // Only the first match is replaced, which is in the run line at the top.
    f.whole.replace(f.whole.find(start0), start0.size(), start1);
    return f;
}

// The merge returns its summary apart from the other lines, so it is put back at the end to
// compare whole texts.
std::string merged(const MergedReport& m) {
    return text(m.lines) + summaryLine(m.summary) + "\n";
}

TEST(ReportMerge, TheShardsMakeTheReportOfOneRun) {
    const Fixture f = twoShards();
    // In any order of the parts.
    for (const auto& parts : {std::vector<ReportPart>{{"one", f.one}, {"two", f.two}},
                              std::vector<ReportPart>{{"two", f.two}, {"one", f.one}}}) {
        // Both orders must give the same text, so the start and thread count have to come from
        // shard 1 and not from the part given first.
        const auto m = mergeReports(parts);
        ASSERT_TRUE(m) << m.error().what;
        EXPECT_EQ(merged(*m), f.whole);
    }
    // A whole run's report (no "shard") merges to itself.
    const auto self = mergeReports({{"whole", f.whole}});
    // A report without a shard counts as 1/1, so it is complete by itself. That it comes out
    // unchanged also shows that the merged order is stable.
    ASSERT_TRUE(self) << self.error().what;
    EXPECT_EQ(merged(*self), f.whole);
}

// Each case breaks one thing in parts that otherwise merge, so the message can be due to that
// alone.
TEST(ReportMerge, PartsThatAreNotOneWholeRunAreRefused) {
    const Fixture f = twoShards();
    // Changes the first occurrence only. The text searched for must be there: otherwise find gives
    // npos and replace throws.
    auto with = [](std::string t, const std::string& from, const std::string& to) {
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    // All of shard 2 up to its summary, as a run that stopped early would leave it.
    const std::string unfinished = f.two.substr(0, f.two.find("{\"type\":\"summary\""));
    struct Case {
        std::vector<ReportPart> parts;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{{"one", f.one}}, "shard 2/2 is missing"},
        {{{"one", with(f.one, "1/2", "1/4")}}, "shards 2/4, 3/4, 4/4 are missing"},
        {{{"one", f.one}, {"again", f.one}}, "one and again are both shard 1/2"},
        {{{"one", f.one}, {"two", with(f.two, "2/2", "2/3")}},
         "two is shard 2/3 but one is shard 1/2: not shards of one run"},
        {{{"one", f.one}, {"whole", f.whole}},
         "whole is shard 1/1 but one is shard 1/2: not shards of one run"},
        {{{"one", f.one}, {"two", with(f.two, "\"/in\"", "\"/elsewhere\"")}},
         "two is of another run than one: its source differs"},
        {{{"one", f.one}, {"two", with(f.two, "\"/out\"", "\"/elsewhere\"")}},
         "two is of another run than one: its target differs"},
        {{{"one", f.one}, {"two", with(f.two, "\"rows\":2", "\"rows\":3")}},
         "two is of another run than one: its rows differs"},
        {{{"one", f.one}, {"two", with(f.two, "\"path\":\"z\"", "\"path\":\"a.txt\"")}},
         "the file a.txt is in both one and two"},
        {{{"one", f.one}, {"two", unfinished}}, "two has no summary: shard 2/2 did not finish"},
        {{{"one", f.one}, {"two", ""}}, "two is empty: no run report"},
        {{{"one", f.one}, {"two", "not json\n"}}, "two line 1 is not a report line"},
        {{{"one", f.one}, {"two", with(f.two, "\"type\":\"row\"", "\"type\":\"rows\"")}},
         "two line 12 is of an unknown type 'rows'"},
        {{{"one", f.one}, {"two", f.two.substr(f.two.find('\n') + 1)}},
         "two does not begin with a run line"},
        {{{"one", f.one}, {"two", f.two + f.two}}, "two line 15 comes after the summary"},
        {{{"one", f.one}, {"two", with(f.two, "\"a/w\"", "\"a\\\\q\"")}},
         "two line 5 has no path that reads back"},
        {{}, "no report to merge"},
    };
    for (const Case& c : cases) {
        const auto m = mergeReports(c.parts);
        ASSERT_FALSE(m) << c.error;
        EXPECT_EQ(m.error().what, c.error);
    }
}

// The outcome is settled first: fatal outweighs interrupted, then failed, then done. The exit
// status goes with the outcome that won, so a failed part with 1 beats a done part with 5, though
// 5 is the larger number.
TEST(ReportMerge, TheWorstOutcomeAndItsExitStatus) {
    struct Case {
        std::vector<std::pair<ReportOutcome, int>> parts;  // outcome, exit
        uint64_t leaks;                                    // in the last part
        ReportOutcome outcome;
        int exit;
    };
    using O = ReportOutcome;
    const std::vector<Case> cases = {
        {{{O::Done, 0}, {O::Done, 0}}, 0, O::Done, 0},
        {{{O::Done, 0}, {O::Done, 5}}, 1, O::Done, 5},
        {{{O::Failed, 1}, {O::Done, 5}}, 1, O::Failed, 1},  // failures weigh more than leaks
        {{{O::Interrupted, 130}, {O::Failed, 1}, {O::Interrupted, 143}}, 0, O::Interrupted, 143},
        {{{O::Interrupted, 130}, {O::Fatal, 4}, {O::Done, 0}}, 0, O::Fatal, 4},
    };
    for (const Case& c : cases) {
        std::vector<ReportPart> parts;
        const std::string n = std::to_string(c.parts.size());
        for (size_t i = 0; i < c.parts.size(); ++i) {
            const uint64_t leaks = i + 1 == c.parts.size() ? c.leaks : 0;
            // A run line and a summary are enough for a part; shards without any file merge too.
            parts.push_back({"p" + std::to_string(i),
                             text({runLine(run(std::to_string(i + 1) + "/" + n)),
                                   summaryLine(summary(0, 0, 0, leaks, c.parts[i].first,
                                                       c.parts[i].second, double(i)))})});
        }
        const auto m = mergeReports(parts);
        ASSERT_TRUE(m) << m.error().what;
        EXPECT_EQ(m->summary.outcome, c.outcome) << c.exit;
        EXPECT_EQ(m->summary.exitCode, c.exit);
        // The parts took 0, 1, 2 seconds and so on, so the longest is the count less one. With
        // three parts that is 2, where a sum would give 3.
        EXPECT_EQ(m->summary.seconds, double(c.parts.size() - 1));
    }
}

// An earlier report under the output's name is replaced by a merge that succeeds, while a merge
// that fails creates no output.
TEST(ReportMerge, TheFilesAreReadAndTheMergedReportPutInPlace) {
    const Fixture f = twoShards();
    MemoryDisk disk;
    disk.addFile("/r/one.jsonl", f.one);
    disk.addFile("/r/two.jsonl", f.two);
    disk.addFile("/r/all.jsonl", "an earlier report");
    ASSERT_TRUE(mergeReportFiles(disk, "/r/all.jsonl", {"/r/one.jsonl", "/r/two.jsonl"}));
    EXPECT_EQ(disk.contents("/r/all.jsonl"), f.whole);

    const Status missing = mergeReportFiles(disk, "/r/new.jsonl", {"/r/one.jsonl", "/r/no"});
    ASSERT_FALSE(missing);
    // Only the beginning is compared, because the cause after the colon comes from the disk.
    EXPECT_EQ(missing.error().what.rfind("cannot read the report /r/no: ", 0), 0u)
        << missing.error().what;
    // Here the one part is readable, so the refusal comes from the merge itself, with its message
    // passed on unchanged.
    const Status refused = mergeReportFiles(disk, "/r/new.jsonl", {"/r/one.jsonl"});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().what, "shard 2/2 is missing");
    EXPECT_EQ(disk.stat("/r/new.jsonl").kind, FileKind::Missing) << "nothing is written";
}

}  // namespace
}  // namespace qm::testing
