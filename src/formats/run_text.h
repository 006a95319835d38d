#pragma once
// A paragraph's text as the runs that hold it: joined into one text for the
// matcher, and the matcher's edits spread back over the runs.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/text_edit.h"
#include "platform/result.h"

namespace qm {

// The bytes of one run, or a stand-in (a tab, a break) that is matched as
// text but never changed.
struct TextPiece {
    std::string text;
    bool editable = true;
};

std::string joinPieces(const std::vector<TextPiece>& pieces);

struct SpreadEdits {
    std::vector<std::string> texts;  // the new text of each piece
    uint64_t applied = 0;            // edits that went into some piece
};

// Applies edits made on the joined text. Each replacement goes into the
// editable piece that holds the edit's first editable byte (an insertion:
// the piece it lies in, else the one it ends); the edit's bytes in the other
// editable pieces are removed. An edit that covers no editable byte and has
// no piece to go into is left out. Fails for edits out of order, overlapping
// or past the text.
Result<SpreadEdits> spreadEdits(const std::vector<TextPiece>& pieces,
                                const std::vector<TextEdit>& edits);

}  // namespace qm
