#include "core/literal_trie.h"

#include <algorithm>
#include <deque>

namespace qm {
namespace {

// Nodes with more children than this get a 256-wide table instead of a scan.
constexpr uint32_t kDenseFrom = 8;

}  // namespace

LiteralTrie::LiteralTrie(std::vector<Entry> entries) {
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const Entry& e) { return e.text.empty(); }),
                  entries.end());
    if (entries.empty()) return;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.text != b.text ? a.text < b.text : a.row < b.row;
    });

    // Breadth first over ranges of sorted entries that share a prefix, so that
    // the children of a node land next to each other.
    struct Pending {
        uint32_t node, lo, hi, depth;
    };
    nodes_.emplace_back();
    labels_.push_back(0);
    std::deque<Pending> queue{{0, 0, uint32_t(entries.size()), 0}};
    while (!queue.empty()) {
        const Pending at = queue.front();
        queue.pop_front();
        uint32_t i = at.lo;
        uint32_t terminal = kNoRow;
        for (; i < at.hi && entries[i].text.size() == at.depth; ++i)
            terminal = std::min(terminal, entries[i].row);
        const uint32_t first = uint32_t(nodes_.size());
        uint32_t count = 0;
        while (i < at.hi) {
            const uint8_t b = uint8_t(entries[i].text[at.depth]);
            uint32_t j = i + 1;
            while (j < at.hi && uint8_t(entries[j].text[at.depth]) == b) ++j;
            nodes_.emplace_back();
            labels_.push_back(b);
            queue.push_back({first + count, i, j, at.depth + 1});
            ++count;
            i = j;
        }
        Node& node = nodes_[at.node];
        node.terminal = terminal;
        node.firstChild = count ? first : 0;
        node.childCount = count;
        maxLength_ = std::max(maxLength_, at.depth);
    }

    // Children come after their parents, so one backward pass gives subtree minima.
    for (size_t n = nodes_.size(); n-- > 0;) {
        Node& node = nodes_[n];
        uint32_t lowest = node.terminal;
        for (uint32_t c = 0; c < node.childCount; ++c)
            lowest = std::min(lowest, nodes_[node.firstChild + c].subtreeMin);
        node.subtreeMin = lowest;
    }
    for (size_t n = 0; n < nodes_.size(); ++n) {
        Node& node = nodes_[n];
        if (n != 0 && node.childCount <= kDenseFrom) continue;
        node.dense = int32_t(dense_.size() / 256);
        dense_.resize(dense_.size() + 256, 0);
        for (uint32_t c = 0; c < node.childCount; ++c)
            dense_[size_t(node.dense) * 256 + labels_[node.firstChild + c]] = node.firstChild + c;
    }
}

}  // namespace qm
