#include "system/allocator.h"

#if defined(CHIPDB_WITH_JEMALLOC)
#include <jemalloc/jemalloc.h>
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(CHIPDB_WITH_JEMALLOC)
// Read by jemalloc when the process starts. Pages freed whole go back to the
// system at once rather than after a delay of seconds: a command's peak is
// what it holds, not what it held a moment ago. MALLOC_CONF in the
// environment still overrides it. jemalloc's header declares the variable
// with default visibility: a definition the program hides is never seen.
const char* malloc_conf = "dirty_decay_ms:0,muzzy_decay_ms:0";
#endif

namespace chipdb {

void KeepFreedMemory() {
#if !defined(CHIPDB_WITH_JEMALLOC) && defined(__GLIBC__)
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, 256 << 20);
#endif
}

void MergeFreedBlocksAtOnce() {
#if !defined(CHIPDB_WITH_JEMALLOC) && defined(__GLIBC__)
  mallopt(M_MXFAST, 0);
#endif
}

}  // namespace chipdb
