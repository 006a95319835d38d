// The leak check after a run and on its own: the forms a listed text survives
// in, a clean copy, a target changed by hand, files missing from the target.
#include "run/leak_check.h"

#include "run_fixture.h"
#include "ui/main/go_button.h"

namespace qm::testing {
namespace {

class LeakCheckTest : public RunFixture {
  protected:
    LeakCheckTest() {
        useRows({{"Jan de Vries", "Person A"}, {"Zoë", "Person B"}});
        mark({".txt"});
    }
    // The notices that name findings, in order.
    std::vector<std::string> leaks() const {
        std::vector<std::string> out;
        for (const std::string& n : view.notices)
            if (n.rfind("LEAK ", 0) == 0) out.push_back(n);
        return out;
    }
};

TEST_F(LeakCheckTest, ACleanCopyHasNoFinding) {
    s.startUp.proofs.verify = true;
    disk.addFile("/src/a.txt", "Jan de Vries en Zoë");
    disk.addFile("/src/sub/b.txt", "Zoë");
    disk.addFile("/src/c.bin", "nothing listed");
    EXPECT_EQ(run("/src", "/out"), RunOutcome::Completed);
    EXPECT_EQ(leaks(), std::vector<std::string>{});
    EXPECT_EQ(s.run->N_Leaks, 0u);
}

TEST_F(LeakCheckTest, EveryFormIsFoundOnce) {
    s.startUp.proofs.verify = true;
    s.workerThreads = 4;  // the files are searched side by side
    // Unmarked files are copied as they are: each holds the names in one form.
    const std::string utf16le("Z\0o\0\xEB\0", 6), utf16be("\0Z\0o\0\xEB", 6);
    const struct {
        const char* name;
        std::string bytes;
        const char* finding;
    } cases[] = {
        {"exact.bin", "x Jan de Vries", "LEAK exact.bin: row 1 at byte 2 (exact)"},
        {"case.bin", "JAN DE VRIES", "LEAK case.bin: row 1 at byte 0 (case)"},
        {"upper.bin", "ZOË", "LEAK upper.bin: row 2 at byte 0 (case)"},
        {"le.bin", utf16le, "LEAK le.bin: row 2 at byte 0 (utf16le)"},
        {"be.bin", utf16be, "LEAK be.bin: row 2 at byte 0 (utf16be)"},
        {"ansi.bin", "Zo\xEB", "LEAK ansi.bin: row 2 at byte 0 (cp1252)"},
        {"nfd.bin", "Zoe\xCC\x88", "LEAK nfd.bin: row 2 at byte 0 (nfd)"},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        disk.addFile(std::string("/src/") + c.name, c.bytes);
        expected.push_back(c.finding);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(run("/src", "/out"), RunOutcome::CompletedWithLeaks);
    std::vector<std::string> got = leaks();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(exitStatusFor(RunOutcome::CompletedWithLeaks), 5);
}

TEST_F(LeakCheckTest, AFailedFileIsMissingFromTheTarget) {
    s.startUp.proofs.verify = true;
    disk.addFile("/src/a.txt", "Jan de Vries");
    disk.addFile("/src/b.txt", "Zoë");
    disk.addFile("/out/b.txt/in-the-way", "");
    EXPECT_EQ(run("/src", "/out"), RunOutcome::CompletedWithFailures);  // 1 stays as it is
    EXPECT_EQ(leaks(), std::vector<std::string>{"LEAK b.txt: missing from the target"});
}

TEST_F(LeakCheckTest, OnItsOwnItChecksATargetChangedByHand) {
    disk.addFile("/src/a.txt", "Jan de Vries");
    disk.addFile("/src/b.txt", "Zoë");
    disk.addFile("/src/Quillmask.txt", "Zoë");  // left out by the rules: not missed
    disk.addFile("/src/c.bin", "copy");
    ASSERT_EQ(run("/src", "/out"), RunOutcome::Completed);
    ASSERT_EQ(disk.contents("/out/a.txt"), "Person A");
    disk.rewriteFile("/out/a.txt", "Person A, born Jan de Vries");
    ASSERT_TRUE(disk.removeFile("/out/c.bin"));

    s.startUp.proofs.verifyOnly = true;
    view = FakeMainView();
    view.attach(s);
    EXPECT_EQ(run("/src", "/out"), RunOutcome::CompletedWithLeaks);
    EXPECT_EQ(leaks(), (std::vector<std::string>{"LEAK a.txt: row 1 at byte 15 (exact)",
                                                 "LEAK c.bin: missing from the target"}));
    EXPECT_EQ(view.history(Label::Files), std::vector<std::string>{}) << "no run was made";
}

}  // namespace
}  // namespace qm::testing
