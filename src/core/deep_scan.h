#pragma once
// The scan's way through stretches where rows overlap so that trying them
// position by position would read the same bytes again and again: the prefix
// automaton reads every byte once and tells, for each position, the deepest
// text that starts there, from which the lowest literal row there follows at
// once. Wildcard rows are tried only where their key starts and while they may
// hit: a row that failed sleeps until the first position at which it can hit
// again, and the next start of a key or a tail is looked up, not searched for.
// Positions are absolute; every fact kept is about the input alone, so this
// may start anywhere, as if a scan from the input's first byte had got there.
// Not for use outside core/.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <queue>
#include <vector>

#include "core/engine_impl.h"

namespace qm {

inline constexpr uint64_t kNoPosition = UINT64_MAX;
// How far past an attempt's reach tails are looked up, so that a wildcard row
// whose tail is not there sleeps at least about this long.
inline constexpr uint64_t kSleepReach = 16384;

// For each terminal of the automaton, its first start at or after a moving
// position, among the positions labelled so far; a terminal stands for all
// those below it, so a key or a tail is a range of terminals. The positions
// passed are taken out only when the next question comes, each terminal's
// minimum then set once.
class StartIndex {
  public:
    StartIndex(size_t terminals, size_t ring);
    // Empty, labelling from position at on.
    void reset(uint64_t at);

    // Position q (labelled in rising order, from `from()` on) starts the
    // deepest terminal t (PrefixAutomaton::kNone: none).
    void add(uint64_t q, uint32_t t);
    // Positions before q no longer count.
    void dropBelow(uint64_t q) { from_ = std::max(from_, q); }
    // The first position from the current one on whose deepest terminal lies
    // in [lo, hi), or kNoPosition when none is labelled yet.
    uint64_t first(uint32_t lo, uint32_t hi);
    uint64_t from() const { return from_; }

  private:
    void set(uint32_t t, uint64_t q);
    void flush();  // takes out the positions passed

    size_t size_ = 1;              // leaves, a power of two
    std::vector<uint64_t> tree_;   // minimum of each subtree; leaves at size_ + t
    std::vector<uint64_t> head_;   // per terminal: its first position not taken out
    std::vector<uint64_t> last_;   // per terminal: its last position added
    std::vector<uint64_t> next_;   // per position (ring): next with the same terminal
    std::vector<uint32_t> label_;  // per position (ring)
    std::vector<uint32_t> dirty_;  // terminals whose leaf is behind their head
    std::vector<uint8_t> isDirty_;
    uint64_t mask_ = 0;
    uint64_t from_ = 0;   // positions before it no longer count
    uint64_t taken_ = 0;  // positions before it are taken out
    uint64_t added_ = 0;  // positions before it are added
};

// The wildcard rows that may hit at the current position: the lowest of them
// at once, and the others asleep until a position of their own.
class WakeSet {
  public:
    explicit WakeSet(size_t slots);
    // Wakes the rows whose time has come by position q.
    void advance(uint64_t q) {
        while (!sleeping_.empty() && sleeping_.top().first <= q) {
            wake(sleeping_.top().second);
            sleeping_.pop();
        }
    }
    // The lowest awake slot below `below`, or SIZE_MAX.
    size_t lowest(size_t below) const;
    void sleep(size_t slot, uint64_t until);

  private:
    void wake(size_t slot) {
        words_[slot / 64] |= uint64_t(1) << (slot % 64);
        groups_[slot / 4096] |= uint64_t(1) << (slot / 64 % 64);
    }
    std::vector<uint64_t> words_;   // bit per slot: awake
    std::vector<uint64_t> groups_;  // bit per word: not all asleep
    using Entry = std::pair<uint64_t, uint32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> sleeping_;
};

// The automaton over the input, from a chosen position on.
class DeepScan {
  public:
    // span: the most bytes the scan will have to read ahead of a position
    // (lookAhead(e) + kSleepReach, or less when the input ends sooner).
    DeepScan(const Engine::Impl& e, const DeepTables& d, uint64_t span);

    // Goes on from position at: from where it stopped, if it has read that
    // far (what it knows holds whatever the scan did in between), else anew.
    void resume(uint64_t at) {
        if (!started_ || frontier_ < at) start(at);
    }

    // Reads on from the frontier until position q's thread has ended (and,
    // with wildcard rows, the positions up to q + reach are labelled), within
    // the bytes at hand: data is the input from position base on, up to
    // position end; at the input's end (eof) zeros follow.
    void reach(uint64_t q, const uint8_t* data, uint64_t base, uint64_t end, bool eof);

    // The deepest terminal that starts at q (a position reached), or kNone.
    uint32_t terminalAt(uint64_t q) const { return label_[q & mask_]; }
    // Every position before this is labelled.
    uint64_t labelled() const { return frontier_ - d_.automaton.depth(state_); }
    // The last zero byte read before pos, if at or after from; else from.
    uint64_t lastZeroBefore(uint64_t pos, uint64_t from) const;

    StartIndex* index() { return index_.get(); }
    WakeSet* wake() { return wake_.get(); }

    // How many bytes ahead of a position must be at hand (the scan reads
    // further when they are).
    static uint64_t lookAhead(const Engine::Impl& e);

  private:
    // Starts at position at, in place of whatever was read before.
    void start(uint64_t at);
    void step(uint8_t c);

    const DeepTables& d_;
    bool started_ = false;
    uint64_t frontier_ = 0;  // the next byte to read
    uint32_t state_ = 0;
    uint64_t mask_ = 0;
    std::vector<uint32_t> label_;  // per position (ring): its deepest terminal
    std::vector<uint64_t> ended_;  // per position (ring): the position, once its thread ended
    std::vector<uint64_t> zeros_;  // per position (ring): the last zero byte up to it
    uint64_t lastZero_ = kNoPosition;
    uint64_t start_ = 0;
    uint64_t indexed_ = 0;  // positions before it are in the index
    std::unique_ptr<StartIndex> index_;
    std::unique_ptr<WakeSet> wake_;
};

}  // namespace qm
