#pragma once
// The main window's values, held by its logic: the path fields, the logging
// box, the controls a run changes, the bar, the folder tree's field and the
// captions it keeps between runs.
#include <cstdint>
#include <string>

#include "platform/file_time.h"
#include "run/main_view.h"
#include "run/progress_bar.h"

namespace qm {

// A check box's value: 0 unchecked, 1 checked, 2 grayed; any other is refused.
class CheckValue {
  public:
    int value() const { return v_; }
    bool set(int64_t v) {
        if (v < 0 || v > 2) return false;
        v_ = int(v);
        return true;
    }
    bool checked() const { return v_ == 1; }

  private:
    int v_ = 0;
};

struct MainWindowState {
    std::string sourcePath;  // Text1(0)
    std::string targetPath;  // Text1(2)
    CheckValue chkLoggen;
    MainControls controls;
    ProgressBar ProgressBar1;
    std::string lblExtensions;
    std::string LogStatus;   // the hit caption's second line
    int16_t Tree_Index = 0;  // the field the folder tree fills: 0 source, 2 target
    FileTime StartTime;      // when OK armed the run
    bool Log_SET = false;    // lines go to the run log
};

}  // namespace qm
