/*
 * Reads a whole file into memory and writes a finished output, in blocks of at most 1 MiB.
 */
#include "run/whole_file.h"

#include <algorithm>

namespace qm {
namespace {

constexpr size_t kBlock = size_t(1) << 20;

}  // namespace

Result<std::string> readWhole(InputFile& in, uint64_t size) {
    std::string bytes(size_t(size), '\0');
    for (uint64_t at = 0; at < size;) {
        auto n = in.readAt(at, bytes.data() + at, size_t(std::min<uint64_t>(size - at, kBlock)));
        if (!n) return n.error();
        if (*n == 0) return changedError();  // cut short while it was read
        // A read may give fewer bytes than asked, so the position moves by what came.
        at += *n;
    }
    return bytes;
}

ScanResult writeWhole(OutputFile& out, std::string_view bytes, ScanMonitor& monitor, ScanResult r) {
    for (size_t at = 0; at < bytes.size(); at += kBlock) {
        const size_t n = std::min(kBlock, bytes.size() - at);
        if (Status st = out.write(bytes.data() + at, n); !st) {
            r.status = ScanStatus::WriteFailed;
            r.error = st.error();
            return r;
        }
        r.bytesWritten += n;
        // Asked after each block, the last one too: a stop can be reported although all bytes are
        // written. Empty output never gets here and keeps the status it came with.
        if (monitor.check(r.bytesRead, r.hits)) {
            r.status = ScanStatus::Stopped;
            return r;
        }
    }
    return r;
}

ScanResult scanFailed(ScanStatus status, IoError error) {
    ScanResult r;
    r.status = status;
    r.error = std::move(error);
    return r;
}

}  // namespace qm
