#pragma once
// The in-memory session (support/memory_session.h) with the wildcard "*", and
// runs on it.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/replacement_table.h"
#include "run/run_driver.h"
#include "support/memory_session.h"
#include "ui/main/go_button.h"
#include "ui/session.h"

namespace qm::testing {

// What a run left in /out and showed: compared between thread counts.
struct RunRecord {
    RunOutcome outcome = RunOutcome::Completed;
    std::string tree;
    std::map<std::string, std::string> contents;
    std::vector<std::string> log;
    std::vector<std::string> files, totals;
    std::string percentage;  // the final hit caption (the running one is shown on a beat)
    int32_t hits = 0, failures = 0;
    std::string report;       // the last message box
    uint64_t opens = 0;       // files opened for reading
    uint64_t chunkReads = 0;  // reads at an offset: chunks of a large file
};

class RunFixture : public ::testing::Test, protected MemorySession {
  protected:
    RunFixture() { s.lists.gJoker = '*'; }

    void useRows(std::vector<ReplacementRow> rows) {
        s.editor.rows = std::move(rows);
        ApplyRows(s.editor.table, s.editor.rows, s.lists.gJoker);
    }
    void mark(std::initializer_list<const char*> exts) {
        for (const char* e : exts) s.lists.extensions.push_back({e, true});
    }
    void logging(bool on) { s.main.chkLoggen.set(on ? 1 : 0); }

    // OK, then Go, a second later.
    RunOutcome run(const std::string& source, const std::string& target) {
        s.main.sourcePath = source;
        s.main.targetPath = target;
        armRun(s);
        clock.advance(1);
        return cmdGo_Click(s);
    }

    // The log's lines without their time stamps.
    std::vector<std::string> logLines() const {
        std::vector<std::string> out;
        const std::string log = disk.contents("/data/Quillmask.log");
        size_t from = 0;
        for (size_t p = log.find("\r\n"); p != std::string::npos; p = log.find("\r\n", from)) {
            std::string line = log.substr(from, p - from);
            // "HH:MM:SS text" inside quotes
            out.push_back(line.size() >= 11 ? line.substr(10, line.size() - 11) : line);
            from = p + 2;
        }
        return out;
    }

    // Runs source into target on a fresh disk that fill sets up, logging on.
    template <class Fill>
    RunRecord runWith(int threads, const std::string& source, const std::string& target,
                      Fill fill) {
        disk = MemoryDisk();
        disk.addFolder("/data");
        fill(disk);
        std::atomic<uint64_t> chunkReads{0};
        disk.setHook([&](const std::string& op, const std::string&) {
            if (op == "readAt") ++chunkReads;
        });
        view = FakeMainView();
        view.attach(s);
        s.workerThreads = threads;
        logging(true);
        RunRecord r;
        r.outcome = run(source, target);
        r.tree = disk.dump("/out");
        std::istringstream in(r.tree);
        for (std::string l; std::getline(in, l);)
            if (l[0] == 'f') r.contents[l] = disk.contents("/out/" + l.substr(2));
        r.log = logLines();
        r.files = view.history(Label::Files);
        r.totals = view.history(Label::TotalFiles);
        r.percentage = view.label(Label::Percentage);
        r.hits = s.run->N_Hits.value();
        r.failures = s.run->N_Failures;
        r.report = view.questions.empty() ? "" : view.questions.back().text;
        r.opens = disk.readOpens();
        r.chunkReads = chunkReads.load();
        disk.setHook({});
        return r;
    }

    static void expectSameRun(const RunRecord& many, const RunRecord& one, int threads) {
        EXPECT_EQ(many.outcome, one.outcome) << threads;
        EXPECT_EQ(many.tree, one.tree) << threads;
        EXPECT_TRUE(many.contents == one.contents) << threads;
        EXPECT_EQ(many.log, one.log) << threads;
        EXPECT_EQ(many.files, one.files) << threads;
        EXPECT_EQ(many.totals, one.totals) << threads;
        EXPECT_EQ(many.percentage, one.percentage) << threads;
        EXPECT_EQ(many.hits, one.hits) << threads;
        EXPECT_EQ(many.failures, one.failures) << threads;
        EXPECT_EQ(many.report, one.report) << threads;
    }
};

}  // namespace qm::testing
