#pragma once
// The transformation engine: bytes in, bytes out, a hit count and a stop check.
// A compiled table is immutable and may be shared by threads; it is built once
// per run (the automaton for overlapping rows when a scan first needs it, by
// that scan alone). At every position the lowest-numbered row that matches
// there wins; after a hit, matching goes on right after the bytes it took. The
// time a scan takes grows with the input and the list, not with how the rows
// overlap.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/replacement_table.h"
#include "platform/disk.h"

namespace qm {

// Asked by the engine between pieces of work (at least every kCheckInterval
// input bytes, and after a bounded amount of work however few bytes it took,
// also while tables it builds on first use are built; and once at the end);
// returns true when the scan must stop.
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
    // Hits per row (index: the 0-based row; N_Replacements entries), summing to hits.
    std::vector<uint64_t> rowHits;
    uint64_t bytesRead = 0;
    uint64_t bytesWritten = 0;
    IoError error;  // for ReadFailed and WriteFailed
};

// How positions are tried: the plain way (start filter, tries, each wildcard
// row where its key is) while that costs little, and through the automaton
// where rows overlap so that it would read the same bytes again and again.
// For tests: Plain and Deep take one way throughout, Alternate the two in
// turns of a few bytes.
enum class ScanWay { Adaptive, Plain, Deep, Alternate };

struct EngineOptions {
    // Bytes read and written at a time: the window and the output together stay in the core's
    // cache.
    size_t blockSize = size_t(256) << 10;
    bool prefilter = true;  // skip positions where no row can start
    ScanWay way = ScanWay::Adaptive;
    // The start filter's vector path where the processor has one; false: the
    // portable path throughout (for tests).
    bool vectorFilter = true;
};

// Opens the input so that its first read starts at a byte offset (past the
// end: at the end). The chunked scan calls it from its threads, several at once.
using ChunkReader = std::function<Result<std::unique_ptr<InputFile>>(uint64_t offset)>;

// How the chunked scan cuts an input into chunks that are scanned side by side.
struct ChunkOptions {
    int threads = 1;                              // scanning threads; 1: the plain scan
    uint64_t threshold = uint64_t(4) << 20;       // smaller inputs get the plain scan
    uint64_t minChunk = uint64_t(256) << 10;      // a chunk holds at least this much input
    uint64_t maxChunk = uint64_t(1) << 20;        // and at most this much
    uint64_t memoryBudget = uint64_t(256) << 20;  // output held at once, in the worst case
    // Input held at once in chunks read or waiting: on many threads the chunks
    // get smaller, then fewer threads take them, so that memory stays flat.
    uint64_t heldInput = uint64_t(16) << 20;
    // Bytes after a chunk's start within which its scan is joined to the one
    // before it (which runs on that far past its chunk's end); 0: from the table.
    uint64_t syncWindow = 0;
};

// One hit of a whole-input transformation: the input bytes it took and the
// output bytes written in their place.
struct Replacement {
    uint64_t offset = 0;  // in the input
    uint64_t length = 0;  // input bytes taken
    int32_t row = 0;      // 0-based
    std::string text;     // written for it, wildcard bytes included
    bool operator==(const Replacement&) const = default;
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

    // The output and hits of scan() over the whole input, with the input cut
    // into chunks that options.threads threads scan at once, each as if the scan
    // had reached its first byte; each chunk is joined to the one before at the
    // first position both scans visit. size is the input's size; an input that
    // turns out shorter fails the scan (ReadFailed). out is written on the
    // calling thread only, and monitor is asked there only, every few
    // milliseconds, with the input bytes joined into the output so far. With one
    // thread, a small input, or a table that could make the held output too
    // large, this is the plain scan of open(0).
    ScanResult scanChunked(const ChunkReader& open, uint64_t size, OutputFile& out,
                           ScanMonitor& monitor, const ChunkOptions& options) const;

    // The whole transformation of an input in memory; rowHits as in ScanResult.
    std::string transform(std::string_view input, uint64_t* hits = nullptr,
                          std::vector<uint64_t>* rowHits = nullptr) const;

    // Every hit of transform(input), in input order. The input with each
    // [offset, offset + length) put in the place of text is transform(input).
    std::vector<Replacement> replacements(std::string_view input) const;

    ~Engine();
    struct Impl;

  private:
    explicit Engine(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace qm
