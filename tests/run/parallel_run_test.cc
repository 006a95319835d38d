// A larger tree run with one thread and with several: the target trees, the
// log, the captions, the counters and the outcome are equal.
#include <map>
#include <random>
#include <sstream>

#include "run_fixture.h"

namespace qm::testing {
namespace {

struct RunRecord {
    RunOutcome outcome;
    std::string tree;
    std::map<std::string, std::string> contents;
    std::vector<std::string> log;
    std::vector<std::string> files, totals, percentages;
    int32_t failures;
    std::string report;
};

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

    RunRecord runWith(int threads) {
        disk = MemoryDisk();
        disk.addFolder("/data");
        disk.addFolder("/elsewhere");
        buildTree(disk, 7);
        view = FakeMainView();
        view.attach(s);
        s.workerThreads = threads;
        s.Log_SET = false;
        logging(true);
        RunRecord r;
        r.outcome = run("/src", "/out");
        r.tree = disk.dump("/out");
        std::istringstream in(r.tree);
        for (std::string l; std::getline(in, l);)
            if (l[0] == 'f') r.contents[l] = disk.contents("/out/" + l.substr(2));
        r.log = logLines();
        r.files = view.history(Label::Files);
        r.totals = view.history(Label::TotalFiles);
        r.percentages = view.history(Label::Percentage);
        // The running hit caption is shown on a beat and so varies; the rest must not.
        std::erase_if(r.percentages, [](const std::string& c) {
            return c.find("Done") == std::string::npos && c.find("Hits: ") != 0;
        });
        r.failures = s.N_Failures;
        r.report = view.questions.empty() ? "" : view.questions.back().text;
        return r;
    }
};

TEST_F(ParallelRunTest, SeveralThreadsLeaveAndShowWhatOneThreadDoes) {
    useRows({{"Jan", "X"}, {"Piet", "Y"}, {"Klaas*Jan", "[*]"}});
    mark({".txt", "."});
    const RunRecord one = runWith(1);
    EXPECT_EQ(one.outcome, RunOutcome::CompletedWithFailures);
    EXPECT_EQ(one.failures, 2);
    for (int threads : {2, 5}) {
        const RunRecord many = runWith(threads);
        EXPECT_EQ(many.outcome, one.outcome) << threads;
        EXPECT_EQ(many.tree, one.tree) << threads;
        EXPECT_EQ(many.contents, one.contents) << threads;
        EXPECT_EQ(many.log, one.log) << threads;
        EXPECT_EQ(many.files, one.files) << threads;
        EXPECT_EQ(many.totals, one.totals) << threads;
        EXPECT_EQ(many.failures, one.failures) << threads;
        EXPECT_EQ(many.report, one.report) << threads;
        EXPECT_EQ(many.percentages.back(), one.percentages.back()) << threads;
    }
}

}  // namespace
}  // namespace qm::testing
