#include "platform/system/freed_memory.h"

// Any C library header says which library it is; the test below needs one first.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void mapLargeBlocks() {
#if defined(__GLIBC__)
    // A fixed threshold: glibc otherwise raises it after each large free, and from then on
    // keeps pictures' worth of freed memory in the heap.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace platform
