// The run report of whole runs on an in-memory disk: a line for every file the
// walk met with its action and reason, sums that agree, hashes of what was
// read and written, no left text, and a summary however the run ended.
#include <nlohmann/json.hpp>

#include "platform/sha256.h"
#include "run_fixture.h"
#include "ui/main/go_button.h"

namespace qm::testing {
namespace {

using nlohmann::json;

// Each test runs the whole program path through run() and then reads the report back as parsed
// JSON, one object for each line.
class RunReportTest : public RunFixture {
  protected:
    RunReportTest() {
        // Order matters: "Jan de Vries" stands before "Jan", since an earlier "Jan" would shadow
        // the longer name and its row would never be hit.
        useRows({{"Jan de Vries", "Person A"}, {"Piet", "Person B"}, {"Jan", "P"}, {"Zoe", "Q"}});
        mark({".txt", ".cle"});
        s.startUp.proofs.reportPath = "/rep/run.jsonl";
        // The report goes to a disk of its own, so it takes no space on the run's disk, where a
        // test limits the capacity, and it survives when a test replaces that disk.
        s.io.reportDisk = &reportDisk;
        reportDisk.addFolder("/rep");
    }

    std::vector<json> report() const {
        std::vector<json> out;
        const std::string text = reportDisk.contents("/rep/run.jsonl");
        size_t from = 0;
        // Only text closed by a line break becomes a record. An unfinished last line leaves from
        // short of the text's end, which the check after the loop catches. A line that is not
        // valid JSON makes parse throw and fails the test.
        for (size_t p = text.find('\n'); p != std::string::npos; p = text.find('\n', from)) {
            out.push_back(json::parse(text.substr(from, p - from)));
            from = p + 1;
        }
        EXPECT_EQ(from, text.size()) << "every line ends in a line break";
        return out;
    }
    static std::vector<json> ofType(const std::vector<json>& lines, const std::string& type) {
        std::vector<json> out;
        // The records are const, so the lookup cannot add a missing key: each line of the report
        // must carry a "type".
        for (const json& j : lines)
            if (j["type"] == type) out.push_back(j);
        return out;
    }

