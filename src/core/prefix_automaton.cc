#include "core/prefix_automaton.h"

#include <algorithm>

namespace qm {
namespace {

// Nodes with more children than this get a 256-wide table instead of a scan
// (at most 16, the width of one vector compare).
constexpr uint32_t kDenseFrom = 16;
// Nodes built between two questions whether to stop.
constexpr size_t kStopEvery = size_t(1) << 16;

}  // namespace

PrefixAutomaton::PrefixAutomaton(const std::vector<std::string_view>& texts, size_t maxNodes,
                                 const std::function<bool()>& stop) {
    // Asks stop every so many steps; after a yes, nothing is kept.
    size_t steps = 0;
    auto stopped = [&] {
        if (!stop || ++steps % kStopEvery != 0 || !stop()) return false;
        *this = PrefixAutomaton();
        stopped_ = true;
        return true;
    };
    ends_.assign(texts.size(), kNone);
    std::vector<uint32_t> sorted;
    for (uint32_t i = 0; i < texts.size(); ++i)
        if (!texts[i].empty()) sorted.push_back(i);
    std::sort(sorted.begin(), sorted.end(),
              [&](uint32_t a, uint32_t b) { return texts[a] < texts[b]; });
    // As many nodes as bytes of the texts outside the prefix each shares with
    // the one before it: too many, and nothing is built.
    size_t count = 1;
    for (size_t i = 0; i < sorted.size() && count <= maxNodes; ++i) {
        const std::string_view t = texts[sorted[i]];
        size_t shared = 0;
        if (i > 0) {
            const std::string_view before = texts[sorted[i - 1]];
            const size_t most = std::min(t.size(), before.size());
            while (shared < most && t[shared] == before[shared]) ++shared;
        }
        count += t.size() - shared;
    }
    if (count > maxNodes) {
        failed_ = true;
        return;
    }

    // Depth first over ranges of sorted texts that share a prefix, a node's
    // children made together when it is taken up: they land next to each
    // other, after their parent, and a text's nodes that no other text shares
    // one after the other, so that a thread along them reads memory in order.
    struct Pending {
        uint32_t node, lo, hi, depth;
    };
    std::vector<uint32_t> parent{kNone};
    std::vector<uint8_t> isEnd{0};
    parent.reserve(count);
    isEnd.reserve(count);
    nodes_.reserve(count);
    labels_.reserve(count + 16);
    nodes_.emplace_back();
    labels_.push_back(0);
    std::vector<Pending> stack{{0, 0, uint32_t(sorted.size()), 0}};
    while (!stack.empty()) {
        if (stopped()) return;
        const Pending at = stack.back();
        stack.pop_back();
        uint32_t i = at.lo;
        for (; i < at.hi && texts[sorted[i]].size() == at.depth; ++i) {
            ends_[sorted[i]] = at.node;
            isEnd[at.node] = 1;
        }
        const uint32_t firstChild = uint32_t(nodes_.size());
        uint32_t count = 0;
        while (i < at.hi) {
            const uint8_t b = uint8_t(texts[sorted[i]][at.depth]);
            uint32_t j = i + 1;
            while (j < at.hi && uint8_t(texts[sorted[j]][at.depth]) == b) ++j;
            if (nodes_.size() >= maxNodes || at.depth >= UINT16_MAX) {
                *this = PrefixAutomaton();
                failed_ = true;
                return;
            }
            nodes_.emplace_back();
            nodes_.back().depth = uint16_t(at.depth + 1);
            maxDepth_ = std::max(maxDepth_, at.depth + 1);
            labels_.push_back(b);
            parent.push_back(at.node);
            isEnd.push_back(0);
            stack.push_back({firstChild + count, i, j, at.depth + 1});
            ++count;
            i = j;
        }
        std::reverse(stack.end() - count, stack.end());  // the first child is taken up next
        nodes_[at.node].first = firstChild;
        nodes_[at.node].count = uint16_t(count);
    }
    labels_.resize(labels_.size() + 16, 0);  // room for a vector load at the end

    const size_t n = nodes_.size();
    for (size_t v = 0; v < n; ++v) {
        Node& node = nodes_[v];
        if (v != kRoot && node.count <= kDenseFrom) continue;
        const uint32_t table = uint32_t(dense_.size() / 256);
        dense_.resize(dense_.size() + 256, 0);
        for (uint32_t c = 0; c < node.count; ++c)
            dense_[size_t(table) * 256 + labels_[node.first + c]] = node.first + c;
        node.first = table;
        node.count = kDense;
    }

    // Failure and skip links, shallow nodes first. The skip link of z (the
    // child along c of y) is the deepest node at or above fail(y) without a
    // child c: where the threads that z's byte ends continue below z's own.
    std::vector<uint32_t> byDepth(n), atDepth(maxDepth_ + 2, 0);
    for (uint32_t v = 0; v < n; ++v) ++atDepth[nodes_[v].depth + 1];
    for (size_t d = 1; d < atDepth.size(); ++d) atDepth[d] += atDepth[d - 1];
    for (uint32_t v = 0; v < n; ++v) byDepth[atDepth[nodes_[v].depth]++] = v;
    for (size_t k = 1; k < n; ++k) {
        if (stopped()) return;
        const uint32_t z = byDepth[k];
        const uint32_t y = parent[z];
        const uint8_t c = labels_[z];
        uint32_t u = nodes_[y].fail;
        while (u != kNone && child(u, c) == 0) u = nodes_[u].fail;
        nodes_[z].fail = u == kNone ? kRoot : child(u, c);
        const uint32_t f = nodes_[y].fail;
        if (f == kNone) {
            nodes_[z].skip = kNone;
        } else {
            const uint32_t next = child(f, c);
            nodes_[z].skip = next == 0 ? f : nodes_[next].skip;
        }
    }

    // Terminals in depth-first order: count those below each node, then hand
    // out their numbers from the root down.
    std::vector<uint32_t> below(n, 0);
    for (size_t v = n; v-- > 0;) {
        below[v] += isEnd[v];
        if (v != kRoot) below[parent[v]] += below[v];
    }
    std::vector<uint32_t> start(n, 0);  // the first terminal number in v's subtree
    std::vector<uint32_t> number(n, kNone);
    terminalEnd_.assign(below[kRoot], 0);
    terminalDepth_.assign(below[kRoot], 0);
    auto forChildren = [&](uint32_t v, auto&& f) {
        const Node& node = nodes_[v];
        if (node.count == kDense) {
            for (int b = 0; b < 256; ++b)
                if (const uint32_t c = dense_[size_t(node.first) * 256 + size_t(b)]) f(c);
        } else {
            for (uint32_t c = 0; c < node.count; ++c) f(node.first + c);
        }
    };
    for (uint32_t v = 0; v < n; ++v) {
        uint32_t next = start[v];
        if (isEnd[v]) {
            number[v] = next;
            terminalEnd_[next] = start[v] + below[v];
            terminalDepth_[next] = nodes_[v].depth;
            ++next;
        }
        nodes_[v].above = number[v] != kNone ? number[v]
                          : v == kRoot       ? kNone
                                             : nodes_[parent[v]].above;
        forChildren(v, [&](uint32_t c) {
            start[c] = next;
            next += below[c];
        });
    }
    for (uint32_t& e : ends_)
        if (e != kNone) e = number[e];
}

size_t PrefixAutomaton::memoryBytes() const {
    return nodes_.capacity() * sizeof(Node) + labels_.capacity() + dense_.capacity() * 4 +
           ends_.capacity() * 4 + terminalEnd_.capacity() * 4 + terminalDepth_.capacity() * 2;
}

}  // namespace qm
