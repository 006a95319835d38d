// Folder runs end to end on an in-memory disk: order, extension keys, skips,
// the target inside or equal to the source, links, failures and Exit.
#include <map>

#include "run/folder_walk.h"
#include "run_fixture.h"
#include "ui/main/go_button.h"

namespace qm::testing {
namespace {

// Every case runs with one thread and with several: what a run leaves and
// shows is the same.
class FolderRunTest : public RunFixture, public ::testing::WithParamInterface<int> {
  protected:
    // The replacements differ in length from what they replace, so a wrong splice shows in the
    // output. Only .txt is marked here: a test that wants other keys sets s.lists.extensions
    // itself. GetParam() is the thread count from the instantiation further down.
    FolderRunTest() {
        useRows({{"Jan", "X"}, {"Piet", "Y"}});
        mark({".txt"});
        s.workerThreads = GetParam();
    }
    // Assigns a new disk into the same object, so a pointer to it stays good. The data folder must
    // be put back, because the runs keep their log and settings under /data.
    void resetDisk() {
        disk = MemoryDisk();
        disk.addFolder("/data");
    }
    // Splits at each newline and drops what follows the last one: "a\nb" gives only "a". That
    // suits dump(), which ends each entry with a newline.
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        size_t from = 0;
        for (size_t p = text.find('\n'); p != std::string::npos; p = text.find('\n', from)) {
            out.push_back(text.substr(from, p - from));
            from = p + 1;
        }
        return out;
    }
};

TEST_P(FolderRunTest, VisitsTopFilesThenSubfoldersDepthFirst) {
    disk.addFile("/src/a.txt", "Jan");
    disk.addFile("/src/X/x1.txt", "Piet");
    disk.addFile("/src/X/Y/y1.txt", "Jan Piet");
    disk.addFile("/src/Z/z1.txt", "none");
    logging(true);
    EXPECT_EQ(run("/src", "/out"), RunOutcome::Completed);

    // The dump is sorted by name, capitals before small letters, so a.txt comes last although it
    // is visited first. It shows what was made; the order of the visit can only be read from the
    // log below.
    EXPECT_EQ(disk.dump("/out"),
              "d X/\nd X/Y/\nf X/Y/y1.txt\nf X/x1.txt\nd Z/\n"
              "f Z/z1.txt\nf a.txt\n");
    EXPECT_EQ(disk.contents("/out/X/Y/y1.txt"), "X Y");
    // File lines must come in walk order with several threads too. The totals add up from the
    // sources: hits 1 + 1 + 2 + 0 = 4, and 3 + 4 + 8 + 4 = 19 bytes read. The 19 counts source
    // bytes, since the output is shorter.
    const std::vector<std::string> expected = {
        "-------------------------14-11-2023-------------------------",
        "/src/a.txt  ----  Hits: 1",
        "/src/X/x1.txt  ----  Hits: 1",
        "/src/X/Y/y1.txt  ----  Hits: 2",
        "/src/Z/z1.txt  ----  Hits: 0",
        "  ",
        "Initialisatie-bestand: /data/Init.dat",
        "Substitutie-bestand: ",
        "quillmasked: 4 bestanden",
        "Overgeslagen: 0 bestanden",
        "Vervangingen: 4",
        "Totaal: 19 bytes",
        "Verstreken tijd: 0 min 0 sec",
    };
    EXPECT_EQ(logLines(), expected);
    EXPECT_EQ(view.label(Label::TotalFiles), "Scanned: 4\r\nSkipped: 0");
    EXPECT_EQ(view.label(Label::Percentage), "Hits: 4\r\nDone !");
    EXPECT_EQ(view.label(Label::Tijd), "0 min 0 sec");
    // After a run Go is off and OK is on: the next run has to be armed again with OK.
    EXPECT_EQ(view.controls.goEnabled, false);
    EXPECT_EQ(view.controls.okEnabled, true);
    EXPECT_EQ(view.controls.busyPointer, false);
}

// The key starts at the first dot and includes it, so archive.tar.gz has the key .tar.gz and an
// entry .gz does not match it. A name without a dot has the key ".". Letter case counts, an entry
// that is switched off admits nothing, and a match may stand anywhere in the list.
TEST_P(FolderRunTest, ExtensionKeysAreTheTextAfterTheFirstDot) {
    const struct {
        const char* name;
        std::vector<ExtensionEntry> entries;
        bool transformed;
    } cases[] = {
        {"archive.tar.gz", {{".gz", true}}, false},
        {"archive.tar.gz", {{".tar.gz", true}}, true},
        {"README", {{".", true}}, true},
        {"a.txt", {{".", true}}, false},
        {"a.txt", {{".TXT", true}}, false},
        {"a.txt", {{".txt", false}}, false},
        {"a.txt", {{".htm", false}, {".txt", true}}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(extensionAdmitted(c.entries, c.name), c.transformed) << c.name;
    }
    disk.addFile("/src/archive.tar.gz", "Jan");
    disk.addFile("/src/README", "Jan");
    // Replaces the list from the constructor. README is now unmarked: it still reaches the target,
    // byte for byte, but counts as skipped, so "Skipped" on the label does not mean that a file is
    // missing from the output.
    s.lists.extensions = {{".tar.gz", true}};
    EXPECT_EQ(run("/src", "/out"), RunOutcome::Completed);
    EXPECT_EQ(disk.contents("/out/archive.tar.gz"), "X");
    EXPECT_EQ(disk.contents("/out/README"), "Jan");
    EXPECT_EQ(view.label(Label::TotalFiles), "Scanned: 1\r\nSkipped: 1");
}

// A .bin file is unmarked and therefore copied. The second field of the time is not zero, so a
// copy that kept only the first field would fail here.
TEST_P(FolderRunTest, CopiesKeepTimeAndModeOfTheSource) {
    disk.addFile("/src/data.bin", "raw", FileTime{1234, 567}, 0600);
    ASSERT_EQ(run("/src", "/out"), RunOutcome::Completed);
    const FileInfo info = disk.stat("/out/data.bin");
    EXPECT_EQ(info.mtime, (FileTime{1234, 567}));
    EXPECT_EQ(info.mode, 0600u);
    EXPECT_EQ(disk.contents("/out/data.bin"), "raw");
}

// The word may be just a part of the folder's name, as in "recycled 2019", and the folder may lie
// at any depth. The folder itself is made in the target, its files are not, and the run still
// counts as completed without failures.
TEST_P(FolderRunTest, SystemFoldersAreSkippedButGetEmptyCounterparts) {
    disk.addFile("/src/Photos/recycled 2019/a.txt", "Jan");
    disk.addFile("/src/Photos/keep/b.txt", "Jan");
    disk.addFile("/src/System Volume Information/c.txt", "Jan");
    ASSERT_EQ(run("/src", "/out"), RunOutcome::Completed);
    EXPECT_EQ(disk.dump("/out"),
              "d Photos/\nd Photos/keep/\nf Photos/keep/b.txt\n"
              "d Photos/recycled 2019/\nd System Volume Information/\n");
}

TEST_P(FolderRunTest, FilesTheRulesLeaveOutAreLoggedWithTheirReason) {
    disk.addFile("/src/Quillmask.txt", "Jan");
    // The time lies far beyond the 2023 date of the test clock, so the file counts as changed
    // after the run was armed.
    disk.addFile("/src/late.txt", "Jan", FileTime{4'000'000'000, 0});
    disk.addFile("/src/old_restore/a.txt", "Jan");
    disk.addFile("/src/kept.txt", "Jan");
    logging(true);
    ASSERT_EQ(run("/src", "/out"), RunOutcome::Completed);
    EXPECT_EQ(disk.dump("/out"), "f kept.txt\nd old_restore/\n");
    std::vector<std::string> skips;
    // Searching backwards from position 0 can only match at the start, so this keeps the lines
    // that begin with "SKIP " and no line that merely contains it.
    for (const std::string& l : logLines())
        if (l.rfind("SKIP ", 0) == 0) skips.push_back(l);
    const std::vector<std::string> expected = {
        "SKIP /src/Quillmask.txt: the program's own name",
        "SKIP /src/late.txt: changed since the run was armed",
        "SKIP /src/old_restore/a.txt: in a system folder",
    };
    EXPECT_EQ(skips, expected);
    // Left out, as before: not counted as skipped.
    EXPECT_EQ(view.label(Label::TotalFiles), "Scanned: 4\r\nSkipped: 0");
}

// Here the target's own name holds such a word, not a folder in the source. The files at the top
// still arrive, but sub is only made as an empty folder, and deep below it is not made at all.
TEST_P(FolderRunTest, AWordyTargetWalksOnlyTheTopLevel) {
    disk.addFile("/src/top.txt", "Jan");
    disk.addFile("/src/sub/deep/a.txt", "Jan");
    ASSERT_EQ(run("/src", "/Recycler-out"), RunOutcome::Completed);
    EXPECT_EQ(disk.dump("/Recycler-out"), "d sub/\nf top.txt\n");
}

// A walk that entered its own target would find the files it had just written and mirror them
// again, deeper each time. The target is tried directly under the source and further down, where
// the walk meets it only after other folders.
TEST_P(FolderRunTest, NeverDescendsIntoItsOwnTarget) {
    for (const char* target : {"/a/out", "/a/x/y/out"}) {
        // Without a new disk the first target, /a/out, would be an ordinary source folder for the
        // second pass.
        resetDisk();
        disk.addFile("/a/f.txt", "Jan");
        disk.addFile("/a/x/y/g.txt", "Piet");
        EXPECT_EQ(run("/a", target), RunOutcome::Completed) << target;
        const std::string t = target;
        EXPECT_EQ(disk.contents(t + "/f.txt"), "X");
        EXPECT_EQ(disk.contents(t + "/x/y/g.txt"), "Y");
        // The only trace of the target in its own mirror is an empty folder.
        const std::string mirror = t + (t == "/a/out" ? "/out" : "/x/y/out");
        EXPECT_EQ(disk.stat(mirror).kind, FileKind::Folder);
        EXPECT_EQ(disk.dump(mirror), "");
    }
}

// Source and target paths are the same, so each output takes the place of its own input. The dump
// shows that no extra name stays behind, and keep.bin, which is unmarked, must keep its time.
TEST_P(FolderRunTest, ATargetEqualToTheSourceTransformsInPlace) {
    disk.addFile("/a/f.txt", "Jan");
    disk.addFile("/a/keep.bin", "Jan", FileTime{77, 0});
    disk.addFile("/a/sub/g.txt", "Piet");
    ASSERT_EQ(run("/a", "/a"), RunOutcome::Completed);
    EXPECT_EQ(disk.dump("/a"), "f f.txt\nf keep.bin\nd sub/\nf sub/g.txt\n");
    EXPECT_EQ(disk.contents("/a/f.txt"), "X");
    EXPECT_EQ(disk.contents("/a/sub/g.txt"), "Y");
    EXPECT_EQ(disk.stat("/a/keep.bin").mtime, (FileTime{77, 0}));
}

TEST_P(FolderRunTest, ASourceInsideTheTargetIsNeverWritten) {
    disk.addFile("/t/s/f.txt", "Jan");
    disk.addFile("/t/s/s/g.txt", "Piet");  // its mirror would be the source itself
    EXPECT_EQ(run("/t/s", "/t"), RunOutcome::CompletedWithFailures);
    EXPECT_EQ(disk.contents("/t/s/f.txt"), "Jan");
    EXPECT_EQ(disk.contents("/t/s/s/g.txt"), "Piet");
    EXPECT_EQ(disk.contents("/t/f.txt"), "X");
    ASSERT_EQ(s.run->failures.size(), 1u);
    // The failure names the target side: /t/s/s maps to /t/s, and that is the path that may not be
    // written. Only this folder is refused; f.txt beside it is transformed into /t/f.txt.
    EXPECT_EQ(s.run->failures[0].path, "/t/s");
}

TEST_P(FolderRunTest, LinksAndSpecialFilesAreSkippedAndLogged) {
    disk.addFile("/outside/secret.txt", "Jan");
    disk.addFile("/src/a.txt", "Jan");
    disk.addSymlink("/src/link.txt", "/outside/secret.txt");
    disk.addSymlink("/src/linkdir", "/outside");
    disk.addSpecial("/src/fifo");
    logging(true);
    ASSERT_EQ(run("/src", "/out"), RunOutcome::Completed);
    // Unlike a system folder, a link to a folder leaves no empty counterpart in the target.
    EXPECT_EQ(disk.dump("/out"), "f a.txt\n");
    const auto lines = logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "SKIP /src/link.txt"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "SKIP /src/linkdir"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "SKIP /src/fifo"), lines.end());
    // The link, the linked folder and the fifo count as one each; what lies behind linkdir is
    // neither scanned nor counted. Files left out by the rules, in contrast, count as scanned.
    EXPECT_EQ(view.label(Label::TotalFiles), "Scanned: 1\r\nSkipped: 3");
}

// The two links are treated differently. One that stands where a folder is needed is a failure,
// since writing below it would land in /elsewhere, and the run goes on. One that stands where a
// file is needed is replaced by the new file, and what it pointed to keeps its bytes.
TEST_P(FolderRunTest, ALinkStandingInTheTargetIsNeverFollowed) {
    disk.addFile("/src/sub/a.txt", "Jan");
    disk.addFile("/src/b.txt", "Jan");
    disk.addFolder("/elsewhere");
    disk.addSymlink("/out/sub", "/elsewhere");
    disk.addFile("/elsewhere/keep", "k");
    disk.addSymlink("/out/b.txt", "/elsewhere/keep");
    EXPECT_EQ(run("/src", "/out"), RunOutcome::CompletedWithFailures);
    EXPECT_EQ(disk.dump("/elsewhere"), "f keep\n");
    EXPECT_EQ(disk.contents("/elsewhere/keep"), "k");
    EXPECT_EQ(disk.lstat("/out/b.txt").kind, FileKind::File);  // the link was replaced
    EXPECT_EQ(disk.contents("/out/b.txt"), "X");
    ASSERT_EQ(s.run->failures.size(), 1u);
    EXPECT_EQ(s.run->failures[0].path, "/out/sub");
    EXPECT_EQ(s.run->failures[0].cause, "target folder is a symbolic link");
}

TEST_P(FolderRunTest, AFullDiskEndsTheRunWithoutAPartialFile) {
    disk.addFile("/src/a.txt", std::string(100, 'a'));
    disk.addFile("/src/b.txt", std::string(5000, 'b'));
    disk.addFile("/src/c.txt", "c");
    disk.addFolder("/out");
    // Set after the sources are in place, because they take up space as well. Of the 1000 bytes
    // left, a.txt needs 100 and b.txt 5000. The single byte of c.txt would still fit, but the run
    // has ended at b.txt, so it must not appear.
    disk.setCapacity(disk.usedBytes() + 1000);
    EXPECT_EQ(run("/src", "/out"), RunOutcome::Ended);
    EXPECT_TRUE(s.run->fatalCondition);
    EXPECT_EQ(disk.dump("/out"), "f a.txt\n");
    EXPECT_EQ(view.closed, 1);
    ASSERT_EQ(view.questions.size(), 1u);
    EXPECT_EQ(view.questions[0].text.rfind("/src/b.txt\r\ncannot write", 0), 0u);
}

TEST_P(FolderRunTest, AFolderThatCannotBeListedIsReportedAndTheRunGoesOn) {
    disk.addFile("/src/a.txt", "Jan");
    disk.addSpecial("/out");  // the target is in the way
    // An obstacle at the target's own path stops the run with an outcome of its own. One deeper in
    // the target, like /out/sub in the link test above, is recorded as a failure and the run goes
    // on.
    EXPECT_EQ(run("/src", "/out"), RunOutcome::TargetNotCreated);
    ASSERT_EQ(view.questions.size(), 2u);
    EXPECT_EQ(view.questions[1].text, "/out\r\nCan't create target folder.");
}

TEST_P(FolderRunTest, ProgressRangeFollowsTheTreeSize) {
    const struct {
        size_t bytes;
        int exponent;
        int64_t max;
    } cases[] = {{12345, 1, 1234}, {500, -1, 5000}, {0, -3, 100}};
    // The maximum is the size divided by ten to the power of the exponent, rounded down: 12345
    // with 1 gives 1234, and 500 with -1 gives 5000. An empty tree can't be scaled this way and
    // gets a fixed 100.
    for (const auto& c : cases) {
        Session fresh(services());
        MemoryDisk d;
        fresh.io.disk = &d;
        if (c.bytes > 0)
            d.addFile("/src/f", std::string(c.bytes, 'x'));
        else
            d.addFolder("/src");
        qm::Run& r = newRun(fresh);
        setUpProgressRange(r, *d.openFolder("/src").value(), "/src");
        EXPECT_EQ(r.Progress_Exponent, c.exponent) << c.bytes;
        EXPECT_EQ(r.ProgressBar1.max, c.max) << c.bytes;  // a Max of 0 is refused
    }
}

// Exit at every yield of a run in turn: each target file is absent or whole,
// the files that exist are the first ones of the walk, and no temporary file
// is left anywhere.
TEST_P(FolderRunTest, ExitAtAnyYieldLeavesOnlyWholeFiles) {
    // Mixes transformed and copied files over several folders. The long file has its only hit at
    // the very end, so an output that was cut short can't equal the whole one.
    auto build = [](MemoryDisk& d) {
        d.addFile("/src/a.txt", "Jan Jan");
        d.addFile("/src/b.bin", "Piet");
        d.addFile("/src/X/c.txt", std::string(200000, 'J') + "Jan");
        d.addFile("/src/X/Y/d.txt", "Piet");
        d.addFile("/src/Z/e.bin", "e");
    };
    // The walk order written out by hand: files of a folder first, then its subfolders. It must be
    // kept in step with build, because the check for gaps below relies on it.
    const std::vector<std::string> order = {"/out/a.txt", "/out/b.bin", "/out/X/c.txt",
                                            "/out/X/Y/d.txt", "/out/Z/e.bin"};
    std::map<std::string, std::string> whole;
    resetDisk();
    build(disk);
    logging(true);
    ASSERT_EQ(run("/src", "/out"), RunOutcome::Completed);
    for (const auto& p : order) whole[p] = disk.contents(p);
    const std::vector<std::string> fullTree = lines(disk.dump("/out"));
    const std::string sourceTree = disk.dump("/src");
    // The uninterrupted run sets the bound for the loop: with one thread each n up to this number
    // is reached.
    const int totalYields = view.yields;
    ASSERT_GT(totalYields, 8);

    for (int n = 1; n <= totalYields; ++n) {
        resetDisk();
        build(disk);
        // The session outlives the passes, so what the previous exit left in it and in the view is
        // cleared first. The exit must be planned after this assignment, which would otherwise
        // wipe it out.
        view = FakeMainView();
        view.attach(s);
        s.Beeindigd = false;
        view.exitAtYield(n);
        const RunOutcome outcome = run("/src", "/out");
        // With workers the number of yields varies: a run may end before yield n.
        if (outcome != RunOutcome::Ended) {
            // A run that was not ended must have finished before it reached yield n, and that is
            // allowed only with more than one thread. There is no stopped run to check then, so
            // the pass is skipped.
            EXPECT_LT(view.yields, n) << "exit at yield " << n;
            EXPECT_GT(GetParam(), 1);
            continue;
        }
        bool gap = false;
        int made = 0;
        for (const auto& p : order) {
            if (!disk.has(p)) {
                gap = true;
                continue;
            }
            ++made;
            EXPECT_FALSE(gap) << p << " written after an earlier file was not, yield " << n;
            EXPECT_EQ(disk.contents(p), whole[p]) << p << " at yield " << n;
        }
        // Each folder and file found must also be in the full run's tree, which catches temporary
        // files and stray folders.
        for (const auto& entry : lines(disk.dump("/out")))
            EXPECT_NE(std::find(fullTree.begin(), fullTree.end(), entry), fullTree.end())
                << "stray " << entry << " at yield " << n;
        EXPECT_EQ(disk.dump("/src"), sourceTree);
        // The log says the run was stopped, and how many files it made.
        const auto log = logLines();
        ASSERT_FALSE(log.empty()) << "yield " << n;
        // The number in the log is compared with the files counted on the disk. One file takes the
        // singular; none takes the plural, as in "0 files were made".
        EXPECT_EQ(log.back(), "STOPPED the run was stopped; " + std::to_string(made) +
                                  (made == 1 ? " file was made" : " files were made"))
            << "yield " << n;
    }
}

// One thread must stay among the values: only there is the exit required to take effect at each
// yield. The names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Threads, FolderRunTest, ::testing::Values(1, 3),
                         [](const auto& info) { return "Threads" + std::to_string(info.param); });

}  // namespace
}  // namespace qm::testing

