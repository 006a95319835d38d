/*
 * Builds small office files in memory, sends them through transformDocument with a list of
 * replacements and looks into the members that come out. Entries are packed by makeZip, and the
 * output carries the kind of document, the number of hits and the bytes of the new zip, from which
 * memberOf or unzip take a member and Parsed reads it by XPath. The hits are summed over all the
 * members, embedded documents included. Some tests reach an entry by its index, so they depend on
 * the order in which the fixtures list the members.
 */
#include "formats/office_document.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <pugixml.hpp>

#include "fake_matcher.h"
#include "support/zip_fixture.h"

namespace qm {
namespace {

using testing::ZipEntry;

// "John" is also the start of "John Smith", and the expected texts need the longer row to win.
// "Jansen" is deleted, though it also stands in the replacement "Anna Jansen": a text that was put
// in must not be searched again, or "Anna " would be left.
const testing::Rows kRows = {{"John Smith", "Anna Jansen"},
                             {"John", "Anna"},
                             {"Smith & Sons", "S & S"},
                             {"Ren\xC3\xA9", "Rik"},
                             {"Jansen", ""}};

DocumentOutput transformed(const std::vector<ZipEntry>& entries,
                           const testing::Rows& rows = kRows) {
    Result<DocumentOutput> out =
        transformDocument(testing::makeZip(entries), testing::replacing(rows));
    // An ASSERT can't be used in a function that returns a value. After a failure an empty output
    // goes back, and the checks of the caller fail on it instead of reading an error as a result.
    EXPECT_TRUE(out.ok()) << out.error().what;
    return out.ok() ? std::move(*out) : DocumentOutput{};
}

// A member of the output, parsed.
struct Parsed {
    pugi::xml_document doc;
    // load_buffer copies the bytes, so the local string may go away. Without parse_ws_pcdata,
    // pugixml drops text that is all blanks, and a test could not see whether such a text was
    // kept.
    Parsed(const std::string& zip, const std::string& member) {
        const std::string bytes = testing::memberOf(zip, member);
        EXPECT_TRUE(doc.load_buffer(bytes.data(), bytes.size(),
                                    pugi::parse_default | pugi::parse_ws_pcdata))
            << member;
    }
    // The text of every node the XPath selects, joined by "|".
    std::string texts(const char* xpath) const {
        std::string s;
        // A selected attribute has no node, so its value is taken instead. For an element, text()
        // gives its own first text, not that of its children. An empty text after another still
        // adds a bar: "Anna Jansen" and "" give "Anna Jansen|".
        for (const pugi::xpath_node& n : doc.select_nodes(xpath))
            s += (s.empty() ? "" : "|") +
                 std::string(n.node() ? n.node().text().get() : n.attribute().value());
        return s;
    }
    // Meant for a path that selects one node. A second match would show up as a bar and fail the
    // comparison.
    std::string text(const char* xpath) const { return texts(xpath); }
};

// A name over three runs of different formatting, between plain runs.
const char* kSplitName =
    "<w:p><w:r><w:t xml:space=\"preserve\">Written by </w:t></w:r>"
    "<w:r><w:rPr><w:b/></w:rPr><w:t>Jo</w:t></w:r>"
    "<w:r><w:rPr><w:i/></w:rPr><w:t>hn Sm</w:t></w:r>"
    "<w:r><w:rPr><w:u w:val=\"single\"/></w:rPr><w:t>ith</w:t></w:r>"
    "<w:r><w:t>, today.</w:t></w:r></w:p>";

// The root is passed without its prefix: "hdr" gives a w:hdr element, closed again at the end,
// with the prefix w bound to the Word namespace.
std::string wordXml(const char* root, const std::string& inner) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:") + root + " xmlns:w=\"" +
           testing::kWordNs + "\">" + inner + "</w:" + root + ">";
}

// One document with a name in many kinds of places. Two tests expect 13 hits from it, and another
// expects every XML member outside the relationships and content types to change, so a new text or
// member here can alter their results. The image has nothing to replace.
std::vector<ZipEntry> fullDocx() {
    return testing::docxEntries(
        std::string(kSplitName) +
            "<w:p><w:r><w:t>Smith &amp; Sons, Ren&#233; and Ren\xC3\xA9</w:t></w:r></w:p>"
            "<w:p><w:r><w:t>Call Jansen</w:t></w:r></w:p>"
            "<w:p><w:r><w:t>John</w:t></w:r><w:r><w:tab/><w:t>Smith</w:t></w:r></w:p>"
            "<w:p><w:ins w:id=\"1\" w:author=\"John "
            "Smith\"><w:r><w:t>Added</w:t></w:r></w:ins></w:p>",
        "John Smith",
        {{"word/header1.xml",
          wordXml("hdr", "<w:p><w:r><w:t>John Smith's letter</w:t></w:r></w:p>")},
         {"word/footnotes.xml",
          wordXml("footnotes",
                  "<w:footnote w:id=\"1\"><w:p><w:r><w:t>See Jo</w:t></w:r><w:r>"
                  "<w:t>hn Smith.</w:t></w:r></w:p></w:footnote>")},
         {"word/comments.xml",
          wordXml("comments",
                  "<w:comment w:id=\"0\" w:author=\"John Smith\" w:initials=\"JS\">"
                  "<w:p><w:r><w:t>Ask John</w:t></w:r></w:p></w:comment>")},
         {"word/media/image1.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, 'x')}});
}

TEST(OfficeDocument, DocxNameOverThreeRunsGoesIntoTheFirstAndTheOthersKeepTheirFormatting) {
    const DocumentOutput out = transformed(fullDocx());
    EXPECT_EQ(out.kind, DocumentKind::Docx);
    const Parsed doc(out.bytes, "word/document.xml");
    // The first paragraph is kSplitName: "Jo", "hn Sm" and "ith" make up "John Smith" once the
    // runs are joined.
    const pugi::xml_node p = doc.doc.select_node("//w:p[1]").node();
    const pugi::xpath_node_set runs = p.select_nodes("w:r");
    ASSERT_EQ(runs.size(), 5u);
    // Pairs of the format element, without its prefix, and the run's text. The emptied runs stay
    // in place with their format, so there are still five.
    const char* expected[][2] = {
        {"", "Written by "}, {"b", "Anna Jansen"}, {"i", ""}, {"u", ""}, {"", ", today."}};
    for (size_t i = 0; i < runs.size(); ++i) {
        const pugi::xml_node r = runs[i].node();
        EXPECT_EQ(std::string(r.child("w:t").text().get()), expected[i][1]) << i;
        // A plain run has no w:rPr. pugixml then gives an empty node whose name is "", which is
        // what the first and last pair expect.
        const pugi::xml_node format = r.child("w:rPr").first_child();
        EXPECT_EQ(std::string(format.name()),
                  *expected[i][0] ? std::string("w:") + expected[i][0] : "")
            << i;
    }
    // The attribute of the underline has to survive as well, not just the element.
    EXPECT_EQ(std::string(runs[3].node().child("w:rPr").child("w:u").attribute("w:val").value()),
              "single");
}

TEST(OfficeDocument, DocxEscapesBlanksTabsAndTrackedChanges) {
    const DocumentOutput out = transformed(fullDocx());
    const Parsed doc(out.bytes, "word/document.xml");
    // &amp; and &#233; are matched as the characters, and written escaped.
    EXPECT_EQ(doc.text("//w:p[2]/w:r/w:t"), "S & S, Rik and Rik");
    // The parsed text can't show how a character was written, so the bytes of the member are
    // searched for the escaped form.
    const std::string raw = testing::memberOf(out.bytes, "word/document.xml");
    EXPECT_NE(raw.find("<w:t>S &amp; S, Rik and Rik</w:t>"), std::string::npos) << raw;
    // A run that now ends in a blank keeps it.
    EXPECT_EQ(doc.text("//w:p[3]/w:r/w:t"), "Call ");
    // The w:t had no xml:space before. Deleting "Jansen" leaves "Call " with a blank at its end,
    // and without the attribute a reader may drop that blank.
    EXPECT_STREQ(doc.doc.select_node("//w:p[3]/w:r/w:t").node().attribute("xml:space").value(),
                 "preserve");
    // The tab between the runs is matched as a tab, not as a blank.
    EXPECT_EQ(doc.texts("//w:p[4]//w:t"), "Anna|Smith");
    EXPECT_TRUE(doc.doc.select_node("//w:p[4]/w:r[2]/w:tab"));
    EXPECT_EQ(doc.text("//w:ins/@w:author"), "Anna Jansen");
}

TEST(OfficeDocument, DocxPlacesUsersForget) {
    const DocumentOutput out = transformed(fullDocx());
    // The name is found directly before an apostrophe, and the rest of the text follows the
    // replacement unchanged.
    EXPECT_EQ(Parsed(out.bytes, "word/header1.xml").text("//w:t"), "Anna Jansen's letter");
    // "See Jo" and "hn Smith." share the name: the first text takes the whole replacement and the
    // second keeps what comes after the name, the full stop.
    EXPECT_EQ(Parsed(out.bytes, "word/footnotes.xml").texts("//w:t"), "See Anna Jansen|.");
    const Parsed comments(out.bytes, "word/comments.xml");
    EXPECT_EQ(comments.text("//w:t"), "Ask Anna");
    EXPECT_EQ(comments.text("//w:comment/@w:author"), "Anna Jansen");
    // The initials stay, as no row names "JS" and they are not derived from the new author.
    EXPECT_EQ(comments.text("//w:comment/@w:initials"), "JS");
    const Parsed core(out.bytes, "docProps/core.xml");
    EXPECT_EQ(core.text("//dc:creator"), "Anna Jansen");
    EXPECT_EQ(core.text("//cp:lastModifiedBy"), "Anna Jansen");
    EXPECT_EQ(core.text("//dc:title"), "Notes");
    // Split name 1, escapes 3, blank 1, tab 1, tracked change 1; header 1,
    // footnote 1, comment 2, properties 2.
    EXPECT_EQ(out.hits, 13u);
}

TEST(OfficeDocument, AChangedMemberKeepsItsMarkupButTheText) {
    // Declaration, processing instruction, comment, CDATA, blanks between
    // elements, empty elements and attributes in their order and quotes.
    const std::string before =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<?mso-application progid=\"Word.Document\"?>"
        "<w:document xmlns:w=\"" +
        std::string(testing::kWordNs) +
        "\" w:x='1' a=\"&quot;&lt;\">"
        "<!-- John --><w:body>\n  <w:p><w:r><w:rPr><w:b/><w:sz w:val=\"22\" /></w:rPr>"
        "<w:t>John &gt; x</w:t></w:r><w:r><w:t><![CDATA[<John>]]></w:t></w:r></w:p>\n"
        "</w:body></w:document>";
    std::vector<ZipEntry> entries = testing::docxEntries("", "A");
    // Entry 2 is word/document.xml. Its bytes are replaced as a whole, so the test controls each
    // blank and quote in it.
    entries[2].bytes = before;
    // The replacement holds "&" and "<" itself, so it shows whether new text is escaped and not
    // just the old text around it.
    const DocumentOutput out = transformed(entries, {{"John", "Anna & <Jo>"}});
    // What pugixml does not keep: blanks outside the root element, the kind
    // of quotes, a blank before "/>".
    EXPECT_EQ(testing::memberOf(out.bytes, "word/document.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
              "<?mso-application progid=\"Word.Document\"?>"
              "<w:document xmlns:w=\"" +
                  std::string(testing::kWordNs) +
                  "\" w:x=\"1\" a=\"&quot;&lt;\"><!-- John --><w:body>\n  <w:p><w:r><w:rPr><w:b/>"
                  "<w:sz w:val=\"22\"/></w:rPr><w:t>Anna &amp; &lt;Jo&gt; &gt; x</w:t></w:r><w:r>"
                  "<w:t><![CDATA[<Anna & <Jo>>]]></w:t></w:r></w:p>\n</w:body></w:document>");
}

TEST(OfficeDocument, OtherMembersKeepTheirBytesOrderAndMethod) {
    std::vector<ZipEntry> entries = fullDocx();
    entries[2].stored = true;  // word/document.xml, stored, stays stored
    const std::string input = testing::makeZip(entries);
    Result<DocumentOutput> out = transformDocument(input, testing::replacing(kRows));
    ASSERT_TRUE(out.ok()) << out.error().what;
    const auto before = testing::unzip(input), after = testing::unzip(out->bytes);
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].name, before[i].name);
        EXPECT_EQ(after[i].method, before[i].method) << before[i].name;
        // The relationships of the document are named document.xml.rels and so contain ".xml" too;
        // they are excluded by their folder. The package's own _rels/.rels has no ".xml" in its
        // name.
        const bool changed = before[i].name.find("word/_rels") == std::string::npos &&
                             before[i].name.find(".xml") != std::string::npos &&
                             before[i].name != "[Content_Types].xml";
        if (!changed) {
            // Compares the packed bytes: unpacking a member and packing it again could change them
            // even where the content is the same.
            EXPECT_EQ(after[i].packed, before[i].packed) << before[i].name;
        } else {
            // Holds because each of these members of fullDocx has at least one name in it.
            EXPECT_NE(after[i].bytes, before[i].bytes) << before[i].name;
        }
    }
    EXPECT_EQ(after[2].method, ZIP_CM_STORE);
}

TEST(OfficeDocument, AMemberPackedWithAMethodLibzipCannotUnpackIsCopiedAsItIs) {
    std::vector<ZipEntry> entries = fullDocx();
    entries.back().stored = true;  // word/media/image1.png, then marked Deflate64 (9)
    std::string input = testing::makeZip(entries);
    // A zip states a member's method twice: in the local header at byte 8, with the name from byte
    // 30, and in the central directory at byte 10, with the name from byte 46. Both are changed,
    // so that they agree.
    for (const auto& [signature, methodAt] : {std::pair{"PK\x03\x04", 8}, {"PK\x01\x02", 10}}) {
        for (size_t at = input.find(signature); at != std::string::npos;
             at = input.find(signature, at + 4)) {
            const size_t nameAt = at + (methodAt == 8 ? 30 : 46);
            // The name has 21 characters. The method is a two-byte number with its low byte first,
            // and since it was 0 for stored, setting that one byte makes it 9.
            if (input.compare(nameAt, 21, "word/media/image1.png") == 0) input[at + methodAt] = 9;
        }
    }
    Result<DocumentOutput> out = transformDocument(input, testing::replacing(kRows));
    ASSERT_TRUE(out.ok()) << out.error().what;
    // The same 13 hits as for the document with an ordinary image: a member that can't be unpacked
    // doesn't keep the others from being transformed.
    EXPECT_EQ(out->hits, 13u);
    const auto before = testing::unzip(input), after = testing::unzip(out->bytes);
    EXPECT_EQ(after.back().method, 9);
    // The packed bytes are compared, since this member's content can't be read.
    EXPECT_EQ(after.back().packed, before.back().packed);
}

TEST(OfficeDocument, NothingToReplaceGivesTheSameBytes) {
    const std::string input = testing::makeZip(fullDocx());
    Result<DocumentOutput> out = transformDocument(input, testing::replacing({{"Nobody", "X"}}));
    ASSERT_TRUE(out.ok()) << out.error().what;
    EXPECT_EQ(out->hits, 0u);
    // Without a hit the whole zip comes back byte for byte, headers and packing included, and not
    // just members with equal content.
    EXPECT_EQ(out->bytes, input);
}

TEST(OfficeDocument, XlsxSharedStrings) {
    const DocumentOutput out = transformed(testing::xlsxEntries({
        "<si><t>John Smith</t></si>",
        "<si><r><rPr><b/></rPr><t>Jo</t></r><r><rPr><i/></rPr><t>hn Smith, Jansen</t></r></si>",
        "<si><t>Smith &amp; Sons</t><rPh sb=\"0\" eb=\"5\"><t>John</t></rPh></si>",
    }));
    EXPECT_EQ(out.kind, DocumentKind::Xlsx);
    const Parsed sst(out.bytes, "xl/sharedStrings.xml");
    EXPECT_EQ(sst.text("//si[1]/t"), "Anna Jansen");
    // "Jo" and "hn Smith, Jansen" hold two matches. The name goes into the first run, "Jansen" is
    // deleted, and ", " is left in the second.
    EXPECT_EQ(sst.texts("//si[2]/r/t"), "Anna Jansen|, ");
    EXPECT_TRUE(sst.doc.select_node("//si[2]/r[1]/rPr/b"));
    EXPECT_TRUE(sst.doc.select_node("//si[2]/r[2]/rPr/i"));
    // ", " ends in a blank, so the run needs xml:space here just as in a Word document.
    EXPECT_STREQ(sst.doc.select_node("//si[2]/r[2]/t").node().attribute("xml:space").value(),
                 "preserve");
    EXPECT_EQ(sst.text("//si[3]/t"), "S & S");
    EXPECT_EQ(sst.text("//si[3]/rPh/t"), "John");  // the reading aid is left alone
    // One hit in the first string, two in the second and one in the third. The phonetic "John" is
    // not counted.
    EXPECT_EQ(out.hits, 4u);
}

TEST(OfficeDocument, XlsxInlineStringsHeadersAndComments) {
    std::vector<ZipEntry> entries = testing::xlsxEntries({"<si><t>none</t></si>"});
    const std::string sheetNs = std::string(" xmlns=\"") + testing::kSheetNs + "\"";
    // Entry 4 is xl/worksheets/sheet1.xml. Its cells cover an inline string (A1), an index into
    // the shared strings (A2), the text result of a formula (B2) and a plain number (C2).
    entries[4].bytes = "<worksheet" + sheetNs +
                       "><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>John "
                       "Smith</t></is></c></row><row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c "
                       "r=\"B2\" t=\"str\"><f>A1</f><v>John Smith</v></c><c r=\"C2\"><v>0</v></c>"
                       "</row></sheetData><headerFooter><oddHeader>&amp;LJohn"
                       "</oddHeader></headerFooter></worksheet>";
    entries.push_back({"xl/comments1.xml",
                       "<comments" + sheetNs +
                           "><authors><author>John Smith</author></authors><commentList>"
                           "<comment ref=\"A1\" authorId=\"0\"><text><r><rPr><b/></rPr><t>John "
                           "Smith:</t></r><r><t> check</t></r></text></comment></commentList>"
                           "</comments>"});
    testing::Rows rows = kRows;
    rows.push_back({"0", "zero"});  // no number, no index of a shared string is a text
    const DocumentOutput out = transformed(entries, rows);
    const Parsed sheet(out.bytes, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(sheet.text("//is/t"), "Anna Jansen");
    // With the row "0" in the list, replacing in A2 would turn the index into "zero" and break the
    // link to the shared string. Only B2, marked t="str", holds a text in its value.
    EXPECT_EQ(sheet.texts("//row[2]/c/v"), "0|Anna Jansen|0");
    // "&L" is the code for the left part of the header. It stays in front of the name, which
    // follows it without a blank.
    EXPECT_EQ(sheet.text("//oddHeader"), "&LAnna");
    const Parsed comments(out.bytes, "xl/comments1.xml");
    EXPECT_EQ(comments.text("//author"), "Anna Jansen");
    EXPECT_EQ(comments.texts("//comment/text/r/t"), "Anna Jansen:| check");
    // The inline string, the formula's text, the header, the comment's author and the comment's
    // text give one hit each.
    EXPECT_EQ(out.hits, 5u);
}

TEST(OfficeDocument, LinksAndFieldCodes) {
    std::vector<ZipEntry> entries = testing::docxEntries(
        "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText "
        "xml:space=\"preserve\"> HYPERLINK \"mailto:John@example.com\" </w:instrText></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:hyperlink r:id=\"rId9\"><w:r>"
        "<w:t>write to John</w:t></w:r></w:hyperlink><w:fldSimple w:instr=\" AUTHOR John \">"
        "<w:r><w:t>x</w:t></w:r></w:fldSimple></w:p>",
        "A");
    // A reference into the entries, so the insertion changes the document that is packed below. It
    // must not be used after the vector grows.
    std::string& rels = entries[3].bytes;  // word/_rels/document.xml.rels
    // Puts two relationships before the closing tag: an external link, whose target is an address,
    // and an internal one, whose target is the name of a part.
    rels.insert(rels.find("</Relationships>"),
                "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/"
                "officeDocument/2006/relationships/hyperlink\" Target=\"mailto:John@example.com\" "
                "TargetMode=\"External\"/><Relationship Id=\"rId8\" Type=\"http://"
                "schemas.openxmlformats.org/officeDocument/2006/relationships/header\" "
                "Target=\"John.xml\"/>");
    const DocumentOutput out = transformed(entries);
    const Parsed doc(out.bytes, "word/document.xml");
    // The field code is an instruction, but it carries the address a reader would follow, so the
    // name in it is replaced.
    EXPECT_EQ(doc.text("//w:instrText"), " HYPERLINK \"mailto:Anna@example.com\" ");
    EXPECT_EQ(doc.text("//w:hyperlink//w:t"), "write to Anna");
    EXPECT_EQ(doc.text("//w:fldSimple/@w:instr"), " AUTHOR Anna ");
    const Parsed links(out.bytes, "word/_rels/document.xml.rels");
    // The external target changes. The internal one stays, as it has to match a member's name, and
    // members are not renamed.
    EXPECT_EQ(links.texts("//Relationship/@Target"), "mailto:Anna@example.com|John.xml");
    // The field code, the link's text, the instruction of the simple field and the external target
    // make four.
    EXPECT_EQ(out.hits, 4u);
}

TEST(OfficeDocument, PictureTextsAndChartLabels) {
    const std::string wp = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
    const std::string chartNs = "http://schemas.openxmlformats.org/drawingml/2006/chart";
    const DocumentOutput out = transformed(testing::docxEntries(
        "<w:p><w:r><w:drawing><wp:inline xmlns:wp=\"" + wp +
            "\"><wp:docPr id=\"1\" name=\"John Smith.png\" descr=\"Photo of John\" "
            "title=\"John\"/></wp:inline></w:drawing></w:r></w:p>",
        "A",
        {{"word/charts/chart1.xml",
          "<c:chartSpace xmlns:c=\"" + chartNs + "\" xmlns:a=\"" + testing::kDrawingNs +
              "\"><c:chart><c:title><c:tx><c:rich><a:p><a:r><a:t>Sales by John</a:t></a:r>"
              "</a:p></c:rich></c:tx></c:title><c:plotArea><c:barChart><c:ser><c:cat>"
              "<c:strRef><c:f>Sheet1!$A$2</c:f><c:strCache><c:pt idx=\"0\"><c:v>John "
              "Smith</c:v></c:pt></c:strCache></c:strRef></c:cat><c:val><c:numRef><c:numCache>"
              "<c:pt idx=\"0\"><c:v>12</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser>"
              "</c:barChart></c:plotArea></c:chart></c:chartSpace>"}}));
    const Parsed doc(out.bytes, "word/document.xml");
    // The picture's name is a text like its description and title: the file name loses "John
    // Smith" and keeps ".png".
    EXPECT_EQ(doc.text("//wp:docPr/@name"), "Anna Jansen.png");
    EXPECT_EQ(doc.text("//wp:docPr/@descr"), "Photo of Anna");
    EXPECT_EQ(doc.text("//wp:docPr/@title"), "Anna");
    const Parsed chart(out.bytes, "word/charts/chart1.xml");
    EXPECT_EQ(chart.text("//a:t"), "Sales by Anna");
    // A chart keeps a copy of the cell texts it shows, so the name would remain there even after
    // the workbook has changed. The number in the other cache is not touched.
    EXPECT_EQ(chart.texts("//c:v"), "Anna Jansen|12");
    EXPECT_EQ(out.hits, 5u);
}

TEST(OfficeDocument, CustomXmlDataAndPivotCaches) {
    std::vector<ZipEntry> entries = testing::docxEntries("", "A");
    entries.push_back({"customXml/item1.xml",
                       "<data xmlns=\"urn:example\"><client id=\"John\">John Smith</client>"
                       "<note>Call <b>John</b> back</note></data>"});
    // Lies in the same folder as the data part but describes it. The names in its attribute and in
    // its text have to stay.
    entries.push_back({"customXml/itemProps1.xml",
                       "<ds:datastoreItem xmlns:ds=\"urn:x\" "
                       "ds:itemID=\"John\"><ds:x>John</ds:x>"
                       "</ds:datastoreItem>"});
    // The entries form a Word document, yet this spreadsheet part is transformed too: here the
    // member's path decides, not the kind of document.
    entries.push_back({"xl/pivotCache/pivotCacheDefinition1.xml",
                       std::string("<pivotCacheDefinition xmlns=\"") + testing::kSheetNs +
                           "\"><cacheFields><cacheField name=\"Name\"><sharedItems><s "
                           "v=\"John Smith\"/><n v=\"1\"/></sharedItems></cacheField>"
                           "</cacheFields></pivotCacheDefinition>"});
    const DocumentOutput out = transformed(entries);
    const Parsed data(out.bytes, "customXml/item1.xml");
    // Every text of a data part, but not its attributes (keys, not words).
    EXPECT_EQ(data.texts("//client|//note/text()|//b"), "Anna Jansen|Call | back|Anna");
    EXPECT_EQ(data.text("//client/@id"), "John");
    // Compared as bytes, so a member that was merely parsed and written again with the same texts
    // could still fail.
    EXPECT_EQ(testing::memberOf(out.bytes, "customXml/itemProps1.xml"),
              "<ds:datastoreItem xmlns:ds=\"urn:x\" ds:itemID=\"John\"><ds:x>John</ds:x>"
              "</ds:datastoreItem>");
    EXPECT_EQ(Parsed(out.bytes, "xl/pivotCache/pivotCacheDefinition1.xml").text("//s/@v"),
              "Anna Jansen");
    // The client, the bold name in the note and the pivot cache's item.
    EXPECT_EQ(out.hits, 3u);
}

TEST(OfficeDocument, EmbeddedDocumentsAreTransformedToo) {
    const std::string workbook =
        testing::makeZip(testing::xlsxEntries({"<si><t>John Smith</t></si>"}));
    const std::string plainZip = testing::makeZip({{"notes.txt", "John Smith"}});
    // The workbook is stored, which is what its third field says, and the plain zip is packed as
    // usual.
    const DocumentOutput out = transformed(
        testing::docxEntries("", "A",
                             {{"word/embeddings/Microsoft_Excel_Worksheet.xlsx", workbook, true},
                              {"word/embeddings/archive.zip", plainZip}}));
    // The archive's notes.txt also holds the name but is not counted: a zip that is no office
    // document is not opened.
    EXPECT_EQ(out.hits, 1u);  // the workbook's string
    const auto members = testing::unzip(out.bytes);
    const auto inner = std::find_if(members.begin(), members.end(), [](const auto& m) {
        return m.name == "word/embeddings/Microsoft_Excel_Worksheet.xlsx";
    });
    // Has to come before inner is used, because the end iterator must not be dereferenced.
    ASSERT_NE(inner, members.end());
    // The new workbook differs from the old one but is stored in the outer zip in the same way.
    EXPECT_EQ(inner->method, ZIP_CM_STORE);
    EXPECT_EQ(Parsed(inner->bytes, "xl/sharedStrings.xml").text("//si/t"), "Anna Jansen");
    // Unchanged to the last byte, with the name still inside.
    EXPECT_EQ(testing::memberOf(out.bytes, "word/embeddings/archive.zip"), plainZip);
}

TEST(OfficeDocument, DocumentsNestedTooDeepAreRefused) {
    std::string doc = testing::makeZip(testing::docxEntries("", "John"));
    // Wraps the document four times, so the innermost lies four levels below the outermost, one
    // more than the limit of three.
    for (int level = 0; level < 4; ++level)
        doc =
            testing::makeZip(testing::docxEntries("", "A", {{"word/embeddings/inner.docx", doc}}));
    const Result<DocumentOutput> out = transformDocument(doc, testing::replacing(kRows));
    ASSERT_FALSE(out.ok());
    // Each level puts the name of its embedded member in front of the error from inside, so four
    // prefixes lead to the cause. The whole document is refused, and no output leaves out the part
    // that was too deep.
    EXPECT_EQ(out.error().what,
              "embedded document \"word/embeddings/inner.docx\": embedded document "
              "\"word/embeddings/inner.docx\": embedded document \"word/embeddings/inner.docx\": "
              "embedded document \"word/embeddings/inner.docx\": documents are nested more than 3 "
              "deep");
}

TEST(OfficeDocument, PptxParagraph) {
    const DocumentOutput out = transformed(testing::pptxEntries(
        "<a:p><a:r><a:rPr lang=\"en-US\" b=\"1\"/><a:t>Jo</a:t></a:r><a:r><a:rPr lang=\"en-US\" "
        "i=\"1\"/><a:t>hn Smith presents</a:t></a:r><a:br/><a:r><a:t>John</a:t></a:r></a:p>"));
    EXPECT_EQ(out.kind, DocumentKind::Pptx);
    const Parsed slide(out.bytes, "ppt/slides/slide1.xml");
    // The first run takes the whole name, the second keeps " presents", and the "John" after the
    // line break is matched for itself.
    EXPECT_EQ(slide.texts("//a:t"), "Anna Jansen| presents|Anna");
    EXPECT_STREQ(slide.doc.select_node("//a:r[1]/a:rPr").node().attribute("b").value(), "1");
    EXPECT_STREQ(slide.doc.select_node("//a:r[2]/a:rPr").node().attribute("i").value(), "1");
    EXPECT_TRUE(slide.doc.select_node("//a:p/a:br"));
    EXPECT_EQ(out.hits, 2u);
}

TEST(OfficeDocument, OdtSpansAndMeta) {
    const DocumentOutput out = transformed(testing::odtEntries(
        "<text:h text:outline-level=\"1\">About John<text:s/>Smith</text:h>"
        "<text:p>Dear <text:span text:style-name=\"T1\">Jo</text:span>hn Smith &amp; Ren&#233;"
        "<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
        "<text:note-body><text:p>John</text:p></text:note-body></text:note></text:p>"
        "<text:p>\n  Dear  John\n  <text:span>Smith</text:span>,\tand you</text:p>"
        "<text:p><text:a xlink:href=\"mailto:John@example.org\">John</text:a><draw:frame "
        "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
        "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\"><svg:title>"
        "John</svg:title><svg:desc>John Smith at work</svg:desc></draw:frame></text:p>",
        "John Smith"));
    EXPECT_EQ(out.kind, DocumentKind::Odt);
    const Parsed content(out.bytes, "content.xml");
    // The blank of text:s is matched but stays; the replacement goes before it.
    EXPECT_EQ(content.texts("//text:h/text()"), "About Anna Jansen");
    EXPECT_TRUE(content.doc.select_node("//text:h/text:s"));
    // The path goes through office:text because the note has a paragraph of its own, which
    // "//text:p[1]" would select as well. "hn Smith" is gone from the text after the span, and " &
    // Rik" is left.
    EXPECT_EQ(content.texts("//office:text/text:p[1]/text()"), "Dear | & Rik");
    EXPECT_EQ(content.text("//office:text/text:p[1]/text:span"), "Anna Jansen");
    EXPECT_STREQ(content.doc.select_node("//office:text/text:p[1]/text:span")
                     .node()
                     .attribute("text:style-name")
                     .value(),
                 "T1");
    EXPECT_EQ(content.text("//text:note-citation"), "1");
    // The note's body is matched as a paragraph of its own, although it stands in the middle of
    // the sentence.
    EXPECT_EQ(content.text("//text:note-body/text:p"), "Anna");
    EXPECT_EQ(content.text("//text:a"), "Anna");
    EXPECT_EQ(content.text("//text:a/@xlink:href"), "mailto:Anna@example.org");
    // Blanks as the reader collapses them: the name over a line end is found,
    // and the run that changes is written collapsed; the one after keeps its tab.
    EXPECT_EQ(content.texts("//office:text/text:p[2]/text()"), "Dear Anna Jansen|,\tand you");
    EXPECT_EQ(content.text("//office:text/text:p[2]/text:span"), "");
    EXPECT_EQ(content.text("//svg:title"), "Anna");
    EXPECT_EQ(content.text("//svg:desc"), "Anna Jansen at work");
    const Parsed meta(out.bytes, "meta.xml");
    EXPECT_EQ(meta.text("//meta:initial-creator"), "Anna Jansen");
    EXPECT_EQ(meta.text("//dc:creator"), "Anna Jansen");
    // The mimetype stays first and stored.
    const auto members = testing::unzip(out.bytes);
    // The OpenDocument format wants this member first and uncompressed, so that programs can tell
    // the type from the first bytes of the file.
    EXPECT_EQ(members[0].name, "mimetype");
    EXPECT_EQ(members[0].method, ZIP_CM_STORE);
    EXPECT_EQ(members[0].bytes, "application/vnd.oasis.opendocument.text");
}

}  // namespace
}  // namespace qm
