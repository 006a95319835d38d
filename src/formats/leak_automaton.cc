/*
 * Builds the search automaton from the patterns and takes the slow step of a scan. The constructor
 * maps bytes to classes, grows a trie, numbers its states breadth-first, links each state to its
 * longest proper suffix state and last writes the full rows. Each stage reads what the ones before
 * it left, so their order is fixed. A step from a state without a row falls back along the failure
 * links until an edge fits or a state with a row is reached.
 */
#include "formats/leak_automaton.h"

#include <algorithm>

namespace qm {

namespace {

uint8_t lowerAscii(uint8_t b) {
    return b >= 'A' && b <= 'Z' ? uint8_t(b + 32) : b;
}

}  // namespace

LeakAutomaton::LeakAutomaton(const std::vector<std::string_view>& patterns, size_t denseBudget) {
    // Classes: 0 for bytes in no pattern, one per other byte, A-Z as a-z.
    uint32_t classCount = 1;
    std::array<bool, 256> used{};
    for (std::string_view p : patterns)
        for (char ch : p) used[lowerAscii(uint8_t(ch))] = true;
    // Without A-Z at most 230 bytes get a class of their own, so the numbers fit in a byte beside
    // class 0.
    for (int b = 0; b < 256; ++b)
        if (used[b] && !(b >= 'A' && b <= 'Z')) classes_[b] = uint8_t(classCount++);
    for (int b = 'A'; b <= 'Z'; ++b) classes_[b] = classes_[b + 32];
    // Leaves at least one slot more than there are classes and makes the stride even: 3 classes
    // give 4, 4 give 6. Even row starts keep the lowest bit free for the match flag, and the spare
    // slot keeps the last class inside the row when the flag shifts the look-up by one.
    stride_ = (classCount + 2) & ~1u;

    // The trie in one sweep over the patterns sorted by their classes: a new
    // node hangs below the path it shares with the pattern before, so each
    // node's children come in class order and flat arrays are enough.
    std::vector<std::string> keys(patterns.size());
    std::vector<uint32_t> sorted;
    for (uint32_t k = 0; k < patterns.size(); ++k) {
        if (patterns[k].empty()) continue;
        keys[k].reserve(patterns[k].size());
        for (char ch : patterns[k]) keys[k] += char(classes_[uint8_t(ch)]);
        sorted.push_back(k);
    }
    // Keys with a common beginning must be neighbours, or the sweep below would make the same node
    // twice. Equal keys stay in pattern order.
    std::sort(sorted.begin(), sorted.end(), [&](uint32_t x, uint32_t y) {
        return keys[x] < keys[y] || (keys[x] == keys[y] && x < y);
    });
    std::vector<uint8_t> cls{0};
    std::vector<uint32_t> firstChild{kNone}, nextSibling{kNone}, lastChild{kNone};
    std::vector<uint32_t> nodeOf(patterns.size(), kNone);
    std::vector<uint32_t> path{0};  // the previous pattern's nodes, by depth
    std::string_view previous;
    for (uint32_t k : sorted) {
        std::string_view key = keys[k];
        size_t common = 0;
        while (common < key.size() && common < previous.size() && key[common] == previous[common])
            ++common;
        // After "abc", "abd" keeps the root and the nodes of a and b, then hangs one new node
        // below b. A duplicate pattern adds no node and ends in the same one.
        path.resize(common + 1);
        for (size_t d = common; d < key.size(); ++d) {
            const uint32_t parent = path[d], node = uint32_t(cls.size());
            cls.push_back(uint8_t(key[d]));
            firstChild.push_back(kNone);
            nextSibling.push_back(kNone);
            lastChild.push_back(kNone);
            (lastChild[parent] == kNone ? firstChild[parent] : nextSibling[lastChild[parent]]) =
                node;
            lastChild[parent] = node;
            path.push_back(node);
        }
        nodeOf[k] = path[key.size()];
        previous = key;
    }
    lastChild = {};

    // Breadth-first order: a state's failure link always comes before it.
    std::vector<uint32_t> order{0}, number(cls.size());
    // The queue and the result are one vector that grows while it is walked, so it is read by
    // index; an iterator would not survive the growth.
    for (size_t i = 0; i < order.size(); ++i)
        for (uint32_t c = firstChild[order[i]]; c != kNone; c = nextSibling[c]) {
            number[c] = uint32_t(order.size());
            order.push_back(c);
        }
    const uint32_t n = uint32_t(order.size());
    std::vector<std::pair<uint32_t, uint32_t>> ends;  // state, pattern
    for (uint32_t k : sorted) ends.push_back({number[nodeOf[k]], k});
    // Sorted by state, the ends are handed out by the single cursor e as the states go by.
    std::sort(ends.begin(), ends.end());
    edgeBegin_.assign(n + 1, 0);
    outBegin_.assign(n + 1, 0);
    size_t e = 0;
    for (uint32_t s = 0; s < n; ++s) {
        for (uint32_t c = firstChild[order[s]]; c != kNone; c = nextSibling[c])
            edges_.push_back({cls[c], number[c]});
        edgeBegin_[s + 1] = uint32_t(edges_.size());
        for (; e < ends.size() && ends[e].first == s; ++e) outputs_.push_back(ends[e].second);
        outBegin_[s + 1] = uint32_t(outputs_.size());
    }

    auto child = [&](uint32_t s, uint8_t c) {
        for (uint32_t e = edgeBegin_[s]; e < edgeBegin_[s + 1]; ++e)
            if (edges_[e].cls == c) return edges_[e].to;
        return kNone;
    };
    fail_.assign(n, 0);
    outLink_.assign(n, kNone);
    for (uint32_t s = 0; s < n; ++s) {
        for (uint32_t e = edgeBegin_[s]; e < edgeBegin_[s + 1]; ++e) {
            uint32_t to = edges_[e].to;
            // The root's children must not search from the root, where they would find themselves;
            // kNone skips the loop and leaves their link at 0.
            uint32_t f = s == 0 ? kNone : fail_[s];
            uint32_t link = 0;
            for (; f != kNone; f = f == 0 ? kNone : fail_[f]) {
                uint32_t next = child(f, edges_[e].cls);
                if (next != kNone) {
                    link = next;
                    break;
                }
            }
            fail_[to] = link;
            // The link is a shallower state, so its own outLink_ is already final. With the
            // patterns "she" and "he", the end of "she" links to the end of "he", and a scan
            // reports both.
            outLink_[to] = outBegin_[link] < outBegin_[link + 1] ? link : outLink_[link];
        }
    }

    // The root gets a row however small the budget, which is what ends the loop in sparseStep. A
    // stride of 4 makes rows of 16 bytes, so a budget of 64 gives at most 4 of them.
    denseStates_ = uint32_t(std::clamp<size_t>(denseBudget / (stride_ * 4), 1, n));
    denseEnd_ = denseStates_ * stride_;
    codes_.resize(n);
    for (uint32_t s = 0; s < n; ++s) {
        // States without a row are coded behind the rows in steps of two, again to spare the
        // lowest bit: with 4 rows of stride 4, state 5 is 16 + 1 * 2 = 18.
        uint32_t at = s < denseStates_ ? s * stride_ : denseEnd_ + (s - denseStates_) * 2;
        bool out = outBegin_[s] < outBegin_[s + 1] || outLink_[s] != kNone;
        codes_[s] = at | (out ? 1u : 0u);
    }
    dense_.assign(size_t(denseEnd_), 0);
    for (uint32_t s = 0; s < denseStates_; ++s)
        for (uint32_t c = 0; c + 1 < stride_; ++c) {
            uint32_t next = child(s, uint8_t(c));
            // A class without an edge copies the entry of the failure state, whose row is complete
            // because its number is lower. The codes carry the match flag, so a matching state's
            // row is written one slot further on, just where a scan reads it.
            dense_[codes_[s] + c] = next != kNone ? codes_[next]
                                    : s == 0      ? codes_[0]
                                                  : dense_[codes_[fail_[s]] + c];
        }
}

// Here at is a code at or above denseEnd_ with its match flag removed, else the state would be
// worked out wrongly.
LeakAutomaton::State LeakAutomaton::sparseStep(uint32_t at, uint8_t c) const {
    uint32_t s = denseStates_ + (at - denseEnd_) / 2;
    while (s >= denseStates_) {
        for (uint32_t e = edgeBegin_[s]; e < edgeBegin_[s + 1]; ++e)
            if (edges_[e].cls == c) return codes_[edges_[e].to];
        s = fail_[s];
    }
    return dense_[codes_[s] + c];
}

}  // namespace qm