namespace qm::testing {
namespace {

// Kept apart from FolderRunTest, whose constructor fills the list with rows.
class NoRowsTest : public RunFixture {};

// With a user at the window, a list that replaces nothing is asked about
// before anything is made; unattended, start-up refuses it (tests/app).
TEST_F(NoRowsTest, GoWithAListOfNoRowsAsksFirst) {
    mark({".txt"});
    disk.addFile("/src/a.txt", "Jan");
    // The test puts no list at this path; it is set because the question has to name it.
    s.editor.SubstitutieFile = "/lists/empty.txt";
    // No comes first on purpose: it must leave no /out behind, and that could not be checked once
    // the pass with Yes had made the folder.
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        view.questions.clear();
        view.answerNext(answer);
        const RunOutcome outcome = run("/src", "/out");
        ASSERT_FALSE(view.questions.empty());
        EXPECT_EQ(view.questions.front().text,
                  "The replacement list /lists/empty.txt holds no rows: files will be copied "
                  "unchanged. Go on?");
        if (answer == Answer::No) {
            EXPECT_EQ(outcome, RunOutcome::RunDeclined);
            EXPECT_FALSE(disk.has("/out"));
            EXPECT_TRUE(view.controls.okEnabled);
        } else {
            EXPECT_EQ(outcome, RunOutcome::Completed);
            // The file is marked, yet with no rows it arrives with its bytes unchanged, as the
            // question announced.
            EXPECT_EQ(disk.contents("/out/a.txt"), "Jan");
        }
    }
}

}  // namespace
}  // namespace qm::testing
