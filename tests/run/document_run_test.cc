// Office documents in a folder run: a marked .docx is transformed inside and
// stays a document, hits are counted as for text, and what can't be
// transformed as a document fails with its reason and no output.
#include "run_fixture.h"
#include "support/zip_fixture.h"
#include "ui/main/go_button.h"

namespace qm::testing {
namespace {

class DocumentRunTest : public RunFixture {
  protected:
    DocumentRunTest() {
        useRows({{"Jan de Vries", "Person A"}, {"Piet", "Person B"}});
        mark({".docx", ".zip", ".txt"});
    }
};

TEST_F(DocumentRunTest, AMarkedDocumentIsTransformedInsideAndStaysOne) {
    const std::string body =
        "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Jan de</w:t></w:r>"
        "<w:r><w:t xml:space=\"preserve\"> Vries en Piet</w:t></w:r></w:p>";
    const std::string docx = makeZip(docxEntries(body, "Jan de Vries"));
    disk.addFile("/src/letter.docx", docx);
    // The same document stored without compression: the bytes the engine
    // would have met are in the file, and must not be replaced in place.
    std::vector<ZipEntry> stored = docxEntries(body, "Piet");
    for (ZipEntry& e : stored) e.stored = true;
    disk.addFile("/src/stored.docx", makeZip(stored));
    ASSERT_EQ(run("/src", "/out"), RunOutcome::Completed);

    const std::string out = disk.contents("/out/letter.docx");
    const std::string document = memberOf(out, "word/document.xml");
    EXPECT_NE(document.find("Person A"), std::string::npos) << document;
    EXPECT_NE(document.find("Person B"), std::string::npos) << document;
    EXPECT_EQ(document.find("Vries"), std::string::npos) << document;
    EXPECT_NE(document.find("<w:b/>"), std::string::npos) << "the first run keeps its bold";
    EXPECT_EQ(memberOf(out, "docProps/core.xml").find("Jan de Vries"), std::string::npos);
    EXPECT_EQ(s.run->N_Hits.value(), 8);  // each: 2 in the body, creator, last modified by
    const std::string storedOut = disk.contents("/out/stored.docx");
    EXPECT_FALSE(unzip(storedOut).empty()) << "still a zip";
    EXPECT_EQ(memberOf(storedOut, "word/document.xml").find("Piet"), std::string::npos);
}

TEST_F(DocumentRunTest, WhatCannotBeTransformedAsADocumentFailsWithItsReason) {
    const std::string docx = makeZip(docxEntries("<w:p><w:r><w:t>Piet</w:t></w:r></w:p>", "x"));
    disk.addFile("/src/cut.docx", docx.substr(0, docx.size() / 2));
    disk.addFile("/src/other.zip", makeZip({{"notes.txt", "Piet", true}}));
    disk.addFile("/src/plain.txt", "Piet");
    ASSERT_EQ(run("/src", "/out"), RunOutcome::CompletedWithFailures);
    EXPECT_FALSE(disk.has("/out/cut.docx"));
    EXPECT_FALSE(disk.has("/out/other.zip"));
    EXPECT_EQ(disk.contents("/out/plain.txt"), "Person B");
    EXPECT_EQ(disk.contents("/src/cut.docx"), docx.substr(0, docx.size() / 2)) << "untouched";
    ASSERT_EQ(s.run->failures.size(), 2u);
    EXPECT_EQ(s.run->failures[0].path, "/src/cut.docx");
    EXPECT_EQ(s.run->failures[0].cause.rfind("not transformed: ", 0), 0u)
        << s.run->failures[0].cause;
    EXPECT_EQ(s.run->failures[1].path, "/src/other.zip");
    EXPECT_EQ(s.run->failures[1].cause,
              "a zip archive that is no office document: not transformed, since that would "
              "break it");
}

}  // namespace
}  // namespace qm::testing
