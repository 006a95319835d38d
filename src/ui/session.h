#pragma once
// What the program holds for its life: the services, and the windows' and
// start-up's values, each part held by its owner. A run owns its own state
// (run/run.h). Member names are the program's own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/engine_on_demand.h"
#include "platform/path_style.h"
#include "run/main_view.h"
#include "run/run.h"
#include "ui/main/main_window_state.h"
#include "ui/options/list_options.h"
#include "ui/replacements/editor_state.h"
#include "ui/start_up_state.h"

namespace qm {

class Disk;
class Clock;
class EditorView;
class Engine;

// What the session is run with: the file layer, the clock, the window, and
// where the program keeps its files.
struct SessionServices {
    Disk* disk = nullptr;
    Clock* clock = nullptr;
    MainView* view = nullptr;
    EditorView* editor = nullptr;           // none without windows
    Disk* reportDisk = nullptr;             // the run report's: the real disk in a dry run too
    std::string dataFolder;                 // Init.dat, temp.dat
    std::string programName = "quillmask";  // base name for the own-name rules
    PathStyle paths = kHostPaths;
    std::string logFolder;  // Quillmask.log; the data folder when empty
};

struct Session {
    explicit Session(SessionServices services) : io(std::move(services)) {}

    SessionServices io;
    Disk& disk() { return *io.disk; }
    Clock& clock() { return *io.clock; }
    MainView& view() { return *io.view; }
    Disk& reportDisk() { return io.reportDisk != nullptr ? *io.reportDisk : *io.disk; }

    // Each part is its owner's: the main window's logic, the editor's, the
    // options window's, start-up's.
    MainWindowState main;
    EditorState editor;
    ListOptions lists;
    StartUpState startUp;
    bool Beeindigd = false;  // Exit: the program is ending

    // Worker threads of a run: for the files of a folder run and for the chunks
    // of a large file; 1 runs everything on the run's own thread.
    int workerThreads = 1;

    // The last run (the one under way while Go runs), kept until the next Go:
    // its counters are the statistics shown; Exit stops it.
    std::shared_ptr<const Engine> engine;
    std::unique_ptr<EngineOnDemand> windows1252Engine;  // when the list differs in Windows-1252
    std::unique_ptr<Run> run;
};

}  // namespace qm
