#include "formats/leak_automaton.h"

#include <algorithm>

namespace qm {

namespace {

uint8_t lowerAscii(uint8_t b) {
    return b >= 'A' && b <= 'Z' ? uint8_t(b + 32) : b;
}

// The trie while it is built; states are renumbered breadth first afterwards.
struct TrieNode {
    std::vector<std::pair<uint8_t, uint32_t>> children;  // class, node
    std::vector<uint32_t> patterns;
};

}  // namespace

LeakAutomaton::LeakAutomaton(const std::vector<std::string_view>& patterns, size_t denseBudget) {
    // Classes: 0 for bytes in no pattern, one per other byte, A-Z as a-z.
    uint32_t classCount = 1;
    std::array<bool, 256> used{};
    for (std::string_view p : patterns)
        for (char ch : p) used[lowerAscii(uint8_t(ch))] = true;
    for (int b = 0; b < 256; ++b)
        if (used[b] && !(b >= 'A' && b <= 'Z')) classes_[b] = uint8_t(classCount++);
    for (int b = 'A'; b <= 'Z'; ++b) classes_[b] = classes_[b + 32];
    stride_ = (classCount + 2) & ~1u;

    std::vector<TrieNode> trie(1);
    for (uint32_t k = 0; k < patterns.size(); ++k) {
        if (patterns[k].empty()) continue;
        uint32_t node = 0;
        for (char ch : patterns[k]) {
            uint8_t c = classes_[uint8_t(ch)];
            uint32_t next = kNone;
            for (auto& [cls, to] : trie[node].children)
                if (cls == c) next = to;
            if (next == kNone) {
                next = uint32_t(trie.size());
                trie[node].children.emplace_back(c, next);
                trie.emplace_back();
            }
            node = next;
        }
        trie[node].patterns.push_back(k);
    }

    // Breadth-first order: a state's failure link always comes before it.
    std::vector<uint32_t> order{0}, number(trie.size());
    for (size_t i = 0; i < order.size(); ++i) {
        auto& children = trie[order[i]].children;
        std::sort(children.begin(), children.end());
        for (auto& child : children) {
            number[child.second] = uint32_t(order.size());
            order.push_back(child.second);
        }
    }
    const uint32_t n = uint32_t(order.size());
    edgeBegin_.assign(n + 1, 0);
    outBegin_.assign(n + 1, 0);
    for (uint32_t s = 0; s < n; ++s) {
        const TrieNode& node = trie[order[s]];
        for (auto& [cls, to] : node.children) edges_.push_back({cls, number[to]});
        edgeBegin_[s + 1] = uint32_t(edges_.size());
        outputs_.insert(outputs_.end(), node.patterns.begin(), node.patterns.end());
        outBegin_[s + 1] = uint32_t(outputs_.size());
    }
    trie.clear();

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
            outLink_[to] = outBegin_[link] < outBegin_[link + 1] ? link : outLink_[link];
        }
    }

    denseStates_ = uint32_t(std::clamp<size_t>(denseBudget / (stride_ * 4), 1, n));
    denseEnd_ = denseStates_ * stride_;
    codes_.resize(n);
    for (uint32_t s = 0; s < n; ++s) {
        uint32_t at = s < denseStates_ ? s * stride_ : denseEnd_ + (s - denseStates_) * 2;
        bool out = outBegin_[s] < outBegin_[s + 1] || outLink_[s] != kNone;
        codes_[s] = at | (out ? 1u : 0u);
    }
    dense_.assign(size_t(denseEnd_), 0);
    for (uint32_t s = 0; s < denseStates_; ++s)
        for (uint32_t c = 0; c + 1 < stride_; ++c) {
            uint32_t next = child(s, uint8_t(c));
            dense_[codes_[s] + c] = next != kNone ? codes_[next]
                                    : s == 0      ? codes_[0]
                                                  : dense_[codes_[fail_[s]] + c];
        }
}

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
