/*
 * Drives gLog directly and compares the exact bytes that reach the in-memory disk. Whether a line
 * is written depends on session state set beforehand: Log_SET must be on and Beeindigd off, and
 * the folder comes from io.logFolder or else io.dataFolder. The fixture's clock supplies the time
 * stamp, so expected lines hold fixed times.
 */
#include "run/run_log.h"
#include "ui/session_messages.h"

#include "run_fixture.h"

namespace qm::testing {
namespace {

class RunLogTest : public RunFixture {};

TEST_F(RunLogTest, WritesOneQuotedTimeStampedLine) {
    s.main.Log_SET = true;
    clock.setLocal({2026, 12, 18, 14, 5, 9});
    gLog(s, "SKIP a.cle");
    gLog(s, "say \"hi\"");
    // Quotes inside the text are neither doubled nor escaped, so the second line ends in two
    // quotes: one from the text, one closing the line.
    EXPECT_EQ(disk.contents("/data/Quillmask.log"),
              "\"14:05:09 SKIP a.cle\"\r\n\"14:05:09 say \"hi\"\"\r\n");
}

TEST_F(RunLogTest, WritesNothingWhileLoggingIsOff) {
    gLog(s, "text");
    EXPECT_FALSE(disk.has("/data/Quillmask.log"));
}

TEST_F(RunLogTest, AnEmptyTextCreatesTheFileAndAddsNothing) {
    s.main.Log_SET = true;
    gLog(s, "");
    EXPECT_TRUE(disk.has("/data/Quillmask.log"));
    EXPECT_EQ(disk.contents("/data/Quillmask.log"), "");
    gLog(s, "a");
    gLog(s, "");
    EXPECT_EQ(disk.contents("/data/Quillmask.log"), "\"22:13:20 a\"\r\n");
}

TEST_F(RunLogTest, ALineIsLostWhileEnding) {
    s.main.Log_SET = true;
    s.Beeindigd = true;
    gLog(s, "text");
    EXPECT_FALSE(disk.has("/data/Quillmask.log"));
}

TEST_F(RunLogTest, AnOwnLogFolderTakesTheLogAndNothingElse) {
    disk.addFolder("/state");
    s.io.logFolder = "/state";
    s.main.Log_SET = true;
    gLog(s, "a");
    EXPECT_EQ(logFilePath(s), "/state/Quillmask.log");
    EXPECT_EQ(disk.contents("/state/Quillmask.log"), "\"22:13:20 a\"\r\n");
    EXPECT_FALSE(disk.has("/data/Quillmask.log"));
    EXPECT_EQ(disk.stat("/state/Quillmask.log").mode, 0600u);

    // A run's own lines go there too.
    disk.addFile("/in/a.txt", "Jan");
    disk.addFolder("/out");
    logging(true);
    ASSERT_EQ(run("/in", "/out"), RunOutcome::Completed);
    // The stamp is one second past the earlier 22:13:20, because run() advances the clock between
    // arming and Go.
    EXPECT_NE(disk.contents("/state/Quillmask.log").find("\"22:13:21 Overgeslagen: 1 bestanden\""),
              std::string::npos);
    EXPECT_FALSE(disk.has("/data/Quillmask.log"));
}

TEST_F(RunLogTest, ALineThatCannotBeWrittenIsLostQuietly) {
    s.main.Log_SET = true;
    s.io.dataFolder = "/no/such/folder";
    gLog(s, "text");  // no crash, nothing to see
    EXPECT_FALSE(disk.has("/no/such/folder/Quillmask.log"));
}

}  // namespace
}  // namespace qm::testing
