#pragma once
// Transforms the texts inside an office document (docx, xlsx, pptx, odt,
// ods, odp), in memory: the paragraphs, properties, author names and links
// of every XML part and relationship list (see document_text.h) go through
// the caller's matcher, and so do the office documents embedded in it (a
// chart's workbook, say; three levels deep at most). The zip comes back with
// only the changed members repacked (at deflate level 6 where they were
// deflated). Every other member keeps its packed bytes, its order, method,
// time and attributes, so an OpenDocument's mimetype stays first and
// stored. The kind is decided by the contents, as detectDocumentKind does.
//
// A document is refused, with a reason a user can read, rather than given
// back half transformed: a damaged or cut-short zip, a central directory
// that disagrees with the members, an encrypted or password-protected
// document, a zip bomb (see DocumentLimits), a member path that leaves the
// folder or names a root, XML that is not well-formed or declares a
// DOCTYPE, a zip that is no office document, an embedded document that is
// refused itself; and edits from the matcher that do not fit their text.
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
