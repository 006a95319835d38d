#include "ui/replacements/list_file.h"

#include <string_view>

#include "platform/codepage.h"
#include "platform/disk.h"
#include "run/session.h"
#include "settings/text_lines.h"
#include "ui/replacements/editor_view.h"

namespace qm {

namespace {

// Rows read between two yields: often enough for the window, rare enough that
// a list of many thousand rows reads at once.
constexpr size_t kRowsPerYield = 256;

void putLine(std::string& out, std::string_view line) {
    out += toAnsiBytes(line);
    out += "\r\n";
}

}  // namespace

std::string listSeparator(const Session& s) {
    return s.gSeparator.empty() ? "|" : s.gSeparator;
}

Status SaveReplacementList(Session& s, const std::string& path) {
    const std::string sep = listSeparator(s);
    const ReplacementRows& rows = s.rows;
    std::string out;
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        if (rows[i].left.empty() && rows[i].right.empty()) continue;
        putLine(out, rows[i].left + sep + rows[i].right);
    }
    const ReplacementRow last = rows.empty() ? ReplacementRow{} : rows.back();
    putLine(out, last.left + sep + last.right + sep + sep);
    return replaceFileContents(s.disk(), path, out);
}

Status ImportReplacementList(Session& s, const std::string& path) {
    Result<std::string> bytes = s.disk().readWholeFile(path);
    if (!bytes) return bytes.error();
    const std::string text = fromAnsiBytes(*bytes);
    bytes = std::string();  // the text is all that is needed from here on

    const std::string sep = listSeparator(s);
    const std::string pair = sep + sep;
    const std::string endOfList = pair + sep;
    const size_t pairCharacters = 2 * characterCount(sep);
    EditorView* editor = s.io.editor;

    s.rows.assign(1, ReplacementRow{});
    size_t k = 0;  // the row to fill
    size_t sinceYield = 0;
    for (std::string_view line : splitLines(text)) {
        const size_t first = line.find(sep);
        if (first == std::string_view::npos) continue;
        if (line == endOfList) {
            if (k > 0) {
                s.rows.pop_back();
            }
            break;
        }
        ReplacementRow& row = s.rows[k];
        row.left = std::string(line.substr(0, first));
        std::string_view right = line.substr(first + sep.size());
        if (k == 0 && editor) editor->showEditor();
        if (line.find(pair) != std::string_view::npos) {
            row.right = std::string(withoutLastCharacters(right, pairCharacters));
            break;
        }
        row.right = std::string(right);
        s.rows.emplace_back();
        if (editor) editor->rowAppended();
        ++k;
        if (++sinceYield == kRowsPerYield) {
            sinceYield = 0;
            s.view().yield();
            if (s.Beeindigd) break;
        }
    }
    s.SubstitutieFile = path;
    if (editor) editor->rowsChanged();
    return {};
}

}  // namespace qm
