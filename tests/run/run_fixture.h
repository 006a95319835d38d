#pragma once
// A session on an in-memory disk with a fake clock and a recording view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/replacement_table.h"
#include "run/run_driver.h"
#include "run/session.h"
#include "support/fake_clock.h"
#include "support/fake_main_view.h"
#include "support/memory_disk.h"

namespace qm::testing {

class RunFixture : public ::testing::Test {
  protected:
    RunFixture() : s(services()) {
        view.attach(s);
        disk.addFolder("/data");
        s.gJoker = '*';
        s.gSeparator = "|";
    }

    SessionServices services() {
        SessionServices io;
        io.disk = &disk;
        io.clock = &clock;
        io.view = &view;
        io.dataFolder = "/data";
        io.paths = kPosixPaths;
        return io;
    }

    void useRows(std::vector<ReplacementRow> rows) {
        s.rows = std::move(rows);
        ApplyRows(s.table, s.rows, s.gJoker);
    }
    void mark(std::initializer_list<const char*> exts) {
        for (const char* e : exts) s.extensions.push_back({e, true});
    }
    void logging(bool on) { s.chkLoggen.set(on ? 1 : 0); }

    // OK, then Go, a second later.
    RunOutcome run(const std::string& source, const std::string& target) {
        s.sourcePath = source;
        s.targetPath = target;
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

    MemoryDisk disk;
    FakeClock clock;
    FakeMainView view;
    Session s;
};

}  // namespace qm::testing
