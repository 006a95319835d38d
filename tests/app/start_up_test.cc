// Start-up: the environment, the command line, the settings file, the
// windows' first state and the unattended run with and without a delay.
#include "app/start_up.h"

#include "run/run_fixture.h"
#include "settings/worker_threads.h"
#include "ui/main/unattended_run.h"
#include "ui/options/options_state.h"
#include "ui/session_settings.h"

namespace qm::testing {
namespace {

// The cases put files on an in-memory disk, pass a command line to startUp and check the mode it
// returns. Where that mode is Unattended, the same s then goes to runUnattended, which does the
// waiting and the copying. The settings file has to be on the disk before startUp is called, and
// the results are read back from the disk, the view and the log.
class StartupTest : public RunFixture {
  protected:
    OptionsState options;

    // With a list of one row that the tests' files do not hold.
    void settingsFile(const std::string& path, const std::string& source,
                      const std::string& target) {
        // The row is split by the same "|" that the sep= line below sets, so the two have to
        // change together.
        disk.addFile("/cfg/names.txt", "Zoe|Q\r\n");
        // The lines go by position first: source, target, then the list's path, with the key=value
        // lines after them.
        disk.addFile(path, source + "\r\n" + target +
                               "\r\n/cfg/names.txt\r\nlog=1\r\nsep=|\r\njok=*\r\n1.txt\r\n");
    }
};

TEST_F(StartupTest, WithoutCommandLineOrSettingsTheUserHasTheWindow) {
    // Emptied first, so that the "|" expected below can only have been set by startUp.
    s.lists.gSeparator.clear();
    EXPECT_EQ(startUp(s, options, {}, ""), StartupMode::Interactive);
    EXPECT_EQ(s.lists.gSeparator, "|");
    EXPECT_EQ(s.lists.gJoker, '*');  // nothing read: as it was
    EXPECT_FALSE(view.controls.goEnabled);
    EXPECT_FALSE(view.bar.visible);
    EXPECT_EQ(s.main.LogStatus, "");
    EXPECT_EQ(view.yields, 0);
}

TEST_F(StartupTest, TheEnvironmentIsRead) {
    // Of two LOCALAPPDATA entries the first counts, of two CommonProgramFiles(x86) entries the
    // last. The latter is kept up to and including its second backslash: "D:\c\d\e" gives "D:\c\",
    // and "C:\one", with only one, gives an empty string. Names match by exact case, so
    // "localappdata" is passed over.
    const struct {
        Environment env;
        const char* localAppData;
        const char* commonFiles;
    } cases[] = {
        {{}, "", ""},
        {{"LOCALAPPDATA=C:\\Users\\u\\AppData\\Local", "LOCALAPPDATA=second"},
         "C:\\Users\\u\\AppData\\Local",
         ""},
        {{"CommonProgramFiles(x86)=C:\\Program Files (x86)\\Common Files"},
         "",
         "C:\\Program Files (x86)\\"},
        {{"CommonProgramFiles(x86)=C:\\one", "localappdata=x"}, "", ""},
        {{"CommonProgramFiles(x86)=C:\\a\\b", "CommonProgramFiles(x86)=D:\\c\\d\\e"},
         "",
         "D:\\c\\"},
    };
    for (const auto& c : cases) {
        // A new session for each case, or a value left by the case before could pass for this
        // one's.
        Session fresh(services());
        Read_LocalAppData(fresh, c.env);
        Read_CommonFilesLocation(fresh, c.env);
        EXPECT_EQ(fresh.startUp.gLocalAppData, c.localAppData);
        EXPECT_EQ(fresh.startUp.gCommonFilesLocation, c.commonFiles);
    }
}

TEST_F(StartupTest, AMissingNamedSettingsFileEndsTheProgram) {
    std::string ended;
    EXPECT_EQ(startUp(s, options, {}, "-if /cfg/none.dat", nullptr, &ended), StartupMode::Ended);
    EXPECT_TRUE(s.Beeindigd);
    EXPECT_EQ(view.closed, 1);
    EXPECT_EQ(logLines(),
              std::vector<std::string>{"Initialisatiebestand bestaat niet: /cfg/none.dat"});
    EXPECT_EQ(ended, "Initialisatiebestand bestaat niet: /cfg/none.dat");  // for the front
}

TEST_F(StartupTest, AnUnattendedStartRunsAtOnceWithoutADelay) {
    disk.addFile("/src/a.txt", "Jan");
    settingsFile("/cfg/run.dat", "/src", "/out");
    ASSERT_EQ(startUp(s, options, {}, "-if /cfg/run.dat -dy 0"), StartupMode::Unattended);
    EXPECT_TRUE(s.startUp.InitFile_SET);
    EXPECT_EQ(runUnattended(s), RunOutcome::Completed);
    EXPECT_EQ(view.history(Label::TotalFiles).front().find("Momentje"), std::string::npos);
    EXPECT_EQ(view.timedYields, 0);
    EXPECT_EQ(disk.contents("/out/a.txt"), "Jan");  // no row hits it
    EXPECT_TRUE(s.Beeindigd);                       // Exit after the run
    EXPECT_EQ(view.closed, 1);
    EXPECT_TRUE(disk.has("/data/Init.dat"));  // OK saved the settings in the data folder
}

TEST_F(StartupTest, AnUnattendedStartWaitsItsDelayFirst) {
    disk.addFile("/src/a.txt", "Jan");
    settingsFile("/cfg/run.dat", "/src", "/out");
    // The delay is measured on this clock, so 1500 ms pass after about 15 readings, whatever the
    // real time.
    clock.setSteadyStep(100'000'000);  // 0.1 s a reading
    // Here -dy comes before -if, the other way round from the other cases: both orders are
    // accepted.
    ASSERT_EQ(startUp(s, options, {}, "-dy 1500 -if /cfg/run.dat"), StartupMode::Unattended);
    EXPECT_EQ(s.startUp.StartDelay, 1500);
    EXPECT_EQ(runUnattended(s), RunOutcome::Completed);
    const auto captions = view.history(Label::TotalFiles);
    // An ASSERT, since the lines below index into captions and would read past the end of a
    // shorter list.
    ASSERT_GE(captions.size(), 3u);
    EXPECT_EQ(captions[0], "Momentje...");
    EXPECT_EQ(captions[1], "Bezig met scannen...");
    // 1500 ms / 100 ms is 15; the margin allows for clock readings made outside the yields.
    EXPECT_GE(view.timedYields, 13);  // about 1.5 s in steps of 0.1 s
    EXPECT_LE(view.timedYields, 16);
}

TEST_F(StartupTest, ExitDuringTheDelayStartsNoRun) {
    disk.addFile("/src/a.txt", "Jan");
    settingsFile("/cfg/run.dat", "/src", "/out");
    clock.setSteadyStep(100'000'000);
    ASSERT_EQ(startUp(s, options, {}, "-if /cfg/run.dat -dy 1000"), StartupMode::Unattended);
    // A full delay of 1000 ms would take about ten yields, so the third falls well inside it.
    view.exitAtYield(3);
    EXPECT_EQ(runUnattended(s), RunOutcome::Ended);
    EXPECT_FALSE(disk.has("/out"));
    EXPECT_FALSE(disk.has("/data/Init.dat"));  // OK was never pressed
    EXPECT_EQ(view.timedYields, 3);            // the wait ends with the Exit
    EXPECT_EQ(view.history(Label::TotalFiles), std::vector<std::string>{"Momentje..."});
}

TEST_F(StartupTest, WorkerThreadsComeFromTheOptionTheEnvironmentOrTheCores) {
    // The second argument wins when it is above zero; 0 stands for no option given and lets the
    // environment decide.
    EXPECT_EQ(workerThreadsFor({"QUILLMASK_JOBS=3"}, 5), 5);
    EXPECT_EQ(workerThreadsFor({"QUILLMASK_JOBS=3"}, 0), 3);
    // The number depends on the machine, so it is only checked to be at least 1 and then serves as
    // the yardstick for the bad values.
    const int cores = workerThreadsFor({}, 0);
    EXPECT_GE(cores, 1);
    // A value must be a whole positive number: "2x" is refused outright, not read as 2, and falls
    // back to the cores.
    for (const char* bad :
         {"QUILLMASK_JOBS=0", "QUILLMASK_JOBS=x", "QUILLMASK_JOBS=2x", "QUILLMASK_JOBS="})
        EXPECT_EQ(workerThreadsFor({bad}, 0), cores) << bad;
}

TEST_F(StartupTest, ADelayWithoutASettingsFileIsNoUnattendedStart) {
    // The delay is still parsed and stored, but without -if nothing waits for it.
    EXPECT_EQ(startUp(s, options, {}, "-dy 500"), StartupMode::Interactive);
    EXPECT_EQ(s.startUp.StartDelay, 500);
    EXPECT_EQ(view.timedYields, 0);
}

}  // namespace
}  // namespace qm::testing
