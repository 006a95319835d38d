// Speed of the leak check's search: 1,000 names in every form over generated
// prose, one thread.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "formats/leak_search.h"

namespace qm {
namespace {

constexpr size_t kProseBytes = 64 << 20;

// Names and prose share letters but not words, as in a real document.
const char* const kNameSyllables[] = {
    "van", "der", "berg", "jan",  "sen", "de",  "vries", "bak", "ker",  "mul", "vis", "smit",
    "mee", "uw",  "bos",  "dijk", "hof", "man", "graaf", "wit", "kamp", "hui", "zen", "stra"};
const char* const kProseWords[] = {
    "the",    "of",      "and",    "to",     "in",      "is",    "that",   "for",      "it",
    "as",     "was",     "with",   "be",     "by",      "on",    "not",    "he",       "this",
    "are",    "or",      "his",    "from",   "at",      "which", "but",    "have",     "an",
    "had",    "they",    "you",    "were",   "their",   "one",   "all",    "we",       "can",
    "her",    "has",     "there",  "been",   "if",      "more",  "when",   "will",     "would",
    "who",    "so",      "no",     "report", "meeting", "board", "member", "decision", "letter",
    "office", "council", "street", "number", "case",    "file",  "date",   "signed",   "present"};

std::string nameWord(std::mt19937& rng) {
    return std::string(kNameSyllables[rng() % std::size(kNameSyllables)]) +
           kNameSyllables[rng() % std::size(kNameSyllables)];
}

std::string word(std::mt19937& rng) {
    return kProseWords[rng() % std::size(kProseWords)];
}

std::string capital(std::string w) {
    w[0] = char(w[0] - 32);
    return w;
}

// 1,000 names of a first and a last name; one in ten has a letter with an accent.
std::vector<LeakRow> names() {
    std::mt19937 rng(3);
    std::vector<LeakRow> rows;
    while (rows.size() < 1000) {
        std::string first = capital(nameWord(rng)), last = capital(nameWord(rng));
        if (rng() % 10 == 0) first += rng() % 2 ? "\xC3\xAB" : "\xC3\xA9";
        rows.push_back({first + " " + last, false, 0});
    }
    return rows;
}

// Prose with a name every 2 KB or so, some in capitals; with `letter`, one
// word in 40 starts with it.
std::string prose(const std::vector<LeakRow>& rows, const std::string& letter) {
    std::mt19937 rng(4);
    std::string text;
    text.reserve(kProseBytes + 64);
    while (text.size() < kProseBytes) {
        uint32_t r = rng() % 400;
        if (r == 0) {
            text += rows[rng() % rows.size()].left;
        } else if (r == 1) {
            for (char c : rows[rng() % rows.size()].left)
                text += char(c >= 'a' && c <= 'z' ? c - 32 : c);
        } else if (!letter.empty() && r < 12) {
            text += letter + word(rng);
        } else {
            text += r < 40 ? capital(word(rng)) : word(rng);
        }
        text += r % 16 == 0 ? ".\n" : " ";
    }
    return text;
}

void run(benchmark::State& state, const std::string& letter) {
    std::vector<LeakRow> rows = names();
    LeakSearcher searcher(leakNeedles(rows));
    const std::string text = prose(rows, letter);
    size_t findings = 0;
    for (auto _ : state) {
        LeakReport report = checkLeaks(searcher, text);
        findings = report.findings.size();
        benchmark::DoNotOptimize(report);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
    state.counters["findings"] = double(findings);
    state.counters["needles"] = double(searcher.needles().size());
}

void BM_LeakSearchProse(benchmark::State& state) {
    run(state, "");
}
// É folds to é, which names hold: each opens a window that is searched folded.
void BM_LeakSearchProseWithCapitals(benchmark::State& state) {
    run(state, "\xC3\x89");
}
// Ö folds to ö, which no name holds: no window.
void BM_LeakSearchProseWithOtherCapitals(benchmark::State& state) {
    run(state, "\xC3\x96");
}
BENCHMARK(BM_LeakSearchProse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeakSearchProseWithCapitals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeakSearchProseWithOtherCapitals)->Unit(benchmark::kMillisecond);

void BM_LeakSearcherBuild(benchmark::State& state) {
    std::vector<LeakRow> rows = names();
    for (auto _ : state) {
        LeakSearcher searcher(leakNeedles(rows));
        benchmark::DoNotOptimize(searcher);
    }
}
BENCHMARK(BM_LeakSearcherBuild)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
