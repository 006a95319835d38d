#pragma once
// Files transformed in memory (documents, UTF-16 text): read whole through
// the one handle, and their output written in blocks with the stop check
// between them.
#include <string>
#include <string_view>

#include "core/engine.h"
#include "platform/disk.h"

namespace qm {

// size bytes from the start, by readAt; a file that ends sooner has changed.
Result<std::string> readWhole(InputFile& in, uint64_t size);

// bytes written to out; r's bytesWritten and status follow (WriteFailed with
// the error, Stopped when the monitor says so).
ScanResult writeWhole(OutputFile& out, std::string_view bytes, ScanMonitor& monitor, ScanResult r);

// A scan that failed before it began.
ScanResult scanFailed(ScanStatus status, IoError error);

}  // namespace qm
