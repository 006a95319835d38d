#pragma once
// Aho–Corasick automaton over many byte patterns, with the case of the ASCII
// letters merged: a text matches a pattern where its bytes equal the pattern's
// but for A-Z against a-z. The leak check verifies each hit against what it
// needs exactly, so the merge costs nothing and lets one pass serve the exact
// and the folded needles. Bytes are mapped to classes (bytes that occur in no
// pattern share one), and the shallow states, where a scan spends its time,
// have a full transition row; the deep ones keep their edges and a failure
// link, so a long list stays within a fixed table size. Immutable once built:
// threads share it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class LeakAutomaton {
  public:
    // A state's code; its lowest bit says that some pattern ends in it.
    using State = uint32_t;

    static constexpr size_t kDenseBudget = size_t(32) << 20;  // bytes of full rows

    LeakAutomaton() : LeakAutomaton(std::vector<std::string_view>{}) {}
    // Empty patterns are ignored. denseBudget caps the full-row table.
    explicit LeakAutomaton(const std::vector<std::string_view>& patterns,
                           size_t denseBudget = kDenseBudget);

    State start() const { return codes_[0]; }
    size_t stateCount() const { return fail_.size(); }

    // Steps over n bytes; onMatch(pattern, i) for every pattern that ends at
    // p[i], in order of i. Returns the state after the last byte.
    template <class F>
    State run(State state, const uint8_t* p, size_t n, F&& onMatch) const {
        const uint32_t* dense = dense_.data();
        const uint8_t* classes = classes_.data();
        const uint32_t denseEnd = denseEnd_;
        for (size_t i = 0; i < n; ++i) {
            uint32_t at = state & ~1u;
            uint8_t c = classes[p[i]];
            state = at < denseEnd ? dense[at + c] : sparseStep(at, c);
            if (state & 1) [[unlikely]] {
                for (uint32_t s = stateOf(state); s != kNone; s = outLink_[s])
                    for (uint32_t k = outBegin_[s]; k < outBegin_[s + 1]; ++k)
                        onMatch(outputs_[k], i);
            }
        }
        return state;
    }

  private:
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Edge {
        uint8_t cls;
        uint32_t to;
    };

    uint32_t stateOf(State code) const {
        uint32_t at = code & ~1u;
        return at < denseEnd_ ? at / stride_ : denseStates_ + (at - denseEnd_) / 2;
    }
    State sparseStep(uint32_t at, uint8_t c) const;

    std::array<uint8_t, 256> classes_{};
    uint32_t stride_ = 2;              // classes, rounded up to even
    uint32_t denseStates_ = 0;         // states 0 .. denseStates_-1 have full rows
    uint32_t denseEnd_ = 0;            // denseStates_ * stride_
    std::vector<uint32_t> dense_;      // full rows: codes
    std::vector<State> codes_;         // per state
    std::vector<uint32_t> fail_;       // per state
    std::vector<uint32_t> edgeBegin_;  // per state + 1, into edges_
    std::vector<Edge> edges_;
    std::vector<uint32_t> outBegin_;  // per state + 1, into outputs_
    std::vector<uint32_t> outputs_;   // patterns ending in a state
    std::vector<uint32_t> outLink_;   // nearest proper suffix state with outputs
};

}  // namespace qm
