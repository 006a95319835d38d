#include "ui/replacements/list_file.h"

#include <string_view>

#include "platform/codepage.h"
#include "platform/disk.h"
#include "settings/line_reader.h"
#include "settings/text_lines.h"
#include "ui/replacements/editor_view.h"
#include "ui/session.h"

namespace qm {

namespace {

// Rows read between two yields: often enough for the window, rare enough that
// a list of many thousand rows reads at once.
constexpr size_t kRowsPerYield = 256;

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

}  // namespace

std::string listSeparator(const Session& s) {
    return s.lists.gSeparator.empty() ? "|" : s.lists.gSeparator;
}

Status SaveReplacementList(Session& s, const std::string& path) {
    const std::string sep = listSeparator(s);
    const ReplacementRows& rows = s.editor.rows;
    std::string out;
    Status refused;
    auto putLine = [&](size_t row, const std::string& line) {
        const std::string bytes = toAnsiBytes(line);
        if (bytes.size() > kMaxLineBytes && refused) refused = lineTooLong("row", row + 1, bytes);
        out += bytes;
        out += "\r\n";
    };
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        if (rows[i].left.empty() && rows[i].right.empty()) continue;
        putLine(i, rows[i].left + sep + rows[i].right);
    }
    const ReplacementRow last = rows.empty() ? ReplacementRow{} : rows.back();
    putLine(rows.empty() ? 0 : rows.size() - 1, last.left + sep + last.right + sep + sep);
    // A file the reader would refuse is not written: the old one stays.
    if (!refused) return refused;
    return replaceFileContents(s.disk(), path, out);
}

Status ImportReplacementList(Session& s, const std::string& path) {
    auto reader = LineReader::open(s.disk(), path);
    if (!reader) return reader.error();

    const std::string sep = listSeparator(s);
    const std::string pair = sep + sep;
    const std::string threeSeparators = pair + sep;
    const size_t pairCharacters = 2 * characterCount(sep);

    // The rows are read whole before any is shown, so that a file that fails
    // half-way (a line too long, a read error) changes nothing.
    ReplacementRows read;
    bool endOfList = false;  // a line of three separators came after the rows read
    bool finalRow = false;   // the last row read holds two separators in a row
    size_t sinceYield = 0;
    std::vector<RowWarningRecord> notRead;  // lines that hold no separator
    for (uint64_t lineNumber = 1;; ++lineNumber) {
        std::string bytes;
        const Result<bool> more = reader->next(bytes);
        if (!more) return more.error();
        if (!*more) break;
        // A byte-order mark is the editor's that saved the file, not text.
        if (lineNumber == 1 && bytes.rfind(kUtf8Bom, 0) == 0) bytes.erase(0, kUtf8Bom.size());
        const std::string text = fromAnsiBytes(bytes);
        const std::string_view line = text;
        const size_t first = line.find(sep);
        if (first == std::string_view::npos) {
            if (!line.empty())
                notRead.push_back({lineNumber, ReportWarningKind::NoSeparator, 0,
                                   "skipped: the line holds no separator"});
            continue;
        }
        if (line == threeSeparators) {
            endOfList = true;
            break;
        }
        ReplacementRow row;
        row.left = std::string(line.substr(0, first));
        const std::string_view right = line.substr(first + sep.size());
        if (line.find(pair) != std::string_view::npos) {
            row.right = std::string(withoutLastCharacters(right, pairCharacters));
            read.push_back(std::move(row));
            finalRow = true;
            break;
        }
        row.right = std::string(right);
        read.push_back(std::move(row));
        if (++sinceYield == kRowsPerYield) {
            sinceYield = 0;
            s.view().yield();
            if (s.Beeindigd) break;
        }
    }

    // Into the editor as the rows arrive there: each ordinary row is followed
    // by an appended empty one, which the end of the list removes again.
    EditorView* editor = s.io.editor;
    s.editor.rows.assign(1, ReplacementRow{});
    for (size_t k = 0; k < read.size(); ++k) {
        if (k == 0 && editor) editor->showEditor();
        s.editor.rows[k] = std::move(read[k]);
        if (finalRow && k + 1 == read.size()) break;
        s.editor.rows.emplace_back();
        if (editor) editor->rowAppended();
    }
    if (endOfList && !read.empty()) s.editor.rows.pop_back();
    s.editor.SubstitutieFile = path;
    s.editor.lineWarnings = std::move(notRead);
    if (editor) editor->rowsChanged();
    return {};
}

}  // namespace qm
