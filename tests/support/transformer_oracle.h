#pragma once
// A straight transcription of the byte-wise transformation, position by
// position and row by row, over a whole input in memory. Slow on purpose: the
// fast engine is compared with it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine.h"
#include "core/replacement_table.h"

namespace qm::testing {

struct OracleResult {
    std::string output;
    uint64_t hits = 0;
    std::vector<uint64_t> rowHits;          // per row (empty in hand-made results)
    std::vector<Replacement> replacements;  // every hit, in order (likewise)
};

OracleResult oracleTransform(const ReplacementTable& table, uint8_t joker, std::string_view input);

}  // namespace qm::testing
