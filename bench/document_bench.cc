// Speed of transforming an office document in memory: a generated .docx of
// some 300 pages, its names split over formatting runs as editors leave them.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "formats/office_document.h"
#include "support/zip_fixture.h"

namespace qm {
namespace {

// Times transformDocument on one generated .docx held in memory, first with a matcher that finds
// the listed names, then with one that finds nothing. The name table feeds both sides: document()
// plants its first column in the text and benchMatcher() looks for the same strings, so a changed
// row changes the input and the matching together. Table and document are built on first use and
// then shared by both benchmarks.
const std::vector<std::pair<std::string, std::string>>& names() {
    static const std::vector<std::pair<std::string, std::string>> rows = {
        {"Jan de Vries", "Person 1"}, {"Anna Bakker", "Person 2"}, {"Pieter Visser", "Person 3"},
        {"Smit", "Person 4"},         {"Meijer", "Person 5"},      {"de Boer", "Person 6"},
        {"Mulder", "Person 7"},       {"Kees Dekker", "Person 8"}, {"Bos", "Person 9"},
        {"Vos", "Person 10"},
    };
    return rows;
}

// First row at each position wins; a byte no row starts with is passed at once.
TextMatcher benchMatcher() {
    // Edits come out in ascending order and never overlap, since the scan resumes after each
    // match: "Smit, Bos" gives {0, 4, "Person 4"} and {6, 3, "Person 9"}. Word boundaries are not
    // checked, so "Bos" also matches inside "Bosch".
    return [](std::string_view text) {
        std::vector<TextEdit> edits;
        for (size_t at = 0; at < text.size();) {
            bool hit = false;
            // The first-byte test spares most rows the longer compare. substr stops at the end of
            // the text, so a name cut off there compares unequal.
            for (const auto& [from, to] : names())
                if (text[at] == from[0] && text.substr(at, from.size()) == from) {
                    edits.push_back({at, from.size(), to});
                    at += from.size();
                    hit = true;
                    break;
                }
            if (!hit) ++at;
        }
        return edits;
    };
}

// The text goes into the XML unescaped, so words and names must hold no '&' or '<'. The preserve
// attribute keeps the spaces at the edges of a run.
std::string run(const std::string& text, const char* format) {
    return std::string("<w:r><w:rPr>") + format + "</w:rPr><w:t xml:space=\"preserve\">" + text +
           "</w:t></w:r>";
}

// About 12,000 paragraphs of 40 to 80 words; one in five holds a name, split
// over two runs of different formatting half of the time.
const std::string& document() {
    static const std::string zip = [] {
        const char* words[] = {"the",    "report", "of",     "meeting", "with",   "client",
                               "agreed", "terms",  "review", "on",      "Monday", "budget",
                               "and",    "a",      "plan",   "for",     "next",   "quarter"};
        // A fixed seed gives the same document on every run, which keeps timings comparable.
        std::mt19937 rng(7);
        std::string body;
        for (int p = 0; p < 12000; ++p) {
            std::string text;
            const int n = 40 + int(rng() % 40);
            for (int w = 0; w < n; ++w) text += std::string(words[rng() % std::size(words)]) + " ";
            body += "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr>";
            if (rng() % 5 == 0) {
                const std::string& name = names()[rng() % names().size()].first;
                // "Jan de Vries" has 12 bytes, so a split puts "Jan de" in the bold run and "
                // Vries" in the italic one. Unsplit, cut equals the full size and the italic run
                // is left out.
                const size_t cut = rng() % 2 ? name.size() / 2 : name.size();
                // The halving point may fall inside a word, which leaves the name directly against
                // letters; the matcher still finds it.
                body += run(text.substr(0, text.size() / 2), "<w:sz w:val=\"22\"/>") +
                        run(name.substr(0, cut), "<w:b/>");
                if (cut < name.size()) body += run(name.substr(cut), "<w:i/>");
                body += run(" " + text.substr(text.size() / 2), "<w:sz w:val=\"22\"/>");
            } else {
                body += run(text, "<w:sz w:val=\"22\"/>");
            }
            body += "</w:p>";
        }
        return testing::makeZip(testing::docxEntries(body, "Jan de Vries"));
    }();
    return zip;
}

void BM_TransformDocx(benchmark::State& state) {
    // Fetched before the loop, so that generating and zipping are not timed.
    const std::string& zip = document();
    const TextMatcher matcher = benchMatcher();
    uint64_t hits = 0, outSize = 0;
    for (auto _ : state) {
        Result<DocumentOutput> out = transformDocument(zip, matcher);
        if (!out) state.SkipWithError(out.error().what.c_str());
        // Overwritten on each pass, so the counters show one transform, not a sum.
        hits = out->hits;
        outSize = out->bytes.size();
        benchmark::DoNotOptimize(out->bytes.data());
    }
    state.counters["hits"] = double(hits);
    state.counters["zip_MB"] = double(zip.size()) / 1e6;
    state.counters["out_MB"] = double(outSize) / 1e6;
    state.counters["xml_MB"] = double(testing::memberOf(zip, "word/document.xml").size()) / 1e6;
    // Throughput counts the unpacked XML, not the much smaller zip.
    state.SetBytesProcessed(int64_t(state.iterations()) *
                            int64_t(testing::memberOf(zip, "word/document.xml").size()));
}
BENCHMARK(BM_TransformDocx)->Unit(benchmark::kMillisecond);

// The same document where nothing matches: unpacking and parsing alone.
void BM_ReadDocxWithoutHits(benchmark::State& state) {
    const std::string& zip = document();
    // Does no searching either, so the gap to BM_TransformDocx holds the matching as well as the
    // edits.
    const TextMatcher none = [](std::string_view) { return std::vector<TextEdit>{}; };
    for (auto _ : state) {
        Result<DocumentOutput> out = transformDocument(zip, none);
        if (!out) state.SkipWithError(out.error().what.c_str());
        benchmark::DoNotOptimize(out->bytes.data());
    }
}
BENCHMARK(BM_ReadDocxWithoutHits)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
