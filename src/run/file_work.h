#pragma once
// The heavy part of one file, which may run on any thread: the bytes of a
// source transformed or copied into a new file in the target's folder and,
// for a folder run, that file put into place; the run's own thread then makes
// the result visible (counters, captions, log, report) in walk order. The
// source is read once, through one handle; it shows nothing and changes no
// state of the run.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/disk.h"

namespace qm {

class Engine;
class EngineOnDemand;
class ScanMonitor;
class ThreadShare;

// The outcome that means a stop, not a failure.
inline bool isStop(const Status& s) {
    return !s && s.error().kind == IoError::Kind::Interrupted;
}
// A failure: not ok and not a stop.
inline bool isFailure(const Status& s) {
    return !s && s.error().kind != IoError::Kind::Interrupted;
}
inline bool isDiskFull(const Status& s) {
    return !s && s.error().kind == IoError::Kind::NoSpace;
}
// The stop as an outcome.
inline IoError stopOutcome() {
    return IoError{IoError::Kind::Interrupted, 0, "stopped"};
}
// A failure with the cause a user reads, keeping the kind of the error behind it.
IoError failureOf(const std::string& action, const IoError& error);
inline IoError failureWith(const std::string& cause) {
    return IoError{IoError::Kind::Other, 0, cause};
}

struct FileWork {
    enum class Kind { Transform, Copy };
    Kind kind = Kind::Copy;
    std::shared_ptr<Folder> sourceFolder;  // holds the source entry
    std::string name;                      // the entry, in both folders
    std::string source;                    // full path of the source file, for messages
    FileInfo info;                         // as the walk saw it: size, time and mode
    std::shared_ptr<Folder> targetFolder;  // the new file is made here
    std::string targetName;                // its name there; empty: the source's name
    // The target is the source: the new file keeps the original's owner,
    // group, mode and extended attributes, and takes its place only while it
    // is still the file that was read.
    bool inPlace = false;
    // A file above the chunking threshold is scanned in chunks on up to this
    // many threads, the one doing the work included; with a share, the threads
    // beyond that one are borrowed from it.
    int threads = 1;
    ThreadShare* share = nullptr;
    bool onWorker = false;  // handed to a worker thread (not done on the run's own)
    bool hashing = false;   // the run report wants the SHA-256 of input and output
    // The engine of the list written in Windows-1252, for a marked file that
    // is no valid UTF-8; none when the list reads the same in both.
    const EngineOnDemand* windows1252 = nullptr;
    // The work puts its output into place as soon as it is complete (with the
    // checks of placeWork), unless stopFlag is set by then: placed holds how
    // that went. Otherwise the output waits for placeWork.
    bool placeWhenDone = false;
    const std::atomic<bool>* stopFlag = nullptr;

    // What the work found.
    std::unique_ptr<NewFile> output;  // the complete output, unplaced, when it succeeded
    FileInfo read;                    // the file that was read, as it was opened
    uint64_t hits = 0;
    std::vector<uint64_t> rowHits;  // per row (0-based), when the engine counts them
    uint64_t bytesOut = 0;
    const char* encoding = "";  // what a transformed file was read as: "utf-8", "utf-16le", ...
    std::string sha256In, sha256Out;  // with hashing
    // How it ended: ok, or the error with the cause a user reads in its what.
    // A stop is the kind Interrupted; either way nothing is left behind.
    Status result;
    // With placeWhenDone, once it succeeded: the placing's outcome, as placeWork gives it.
    std::optional<Status> placed;

    // Progress, read by the run's thread while the work runs elsewhere.
    std::atomic<uint64_t> position{0};
    std::atomic<uint64_t> liveHits{0};
    std::atomic<bool> done{false};

    bool succeeded() const { return result.ok(); }
    bool stopped() const { return isStop(result); }
    // Its output is the target file now.
    bool inPlaceNow() const { return result.ok() && placed && placed->ok(); }
};

// Does the work; monitor is asked between pieces (and may stop it). With
// placeWhenDone the output is placed too: a source that changed while it was
// read is the work's failure, one renamed or replaced after it the placing's.
void performWork(const Engine& engine, FileWork& work, ScanMonitor& monitor);

// Makes the output of a finished work the target entry, after checking that
// the source is still the file that was read. The error's what is the cause a
// user reads; its kind is Changed where the cause is the source's.
Status placeWork(FileWork& work);

// Drops the output of a work that will not be made visible.
void discardWork(FileWork& work);

}  // namespace qm
