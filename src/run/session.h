#pragma once
// The session state: one record for the life of the program, handed to every
// operation that needs it. Member names are the program's own.
#include <cstdint>
#include <string>
#include <vector>

#include "core/replacement_table.h"
#include "platform/file_time.h"
#include "platform/path_style.h"
#include "run/counters.h"
#include "run/main_view.h"
#include "run/progress_bar.h"

namespace qm {

class Disk;
class Clock;
class EditorView;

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

struct ExtensionEntry {
    std::string text;  // such as ".txt"
    bool marked = false;
    bool operator==(const ExtensionEntry&) const = default;
};

// A file the run could not read, transform or write.
struct RunFailure {
    std::string path;
    std::string cause;
};

// What the session is run with: the file layer, the clock, the window, and
// where the program keeps its files.
struct SessionServices {
    Disk* disk = nullptr;
    Clock* clock = nullptr;
    MainView* view = nullptr;
    EditorView* editor = nullptr;           // none without windows
    std::string dataFolder;                 // Init.dat, temp.dat
    std::string logFolder;                  // Quillmask.log; the data folder when empty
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
    Counter32 Hits_Per_File;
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
    Counter32 N_Hits;
    Counter16 N_Files_Done;
    Counter16 N_Files_Skipped;
    ByteTotal Bytes_Total;   // the log reports its full() sum
    int64_t Bytes_Done = 0;  // always a value Bytes_Total held
    int64_t BytePos = 0;
    bool ProgressRange_SET = false;
    int16_t Progress_Exponent = 0;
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

    // A full disk or "Errors occurred." ended the run (not Exit).
    bool fatalCondition = false;

    // Files that failed in the last run, in walk order (the first kFailuresKept).
    std::vector<RunFailure> failures;
    int32_t N_Failures = 0;
    // Files of the last run with other names that still hold the original bytes.
    std::vector<RunFailure> notes;
    int32_t N_Notes = 0;
};

}  // namespace qm
