#pragma once
// Where the texts of an office document's XML are, and their transformation
// in place. Found by namespace and name in any part:
// - paragraphs, each matched as one text across its formatting runs: Word
//   w:p (w:t, w:delText; w:tab, w:br and w:cr as a tab and line breaks that
//   stay as they are), DrawingML a:p (a:t; a:br) as in slides, charts and
//   shapes, spreadsheet shared and inline strings and comment texts (si, is,
//   text; their t, but not the phonetic rPh), OpenDocument text:p and text:h
//   (the text in them and in their spans, links and fields, its blanks
//   collapsed as OpenDocument readers do; text:s, text:tab and
//   text:line-break as blanks that stay). A paragraph nested in another
//   (a text box, a note) is a paragraph of its own;
// - texts matched whole: every dc: element, cp:lastModifiedBy, keywords,
//   category and contentStatus, the Company and Manager of the extended
//   properties, vt:lpstr and vt:lpwstr, OpenDocument meta: initial-creator,
//   printed-by, keyword, user-defined and creator-initials, spreadsheet
//   header and footer texts and comment authors, comment texts of slides and
//   threaded comments, Word field codes (w:instrText), the string results of
//   spreadsheet formulas and the labels charts keep of their data,
//   OpenDocument drawings' svg:title and svg:desc;
// - attributes: Word w:author and w:initials (comments, tracked changes) and
//   w:instr (simple fields), w15:person's author and presence user, the
//   authors of slide and threaded comments, the name, descr(iption) and
//   title of pictures and shapes (docPr, cNvPr), the items of pivot caches
//   (s v="..."), the targets of external
//   relationships (.rels) and of OpenDocument links (text:a xlink:href).
#include <cstdint>

#include <pugixml.hpp>

#include "formats/text_edit.h"
#include "platform/result.h"

namespace qm {

// Transforms every text of a part that parseXmlTree gave (which bounds its
// depth); returns the number of edits made.
// Fails only when the matcher gives edits that do not fit their text.
// What a part is to the walk: a part of the formats above, or a data part
// of no known form (Word's custom XML, which content controls are filled
// from when the document opens), whose every element text is matched whole.
enum class XmlForm { Office, Data };

Result<uint64_t> transformXmlTexts(pugi::xml_document& document, const TextMatcher& matcher,
                                   XmlForm form = XmlForm::Office);

}  // namespace qm
