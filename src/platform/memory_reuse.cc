#include "platform/memory_reuse.h"

#include <cstdlib>  // tells whether this is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qm {

void keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // Buffers come from the heap, not from maps of their own, and up to 8 MB
    // freed at its top stays there; the memory a run holds at once is bounded
    // by its own budgets, so the peak stays where it was.
    mallopt(M_MMAP_THRESHOLD, 8 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
    mallopt(M_TOP_PAD, 4 << 20);
#endif
}

}  // namespace qm
