#pragma once
// Rows that cannot go to the literal trie: a wildcard in the left text, a tail
// without one (wildcard flags that disagree with the text), a zero byte in the
// text. Each attempt follows the byte-wise rules step by step from where its
// key ends (the leading bytes every hit must find, known to be there), except
// that a wildcard phase is crossed in one move: the step at which the text
// taken first contains the tail, and the next zero byte, are found by searches
// whose results are kept for later positions. A failed attempt also tells how
// far on the row cannot hit, so that later positions need not try it.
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
    // The key: the leading bytes of `left` that every hit finds in the input.
    uint32_t prefix = 1;
    std::string right;  // the right text's bytes
    // Stepwise: the state of an attempt once the key is behind it (at step
    // `prefix`), and whether the text taken has met the tail by then.
    int64_t keyX = 0;
    bool keyFound = false;
    bool keyJoker = false;  // the wildcard phase is on at the key's end
    // With keyFound: a hit needs just this many bytes past the key that are
    // not zero (-1: not known, the attempt decides).
    int32_t afterKey = -1;
    // Stepwise, the key not holding the tail: a hit needs the tail to come
    // before the next zero byte and within the longest attempt (and can then
    // still fail only on that limit).
    bool tailDecides = false;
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
    uint64_t scanned = 0;          // positions the searches looked at, for the scan's work
};

// Where a row's tail first starts from a position on: at `start` (exact), or
// not before `start` (not exact: nothing was looked for past it).
struct TailStart {
    uint64_t start = 0;
    bool exact = false;
};

// How an attempt finds a row's tail: the first start in [from, to), or beyond
// (from < to); and, when known, the last zero byte before a position.
class TailFinder {
  public:
    virtual ~TailFinder() = default;
    virtual TailStart first(size_t slot, uint64_t from, uint64_t to) = 0;
    // The position of the last zero byte before pos and at or after from, or
    // `from` when that is not known (a zero at from is).
    virtual uint64_t lastZeroBefore(uint64_t pos, uint64_t from) {
        (void)pos;
        return from;
    }
};

// The tail searched in the input itself, with the memos of the scan.
class SearchingTailFinder final : public TailFinder {
  public:
    SearchingTailFinder(const std::vector<struct GeneralRow>& rows, GeneralMemos& memos)
        : rows_(rows), memos_(memos) {}
    // s is the input at absolute position at, readable up to `to`, plus the tail.
    void look(const uint8_t* s, uint64_t at) {
        s_ = s;
        at_ = at;
    }
    TailStart first(size_t slot, uint64_t from, uint64_t to) override;

  private:
    const std::vector<GeneralRow>& rows_;
    GeneralMemos& memos_;
    const uint8_t* s_ = nullptr;
    uint64_t at_ = 0;
};

// The bytes a hit captured for the right text's wildcard: `count` bytes, taken
// first from the input at run .. run + runLength, then from extra.
struct Capture {
    int64_t run = 0, runLength = 0;
    std::vector<uint8_t> extra;
    int64_t count = 0;
};

// What an attempt came to: the bytes a hit takes (0: no hit), and after a
// failure the first position at which the row may hit again (at least at + 1).
struct AttemptOutcome {
    int64_t taken = 0;
    uint64_t wake = 0;
    uint64_t work = 0;  // steps taken one by one
};

// Attempts row g (general row number slot) at the input position s (absolute
// position at), where its key is known to be. s must be readable for
// kMaxAttemptBytes + 2 bytes, zeros past the input's end, and up to `far`
// (absolute, at least that much), where line ends are looked for to tell how
// far a row that needs one cannot hit.
AttemptOutcome attemptGeneral(const GeneralRow& g, size_t slot, const GeneralContext& ctx,
                              const uint8_t* s, uint64_t at, uint64_t far, GeneralMemos& memos,
                              TailFinder& tails, Capture& capture);

}  // namespace qm
