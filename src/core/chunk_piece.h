#pragma once
// One chunk of a chunked scan: scanned from the chunk's first byte as if the
// scan had reached it, on past the chunk's end, with the hits that joining it
// to its neighbours needs. A scan from s visits every position from s on except
// those inside its hits, so two scans visit the same positions, and write the
// same output, from the first position both visit. Not for use outside core/.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/scanner.h"

namespace qm {

struct Piece {
    uint64_t start = 0;     // the scan began here
    uint64_t headEnd = 0;   // every hit before this is recorded (the head)
    uint64_t tailFrom = 0;  // the first position visited at or after the chunk's end;
                            // every hit from here on is recorded (the tail)
    uint64_t outAtTail = 0, hitsAtTail = 0;  // output bytes and hits before tailFrom
    uint64_t stop = 0;                       // where the scan stopped (visited)
    bool ended = false;                      // the input ended at stop
    std::vector<RecordedHit> hits;           // by position
    std::vector<uint64_t> rowHitsAtTail;     // per row: the hits before tailFrom
    std::string output;                      // from start to stop
    ScanStatus status = ScanStatus::Completed;
    IoError error;

    // Whether the records tell all about position q: whether it is visited,
    // and then the output and hits before it.
    bool knows(uint64_t q) const;
    // The end of the recorded hit that holds q inside it (a position after its
    // first), or 0 when none does.
    uint64_t coverEnd(uint64_t q) const;
    // Output bytes and hits before visited position q, one the piece knows.
    uint64_t outputAt(uint64_t q) const;
    uint64_t hitsBefore(uint64_t q) const;
    // Adds the hits from visited position from up to visited position to, by
    // row, to counts (one per row), as hitsBefore(to) - hitsBefore(from) counts them.
    void addRowHits(uint64_t from, uint64_t to, std::vector<uint64_t>& counts) const;
};

// Scans the chunk [start, end) of the input (end UINT64_MAX: to the input's
// end) into a piece: the head is `window` bytes long, and after the chunk's
// end the scan runs on to its first position at or after end + window. size is
// the input's size: an input that ends sooner fails the piece. buffer is
// reused for the output.
Piece scanPiece(const Engine::Impl& e, const ChunkReader& open, uint64_t start, uint64_t end,
                uint64_t window, uint64_t size, ScanMonitor& monitor, std::string buffer = {});

// The first position from `from` on that both a and the following piece b
// visit, when their records tell; a's scan must visit `from`.
std::optional<uint64_t> meetingPoint(const Piece& a, uint64_t from, const Piece& b);

}  // namespace qm
