#pragma once
// Generated tables and inputs for comparing the engine with the oracle.
// Alphabets are small so that matches, wildcards, zero bytes and line ends are
// dense.
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include <memory>

#include "core/engine.h"
#include "core/replacement_table.h"

namespace qm::testing {

inline constexpr std::string_view kTextBytes{"ab_\r\n\0c", 7};
inline constexpr std::string_view kInputBytes{"ab_\r\n\0cx", 8};
inline constexpr std::string_view kRightBytes{"xy_\0", 4};

// The engine of rows with wildcard joker ('_', a byte the generated texts
// hold).
std::shared_ptr<const Engine> engineFor(const ReplacementRows& rows, uint8_t joker = '_',
                                        EngineOptions options = {});
// About 1.3 MB with short hits everywhere and a few hits of 30,000 bytes, and
// the rows that hit there.
std::string busyInput();
extern const ReplacementRows kBusyRows;

// Bytes as text for failure messages: \r, \n and \xNN for the rest.
std::string printable(std::string_view bytes);
// A case in one line: the wildcard, the rows and the start of the input.
std::string describe(const ReplacementRows& rows, uint8_t joker, std::string_view input);

class Generator {
  public:
    explicit Generator(uint32_t seed) : rng_(seed) {}

    int below(int n) { return int(rng_() % uint32_t(n)); }
    bool chance(int percent) { return below(100) < percent; }

    std::string text(std::string_view alphabet, int minLen, int maxLen);
    // One to eight rows: empty, repeated, sharing prefixes, with the tail also
    // before the wildcard, with line breaks and wildcards anywhere.
    ReplacementRows rows(uint8_t joker);
    // Flags that disagree with the texts, set directly now and then.
    void disturbFlags(ReplacementTable& table, const ReplacementRows& rows, uint8_t joker);
    // Members that disagree with each other, as only a hand-made table has them.
    void perturb(ReplacementTable& table);
    // Pieces of left texts with bytes between them, cut anywhere; or noise.
    std::string input(const ReplacementTable& table);

    // Rows as a list of names has them, for the fingerprint filter: up to
    // `count` rows starting with many different bytes, short ones (one to
    // five bytes) next to long ones, groups that share their first three,
    // four or eight bytes (some larger than any one list of the index),
    // duplicates, and now and then a wildcard row (joker not 0).
    ReplacementRows nameLikeRows(uint8_t joker, int count);
    // About size bytes: the rows' texts whole and cut short, with words and
    // line ends between them.
    std::string nameLikeInput(const ReplacementRows& rows, size_t size);

    std::mt19937& rng() { return rng_; }

  private:
    std::mt19937 rng_;
};

}  // namespace qm::testing
