#include "core/literal_trie.h"

#include <algorithm>
#include <deque>

namespace qm {
namespace {

// Nodes with more children than this get a 256-wide table instead of a scan
// (at most 16, the width of one vector compare).
constexpr uint32_t kDenseFrom = 16;

}  // namespace

LiteralTrie::LiteralTrie(std::vector<Entry> entries, bool allRows, size_t pairsFrom) {
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const Entry& e) { return e.text.empty(); }),
                  entries.end());
    if (entries.empty()) return;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.text != b.text ? a.text < b.text : a.row < b.row;
    });
    buildNodes(entries, allRows);
    setSubtreeMinima();
    makeDense();
    labels_.resize(labels_.size() + 16, 0);  // room for a vector load at the end
    if (nodes_.size() >= pairsFrom) makePairs();
    suffixes_.append(8, '\0');
}

void LiteralTrie::buildNodes(const std::vector<Entry>& entries, bool allRows) {
    // Breadth first over ranges of sorted entries that share a prefix, so that
    // the children of a node land next to each other.
    struct Pending {
        uint32_t node, lo, hi, depth;
    };
    nodes_.emplace_back();
    labels_.push_back(0);
    std::deque<Pending> queue{{0, 0, uint32_t(entries.size()), 0}};
    // Nodes are taken from the queue in the order they were made, so the rows
    // ending at each node can be listed node by node.
    auto keepRows = [&](uint32_t node, uint32_t lo, uint32_t hi) {
        if (!allRows) return;
        endingFrom_.resize(node + 1, uint32_t(endingRows_.size()));
        for (uint32_t i = lo; i < hi; ++i) endingRows_.push_back(entries[i].row);
    };
    while (!queue.empty()) {
        const Pending at = queue.front();
        queue.pop_front();
        const std::string_view first = entries[at.lo].text;
        // One text (perhaps several times) below here: keep its rest as bytes.
        // Never right below the root, so that every text of two bytes or more
        // has a node after its first two.
        if (at.depth > 1 && first.size() > at.depth && entries[at.hi - 1].text == first &&
            first.size() - at.depth <= UINT16_MAX) {
            Node& node = nodes_[at.node];
            node.kind = Node::Suffix;
            node.terminal = entries[at.lo].row;  // sorted by row among equal texts
            node.index = uint32_t(suffixes_.size());
            node.count = uint16_t(first.size() - at.depth);
            suffixes_.append(first.substr(at.depth));
            maxLength_ = std::max(maxLength_, uint32_t(first.size()));
            keepRows(at.node, at.lo, at.hi);
            continue;
        }
        uint32_t i = at.lo;
        uint32_t terminal = kNoRow;
        for (; i < at.hi && entries[i].text.size() == at.depth; ++i)
            terminal = std::min(terminal, entries[i].row);
        keepRows(at.node, at.lo, i);
        const uint32_t firstChild = uint32_t(nodes_.size());
        uint32_t count = 0;
        while (i < at.hi) {
            const uint8_t b = uint8_t(entries[i].text[at.depth]);
            uint32_t j = i + 1;
            while (j < at.hi && uint8_t(entries[j].text[at.depth]) == b) ++j;
            nodes_.emplace_back();
            labels_.push_back(b);
            queue.push_back({firstChild + count, i, j, at.depth + 1});
            ++count;
            i = j;
        }
        Node& node = nodes_[at.node];
        node.terminal = terminal;
        node.index = firstChild;
        node.count = uint16_t(count);
        maxLength_ = std::max(maxLength_, at.depth);
    }
    if (allRows) endingFrom_.resize(nodes_.size() + 1, uint32_t(endingRows_.size()));
}

void LiteralTrie::setSubtreeMinima() {
    // Children come after their parents, so one backward pass gives subtree minima.
    for (size_t n = nodes_.size(); n-- > 0;) {
        Node& node = nodes_[n];
        uint32_t lowest = node.terminal;
        if (node.kind == Node::Scan)
            for (uint32_t c = 0; c < node.count; ++c)
                lowest = std::min(lowest, nodes_[node.index + c].subtreeMin);
        node.subtreeMin = lowest;
    }
}

void LiteralTrie::makeDense() {
    for (size_t n = 0; n < nodes_.size(); ++n) {
        Node& node = nodes_[n];
        if (node.kind != Node::Scan || (n != 0 && node.count <= kDenseFrom)) continue;
        const uint32_t table = uint32_t(dense_.size() / 256);
        dense_.resize(dense_.size() + 256, 0);
        for (uint32_t c = 0; c < node.count; ++c)
            dense_[size_t(table) * 256 + labels_[node.index + c]] = node.index + c;
        node.kind = Node::Dense;
        node.index = table;
    }
}

void LiteralTrie::makePairs() {
    pairs_.assign(size_t(1) << 16, 0);
    firstTerminal_.assign(256, kNoRow);
    for (uint32_t b0 = 0; b0 < 256; ++b0) {
        const uint32_t one = dense_[b0];  // the root's table is the first
        if (one == 0) continue;
        firstTerminal_[b0] = nodes_[one].terminal;
        for (uint32_t b1 = 0; b1 < 256; ++b1)
            pairs_[b0 | b1 << 8] = child(nodes_[one], uint8_t(b1));
    }
}

void LiteralTrie::forEachText(const std::function<void(std::string_view, uint32_t)>& f) const {
    if (nodes_.empty()) return;
    std::string path;
    struct Visit {
        uint32_t node, depth;
    };
    std::vector<Visit> stack{{0, 0}};
    while (!stack.empty()) {
        const Visit v = stack.back();
        stack.pop_back();
        path.resize(v.depth);
        if (v.node != 0) path.back() = char(labels_[v.node]);
        const Node& n = nodes_[v.node];
        if (n.kind == Node::Suffix) {
            std::string whole = path;
            whole.append(suffixes_, n.index, n.count);
            f(whole, n.terminal);
            continue;
        }
        if (n.terminal != kNoRow) f(path, n.terminal);
        if (n.kind == Node::Dense) {
            for (uint32_t b = 0; b < 256; ++b)
                if (const uint32_t c = dense_[size_t(n.index) * 256 + b])
                    stack.push_back({c, v.depth + 1});
        } else {
            for (uint32_t c = 0; c < n.count; ++c) stack.push_back({n.index + c, v.depth + 1});
        }
    }
}

}  // namespace qm
