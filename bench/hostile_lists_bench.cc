// Lists whose rows overlap as badly as they can, each on the input that hurts
// it most: long shared prefixes, rows that are prefixes or suffixes of each
// other, many wildcard rows behind one prefix, rows of the longest attempt.
// The time per MB must stay within a small factor of a plain list's
// (BM_LiteralRows/1000 in engine_bench.cc). Range 0 is the input in KB, so
// that the same case on a short and a long input shows whether it is linear.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine.h"
#include "platform/memory_streams.h"

namespace qm {
namespace {

constexpr uint8_t kJoker = '*';

struct Hostile {
    const char* name;
    std::function<ReplacementRows()> rows;
    // The input of at least `size` bytes.
    std::function<std::string(size_t size)> input;
};

std::string repeat(const std::string& piece, size_t size) {
    std::string s;
    s.reserve(size + piece.size());
    while (s.size() < size) s += piece;
    return s;
}

std::string as(size_t size) {
    return std::string(size, 'a');
}

// a followed by b (the + of two strings draws a false warning from GCC 12 here).
std::string cat(std::string a, std::string_view b) {
    a.append(b);
    return a;
}

// n letters that do not repeat a stretch of themselves (beyond a few).
std::string scrambled(size_t n) {
    std::mt19937 rng(7);
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(char('a' + rng() % 26));
    return s;
}

// n rows made by row(i), each replaced by "R<i>".
ReplacementRows rowsOf(size_t n, const std::function<std::string(size_t)>& row) {
    ReplacementRows rows;
    for (size_t i = 0; i < n; ++i) rows.push_back({row(i), cat("R", std::to_string(i))});
    return rows;
}

const std::vector<Hostile>& cases() {
    static const std::vector<Hostile> all = {
        // The lists of the report.
        {"SharedPrefix30000",
         [] {
             return ReplacementRows{{cat(as(30000), "c"), "C"}, {cat(as(30000), "d"), "D"}};
         },
         as},
        {"WildcardAfter30000",
         [] {
             return ReplacementRows{{cat(as(30000), "*b"), "[*]"}};
         },
         as},
        {"Wildcard1000OnePrefix",
         [] { return rowsOf(1000, [](size_t i) { return cat("a*b", std::to_string(i)); }); }, as},
        // Rows that are prefixes of each other, the longest first: every
        // position could start any of them.
        {"Nested1000", [] { return rowsOf(1000, [](size_t i) { return cat(as(1000 - i), "c"); }); },
         as},
        // 1,000 rows of the longest attempt, all but their last byte alike.
        {"Longest1000",
         [] {
             return rowsOf(1000, [](size_t i) {
                 const char last[] = {char('b' + i % 20), char('A' + i / 20)};
                 return cat(as(kMaxAttemptBytes - 2), std::string_view(last, 2));
             });
         },
         as},
        // Rows that are suffixes of each other, ending where the input never does.
        {"Suffixes1000",
         [] { return rowsOf(1000, [](size_t i) { return cat(std::string(i + 1, 'b'), as(30)); }); },
         [](size_t size) { return std::string(size, 'b'); }},
        // Wildcard rows whose prefixes nest, and whose tail never comes.
        {"WildcardNested1000",
         [] { return rowsOf(1000, [](size_t i) { return cat(as(1000 - i), "*c"); }); }, as},
        // The tail's first byte is everywhere, its second nowhere.
        {"Wildcard1000TailStarts",
         [] { return rowsOf(1000, [](size_t i) { return cat("a*b", std::to_string(i)); }); },
         [](size_t size) { return repeat("ab", size); }},
        // A zero byte after every prefix: each attempt ends at once.
        {"Wildcard1000Zeros",
         [] { return rowsOf(1000, [](size_t i) { return cat("a*b", std::to_string(i)); }); },
         [](size_t size) { return repeat(std::string("a\0", 2), size); }},
        // Tails found, but too far away, and a long tail to compare after them.
        {"WildcardFarTail",
         [] {
             return ReplacementRows{{cat("a*", std::string(16000, 'c')), "[*]"}};
         },
         [](size_t size) { return repeat(cat(as(17000), std::string(17000, 'c')), size); }},
        // A wildcard row of the longest attempt whose tail never comes.
        {"WildcardLongest",
         [] {
             return ReplacementRows{
                 {cat(cat(as(16000), "*"), std::string(kMaxAttemptBytes - 16001, 'b')), "[*]"}};
         },
         as},
        // The wildcard last: the row takes the rest of a line that is too long.
        {"FinalWildcard30000",
         [] {
             return ReplacementRows{{cat(as(30000), "*"), "[*]"}};
         },
         as},
        // The tail stands before the wildcard too, and the text after it
        // repeats itself: the attempt compares far and then fails.
        {"TailBeforeWildcard",
         [] {
             return ReplacementRows{{cat(repeat("ab", 32000), "*ab"), "[*]"}};
         },
         [](size_t size) { return repeat(cat(repeat("ab", 8000), "c"), size); }},
        // 1,000 rows behind one key that also holds their tails (each a
        // suffix of it), with a zero byte right after every key.
        {"TailInKey1000",
         [] {
             const std::string key = scrambled(1000);
             return rowsOf(1000, [key](size_t i) {
                 return cat(cat(key, "*"), std::string_view(key).substr(999 - i));
             });
         },
         [](size_t size) { return repeat(cat(scrambled(1000), std::string_view("\0", 1)), size); }},
        // Rows of 32,001 bytes that are copies of one text shifted by a byte,
        // none quite in the input, which is that text again and again: every
        // position walks far along one row of its own. 120 rows stay within
        // the automaton's size; 1,000 are too many bytes for it.
        {"ShiftedCopies120",
         [] {
             return rowsOf(120,
                           [](size_t i) { return cat(scrambled(34000).substr(i, 32000), "Z"); });
         },
         [](size_t size) { return repeat(scrambled(34000).substr(0, 33000), size); }},
        {"ShiftedCopies1000",
         [] {
             return rowsOf(1000,
                           [](size_t i) { return cat(scrambled(34000).substr(i, 32000), "Z"); });
         },
         [](size_t size) { return repeat(scrambled(34000).substr(0, 33000), size); }},
        // Many literal and wildcard rows behind one long prefix, mixed.
        {"Mixed1000",
         [] {
             return rowsOf(1000, [](size_t i) {
                 const std::string n = std::to_string(i);
                 return i % 2 == 0 ? cat(as(2000), n) : cat(cat(as(2000 - i), "*"), n);
             });
         },
         as},
    };
    return all;
}

// Notes the longest time between two stop checks: how long Exit or a signal
// can wait for the scan.
class GapMonitor : public ScanMonitor {
  public:
    using Clock = std::chrono::steady_clock;
    bool check(uint64_t, uint64_t) override {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, now - last);
        last = now;
        return false;
    }
    Clock::time_point last = Clock::now();
    Clock::duration longest{};
};

void runHostile(benchmark::State& state, const Hostile& c) {
    ReplacementTable table;
    ApplyRows(table, c.rows(), kJoker);
    const auto engine = Engine::compile(table, kJoker);
    std::string input = c.input(size_t(state.range(0)) << 10);
    input.resize(size_t(state.range(0)) << 10);
    uint64_t hits = 0;
    engine->transform(input, &hits);  // once before, so that what is built on first use is there
    GapMonitor::Clock::duration longest{};
    for (auto _ : state) {
        MemoryInput in(input);
        CountingOutput out;
        GapMonitor monitor;
        hits = engine->scan(in, out, monitor).hits;
        longest = std::max(longest, monitor.longest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
    state.counters["hits"] = double(hits);
    state.counters["check_gap_ms"] = std::chrono::duration<double, std::milli>(longest).count();
}

const bool kRegistered = [] {
    for (const Hostile& c : cases())
        benchmark::RegisterBenchmark((std::string("BM_Hostile/") + c.name).c_str(),
                                     [&c](benchmark::State& s) { runHostile(s, c); })
            ->Arg(64)
            ->Arg(4096)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
}  // namespace qm
