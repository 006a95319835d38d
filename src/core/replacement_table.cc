/*
 * Turns the rows of a replacement list into the arrays of a ReplacementTable. ApplyRows first
 * flags the rows whose raw text holds the wildcard, then has FillArrays expand line-break tokens,
 * convert both sides to ANSI bytes and measure them. The flags must come first, because FillArrays
 * keeps a tail just for rows flagged on the left.
 */
#include "core/replacement_table.h"

#include <algorithm>

#include "platform/codepage.h"

namespace qm {

std::string Convert_CRLF(std::string_view text) {
    static constexpr std::string_view kToken = "[CRLF]";
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (size_t at = text.find(kToken); at != std::string_view::npos;
         at = text.find(kToken, from)) {
        out.append(text.substr(from, at - from));
        out.append("\r\n");
        // Output is never scanned again: "a[CRLF]b" matches at 1, resumes at 7 and gives a, CR,
        // LF, b.
        from = at + kToken.size();
    }
    out.append(text.substr(from));
    return out;
}

// Other side names and negative indexes are ignored. True is the low 16 bits all set, so -1 and
// 65535 count but 1 does not.
void Set_Joker(ReplacementTable& table, std::string_view Left_Right, int32_t index,
               int32_t True_False) {
    std::vector<bool>* list = nullptr;
    if (Left_Right == "Left")
        list = &table.JokerLeft;
    else if (Left_Right == "Right")
        list = &table.JokerRight;
    if (list == nullptr || index < 0) return;
    // This also shrinks: setting index 2 drops the flags from 3 on, so rows must be set in
    // ascending order.
    list->resize(size_t(index) + 1);
    (*list)[size_t(index)] = int16_t(True_False & 0xFFFF) == -1;
}

void Apply_CRLF_Hndlr(ReplacementTable& table, const ReplacementRows& rows) {
    table.N_Replacements = int32_t(rows.size());
    // With no rows the count becomes 0 but the earlier texts stay.
    if (rows.empty()) return;
    table.LeftText.clear();
    table.RightText.clear();
    for (const auto& row : rows) table.LeftText.push_back(Convert_CRLF(row.left));
    for (const auto& row : rows) table.RightText.push_back(Convert_CRLF(row.right));
}

void FillArrays(ReplacementTable& table, const ReplacementRows& rows, uint8_t gJoker) {
    Apply_CRLF_Hndlr(table, rows);
    const size_t n = rows.size();
    table.LeftBytes.assign(n, {});
    table.RightBytes.assign(n, {});
    table.LeftLen.assign(n, 0);
    table.RightLen.assign(n, 0);
    table.LeftTail.assign(n, {});
    table.MaxLeft = table.MaxRight = 0;
    for (size_t r = 0; r < n; ++r) {
        table.LeftBytes[r] = toAnsiBytes(table.LeftText[r]);
        table.RightBytes[r] = toAnsiBytes(table.RightText[r]);
        table.LeftLen[r] = int32_t(table.LeftBytes[r].size());
        table.RightLen[r] = int32_t(table.RightBytes[r].size());
        table.MaxLeft = std::max(table.MaxLeft, table.LeftLen[r]);
        table.MaxRight = std::max(table.MaxRight, table.RightLen[r]);
        if (table.jokerLeft(int64_t(r))) {
            const std::string& left = table.LeftBytes[r];
            // The first wildcard splits: with '*', "a*b*c" leaves the tail "b*c".
            const size_t w = left.find(char(gJoker));
            // No wildcard in the text: the whole text is the tail.
            table.LeftTail[r] = w == std::string::npos ? left : left.substr(w + 1);
        }
    }
}

void ApplyRows(ReplacementTable& table, const ReplacementRows& rows, uint8_t gJoker) {
    const std::string joker =
        gJoker == 0 ? std::string() : fromAnsiBytes(std::string(1, char(gJoker)));
    auto holds = [&](const std::string& text) {
        // Searching for an empty joker would succeed in every text, hence the check.
        return !joker.empty() && text.find(joker) != std::string::npos ? -1 : 0;
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        Set_Joker(table, "Left", int32_t(i), holds(rows[i].left));
        Set_Joker(table, "Right", int32_t(i), holds(rows[i].right));
    }
    FillArrays(table, rows, gJoker);
}

bool holdsUsableRow(const ReplacementTable& table) {
    // Apply_CRLF_Hndlr sets the count without sizing LeftBytes, so both limits are tested.
    for (int32_t r = 0; r < table.N_Replacements && r < int32_t(table.LeftBytes.size()); ++r)
        if (!table.LeftBytes[r].empty()) return true;
    return false;
}

}  // namespace qm
