#pragma once
// The transformation engine: bytes in, bytes out, a hit count and a stop check.
// A compiled table is immutable and may be shared by threads; it is built once
// per run. At every position the lowest-numbered row that matches there wins;
// after a hit, matching goes on right after the bytes it took.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/replacement_table.h"
#include "platform/disk.h"

namespace qm {

// Asked by the engine between pieces of work (at least every kCheckInterval
// input bytes, and once at the end); returns true when the scan must stop.
class ScanMonitor {
public:
    virtual ~ScanMonitor() = default;
    // position: input bytes fully handled so far; hits: replacements so far.
    virtual bool check(uint64_t position, uint64_t hits) = 0;
};

class NoMonitor : public ScanMonitor {
public:
    bool check(uint64_t, uint64_t) override { return false; }
};

enum class ScanStatus { Completed, Stopped, ReadFailed, WriteFailed };

struct ScanResult {
    ScanStatus status = ScanStatus::Completed;
    uint64_t hits = 0;
    uint64_t bytesRead = 0;
    uint64_t bytesWritten = 0;
    IoError error;  // for ReadFailed and WriteFailed
};

struct EngineOptions {
    size_t blockSize = size_t(1) << 20;  // bytes read and written at a time
    bool prefilter = true;               // skip positions where no row can start
};

class Engine {
public:
    static constexpr uint64_t kCheckInterval = 64 * 1024;

    // Compiles the table with wildcard code joker (0: no wildcard).
    static std::shared_ptr<const Engine> compile(const ReplacementTable& table, uint8_t joker,
                                                 EngineOptions options = {});

    // Streams in to out in large blocks with a bounded look-ahead window. out is
    // written but not closed.
    ScanResult scan(InputFile& in, OutputFile& out, ScanMonitor& monitor) const;

    // The whole transformation of an input in memory.
    std::string transform(std::string_view input, uint64_t* hits = nullptr) const;

    ~Engine();
    struct Impl;

private:
    explicit Engine(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace qm
