// OK and Go: the message-box paths, the single-file run and the folder chain.
#include "run/run_driver.h"
#include "ui/main/go_button.h"

#include <functional>
#include <utility>

#include "run/single_file_run.h"
#include "run_fixture.h"

namespace qm::testing {
namespace {

class RunDriverTest : public RunFixture {
  protected:
    // One replacement, Jan to X, so an output file shows directly whether it was handled. Only
    // .txt is marked, which matters where a test uses another extension.
    RunDriverTest() {
        useRows({{"Jan", "X"}});
        mark({".txt"});
    }
};

TEST_F(RunDriverTest, OkArmsTheRun) {
    armRun(s);
    EXPECT_EQ(s.main.StartTime, clock.now());
    EXPECT_EQ(view.controls.goCaption, "GO !");
    EXPECT_TRUE(view.controls.goEnabled);
    // Arming swaps the two buttons: Go becomes available while OK and the fields are locked.
    EXPECT_FALSE(view.controls.okEnabled);
    EXPECT_FALSE(view.controls.fieldsEnabled);
}

TEST_F(RunDriverTest, AMissingOrEmptySourceIsReportedToTheUser) {
    for (const char* source : {"/nothing", ""}) {
        // Clears what the previous source left behind, so that exactly one question is expected.
        // Assigning keeps the object's address, which the session's view pointer relies on.
        view = FakeMainView();
        EXPECT_EQ(run(source, "/out"), RunOutcome::SourceMissing);
        ASSERT_EQ(view.questions.size(), 1u);
        EXPECT_EQ(view.questions[0].text, std::string(source) + "\r\nSource folder doesn't exist.");
        EXPECT_EQ(view.controls.sourceColour, Colour::Red);
        // A refused source undoes the arming: the caption goes back, and OK and the fields can be
        // used again.
        EXPECT_EQ(view.controls.goCaption, ">----------->");
        EXPECT_TRUE(view.controls.okEnabled);
        EXPECT_TRUE(view.controls.fieldsEnabled);
        EXPECT_FALSE(view.controls.busyPointer);
        EXPECT_EQ(view.focused, std::vector<Field>{Field::Source});
    }
    // The missing target was not created, so a bad source ends the run before it touches the disk.
    EXPECT_FALSE(disk.has("/out"));
}

TEST_F(RunDriverTest, AMissingSourceUnattendedIsANoticeNotAQuestion) {
    // Switches to unattended mode, where the same message arrives as a notice that waits for no
    // answer. The source field also keeps its black colour here, unlike the red of the attended
    // case.
    s.startUp.CommandLine_SET = true;
    EXPECT_EQ(run("/nothing", "/out"), RunOutcome::SourceMissing);
    EXPECT_TRUE(view.questions.empty());
    EXPECT_EQ(view.notices, std::vector<std::string>{"/nothing\r\nSource folder doesn't exist."});
    EXPECT_EQ(view.controls.sourceColour, Colour::Black);
}

TEST_F(RunDriverTest, AMissingTargetIsOfferedForCreation) {
    disk.addFile("/src/a.txt", "Jan");
    // Answers are queued ahead, so this must come before the run that asks the question.
    view.answerNext(Answer::No);
    EXPECT_EQ(run("/src", "/a/b/c"), RunOutcome::TargetDeclined);
    ASSERT_EQ(view.questions.size(), 1u);
    EXPECT_EQ(view.questions[0].text, "Target folder doesn't exist. Create?");
    EXPECT_EQ(view.questions[0].buttons, Buttons::YesNo);
    EXPECT_EQ(view.controls.goCaption, "GO !");  // pressing Go again asks again
    EXPECT_TRUE(view.controls.goEnabled);
    EXPECT_EQ(view.focused, std::vector<Field>{Field::Target});
    EXPECT_FALSE(disk.has("/a"));

    view.answerNext(Answer::Yes);
    // Declining left the run armed, so Go is pressed again without OK. This time the answer is
    // Yes, and the missing folders /a, /a/b and /a/b/c are made before the file is written.
    EXPECT_EQ(cmdGo_Click(s), RunOutcome::Completed);
    EXPECT_EQ(disk.contents("/a/b/c/a.txt"), "X");
}

TEST_F(RunDriverTest, ATargetThatCannotBeCreatedIsReported) {
    disk.addFile("/src/a.txt", "Jan");
    disk.addFile("/file", "in the way");
    EXPECT_EQ(run("/src", "/file/sub"), RunOutcome::TargetNotCreated);
    // The first question offers to create the folder; the second reports that it failed, because
    // /file is a file and can hold no folder. Unlike a declined offer, this failure disarms Go.
    ASSERT_EQ(view.questions.size(), 2u);
    EXPECT_EQ(view.questions[1].text, "/file/sub\r\nCan't create target folder.");
    EXPECT_TRUE(view.controls.okEnabled);
    EXPECT_FALSE(view.controls.goEnabled);

    s.startUp.CommandLine_SET = true;  // unattended: the same text as a notice
    view = FakeMainView();
    // With an empty target the message starts with a bare line break, since the path is put in
    // front of the text unchanged.
    EXPECT_EQ(run("/src", ""), RunOutcome::TargetNotCreated);
    EXPECT_TRUE(view.questions.empty());
    EXPECT_EQ(view.notices, std::vector<std::string>{"\r\nCan't create target folder."});
}

TEST_F(RunDriverTest, CreateFolderChainMakesEveryMissingParent) {
    disk.addFolder("/a");
    // The result is the path when the folder exists at the end, whether it was made now or before,
    // and an empty string on failure. A file in the way and an empty path both count as failures.
    EXPECT_EQ(Create_FolderChain(s.disk(), s.io.paths, "/a/b/c"), "/a/b/c");
    EXPECT_EQ(disk.stat("/a/b").kind, FileKind::Folder);
    EXPECT_EQ(disk.stat("/a/b/c").kind, FileKind::Folder);
    EXPECT_EQ(Create_FolderChain(s.disk(), s.io.paths, "/a/b/c"), "/a/b/c");  // already there
    disk.addFile("/f", "");
    EXPECT_EQ(Create_FolderChain(s.disk(), s.io.paths, "/f/x"), "");
    EXPECT_EQ(Create_FolderChain(s.disk(), s.io.paths, ""), "");
}

TEST_F(RunDriverTest, ParentFolderNames) {
    // A root keeps its separator, so the parent of /a is / and that of C:\a is C:\. A root itself
    // or a bare name has no parent and gives an empty string, and a trailing separator is ignored:
    // /a/b/ gives /a.
    const struct {
        const char* path;
        char sep;
        const char* parent;
    } cases[] = {
        {"/a/b", '/', "/a"},         {"/a", '/', "/"},        {"/", '/', ""},
        {"a/b", '/', "a"},           {"a", '/', ""},          {"/a/b/", '/', "/a"},
        {"C:\\a\\b", '\\', "C:\\a"}, {"C:\\a", '\\', "C:\\"}, {"C:\\", '\\', ""},
    };
    for (const auto& c : cases) EXPECT_EQ(parentFolderName(c.path, c.sep), c.parent) << c.path;
}

TEST_F(RunDriverTest, ASourceFileTakesTheSingleFileRun) {
    disk.addFile("/in/report.doc", "Jan and Jan");
    disk.addFile("/res/old.doc", "old");
    logging(true);
    EXPECT_EQ(run("/in/report.doc", "/res/old.doc"), RunOutcome::Completed);
    EXPECT_EQ(disk.contents("/res/old.doc"), "X and X");  // replaced; no extension filter
    EXPECT_EQ(disk.dump("/res"), "f old.doc\n");
    EXPECT_EQ(view.label(Label::TotalFiles), "Scanned: 1 ");
    EXPECT_EQ(view.label(Label::Percentage), "Hits: 2\r\nDone !");
    EXPECT_EQ(view.label(Label::Tijd), "0 min 0 sec");
    EXPECT_EQ(s.run->N_Files_Done.value(), 1);
    // The 11 bytes are the length of "Jan and Jan", the source, and not the 7 of the result.
    EXPECT_EQ(s.run->Bytes_Total.value(), 11);
    EXPECT_EQ(s.run->Bytes_Done, 0);
    // Go stays armed; the fields and OK stay disabled; no statistics are logged.
    EXPECT_EQ(view.controls.goCaption, "GO !");
    EXPECT_FALSE(view.controls.okEnabled);
    EXPECT_FALSE(view.controls.loggingBoxEnabled);
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              "-------------------------14-11-2023-------------------------",
                              "/in/report.doc",
                              "/in/report.doc  ----  Hits: 2",
                          }));

    // A second run counts its own hits.
    EXPECT_EQ(cmdGo_Click(s), RunOutcome::Completed);
    // The source is unchanged, so it gives 2 hits again; a counter carried over from the first run
    // would show 4.
    EXPECT_EQ(view.label(Label::Percentage), "Hits: 2\r\nDone !");
    EXPECT_EQ(s.run->N_Hits.value(), 2);
}

