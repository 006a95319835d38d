#pragma once
// Skips runs of bytes at which no row can start. The exact set is a 256-entry
// table; with SSE2 a few byte ranges covering the set are tested 16 bytes at a
// time, and only the candidates they let through are looked up.
#include <array>
#include <cstddef>
#include <cstdint>

namespace qm {

class StartFilter {
  public:
    StartFilter() = default;
    // starts[b]: some row may start at byte b.
    explicit StartFilter(const std::array<bool, 256>& starts);

    bool canStart(uint8_t b) const { return starts_[b]; }

    // The first index in [from, to) whose byte can start a row, or to.
    size_t next(const uint8_t* s, size_t from, size_t to) const;

  private:
    static constexpr int kMaxRanges = 4;
    std::array<bool, 256> starts_{};
    int ranges_ = 0;  // 0: the vector test is not worth it
    uint8_t low_[kMaxRanges]{};
    uint8_t span_[kMaxRanges]{};  // a range is low .. low + span
    bool any_ = false;
};

}  // namespace qm
