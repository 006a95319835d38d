// Speed of the run report's pieces on lists of 50,000 rows: the row warnings,
// the file lines and the digests.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "core/row_warnings.h"
#include "platform/sha256.h"
#include "run/report_records.h"

namespace qm {
namespace {

// 50,000 rows of names of 6 to 40 letters, every twentieth a prefix of others
// or a repeat, some with a wildcard.
ReplacementTable fiftyThousandRows() {
    std::mt19937 random(3);
    ReplacementRows rows;
    for (int i = 0; i < 50000; ++i) {
        std::string left;
        const int n = 6 + int(random() % 35);
        for (int k = 0; k < n; ++k) left += char('a' + random() % 26);
        if (i % 20 == 0 && !rows.empty())
            left = rows[random() % rows.size()].left + left.substr(0, 2);
        if (i % 50 == 0) left += "*x";
        rows.push_back({left, "r"});
    }
    ReplacementTable table;
    ApplyRows(table, rows, '*');
    return table;
}

void BM_RowWarnings(benchmark::State& state) {
    const ReplacementTable table = fiftyThousandRows();
    for (auto _ : state) benchmark::DoNotOptimize(findRowWarnings(table, '*'));
    state.SetItemsProcessed(state.iterations() * table.N_Replacements);
}
BENCHMARK(BM_RowWarnings)->Unit(benchmark::kMillisecond);

void BM_FileLine(benchmark::State& state) {
    FileRecord f;
    f.path = "some/folder/deeper/a file name.txt";
    f.action = FileAction::Transformed;
    f.bytesIn = 123456;
    f.bytesOut = 123999;
    f.hits = 40;
    for (uint64_t r = 1; r <= 20; ++r) f.rows.emplace_back(r * 97, 2);
    f.sha256In = f.sha256Out = sha256Hex("x");
    for (auto _ : state) benchmark::DoNotOptimize(fileLine(f));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FileLine);

void BM_Sha256(benchmark::State& state) {
    const std::string block(1 << 20, 'q');
    for (auto _ : state) {
        Sha256 h;
        h.update(block);
        benchmark::DoNotOptimize(h.hex());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(block.size()));
}
BENCHMARK(BM_Sha256)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
