/*
 * Scans one chunk and a stretch beyond it, and answers from the records what the output and hit
 * counts were at a given position. Hits are recorded one by one in the head and the tail; those
 * between are only counted, in the totals taken at tailFrom. The queries combine both, which is
 * why they hold only for positions that knows accepts. meetingPoint uses them to find where two
 * neighbouring pieces can be joined.
 */
#include "core/chunk_piece.h"

#include <algorithm>

#include "platform/memory_streams.h"

namespace qm {
namespace {

// Reads and gathered output of a piece, in blocks that stay in the cache.
constexpr uint64_t kPieceBlock = uint64_t(256) << 10;

IoError shorterThanSaid() {
    return IoError{IoError::Kind::IoFailure, 0, "the file changed while it was read"};
}

// The first recorded hit at or after q.
std::vector<RecordedHit>::const_iterator firstFrom(const std::vector<RecordedHit>& hits,
                                                   uint64_t q) {
    // Needs the hits sorted by position: with hits at 10 and 20, q = 10 gives the first and q = 11
    // the second.
    return std::partition_point(hits.begin(), hits.end(),
                                [q](const RecordedHit& h) { return h.at < q; });
}

}  // namespace

bool Piece::knows(uint64_t q) const {
    return (q >= start && q <= headEnd) || (q >= tailFrom && q <= stop);
}

uint64_t Piece::coverEnd(uint64_t q) const {
    // A hit that begins at q doesn't cover it, so only the one before can. A hit at 10 that takes
    // 5 gives 15 for q = 12, and 0 for q = 10 or 15.
    const auto it = firstFrom(hits, q);
    if (it == hits.begin()) return 0;
    const uint64_t end = std::prev(it)->at + std::prev(it)->taken;
    return end > q ? end : 0;
}

uint64_t Piece::outputAt(uint64_t q) const {
    const auto it = firstFrom(hits, q);
    // Hits before the tail that are not recorded all end before it.
    if (q >= tailFrom && (it == hits.begin() || std::prev(it)->at < tailFrom))
        return outAtTail + (q - tailFrom);
    if (it == hits.begin()) return q - start;
    const RecordedHit& h = *std::prev(it);
    // Bytes after a hit are copied one for one: a hit at 10 taking 3 with outEnd 15 puts position
    // 20 at 15 + 7 = 22.
    return h.outEnd + (q - (h.at + h.taken));
}

uint64_t Piece::hitsBefore(uint64_t q) const {
    const auto it = firstFrom(hits, q);
    if (q < tailFrom) return uint64_t(it - hits.begin());
    // hitsAtTail already includes the head's recorded hits, so only records from tailFrom on are
    // added.
    return hitsAtTail + uint64_t(it - firstFrom(hits, tailFrom));
}

void Piece::addRowHits(uint64_t from, uint64_t to, std::vector<uint64_t>& counts) const {
    auto addRecorded = [&](uint64_t a, uint64_t b, uint64_t sign) {
        for (auto it = firstFrom(hits, a); it != hits.end() && it->at < b; ++it)
            counts[it->row] += sign;  // (unsigned: adding -1 takes one away)
    };
    // With both ends on one side the records suffice. When to equals tailFrom the totals are
    // needed, as the middle's hits are in no record. With 7 hits before the tail, 3 of them before
    // from, and 2 tail hits before to, the sum is 7 - 3 + 2 = 6.
    if (from >= tailFrom || to < tailFrom) {
        addRecorded(from, to, 1);
        return;
    }
    // The hits before the tail are counted, those of the head also recorded.
    for (size_t r = 0; r < rowHitsAtTail.size() && r < counts.size(); ++r)
        counts[r] += rowHitsAtTail[r];
    addRecorded(start, from, ~uint64_t(0));
    addRecorded(tailFrom, to, 1);
}

Piece scanPiece(const Engine::Impl& e, const ChunkReader& open, uint64_t start, uint64_t end,
                uint64_t window, uint64_t size, ScanMonitor& monitor, std::string buffer) {
    Piece p;
    p.start = start;
    p.headEnd = start + window;
    p.output = std::move(buffer);
    p.output.clear();
    auto finish = [&](const Scanner& scan, ScanStatus status) {
        p.stop = scan.position();
        p.ended = scan.ended();
        p.status = status;
        if (status == ScanStatus::ReadFailed || status == ScanStatus::WriteFailed)
            p.error = scan.result(status).error;
        // An input that ends early would otherwise pass as a complete but shorter piece.
        if (status == ScanStatus::Completed && p.ended && p.stop < size) {
            p.status = ScanStatus::ReadFailed;
            p.error = shorterThanSaid();
        }
        return std::move(p);
    };

    auto in = open(start);
    if (!in) {
        p.status = ScanStatus::ReadFailed;
        p.error = in.error();
        return p;
    }
    const bool last = end == UINT64_MAX;
    // The last chunk is kept apart because end + window would wrap round.
    const uint64_t overrun = last ? UINT64_MAX : end + window;
    const uint64_t reach = last ? std::max(size, start) - start : overrun - start;
    if (p.output.capacity() < reach && reach < (uint64_t(1) << 30)) p.output.reserve(reach);
    StringOutput out(p.output);
    Scanner scan(e, **in, out, monitor, start, std::min<uint64_t>(reach + e.need, kPieceBlock));
    if (!last) scan.limitReads(overrun + e.need + 64);

    scan.record(&p.hits, p.headEnd);
    ScanStatus status = scan.advance(end);
    // Can lie past end, when a hit runs over it. These totals must be taken before the second
    // advance adds the tail's hits.
    p.tailFrom = scan.position();
    p.outAtTail = scan.outputSize();
    p.hitsAtTail = scan.hits();
    p.rowHitsAtTail = scan.takeRowHits();
    if (status == ScanStatus::Completed && !last && !scan.ended()) {
        scan.record(&p.hits, UINT64_MAX);
        status = scan.advance(overrun);
    }
    if (status == ScanStatus::Completed) status = scan.flush();
    return finish(scan, status);
}

std::optional<uint64_t> meetingPoint(const Piece& a, uint64_t from, const Piece& b) {
    // a visits nothing between its chunk's end (b's start) and its tail.
    uint64_t q = std::max({from, a.tailFrom, b.start});
    // Each step moves q forward to the end of a hit, so the loop ends. From q = 102, with a's hit
    // over 100 to 108 and b's over 104 to 112, q goes to 108, then 112, where both scans stand.
    for (;;) {
        if (!a.knows(q) || !b.knows(q)) return std::nullopt;
        if (const uint64_t e = a.coverEnd(q)) {
            q = e;
        } else if (const uint64_t e2 = b.coverEnd(q)) {
            q = e2;
        } else {
            return q;
        }
    }
}

}  // namespace qm
