// Streaming: stop checks, failures of either file, and the byte counts.
#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "core/engine.h"
#include "support/engine_cases.h"
#include "support/scan_fakes.h"

namespace qm {
namespace {

using testing::busyInput;
using testing::engineFor;
using testing::FakeInput;
using testing::FakeOutput;
using testing::kBusyRows;

// Records every check and asks to stop at call number stopAt (from 1; 0: never).
class RecordingMonitor : public ScanMonitor {
  public:
    explicit RecordingMonitor(int stopAt = 0) : stopAt_(stopAt) {}
    // Records the call before the comparison, so the count is already 1 at the first call and a
    // stopAt_ of 0 can never match. The test is for equality: only that one call answers true, and
    // a scan that went on asking would be told to continue and would show up as extra entries in
    // calls.
    bool check(uint64_t position, uint64_t hits) override {
        calls.push_back({position, hits});
        return int(calls.size()) == stopAt_;
    }
    struct Call {
        uint64_t position, hits;
    };
    std::vector<Call> calls;

  private:
    int stopAt_;
};

// Runs each case with blocks of 1 MiB and of 1000 bytes, since the distance between two checks
// must stay within the interval whatever the block size and the way of scanning.
TEST(EngineScan, ChecksAtLeastEveryInterval) {
    // Rows that overlap everywhere in a run of one byte, the deep way's ground.
    const std::string run(1'100'000, 'a');
    // The run holds neither a 'c' nor a 'b', so neither row can ever complete. Attempts get
    // thousands of bytes far from every start without a hit, and the checks still have to come on
    // time.
    const ReplacementRows overlapping = {{std::string(3000, 'a') + "c", "C"},
                                         {std::string(2000, 'a') + "_b", "[_]"}};
    struct Case {
        ReplacementRows rows;
        // A reference, so the 1.1 MB run is not copied into the case; the strings it is bound to
        // are declared before the array and outlive it.
        const std::string& input;
        ScanWay way;
    };
    const std::string busy = busyInput();
    const Case cases[] = {{kBusyRows, busy, ScanWay::Adaptive},
                          {{{"Jansen", "J."}}, busy, ScanWay::Adaptive},
                          {kBusyRows, busy, ScanWay::Deep},
                          {kBusyRows, busy, ScanWay::Alternate},
                          {overlapping, run, ScanWay::Adaptive}};
    for (size_t block : {size_t(1) << 20, size_t(1000)}) {
        for (const Case& c : cases) {
            const ReplacementRows& rows = c.rows;
            const std::string& input = c.input;
            EngineOptions options;
            options.blockSize = block;
            options.way = c.way;
            FakeInput in(input);
            FakeOutput out;
            RecordingMonitor monitor;
            const ScanResult r = engineFor(rows, '_', options)->scan(in, out, monitor);
            ASSERT_EQ(r.status, ScanStatus::Completed);
            ASSERT_FALSE(monitor.calls.empty());
            uint64_t previous = 0, previousHits = 0;
            for (const auto& call : monitor.calls) {
                // Since previous starts at 0, the first check too must come within one interval of
                // the start of the input. The positions are unsigned: a step backwards would wrap
                // to a huge difference and fail here as well as in the next expectation.
                EXPECT_LE(call.position - previous, Engine::kCheckInterval)
                    << "block " << block << ", way " << int(c.way);
                EXPECT_GE(call.position, previous);
                EXPECT_GE(call.hits, previousHits);
                previous = call.position;
                previousHits = call.hits;
            }
            // The last check has to stand at the end of the input with the final hit count.
            // Together with the bound on each step, this leaves no stretch of the input without
            // checks.
            EXPECT_EQ(monitor.calls.back().position, input.size());
            EXPECT_EQ(monitor.calls.back().hits, r.hits);
        }
    }
}

TEST(EngineScan, StopsPromptlyWhenTheMonitorSaysSo) {
    const std::string input = busyInput();
    EngineOptions options;
    options.blockSize = 64 * 1024;
    FakeInput in(input);
    FakeOutput out;
    RecordingMonitor monitor(3);
    const ScanResult r = engineFor(kBusyRows, '_', options)->scan(in, out, monitor);
    EXPECT_EQ(r.status, ScanStatus::Stopped);
    // The monitor answers true at its third call only, so exactly three calls means that the scan
    // did not ask again after being told to stop.
    EXPECT_EQ(monitor.calls.size(), 3u);
    // Three checks lie at most three intervals into the input; the two blocks on top allow for
    // bytes that were read ahead but not yet scanned.
    EXPECT_LT(r.bytesRead, 3 * Engine::kCheckInterval + 2 * options.blockSize);
    EXPECT_EQ(r.hits, monitor.calls.back().hits);
}

// A list whose automaton takes a while to build: the build asks too, a stop
// there ends the scan, and the next scan builds it again and completes.
TEST(EngineScan, StopsWhileTheDeepWaysTablesAreBuilt) {
    std::mt19937 rng(3);
    ReplacementRows rows;
    for (int i = 0; i < 200; ++i) {
        std::string left;
        // The seed is fixed and the generator's sequence is set by the standard, so every run gets
        // the same 200 rows of 1000 letters, 200,000 bytes to build from.
        for (int k = 0; k < 1000; ++k) left.push_back(char('a' + rng() % 26));
        rows.push_back({left, "x"});
    }
    EngineOptions options;
    options.way = ScanWay::Deep;
    const auto engine = engineFor(rows, '_', options);
    // Rows hold only lowercase letters, so no match can run across the space: the two rows are hit
    // separately and give "x x".
    const std::string input = rows[7].left + " " + rows[3].left;
    {
        FakeInput in(input);
        FakeOutput out;
        RecordingMonitor monitor(1);
        // Stopped at its very first check, before any hit. The scan further down uses the same
        // engine object, so whatever this one leaves behind must not spoil the later build.
        const ScanResult r = engine->scan(in, out, monitor);
        EXPECT_EQ(r.status, ScanStatus::Stopped);
        EXPECT_EQ(monitor.calls.size(), 1u);
        EXPECT_EQ(r.hits, 0u);
    }
    FakeInput in(input);
    FakeOutput out;
    RecordingMonitor monitor;
    const ScanResult r = engine->scan(in, out, monitor);
    EXPECT_EQ(r.status, ScanStatus::Completed);
    EXPECT_EQ(out.data(), "x x");
    EXPECT_GT(monitor.calls.size(), 1u);  // asked during the build as well
}

TEST(EngineScan, StopAtTheFinalCheckCounts) {
    FakeInput in("Jansen");
    FakeOutput out;
    RecordingMonitor monitor(1);
    const ScanResult r = engineFor(kBusyRows)->scan(in, out, monitor);
    // All six bytes are scanned and the hit is counted by the time of this check, yet a stop asked
    // for here still gives Stopped, not Completed.
    EXPECT_EQ(r.status, ScanStatus::Stopped);
    ASSERT_EQ(monitor.calls.size(), 1u);
    EXPECT_EQ(monitor.calls[0].position, 6u);
    EXPECT_EQ(monitor.calls[0].hits, 1u);
}

TEST(EngineScan, ReadFailureSurfacesTheError) {
    EngineOptions options;
    options.blockSize = 4;
    FakeInput in("Jansen en de Vries", 4);
    in.failAtRead(3, IoError{IoError::Kind::IoFailure, EIO, "Input/output error"});
    FakeOutput out;
    RecordingMonitor monitor;
    const ScanResult r = engineFor(kBusyRows, '_', options)->scan(in, out, monitor);
    EXPECT_EQ(r.status, ScanStatus::ReadFailed);
    EXPECT_EQ(r.error.kind, IoError::Kind::IoFailure);
    EXPECT_EQ(r.error.code, EIO);
    EXPECT_EQ(r.error.what, "Input/output error");
    // The first two reads bring four bytes each and the third fails, so only the 8 bytes that
    // arrived are counted.
    EXPECT_EQ(r.bytesRead, 8u);
}

TEST(EngineScan, WriteFailureSurfacesTheError) {
    struct Case {
        size_t block;
        uint64_t limit;  // output bytes the file takes before it fails
    };
    // A failure in the middle, and one at the final write.
    for (const Case& c : {Case{4, 10}, Case{size_t(1) << 20, 0}}) {
        EngineOptions options;
        options.blockSize = c.block;
        FakeInput in("Jansen en de Vries, Jansen en de Vries");
        FakeOutput out;
        out.failPast(c.limit, IoError{IoError::Kind::NoSpace, ENOSPC, "No space left on device"});
        RecordingMonitor monitor;
        const ScanResult r = engineFor(kBusyRows, '_', options)->scan(in, out, monitor);
        EXPECT_EQ(r.status, ScanStatus::WriteFailed) << c.block;
        EXPECT_EQ(r.error.kind, IoError::Kind::NoSpace);
        EXPECT_EQ(r.error.code, ENOSPC);
        EXPECT_EQ(r.error.what, "No space left on device");
        // The count must agree with what the file really took, also after a failed write.
        EXPECT_EQ(r.bytesWritten, out.data().size());
        EXPECT_LE(r.bytesWritten, c.limit);
    }
}

TEST(EngineScan, CountsBytesAndLeavesTheOutputOpen) {
    // The last "<x" opens a wildcard match that the end of the input leaves unclosed, so it has to
    // come out unchanged and is not among the 3 hits. Reads of five bytes also split the names and
    // "<abc>" between reads.
    const std::string input = "Jansen en de Vries <abc> en <x";
    FakeInput in(input, 5);
    FakeOutput out;
    RecordingMonitor monitor;
    const ScanResult r = engineFor(kBusyRows)->scan(in, out, monitor);
    EXPECT_EQ(r.status, ScanStatus::Completed);
    EXPECT_EQ(out.data(), "J. en de V. [abc] en <x");
    EXPECT_EQ(r.hits, 3u);
    EXPECT_EQ(r.bytesRead, input.size());
    EXPECT_EQ(r.bytesWritten, out.data().size());
    // The scan does not close the output, not even on success; that stays with the caller.
    EXPECT_FALSE(out.closed());
}

TEST(EngineScan, ReadsAndWritesInLargeBlocks) {
    const std::string input(3 << 20, 'q');
    FakeInput in(input);
    FakeOutput out;
    RecordingMonitor monitor;
    const ScanResult r = engineFor(kBusyRows)->scan(in, out, monitor);
    EXPECT_EQ(r.status, ScanStatus::Completed);
    EXPECT_EQ(out.data(), input);
    // Whole blocks, after a few smaller ones while the buffers grow.
    const int blocks = int(input.size() / EngineOptions{}.blockSize);
    // The 4 spare calls cover the smaller blocks at the start and, for the input, the read that
    // finds the end.
    EXPECT_LE(in.reads(), blocks + 4);
    EXPECT_LE(out.writes(), blocks + 4);
}

// A file that tells its size, which may be wrong.
class SizedInput : public FakeInput {
  public:
    // The claimed size is kept apart from the data, so info() can report too little or too much
    // while the reads still deliver the real bytes.
    SizedInput(std::string data, uint64_t claimed)
        : FakeInput(std::move(data)), claimed_(claimed) {}
    FileInfo info() override {
        FileInfo info;
        info.kind = FileKind::File;
        info.size = claimed_;
        return info;
    }

