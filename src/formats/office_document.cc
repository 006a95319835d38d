/*
 * Runs the matcher over each member of an office zip in turn and collects new contents for the
 * members that had hits. transformAt parses XML members and edits their texts; other members go to
 * transformEmbedded, which calls transformAt again when one turns out to be an office document, so
 * a whole tree of documents is handled depth first. Hits add up from the inside out. The first
 * error at any depth ends the call, so no partly transformed document comes back.
 */
#include "formats/office_document.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "formats/document_error.h"
#include "formats/document_text.h"
#include "formats/xml_tree.h"
#include "formats/zip_archive.h"

namespace qm {

namespace {

// Lowers the case of s but not of tail, so tail must be given in lower case: "A.XML" ends with
// ".xml", but nothing ends with ".XML".
bool endsWithIgnoringCase(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() &&
           std::equal(tail.begin(), tail.end(), s.end() - tail.size(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// The parts whose texts are looked at: every XML part and relationship
// list but the package's own directory of content types.
bool isTextMember(const ZipMember& m) {
    // A member turned down here is still tried as an embedded document by transformAt.
    return (endsWithIgnoringCase(m.name, ".xml") || endsWithIgnoringCase(m.name, ".rels")) &&
           m.name != "[Content_Types].xml";
}

// Word's custom XML data (customXml/item1.xml, not its itemProps1.xml).
XmlForm formOf(const ZipMember& m) {
    // The prefix has to stand at the start of the path, so the relationship list
    // customXml/_rels/item1.xml.rels is read in the Office form.
    const std::string_view name = m.name;
    return name.starts_with("customXml/item") && !name.starts_with("customXml/itemProps")
               ? XmlForm::Data
               : XmlForm::Office;
}

bool isOpenDocument(DocumentKind kind) {
    return kind == DocumentKind::Odt || kind == DocumentKind::Ods || kind == DocumentKind::Odp;
}

// An OpenDocument with a password encrypts its parts itself, inside members
// that look plain to the zip, and says so in its manifest.
Status checkOpenDocumentNotEncrypted(const ZipArchive& archive, const DocumentLimits& limits) {
    const ZipMember* m = archive.find("META-INF/manifest.xml");
    // Without a manifest there is nothing that could declare encryption, so this is no error.
    if (!m) return {};
    Result<std::string> bytes = archive.read(*m, limits.maxInflatedTotal);
    if (!bytes) return bytes.error();
    Result<XmlTree> manifest = parseXmlTree(m->name, *bytes, limits.maxXmlDepth);
    if (!manifest) return manifest.error();
    // Names come with their namespace prefix unresolved, so both a bare encryption-data and
    // manifest:encryption-data count. One such element anywhere in the tree is enough to refuse
    // the document.
    const pugi::xml_node encrypted = manifest->document->find_node([](pugi::xml_node n) {
        const std::string_view name = n.name();
        return name == "encryption-data" || name.ends_with(":encryption-data");
    });
    if (encrypted) return documentError("the document is protected with a password");
    return {};
}

// Documents inside a document (a chart's workbook, an embedded slide
// deck) are transformed too, this many levels down; deeper ones are refused,
// which also ends a zip that holds itself.
constexpr int kMaxNesting = 3;

// nesting is the depth of zipBytes itself: 0 for the caller's document, 1 for one embedded in it.
Result<DocumentOutput> transformAt(std::string_view zipBytes, const TextMatcher& matcher,
                                   const DocumentLimits& limits, int nesting);

// The embedded document a member holds, transformed; nothing when the member
// is no office document.
Result<std::optional<DocumentOutput>> transformEmbedded(const ZipArchive& archive,
                                                        const ZipMember& m,
                                                        const TextMatcher& matcher,
                                                        const DocumentLimits& limits, int nesting) {
    // Eight bytes are enough to rule out most members, such as pictures, without unpacking them
    // whole.
    Result<std::string> start = archive.readStart(m, 8);
    if (!start) return start.error();
    if (!mightBeDocument(*start)) return std::optional<DocumentOutput>();
    Result<std::string> bytes = archive.read(m, limits.maxInflatedTotal);
    if (!bytes) return bytes.error();
    if (detectDocumentKind(*bytes) == DocumentKind::NotADocument)
        return std::optional<DocumentOutput>();
    const std::string within = "embedded document \"" + m.name + "\": ";
    // Tested after the kind is known, so a picture in a document at depth 3 passes while a
    // document there is refused. Depths 1 to 3 are transformed.
    if (nesting >= kMaxNesting)
        return documentError(within + "documents are nested more than " +
                             std::to_string(kMaxNesting) + " deep");
    Result<DocumentOutput> out = transformAt(*bytes, matcher, limits, nesting + 1);
    // Each level puts its own member name in front, so the message reads as a path from the
    // outermost embedded document inwards.
    if (!out) return documentError(within + out.error().what);
    return std::optional<DocumentOutput>(std::move(*out));
}

Result<DocumentOutput> transformAt(std::string_view zipBytes, const TextMatcher& matcher,
                                   const DocumentLimits& limits, int nesting) {
    // Has to come before the zip is opened: Office wraps an encrypted document in a compound file,
    // which would otherwise be reported as a bad zip.
    if (isEncryptedOfficeFile(zipBytes))
        return documentError("the document is protected with a password");
    Result<ZipArchive> archive = ZipArchive::open(zipBytes);
    if (!archive) return archive.error();
    // The limits are checked on the member list before any member is unpacked.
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

    // Each entry points at a member inside archive, which therefore has to stay alive and
    // unchanged until rewrite is done.
    std::vector<ZipArchive::MemberReplacement> replacements;
    for (const ZipMember& m : archive->members()) {
        if (!isTextMember(m)) {
            Result<std::optional<DocumentOutput>> inner =
                transformEmbedded(*archive, m, matcher, limits, nesting);
            if (!inner) return inner.error();
            // An embedded document without hits is left out, so its member keeps its packed bytes.
            if (*inner && (*inner)->hits > 0) {
                out.hits += (*inner)->hits;
                replacements.push_back({&m, std::move((*inner)->bytes)});
            }
            continue;
        }
        Result<std::string> bytes = archive->read(m, limits.maxInflatedTotal);
        if (!bytes) return bytes.error();
        Result<XmlTree> part = parseXmlTree(m.name, *bytes, limits.maxXmlDepth);
        if (!part) return part.error();
        Result<uint64_t> hits = transformXmlTexts(*part->document, matcher, formOf(m));
        if (!hits) return hits.error();
        // Saving a parsed tree can change its bytes even without an edit, so an XML part with no
        // hits is not written back.
        if (*hits == 0) continue;
        out.hits += *hits;
        replacements.push_back({&m, saveXmlTree(*part)});
    }
    // With no hits at any depth the input is returned byte for byte, without a rewrite.
    if (replacements.empty()) {
        out.bytes = std::string(zipBytes);
        return out;
    }
    Result<std::string> zipped = archive->rewrite(replacements);
    if (!zipped) return zipped.error();
    out.bytes = std::move(*zipped);
    return out;
}

}  // namespace

Result<DocumentOutput> transformDocument(std::string_view zipBytes, const TextMatcher& matcher,
                                         const DocumentLimits& limits) {
    return transformAt(zipBytes, matcher, limits, 0);
}

}  // namespace qm
