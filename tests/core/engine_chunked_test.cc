// The chunked scan against the oracle and the plain scan. Chunks of 1 to 64
// bytes put every kind of match and attempt across a chunk's edge; sync
// windows of a few bytes make the scans of neighbouring chunks often fail to
// meet within them, so that the scan before goes on over whole chunks. Then
// its stop checks, its failures, and when it is the plain scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "core/overlap_cases.h"
#include "support/chunk_source.h"
#include "support/engine_cases.h"
#include "support/scan_fakes.h"
#include "support/transformer_oracle.h"

namespace qm {
namespace {

using testing::busyInput;
using testing::ChunkSource;
using testing::describe;
using testing::engineFor;
using testing::FakeOutput;
using testing::Generator;
using testing::kBusyRows;
using testing::oracleTransform;
using testing::printable;

// How an input is cut: chunk size, threads, sync window (0: from the table).
struct Cut {
    uint64_t chunk;
    int threads;
    uint64_t window;
};

// The pieces, one after the other.
std::string join(std::initializer_list<std::string_view> pieces) {
    std::string s;
    for (std::string_view p : pieces) s.append(p);
    return s;
}

std::string describe(const Cut& c) {
    return "chunk " + std::to_string(c.chunk) + ", " + std::to_string(c.threads) +
           " threads, window " + std::to_string(c.window);
}

ChunkOptions optionsFor(const Cut& c) {
    ChunkOptions o;
    o.threads = c.threads;
    o.threshold = 0;
    o.minChunk = o.maxChunk = c.chunk;
    o.syncWindow = c.window;
    return o;
}

struct Outcome {
    std::string output;
    uint64_t hits = 0;
    bool complete = false;  // Completed, every byte read once and every byte written
    std::vector<uint64_t> rowHits;
};

// Whether per-row counts are those wanted (when known) and sum to hits.
bool rowHitsFit(const std::vector<uint64_t>& got, uint64_t hits,
                const std::vector<uint64_t>& wanted) {
    uint64_t sum = 0;
    for (uint64_t n : got) sum += n;
    return sum == hits && (wanted.empty() || got == wanted);
}

Outcome scanCut(const Engine& engine, const std::string& input, const Cut& cut,
                std::vector<size_t> readCycle = {}) {
    ChunkSource source(input, std::move(readCycle));
    FakeOutput out;
    NoMonitor monitor;
    const ScanResult r =
        engine.scanChunked(source.reader(), input.size(), out, monitor, optionsFor(cut));
    return {out.data(), r.hits,
            r.status == ScanStatus::Completed && r.bytesRead == input.size() &&
                r.bytesWritten == out.data().size(),
            r.rowHits};
}

// Every cut of every input gives what `want` gives; false after a mismatch.
bool sameForEveryCut(const Engine& engine, const std::vector<Cut>& cuts,
                     const std::vector<std::string>& inputs,
                     const std::vector<testing::OracleResult>& wants, const std::string& what) {
    for (const Cut& cut : cuts) {
        for (size_t i = 0; i < inputs.size(); ++i) {
            const Outcome got = scanCut(engine, inputs[i], cut, {cut.chunk + 3, 1, 5});
            const bool rowsFit = rowHitsFit(got.rowHits, got.hits, wants[i].rowHits);
            if (got.output != wants[i].output || got.hits != wants[i].hits || !got.complete ||
                !rowsFit) {
                ADD_FAILURE() << what << "\ninput '" << printable(inputs[i].substr(0, 200)) << "' ("
                              << inputs[i].size() << " bytes), " << describe(cut)
                              << "\n  chunked: '" << printable(got.output.substr(0, 300)) << "' "
                              << got.hits << " hits" << (got.complete ? "" : ", incomplete")
                              << (rowsFit ? "" : ", per-row hits differ") << "\n  wanted:  '"
                              << printable(wants[i].output.substr(0, 300)) << "' " << wants[i].hits
                              << " hits";
                return false;
            }
        }
    }
    return true;
}

// The thread sanitizer build looks for races, not for kinds of table: fewer cases.
#if defined(__SANITIZE_THREAD__)
constexpr int kGeneratedTables = 50;
constexpr int kOverlappingTables = 1;
#else
constexpr int kGeneratedTables = 300;
constexpr int kOverlappingTables = 4;
#endif

const std::vector<Cut> kTinyCuts = {{1, 2, 1}, {1, 3, 0}, {2, 4, 2},  {3, 2, 1},
                                    {5, 3, 4}, {7, 2, 0}, {16, 4, 3}, {64, 3, 5}};

TEST(EngineChunked, GeneratedTablesAgainstTheOracle) {
    Generator gen(20240612);
    for (int n = 0; n < kGeneratedTables; ++n) {
        const int j = gen.below(100);
        const uint8_t joker = j < 65 ? '_' : j < 80 ? 0 : j < 90 ? 'a' : '\r';
        ReplacementRows rows = gen.rows(joker);
        ReplacementTable table;
        ApplyRows(table, rows, joker);
        if (gen.chance(15)) gen.disturbFlags(table, rows, joker);
        if (gen.chance(5)) gen.perturb(table);
        // Now and then the table was built with another wildcard than the run uses.
        const uint8_t runJoker = gen.chance(8) ? uint8_t("_a\0c"[gen.below(4)]) : joker;
        std::vector<std::string> inputs;
        std::vector<testing::OracleResult> wants;
        for (int i = 0; i < 3; ++i) {
            std::string input = gen.input(table);
            // Longer inputs now and then, so that many chunks are in flight.
            for (int more = gen.chance(30) ? 3 : 0; more > 0; --more) input += gen.input(table);
            wants.push_back(oracleTransform(table, runJoker, input));
            inputs.push_back(std::move(input));
        }
        // A few of the cuts for each table; each cut meets many tables.
        std::vector<Cut> cuts;
        for (int k = 0; k < 3; ++k)
            cuts.push_back(kTinyCuts[size_t(gen.below(int(kTinyCuts.size())))]);
        const auto engine = Engine::compile(table, runJoker);
        if (!sameForEveryCut(*engine, cuts, inputs, wants, describe(rows, runJoker, ""))) return;
    }
}

// Lists as names come (see the differential test), cut into chunks of every
// size, so that hits and the filter's blocks sit on chunk edges.
TEST(EngineChunked, NameLikeListsAgainstTheOracle) {
    Generator gen(20251221);
    for (int n = 0; n < kGeneratedTables / 10; ++n) {
        const uint8_t joker = n % 3 == 2 ? 0 : '_';
        const ReplacementRows rows = gen.nameLikeRows(joker, 3 + gen.below(60));
        ReplacementTable table;
        ApplyRows(table, rows, joker);
        std::vector<std::string> inputs;
        std::vector<testing::OracleResult> wants;
        for (int i = 0; i < 2; ++i) {
            inputs.push_back(gen.nameLikeInput(rows, size_t(200 + gen.below(1500))));
            wants.push_back(oracleTransform(table, joker, inputs.back()));
        }
        std::vector<Cut> cuts = {{61, 3, 0}, {64, 2, 5}, {100, 4, 0}};
        cuts.push_back(kTinyCuts[size_t(gen.below(int(kTinyCuts.size())))]);
        const auto engine = Engine::compile(table, joker);
        if (!sameForEveryCut(*engine, cuts, inputs, wants, describe(rows, joker, ""))) return;
    }
}

// Rows that overlap as badly as they can, through the deep way and the two
// ways in turns: every chunk starts its automaton afresh, and what it knows
// must agree with the scan before it from the first position both visit.
TEST(EngineChunked, OverlappingRowsAgainstTheOracle) {
    Generator gen(20241219);
    const ScanWay ways[] = {ScanWay::Deep, ScanWay::Alternate, ScanWay::Adaptive};
    for (int n = 0; n < kGeneratedTables / 2; ++n) {
        const uint8_t joker = gen.chance(85) ? '_' : 0;
        const ReplacementRows rows = testing::overlappingRows(gen, joker, 24);
        ReplacementTable table;
        ApplyRows(table, rows, joker);
        std::vector<std::string> inputs;
        std::vector<testing::OracleResult> wants;
        for (int i = 0; i < 2; ++i) {
            inputs.push_back(testing::overlappingInput(gen, table, size_t(gen.below(400))));
            wants.push_back(oracleTransform(table, joker, inputs.back()));
        }
        std::vector<Cut> cuts;
        for (int k = 0; k < 2; ++k)
            cuts.push_back(kTinyCuts[size_t(gen.below(int(kTinyCuts.size())))]);
        EngineOptions options;
        options.way = ways[n % 3];
        const auto engine = Engine::compile(table, joker, options);
        if (!sameForEveryCut(*engine, cuts, inputs, wants,
                             describe(rows, joker, "") + ", way " + std::to_string(n % 3)))
            return;
    }
}

// Long shared prefixes over many chunks of all sizes, against the plain way.
TEST(EngineChunked, OverlappingRowsOverManyChunks) {
    Generator gen(17);
    for (int n = 0; n < kOverlappingTables; ++n) {
        const ReplacementRows rows = testing::overlappingRows(gen, '_', 300);
        ReplacementTable table;
        ApplyRows(table, rows, '_');
        const std::string input = testing::overlappingInput(gen, table, 100000);
        EngineOptions options;
        options.way = ScanWay::Plain;
        uint64_t hits = 0;
        std::string plain = Engine::compile(table, '_', options)->transform(input, &hits);
        const std::vector<testing::OracleResult> wants = {{std::move(plain), hits, {}, {}}};
        const std::vector<Cut> cuts = {{997, 3, 0}, {4096, 4, 17}, {32768, 2, 0}};
        for (const ScanWay way : {ScanWay::Deep, ScanWay::Adaptive}) {
            options.way = way;
            if (!sameForEveryCut(*Engine::compile(table, '_', options), cuts, {input}, wants,
                                 describe(rows, '_', "")))
                return;
        }
    }
}

// Hits that start, end or sit right at an edge, for every alignment.
TEST(EngineChunked, HitsAtChunkEdges) {
    const ReplacementRows rows = {{"abcd", "X"}, {"cdab", "YY"}, {"d", ""}, {"b_a", "<_>"}};
    std::vector<std::string> inputs;
    std::string s;
    for (int i = 0; i < 40; ++i) s += i % 7 == 3 ? "abcx" : "abcd";
    inputs.push_back(s);
    inputs.push_back(join({"x", s}));
    inputs.push_back(s + "bcdab");
    ReplacementTable table;
    ApplyRows(table, rows, '_');
    std::vector<testing::OracleResult> wants;
    for (const std::string& input : inputs) wants.push_back(oracleTransform(table, '_', input));
    std::vector<Cut> cuts;
    for (uint64_t chunk = 1; chunk <= 9; ++chunk) cuts.push_back({chunk, 3, chunk % 3});
    EXPECT_TRUE(sameForEveryCut(*Engine::compile(table, '_'), cuts, inputs, wants, "edges"));
}

// Scans from two starts that never fall into step: overlapping hits all the
// way, so each chunk's scan meets the next one's only where the run ends, or
// the scan before goes on over the chunks.
TEST(EngineChunked, ScansThatStayOutOfStep) {
    const std::vector<ReplacementRows> tables = {
        {{"aaa", "b"}},
        {{"aa", "b"}, {"ab", "c"}},
        {{"a_a", "[_]"}},
    };
    const std::vector<std::string> inputs = {
        std::string(2000, 'a'), join({std::string(999, 'a'), "b", std::string(1000, 'a')}),
        join({"x", std::string(1500, 'a'), "y"})};
    const std::vector<Cut> cuts = {{8, 3, 1}, {31, 2, 0}, {64, 4, 64}, {100, 3, 7}};
    for (const ReplacementRows& rows : tables) {
        ReplacementTable table;
        ApplyRows(table, rows, '_');
        std::vector<testing::OracleResult> wants;
        for (const std::string& input : inputs) wants.push_back(oracleTransform(table, '_', input));
        if (!sameForEveryCut(*Engine::compile(table, '_'), cuts, inputs, wants,
                             describe(rows, '_', "")))
            return;
    }
}

// Wildcard attempts over many chunks, hits up to the longest attempt and
// attempts that fail just past it, inputs that end in the middle of one.
// Inputs this long are compared with the plain scan (itself compared with the
// oracle), as the oracle is too slow for them.
TEST(EngineChunked, LongAttemptsAcrossManyChunks) {
    Generator gen(11);
    const std::vector<ReplacementRows> tables = {
        {{"a_z", "[_]"}, {"a_", "<_>"}, {"y", "Y"}},
        {{"y", "Y"}, {"ab_zz", "_-_"}, {"a_", "<_>"}},
        {{"a_\r", "_"}, {"b", ""}, {"xy", "q"}},
    };
    std::vector<std::string> inputs;
    for (int size : {100, 32764, 32766, 32767}) {
        const std::string wild = gen.text("xy.\t", size, size),
                          rest = gen.text("xy.", 34000, 34000);
        inputs.push_back(
            join({"ab", wild, size % 2 ? "zz" : "z\r", "ya", rest}));  // ends in an attempt
    }
    std::string several;
    for (int i = 0; i < 4; ++i) several += join({"a", gen.text("xy.\tb", 9000, 12000), "zz\r"});
    inputs.push_back(several);
    const std::vector<Cut> cuts = {
        {1000, 3, 0}, {4096, 4, 0}, {32766, 2, 0}, {777, 3, 100}, {5000, 8, 1}};
    for (const ReplacementRows& rows : tables) {
        const auto engine = engineFor(rows);
        std::vector<testing::OracleResult> wants;
        for (const std::string& input : inputs) {
            uint64_t hits = 0;
            std::string out = engine->transform(input, &hits);
            wants.push_back({std::move(out), hits, {}, {}});
        }
        if (!sameForEveryCut(*engine, cuts, inputs, wants, describe(rows, '_', ""))) return;
    }
}

// Literal rows by the thousand, with a few wildcard rows among them, over a
// text dense with names.
TEST(EngineChunked, NameTablesAgainstThePlainScan) {
    Generator gen(5);
    ReplacementRows rows;
    std::vector<std::string> names;
    for (int i = 0; i < 1500; ++i) {
        names.push_back(join({gen.text("bcdfgklmnprstvz", 1, 2), gen.text("aeiou", 1, 1),
                              gen.text("klmnrst", 1, 2)}));
        rows.push_back({names.back(), join({"P", std::to_string(i)})});
    }
    for (int i = 0; i < 1500; i += 100) rows[size_t(i)] = {names[size_t(i)] + " _ ", "[_] "};
    std::string text;
    while (text.size() < 150000) {
        text += gen.chance(40) ? names[size_t(gen.below(int(names.size())))] : "de";
        text += gen.chance(5) ? ".\r\n" : " ";
    }
    const auto engine = engineFor(rows);
    uint64_t hits = 0;
    const std::string plain = engine->transform(text, &hits);
    ASSERT_GT(hits, 5000u);
    for (const Cut& cut : {Cut{1024, 2, 0}, Cut{4096, 4, 0}, Cut{65536, 3, 0}, Cut{99999, 8, 0}}) {
        const Outcome got = scanCut(*engine, text, cut);
        EXPECT_TRUE(got.output == plain) << describe(cut);
        EXPECT_EQ(got.hits, hits) << describe(cut);
        EXPECT_TRUE(got.complete) << describe(cut);
    }
}

// Records every check, on which thread, and asks to stop at call stopAt (from 1; 0: never).
class RecordingMonitor : public ScanMonitor {
  public:
    explicit RecordingMonitor(int stopAt = 0) : stopAt_(stopAt) {}
    bool check(uint64_t position, uint64_t hits) override {
        std::lock_guard<std::mutex> lock(mutex_);
        calls.push_back({position, hits, std::this_thread::get_id()});
        return int(calls.size()) == stopAt_;
    }
    struct Call {
        uint64_t position, hits;
        std::thread::id thread;
    };
    std::vector<Call> calls;

