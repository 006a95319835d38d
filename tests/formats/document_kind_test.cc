/*
 * Small office archives, altered one member at a time, check which kind detectDocumentKind reads
 * from a file's contents. The cases fall into three groups: documents of a known kind, files that
 * are something else, and documents that are recognised but cannot be read. Each case also checks
 * the quick test on the first eight bytes, which may rule out a file only if the full detection
 * finds no document there.
 */
#include "formats/document_kind.h"

#include <gtest/gtest.h>

#include "support/zip_fixture.h"

namespace qm {
namespace {

using testing::ZipEntry;

// The entries are taken by value, so the caller's list can serve further cases. Index 0 is
// [Content_Types].xml and has to contain the text looked for: otherwise find gives npos and
// replace throws.
std::vector<ZipEntry> withMainType(std::vector<ZipEntry> entries, const std::string& from,
                                   const std::string& to) {
    std::string& types = entries[0].bytes;
    types.replace(types.find(from), from.size(), to);
    return entries;
}

struct KindCase {
    const char* name;
    std::string bytes;
    DocumentKind kind;
};

void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

// The archives are built here once, before the tests run, and each case holds its finished bytes.
std::vector<KindCase> kindCases() {
    using testing::makeZip;
    const std::vector<ZipEntry> docx = testing::docxEntries("", "A");
    std::vector<ZipEntry> ods = testing::odtEntries("", "A");
    // Index 0 of the odt entries is the mimetype member. Only this text changes while the content
    // stays that of a text document, so the kind must come from the mimetype.
    ods[0].bytes = "application/vnd.oasis.opendocument.spreadsheet";
    std::vector<ZipEntry> odp = testing::odtEntries("", "A");
    // The newline at the end must not keep the type from being recognised.
    odp[0].bytes = "application/vnd.oasis.opendocument.presentation\n";
    std::vector<ZipEntry> epub = testing::odtEntries("", "A");
    epub[0].bytes = "application/epub+zip";
    std::vector<ZipEntry> noContent = testing::odtEntries("", "A");
    // Index 1 is the content member. The mimetype still announces an OpenDocument file, which is
    // why the result is Unreadable and not NotADocument.
    noContent.erase(noContent.begin() + 1);
    std::vector<ZipEntry> noMainMember = docx;
    noMainMember.erase(noMainMember.begin() + 2);
    std::vector<ZipEntry> badTypes = docx;
    badTypes[0].bytes = "<Types><Override";
    const std::string whole = makeZip(docx);
    // The empty zip is just an end record: 4 signature bytes and 18 zeros. Cutting 30 bytes off
    // the docx removes more than the 22 bytes of an end record without a comment. The two OLE
    // cases share their signature, so only the UTF-16 name EncryptedPackage sets them apart; its
    // string needs an explicit length because of the zeros inside.
    return {
        {"Docx", whole, DocumentKind::Docx},
        {"MacroEnabledDocx",
         makeZip(withMainType(docx, "wordprocessingml.document.main",
                              "wordprocessingml.template.main")),
         DocumentKind::Docx},
        {"Xlsx", makeZip(testing::xlsxEntries({"<si><t>a</t></si>"})), DocumentKind::Xlsx},
        {"Pptx", makeZip(testing::pptxEntries("")), DocumentKind::Pptx},
        {"Odt", makeZip(testing::odtEntries("", "A")), DocumentKind::Odt},
        {"Ods", makeZip(ods), DocumentKind::Ods},
        {"OdpWithANewline", makeZip(odp), DocumentKind::Odp},
        // Zips that are something else.
        {"Epub", makeZip(epub), DocumentKind::NotADocument},
        {"OtherMainType",
         makeZip(withMainType(docx,
                              "application/vnd.openxmlformats-officedocument.wordprocessingml."
                              "document.main+xml",
                              "application/vnd.ms-visio.drawing.main+xml")),
         DocumentKind::NotADocument},
        {"PlainZip", makeZip({{"a.txt", "x"}}), DocumentKind::NotADocument},
        {"EmptyZip", std::string("PK\x05\x06", 4) + std::string(18, '\0'),
         DocumentKind::NotADocument},
        {"Text", "[Content_Types].xml", DocumentKind::NotADocument},
        {"Nothing", "", DocumentKind::NotADocument},
        // Documents that cannot be read as such.
        {"CutShortDocx", whole.substr(0, whole.size() - 30), DocumentKind::Unreadable},
        {"CutShortOdt", makeZip(testing::odtEntries("", "A")).substr(0, 100),
         DocumentKind::Unreadable},
        {"MainMemberMissing", makeZip(noMainMember), DocumentKind::Unreadable},
        {"ContentTypesNotXml", makeZip(badTypes), DocumentKind::Unreadable},
        {"OdfWithoutContent", makeZip(noContent), DocumentKind::Unreadable},
        {"PasswordProtected",
         std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(100, '\0') +
             std::string("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32),
         DocumentKind::Unreadable},
        {"OtherOleFile", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(100, 'W'),
         DocumentKind::NotADocument},
    };
}

class DocumentKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(DocumentKindTest, IsTakenFromTheContents) {
    const KindCase& c = GetParam();
    // Comparing the names makes a failure print readable words instead of enum values.
    EXPECT_EQ(documentKindName(detectDocumentKind(c.bytes)), documentKindName(c.kind));
    // What the first bytes rule out is never a document.
    if (!mightBeDocument(c.bytes.substr(0, 8))) {
        // The check goes one way only: a file that passes the quick test may still turn out to be
        // no document, as the plain zip does.
        EXPECT_EQ(c.kind, DocumentKind::NotADocument);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DocumentKindTest, ::testing::ValuesIn(kindCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentKind, TheFirstBytesRuleOutWhatIsNoZipNorOleFile) {
    EXPECT_TRUE(mightBeDocument(std::string("PK\x03\x04\x14\0\0\0", 8)));
    EXPECT_TRUE(mightBeDocument(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)));
    EXPECT_FALSE(mightBeDocument(std::string("PK\x05\x06\0\0\0\0", 8)));  // an empty zip
    // The three bytes match the start of the zip signature, but its fourth byte is missing.
    EXPECT_FALSE(mightBeDocument("PK\x03"));
    EXPECT_FALSE(mightBeDocument("%PDF-1.7"));
    EXPECT_FALSE(mightBeDocument(""));
}

}  // namespace
}  // namespace qm
