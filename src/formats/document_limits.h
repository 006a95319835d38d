#pragma once
// What a document may ask of memory before it is refused as a zip bomb.
#include <cstdint>

namespace qm {

struct DocumentLimits {
    // Bytes all members together inflate to, by their directory entries.
    uint64_t maxInflatedTotal = uint64_t(1) << 30;
    // Inflated bytes per compressed byte of one member ...
    uint64_t maxRatio = 100;
    // ... for members that inflate to more than this; a small part of
    // repeated markup may well pack tighter.
    uint64_t ratioExemptBytes = uint64_t(1) << 20;
    // Elements nested deeper than this in a part refuse the document.
    uint32_t maxXmlDepth = 256;
};

}  // namespace qm