TEST_F(RunDriverTest, ASingleFileInPlaceAndADeclinedFile) {
    disk.addFile("/in/a.txt", "Jan");
    // Source and target are the same path. The file must be replaced by its result, with no second
    // file left in the folder.
    EXPECT_EQ(run("/in/a.txt", "/in/a.txt"), RunOutcome::Completed);
    EXPECT_EQ(disk.dump("/in"), "f a.txt\n");
    EXPECT_EQ(disk.contents("/in/a.txt"), "X");

    disk.addFile("/in/Quillmask.log", "Jan");
    // The file contains Jan but is declined: it is not copied and no hits are counted, yet the run
    // still ends as Completed and not as a failure.
    EXPECT_EQ(run("/in/Quillmask.log", "/in/copy.log"), RunOutcome::Completed);
    EXPECT_FALSE(disk.has("/in/copy.log"));
    EXPECT_EQ(view.label(Label::Percentage), "Hits: 0\r\nDone !");
}

TEST_F(RunDriverTest, ASingleFileIntoAFolderIsAFailureNotALoss) {
    disk.addFile("/in/a.txt", "Jan");
    disk.addFile("/res/a.txt/keep", "k");  // the target names a folder
    // The folder in the target's place survives with its contents, and the run reports the failure
    // through its outcome and a message.
    EXPECT_EQ(run("/in/a.txt", "/res/a.txt"), RunOutcome::CompletedWithFailures);
    EXPECT_EQ(disk.dump("/res"), "d a.txt/\nf a.txt/keep\n");
    ASSERT_EQ(view.questions.size(), 1u);
    // rfind with position 0 matches at the start of the text and nowhere else, so the system's own
    // wording after the path is left open.
    EXPECT_EQ(view.questions[0].text.rfind("1 file could not be handled:\r\n/res/a.txt: ", 0), 0u);
}

