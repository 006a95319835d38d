#pragma once
// What kind of office document some bytes are, by their contents alone (a
// file's name is never asked): an Office Open XML zip whose
// [Content_Types].xml names the main part of a word processing document,
// workbook or presentation (and the part is there), or an OpenDocument zip
// whose mimetype member names text, a spreadsheet or a presentation (and
// which has its content.xml). Templates and macro-enabled forms count as
// their kind.
#include <string_view>

#include "formats/zip_archive.h"

namespace qm {

enum class DocumentKind {
    NotADocument,
    Docx,
    Xlsx,
    Pptx,
    Odt,
    Ods,
    Odp,
    // Bytes that say they are an office document but cannot be read as one:
    // a damaged zip with an office document's members, a document whose
    // content types or mimetype cannot be read, a password-protected Office
    // file. transformDocument says why.
    Unreadable,
};

DocumentKind detectDocumentKind(std::string_view bytes);

// Whether a file that starts with these bytes (eight are enough) can be an
// office document at all: a zip, or an OLE compound file, which is what a
// password-protected one is. A file for which this is false need not be
// read whole to be told apart.
bool mightBeDocument(std::string_view firstBytes);

// The kind of an opened archive; Unreadable when it names itself a document
// but its directory of parts cannot be read or its main part is missing.
DocumentKind documentKindOf(const ZipArchive& archive);
// The same, with the reason where documentKindOf says Unreadable.
Result<DocumentKind> readDocumentKind(const ZipArchive& archive);

// A password-protected Office file: an OLE compound file holding an
// EncryptedPackage stream.
bool isEncryptedOfficeFile(std::string_view bytes);

// "docx", "xlsx", ... "not a document", "unreadable document".
std::string_view documentKindName(DocumentKind kind);

}  // namespace qm
