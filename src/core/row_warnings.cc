#include "core/row_warnings.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace qm {
namespace {

// One string of the sorted pass: a literal row's left text that may shadow
// later rows, or the bytes of a row that an earlier literal row may shadow.
struct Item {
    std::string_view text;
    int64_t row = 0;  // 0-based
    bool query = false;
    bool literalQuery = false;  // the whole literal text: an equal text does not count
};

// A row the matcher takes as it stands, whose hit therefore comes first
// wherever its text is (no wildcard is checked by the caller): no tail, no
// zero byte, not longer than an attempt.
bool shadows(const ReplacementTable& table, size_t r, std::string_view left) {
    const bool tail = r < table.LeftTail.size() && !table.LeftTail[r].empty();
    return !tail && int64_t(left.size()) <= kMaxAttemptBytes &&
           left.find('\0') == std::string_view::npos;
}

}  // namespace

std::vector<RowWarning> findRowWarnings(const ReplacementTable& table, uint8_t wildcard) {
    const size_t rows = std::min(size_t(std::max(table.N_Replacements, 0)), table.LeftBytes.size());
    std::vector<RowWarning> found(rows);  // row 0: none

    // Duplicates: the first row of every left text.
    std::unordered_map<std::string_view, int64_t> first;
    first.reserve(rows);
    for (size_t r = 0; r < rows; ++r) {
        const std::string_view left = table.LeftBytes[r];
        if (left.empty()) {
            const bool right = r < table.RightBytes.size() && !table.RightBytes[r].empty();
            if (right) found[r] = {int64_t(r) + 1, RowWarningKind::EmptyLeft, 0};
            continue;
        }
        const auto [it, added] = first.try_emplace(left, int64_t(r));
        if (!added) found[r] = {int64_t(r) + 1, RowWarningKind::Duplicate, it->second + 1};
    }

    // Shadows. In byte order, the texts that are prefixes of a string are the
    // chain of its predecessors that are each a prefix of the next: a stack,
    // popped of what is no prefix of the string now visited. Each entry keeps
    // the lowest row on the stack up to it, so that the first shadowing row is
    // the lowest of the chain (and there is one before the row only if it is).
    std::vector<Item> items;
    items.reserve(2 * rows);
    for (size_t r = 0; r < rows; ++r) {
        const std::string_view left = table.LeftBytes[r];
        if (left.empty()) continue;
        const size_t w = wildcard == 0 ? std::string_view::npos : left.find(char(wildcard));
        if (w == std::string_view::npos) {
            // The first row of each text is enough.
            if (shadows(table, r, left) && first[left] == int64_t(r))
                items.push_back({left, int64_t(r)});
            if (found[r].row == 0) items.push_back({left, int64_t(r), true, true});
        } else if (found[r].row == 0 && w > 0) {
            items.push_back({left.substr(0, w), int64_t(r), true, false});
        }
    }
    // A text before the queries equal to it, so that it is on the stack for them.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.text != b.text) return a.text < b.text;
        if (a.query != b.query) return !a.query;
        return a.row < b.row;
    });
    struct Entry {
        std::string_view text;
        int64_t row, lowest;
    };
    std::vector<Entry> stack;
    for (const Item& item : items) {
        while (!stack.empty() && !item.text.starts_with(stack.back().text)) stack.pop_back();
        if (!item.query) {
            const int64_t below = stack.empty() ? item.row : stack.back().lowest;
            stack.push_back({item.text, item.row, std::min(below, item.row)});
            continue;
        }
        size_t depth = stack.size();
        // A literal row's own text is on the stack; it is no proper prefix.
        if (item.literalQuery && depth > 0 && stack[depth - 1].text == item.text) --depth;
        if (depth == 0) continue;
        const int64_t by = stack[depth - 1].lowest;
        if (by < item.row)
            found[size_t(item.row)] = {item.row + 1, RowWarningKind::Shadowed, by + 1};
    }

    std::vector<RowWarning> out;
    for (const RowWarning& w : found)
        if (w.row != 0) out.push_back(w);
    return out;
}

}  // namespace qm
