/*
 * Labels input positions with the deepest terminal that starts there, and answers from the labels
 * where a range of terminals next starts. DeepScan::reach drives this: it resumes or restarts at a
 * position, feeds bytes to step, which fills label_ and ended_, then hands finished labels to
 * StartIndex. StartIndex links the positions of each terminal into a list and keeps a minimum tree
 * over the list heads. WakeSet, which reach does not touch, pairs a two-level bitmap with a queue
 * of wake-up positions. Facts per position live in power-of-two rings, so they must be read before
 * the scan runs a ring's length past them.
 */
#include "core/deep_scan.h"

#include <algorithm>
#include <bit>

namespace qm {
namespace {

constexpr uint32_t kNone = PrefixAutomaton::kNone;

// The size is a power of two so that position & (ring - 1) gives the slot: a span of 100 gives
// bit_ceil(164) = 256.
size_t ringFor(uint64_t span) {
    return std::bit_ceil(size_t(span) + 64);
}

}  // namespace

StartIndex::StartIndex(size_t terminals, size_t ring)
    : head_(terminals, kNoPosition),
      last_(terminals, kNoPosition),
      next_(ring, kNoPosition),
      label_(ring, kNone),
      isDirty_(terminals, 0),
      mask_(ring - 1) {
    while (size_ < terminals) size_ *= 2;
    tree_.assign(2 * size_, kNoPosition);
}

// next_ and label_ may keep old entries, since flush reads only positions from taken_ up to
// added_, which add has written anew.
void StartIndex::reset(uint64_t at) {
    std::fill(tree_.begin(), tree_.end(), kNoPosition);
    std::fill(head_.begin(), head_.end(), kNoPosition);
    std::fill(last_.begin(), last_.end(), kNoPosition);
    for (const uint32_t t : dirty_) isDirty_[t] = 0;
    dirty_.clear();
    from_ = taken_ = added_ = at;
}

void StartIndex::set(uint32_t t, uint64_t q) {
    size_t i = size_ + t;
    tree_[i] = q;
    for (i /= 2; i > 0; i /= 2) {
        const uint64_t m = std::min(tree_[2 * i], tree_[2 * i + 1]);
        // With this minimum unchanged, the ancestors are right already.
        if (tree_[i] == m) break;
        tree_[i] = m;
    }
}

void StartIndex::add(uint64_t q, uint32_t t) {
    added_ = q + 1;
    label_[q & mask_] = t;
    if (t != kNone && q >= from_) {
        next_[q & mask_] = kNoPosition;
        const uint64_t previous = last_[t];
        // A previous position before taken_ has left the list, which is then empty, so q becomes
        // its head and leaf. Otherwise q joins the end, and the head and the tree stay as they
        // are.
        if (previous != kNoPosition && previous >= taken_) {
            next_[previous & mask_] = q;
        } else {
            head_[t] = q;
            set(t, q);
        }
        last_[t] = q;
    }
    // With a ring of 8 and taken_ at 0, adding position 7 gives 8 > 7: position 8 would reuse slot
    // 0. Room is made only as far as from_ has moved on.
    if (added_ - taken_ > mask_) flush();  // the ring is full
}

void StartIndex::flush() {
    // Positions from added_ on have no label yet, even if from_ is already past them.
    const uint64_t stop = std::min(from_, added_);
    for (uint64_t o = taken_; o < stop; ++o) {
        const uint32_t t = label_[o & mask_];
        if (t == kNone || head_[t] != o) continue;  // (a position added after it no longer counted)
        head_[t] = next_[o & mask_];
        if (!isDirty_[t]) {
            isDirty_[t] = 1;
            dirty_.push_back(t);
        }
    }
    taken_ = std::max(taken_, stop);
    for (const uint32_t t : dirty_) {
        set(t, head_[t]);
        isDirty_[t] = 0;
    }
    dirty_.clear();
}

uint64_t StartIndex::first(uint32_t lo, uint32_t hi) {
    flush();
    uint64_t best = kNoPosition;
    // Climbs from both ends of the half-open range, taking a node where its parent would reach
    // outside. With size_ 4 and [1, 3), l = 5 and r = 7: nodes 5 and 6 are taken, then l and r
    // meet.
    for (size_t l = size_ + lo, r = size_ + hi; l < r; l /= 2, r /= 2) {
        if (l & 1) best = std::min(best, tree_[l++]);
        if (r & 1) best = std::min(best, tree_[--r]);
    }
    return best;
}

WakeSet::WakeSet(size_t slots)
    : words_((slots + 63) / 64, ~uint64_t(0)), groups_((words_.size() + 63) / 64, 0) {
    // Bits past the last slot must be 0, or lowest would return slots that do not exist: 70 slots
    // leave 6 bits, 0x3F, in the second word.
    if (slots % 64 != 0) words_.back() = (uint64_t(1) << (slots % 64)) - 1;
    for (size_t w = 0; w < words_.size(); ++w)
        if (words_[w] != 0) groups_[w / 64] |= uint64_t(1) << (w % 64);
}

size_t WakeSet::lowest(size_t below) const {
    for (size_t g = 0; g < groups_.size() && g * 4096 < below; ++g) {
        if (groups_[g] == 0) continue;
        const size_t w = g * 64 + size_t(std::countr_zero(groups_[g]));
        const size_t slot = w * 64 + size_t(std::countr_zero(words_[w]));
        // This is the lowest awake slot of all, so if it is not below the limit, none is.
        return slot < below ? slot : SIZE_MAX;
    }
    return SIZE_MAX;
}

void WakeSet::sleep(size_t slot, uint64_t until) {
    words_[slot / 64] &= ~(uint64_t(1) << (slot % 64));
    // The group bit goes only with the word's last awake slot, because lowest relies on a set bit
    // meaning a nonzero word.
    if (words_[slot / 64] == 0) groups_[slot / 4096] &= ~(uint64_t(1) << (slot / 64 % 64));
    sleeping_.push({until, uint32_t(slot)});
}

uint64_t DeepScan::lookAhead(const Engine::Impl& e) {
    // A thread lives for at most the longest text, and an attempt's tail must
    // be labelled as far as the attempt reaches.
    uint64_t reach = e.deepDepth + 2;
    if (!e.general.empty()) reach += uint64_t(kMaxAttemptBytes);
    return reach;
}

DeepScan::DeepScan(const Engine::Impl& e, const DeepTables& d, uint64_t span) : d_(d) {
    // Tails are labelled up to kSleepReach further where the bytes are at hand.
    const uint64_t most = lookAhead(e) + (e.general.empty() ? 0 : kSleepReach);
    const size_t ring = ringFor(std::min(span, most));
    mask_ = ring - 1;
    label_.assign(ring, kNone);
    ended_.assign(ring, kNoPosition);
    // Without general rows these stay empty or null, which step, lastZeroBefore and reach test to
    // skip their work.
    if (!e.general.empty()) {
        zeros_.assign(ring, kNoPosition);
        index_ = std::make_unique<StartIndex>(d_.automaton.terminals(), ring);
        wake_ = std::make_unique<WakeSet>(e.general.size());
    }
}

// ended_ needs no clearing: it holds absolute positions, and a restart lies past all those read
// before, so an old entry cannot match a new q.
void DeepScan::start(uint64_t at) {
    started_ = true;
    frontier_ = indexed_ = start_ = at;
    lastZero_ = kNoPosition;
    state_ = PrefixAutomaton::kRoot;
    if (index_) index_->reset(at);
}

void DeepScan::step(uint8_t c) {
    const uint64_t f = frontier_;
    state_ = d_.automaton.step(state_, c, [&](uint32_t d, uint32_t node) {
        // The thread had matched d bytes before c: with f = 10 and d = 3 it began at 7.
        const uint64_t q = f - d;
        label_[q & mask_] = d_.automaton.terminalAbove(node);
        ended_[q & mask_] = q;
    });
    if (!zeros_.empty()) {
        if (c == 0) lastZero_ = f;
        zeros_[f & mask_] = lastZero_;
    }
    frontier_ = f + 1;
}

uint64_t DeepScan::lastZeroBefore(uint64_t pos, uint64_t from) const {
    if (zeros_.empty()) return from;
    const uint64_t upTo = std::min(pos, frontier_);
    // Nothing in the range has been read since the last start, so its slots in zeros_ cannot be
    // used.
    if (upTo <= std::max(from, start_)) return from;
    const uint64_t z = zeros_[(upTo - 1) & mask_];
    return z == kNoPosition || z < from ? from : z;
}

void DeepScan::reach(uint64_t q, const uint8_t* data, uint64_t base, uint64_t end, bool eof) {
    // With wildcard rows, the tails within an attempt's reach (and a stretch
    // beyond where the bytes are at hand, so that a row whose tail is not
    // there sleeps long) are labelled.
    resume(q);  // a hit may have passed the frontier: nothing before q matters then
    const uint64_t want = index_ ? q + uint64_t(kMaxAttemptBytes) + kSleepReach : q;
    while (ended_[q & mask_] != q || labelled() < want) {
        if (frontier_ >= end) {
            // This moves frontier_ to end + 1, so the closing zero is fed once and later calls
            // just break. Short of the input's end, the loop may stop with q still unlabelled.
            if (eof && frontier_ == end) step(0);  // a zero ends every thread
            break;
        }
        step(data[frontier_ - base]);
    }
    if (index_) {
        // Dropping comes before adding, so that add stores the labels of passed positions without
        // linking them into a list.
        index_->dropBelow(q);
        const uint64_t upTo = labelled();
        for (; indexed_ < upTo; ++indexed_) index_->add(indexed_, label_[indexed_ & mask_]);
    }
}

}  // namespace qm
