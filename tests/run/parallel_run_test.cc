// A larger tree run with one thread and with several: the target trees, the
// log, the captions, the counters and the outcome are equal.
#include <random>

#include "run_fixture.h"

namespace qm::testing {
namespace {

class ParallelRunTest : public RunFixture {
  protected:
    void buildTree(MemoryDisk& d, unsigned seed) {
        std::mt19937 rng(seed);
        const char* words[] = {"Jan ", "Piet ", "Klaas ", "en ", "de ", "\r\n", "Jansen "};
        for (int f = 0; f < 150; ++f) {
            std::string path = "/src";
            for (int depth = int(rng() % 4); depth > 0; --depth)
                path += "/d" + std::to_string(rng() % 3);
            path += "/f" + std::to_string(f) + (rng() % 3 == 0 ? ".bin" : ".txt");
            std::string text;
            const size_t n = rng() % 5 == 0 ? 200000 : rng() % 300;
            while (text.size() < n) text += words[rng() % 7];
            d.addFile(path, text);
        }
        d.addFile("/src/d1/Vehicle", "Jan");  // counted as skipped by its name
        d.addSymlink("/src/d2/link.txt", "/src/f1.txt");
        d.addFolder("/out/d0");
        d.addSymlink("/out/d2", "/elsewhere");  // a target folder that is a link fails
        d.addFile("/src/d1/zz.txt", "Jan");
        d.addFolder("/out/d1/zz.txt");  // a target file that is a folder fails
    }
};

TEST_F(ParallelRunTest, SeveralThreadsLeaveAndShowWhatOneThreadDoes) {
    useRows({{"Jan", "X"}, {"Piet", "Y"}, {"Klaas*Jan", "[*]"}});
    mark({".txt", "."});
    auto fill = [this](MemoryDisk& d) {
        d.addFolder("/elsewhere");
        buildTree(d, 7);
    };
    const RunRecord one = runWith(1, "/src", "/out", fill);
    EXPECT_EQ(one.outcome, RunOutcome::CompletedWithFailures);
    EXPECT_EQ(one.failures, 2);
    for (int threads : {2, 5}) {
        const RunRecord many = runWith(threads, "/src", "/out", fill);
        expectSameRun(many, one, threads);
    }
}

}  // namespace
}  // namespace qm::testing
