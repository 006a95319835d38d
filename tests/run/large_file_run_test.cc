// Files above the chunking threshold, alone and in a tree, run with one thread
// and with several: the targets, the log, the captions, the counters and the
// outcome are equal, and with several threads the large files were scanned in
// chunks.
#include <algorithm>
#include <atomic>
#include <random>

#include "core/engine.h"
#include "run_fixture.h"

namespace qm::testing {
namespace {

// About 5 MB of words and names; "Klaas" starts wildcard matches that run to
// the next "Jan", across chunk edges here and there.
const std::string& largeText() {
    static const std::string text = [] {
        std::mt19937 rng(3);
        const char* words[] = {"Jan ", "Piet ", "Klaas ", "en ", "de ", "\r\n", "Jansen ", "van "};
        std::string t;
        while (t.size() < (size_t(5) << 20)) t += words[rng() % 8];
        return t;
    }();
    return text;
}

class LargeFileRunTest : public RunFixture {
  protected:
    LargeFileRunTest() {
        useRows({{"Jan", "X"}, {"Piet", "Y"}, {"Klaas*Jan", "[*]"}});
        mark({".txt"});
    }
};

TEST_F(LargeFileRunTest, ASingleLargeFile) {
    auto fill = [](MemoryDisk& d) {
        d.addFile("/in/big.txt", largeText());
        d.addFolder("/out");
    };
    const RunRecord one = runWith(1, "/in/big.txt", "/out/big.txt", fill);
    ASSERT_EQ(one.outcome, RunOutcome::Completed);
    EXPECT_EQ(one.opens, 1u);
    ASSERT_EQ(one.contents.size(), 1u);
    ReplacementTable table;
    ApplyRows(table, s.editor.rows, s.lists.gJoker);
    EXPECT_TRUE(one.contents.begin()->second ==
                Engine::compile(table, s.lists.gJoker)->transform(largeText()));
    for (int threads : {3, 8}) {
        const RunRecord many = runWith(threads, "/in/big.txt", "/out/big.txt", fill);
        expectSameRun(many, one, threads);
        EXPECT_EQ(many.opens, 1u) << threads;  // the chunks read the one handle
        EXPECT_GT(many.chunkReads, 0u) << threads;
    }
}

// Exit while the chunks are scanned: nothing is left in the target (no partial
// file, no temporary file), and the source is as it was.
TEST_F(LargeFileRunTest, ExitWhileTheChunksAreScanned) {
    auto fill = [](MemoryDisk& d) {
        d.addFile("/in/big.txt", largeText());
        d.addFolder("/out");
    };
    for (int threads : {1, 4}) {
        std::atomic<uint64_t> chunkReads{0};
        for (int n : {2, 4, 7, 12}) {
            disk = MemoryDisk();
            disk.addFolder("/data");
            fill(disk);
            disk.setHook([&](const std::string& op, const std::string&) {
                if (op == "readAt") ++chunkReads;
            });
            view = FakeMainView();
            view.attach(s);
            view.exitAtYield(n);
            s.Beeindigd = false;
            s.workerThreads = threads;
            run("/in/big.txt", "/out/big.txt");
            EXPECT_TRUE(s.Beeindigd) << threads << " threads, exit at yield " << n;
            EXPECT_EQ(disk.dump("/out"), "") << threads << " threads, exit at yield " << n;
            EXPECT_TRUE(disk.contents("/in/big.txt") == largeText());
            EXPECT_LE(disk.readOpens(), 1u);  // an early exit may come before the open
        }
        if (threads > 1) {
            EXPECT_GT(chunkReads.load(), 0u) << "an exit came while chunks were scanned";
        }
    }
}

TEST_F(LargeFileRunTest, LargeFilesAmongSmallOnesInATree) {
    auto fill = [](MemoryDisk& d) {
        d.addFile("/src/a.txt", "Jan en Piet");
        d.addFile("/src/big.txt", largeText());
        d.addFile("/src/c.bin", largeText().substr(0, 100'000));  // copied, never chunked
        d.addFile("/src/sub/big2.txt", largeText().substr(1'000'001) + "Klaas en Jan");
        d.addFile("/src/sub/z.txt", "Klaas de Jan");
        d.addFolder("/out");
    };
    const RunRecord one = runWith(1, "/src", "/out", fill);
    ASSERT_EQ(one.outcome, RunOutcome::Completed);
    EXPECT_EQ(one.opens, 5u);
    const RunRecord many = runWith(4, "/src", "/out", fill);
    expectSameRun(many, one, 4);
    EXPECT_EQ(many.opens, 5u);  // each file once, its chunks through that one handle
    EXPECT_GT(many.chunkReads, 0u);
}

}  // namespace
}  // namespace qm::testing
