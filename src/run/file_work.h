#pragma once
// The heavy part of one file, which may run on any thread: the bytes of a
// source transformed or copied into a new temporary file in the target's
// folder. It shows nothing and changes no session state; the run's own thread
// makes the result visible (rename, counters, captions, log) in walk order.
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/disk.h"

namespace qm {

class Engine;
class ScanMonitor;
class ThreadShare;

struct FileWork {
    enum class Kind { Transform, Copy };
    Kind kind = Kind::Copy;
    std::string source;        // full path of the source file
    FileInfo info;             // as listed: size, time and mode
    std::string targetFolder;  // the temporary file goes here
    // A file above the chunking threshold is scanned in chunks on up to this
    // many threads, the one doing the work included; with a share, the threads
    // beyond that one are borrowed from it.
    int threads = 1;
    ThreadShare* share = nullptr;

    // What the work found.
    std::string tempPath;  // the complete output, when it succeeded
    uint64_t hits = 0;
    bool stopped = false;  // the stop check said so; nothing is left behind
    bool failed = false;   // cause says why; nothing is left behind
    bool diskFull = false;
    std::string cause;

    // Progress, read by the run's thread while the work runs elsewhere.
    std::atomic<uint64_t> position{0};
    std::atomic<uint64_t> liveHits{0};
    std::atomic<bool> done{false};

    bool succeeded() const { return !stopped && !failed; }
};

// Does the work; monitor is asked between pieces (and may stop it).
void performWork(Disk& disk, const Engine& engine, FileWork& work, ScanMonitor& monitor);

// Removes the temporary output of a work that will not be made visible.
void discardWork(Disk& disk, FileWork& work);

}  // namespace qm
