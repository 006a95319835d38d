#pragma once
// A marked file that is an office document (docx, xlsx, pptx, odt, ods, odp,
// decided by its contents): its texts are transformed inside the zip, and the
// document is never written in a broken form. What is not a document is
// transformed byte for byte as any file, except a zip of another kind, which
// the engine would break: that one fails with its reason.
#include <optional>

#include "core/engine.h"
#include "platform/disk.h"

namespace qm {

struct FileWork;

// Transforms in into out when in is a document or a zip; nullopt when it is
// neither (the caller transforms its bytes). The error: a document that can't
// be transformed as one, with the reason a user reads (read and write
// failures are the scan's own).
// head: the file's first bytes (eight are enough).
Result<std::optional<ScanResult>> transformIfDocument(const Engine& engine, const FileWork& w,
                                                      InputFile& in, std::string_view head,
                                                      OutputFile& out, ScanMonitor& monitor);

}  // namespace qm
