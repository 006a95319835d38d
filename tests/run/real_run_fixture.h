#pragma once
// A session that runs on the real disk, in a test's own folder, through a
// pass-through failing disk whose hook lets a test change the tree at a
// chosen operation. The fake clock stands later than any file the test makes,
// so every file counts as unchanged since the run was armed; one row turns
// "Jan" into "X" in .txt files, and logging is on.
#include <string>

#include "platform/real_disk.h"
#include "run/run_driver.h"
#include "support/fake_clock.h"
#include "support/fake_main_view.h"
#include "support/faulty_disk.h"
#include "support/real_files.h"
#include "support/temp_folder.h"
#include "ui/main/go_button.h"
#include "ui/session.h"

namespace qm::testing {

class RealRun {
  protected:
    RealRun() : disk(real), s(services()) {
        std::filesystem::create_directories(tmp / "data");
        clock.setNow({4'000'000'000, 0});
        view.attach(s);
        s.lists.gJoker = '*';
        s.lists.gSeparator = "|";
        s.editor.rows = {{"Jan", "X"}};
        ApplyRows(s.editor.table, s.editor.rows, s.lists.gJoker);
        s.lists.extensions = {{".txt", true}};
        s.main.chkLoggen.set(1);
    }

    SessionServices services() {
        SessionServices io;
        io.disk = &disk;
        io.clock = &clock;
        io.view = &view;
        io.dataFolder = tmp / "data";
        io.paths = kPosixPaths;
        return io;
    }

    // OK, then Go a second later, from and to folders of the test's own.
    RunOutcome run(const std::string& source, const std::string& target) {
        s.main.sourcePath = tmp / source;
        s.main.targetPath = tmp / target;
        armRun(s);
        clock.advance(1);
        return cmdGo_Click(s);
    }

    TempFolder tmp;
    RealDisk real;
    FaultyDisk disk;
    FakeClock clock;
    FakeMainView view;
    Session s;
};

}  // namespace qm::testing
