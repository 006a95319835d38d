#include "run/document_work.h"

#include <algorithm>

#include "formats/document_kind.h"
#include "formats/office_document.h"
#include "run/file_work.h"
#include "run/whole_file.h"

namespace qm {
namespace {

// Documents are read whole; a larger file is no office document worth the memory.
constexpr uint64_t kLargestDocument = uint64_t(1) << 30;
}  // namespace

Result<std::optional<ScanResult>> transformIfDocument(const Engine& engine, const FileWork& w,
                                                      InputFile& in, std::string_view head,
                                                      OutputFile& out, ScanMonitor& monitor) {
    const uint64_t size = w.read.size;
    if (!mightBeDocument(head)) return std::optional<ScanResult>();
    if (size > kLargestDocument) return std::optional<ScanResult>();
    auto bytes = readWhole(in, size);
    if (!bytes) return std::optional<ScanResult>(scanFailed(ScanStatus::ReadFailed, bytes.error()));
    const DocumentKind kind = detectDocumentKind(*bytes);
    const bool zip = bytes->rfind("PK", 0) == 0;
    if (kind == DocumentKind::NotADocument) {
        // An older binary format: its bytes, as always.
        if (!zip) return std::optional<ScanResult>();
        return IoError{IoError::Kind::Other, 0,
                       "a zip archive that is no office document: not transformed, since that "
                       "would break it"};
    }

    ScanResult r;
    const TextMatcher matcher = [&](std::string_view text) {
        std::vector<TextEdit> edits;
        for (Replacement& hit : engine.replacements(text)) {
            if (hit.row < 0) continue;
            if (size_t(hit.row) >= r.rowHits.size()) r.rowHits.resize(size_t(hit.row) + 1, 0);
            ++r.rowHits[size_t(hit.row)];
            edits.push_back({hit.offset, hit.length, std::move(hit.text)});
        }
        return edits;
    };
    auto made = transformDocument(*bytes, matcher);
    if (!made) {
        IoError e = made.error();
        e.what = "not transformed: " + e.what;
        return e;
    }
    r.bytesRead = size;
    r.hits = made->hits;
    return std::optional<ScanResult>(writeWhole(out, made->bytes, monitor, std::move(r)));
}

}  // namespace qm
