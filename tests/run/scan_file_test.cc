// One file through the transformer: the admission rules, the captions, the
// hit counters, the log line, and what is left on disk in each outcome.
#include "run/scan_file.h"

#include "core/engine.h"
#include "run_fixture.h"
#include "ui/main/go_button.h"

namespace qm::testing {
namespace {

// Calls the transformer for single files without the walk or the commits of a whole run, so a test
// must place an output itself to see it.
class ScanFileTest : public RunFixture {
  protected:
    ScanFileTest() {
        // The first matching row wins, not the longest: "abc" is taken by "ab" and becomes "1c",
        // never "2".
        useRows({{"ab", "1"}, {"abc", "2"}});
        // There is no armRun here, so the moment that the changed-since rule compares with is set
        // by hand.
        s.main.StartTime = clock.now();
        disk.addFolder("/out");
        run_ = &newRun(s);
    }
    ScanFileResult scan(const std::string& folder, const std::string& name) {
        return ScanFile(*run_, run_->engine(), name, folder, "/out");
    }
    // Not owned here. A test that changes the logging settings calls newRun again and points this
    // at the new run.
    qm::Run* run_ = nullptr;
};

// The program's own name is matched with regard to case, except for the .exe, which is declined in
// lower case too. A name ending in "cle" is declined and counted, with or without a dot before it,
// but "vehicle.txt" passes because the ending is that of the full name.
TEST_F(ScanFileTest, AdmissionRulesByName) {
    const struct {
        const char* name;
        Admission admission;
    } cases[] = {
        {"Quillmask.log", Admission::Declined},  {"Quillmask.ini", Admission::Declined},
        {"Quillmask.a.b", Admission::Declined},  {"Quillmask", Admission::Admitted},
        {"Quillmasks", Admission::Declined},     {"quillmask.log", Admission::Admitted},
        {"Quillmask2.txt", Admission::Admitted}, {"quillmask.exe", Admission::Declined},
        {"Quillmask.exe", Admission::Declined},  {"Vehicle", Admission::DeclinedCounted},
        {"article", Admission::DeclinedCounted}, {"vehicle.txt", Admission::Admitted},
    };
    FileInfo old;
    old.kind = FileKind::File;
    for (const auto& c : cases)
        EXPECT_EQ(admitFile(*run_, c.name, "/d", old), c.admission) << c.name;
    // Only "Vehicle" and "article" count as skipped; the other declined names leave the counter
    // alone.
    EXPECT_EQ(run_->N_Files_Skipped.value(), 2);
}

TEST_F(ScanFileTest, AdmissionRulesByFolderAndTime) {
    FileInfo old;
    old.kind = FileKind::File;
    // The folder rule ignores case, accepts either kind of slash, and also matches a system folder
    // higher up in the path.
    for (const char* folder : {"/x/recycled", "/Recycler", "/System Volume Information/x",
                               "/old_restore", "C:\\old_RESTORE"})
        EXPECT_EQ(admitFile(*run_, "a.txt", folder, old), Admission::Declined) << folder;
    FileInfo now = old;
    now.mtime = s.main.StartTime;  // changed at the moment of arming counts as changed
    EXPECT_EQ(admitFile(*run_, "a.txt", "/d", now), Admission::Declined);
    // One nanosecond before arming is enough to be admitted. When nsec is 0 the subtraction gives
    // -1, so a second is borrowed and nsec becomes 999,999,999.
    now.mtime.nsec -= 1;
    if (now.mtime.nsec < 0) {
        now.mtime.nsec += 1'000'000'000;
        now.mtime.sec -= 1;
    }
    EXPECT_EQ(admitFile(*run_, "a.txt", "/d", now), Admission::Admitted);
    EXPECT_EQ(run_->N_Files_Skipped.value(), 0);
}

TEST_F(ScanFileTest, ACountedSkipIsLoggedByName) {
    run_->Log_SET = true;
    disk.addFile("/in/Vehicle", "abc");
    EXPECT_EQ(scan("/in", "Vehicle").outcome(), ScanOutcome::Declined);
    EXPECT_EQ(logLines(), std::vector<std::string>{"SKIP Vehicle"});
    EXPECT_EQ(disk.dump("/out"), "");
}

TEST_F(ScanFileTest, TransformsIntoAnUnplacedFileAndSetsTheCaptions) {
    s.main.chkLoggen.set(1);
    s.main.LogStatus = "Logging: enabled";
    // A new run is made after the logging box and status are set, so that it starts with them.
    run_ = &newRun(s);
    run_->N_Files_Done.set(3);
    run_->N_Hits.set(10);
    disk.addFile("/in/a.txt", "abc abx", FileTime{1000, 0}, 0640);
    const ScanFileResult r = scan("/in", "a.txt");
    ASSERT_EQ(r.outcome(), ScanOutcome::Transformed);
    EXPECT_EQ(disk.dump("/out"), "");  // nothing visible until it is placed
    ASSERT_TRUE(placeWork(*r.work).ok());
    EXPECT_EQ(disk.contents("/out/a.txt"), "1c 1x");
    EXPECT_EQ(disk.stat("/out/a.txt").mode, 0640u);
    // The 10 hits set beforehand plus 2 from this file, one in "abc" and one in "abx".
    // Hits_Per_File holds this file's 2 alone.
    EXPECT_EQ(run_->N_Hits.value(), 12);
    EXPECT_EQ(run_->Hits_Per_File.value(), 2);
    EXPECT_EQ(view.history(Label::Files), std::vector<std::string>{"/in/a.txt"});
    // The caption still shows the 3 files done before: scanning a file does not add it to that
    // count.
    EXPECT_EQ(view.label(Label::TotalFiles), "Scanned: 3\r\nSipped: 0");
    EXPECT_EQ(view.label(Label::Percentage), "Hits: 12\r\nLogging: enabled");
    EXPECT_EQ(logLines(), std::vector<std::string>{"/in/a.txt  ----  Hits: 2"});
    EXPECT_EQ(disk.dump("/in"), "f a.txt\n");  // nothing added beside the source
}

TEST_F(ScanFileTest, AnEmptyFileGivesAnEmptyOutputAndTheClosingSteps) {
    run_->Log_SET = true;
    disk.addFile("/in/e.txt", "");
    const ScanFileResult r = scan("/in", "e.txt");
    ASSERT_EQ(r.outcome(), ScanOutcome::Transformed);
    ASSERT_TRUE(placeWork(*r.work).ok());
    EXPECT_EQ(disk.contents("/out/e.txt"), "");
    EXPECT_EQ(logLines(), std::vector<std::string>{"/in/e.txt  ----  Hits: 0"});
}

TEST_F(ScanFileTest, TheRunningHitCaptionCountsOneFewer) {
    disk.addFile("/in/a.txt", std::string(300000, 'x') + "ab" + std::string(300000, 'x') + "ab");
    ASSERT_EQ(scan("/in", "a.txt").outcome(), ScanOutcome::Transformed);
    const auto captions = view.history(Label::Percentage);
    ASSERT_GE(captions.size(), 2u);
    // A running caption lags behind the hit being counted, so "Hits: 0" must appear; the closing
    // caption then gives the full 2.
    EXPECT_NE(std::find(captions.begin(), captions.end(), "Hits: 0\r\n"), captions.end());
    EXPECT_EQ(captions.back(), "Hits: 2\r\n");
}

TEST_F(ScanFileTest, ExitDuringAFileRemovesItsOutput) {
    disk.addFile("/in/a.txt", std::string(1 << 20, 'a'));
    view.exitAtYield(2);  // the first yield is the one after the caption
    EXPECT_EQ(scan("/in", "a.txt").outcome(), ScanOutcome::Stopped);
    EXPECT_EQ(disk.dump("/out"), "");
}

TEST_F(ScanFileTest, AFullDiskIsAFailureAndLeavesNothing) {
    disk.addFile("/in/a.txt", std::string(5000, 'x'));
    // With 100 bytes free the 5000-byte output cannot fit, and what was written of it must be gone
    // afterwards.
    disk.setCapacity(disk.usedBytes() + 100);
    const ScanFileResult r = scan("/in", "a.txt");
    EXPECT_EQ(r.outcome(), ScanOutcome::Failed);
    EXPECT_TRUE(isDiskFull(r.result));
    EXPECT_EQ(disk.dump("/out"), "");
}

TEST_F(ScanFileTest, AVanishedOrUnreadableSourceIsAFailureNeverAnEmptyOutput) {
    EXPECT_EQ(scan("/in", "gone.txt").outcome(), ScanOutcome::Failed);
    disk.addSpecial("/in/fifo");
    const ScanFileResult r = scan("/in", "fifo");
    EXPECT_EQ(r.outcome(), ScanOutcome::Failed);
    // A failure must carry a text saying what went wrong, and neither source may leave an output
    // in the target.
    EXPECT_FALSE(r.result.error().what.empty());
    EXPECT_EQ(disk.dump("/out"), "");
}

}  // namespace
}  // namespace qm::testing
