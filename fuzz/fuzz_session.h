#pragma once
// A session for the fuzz targets: an in-memory disk with the data folder
// "/data", a fake clock and a recording window, as start-up leaves it.
#include <cstdio>
#include <cstdlib>

#include "run/session.h"
#include "support/fake_clock.h"
#include "support/fake_main_view.h"
#include "support/memory_disk.h"
#include "ui/options/options_state.h"

namespace qm::fuzz {

struct FuzzSession {
    FuzzSession() : s(services()) {
        view.attach(s);
        disk.addFolder("/data");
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

    testing::MemoryDisk disk;
    testing::FakeClock clock;
    testing::FakeMainView view;
    Session s;
    OptionsState options;
};

// A finding: says what broke and stops the fuzzer with the input saved.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::abort();
}

inline void require(bool condition, const char* what) {
    if (!condition) fail(what);
}

}  // namespace qm::fuzz
