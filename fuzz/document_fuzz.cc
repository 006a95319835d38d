// The office document reader on any bytes. The first byte says what the rest
// is: 'Z' a zip as it stands, which exercises the container checks; anything
// else a list of members that is zipped first (each a line with its name,
// then its text, members apart by a line "--"; a name ending in "!" is
// stored), which lets the XML inside be mutated without breaking checksums.
// A transform never crashes; a document it transforms comes out as a
// document of the same kind, which transforms again and, with nothing left
// to replace, comes back the same.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "formats/office_document.h"
#include "fuzz_session.h"
#include "support/zip_fixture.h"

namespace {

std::vector<qm::testing::ZipEntry> members(std::string_view s) {
    std::vector<qm::testing::ZipEntry> entries;
    while (!s.empty() && entries.size() < 64) {
        size_t end = s.find("\n--\n");
        std::string_view one = s.substr(0, end);
        s = end == std::string_view::npos ? std::string_view() : s.substr(end + 4);
        const size_t line = one.find('\n');
        qm::testing::ZipEntry e;
        e.name = std::string(one.substr(0, line));
        if (line != std::string_view::npos) e.bytes = std::string(one.substr(line + 1));
        if (!e.name.empty() && e.name.back() == '!') {
            e.name.pop_back();
            e.stored = true;
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<qm::TextEdit> edits(std::string_view text) {
    // Names grow, shrink and vanish, and replacements need escaping.
    static const std::pair<std::string_view, std::string_view> rows[] = {
        {"John", "<Anna & \"Jo\">"}, {"Smith", ""}, {"e", "\xC3\xA9\xC3\xA9"}, {" ", "  "}};
    std::vector<qm::TextEdit> out;
    for (size_t at = 0; at < text.size();) {
        bool hit = false;
        for (const auto& [from, to] : rows)
            if (text.substr(at, from.size()) == from) {
                out.push_back({at, from.size(), std::string(to)});
                at += from.size();
                hit = true;
                break;
            }
        if (!hit) ++at;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qm;
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string bytes;
    if (data[0] == 'Z') {
        bytes = std::string(rest);
    } else {
        try {
            bytes = testing::makeZip(members(rest));
        } catch (const std::runtime_error&) {
            return 0;  // names libzip will not take
        }
    }
    DocumentLimits limits;
    limits.maxInflatedTotal = 64 << 20;

    const DocumentKind kind = detectDocumentKind(bytes);
    const Result<DocumentOutput> out = transformDocument(bytes, edits, limits);
    if (!out) {
        fuzz::require(!out.error().what.empty(), "a refusal without a reason");
        return 0;
    }
    fuzz::require(out->kind == kind, "detected and transformed kinds differ");
    fuzz::require(kind != DocumentKind::NotADocument && kind != DocumentKind::Unreadable,
                  "transformed what is no document");
    fuzz::require(detectDocumentKind(out->bytes) == kind, "the output is of another kind");
    const Result<DocumentOutput> again = transformDocument(out->bytes, edits, limits);
    fuzz::require(again.ok(), "the output cannot be transformed again");
    const auto none = [](std::string_view) { return std::vector<TextEdit>{}; };
    const Result<DocumentOutput> same = transformDocument(out->bytes, none, limits);
    fuzz::require(same.ok() && same->bytes == out->bytes && same->hits == 0,
                  "nothing to replace changed the output");
    return 0;
}
