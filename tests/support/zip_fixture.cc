/*
 * Turns lists of named members into zip bytes and back, all in memory, through libzip. The docx,
 * xlsx, pptx and odt builders only assemble text: each returns the members of a small document,
 * ready for makeZip, which packs them in the order given. unzip reads such bytes back, both
 * inflated and as packed, and memberOf picks one member from its result. Text handed to the
 * builders goes into the XML unescaped, so it must be well formed already. A zip that cannot be
 * built or opened ends in fail, which throws.
 */
#include "support/zip_fixture.h"

#include <zip.h>

#include <stdexcept>

namespace qm::testing {

// The extern declarations in the header give these constants external linkage; a const at
// namespace scope would otherwise be local to this file.
const char* const kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* const kSheetNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kDrawingNs = "http://schemas.openxmlformats.org/drawingml/2006/main";
// Whole attributes, unlike the bare namespace names above: the ODF parts paste them into the start
// tag of their root element.
const char* const kOdfNs =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"";

namespace {

// Never returns, so the code after a check can count on what was checked. Errors from unzip carry
// the prefix too: "makeZip: unzip: ...".
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("makeZip: " + what);
}

const char* kXmlDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

std::string xml(const std::string& body) {
    return kXmlDecl + body;
}

const char* kRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";
const char* kOfficeRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The creator stands in two elements, so a test that replaces or looks for the name meets it twice
// in this part.
std::string coreProperties(const std::string& creator) {
    return xml(
        "<cp:coreProperties "
        "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Notes</dc:title><dc:creator>" +
        creator + "</dc:creator><cp:lastModifiedBy>" + creator +
        "</cp:lastModifiedBy></cp:coreProperties>");
}

// The second relation is fixed, so a list of members that uses this must also hold
// docProps/core.xml.
std::string packageRels(const std::string& mainMember) {
    return xml(std::string("<Relationships xmlns=\"") + kRelNs +
               "\"><Relationship Id=\"rId1\" Type=\"" + kOfficeRel + "/officeDocument\" Target=\"" +
               mainMember +
               "\"/><Relationship Id=\"rId2\" "
               "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
               "core-properties\" Target=\"docProps/core.xml\"/></Relationships>");
}

// Any .xml part without an override counts as plain application/xml, so a part that is to be
// recognised by its own type needs one in overrides.
std::string contentTypes(const std::string& overrides) {
    return xml(
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/docProps/core.xml\" "
        "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>" +
        overrides + "</Types>");
}

// Takes the zip member's name and adds the leading slash that part names have here:
// word/document.xml becomes /word/document.xml.
std::string override(const std::string& part, const std::string& type) {
    return "<Override PartName=\"/" + part + "\" ContentType=\"" + type + "\"/>";
}

}  // namespace

std::string makeZip(const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) fail("buffer");
    // The archive takes over one reference to the buffer and zip_close drops it. This second one
    // keeps the written bytes alive to be read back below.
    zip_source_keep(buffer);
    zip_t* z = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!z) fail("open");
    // Nothing is left behind when a name is refused (the fuzz target goes on).
    auto refuse = [&](const std::string& what) {
        // zip_discard drops the archive's reference to the buffer and zip_source_free the kept
        // one. As fail throws, refuse does not return to the loop.
        zip_discard(z);
        zip_source_free(buffer);
        fail(what);
    };
    for (const ZipEntry& e : entries) {
        // With 0 as the last argument libzip neither copies nor frees the bytes. It reads them in
        // zip_close, so entries must stay unchanged until then.
        zip_source_t* data = zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
        // Without ZIP_FL_OVERWRITE a second entry of the same name is an error, and so ends in
        // refuse.
        const zip_int64_t i = zip_file_add(z, e.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (i < 0) {
            // The archive owns data only once the add has succeeded.
            zip_source_free(data);
            refuse("add " + e.name);
        }
        zip_set_file_compression(z, zip_uint64_t(i), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        // A fixed time keeps the members' time stamps from depending on when the test runs.
        zip_file_set_mtime(z, zip_uint64_t(i), 1700000000, 0);
        if (e.password &&
            zip_file_set_encryption(z, zip_uint64_t(i), ZIP_EM_AES_256, e.password) != 0)
            refuse("encrypt " + e.name);
    }
    // The members are compressed and written only here. A failed close leaves z open, so refuse
    // may still discard it; after a successful one z is gone and refuse must not be called.
    if (zip_close(z) != 0) refuse("close");
    zip_stat_t st;
    zip_stat_init(&st);
    std::string out;
    const bool read = zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0;
    if (read) {
        out.resize(size_t(st.size));
        // A short read clears out, so it ends in the same check as a failed stat or open.
        if (zip_source_read(buffer, out.data(), out.size()) != zip_int64_t(out.size())) out.clear();
        zip_source_close(buffer);
    }
    // Freed before the check, so that the buffer is released whether or not fail throws.
    zip_source_free(buffer);
    if (out.empty()) fail("read back");  // libzip writes no empty archive
    return out;
}

namespace {

// Empty for a member libzip cannot unpack.
std::string readAll(zip_t* z, zip_uint64_t i, zip_flags_t flags, uint64_t size) {
    zip_file_t* f = zip_fopen_index(z, i, flags);
    // A member encrypted by makeZip ends here, as unzip sets no password. A member of 0 bytes
    // gives an empty string too, so the result alone does not tell the two apart.
    if (!f) return {};
    std::string out(size_t(size), '\0');
    if (zip_fread(f, out.data(), out.size()) != zip_int64_t(out.size())) fail("read member");
    zip_fclose(f);
    return out;
}

}  // namespace

std::vector<UnzippedEntry> unzip(const std::string& zip) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(zip.data(), zip.size(), 0, &error);
    // ZIP_CHECKCONS makes libzip compare the members' own headers with the central directory and
    // refuse a zip where they disagree.
    zip_t* z = zip_open_from_source(source, ZIP_CHECKCONS | ZIP_RDONLY, &error);
    if (!z) fail(std::string("unzip: ") + zip_error_strerror(&error));
    std::vector<UnzippedEntry> entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        // The size must fit the flags: st.size for the inflated bytes, st.comp_size for the packed
        // ones, or readAll fails on the count. st.name belongs to the archive and is copied here,
        // before zip_discard.
        entries.push_back({st.name, readAll(z, zip_uint64_t(i), 0, st.size),
                           readAll(z, zip_uint64_t(i), ZIP_FL_COMPRESSED, st.comp_size),
                           st.comp_method});
    }
    // Closes without writing and frees source as well, since no extra reference was kept.
    zip_discard(z);
    return entries;
}

