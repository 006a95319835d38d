/*
 * Drives the report writer through its order of calls: open, add for the lines, then finish with
 * the summary. The rule under test is that the report appears under its name only when finish
 * succeeds; until then an earlier report stays as it was, and a writer dropped early leaves no
 * trace. Most tests use a disk in memory, whose names, contents and used bytes can be inspected.
 * One wraps it in a disk that fails at a chosen operation, and the last repeats the basics on the
 * real file system.
 */
#include "run/report_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/real_disk.h"
#include "support/faulty_disk.h"
#include "support/memory_disk.h"
#include "support/temp_folder.h"

namespace qm::testing {
namespace {

// Must agree with kSummary, its expected line. Outcome and exit code stay at their defaults, which
// come out as "done" and 0.
SummaryRecord doneSummary() {
    SummaryRecord s;
    s.scanned = 2;
    s.transformed = 1;
    s.copied = 1;
    s.seconds = 0.25;
    return s;
}

const std::string kSummary =
    R"({"type":"summary","scanned":2,"skipped":0,"copied":1,"transformed":1,"failed":0,)"
    R"("hits":0,"leaks":0,"outcome":"done","exit":0,"seconds":0.25})"
    "\n";

class ReportWriterTest : public ::testing::Test {
  protected:
    // The writer does not create the folder of its report: opening a path in a missing folder
    // fails with NotFound.
    void SetUp() override { disk.addFolder("/out"); }
    MemoryDisk disk;
};

TEST_F(ReportWriterTest, LinesAndTheSummaryArePutInPlaceAtTheEnd) {
    auto w = ReportWriter::open(disk, "/out/report.jsonl");
    ASSERT_TRUE(w.ok());
    // Lines are handed over without a line end; the writer adds it, as the expected contents show.
    ASSERT_TRUE(w->add(R"({"type":"run"})").ok());
    ASSERT_TRUE(w->add(R"({"type":"file"})").ok());
    EXPECT_FALSE(disk.has("/out/report.jsonl"));  // nothing under its name while it runs
    ASSERT_TRUE(w->finish(doneSummary()).ok());
    EXPECT_EQ(disk.contents("/out/report.jsonl"),
              "{\"type\":\"run\"}\n{\"type\":\"file\"}\n" + kSummary);
    // Lists the whole folder, so a leftover working file would show up beside the report.
    EXPECT_EQ(disk.dump("/out"), "f report.jsonl\n");
    // Finished once: nothing more is taken.
    EXPECT_FALSE(w->add("{}").ok());
    EXPECT_FALSE(w->finish(doneSummary()).ok());
    EXPECT_EQ(disk.contents("/out/report.jsonl"),
              "{\"type\":\"run\"}\n{\"type\":\"file\"}\n" + kSummary);
}

TEST_F(ReportWriterTest, AnEarlierReportIsReplacedWhole) {
    // Much longer than the new report, so old bytes would remain at the end if the file were
    // overwritten in place without being cut.
    disk.addFile("/out/report.jsonl", std::string(100000, 'o'));
    auto w = ReportWriter::open(disk, "/out/report.jsonl");
    ASSERT_TRUE(w.ok());
    ASSERT_TRUE(w->finish(doneSummary()).ok());
    EXPECT_EQ(disk.contents("/out/report.jsonl"), kSummary);
}

TEST_F(ReportWriterTest, AWriterDroppedUnfinishedLeavesNothing) {
    disk.addFile("/out/report.jsonl", "old");
    {
        auto w = ReportWriter::open(disk, "/out/report.jsonl");
        ASSERT_TRUE(w.ok());
        // At 15 bytes a line with its end, this comes to 150000 bytes. The writer then goes out of
        // scope without finish.
        for (int i = 0; i < 10000; ++i) ASSERT_TRUE(w->add(R"({"type":"row"})").ok());
    }
    EXPECT_EQ(disk.dump("/out"), "f report.jsonl\n");
    EXPECT_EQ(disk.contents("/out/report.jsonl"), "old");
    // The three bytes are "old". A folder listing cannot show space held by a file without a name,
    // so the used bytes are checked as well.
    EXPECT_EQ(disk.usedBytes(), 3u);  // and no bytes held by an unnamed file
}

TEST_F(ReportWriterTest, ManyLinesComeOutWholeAndInOrder) {
    auto w = ReportWriter::open(disk, "/out/r");
    ASSERT_TRUE(w.ok());
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        // The running number makes a lost, repeated or swapped line visible in the comparison.
        const std::string line = R"({"type":"row","row":)" + std::to_string(i + 1) + "}";
        ASSERT_TRUE(w->add(line).ok());
        expected += line + "\n";
    }
    ASSERT_TRUE(w->finish(doneSummary()).ok());
    EXPECT_EQ(disk.contents("/out/r"), expected + kSummary);
}

TEST_F(ReportWriterTest, PathsThatNameNoFileOrNoFolder) {
    disk.addFolder("/out/sub");
    // These paths are refused at opening: an empty one, two whose last part can only mean a
    // folder, and one whose parent folder is missing.
    const struct {
        const char* path;
        IoError::Kind kind;
    } cases[] = {
        {"", IoError::Kind::NotFound},
        {"/out/", IoError::Kind::IsAFolder},
        {"/out/..", IoError::Kind::IsAFolder},
        {"/missing/report.jsonl", IoError::Kind::NotFound},
    };
    for (const auto& c : cases) {
        auto w = ReportWriter::open(disk, c.path);
        ASSERT_FALSE(w.ok()) << c.path;
        EXPECT_EQ(w.error().kind, c.kind) << c.path;
    }
    // A folder in the report's place stays; the report fails at the end.
    auto w = ReportWriter::open(disk, "/out/sub");
    // This path reads like a file name, so opening succeeds and the conflict with the folder comes
    // out in finish.
    ASSERT_TRUE(w.ok());
    EXPECT_FALSE(w->finish(doneSummary()).ok());
    EXPECT_EQ(disk.dump("/out"), "d sub/\n");
}

TEST_F(ReportWriterTest, AFullDiskIsTheFirstErrorFromThenOn) {
    disk.setCapacity(100000);
    auto w = ReportWriter::open(disk, "/out/report.jsonl");
    ASSERT_TRUE(w.ok());
    Status st;
    int lines = 0;
    // A line takes 100 bytes with its end, so 1000 lines would fill the disk. The error may come
    // at a later add than the one that crossed the limit, and the bound on lines merely stops a
    // loop that meets no error.
    while (st.ok() && lines < 100000) {
        st = w->add(std::string(99, 'x'));
        ++lines;
    }
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().kind, IoError::Kind::NoSpace);
    const Status again = w->add("{}");
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().kind, IoError::Kind::NoSpace);
    // finish returns the stored error too, so a caller that ignored the results of add still
    // learns of the failure.
    const Status finished = w->finish(doneSummary());
    ASSERT_FALSE(finished.ok());
    EXPECT_EQ(finished.error().kind, IoError::Kind::NoSpace);
    EXPECT_FALSE(disk.has("/out/report.jsonl"));
    EXPECT_EQ(reportFailureText("/out/report.jsonl", finished.error()),
              "cannot write the report /out/report.jsonl: No space left on device");
}

