#pragma once
// The texts a hit can start with (literal rows' texts, the keys of the
// wildcard rows and their tails) as one trie with failure links, read forward
// over the input. Every input position starts a thread that walks the trie
// along the bytes from there; the automaton follows all threads at once and
// reports each thread where it ends, with the deepest node it reached. Besides
// the usual failure link, every node has a skip link that leads past the
// threads that go on, so that each ending costs O(1): the whole input is read
// once, whatever the texts share.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qm {

class PrefixAutomaton {
  public:
    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr uint32_t kRoot = 0;

    PrefixAutomaton() = default;
    // The texts must not be empty nor hold a zero byte (a zero ends every
    // thread). Equal texts share a node. Builds nothing, and fails(), when the
    // trie would have more than maxNodes nodes; stop is asked now and then,
    // and when it says so the build ends with nothing built and stopped().
    PrefixAutomaton(const std::vector<std::string_view>& texts, size_t maxNodes,
                    const std::function<bool()>& stop = {});

    bool empty() const { return nodes_.size() <= 1; }
    bool failed() const { return failed_; }
    bool stopped() const { return stopped_; }
    size_t nodeCount() const { return nodes_.size(); }
    uint32_t maxDepth() const { return maxDepth_; }  // the longest text
    uint32_t depth(uint32_t node) const { return nodes_[node].depth; }
    size_t memoryBytes() const;

    // Where texts end: terminals, numbered in depth-first order of their nodes,
    // so that the terminals at or below terminal t are those in [t, below(t)).
    size_t terminals() const { return terminalDepth_.size(); }
    // The terminal where text i (as given to the constructor) ends.
    uint32_t terminalOf(size_t text) const { return ends_[text]; }
    uint32_t below(uint32_t terminal) const { return terminalEnd_[terminal]; }
    uint32_t terminalDepth(uint32_t terminal) const { return terminalDepth_[terminal]; }
    // The deepest terminal at or above `node`, kNone when none.
    uint32_t terminalAbove(uint32_t node) const { return nodes_[node].above; }

    // One byte c read at input position f in state s (the deepest thread):
    // calls ended(d, n) for every thread that c ends, the one started d bytes
    // before f (d = 0: the thread of f itself, when no text starts with c),
    // with n the deepest node it reached; returns the new state. The thread of
    // position q is the node at depth f - q of the state's failure chain while
    // it lives.
    template <class Ended>
    uint32_t step(uint32_t s, uint8_t c, Ended&& ended) const {
        uint32_t y = s, z;
        for (;;) {
            z = child(y, c);
            if (z != 0) break;
            ended(nodes_[y].depth, y);
            if (y == kRoot) return kRoot;
            y = nodes_[y].fail;
        }
        // Below y, the threads without a child c end too; the skip links lead
        // from one of them to the next.
        for (uint32_t x = nodes_[z].skip; x != kNone;) {
            ended(nodes_[x].depth, x);
            if (x == kRoot) break;
            const uint32_t up = nodes_[x].fail;
            const uint32_t next = child(up, c);
            x = next == 0 ? up : nodes_[next].skip;
        }
        return z;
    }

  private:
    struct Node {
        uint32_t first = 0;      // first child (children are contiguous), or dense table
        uint32_t fail = kNone;   // longest proper suffix that is a node
        uint32_t skip = kNone;   // see step()
        uint32_t above = kNone;  // terminalAbove
        uint16_t count = 0;      // children; kDense: `first` is a 256-wide table
        uint16_t depth = 0;
    };
    static constexpr uint16_t kDense = UINT16_MAX;

    // The steps of the build: the trie (with each node's parent and whether a
    // text ends there), 256-wide tables for nodes with many children, the
    // failure and skip links, the terminals' numbers.
    enum class Built { Whole, TooLarge, Stopped };
    class StopCheck;
    Built buildTrie(const std::vector<std::string_view>& texts, const std::vector<uint32_t>& sorted,
                    size_t count, size_t maxNodes, std::vector<uint32_t>& parent,
                    std::vector<uint8_t>& isEnd, StopCheck& stopNow);
    void makeDense();
    bool linkFailures(const std::vector<uint32_t>& parent, StopCheck& stopNow);  // false: stopped
    void numberTerminals(const std::vector<uint32_t>& parent, const std::vector<uint8_t>& isEnd);

    uint32_t child(uint32_t node, uint8_t b) const {
        const Node& n = nodes_[node];
        if (n.count == kDense) return dense_[size_t(n.first) * 256 + b];
        const uint8_t* labels = labels_.data() + n.first;
#if defined(__SSE2__)
        // labels_ has 16 spare bytes at its end, so the load stays inside it.
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(labels));
        const unsigned found =
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(l, _mm_set1_epi8(char(b))))) &
            ((1u << n.count) - 1);
        return found == 0 ? 0 : n.first + uint32_t(__builtin_ctz(found));
#else
        for (uint32_t i = 0; i < n.count; ++i)
            if (labels[i] == b) return n.first + i;
        return 0;
#endif
    }

    std::vector<Node> nodes_;
    std::vector<uint8_t> labels_;  // the byte leading to each node
    std::vector<uint32_t> dense_;
    std::vector<uint32_t> ends_;           // per text: its terminal
    std::vector<uint32_t> terminalEnd_;    // per terminal: below()
    std::vector<uint16_t> terminalDepth_;  // per terminal
    uint32_t maxDepth_ = 0;
    bool failed_ = false, stopped_ = false;
};

}  // namespace qm