std::string memberOf(const std::string& zip, const std::string& name) {
    // The loop keeps the temporary vector alive, so the bytes can be moved out of it. Each call
    // unpacks the whole zip.
    for (UnzippedEntry& e : unzip(zip))
        if (e.name == name) return std::move(e.bytes);
    return {};
}

std::vector<ZipEntry> docxEntries(const std::string& body, const std::string& creator,
                                  std::vector<ZipEntry> more) {
    const std::string wml = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
    std::string overrides = override("word/document.xml", wml + "document.main+xml");
    std::string rels;
    // Only parts under word/ use up a number, in the order of more: the first is rId1, the next
    // rId2, and body can refer to them by these ids.
    int id = 1;
    for (const ZipEntry& e : more) {
        // word/header1.xml -> a "header" relation to header1.xml.
        if (e.name.rfind("word/", 0) != 0) continue;
        const std::string file = e.name.substr(5);
        // Cut at the first digit or dot: header1.xml gives "header", footnotes.xml gives
        // "footnotes". The content type and the relation type are both built from it, so a part
        // must carry its usual name.
        std::string type = file.substr(0, file.find_first_of("0123456789."));
        overrides += override(e.name, wml + type + "+xml");
        rels += "<Relationship Id=\"rId" + std::to_string(id++) + "\" Type=\"" + kOfficeRel + "/" +
                type + "\" Target=\"" + file + "\"/>";
    }
    std::vector<ZipEntry> entries = {
        {"[Content_Types].xml", contentTypes(overrides)},
        {"_rels/.rels", packageRels("word/document.xml")},
        {"word/document.xml",
         xml(std::string("<w:document xmlns:w=\"") + kWordNs + "\" xmlns:r=\"" + kOfficeRel +
             "\"><w:body>" + body + "</w:body></w:document>")},
        {"word/_rels/document.xml.rels",
         xml(std::string("<Relationships xmlns=\"") + kRelNs + "\">" + rels + "</Relationships>")},
        {"docProps/core.xml", coreProperties(creator)},
    };
    // Moved only now, after the loop above has read the names. Members outside word/ are added
    // too, without a relation or an override.
    for (ZipEntry& e : more) entries.push_back(std::move(e));
    return entries;
}