  private:
    uint64_t claimed_;
};

// A file whose size is known is read in whole blocks from its first read on;
// a size that turns out wrong changes nothing of the output.
TEST(EngineScan, SizesItsBuffersByTheFilesSize) {
    const size_t block = EngineOptions{}.blockSize;
    struct Case {
        size_t bytes;
        uint64_t claimed;
        int reads;  // the most reads, the last one finding the end
    };
    // With the right size, three whole blocks, the 5 bytes left over and the read that finds the
    // end make 5 reads. A claim of ten blocks for 2000 bytes must still need only 2: one for the
    // data, one for the end.
    const Case cases[] = {{3 * block + 5, 3 * block + 5, 5},
                          {1000, 1000, 2},
                          // Reads that come back full grow past a size too small.
                          {3 * block, 100, 16},
                          {2000, 10 * block, 2}};
    for (const Case& c : cases) {
        std::string input;
        while (input.size() < c.bytes) input += busyInput();
        // Whole copies are appended until there is enough and then cut to the exact length, so the
        // input may end in the middle of a match.
        input.resize(c.bytes);
        SizedInput in(input, c.claimed);
        FakeOutput out;
        RecordingMonitor monitor;
        const auto engine = engineFor(kBusyRows);
        const ScanResult r = engine->scan(in, out, monitor);
        EXPECT_EQ(r.status, ScanStatus::Completed) << c.bytes;
        // The in-memory path never sees a file size, which makes it the reference for what the
        // output must be whatever was claimed.
        EXPECT_EQ(out.data(), engine->transform(input)) << c.bytes;
        EXPECT_LE(in.reads(), c.reads) << c.bytes;
    }
}

}  // namespace
}  // namespace qm