// The run's time is what the monotonic clock measured, whatever the time of
// day and the system clock did meanwhile.
TEST_F(RunDriverTest, TheElapsedTimeIsMeasuredOnTheMonotonicClock) {
    constexpr int64_t kSecond = FakeClock::kSecond;
    // In these cases the time of day and the monotonic clock are moved separately, so a result
    // taken from the wrong one is off. Over midnight, seconds since the start of the day go from
    // 86390 to 5, yet 15 must be shown.
    const struct {
        const char* name;
        LocalTime startsAt;
        std::function<void(FakeClock&)> duringTheRun;
        std::string shown;
    } cases[] = {
        {"over midnight",
         {2026, 12, 18, 23, 59, 50},
         [](FakeClock& c) {
             c.setLocal({2026, 12, 19, 0, 0, 5});
             c.advanceSteady(15 * kSecond);
         },
         "0 min 15 sec"},
        {"the system clock set back an hour",
         {2026, 3, 29, 10, 0, 0},
         [](FakeClock& c) {
             c.advance(-3600);
             c.advanceSteady(75 * kSecond);
         },
         "1 min 15 sec"},
        {"the system clock set on a day",
         {2026, 3, 29, 10, 0, 0},
         [](FakeClock& c) {
             c.advance(24 * 3600);
             // One unit short of a full second shows 0 sec, because parts of a second are cut off
             // and not rounded.
             c.advanceSteady(kSecond - 1);
         },
         "0 min 0 sec"},
        {"an hour and a half second",
         {2026, 1, 1, 12, 0, 0},
         [](FakeClock& c) {
             c.advance(3601);
             // 3601.5 seconds show as 60 min 1 sec: minutes run on past 59 without turning into
             // hours, and the half second is dropped.
             c.advanceSteady(3601 * kSecond + kSecond / 2);
         },
         "60 min 1 sec"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from an empty disk, so neither the output nor the log of the previous case can be
        // mistaken for this one's.
        disk = MemoryDisk();
        disk.addFolder("/data");
        disk.addFile("/src/a.txt", "Jan");
        s.main.sourcePath = "/src";
        s.main.targetPath = "/out";
        logging(true);
        // Set before arming, because arming records the start time from this clock.
        clock.setLocal(c.startsAt);
        armRun(s);
        // The view's first yield happens during the run: the clocks move there.
        struct ClockMovingView : FakeMainView {
            std::function<void()> once;
            void yield() override {
                FakeMainView::yield();
                // The function is emptied before it is called, so later yields in the same run do
                // not move the clocks a second time.
                if (once) std::exchange(once, nullptr)();
            }
        } v;
        v.once = [&] { c.duringTheRun(clock); };
        v.attach(s);
        // The session now points at a view that lives for this pass of the loop. It has to be set
        // back to the fixture's view before v goes out of scope, or the pointer would dangle.
        s.io.view = &v;
        EXPECT_EQ(cmdGo_Click(s), RunOutcome::Completed);
        EXPECT_EQ(v.label(Label::Tijd), c.shown);
        // The elapsed time is written twice, to the label and as the log's last line, and both
        // must show the same value.
        EXPECT_EQ(logLines().back(), "Verstreken tijd: " + c.shown);
        s.io.view = &view;
    }
}

}  // namespace
}  // namespace qm::testing