std::vector<ZipEntry> xlsxEntries(const std::vector<std::string>& sharedStringsXml) {
    const std::string sml = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
    std::string cells, strings;
    for (size_t i = 0; i < sharedStringsXml.size(); ++i) {
        // t="s" makes the value an index into the shared strings, which count from 0 while rows
        // count from 1: the second string is shown by A2 with the value 1.
        cells +=
            "<c r=\"A" + std::to_string(i + 1) + "\" t=\"s\"><v>" + std::to_string(i) + "</v></c>";
        strings += sharedStringsXml[i];
    }
    // Serves as count and uniqueCount alike, because each string is used by exactly one cell.
    const std::string n = std::to_string(sharedStringsXml.size());
    return {
        {"[Content_Types].xml",
         contentTypes(override("xl/workbook.xml", sml + "sheet.main+xml") +
                      override("xl/worksheets/sheet1.xml", sml + "worksheet+xml") +
                      override("xl/sharedStrings.xml", sml + "sharedStrings+xml"))},
        {"_rels/.rels", packageRels("xl/workbook.xml")},
        {"xl/workbook.xml",
         xml(std::string("<workbook xmlns=\"") + kSheetNs + "\" xmlns:r=\"" + kOfficeRel +
             "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" "
             "r:id=\"rId1\"/></sheets></workbook>")},
        {"xl/_rels/workbook.xml.rels",
         xml(std::string("<Relationships xmlns=\"") + kRelNs +
             "\"><Relationship Id=\"rId1\" Type=\"" + kOfficeRel +
             "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
             kOfficeRel + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>")},
        {"xl/worksheets/sheet1.xml",
         xml(std::string("<worksheet xmlns=\"") + kSheetNs + "\"><sheetData>" + "<row r=\"1\">" +
             cells + "</row></sheetData></worksheet>")},
        {"xl/sharedStrings.xml", xml(std::string("<sst xmlns=\"") + kSheetNs + "\" count=\"" + n +
                                     "\" uniqueCount=\"" + n + "\">" + strings + "</sst>")},
        {"docProps/core.xml", coreProperties("Sheet Author")},
    };
}

std::vector<ZipEntry> pptxEntries(const std::string& paragraphs) {
    const std::string pml = "application/vnd.openxmlformats-officedocument.presentationml.";
    const std::string ns = std::string("xmlns:a=\"") + kDrawingNs +
                           "\" xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/"
                           "main\" xmlns:r=\"" +
                           kOfficeRel + "\"";
    // A reader goes from _rels/.rels to the presentation and from there by rId1 to the slide, so a
    // renamed part must change in the content types, the relations and the member name together.
    return {
        {"[Content_Types].xml",
         contentTypes(override("ppt/presentation.xml", pml + "presentation.main+xml") +
                      override("ppt/slides/slide1.xml", pml + "slide+xml"))},
        {"_rels/.rels", packageRels("ppt/presentation.xml")},
        {"ppt/presentation.xml",
         xml("<p:presentation " + ns +
             "><p:sldIdLst><p:sldId id=\"256\" r:id=\"rId1\"/></p:sldIdLst>"
             "<p:sldSz cx=\"9144000\" cy=\"6858000\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/>"
             "</p:presentation>")},
        {"ppt/_rels/presentation.xml.rels",
         xml(std::string("<Relationships xmlns=\"") + kRelNs +
             "\"><Relationship Id=\"rId1\" Type=\"" + kOfficeRel +
             "/slide\" Target=\"slides/slide1.xml\"/></Relationships>")},
        {"ppt/slides/slide1.xml",
         xml("<p:sld " + ns +
             "><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/>"
             "<p:nvPr/></p:nvGrpSpPr><p:grpSpPr/><p:sp><p:nvSpPr><p:cNvPr id=\"2\" "
             "name=\"Text\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm>"
             "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"9144000\" cy=\"1000000\"/></a:xfrm>"
             "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr><p:txBody><a:bodyPr/>"
             "<a:lstStyle/>" +
             paragraphs + "</p:txBody></p:sp></p:spTree></p:cSld></p:sld>")},
        {"docProps/core.xml", coreProperties("Slide Author")},
    };
}

std::vector<ZipEntry> odtEntries(const std::string& text, const std::string& creator) {
    const std::string manifest =
        xml("<manifest:manifest "
            "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
            "manifest:version=\"1.2\"><manifest:file-entry manifest:full-path=\"/\" "
            "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
            "<manifest:file-entry manifest:full-path=\"content.xml\" "
            "manifest:media-type=\"text/xml\"/><manifest:file-entry "
            "manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>"
            "</manifest:manifest>");
    // makeZip keeps this order, and true leaves mimetype uncompressed, so the type can be read
    // near the start of the zip without unpacking. The manifest repeats it for "/".
    return {
        {"mimetype", "application/vnd.oasis.opendocument.text", true},
        {"content.xml", xml(std::string("<office:document-content ") + kOdfNs +
                            " office:version=\"1.2\"><office:body><office:text>" + text +
                            "</office:text></office:body></office:document-content>")},
        {"meta.xml", xml(std::string("<office:document-meta ") + kOdfNs +
                         " office:version=\"1.2\"><office:meta><meta:initial-creator>" + creator +
                         "</meta:initial-creator><dc:creator>" + creator +
                         "</dc:creator></office:meta></office:document-meta>")},
        {"META-INF/manifest.xml", manifest},
    };
}

}  // namespace qm::testing
