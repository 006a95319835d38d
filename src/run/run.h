#pragma once
// A run: one Go, from the source's check to the statistics. It owns what it
// counts (hits, files, bytes, failures, notes, the progress bar) and its stop
// flag, and is given everything else: what to do (RunRequest), where the
// program keeps its files (RunPlace), the disk, the clock, the engine and a
// view for captions, progress and questions.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/file_time.h"
#include "platform/path_style.h"
#include "run/counters.h"
#include "run/progress_bar.h"
#include "run/run_view.h"
#include "run/shard.h"

namespace qm {

class Disk;
class Clock;
class Engine;
class EngineOnDemand;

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

// What a run proves of its copy, asked for on the command line; all off
// unless asked for.
struct ProofOptions {
    std::string reportPath;   // --report: the run report, JSON Lines
    bool dryRun = false;      // --dry-run: nothing is written but the report
    bool verify = false;      // --verify: the target is searched for the list's texts
    bool verifyOnly = false;  // --verify-only: no run, the check alone
};

class RunReport;

// What the run is asked to do.
struct RunRequest {
    std::string source;                      // Text1(0): a file or a folder
    std::string target;                      // Text1(2)
    std::vector<ExtensionEntry> extensions;  // files whose key is marked are transformed
    // Worker threads: for the files of a folder run and for the chunks of a
    // large file; 1 runs everything on the run's own thread.
    int threads = 1;
    bool logging = false;     // lines go to the run log
    bool unattended = false;  // message boxes go to the log and the notice
    std::string logStatus;    // the hit caption's second line while files are made
    FileTime armedAt;         // files changed at or after it are left alone
    std::string listFile;     // for the log's summary
    std::string initFile;     // for the log's summary
    ProofOptions proofs;
    Shard shard;  // the part of the files this run makes (--shard I/N)
    // --rename-paths: the list applied to each folder and file name below the
    // target root too (not in place).
    bool renamePaths = false;
};

// Where the program keeps its files, and how it names paths.
struct RunPlace {
    std::string dataFolder;                 // Init.dat, temp.dat
    std::string programName = "quillmask";  // base name for the own-name rules
    PathStyle paths = kHostPaths;
    std::string logFolder;  // Quillmask.log; the data folder when empty
};

struct Run {
    Run(RunRequest request, RunPlace place, Disk& disk, Clock& clock, const Engine& engine,
        RunView& view)
        : request(std::move(request)),
          place(std::move(place)),
          disk_(disk),
          clock_(clock),
          engine_(engine),
          view_(view) {
        Log_SET = this->request.logging;
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    const RunRequest request;
    const RunPlace place;
    Disk& disk() const { return disk_; }
    Clock& clock() const { return clock_; }
    const Engine& engine() const { return engine_; }
    RunView& view() const { return view_; }

    // The run report, when one is asked for: given by the caller, which
    // opens and finishes it.
    RunReport* report = nullptr;
    // The engine of the list written in Windows-1252, for marked files that
    // are no valid UTF-8; none when the list reads the same in both.
    // Compiled when the first such file is met.
    const EngineOnDemand* windows1252 = nullptr;

    // The one stop of a run: Exit, a stop signal, or a condition that ends the
    // program (a full disk, "Errors occurred."). Checked between steps; the
    // files made so far stay complete.
    void stop() { stopped_ = true; }
    bool stopped() const { return stopped_; }
    // A full disk or "Errors occurred." ended the run (not Exit).
    void stopFatally() {
        fatalCondition = true;
        stopped_ = true;
    }
    // After a stop, while the files that workers had put in place already are
    // made visible: their log lines are still written, so that the log names
    // every file that was made.
    bool committingPlaced = false;

    // What the run counts and shows.
    bool Log_SET = false;
    // Counted at 64 bits: a tree of 40,000 files says so.
    Counter64 Hits_Per_File;
    Counter64 N_Hits;
    Counter64 N_Files_Done;
    Counter64 N_Files_Skipped;
    Counter64 N_Files_Made;  // target files put into place
    uint64_t N_Leaks = 0;    // findings of the leak check
    // With --verify: the files the run was to make, relative to the source
    // (transformed, copied, or failed: a failed file is missing in the target).
    std::set<std::string> expectedInTarget;
    ByteTotal Bytes_Total;   // the log reports its full() sum
    int64_t Bytes_Done = 0;  // always a value Bytes_Total held
    int64_t BytePos = 0;
    bool ProgressRange_SET = false;
    int16_t Progress_Exponent = 0;
    ProgressBar ProgressBar1;
    bool fatalCondition = false;

    // Files that failed, in walk order (the first kFailuresKept).
    std::vector<RunFailure> failures;
    int32_t N_Failures = 0;
    // Files with other names that still hold the original bytes.
    std::vector<RunFailure> notes;
    int32_t N_Notes = 0;

  private:
    Disk& disk_;
    Clock& clock_;
    const Engine& engine_;
    RunView& view_;
    bool stopped_ = false;
};

}  // namespace qm
