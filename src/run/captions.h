#pragma once
// The texts of the statistics captions, each made in one place.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace qm {

// "Hits: N", a line break, and the text under it (the logging state, or "Done !").
std::string hitsCaption(int64_t hits, std::string_view below);
// "Scanned: N", a line break, and "<skippedWord>: N" (the transformer's own
// caption has the word as "Sipped").
std::string countsCaption(int64_t scanned, int64_t skipped,
                          std::string_view skippedWord = "Skipped");
// "N min N sec".
std::string elapsedCaption(const Elapsed& elapsed);

}  // namespace qm
