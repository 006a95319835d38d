#pragma once
// Transforms the texts inside an office document (docx, xlsx, pptx, odt,
// ods, odp), in memory: every XML part's paragraphs, properties and author
// names (see document_text.h) go through the caller's matcher, and the zip
// comes back with only the changed parts repacked. Every other member keeps
// its bytes, its order and its method, so an OpenDocument's mimetype stays
// first and stored.
//
// A document is refused, with a reason a user can read, rather than given
// back half transformed: a damaged or cut-short zip, a central directory
// that disagrees with the members, an encrypted document, a zip bomb (see
// DocumentLimits), a member path that leaves the folder, XML that is not
// well-formed or declares a DOCTYPE.
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/document_kind.h"
#include "formats/document_limits.h"
#include "formats/text_edit.h"
#include "platform/result.h"

namespace qm {

struct DocumentOutput {
    std::string bytes;  // the new zip; the input's bytes when nothing matched
    uint64_t hits = 0;  // edits made
    DocumentKind kind = DocumentKind::NotADocument;
};

Result<DocumentOutput> transformDocument(std::string_view zipBytes, const TextMatcher& matcher,
                                         const DocumentLimits& limits = {});

}  // namespace qm
