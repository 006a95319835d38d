/*
 * Maps edits on a joined text back to the pieces it was joined from. spreadEdits lays the pieces
 * end to end, cuts each edit into operations local to one piece, then rebuilds every piece in a
 * single pass. That pass relies on the order checkEdits enforces.
 */
#include "formats/run_text.h"

#include <algorithm>

#include "formats/document_error.h"

namespace qm {

namespace {

// A change to one piece, at a byte of its own text.
struct PieceOp {
    uint64_t at = 0;
    uint64_t remove = 0;
    // Points into the caller's edit; null means the bytes are just removed.
    const std::string* insert = nullptr;
};

Status checkEdits(const std::vector<TextEdit>& edits, uint64_t textSize) {
    uint64_t end = 0;
    for (const TextEdit& e : edits) {
        if (e.offset < end) return documentError("the matcher gave edits out of order");
        // Subtracting keeps a huge length from wrapping around, and the first test guards the
        // subtraction. An insertion exactly at the end of the text is allowed.
        if (e.offset > textSize || e.length > textSize - e.offset)
            return documentError("the matcher gave an edit past the end of the text");
        end = e.offset + e.length;
    }
    return {};
}

}  // namespace

// Pieces that can't be edited are included, so offsets in this text agree with the starts
// spreadEdits computes.
std::string joinPieces(const std::vector<TextPiece>& pieces) {
    std::string all;
    for (const TextPiece& p : pieces) all += p.text;
    return all;
}

Result<SpreadEdits> spreadEdits(const std::vector<TextPiece>& pieces,
                                const std::vector<TextEdit>& edits) {
    std::vector<uint64_t> starts;  // each piece's first byte in the joined text
    uint64_t size = 0;
    for (const TextPiece& p : pieces) {
        starts.push_back(size);
        size += p.text.size();
    }
    if (Status ok = checkEdits(edits, size); !ok) return ok.error();

    std::vector<std::vector<PieceOp>> ops(pieces.size());
    SpreadEdits out;
    for (const TextEdit& e : edits) {
        const uint64_t a = e.offset, b = e.offset + e.length;
        // The first piece that ends after a (an insertion at a piece's end
        // looks one further back).
        size_t i = std::upper_bound(starts.begin(), starts.end(), a) - starts.begin();
        i = i == 0 ? 0 : i - 1;
        bool placed = false;
        if (a == b) {
            // Between "ab" and "cd", an insertion at 2 goes to the start of "cd"; if the second
            // piece is a tab, it goes to the end of "ab".
            for (size_t k = i + 1; k-- > 0;) {  // the piece holding a, else ones ending at a
                const uint64_t end = starts[k] + pieces[k].text.size();
                if (end < a) break;
                if (pieces[k].editable && !pieces[k].text.empty()) {
                    ops[k].push_back({a - starts[k], 0, &e.text});
                    placed = true;
                    break;
                }
                if (starts[k] < a) break;
            }
        } else {
            for (size_t k = i; k < pieces.size() && starts[k] < b; ++k) {
                const uint64_t end = starts[k] + pieces[k].text.size();
                if (!pieces[k].editable || end <= a) continue;
                const uint64_t from = std::max(a, starts[k]), to = std::min(b, end);
                // Only the first operation carries the new text. With "Hel", "lo", "!", replacing
                // bytes 1 to 5 with "i" gives "Hi", "", "!".
                ops[k].push_back({from - starts[k], to - from, placed ? nullptr : &e.text});
                placed = true;
            }
        }
        if (placed) ++out.applied;
    }

    out.texts.reserve(pieces.size());
    for (size_t k = 0; k < pieces.size(); ++k) {
        const std::string& old = pieces[k].text;
        if (ops[k].empty()) {
            out.texts.push_back(old);
            continue;
        }
        std::string now;
        uint64_t at = 0;
        for (const PieceOp& op : ops[k]) {
            // Operations within a piece ascend without overlap, so op.at is never below at.
            now.append(old, at, op.at - at);
            if (op.insert) now += *op.insert;
            at = op.at + op.remove;
        }
        // Keeps what follows the last operation.
        now.append(old, at);
        out.texts.push_back(std::move(now));
    }
    return out;
}

}  // namespace qm
