// Speed of the transformation engine on generated, name-dense text.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "platform/memory_streams.h"
#include "support/transformer_oracle.h"

namespace qm {
namespace {

constexpr size_t kTextBytes = 4 << 20;

// 60,000 distinct capitalised names made of two or three syllables.
const std::vector<std::string>& vocabulary() {
    static const std::vector<std::string> names = [] {
        const char* syllables[] = {"van", "der", "berg",   "jan",  "sen",  "de",   "vries", "bak",
                                   "ker", "mul", "visser", "smit", "mee",  "uw",   "bos",   "dijk",
                                   "hof", "man", "graaf",  "wit",  "kamp", "hui",  "zen",   "stra",
                                   "ma",  "ton", "rik",    "el",   "ko",   "ster", "lin",   "gen",
                                   "wa",  "ter", "broek",  "veld", "haar", "ber",  "ling",  "ho"};
        std::vector<std::string> all;
        for (const char* a : syllables)
            for (const char* b : syllables) {
                all.push_back(std::string(a) + b);
                for (const char* c : syllables) all.push_back(std::string(a) + b + c);
            }
        std::mt19937 rng(1);
        std::shuffle(all.begin(), all.end(), rng);
        all.resize(60000);
        for (std::string& n : all) n[0] = char(n[0] - 'a' + 'A');
        return all;
    }();
    return names;
}

const char* kWords[] = {"de",    "het",  "een",     "en",   "van",   "in",   "is",  "dat",
                        "op",    "te",   "met",     "voor", "niet",  "zijn", "er",  "aan",
                        "brief", "over", "dossier", "naar", "wordt", "door", "bij", "ook"};

// Text of about kTextBytes: one word in three (namePercent) a name, taken from
// the first `rows` names with chance inNames percent and from the rest of the
// vocabulary otherwise. Spoiled names start like a row but never match one.
std::string text(size_t rows, int inNames, int namePercent = 33, bool spoiled = false) {
    const auto& vocab = vocabulary();
    std::mt19937 rng(2);
    std::string s;
    s.reserve(kTextBytes + 64);
    while (s.size() < kTextBytes) {
        if (int(rng() % 100) < namePercent) {
            const bool known = rows > 0 && int(rng() % 100) < inNames;
            std::string name =
                known ? vocab[rng() % rows] : vocab[rows + rng() % (vocab.size() - rows)];
            if (spoiled) name[1] = 'q';
            s += name;
        } else {
            s += kWords[rng() % std::size(kWords)];
        }
        const unsigned r = rng() % 20;
        s += r == 0 ? ", " : r == 1 ? ".\r\n" : " ";
    }
    return s;
}

ReplacementRows nameRows(size_t n, size_t wildcards = 0) {
    ReplacementRows rows;
    for (size_t i = 0; i < n; ++i) {
        std::string right = "P";
        right += std::to_string(i);
        rows.push_back({vocabulary()[i], right});
    }
    // Wildcard rows spread over the table: a name and the word after it.
    for (size_t i = 0; i < wildcards; ++i) {
        ReplacementRow& row = rows[i * (n / wildcards)];
        row.left += " _ ";
        row.right = "[_] ";
    }
    return rows;
}

std::shared_ptr<const Engine> compiled(const ReplacementRows& rows) {
    ReplacementTable table;
    ApplyRows(table, rows, '_');
    return Engine::compile(table, '_');
}

void run(benchmark::State& state, const Engine& engine, const std::string& input) {
    uint64_t hits = 0;
    for (auto _ : state) {
        std::string out = engine.transform(input, &hits);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
    state.counters["hits"] = double(hits);
}

void BM_LiteralRows(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    const auto engine = compiled(nameRows(n));
    run(state, *engine, text(n, 70));
}
BENCHMARK(BM_LiteralRows)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

// One row in ten an e-mail address: rows that start with lower-case letters,
// as the words of the text do.
// A file of known size, scanned as a run scans it: read in blocks into the
// window, the output gathered and written in blocks (to nowhere), many files
// of a few hundred KB one after another.
class FileInMemory : public MemoryInput {
  public:
    explicit FileInMemory(std::string_view data) : MemoryInput(data), size_(data.size()) {}
    FileInfo info() override {
        FileInfo info;
        info.kind = FileKind::File;
        info.size = size_;
        return info;
    }

  private:
    uint64_t size_;
};

void BM_FilesStreamed(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    const auto engine = compiled(nameRows(n));
    const std::string input = text(n, 70);
    constexpr size_t kFile = size_t(600) << 10;
    uint64_t hits = 0;
    for (auto _ : state) {
        for (size_t at = 0; at < input.size(); at += kFile) {
            FileInMemory in(std::string_view(input).substr(at, kFile));
            CountingOutput out;
            NoMonitor monitor;
            hits = engine->scan(in, out, monitor).hits;
            benchmark::DoNotOptimize(out.bytes);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_FilesStreamed)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_NamesAndMail(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    ReplacementRows rows = nameRows(n);
    for (size_t i = 0; i < n; i += 10) {
        std::string mail = rows[i].left + "@example.nl";
        mail[0] = char(mail[0] - 'A' + 'a');
        rows[i].left = mail;
    }
    const auto engine = compiled(rows);
    run(state, *engine, text(n, 70));
}
BENCHMARK(BM_NamesAndMail)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_NoHits(benchmark::State& state) {
    const auto engine = compiled(nameRows(10000));
    run(state, *engine, text(10000, 100, 33, true));
}
BENCHMARK(BM_NoHits)->Unit(benchmark::kMillisecond);

void BM_EveryOtherWordHits(benchmark::State& state) {
    const auto engine = compiled(nameRows(1000));
    run(state, *engine, text(1000, 100, 50));
}
BENCHMARK(BM_EveryOtherWordHits)->Unit(benchmark::kMillisecond);

void BM_WildcardRows20Of1000(benchmark::State& state) {
    const auto engine = compiled(nameRows(1000, 20));
    run(state, *engine, text(1000, 70));
}
BENCHMARK(BM_WildcardRows20Of1000)->Unit(benchmark::kMillisecond);

void BM_WildcardRowsMany(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    const auto engine = compiled(nameRows(n, n / 10));
    run(state, *engine, text(n, 70));
}
BENCHMARK(BM_WildcardRowsMany)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// Every attempt runs to the longest attempt: the tail never comes.
void BM_WildcardTailNeverComes(benchmark::State& state) {
    const auto engine = compiled({{"<_>", "[_]"}, {"Jansen", "J."}});
    std::string input = text(0, 0);
    for (size_t i = 0; i < input.size(); i += 20) input[i] = '<';
    run(state, *engine, input);
}
BENCHMARK(BM_WildcardTailNeverComes)->Unit(benchmark::kMillisecond);

void BM_NoRowCanStart(benchmark::State& state) {
    const auto engine = compiled({{"\x01x", "y"}});
    run(state, *engine, text(0, 0));
}
BENCHMARK(BM_NoRowCanStart)->Unit(benchmark::kMillisecond);

void BM_PrefilterOff(benchmark::State& state) {
    ReplacementTable table;
    ApplyRows(table, nameRows(1000), '_');
    EngineOptions options;
    options.prefilter = false;
    run(state, *Engine::compile(table, '_', options), text(1000, 70));
}
BENCHMARK(BM_PrefilterOff)->Unit(benchmark::kMillisecond);

// The byte-wise transcription, on 64 KB, for scale.
void BM_OracleSmall(benchmark::State& state) {
    ReplacementTable table;
    ApplyRows(table, nameRows(1000, 20), '_');
    const std::string input = text(1000, 70).substr(0, 64 << 10);
    for (auto _ : state) {
        auto r = testing::oracleTransform(table, '_', input);
        benchmark::DoNotOptimize(r.output.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}
BENCHMARK(BM_OracleSmall)->Unit(benchmark::kMillisecond);

void BM_EngineSameSmall(benchmark::State& state) {
    const auto engine = compiled(nameRows(1000, 20));
    run(state, *engine, text(1000, 70).substr(0, 64 << 10));
}
BENCHMARK(BM_EngineSameSmall)->Unit(benchmark::kMicrosecond);

// 64 MB of the name-dense text with 1,000 rows.
const std::string& largeText() {
    static const std::string big = [] {
        const std::string piece = text(1000, 70);
        std::string s;
        while (s.size() < (size_t(64) << 20)) s += piece;
        return s;
    }();
    return big;
}

// The chunked scan on 1, 2, 4 and all threads; range 0 is the plain scan.
void BM_ChunkedLarge(benchmark::State& state) {
    const auto engine = compiled(nameRows(1000, 20));
    const std::string& input = largeText();
    const ChunkReader open = [&input](uint64_t at) -> Result<std::unique_ptr<InputFile>> {
        return std::unique_ptr<InputFile>(std::make_unique<MemoryInput>(input, at));
    };
    ChunkOptions options;
    options.threads = int(state.range(0));
    uint64_t hits = 0;
    for (auto _ : state) {
        CountingOutput out;
        NoMonitor monitor;
        ScanResult r;
        if (options.threads == 0) {
            MemoryInput in(input, 0);
            r = engine->scan(in, out, monitor);
        } else {
            r = engine->scanChunked(open, input.size(), out, monitor, options);
        }
        hits = r.hits;
        benchmark::DoNotOptimize(out.bytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_ChunkedLarge)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(int(std::max(1u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Compile(benchmark::State& state) {
    ReplacementTable table;
    ApplyRows(table, nameRows(size_t(state.range(0))), '_');
    size_t held = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
        auto engine = Engine::compile(table, '_');
        held = mallinfo2().uordblks + mallinfo2().hblkhd - before;
        benchmark::DoNotOptimize(engine.get());
    }
    // What the compiled engine keeps on the heap.
    state.counters["engine_MB"] = double(held) / (1 << 20);
}
BENCHMARK(BM_Compile)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_TableAndCompile(benchmark::State& state) {
    const ReplacementRows rows = nameRows(size_t(state.range(0)));
    for (auto _ : state) {
        ReplacementTable table;
        ApplyRows(table, rows, '_');
        auto engine = Engine::compile(table, '_');
        benchmark::DoNotOptimize(engine.get());
    }
}
BENCHMARK(BM_TableAndCompile)->Arg(50000)->Unit(benchmark::kMillisecond);

// A list and an input from files, to put the engine beside other tools on the
// same bytes (bench/compare writes such files): QM_BENCH_ROWS names a list of
// rows, each text a 4-byte little-endian length and its bytes, QM_BENCH_INPUT
// the input. Skipped when they are not set.
void BM_RowsAndInputFromFiles(benchmark::State& state) {
    const char* rowsPath = std::getenv("QM_BENCH_ROWS");
    const char* inputPath = std::getenv("QM_BENCH_INPUT");
    if (rowsPath == nullptr || inputPath == nullptr) {
        state.SkipWithError("QM_BENCH_ROWS and QM_BENCH_INPUT are not set");
        return;
    }
    auto slurp = [](const char* path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    const std::string bytes = slurp(rowsPath), input = slurp(inputPath);
    std::vector<std::string> texts;
    for (size_t i = 0; i + 4 <= bytes.size();) {
        uint32_t n = 0;
        std::memcpy(&n, bytes.data() + i, 4);
        texts.push_back(bytes.substr(i + 4, n));
        i += 4 + n;
    }
    // QM_BENCH_JOKER: the wildcard (as bench/compare's lists have it, '*'), else none.
    const char* jokerText = std::getenv("QM_BENCH_JOKER");
    const uint8_t joker = jokerText != nullptr ? uint8_t(jokerText[0]) : 0;
    ReplacementRows rows;
    for (size_t i = 0; i + 1 < texts.size(); i += 2) rows.push_back({texts[i], texts[i + 1]});
    ReplacementTable table;
    ApplyRows(table, rows, joker);
    EngineOptions options;
    options.vectorFilter = state.range(0) != 0;
    run(state, *Engine::compile(table, joker, options), input);
}
// Range: 1 the vector filter where there is one, 0 the portable one.
BENCHMARK(BM_RowsAndInputFromFiles)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
