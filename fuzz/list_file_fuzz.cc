// The replacement list reader on any bytes, with any of a few separators: it
// never fails on a file it could read (but for a line over 64 KB), always
// leaves at least one row, and the rows it gives compile into a table and an
// engine that transform.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/engine.h"
#include "fuzz_session.h"
#include "settings/line_reader.h"
#include "ui/replacements/list_file.h"

namespace {

// The first byte picks the separator; the rest is the file.
constexpr std::string_view kSeparators[] = {"|", "", "||", ";", "ab", "\xE2\x82\xAC", "\r", "|\n"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qm;
    if (size == 0) return 0;
    fuzz::FuzzSession f;
    Session& s = f.s;
    s.lists.gSeparator = std::string(kSeparators[data[0] % std::size(kSeparators)]);
    s.lists.gJoker = (data[0] & 0x80) ? '*' : 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    f.disk.addFile("/list.txt", bytes);

    // A readable list is refused only for a line over the limit.
    if (const Status read = ImportReplacementList(s, "/list.txt"); !read) {
        fuzz::require(isLineTooLong(read.error()), "a readable list failed to import");
        return 0;
    }
    fuzz::require(!s.editor.rows.empty(), "no rows after an import");
    fuzz::require(s.editor.SubstitutieFile == "/list.txt", "SubstitutieFile not set");

    ApplyRows(s.editor.table, s.editor.rows, s.lists.gJoker);
    fuzz::require(size_t(s.editor.table.N_Replacements) == s.editor.rows.size(),
                  "table and rows disagree");
    const auto engine = Engine::compile(s.editor.table, s.lists.gJoker);
    (void)engine->transform(std::string_view(bytes).substr(0, 256));

    // Saving and opening again settles: after a few rounds the file saved is
    // the file opened.
    std::string saved;
    for (int round = 0; round < 4; ++round) {
        if (const Status saved = SaveReplacementList(s, "/saved.txt"); !saved) {
            // The final row's line may grow by a few bytes past the limit.
            fuzz::require(isLineTooLong(saved.error()), "save failed");
            return 0;
        }
        const std::string now = f.disk.contents("/saved.txt");
        if (now == saved) return 0;
        saved = now;
        fuzz::require(bool(ImportReplacementList(s, "/saved.txt")),
                      "a saved list failed to import");
    }
    fuzz::fail("saving and opening again keeps changing the list");
}
