#pragma once

// The memory allocator of the tool's process, which the library loaded into
// it allocates from as well.
//
// Where the build links jemalloc (see the tool's build file), the process
// runs on it: the commands that load, walk and release managers in turn make
// and free tens of millions of small blocks, and the C library's allocator
// keeps its freed memory in size-sorted lists that grow with the heap, so
// that such a command slows down the larger the database is. jemalloc keeps
// blocks of one size class together, and its cost per block does not grow
// with the heap. The calls below tune the C library's allocator where the
// process runs on that one, and do nothing where it runs on jemalloc.

namespace chipdb {

// For walks that load and destroy managers in turn: each manager is made of
// a great many small blocks and is freed whole, and handing that memory back
// to the system each time, only to ask for it again for the next manager,
// makes the allocator sort and merge the freed blocks over and over. Freed
// memory is kept for the process instead (the peak stays what it was).
void KeepFreedMemory();

// For a walk that frees each chip item's many small blocks as it goes: small
// freed blocks are merged with their neighbours when they are freed, instead
// of being set aside for a later sweep over all of them, which each large
// request then starts. The peak stays what it was.
void MergeFreedBlocksAtOnce();

}  // namespace chipdb