    MemoryDisk reportDisk;
};

TEST_F(RunReportTest, EveryFileTheWalkMetHasItsActionAndReason) {
    disk.addFile("/src/a.txt", "Jan de Vries en Piet");
    disk.addFile("/src/b.bin", "Jan");
    disk.addFile("/src/Quillmask.txt", "Jan");
    // This modification time lies far ahead of the fixture's clock, so the file counts as changed
    // after arming.
    disk.addFile("/src/late.txt", "Jan", FileTime{4'000'000'000, 0});
    disk.addFile("/src/old_restore/c.txt", "Jan");
    // The extension .cle is marked, yet the expected result is a skip: the rule on the name's
    // ending goes before the extension list.
    disk.addFile("/src/x.cle", "Jan");
    disk.addSymlink("/src/link.txt", "/src/a.txt");
    disk.addSpecial("/src/fifo");
    disk.addFile("/src/sub/d.txt", "Piet");
    disk.addFile("/out/sub/d.txt/in-the-way", "");  // a folder where d.txt goes
    ASSERT_EQ(run("/src", "/out"), RunOutcome::CompletedWithFailures);

    std::map<std::string, std::pair<std::string, std::string>> got;  // path: action, reason
    // A record without a "reason" gives an empty string here, which is what the transformed file
    // is expected to have.
    for (const json& f : ofType(report(), "file"))
        got[f["path"]] = {f["action"], f.value("reason", "")};
    const std::map<std::string, std::pair<std::string, std::string>> expected = {
        {"Quillmask.txt", {"skipped", "the program's own name"}},
        {"a.txt", {"transformed", ""}},
        {"b.bin", {"copied", "extension not marked: .bin"}},
        {"fifo", {"skipped", "a special file"}},
        {"late.txt", {"skipped", "changed since the run was armed"}},
        {"link.txt", {"skipped", "a link"}},
        {"x.cle", {"skipped", "name ends in \"cle\""}},
        {"old_restore/c.txt", {"skipped", "in a system folder"}},
        {"sub/d.txt", {"failed", "cannot replace the target: Is a directory"}},
    };
    // Comparing whole maps also fails on a path that is reported but not expected, such as a
    // record for a folder.
    EXPECT_EQ(got, expected);
}

// The expected total is 7. a.txt has 3 hits (rows 1, 2 and 3), b.txt has 3 (row 2 twice, row 4
// once), and d.txt has 1 (row 3). c.bin holds "Jan" too, but its extension is not marked, so it is
// copied with 0 hits. By row that makes 1, 3, 2 and 1.
TEST_F(RunReportTest, TheSumsAgreeAndTheHashesAreThoseOfTheBytes) {
    disk.addFile("/src/a.txt", "Jan de Vries en Piet, Jan");
    disk.addFile("/src/b.txt", "Piet Piet Zoe");
    disk.addFile("/src/c.bin", "Jan");
    disk.addFile("/src/sub/d.txt", std::string(300000, 'x') + "Jan");  // read in blocks
    ASSERT_EQ(run("/src", "/out"), RunOutcome::Completed);
    const std::vector<json> lines = report();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front()["type"], "run");
    EXPECT_EQ(lines.front()["rows"], 4);
    EXPECT_EQ(lines.back()["type"], "summary");

    uint64_t fileHits = 0;
    std::map<std::string, uint64_t> rowsFromFiles;
    for (const json& f : ofType(lines, "file")) {
        fileHits += f["hits"].get<uint64_t>();
        uint64_t perRow = 0;
        // The keys of "rows" are row numbers written as strings, counted from 1. Their counts must
        // add up to the file's own hits, and they are gathered across files for the check against
        // the row records.
        for (const auto& [row, n] : f["rows"].items()) {
            rowsFromFiles[row] += n.get<uint64_t>();
            perRow += n.get<uint64_t>();
        }
        EXPECT_EQ(perRow, f["hits"].get<uint64_t>()) << f.dump();
        const std::string path = f["path"];
        EXPECT_EQ(f["sha256_in"], sha256Hex(disk.contents("/src/" + path))) << path;
        EXPECT_EQ(f["sha256_out"], sha256Hex(disk.contents("/out/" + path))) << path;
        EXPECT_EQ(f["bytes_out"], disk.contents("/out/" + path).size()) << path;
    }
    uint64_t rowHits = 0;
    const std::vector<json> rows = ofType(lines, "row");
    ASSERT_EQ(rows.size(), 4u);  // rows without a hit too
    for (const json& r : rows) {
        rowHits += r["hits"].get<uint64_t>();
        // A row that no file mentioned is created here with 0, so a row record without hits still
        // compares correctly.
        EXPECT_EQ(r["hits"], rowsFromFiles[std::to_string(r["row"].get<int>())]) << r.dump();
    }
    const json& summary = lines.back();
    EXPECT_EQ(fileHits, 7u);
    EXPECT_EQ(rowHits, fileHits);
    EXPECT_EQ(summary["hits"], fileHits);
    EXPECT_EQ(uint64_t(s.run->N_Hits.value()), fileHits);
    EXPECT_EQ(summary["scanned"], 4);
    EXPECT_EQ(summary["transformed"], 3);
    EXPECT_EQ(summary["copied"], 1);
    EXPECT_EQ(summary["outcome"], "done");
    EXPECT_EQ(summary["exit"], 0);
}

TEST_F(RunReportTest, TheListsWarningsComeFirst) {
    useRows({{"Jan", "X"}, {"Jan de Vries", "Y"}, {"Piet", "Z"}, {"Piet", "W"}, {"", "V"}});
    s.editor.lineWarnings = {{7, ReportWarningKind::NoSeparator, 0, "skipped"}};
    disk.addFile("/src/a.txt", "Jan");
    ASSERT_EQ(run("/src", "/out"), RunOutcome::Completed);
    std::vector<std::string> got;
    for (const json& w : ofType(report(), "row_warning"))
        got.push_back(w["kind"].get<std::string>() + " " + std::to_string(w["row"].get<int>()) +
                      " by " + std::to_string(w.value("by", 0)));
    const std::vector<std::string> expected = {"no_separator 7 by 0", "shadowed 2 by 1",
                                               "duplicate 4 by 3", "empty_left 5 by 0"};
    EXPECT_EQ(got, expected);
}

TEST_F(RunReportTest, HoldsNoLeftTextOfTheList) {
    disk.addFile("/src/Jan de Vries.txt", "Jan de Vries en Piet Zoe");
    ASSERT_EQ(run("/src", "/out"), RunOutcome::Completed);
    const std::string text = reportDisk.contents("/rep/run.jsonl");
    ASSERT_FALSE(text.empty());
    // The file's own name is the user's path, not the list's: look past it.
    std::string withoutPath = text;
    // The 16 characters are the length of "Jan de Vries.txt". Only the name with its extension is
    // cut out, so a bare "Jan de Vries" elsewhere in the report would still be found.
    for (size_t p; (p = withoutPath.find("Jan de Vries.txt")) != std::string::npos;)
        withoutPath.erase(p, 16);
    for (const ReplacementRow& row : s.editor.rows)
        EXPECT_EQ(withoutPath.find(row.left), std::string::npos) << row.left;
}

TEST_F(RunReportTest, ARunThatEndsIsStillReportedWithHowItEnded) {
    // Exit during the run: interrupted.
    for (int i = 0; i < 5; ++i) disk.addFile("/src/f" + std::to_string(i) + ".txt", "Jan");
    // The Exit comes at the fourth yield, early enough that fewer than all five files are scanned.
    view.exitAtYield(4);
    EXPECT_EQ(run("/src", "/out"), RunOutcome::Ended);
    std::vector<json> lines = report();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["type"], "summary");
    EXPECT_EQ(lines.back()["outcome"], "interrupted");
    EXPECT_LT(lines.back()["scanned"].get<int>(), 5);

    // A full disk: fatal, the file that met it failed.
    disk = MemoryDisk();
    disk.addFolder("/data");
    disk.addFile("/src/a.txt", std::string(100, 'a'));
    disk.addFile("/src/b.txt", std::string(5000, 'b'));
    disk.addFolder("/out");
    // This leaves 1000 bytes free: the 100 bytes of a.txt fit, the 5000 of b.txt do not.
    disk.setCapacity(disk.usedBytes() + 1000);
    view = FakeMainView();
    view.attach(s);
    // The first half ended the session. The flag is cleared, and the view with its planned Exit
    // replaced, so that only the full disk can end this second run.
    s.Beeindigd = false;
    EXPECT_EQ(run("/src", "/out"), RunOutcome::Ended);
    lines = report();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["outcome"], "fatal");
    EXPECT_EQ(lines.back()["exit"], 4);
    EXPECT_EQ(lines.back()["failed"], 1);
}

TEST_F(RunReportTest, AReportThatCannotBeMadeMakesNoRun) {
    disk.addFile("/src/a.txt", "Jan");
    s.startUp.proofs.reportPath = "/nowhere/run.jsonl";
    EXPECT_EQ(run("/src", "/out"), RunOutcome::ReportRefused);
    // The test never adds /out, so its absence shows that the refusal came before the target
    // folder was made.
    EXPECT_FALSE(disk.has("/out"));
    ASSERT_FALSE(view.questions.empty());
    EXPECT_EQ(view.questions.back().text.rfind("cannot write the report /nowhere/run.jsonl", 0),
              0u);
}

}  // namespace
}  // namespace qm::testing
