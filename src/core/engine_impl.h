#pragma once
// The compiled engine's insides, shared by the files of core/ that scan with it
// (the plain and the chunked scan). Not for use outside core/.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/general_rows.h"
#include "core/literal_trie.h"
#include "core/start_filter.h"

namespace qm {

struct Engine::Impl {
    EngineOptions options;
    GeneralContext context;
    LiteralTrie trie;
    std::vector<std::string> literalRight;  // by row; a literal row's right text, wildcards dropped
    std::vector<GeneralRow> general;        // in row order
    LiteralTrie generalIndex;               // the general rows (by index) by their prefixes
    StartFilter filter;
    size_t need = 1;  // bytes from a position that must be at hand (or the end of the input)
    // Zeros written after the end of the input. An attempt stops at the first
    // zero; a trie walk may read up to its longest text + kSlack.
    size_t pad = 64;
    // The most output a hit can write per input byte it takes (at least 1): a
    // bound on how much larger than its input any stretch of output can be.
    uint64_t growth = 1;
};

}  // namespace qm
