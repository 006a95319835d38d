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

    std::mt19937& rng() { return rng_; }

  private:
    std::mt19937 rng_;
};

}  // namespace qm::testing
