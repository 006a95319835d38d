#pragma once
// Progress and the running hit count of the file under way, shown on the
// pacer's beat; each beat yields and looks at Beeindigd.
#include <cstdint>

#include "core/engine.h"
#include "run/counters.h"
#include "run/pacer.h"

namespace qm {

struct Run;

class FileMonitor : public ScanMonitor {
  public:
    explicit FileMonitor(Run& s);
    bool check(uint64_t position, uint64_t hits) override;
    // One beat: the bar, the hit caption, a yield. True when the run is ending.
    bool beat(uint64_t position, uint64_t hits);

  private:
    Run& s_;
    Pacer pacer_;
    Counter64 hitsBefore_;
    uint64_t shownHits_ = 0;
};

}  // namespace qm
