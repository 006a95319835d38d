#pragma once
// The session most tests start from, as start-up leaves it before the command
// line and the settings file: an in-memory disk with the data folder "/data",
// POSIX paths, a fake clock, a recording main window and the separator "|".
// Fixtures add what their tests need (a wildcard, an editor, the options state).
#include "support/fake_clock.h"
#include "support/fake_main_view.h"
#include "support/memory_disk.h"
#include "ui/session.h"

namespace qm::testing {

struct MemorySession {
    MemorySession() : s(services()) {
        view.attach(s);
        disk.addFolder("/data");
        s.lists.gSeparator = "|";
    }

    // The services of s; a test makes a second session from them.
    SessionServices services() {
        SessionServices io;
        io.disk = &disk;
        io.clock = &clock;
        io.view = &view;
        io.dataFolder = "/data";
        io.paths = kPosixPaths;
        return io;
    }

    MemoryDisk disk;
    FakeClock clock;
    FakeMainView view;
    Session s;
};

}  // namespace qm::testing
