/*
 * Sorts bytes into a document kind, or into NotADocument or Unreadable, in steps that go from
 * cheap to costly. The leading magic bytes are compared first, then the zip is opened, and one
 * descriptive member is read and matched against a table of content types. detectDocumentKind
 * drives this and hands an opened archive to documentKindOf, which turns any error from
 * readDocumentKind into Unreadable. A zip that will not open gets a plain byte search instead. The
 * functions share no state beyond the constant tables.
 */
#include "formats/document_kind.h"

#include <algorithm>
#include <cctype>

#include "formats/document_error.h"
#include "formats/xml_tree.h"

namespace qm {

namespace {

constexpr std::string_view kZipMagic("PK\x03\x04", 4);
constexpr std::string_view kOleMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

// Directories of parts are small; a bigger one is not read to decide.
constexpr uint64_t kMaxContentTypesBytes = 8 << 20;
// Passed to read as the size limit. The longest type in kOdfTypes is far shorter, so there is
// ample room for trailing blanks.
constexpr uint64_t kMaxMimetypeBytes = 256;
constexpr uint32_t kMaxContentTypesDepth = 16;

struct MainType {
    std::string_view contentType;
    DocumentKind kind;
};

// Types are compared whole and with case, so each template and macro-enabled form needs a row of
// its own.
constexpr MainType kMainTypes[] = {
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
     DocumentKind::Docx},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
     DocumentKind::Docx},
    {"application/vnd.ms-word.document.macroEnabled.main+xml", DocumentKind::Docx},
    {"application/vnd.ms-word.template.macroEnabledTemplate.main+xml", DocumentKind::Docx},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
     DocumentKind::Xlsx},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml",
     DocumentKind::Xlsx},
    {"application/vnd.ms-excel.sheet.macroEnabled.main+xml", DocumentKind::Xlsx},
    {"application/vnd.ms-excel.template.macroEnabled.main+xml", DocumentKind::Xlsx},
    {"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml",
     DocumentKind::Pptx},
    {"application/vnd.openxmlformats-officedocument.presentationml.template.main+xml",
     DocumentKind::Pptx},
    {"application/vnd.openxmlformats-officedocument.presentationml.slideshow.main+xml",
     DocumentKind::Pptx},
    {"application/vnd.ms-powerpoint.presentation.macroEnabled.main+xml", DocumentKind::Pptx},
    {"application/vnd.ms-powerpoint.slideshow.macroEnabled.main+xml", DocumentKind::Pptx},
    {"application/vnd.ms-powerpoint.template.macroEnabled.main+xml", DocumentKind::Pptx},
};

// A "-template" type does not match its shorter sibling, because the comparison is of the whole
// text and not of a prefix.
constexpr MainType kOdfTypes[] = {
    {"application/vnd.oasis.opendocument.text", DocumentKind::Odt},
    {"application/vnd.oasis.opendocument.text-template", DocumentKind::Odt},
    {"application/vnd.oasis.opendocument.spreadsheet", DocumentKind::Ods},
    {"application/vnd.oasis.opendocument.spreadsheet-template", DocumentKind::Ods},
    {"application/vnd.oasis.opendocument.presentation", DocumentKind::Odp},
    {"application/vnd.oasis.opendocument.presentation-template", DocumentKind::Odp},
};