// Every disk operation of a report fails once in turn: the report is then
// either whole at its path or not there, and an earlier one stays until
// then; the caller is told of every failure.
TEST_F(ReportWriterTest, EveryFaultLeavesTheOldReportOrTheWholeNewOne) {
    const std::string old = "old report\n";
    std::string whole;
    for (int i = 0; i < 3000; ++i) whole += R"({"type":"row","row":)" + std::to_string(i) + "}\n";
    for (IoError::Kind kind : {IoError::Kind::IoFailure, IoError::Kind::NoSpace}) {
        // n is the number of the operation that fails. The loop has no end condition of its own:
        // it stops at the first n beyond the last operation, where no fault was injected and the
        // report must succeed.
        for (int n = 1;; ++n) {
            // A fresh disk for each n, so that one fault's effects cannot hide or cause another's.
            MemoryDisk memory;
            memory.addFile("/out/report.jsonl", old);
            FaultyDisk faulty(memory, FaultPlan::failing(n, kind));
            Status st;
            auto w = ReportWriter::open(faulty, "/out/report.jsonl");
            if (!w.ok()) st = w.error();
            for (size_t from = 0; st.ok() && from < whole.size();) {
                const size_t end = whole.find('\n', from);
                st = w->add(std::string_view(whole).substr(from, end - from));
                // Steps over the line end. The search relies on the text ending with one;
                // otherwise find would return npos for the last line.
                from = end + 1;
            }
            if (st.ok()) st = w->finish(doneSummary());
            // Assigning over w destroys the first writer, so its cleanup has run before the disk
            // is inspected. The replacement opens on the plain memory disk and so uses up no
            // operation of the faulty one.
            if (w.ok()) w = ReportWriter::open(memory, "/out/none");  // drops the first
            const bool injected = !faulty.injected().empty();
            if (injected) {
                EXPECT_FALSE(st.ok()) << "fault " << n;
                if (!st.ok()) {
                    EXPECT_EQ(st.error().kind, kind) << "fault " << n;
                }
            } else {
                EXPECT_TRUE(st.ok()) << "no fault at " << n;
            }
            const std::string now = memory.contents("/out/report.jsonl");
            EXPECT_TRUE(now == old || now == whole + kSummary) << "fault " << n;
            // Ties the file to the status in both directions: the old report remains exactly when
            // the caller was told of a failure.
            EXPECT_EQ(now == old, !st.ok()) << "fault " << n;
            EXPECT_EQ(memory.dump("/out"), "f report.jsonl\n") << "fault " << n;
            if (!injected) {
                // The folder, the file, two blocks of lines and the placing.
                EXPECT_GE(n, 5);
                break;
            }
            ASSERT_LT(n, 100) << "a fault loop that does not end";
        }
    }
}

TEST(ReportWriterOnRealDisk, PlacesTheFileAndLeavesNoTemporaryOne) {
    TempFolder dir;
    RealDisk disk;
    const std::string path = dir / "report.jsonl";
    {
        auto dropped = ReportWriter::open(disk, path);
        ASSERT_TRUE(dropped.ok());
        ASSERT_TRUE(dropped->add("{}").ok());
    }
    // The dropped writer must leave the real folder empty.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    auto w = ReportWriter::open(disk, path);
    ASSERT_TRUE(w.ok());
    ASSERT_TRUE(w->add(R"({"type":"run"})").ok());
    ASSERT_TRUE(w->finish(doneSummary()).ok());
    // Binary mode keeps the bytes as they are, with no translation of line ends.
    std::ifstream in(path, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "{\"type\":\"run\"}\n" + kSummary);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"report.jsonl"});
}

}  // namespace
}  // namespace qm::testing
