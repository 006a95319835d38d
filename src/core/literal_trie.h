#pragma once
// The literal rows of a table as a trie: at a position it finds the
// lowest-numbered row whose text starts there (not the longest one). Every node
// knows the lowest row in its subtree, so a walk stops as soon as nothing below
// can beat the row already found.
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qm {

inline constexpr uint32_t kNoRow = UINT32_MAX;

struct LiteralMatch {
    uint32_t row = kNoRow;  // kNoRow: no literal row starts here
    uint32_t length = 0;    // bytes of that row's text
    uint32_t walked = 0;    // bytes the walk looked at
};

class LiteralTrie {
  public:
    struct Entry {
        std::string_view text;  // non-empty; may repeat another entry's text
        uint32_t row;
    };

    // From this many nodes on, the first two bytes are looked up in one table.
    static constexpr size_t kPairsFrom = 4096;

    LiteralTrie() = default;
    // Builds in time linear in the total text length (after one sort). With
    // allRows, every row is kept for matchAll, not only the lowest per text.
    explicit LiteralTrie(std::vector<Entry> entries, bool allRows = false,
                         size_t pairsFrom = kPairsFrom);

    // Bytes a walk may read beyond the longest text.
    static constexpr uint32_t kSlack = 9;

    bool empty() const { return maxLength_ == 0; }
    uint32_t maxLength() const { return maxLength_; }

    // The lowest row below `below` whose text starts at s. s must be readable
    // for maxLength() + kSlack bytes; a byte that ends every text (a zero past the
    // input's end) keeps the walk inside what is there.
    LiteralMatch match(const uint8_t* s, uint32_t below = kNoRow) const {
        LiteralMatch best;
        best.row = below;
        uint32_t node, depth;
        if (!pairs_.empty()) {
            // Large tries: the first two bytes in one look-up.
            if (firstTerminal_[s[0]] < best.row) {
                best.row = firstTerminal_[s[0]];
                best.length = 1;
            }
            node = pairs_[size_t(s[0]) | size_t(s[1]) << 8];
            depth = 2;
        } else {
            node = child(nodes_[0], s[0]);
            depth = 1;
        }
        while (node != 0) {
            const Node& n = nodes_[node];
            if (n.subtreeMin >= best.row) break;
            if (n.kind == Node::Suffix) {
                if (sameBytes(s + depth, suffixes_.data() + n.index, n.count)) {
                    best.row = n.terminal;
                    best.length = depth + n.count;
                }
                depth += n.count / 16;  // compared many at a time
                break;
            }
            if (n.terminal < best.row) {
                best.row = n.terminal;
                best.length = depth;
            }
            node = child(n, s[depth]);
            ++depth;
        }
        if (best.row == below) return {kNoRow, 0, depth};
        best.walked = depth;
        return best;
    }

    // Appends to out every row below `below` whose text starts at s, in no
    // particular order. Needs allRows; s as for match. Returns the bytes the
    // walk looked at.
    uint32_t matchAll(const uint8_t* s, uint32_t below, std::vector<uint32_t>& out) const {
        if (empty()) return 0;
        uint32_t node = child(nodes_[0], s[0]), depth = 1;
        while (node != 0) {
            const Node& n = nodes_[node];
            if (n.subtreeMin >= below) break;
            if (n.kind == Node::Suffix &&
                !sameBytes(s + depth, suffixes_.data() + n.index, n.count))
                return depth + n.count / 16;
            for (uint32_t i = endingFrom_[node]; i < endingFrom_[node + 1]; ++i)
                if (endingRows_[i] < below) out.push_back(endingRows_[i]);
            if (n.kind == Node::Suffix) return depth + n.count / 16;
            node = child(n, s[depth]);
            ++depth;
        }
        return depth;
    }

    // Calls f(text, row) for every text in the trie and the lowest row with it.
    void forEachText(const std::function<void(std::string_view, uint32_t)>& f) const;

  private:
    struct Node {
        enum Kind : uint16_t { Scan, Dense, Suffix };
        // Scan: the first child (children are contiguous, sorted by label);
        // Dense: the 256-wide child table; Suffix: where the rest of the one
        // text below this node starts in suffixes_.
        uint32_t index = 0;
        uint32_t terminal = kNoRow;  // lowest row whose text ends here
        uint32_t subtreeMin = kNoRow;
        uint16_t count = 0;  // Scan: children; Suffix: bytes of the rest
        Kind kind = Scan;
    };

    // The steps of the build, over entries sorted by text and row: the nodes,
    // each one's lowest row below it, 256-wide tables for the nodes with many
    // children, the table of the first two bytes.
    void buildNodes(const std::vector<Entry>& entries, bool allRows);
    void setSubtreeMinima();
    void makeDense();
    void makePairs();

    // The child of n along byte b, 0 when there is none (the root is nobody's child).
    uint32_t child(const Node& n, uint8_t b) const {
        if (n.kind == Node::Dense) return dense_[size_t(n.index) * 256 + b];
        const uint8_t* labels = labels_.data() + n.index;
#if defined(__SSE2__)
        // labels_ has 16 spare bytes at its end, so the load stays inside it.
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(labels));
        const unsigned found =
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(l, _mm_set1_epi8(char(b))))) &
            ((1u << n.count) - 1);
        return found == 0 ? 0 : n.index + uint32_t(__builtin_ctz(found));
#else
        for (uint32_t i = 0; i < n.count; ++i)
            if (labels[i] == b) return n.index + i;
        return 0;
#endif
    }

    // Whether the n bytes at s equal those at t; t has 8 spare bytes after them
    // and s is readable for 8 bytes beyond them too.
    static bool sameBytes(const uint8_t* s, const char* t, uint32_t n) {
        if (n > 8 || std::endian::native != std::endian::little) return std::memcmp(s, t, n) == 0;
        uint64_t a, b;
        std::memcpy(&a, s, 8);
        std::memcpy(&b, t, 8);
        const uint64_t mask = n == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * n)) - 1;
        return ((a ^ b) & mask) == 0;  // little-endian: the first n bytes are the low ones
    }

    std::vector<Node> nodes_;
    std::vector<uint8_t> labels_;  // the byte leading to each node
    std::vector<uint32_t> dense_;
    std::string suffixes_;
    std::vector<uint32_t> endingFrom_;     // with allRows: per node, where its rows start
    std::vector<uint32_t> endingRows_;     // with allRows: the rows whose text ends at each node
    std::vector<uint32_t> pairs_;          // large tries: the node after two bytes
    std::vector<uint32_t> firstTerminal_;  // with pairs_: the row of a one-byte text
    uint32_t maxLength_ = 0;
};

}  // namespace qm
