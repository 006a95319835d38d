#pragma once
// The compiled replacement list: per row the left and right texts after the
// line-break conversion, their bytes in the ANSI code page, lengths, wildcard
// flags and the left text's tail after its wildcard. Stored per row; the dense
// byte tables are a view (a position past a row's end reads 0).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// One row of the editor: what to find and what to put in its place.
struct ReplacementRow {
    std::string left;
    std::string right;
    bool operator==(const ReplacementRow&) const = default;
};
using ReplacementRows = std::vector<ReplacementRow>;

struct ReplacementTable {
    int32_t N_Replacements = 0;
    std::vector<std::string> LeftText, RightText;    // after Convert_CRLF (program text)
    std::vector<std::string> LeftBytes, RightBytes;  // the same as ANSI bytes, one string per row
    std::vector<int32_t> LeftLen, RightLen;          // bytes per row
    std::vector<bool> JokerLeft, JokerRight;         // set through Set_Joker, row by row
    std::vector<std::string> LeftTail;               // bytes after the first wildcard, or empty
    int32_t MaxLeft = 0, MaxRight = 0;

    // The dense views: position p (0 .. MaxLeft) of row r (0 .. N_Replacements).
    // Position 0, positions past a row's length and the extra row read 0.
    uint8_t leftByte(int64_t p, int64_t r) const { return byteAt(LeftBytes, p, r); }
    uint8_t rightByte(int64_t p, int64_t r) const { return byteAt(RightBytes, p, r); }
    bool jokerLeft(int64_t r) const {
        return r >= 0 && r < int64_t(JokerLeft.size()) && JokerLeft[r];
    }
    bool jokerRight(int64_t r) const {
        return r >= 0 && r < int64_t(JokerRight.size()) && JokerRight[r];
    }

  private:
    static uint8_t byteAt(const std::vector<std::string>& rows, int64_t p, int64_t r) {
        if (r < 0 || r >= int64_t(rows.size()) || p < 1 || p > int64_t(rows[r].size())) return 0;
        return uint8_t(rows[r][p - 1]);
    }
};

// Returns text with every "[CRLF]" replaced by CR LF.
std::string Convert_CRLF(std::string_view text);

// Sets flag `index` of JokerLeft ("Left") or JokerRight ("Right"), resizing the
// list to end at index. True_False counts by its low 16 bits: -1 (all bits set)
// sets the flag, any other value clears it. Any other Left_Right does nothing.
void Set_Joker(ReplacementTable& table, std::string_view Left_Right, int32_t index,
               int32_t True_False);

// Reads the rows into LeftText and RightText and sets N_Replacements.
void Apply_CRLF_Hndlr(ReplacementTable& table, const ReplacementRows& rows);

// Apply_CRLF_Hndlr, then the bytes, lengths and tails. gJoker is the wildcard's
// code (0: no wildcard). A flag list shorter than the rows reads as false.
void FillArrays(ReplacementTable& table, const ReplacementRows& rows, uint8_t gJoker);

// The editor's OK: Set_Joker for both sides of every row in rising order, then FillArrays.
void ApplyRows(ReplacementTable& table, const ReplacementRows& rows, uint8_t gJoker);

// A row with a left text: a list of none replaces nothing.
bool holdsUsableRow(const ReplacementTable& table);

// The largest attempt, in bytes: an attempt that would take more fails.
inline constexpr int64_t kMaxAttemptBytes = 32766;

}  // namespace qm
