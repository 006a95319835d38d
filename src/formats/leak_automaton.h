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
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class LeakAutomaton {
  public:
    // A state's code; its lowest bit says that some pattern ends in it. The
    // code of a state with a full row is where its row begins (one further
    // for a state with patterns), so a step is one look-up with no masking.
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
        for (size_t i = 0; i < n; ++i) {
            state = step(state, p[i]);
            if (state & 1) [[unlikely]]
                matches(state, [&](uint32_t pattern) { onMatch(pattern, i); });
        }
        return state;
    }

    // As run, but four cursors go over four parts of the bytes side by side,
    // each beginning `warmUp` bytes before its part (p[-warmUp] and on must be
    // readable, or back to p[-before] when there is less before p) so that
    // every match ending in its part is seen. Findings come in no particular
    // order. With warmUp at least the longest pattern less one, the state
    // returned is the one run would return.
    template <class F>
    State runSideBySide(State state, const uint8_t* p, size_t n, size_t warmUp, size_t before,
                        F&& onMatch) const {
        constexpr size_t kCursors = 4;
        if (n < kCursors * (warmUp + 256)) return run(state, p, n, onMatch);
        const size_t part = n / kCursors;
        State st[kCursors];
        ptrdiff_t at[kCursors], from[kCursors], end[kCursors];
        for (size_t k = 0; k < kCursors; ++k) {
            from[k] = ptrdiff_t(k * part);
            end[k] = k + 1 == kCursors ? ptrdiff_t(n) : ptrdiff_t((k + 1) * part);
            at[k] = k == 0 ? 0 : from[k] - ptrdiff_t(std::min(warmUp, k * part + before));
            st[k] = k == 0 ? state : start();
        }
        auto report = [&](size_t k) {
            if (at[k] >= from[k])
                matches(st[k], [&](uint32_t pattern) { onMatch(pattern, size_t(at[k])); });
        };
        // Side by side while every cursor has bytes left; the full rows'
        // look-ups are the common case and are kept in registers.
        ptrdiff_t common = end[0] - at[0];
        for (size_t k = 1; k < kCursors; ++k) common = std::min(common, end[k] - at[k]);
        const uint32_t* dense = dense_.data();
        const uint8_t* classes = classes_.data();
        const uint32_t denseEnd = denseEnd_;
        const uint8_t *p0 = p + at[0], *p1 = p + at[1], *p2 = p + at[2], *p3 = p + at[3];
        State s0 = st[0], s1 = st[1], s2 = st[2], s3 = st[3];
        auto next = [&](State s, uint8_t b) {
            return s < denseEnd ? dense[s + classes[b]] : sparseStep(s & ~1u, classes[b]);
        };
        for (ptrdiff_t j = 0; j < common; ++j) {
            s0 = next(s0, p0[j]);
            s1 = next(s1, p1[j]);
            s2 = next(s2, p2[j]);
            s3 = next(s3, p3[j]);
            if ((s0 | s1 | s2 | s3) & 1) [[unlikely]] {
                st[0] = s0, st[1] = s1, st[2] = s2, st[3] = s3;
                for (size_t k = 0; k < kCursors; ++k) {
                    at[k] += j;
                    if (st[k] & 1) report(k);
                    at[k] -= j;
                }
            }
        }
        st[0] = s0, st[1] = s1, st[2] = s2, st[3] = s3;
        for (size_t k = 0; k < kCursors; ++k) at[k] += common;
        for (size_t k = 0; k < kCursors; ++k)
            for (; at[k] < end[k]; ++at[k]) {
                st[k] = step(st[k], p[at[k]]);
                if (st[k] & 1) [[unlikely]]
                    report(k);
            }
        return st[kCursors - 1];
    }

  private:
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Edge {
        uint8_t cls;
        uint32_t to;
    };

    State step(State state, uint8_t byte) const {
        uint8_t c = classes_[byte];
        return state < denseEnd_ ? dense_[state + c] : sparseStep(state & ~1u, c);
    }
    // Calls f(pattern) for every pattern that ends in state.
    template <class F>
    void matches(State state, F&& f) const {
        for (uint32_t s = stateOf(state); s != kNone; s = outLink_[s])
            for (uint32_t k = outBegin_[s]; k < outBegin_[s + 1]; ++k) f(outputs_[k]);
    }
    uint32_t stateOf(State code) const {
        uint32_t at = code & ~1u;
        return at < denseEnd_ ? at / stride_ : denseStates_ + (at - denseEnd_) / 2;
    }
    State sparseStep(uint32_t at, uint8_t c) const;

    std::array<uint8_t, 256> classes_{};
    uint32_t stride_ = 2;              // classes and one, rounded up to even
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
