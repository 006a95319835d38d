#include "run/captions.h"

namespace qm {

std::string hitsCaption(int64_t hits, std::string_view below) {
    return "Hits: " + std::to_string(hits) + "\r\n" + std::string(below);
}

std::string countsCaption(int64_t scanned, int64_t skipped, std::string_view skippedWord) {
    return "Scanned: " + std::to_string(scanned) + "\r\n" + std::string(skippedWord) + ": " +
           std::to_string(skipped);
}

std::string elapsedCaption(const Elapsed& elapsed) {
    return std::to_string(elapsed.minutes) + " min " + std::to_string(elapsed.seconds) + " sec";
}

}  // namespace qm
