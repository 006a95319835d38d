// Documents that are refused, each with its reason, and never given back
// half transformed.
#include <gtest/gtest.h>

#include <functional>

#include "fake_matcher.h"
#include "formats/office_document.h"
#include "support/zip_fixture.h"

namespace qm {
namespace {

using testing::ZipEntry;

std::string docx(std::vector<ZipEntry> more = {},
                 const std::string& body = "<w:p><w:r><w:t>John</w:t></w:r></w:p>") {
    return testing::makeZip(testing::docxEntries(body, "John", std::move(more)));
}

// Index 2 of the docx entries is word/document.xml, so the other members stay intact and a refusal
// can only come from this XML.
std::string withDocumentXml(const std::string& xml) {
    std::vector<ZipEntry> entries = testing::docxEntries("", "John");
    entries[2].bytes = xml;
    return testing::makeZip(entries);
}

// Replaces every occurrence of `from` by `to` (of the same length).
std::string patched(std::string bytes, const std::string& from, const std::string& to) {
    // The equal length matters: the sizes and offsets recorded in the archive stay true, and only
    // the name itself changes.
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1))
        bytes.replace(at, from.size(), to);
    return bytes;
}

// The first central directory entry's name, changed so that it no longer
// matches its member's own header.
std::string wrongCentralDirectory() {
    std::string bytes = docx();
    // PK\x01\x02 is the signature of a central directory entry, and its file name begins after 46
    // fixed bytes. The member's own header earlier in the archive keeps the old name, so the two
    // disagree.
    const size_t central = bytes.find("PK\x01\x02");
    bytes[central + 46] = 'X';
    return bytes;
}

// A byte of word/document.xml's packed data turned over.
std::string damagedMember() {
    std::vector<ZipEntry> entries = testing::docxEntries(std::string(2000, 'a'), "John");
    std::string bytes = testing::makeZip(entries);
    // The name is 17 bytes long, so the byte changed lies 40 bytes past its end. XOR with a mask
    // that is not zero is sure to change it.
    const size_t header = bytes.find("word/document.xml");
    bytes[header + 17 + 40] ^= 0x55;
    return bytes;
}

// The eight-byte signature and 504 zeros fill a 512-byte header. The stream name follows as
// UTF-16LE, each character with a zero byte behind it; the loop also takes the array's terminator,
// which makes 17 pairs. Apart from signature and name, everything is zeros.
std::string encryptedOfficeFile() {
    std::string bytes = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(504, '\0');
    const char name[] = "EncryptedPackage";
    for (const char c : name) bytes += std::string{c, '\0'};
    return bytes + std::string(1024, '\0');
}

// The root element counts as a level too, so a depth of 300 nests 301 elements, well over the
// limit of 256 that the reason names.
std::string deepXml(int depth) {
    std::string xml = std::string("<w:document xmlns:w=\"") + testing::kWordNs + "\">";
    for (int i = 0; i < depth; ++i) xml += "<w:sdt>";
    for (int i = 0; i < depth; ++i) xml += "</w:sdt>";
    return xml + "</w:document>";
}

