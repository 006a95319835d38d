#include "core/engine_on_demand.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/replacement_table.h"

namespace qm {
namespace {

// Many files that need it at once get one engine, compiled once; none that
// never asks makes it compile.
TEST(EngineOnDemand, CompilesOnceWhenFirstAskedFromAnyThread) {
    std::atomic<int> compiles{0};
    EngineOnDemand later([&compiles] {
        compiles.fetch_add(1);
        ReplacementTable table;
        ApplyRows(table, {{"Jansen", "X"}}, '*');
        return Engine::compile(table, '*');
    });
    EXPECT_EQ(compiles.load(), 0);

    std::vector<const Engine*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = &later.get(); });
    for (auto& t : threads) t.join();

    EXPECT_EQ(compiles.load(), 1);
    for (const Engine* e : seen) EXPECT_EQ(e, seen[0]);
    EXPECT_EQ(later.get().transform("Jansen."), "X.");
}

}  // namespace
}  // namespace qm
