#include "formats/office_document.h"

#include <algorithm>
#include <cctype>

#include "formats/document_error.h"
#include "formats/document_text.h"
#include "formats/xml_part.h"
#include "formats/zip_archive.h"

namespace qm {

namespace {

bool endsWithIgnoringCase(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() &&
           std::equal(tail.begin(), tail.end(), s.end() - tail.size(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// The parts whose texts are looked at: every XML part and relationship
// list but the package's own directory of content types.
bool isTextPart(const ZipMember& m) {
    return (endsWithIgnoringCase(m.name, ".xml") || endsWithIgnoringCase(m.name, ".rels")) &&
           m.name != "[Content_Types].xml";
}

// Word's custom XML data (customXml/item1.xml, not its itemProps1.xml).
PartForm formOf(const ZipMember& m) {
    const std::string_view name = m.name;
    return name.starts_with("customXml/item") && !name.starts_with("customXml/itemProps")
               ? PartForm::Data
               : PartForm::Office;
}

bool isOpenDocument(DocumentKind kind) {
    return kind == DocumentKind::Odt || kind == DocumentKind::Ods || kind == DocumentKind::Odp;
}

// An OpenDocument with a password encrypts its parts itself, inside members
// that look plain to the zip, and says so in its manifest.
Status checkOpenDocumentNotEncrypted(const ZipArchive& archive, const DocumentLimits& limits) {
    const ZipMember* m = archive.find("META-INF/manifest.xml");
    if (!m) return {};
    Result<std::string> bytes = archive.read(*m, limits.maxInflatedTotal);
    if (!bytes) return bytes.error();
    Result<XmlPart> manifest = parseXmlPart(m->name, *bytes, limits.maxXmlDepth);
    if (!manifest) return manifest.error();
    const pugi::xml_node encrypted = manifest->document->find_node([](pugi::xml_node n) {
        const std::string_view name = n.name();
        return name == "encryption-data" || name.ends_with(":encryption-data");
    });
    if (encrypted) return documentError("the document is protected with a password");
    return {};
}

}  // namespace

Result<DocumentOutput> transformDocument(std::string_view zipBytes, const TextMatcher& matcher,
                                         const DocumentLimits& limits) {
    if (isEncryptedOfficeFile(zipBytes))
        return documentError("the document is protected with a password");
    Result<ZipArchive> archive = ZipArchive::open(zipBytes);
    if (!archive) return archive.error();
    if (Status ok = checkMembers(archive->members(), limits); !ok) return ok.error();

    DocumentOutput out;
    Result<DocumentKind> kind = readDocumentKind(*archive);
    if (!kind) return kind.error();
    out.kind = *kind;
    if (out.kind == DocumentKind::NotADocument)
        return documentError(
            "the zip archive is not an office document: it has neither a [Content_Types].xml "
            "naming a main part nor an OpenDocument mimetype");
    if (isOpenDocument(out.kind))
        if (Status ok = checkOpenDocumentNotEncrypted(*archive, limits); !ok) return ok.error();

    std::vector<ZipArchive::MemberReplacement> replacements;
    for (const ZipMember& m : archive->members()) {
        if (!isTextPart(m)) continue;
        Result<std::string> bytes = archive->read(m, limits.maxInflatedTotal);
        if (!bytes) return bytes.error();
        Result<XmlPart> part = parseXmlPart(m.name, *bytes, limits.maxXmlDepth);
        if (!part) return part.error();
        Result<uint64_t> hits = transformXmlTexts(*part->document, matcher, formOf(m));
        if (!hits) return hits.error();
        if (*hits == 0) continue;
        out.hits += *hits;
        replacements.push_back({&m, saveXmlPart(*part)});
    }
    if (replacements.empty()) {
        out.bytes = std::string(zipBytes);
        return out;
    }
    Result<std::string> zipped = archive->rewrite(replacements);
    if (!zipped) return zipped.error();
    out.bytes = std::move(*zipped);
    return out;
}

}  // namespace qm
