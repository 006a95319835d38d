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

// Asks stop every so many steps.
class PrefixAutomaton::StopCheck {
  public:
    explicit StopCheck(const std::function<bool()>& stop) : stop_(stop) {}
    bool operator()() { return stop_ && ++steps_ % kStopEvery == 0 && stop_(); }

  private:
    const std::function<bool()>& stop_;
    size_t steps_ = 0;
};

namespace {

// As many nodes as bytes of the sorted texts outside the prefix each shares
// with the one before it; counting stops past maxNodes.
size_t countNodes(const std::vector<std::string_view>& texts, const std::vector<uint32_t>& sorted,
                  size_t maxNodes) {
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
    return count;
}

}  // namespace

PrefixAutomaton::PrefixAutomaton(const std::vector<std::string_view>& texts, size_t maxNodes,
                                 const std::function<bool()>& stop) {
    StopCheck stopNow(stop);
    ends_.assign(texts.size(), kNone);
    std::vector<uint32_t> sorted;
    for (uint32_t i = 0; i < texts.size(); ++i)
        if (!texts[i].empty()) sorted.push_back(i);
    std::sort(sorted.begin(), sorted.end(),
              [&](uint32_t a, uint32_t b) { return texts[a] < texts[b]; });
    // Too many nodes, and nothing is built.
    const size_t count = countNodes(texts, sorted, maxNodes);
    if (count > maxNodes) {
        failed_ = true;
        return;
    }
    std::vector<uint32_t> parent;
    std::vector<uint8_t> isEnd;
    const Built built = buildTrie(texts, sorted, count, maxNodes, parent, isEnd, stopNow);
    if (built == Built::Whole) {
        makeDense();
        if (linkFailures(parent, stopNow)) {
            numberTerminals(parent, isEnd);
            return;
        }
    }
    // After a stop or a failure, nothing is kept.
    *this = PrefixAutomaton();
    (built == Built::TooLarge ? failed_ : stopped_) = true;
}

PrefixAutomaton::Built PrefixAutomaton::buildTrie(const std::vector<std::string_view>& texts,
                                                  const std::vector<uint32_t>& sorted, size_t count,
                                                  size_t maxNodes, std::vector<uint32_t>& parent,
                                                  std::vector<uint8_t>& isEnd, StopCheck& stopNow) {
    // Depth first over ranges of sorted texts that share a prefix, a node's
    // children made together when it is taken up: they land next to each
    // other, after their parent, and a text's nodes that no other text shares
    // one after the other, so that a thread along them reads memory in order.
    struct Pending {
        uint32_t node, lo, hi, depth;
    };
    parent.assign(1, kNone);
    isEnd.assign(1, 0);
    parent.reserve(count);
    isEnd.reserve(count);
    nodes_.reserve(count);
    labels_.reserve(count + 16);
    nodes_.emplace_back();
    labels_.push_back(0);
    std::vector<Pending> stack{{0, 0, uint32_t(sorted.size()), 0}};
    while (!stack.empty()) {
        if (stopNow()) return Built::Stopped;
        const Pending at = stack.back();
        stack.pop_back();
        uint32_t i = at.lo;
        for (; i < at.hi && texts[sorted[i]].size() == at.depth; ++i) {
            ends_[sorted[i]] = at.node;
            isEnd[at.node] = 1;
        }
        const uint32_t firstChild = uint32_t(nodes_.size());
        uint32_t children = 0;
        while (i < at.hi) {
            const uint8_t b = uint8_t(texts[sorted[i]][at.depth]);
            uint32_t j = i + 1;
            while (j < at.hi && uint8_t(texts[sorted[j]][at.depth]) == b) ++j;
            if (nodes_.size() >= maxNodes || at.depth >= UINT16_MAX) return Built::TooLarge;
            nodes_.emplace_back();
            nodes_.back().depth = uint16_t(at.depth + 1);
            maxDepth_ = std::max(maxDepth_, at.depth + 1);
            labels_.push_back(b);
            parent.push_back(at.node);
            isEnd.push_back(0);
            stack.push_back({firstChild + children, i, j, at.depth + 1});
            ++children;
            i = j;
        }
        std::reverse(stack.end() - children, stack.end());  // the first child is taken up next
        nodes_[at.node].first = firstChild;
        nodes_[at.node].count = uint16_t(children);
    }
    labels_.resize(labels_.size() + 16, 0);  // room for a vector load at the end
    return Built::Whole;
}

void PrefixAutomaton::makeDense() {
    for (size_t v = 0; v < nodes_.size(); ++v) {
        Node& node = nodes_[v];
        if (v != kRoot && node.count <= kDenseFrom) continue;
        const uint32_t table = uint32_t(dense_.size() / 256);
        dense_.resize(dense_.size() + 256, 0);
        for (uint32_t c = 0; c < node.count; ++c)
            dense_[size_t(table) * 256 + labels_[node.first + c]] = node.first + c;
        node.first = table;
        node.count = kDense;
    }
}

bool PrefixAutomaton::linkFailures(const std::vector<uint32_t>& parent, StopCheck& stopNow) {
    // Failure and skip links, shallow nodes first. The skip link of z (the
    // child along c of y) is the deepest node at or above fail(y) without a
    // child c: where the threads that z's byte ends continue below z's own.
    const size_t n = nodes_.size();
    std::vector<uint32_t> byDepth(n), atDepth(maxDepth_ + 2, 0);
    for (uint32_t v = 0; v < n; ++v) ++atDepth[nodes_[v].depth + 1];
    for (size_t d = 1; d < atDepth.size(); ++d) atDepth[d] += atDepth[d - 1];
    for (uint32_t v = 0; v < n; ++v) byDepth[atDepth[nodes_[v].depth]++] = v;
    for (size_t k = 1; k < n; ++k) {
        if (stopNow()) return false;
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
    return true;
}

void PrefixAutomaton::numberTerminals(const std::vector<uint32_t>& parent,
                                      const std::vector<uint8_t>& isEnd) {
    // Terminals in depth-first order: count those below each node, then hand
    // out their numbers from the root down.
    const size_t n = nodes_.size();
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