// Drops a namespace prefix, so "ct:Override" and "Override" both give "Override". The result is a
// view into the argument and lives no longer than it.
std::string_view localName(std::string_view name) {
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes must be compared first: std::equal reads as many characters from b as a has. The
    // casts matter because std::tolower is undefined for negative char values other than EOF.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Package part names are case-insensitive and written with a leading "/".
bool hasMember(const ZipArchive& archive, std::string_view partName) {
    if (!partName.empty() && partName[0] == '/') partName.remove_prefix(1);
    return std::any_of(archive.members().begin(), archive.members().end(),
                       [&](const ZipMember& m) { return sameIgnoringCase(m.name, partName); });
}

// The first Override with a known main type decides, and later ones are not looked at. Errors from
// reading or parsing are passed on, so they stay distinct from a package that is merely of another
// sort.
Result<DocumentKind> openXmlKind(const ZipArchive& archive, const ZipMember& contentTypes) {
    Result<std::string> bytes = archive.read(contentTypes, kMaxContentTypesBytes);
    if (!bytes) return bytes.error();
    Result<XmlTree> xml = parseXmlTree(contentTypes.name, *bytes, kMaxContentTypesDepth);
    if (!xml) return xml.error();
    for (pugi::xml_node n : xml->document->document_element().children()) {
        if (localName(n.name()) != "Override") continue;
        // A missing attribute reads as empty text, which equals no table entry, so such an element
        // is passed over.
        const std::string_view type = n.attribute("ContentType").value();
        for (const MainType& t : kMainTypes) {
            if (type != t.contentType) continue;
            const std::string_view part = n.attribute("PartName").value();
            if (!hasMember(archive, part))
                return documentError("the document's main part \"" + std::string(part) +
                                     "\" is missing");
            return t.kind;
        }
    }
    // The part list was readable but names no known main part: some other package built on the
    // same format, which is not an error.
    return DocumentKind::NotADocument;
}

Result<DocumentKind> openDocumentKind(const ZipArchive& archive, const ZipMember& mimetype) {
    Result<std::string> bytes = archive.read(mimetype, kMaxMimetypeBytes);
    if (!bytes) return DocumentKind::NotADocument;  // no OpenDocument's mimetype
    std::string_view type = *bytes;
    // A mimetype written with a final line end still matches. Only the end is trimmed, so a
    // leading blank makes the type unknown.
    while (!type.empty() && std::isspace(static_cast<unsigned char>(type.back())))
        type.remove_suffix(1);
    for (const MainType& t : kOdfTypes) {
        if (type != t.contentType) continue;
        if (!archive.find("content.xml"))
            return documentError("the document's main part \"content.xml\" is missing");
        return t.kind;
    }
    return DocumentKind::NotADocument;
}

// A zip that does not open but whose bytes name an office document's parts.
bool looksLikeDocument(std::string_view bytes) {
    // On shorter input substr gives what there is, which then compares unequal. The size test
    // below is needed because substr throws when its start lies past the end; 73 is 38 + 35, the
    // end of the compared text.
    if (bytes.substr(0, 4) != kZipMagic) return false;
    // The ODF member comes first and stored: its name at 30, its text at 38.
    if (bytes.size() >= 73 && bytes.substr(30, 8) == "mimetype" &&
        bytes.substr(38, 35) == "application/vnd.oasis.opendocument.")
        return true;
    // Member names stand uncompressed in a zip's headers, so a plain search finds this one even
    // when the archive cannot be opened.
    return bytes.find("[Content_Types].xml") != std::string_view::npos;
}

}  // namespace

bool mightBeDocument(std::string_view firstBytes) {
    return firstBytes.substr(0, 4) == kZipMagic || firstBytes.substr(0, 8) == kOleMagic;
}

bool isEncryptedOfficeFile(std::string_view bytes) {
    static constexpr char kStream[] =
        "E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0";  // UTF-16 in the directory
    // The literal's last \0 is the high byte of the final letter, and the compiler adds one more.
    // sizeof is thus 33, and taking off 1 leaves the 32 bytes of 16 UTF-16 letters.
    return bytes.substr(0, 8) == kOleMagic &&
           bytes.find(std::string_view(kStream, sizeof kStream - 1)) != std::string_view::npos;
}

Result<DocumentKind> readDocumentKind(const ZipArchive& archive) {
    // Content types take precedence: an archive with both members is judged by this one alone,
    // even when the answer is NotADocument.
    if (const ZipMember* m = archive.find("[Content_Types].xml")) return openXmlKind(archive, *m);
    if (const ZipMember* m = archive.find("mimetype")) return openDocumentKind(archive, *m);
    return DocumentKind::NotADocument;
}

DocumentKind documentKindOf(const ZipArchive& archive) {
    const Result<DocumentKind> kind = readDocumentKind(archive);
    return kind ? *kind : DocumentKind::Unreadable;
}

DocumentKind detectDocumentKind(std::string_view bytes) {
    // Must come before the zip test, which would call an OLE file NotADocument.
    if (isEncryptedOfficeFile(bytes)) return DocumentKind::Unreadable;
    if (bytes.substr(0, 4) != kZipMagic) return DocumentKind::NotADocument;
    Result<ZipArchive> archive = ZipArchive::open(bytes);
    if (!archive)
        return looksLikeDocument(bytes) ? DocumentKind::Unreadable : DocumentKind::NotADocument;
    return documentKindOf(*archive);
}

std::string_view documentKindName(DocumentKind kind) {
    switch (kind) {
        case DocumentKind::NotADocument:
            return "not a document";
        case DocumentKind::Docx:
            return "docx";
        case DocumentKind::Xlsx:
            return "xlsx";
        case DocumentKind::Pptx:
            return "pptx";
        case DocumentKind::Odt:
            return "odt";
        case DocumentKind::Ods:
            return "ods";
        case DocumentKind::Odp:
            return "odp";
        case DocumentKind::Unreadable:
            return "unreadable document";
    }
    // Reached only by a value that is none of the enumerators, since every case above returns.
    return "not a document";
}

}  // namespace qm
