#pragma once
// Small office documents made in memory for the tests and the benchmarks:
// zips built with libzip from named members, and the few parts each kind
// needs to be recognised and opened.
#include <string>
#include <vector>

namespace qm::testing {

struct ZipEntry {
    std::string name;
    std::string bytes;
    bool stored = false;             // else deflated
    const char* password = nullptr;  // AES-256 encrypted with it
};

std::string makeZip(const std::vector<ZipEntry>& entries);

// A zip's members as its central directory lists them, read with libzip.
struct UnzippedEntry {
    std::string name;
    std::string bytes;   // inflated (empty where libzip cannot)
    std::string packed;  // as stored
    int method = 0;      // ZIP_CM_*
};
std::vector<UnzippedEntry> unzip(const std::string& zip);
// The inflated bytes of the member of that name; empty when there is none.
std::string memberOf(const std::string& zip, const std::string& name);

// The namespace declarations the parts below use.
extern const char* const kWordNs;     // xmlns:w
extern const char* const kSheetNs;    // default namespace of spreadsheet parts
extern const char* const kDrawingNs;  // xmlns:a and xmlns:p
extern const char* const kOdfNs;      // xmlns:office, text, style, meta, dc, xlink

// A .docx of word/document.xml with this w:body content, its relations to
// whatever parts `more` adds (headers, footnotes, comments: by their usual
// names), docProps/core.xml with this creator, and then `more`.
std::vector<ZipEntry> docxEntries(const std::string& body, const std::string& creator,
                                  std::vector<ZipEntry> more = {});
// An .xlsx with one sheet of cells A1.. using shared strings 0..n-1.
std::vector<ZipEntry> xlsxEntries(const std::vector<std::string>& sharedStringsXml);
// A .pptx with one slide whose shape holds these a:p paragraphs.
std::vector<ZipEntry> pptxEntries(const std::string& paragraphs);
// An .odt (mimetype first and stored) of this office:text content and a
// meta.xml with this initial creator.
std::vector<ZipEntry> odtEntries(const std::string& text, const std::string& creator);

}  // namespace qm::testing
