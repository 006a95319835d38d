#include "run/file_monitor.h"

#include <string>

#include "run/captions.h"
#include "run/session.h"

namespace qm {

FileMonitor::FileMonitor(Session& s) : s_(s), pacer_(s.clock()), hitsBefore_(s.N_Hits) {}

bool FileMonitor::check(uint64_t position, uint64_t hits) {
    s_.BytePos = int64_t(position);
    if (!pacer_.due()) return s_.Beeindigd;
    return beat(position, hits);
}

bool FileMonitor::beat(uint64_t position, uint64_t hits) {
    s_.BytePos = int64_t(position);
    if (s_.ProgressBar1.setValue(progressValue(s_.Bytes_Done + s_.BytePos, s_.Progress_Exponent)))
        s_.view().showProgress(s_.ProgressBar1);
    if (hits != shownHits_) {
        // The caption counts the hits before the latest one.
        Counter32 before = hitsBefore_;
        before.addEach(hits - 1);
        s_.view().setLabel(Label::Percentage, hitsCaption(before.value(), s_.LogStatus));
        shownHits_ = hits;
    }
    s_.view().yield();
    return s_.Beeindigd;
}

}  // namespace qm
