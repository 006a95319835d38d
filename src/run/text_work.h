#pragma once
// Marked text files in other encodings. A file that starts with a UTF-16
// byte-order mark is read as UTF-16: its text goes through the engine as
// UTF-8 and comes back in its own byte order, the mark kept, so the list's
// rows (left and right texts, "[CRLF]", the wildcard) match its characters.
// A file that is no valid UTF-8 over its whole length is matched with the
// list written in Windows-1252 as well (see formats/encoded_table.h).
#include <optional>

#include "core/engine.h"
#include "formats/encoded_table.h"
#include "platform/disk.h"

namespace qm {

struct FileWork;

// Transforms in into out when in starts with a UTF-16 byte-order mark and is
// valid UTF-16; nullopt otherwise (the caller scans its bytes). head: its
// first bytes.
std::optional<ScanResult> transformIfUtf16(const Engine& engine, const FileWork& w, InputFile& in,
                                           std::string_view head, OutputFile& out,
                                           ScanMonitor& monitor);

// Whether the whole file is valid UTF-8, read in blocks through readAt; a
// character cut at the file's start or end does not count against it.
Result<bool> holdsValidUtf8(InputFile& in, uint64_t size);

}  // namespace qm