  private:
    std::mutex mutex_;
    int stopAt_;
};

const Cut kBusyCut = {64 * 1024, 3, 0};

TEST(EngineChunked, ChecksOnTheCallingThreadWithProgressThatOnlyGrows) {
    const std::string input = busyInput();
    ChunkSource source(input);
    FakeOutput out;
    RecordingMonitor monitor;
    const ScanResult r = engineFor(kBusyRows)->scanChunked(source.reader(), input.size(), out,
                                                           monitor, optionsFor(kBusyCut));
    ASSERT_EQ(r.status, ScanStatus::Completed);
    EXPECT_GT(source.opens(), 10);
    ASSERT_FALSE(monitor.calls.empty());
    uint64_t position = 0, hits = 0;
    for (const auto& call : monitor.calls) {
        EXPECT_EQ(call.thread, std::this_thread::get_id());
        EXPECT_GE(call.position, position);
        EXPECT_GE(call.hits, hits);
        position = call.position;
        hits = call.hits;
    }
    EXPECT_EQ(monitor.calls.back().position, input.size());
    EXPECT_EQ(monitor.calls.back().hits, r.hits);
    EXPECT_EQ(out.data(), engineFor(kBusyRows)->transform(input));
}

TEST(EngineChunked, StopsWhenTheMonitorSaysSo) {
    const std::string input = busyInput();
    for (int stopAt : {1, 2, 5}) {
        ChunkSource source(input);
        FakeOutput out;
        RecordingMonitor monitor(stopAt);
        const ScanResult r = engineFor(kBusyRows)->scanChunked(source.reader(), input.size(), out,
                                                               monitor, optionsFor(kBusyCut));
        if (r.status == ScanStatus::Completed) {
            // Fewer checks than that in the whole scan: only the last can stop it.
            EXPECT_LT(int(monitor.calls.size()), stopAt);
            continue;
        }
        EXPECT_EQ(r.status, ScanStatus::Stopped) << stopAt;
        EXPECT_EQ(int(monitor.calls.size()), stopAt);  // nothing is asked after the stop
        EXPECT_EQ(r.hits, monitor.calls.back().hits);
        EXPECT_EQ(r.bytesWritten, out.data().size());
    }
}

// The stop at the final check counts, as in the plain scan.
TEST(EngineChunked, StopAtTheFinalCheck) {
    const std::string input = "Jansen en de Vries";
    ChunkSource source(input);
    FakeOutput out;
    // Every check but the last one answers "go on".
    class LastCheckStops : public ScanMonitor {
      public:
        explicit LastCheckStops(uint64_t size) : size_(size) {}
        bool check(uint64_t position, uint64_t) override { return position == size_; }

      private:
        uint64_t size_;
    } monitor(input.size());
    const ScanResult r = engineFor(kBusyRows)->scanChunked(source.reader(), input.size(), out,
                                                           monitor, optionsFor({4, 2, 2}));
    EXPECT_EQ(r.status, ScanStatus::Stopped);
    EXPECT_EQ(r.hits, 2u);
}

TEST(EngineChunked, ReadFailuresSurfaceTheError) {
    const std::string input = busyInput().substr(0, 400'000);
    const IoError eio{IoError::Kind::IoFailure, EIO, "Input/output error"};
    struct Case {
        const char* what;
        uint64_t readFailsAt = UINT64_MAX, openFailsFrom = UINT64_MAX;
        uint64_t size;  // what the scan is told
        IoError want;
    };
    const uint64_t chunk = kBusyCut.chunk;
    const IoError shorter{IoError::Kind::IoFailure, 0, "the file changed while it was read"};
    const Case cases[] = {
        {"read at the start", 0, UINT64_MAX, input.size(), eio},
        {"read at the first edge", chunk, UINT64_MAX, input.size(), eio},
        {"read just before an edge", 3 * chunk - 1, UINT64_MAX, input.size(), eio},
        {"read of the last byte", input.size() - 1, UINT64_MAX, input.size(), eio},
        {"open of the first chunk", UINT64_MAX, 0, input.size(), eio},
        {"open of a later chunk", UINT64_MAX, 2 * chunk, input.size(), eio},
        {"input shorter than said", UINT64_MAX, UINT64_MAX, input.size() + 1, shorter},
        {"input far shorter than said", UINT64_MAX, UINT64_MAX, input.size() + 5 * chunk, shorter},
    };
    for (const Case& c : cases) {
        ChunkSource source(input);
        if (c.readFailsAt != UINT64_MAX) source.failReadAt(c.readFailsAt, eio);
        if (c.openFailsFrom != UINT64_MAX) source.failOpenFrom(c.openFailsFrom, eio);
        FakeOutput out;
        NoMonitor monitor;
        const ScanResult r = engineFor(kBusyRows)->scanChunked(source.reader(), c.size, out,
                                                               monitor, optionsFor(kBusyCut));
        EXPECT_EQ(r.status, ScanStatus::ReadFailed) << c.what;
        EXPECT_EQ(r.error.kind, c.want.kind) << c.what;
        EXPECT_EQ(r.error.code, c.want.code) << c.what;
        EXPECT_EQ(r.error.what, c.want.what) << c.what;
        EXPECT_EQ(r.bytesWritten, out.data().size()) << c.what;
    }
}

TEST(EngineChunked, WriteFailuresSurfaceTheError) {
    const std::string input = busyInput().substr(0, 400'000);
    for (uint64_t limit : {uint64_t(0), uint64_t(10), uint64_t(150'000)}) {
        ChunkSource source(input);
        FakeOutput out;
        out.failPast(limit, IoError{IoError::Kind::NoSpace, ENOSPC, "No space left on device"});
        NoMonitor monitor;
        const ScanResult r = engineFor(kBusyRows)->scanChunked(source.reader(), input.size(), out,
                                                               monitor, optionsFor(kBusyCut));
        EXPECT_EQ(r.status, ScanStatus::WriteFailed) << limit;
        EXPECT_EQ(r.error.kind, IoError::Kind::NoSpace) << limit;
        EXPECT_EQ(r.error.code, ENOSPC) << limit;
        EXPECT_EQ(r.error.what, "No space left on device") << limit;
        EXPECT_EQ(r.bytesWritten, out.data().size()) << limit;
        EXPECT_LE(r.bytesWritten, limit);
    }
}

// The output is written on the calling thread only.
TEST(EngineChunked, WritesOnTheCallingThread) {
    class ThreadOutput : public OutputFile {
      public:
        Status write(const void* buf, size_t n) override {
            data.append(static_cast<const char*>(buf), n);
            threads.push_back(std::this_thread::get_id());
            return {};
        }
        Status close() override { return {}; }
        std::string data;
        std::vector<std::thread::id> threads;
    } out;
    const std::string input = busyInput().substr(0, 600'000);
    ChunkSource source(input);
    NoMonitor monitor;
    const ScanResult r = engineFor(kBusyRows)->scanChunked(source.reader(), input.size(), out,
                                                           monitor, optionsFor(kBusyCut));
    ASSERT_EQ(r.status, ScanStatus::Completed);
    EXPECT_EQ(out.data, engineFor(kBusyRows)->transform(input));
    for (const auto& id : out.threads) EXPECT_EQ(id, std::this_thread::get_id());
}

// One thread, a small input, or a table whose output could grow past the
// memory budget: the plain scan of the whole input, opened once.
TEST(EngineChunked, PlainScanWhereChunksDoNotPay) {
    const std::string input = busyInput().substr(0, 300'000);
    struct Case {
        const char* what;
        ReplacementRows rows;
        ChunkOptions options;
        bool chunked;
    };
    ChunkOptions base;
    base.threads = 4;
    base.threshold = 100'000;
    base.minChunk = 10'000;
    base.maxChunk = 50'000;
    ChunkOptions oneThread = base, small = base, tight = base;
    oneThread.threads = 1;
    small.threshold = input.size() + 1;
    tight.memoryBudget = 8 * 4 * 10'000;  // chunks of 10,000 fit at a growth of 2, not of 3
    const Case cases[] = {
        {"several threads", kBusyRows, base, true},
        {"one thread", kBusyRows, oneThread, false},
        {"below the threshold", kBusyRows, small, false},
        {"within the budget", {{"Jansen", "Jansen"}}, tight, true},
        {"growth past the budget", {{"Jansen", "Jansen Jansen"}}, tight, false},
    };
    for (const Case& c : cases) {
        const auto engine = engineFor(c.rows);
        ChunkSource source(input);
        FakeOutput out;
        NoMonitor monitor;
        const ScanResult r =
            engine->scanChunked(source.reader(), input.size(), out, monitor, c.options);
        EXPECT_EQ(r.status, ScanStatus::Completed) << c.what;
        EXPECT_EQ(out.data(), engine->transform(input)) << c.what;
        EXPECT_EQ(source.opens() > 1, c.chunked) << c.what << ": " << source.opens() << " opens";
    }
}

// However many threads are offered, the input held in chunks stays within
// its budget: the chunks get smaller, then fewer threads take them.
TEST(EngineChunked, ManyThreadsHoldNoMoreThanTheBudget) {
    const std::string input = busyInput().substr(0, 300'000);
    const auto engine = engineFor(kBusyRows);
    ChunkOptions o;
    o.threads = 64;
    o.threshold = 100'000;
    o.minChunk = 10'000;
    o.maxChunk = 50'000;
    o.heldInput = 2 * 4 * 10'000;  // four threads' chunks of the least size
    ChunkSource source(input);
    FakeOutput out;
    NoMonitor monitor;
    const ScanResult r = engine->scanChunked(source.reader(), input.size(), out, monitor, o);
    EXPECT_EQ(r.status, ScanStatus::Completed);
    EXPECT_EQ(out.data(), engine->transform(input));
    EXPECT_GT(source.opens(), 12);        // chunks near the least size, not of the largest
    EXPECT_LE(source.mostOpen(), 4 + 1);  // four threads, and the caller's own scan
}

}  // namespace
}  // namespace qm
