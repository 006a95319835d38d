#include "run/file_monitor.h"

#include <string>

#include "run/captions.h"
#include "run/run.h"

namespace qm {

FileMonitor::FileMonitor(Run& s) : s_(s), pacer_(s.clock()), hitsBefore_(s.N_Hits) {}

bool FileMonitor::check(uint64_t position, uint64_t hits) {
    s_.BytePos = int64_t(position);
    if (!pacer_.due()) return s_.stopped();
    return beat(position, hits);
}

bool FileMonitor::beat(uint64_t position, uint64_t hits) {
    s_.BytePos = int64_t(position);
    if (s_.ProgressBar1.setValue(progressValue(s_.Bytes_Done + s_.BytePos, s_.Progress_Exponent)))
        s_.view().showProgress(s_.ProgressBar1);
    if (hits != shownHits_) {
        // The caption counts the hits before the latest one.
        Counter64 before = hitsBefore_;
        before.addEach(hits - 1);
        s_.view().setLabel(Label::Percentage, hitsCaption(before.value(), s_.request.logStatus));
        shownHits_ = hits;
    }
    s_.view().yield();
    return s_.stopped();
}

}  // namespace qm
