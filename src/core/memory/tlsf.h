#pragma once
// Two-level segregated-fit heap over a caller's block of memory.
//
// The memory manager carves its named pools ("uRender", the sound cache)
// and the string suballocator's regions out of large blocks with it. Every
// operation is O(1): free blocks sit in lists indexed by a first level (the
// power of two of their size) and a second level (one of 32 linear steps
// inside that power), and two bitmaps find the smallest fitting list with
// two bit scans. Each block carries a 16-byte header linking it to its
// physical predecessor, so a freed block merges with free neighbours at
// once and the heap never holds two adjacent free blocks.
//
// The heap's control structure lives at the start of the caller's block;
// the handle is that (16-byte aligned) start. Blocks are 16-byte aligned;
// larger alignments go through memalign.
//
// Threads: a heap takes no lock. Its owner serialises every call.

#include "core/types.h"

namespace tlsf {

struct heap;

// Natural alignment of every block, and the granularity of block sizes.
constexpr size_t alignment = 16;

// Makes a heap over [memory, memory + bytes). Returns null when the block is
// too small to hold the control structure and one block. The heap covers at
// most 4 GiB of the block; the rest is left unused.
heap* create(void* memory, size_t bytes);
// Ends the heap. The memory stays the caller's; the handle is dead after.
void destroy(heap* h);

// Null when no free block fits, or when bytes is 0.
void* malloc(heap* h, size_t bytes);
// As malloc, aligned to align (a power of two; smaller values than the
// natural alignment give a plain block).
void* memalign(heap* h, size_t align, size_t bytes);
// Null is allowed.
void free(heap* h, void* block);

// Usable bytes of a block returned by malloc or memalign: at least what was
// asked, rounded up to the alignment. 0 for null.
size_t block_size(const void* block);
// The largest request malloc is sure to serve right now. (A free block
// serves only requests up to the smallest size of its size class, so that
// the search stays two bit scans.) 0 when no block is free.
size_t largest_free(const heap* h);

// Walks the physical blocks and the free lists and checks every invariant.
// True when the heap is sound.
bool check(const heap* h);

} // namespace tlsf
