#pragma once
// Rows that cannot go to the literal trie: a wildcard in the left text, a tail
// without one (wildcard flags that disagree with the text), a zero byte in the
// text. Each attempt follows the byte-wise rules step by step, except that a
// wildcard phase is crossed in one move: the step at which the text taken first
// contains the tail, and the next zero byte, are found by searches whose results
// are kept for later positions, so a long phase costs little per position.
#include <cstdint>
#include <string>
#include <vector>

#include "core/replacement_table.h"

namespace qm {

struct GeneralRow {
    enum class Kind {
        OnlyWildcard,   // the left text is the wildcard alone: matches that byte
        FinalWildcard,  // first wildcard is the last character: takes the rest of the line
        Stepwise,       // everything else: the step rules
    };
    Kind kind = Kind::Stepwise;
    uint32_t row = 0;
    std::string left;   // the left text's bytes
    int64_t len = 0;    // LeftLen
    int64_t joker = 0;  // 1-based position of the first wildcard, 0 when none
    std::string tail;   // LeftTail
    bool jokerRight = false;
    uint32_t prefix = 1;  // leading bytes of `left` that must be in the input for a hit
    std::string right;    // the right text's bytes
};

// What a table-wide attempt needs besides the row.
struct GeneralContext {
    uint8_t joker = 0;    // 0: no wildcard
    int64_t maxLeft = 0;  // the table's MaxLeft: past it every attempt ends
};

// Builds the row, or returns false when the row can never hit.
bool makeGeneralRow(const ReplacementTable& table, uint32_t row, uint8_t joker, GeneralRow& out);

// One remembered forward search: nothing found in [from, pos); when found, a
// match at pos. Positions are absolute input positions.
struct SearchMemo {
    uint64_t from = 1, pos = 0;  // from > pos: nothing remembered
    bool found = false;
};

// Searches kept across the positions of one scan.
struct GeneralMemos {
    std::vector<SearchMemo> tail;  // per general row: starts of its tail
    SearchMemo zero;               // zero bytes
    SearchMemo lineEnd;            // zero, CR or LF
};

// The bytes a hit captured for the right text's wildcard: `count` bytes, taken
// first from the input at run .. run + runLength, then from extra.
struct Capture {
    int64_t run = 0, runLength = 0;
    std::vector<uint8_t> extra;
    int64_t count = 0;
};

// Attempts row g at the input position s (absolute position at). s must be
// readable for kMaxAttemptBytes + 2 bytes, zeros past the input's end. Returns
// the number of bytes taken by a hit, or 0 when the row does not hit.
int64_t attemptGeneral(const GeneralRow& g, size_t slot, const GeneralContext& ctx,
                       const uint8_t* s, uint64_t at, GeneralMemos& memos, Capture& capture);

}  // namespace qm
