#pragma once
// The windows' state: one record for the life of the program, handed to the
// windows' logic and start-up. A run owns its own state (run/run.h). Member
// names are the program's own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/replacement_table.h"
#include "platform/file_time.h"
#include "platform/path_style.h"
#include "run/counters.h"
#include "run/main_view.h"
#include "run/progress_bar.h"
#include "run/run.h"

namespace qm {

class Disk;
class Clock;
class EditorView;
class Engine;

// A check box's value: 0 unchecked, 1 checked, 2 grayed; any other is refused.
class CheckValue {
  public:
    int value() const { return v_; }
    bool set(int64_t v) {
        if (v < 0 || v > 2) return false;
        v_ = int(v);
        return true;
    }
    bool checked() const { return v_ == 1; }

  private:
    int v_ = 0;
};

// What the session is run with: the file layer, the clock, the window, and
// where the program keeps its files.
struct SessionServices {
    Disk* disk = nullptr;
    Clock* clock = nullptr;
    MainView* view = nullptr;
    EditorView* editor = nullptr;           // none without windows
    std::string dataFolder;                 // Init.dat, Quillmask.log, temp.dat
    std::string programName = "quillmask";  // base name for the own-name rules
    PathStyle paths = kHostPaths;
};

struct Session {
    explicit Session(SessionServices services) : io(std::move(services)) {}

    SessionServices io;
    Disk& disk() { return *io.disk; }
    Clock& clock() { return *io.clock; }
    MainView& view() { return *io.view; }

    // Public members, used by the other windows.
    std::string gSeparator;
    uint8_t gJoker = 0;
    bool Beeindigd = false;
    std::string SubstitutieFile;
    bool CommandLine_SET = false;
    bool ReadingInitFile = false;
    int16_t N_Extension_Selected = 0;
    int16_t N_Extension_Total = 0;
    std::string gLocalAppData;
    std::string gCommonFilesLocation;

    // The replacement table.
    ReplacementTable table;

    // The window and the run.
    int16_t Tree_Index = 0;
    FileTime StartTime;
    bool Log_SET = false;
    std::string LogStatus;
    bool InitFile_SET = false;
    std::string gInitFile;
    int16_t StartDelay = 0;

    // Values held by the windows' controls.
    std::string sourcePath;  // Text1(0)
    std::string targetPath;  // Text1(2)
    CheckValue chkLoggen;
    std::vector<ExtensionEntry> extensions;  // lstExtensie
    ReplacementRows rows{ReplacementRow{}};  // the editor's rows, at least one
    ProgressBar ProgressBar1;
    MainControls controls;
    std::string lblExtensions;

    // Worker threads of a run: for the files of a folder run and for the chunks
    // of a large file; 1 runs everything on the run's own thread.
    int workerThreads = 1;

    // The last run (the one under way while Go runs), kept until the next Go:
    // its counters are the statistics shown; Exit stops it.
    std::shared_ptr<const Engine> engine;
    std::unique_ptr<Run> run;
};

}  // namespace qm