// The bytes come from a function, so each document is built when its test runs and not while the
// static table is set up. Cases that give no limits run with the default ones.
struct BadCase {
    const char* name;
    std::function<std::string()> bytes;
    std::string reason;
    DocumentLimits limits = {};
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

// Lowers only the limit on the total and leaves the others at their defaults, so that an ordinary
// small document can exceed it without a huge fixture.
DocumentLimits totalOf(uint64_t bytes) {
    DocumentLimits l;
    l.maxInflatedTotal = bytes;
    return l;
}

const BadCase kBadCases[] = {
    {"CutShort",
     [] {
         // A zip's central directory stands at its end, so the first half of the file has lost it.
         const std::string d = docx();
         return d.substr(0, d.size() / 2);
     },
     "the file is not a complete zip archive: its central directory is missing (cut short?)"},
    {"WrongCentralDirectory", wrongCentralDirectory,
     "the zip archive is damaged: its central directory does not match its members"},
    {"DamagedMember", damagedMember,
     "zip member \"word/document.xml\" is damaged (Zlib error: data error)"},
    {"EncryptedMember",
     [] {
         std::vector<ZipEntry> entries = testing::docxEntries("", "John");
         entries[2].password = "secret";
         return testing::makeZip(entries);
     },
     "the document is encrypted: zip member \"word/document.xml\" needs a password"},
    {"PasswordProtectedOpenDocument",
     [] {
         // In the odt entries index 1 is the content and index 3 the manifest. The content becomes
         // bytes that are not XML, as encrypted data would be, and the manifest has to say why.
         std::vector<ZipEntry> entries = testing::odtEntries("", "John");
         entries[1].bytes = std::string("\x8f\x12garbled", 9);
         std::string& manifest = entries[3].bytes;
         // The inserted text closes the file entry itself, with the encryption data inside it. The
         // old end of the tag is still there, so the insertion finishes with "<x ", which takes up
         // that rest and keeps the manifest well-formed.
         manifest.insert(manifest.find("manifest:media-type=\"text/xml\"/>"),
                         "manifest:media-type=\"text/xml\"><manifest:encryption-data "
                         "manifest:checksum-type=\"SHA1/1K\"/></manifest:file-entry><x ");
         return testing::makeZip(entries);
     },
     "the document is protected with a password"},
    {"PasswordProtectedOfficeFile", encryptedOfficeFile,
     "the document is protected with a password"},
    {"RatioBomb",
     [] {
         // Two MiB of zeros deflate to roughly a thousandth of their size, far beyond the ratio of
         // 100.
         return docx({{"word/media/zeros.bin", std::string(2 << 20, '\0')}});
     },
     "the document looks like a zip bomb: zip member \"word/media/zeros.bin\" inflates to more "
     "than 100 times its packed size"},
    {"TotalBomb", [] { return docx(); },
     "the document looks like a zip bomb: its members inflate to more than 1000 bytes",
     totalOf(1000)},
    {"DoctypeWithEntities",
     [] {
         // Expanded, &b; would be four times &a;, or twelve times "John". The reason names the
         // DOCTYPE itself, so the refusal does not depend on how large the expansion gets.
         return withDocumentXml(
             "<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY a \"John John John\">"
             "<!ENTITY b \"&a;&a;&a;&a;\">]><w:document xmlns:w=\"" +
             std::string(testing::kWordNs) +
             "\"><w:body><w:p><w:r><w:t>&b;</w:t></w:r></w:p>"
             "</w:body></w:document>");
     },
     "part \"word/document.xml\" declares a DOCTYPE, which documents do not use (entities are "
     "refused)"},
    {"ParentPath",
     [] {
         return docx({{"word/../../evil.xml", "<a/>"}});
     },
     "zip member \"word/../../evil.xml\" has a path that leaves the document's folder"},
    {"AbsolutePath",
     [] {
         return docx({{"/etc/evil.xml", "<a/>"}});
     },
     "zip member \"/etc/evil.xml\" has a path that leaves the document's folder"},
    {"DrivePath",
     [] {
         return docx({{"C:\\evil.xml", "<a/>"}});
     },
     "zip member \"C:\\evil.xml\" has a path that leaves the document's folder"},
    {"TwoMembersOfOneName",
     [] {
         // The members start with different names of equal length. Patching the finished archive
         // renames the second one in its own header and in the central directory alike, so the two
         // records still agree and only the repeated name is wrong.
         return patched(docx({{"word/a1.xml", "<a/>"}, {"word/a2.xml", "<b/>"}}), "word/a2.xml",
                        "word/a1.xml");
     },
     "the zip archive holds two members of one name"},
    {"NotWellFormed", [] { return withDocumentXml("<w:document><w:body></w:document>"); },
     "part \"word/document.xml\" is not well-formed XML: Start-end tags mismatch at byte 22"},
    {"NestedTooDeep", [] { return withDocumentXml(deepXml(300)); },
     "part \"word/document.xml\" nests its elements more than 256 deep"},
    {"MainMemberMissing",
     [] {
         std::vector<ZipEntry> entries = testing::docxEntries("", "John");
         entries.erase(entries.begin() + 2);
         return testing::makeZip(entries);
     },
     "the document's main part \"/word/document.xml\" is missing"},
    {"ContentTypesNotXml",
     [] {
         std::vector<ZipEntry> entries = testing::docxEntries("", "John");
         // The text breaks off inside the Override tag. It is 16 bytes long, so its last byte is
         // at offset 15, the position given in the reason.
         entries[0].bytes = "<Types><Override";
         return testing::makeZip(entries);
     },
     "part \"[Content_Types].xml\" is not well-formed XML: Error parsing start element tag at byte "
     "15"},
    {"PlainZip",
     [] {
         return testing::makeZip({{"notes.txt", "John"}});
     },
     "the zip archive is not an office document: it has neither a [Content_Types].xml naming a "
     "main part nor an OpenDocument mimetype"},
    {"NotAZip", [] { return std::string("John Smith, plain text"); },
     "the file is not a complete zip archive: its central directory is missing (cut short?)"},
};

class BadDocument : public ::testing::TestWithParam<BadCase> {};

// The whole reason is compared, so changing the wording of an error means changing the table too.
// The ASSERT ends the test before error() is read from a result that succeeded.
TEST_P(BadDocument, FailsWithItsReason) {
    const BadCase& c = GetParam();
    const Result<DocumentOutput> out =
        transformDocument(c.bytes(), testing::replacing({{"John", "Anna"}}), c.limits);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().what, c.reason);
}

// GoogleTest accepts only letters, digits and underscores in these names, and each must be unique,
// so the name field of a new case has to follow that.
INSTANTIATE_TEST_SUITE_P(Cases, BadDocument, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BadDocument, AMatcherWhoseEditsDoNotFitFailsTheDocument) {
    // The edit starts at the end of the text and covers one byte more. For "John" that is offset 4
    // with length 1, ending at 5 in a text of 4 bytes; it fits no text, not even an empty one.
    const TextMatcher wrong = [](std::string_view text) {
        return std::vector<TextEdit>{{text.size(), 1, "x"}};
    };
    const Result<DocumentOutput> out = transformDocument(docx(), wrong);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().what, "the matcher gave an edit past the end of the text");
}

}  // namespace
}  // namespace qm
