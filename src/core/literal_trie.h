#pragma once
// The literal rows of a table as a trie: at a position it finds the
// lowest-numbered row whose text starts there (not the longest one). Every node
// knows the lowest row in its subtree, so a walk stops as soon as nothing below
// can beat the row already found.
#include <cstdint>
#include <string_view>
#include <vector>

namespace qm {

inline constexpr uint32_t kNoRow = UINT32_MAX;

struct LiteralMatch {
    uint32_t row = kNoRow;  // kNoRow: no literal row starts here
    uint32_t length = 0;    // bytes of that row's text
};

class LiteralTrie {
  public:
    struct Entry {
        std::string_view text;  // non-empty; may repeat another entry's text
        uint32_t row;
    };

    LiteralTrie() = default;
    // Builds in time linear in the total text length (after one sort).
    explicit LiteralTrie(std::vector<Entry> entries);

    bool empty() const { return maxLength_ == 0; }
    uint32_t maxLength() const { return maxLength_; }

    // The lowest row below `below` whose text starts at s. s must be readable
    // for maxLength() bytes; a byte that ends every text (a zero past the input's
    // end) keeps the walk inside what is there.
    LiteralMatch match(const uint8_t* s, uint32_t below = kNoRow) const {
        LiteralMatch best;
        best.row = below;
        uint32_t node = 0;
        for (uint32_t i = 0;; ++i) {
            const uint32_t next = child(nodes_[node], s[i]);
            if (next == 0 || nodes_[next].subtreeMin >= best.row) break;
            if (nodes_[next].terminal < best.row) {
                best.row = nodes_[next].terminal;
                best.length = i + 1;
            }
            node = next;
        }
        if (best.row == below) return {};
        return best;
    }

  private:
    struct Node {
        uint32_t firstChild = 0;     // children are contiguous, sorted by label
        uint32_t terminal = kNoRow;  // lowest row whose text ends here
        uint32_t subtreeMin = kNoRow;
        int32_t dense = -1;  // index of a 256-wide child table, or -1
        uint32_t childCount = 0;
    };

    // The child of n along byte b, 0 when there is none (the root is nobody's child).
    uint32_t child(const Node& n, uint8_t b) const {
        if (n.dense >= 0) return dense_[size_t(n.dense) * 256 + b];
        const uint8_t* labels = labels_.data() + n.firstChild;
        for (uint32_t i = 0; i < n.childCount; ++i) {
            if (labels[i] == b) return n.firstChild + i;
            if (labels[i] > b) break;
        }
        return 0;
    }

    std::vector<Node> nodes_;
    std::vector<uint8_t> labels_;  // the byte leading to each node
    std::vector<uint32_t> dense_;
    uint32_t maxLength_ = 0;
};

}  // namespace qm
