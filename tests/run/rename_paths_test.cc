// --rename-paths: the list applied to the names below the target root, two
// names made one failing the second, names that can't be, and a report that
// names each renamed path by its new name only.
#include "run_fixture.h"
#include "ui/main/go_button.h"

namespace qm::testing {
namespace {

class RenamePathsTest : public RunFixture {
  protected:
    RenamePathsTest() {
        useRows({{"Jan de Vries", "Person A"},
                 {"Piet", "Person B"},
                 {"Person B", "B"},
                 {"Gone", ""},
                 {"Slash", "a/b"}});
        mark({".txt"});
        s.startUp.renamePaths = true;
    }
};

TEST_F(RenamePathsTest, NamesBelowTheTargetRootAreTransformedToo) {
    disk.addFile("/Jan de Vries/Piet/letter Jan de Vries.txt", "Piet");
    disk.addFile("/Jan de Vries/Piet/notes.bin", "raw");
    disk.addFolder("/Jan de Vries/empty Piet");
    ASSERT_EQ(run("/Jan de Vries", "/out Jan de Vries"), RunOutcome::Completed);
    // The roots keep their names: the user named them.
    EXPECT_EQ(disk.dump("/out Jan de Vries"),
              "d Person B/\nf Person B/letter Person A.txt\nf Person B/notes.bin\n"
              "d empty Person B/\n");
    EXPECT_EQ(disk.contents("/out Jan de Vries/Person B/letter Person A.txt"), "Person B");
}

TEST_F(RenamePathsTest, NamesThatCannotBeFailAndNeverOverwrite) {
    // In walk order (the bytes of the names): B.txt keeps its name, then
    // "Person B.txt" would become B.txt too and fails, and Piet.txt takes the
    // name "Person B.txt", which is free.
    disk.addFile("/src/B.txt", "three");
    disk.addFile("/src/Gone", "four");  // would be empty
    disk.addFile("/src/Person B.txt", "two");
    disk.addFile("/src/Piet.txt", "one");
    disk.addFile("/src/Slash.txt", "five");  // would hold a /
    ASSERT_EQ(run("/src", "/out"), RunOutcome::CompletedWithFailures);
    EXPECT_EQ(disk.dump("/out"), "f B.txt\nf Person B.txt\n");
    EXPECT_EQ(disk.contents("/out/B.txt"), "three");
    EXPECT_EQ(disk.contents("/out/Person B.txt"), "one");
    std::map<std::string, std::string> failed;
    for (const RunFailure& f : s.run->failures) failed[f.path] = f.cause;
    const std::map<std::string, std::string> expected = {
        {"/src/Person B.txt", "its new name is that of another entry of its folder"},
        {"/src/Gone", "its new name would be empty"},
        {"/src/Slash.txt", "its new name would hold a / or a NUL byte"},
    };
    EXPECT_EQ(failed, expected);
}

TEST_F(RenamePathsTest, TheReportNamesRenamedPathsByTheirNewNamesOnly) {
    MemoryDisk reports;
    reports.addFolder("/rep");
    s.io.reportDisk = &reports;
    s.startUp.proofs.reportPath = "/rep/r.jsonl";
    disk.addFile("/src/Jan de Vries/Piet.txt", "Piet");
    disk.addSymlink("/src/Jan de Vries/Piet link", "/src");
    ASSERT_EQ(run("/src", "/out"), RunOutcome::Completed);
    const std::string report = reports.contents("/rep/r.jsonl");
    EXPECT_NE(report.find("\"path\":\"Person A/Person B.txt\""), std::string::npos) << report;
    EXPECT_NE(report.find("\"path\":\"Person A/Person B link\""), std::string::npos) << report;
    EXPECT_EQ(report.find("Jan de Vries"), std::string::npos) << report;
    EXPECT_EQ(report.find("Piet"), std::string::npos) << report;
}

}  // namespace
}  // namespace qm::testing
