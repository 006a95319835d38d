#pragma once
// The compiled engine's insides, shared by the files of core/ that scan with it
// (the plain and the chunked scan). Not for use outside core/.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/fingerprint_filter.h"
#include "core/fingerprint_index.h"
#include "core/general_rows.h"
#include "core/literal_trie.h"
#include "core/prefix_automaton.h"
#include "core/start_filter.h"

namespace qm {

struct DeepTables;

struct Engine::Impl {
    EngineOptions options;
    size_t rowCount = 0;  // the table's N_Replacements: the size of the per-row hit counts
    GeneralContext context;
    LiteralTrie trie;
    std::vector<std::string> literalRight;  // by row; a literal row's right text, wildcards dropped
    std::vector<GeneralRow> general;        // in row order
    LiteralTrie generalIndex;               // the general rows (by index) by their prefixes
    // Where a literal row or a general row's key may start, and the literal
    // row that starts at a position (the trie above has the same rows, for
    // the deep way and where many rows begin alike).
    FingerprintFilter filter;
    FingerprintIndex index;
    StartFilter generalStarts;  // where a general row's key may start

    uint32_t deepDepth = 0;  // the longest literal text, key or tail (0: none, no deep way)

    // The deep way's tables, built by the first scan that takes it (asking
    // stop now and then) while other scans go the plain way; nullptr while they
    // are not there: built by another scan, or the build was stopped.
    const DeepTables* deepTables(const std::function<bool()>& stop) const;

    size_t need = 1;  // bytes from a position that must be at hand (or the end of the input)
    // Zeros written after the end of the input. An attempt stops at the first
    // zero; a trie walk may read up to its longest text + kSlack.
    size_t pad = 64;
    // The most output a hit can write per input byte it takes (at least 1): a
    // bound on how much larger than its input any stretch of output can be.
    uint64_t growth = 1;

  private:
    mutable std::mutex deepMutex_;
    mutable bool deepBuilding_ = false;  // under deepMutex_
    mutable std::unique_ptr<DeepTables> deep_;
    mutable std::atomic<const DeepTables*> deepReady_{nullptr};
};

// Every literal text, key and tail in one automaton, and what its terminals
// stand for.
struct DeepTables {
    PrefixAutomaton automaton;           // failed(): too many bytes; no deep way then
    std::vector<uint32_t> pathRow;       // per terminal: the lowest literal row at or above it
    std::vector<uint32_t> pathLength;    // and its length
    std::vector<uint32_t> keyTerminal;   // per general row: where its key ends
    std::vector<uint32_t> tailTerminal;  // per general row: where its tail ends, or kNone
    std::vector<uint32_t> slotFrom;  // per row r (and one more): the first general row from r on
};

}  // namespace qm
