// The outputs open in LibreOffice (where it is installed) and show the
// replaced texts there.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fake_matcher.h"
#include "formats/office_document.h"
#include "support/real_files.h"
#include "support/temp_folder.h"
#include "support/zip_fixture.h"

namespace qm {
namespace {

// The shell's "command -v" ends with 0 if it finds the program, and its output is thrown away.
bool haveLibreOffice() {
    return std::system("command -v soffice >/dev/null 2>&1") == 0;
}

// Converts the files to `format` in `folder`; its own profile, so that
// tests running side by side don't share one.
void convert(const testing::TempFolder& folder, const std::string& format,
             const std::vector<std::string>& files) {
    // The command changes into the folder first, so the file names, "out" and the log are relative
    // to it. timeout ends a conversion that hangs, which then shows as a non-zero status.
    std::string cmd = "cd '" + folder.path() + "' && timeout 180 soffice --headless --norestore " +
                      "-env:UserInstallation=file://" + folder.path() + "/profile --convert-to " +
                      format + " --outdir out";
    for (const std::string& f : files) cmd += " " + f;
    // ASSERT_EQ returns from the function it stands in, so convert has to be void, and a failure
    // ends convert but not the test that called it.
    ASSERT_EQ(std::system((cmd + " >soffice.log 2>&1").c_str()), 0)
        << testing::readFile(folder / "soffice.log");
}

TEST(LibreOffice, OpensTheTransformedDocuments) {
    if (!haveLibreOffice())
        GTEST_SKIP() << "soffice is not installed (scripts/setup.sh with QM_SETUP_OFFICE=1)";
    // The second row holds the characters themselves, while the letter spells them as &#233; and
    // &amp;. It is found only if the XML is decoded before matching.
    const testing::Rows rows = {{"John Smith", "Anna Jansen"}, {"R\xC3\xA9my & Co", "Bakker & Zn"}};
    const testing::TempFolder folder;
    const struct {
        const char* file;
        std::vector<testing::ZipEntry> entries;
    } documents[] = {
        {"letter.docx",
         testing::docxEntries("<w:p><w:r><w:t xml:space=\"preserve\">Dear </w:t></w:r><w:r><w:rPr>"
                              "<w:b/></w:rPr><w:t>Jo</w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>hn "
                              "Smith</w:t></w:r><w:r><w:t> of R&#233;my &amp; Co</w:t></w:r></w:p>",
                              "John Smith")},
        {"book.xlsx", testing::xlsxEntries({"<si><r><t>Jo</t></r><r><rPr><b/></rPr><t>hn "
                                            "Smith</t></r></si>"})},
        {"slides.pptx", testing::pptxEntries("<a:p><a:r><a:rPr b=\"1\"/><a:t>John</a:t></a:r>"
                                             "<a:r><a:t> Smith</a:t></a:r></a:p>")},
        {"note.odt", testing::odtEntries("<text:p>Dear <text:span>John</text:span> Smith</text:p>",
                                         "John Smith")},
    };
    for (const auto& d : documents) {
        Result<DocumentOutput> out =
            transformDocument(testing::makeZip(d.entries), testing::replacing(rows));
        ASSERT_TRUE(out.ok()) << d.file << ": " << out.error().what;
        testing::writeFile(folder / d.file, out->bytes);
    }
    // One call per output format, as --convert-to applies to all the files of a call. The slides
    // become an odp, whose content.xml can be searched for the text.
    convert(folder, "txt:Text", {"letter.docx", "note.odt"});
    convert(folder, "csv", {"book.xlsx"});
    convert(folder, "odp", {"slides.pptx"});

    // The text export starts with a byte order mark. It has a literal of its own because the D of
    // "Dear" is a hex digit and would join the escape.
    EXPECT_EQ(testing::readFile(folder / "out/letter.txt"),
              "\xEF\xBB\xBF"
              "Dear Anna Jansen of Bakker & Zn\n");
    EXPECT_EQ(testing::readFile(folder / "out/note.txt"),
              "\xEF\xBB\xBF"
              "Dear Anna Jansen\n");
    EXPECT_EQ(testing::readFile(folder / "out/book.csv"), "Anna Jansen\n");
    const std::string slide =
        testing::memberOf(testing::readFile(folder / "out/slides.odp"), "content.xml");
    EXPECT_NE(slide.find("Anna Jansen"), std::string::npos) << slide;
    // "John" and " Smith" stood in two runs, so a replacement that missed the split would leave
    // the first name here.
    EXPECT_EQ(slide.find("John"), std::string::npos);
}

}  // namespace
}  // namespace qm
