#pragma once
// The process-wide memory manager.
//
// Every allocation of the engine goes through u_memory, reached through
// memory(): the main heap (main_realloc), up to six named pools carved out
// of large blocks by our two-level segregated-fit heap (pool_*), and the
// suballocator of equal-sized regions that holds interned string nodes.
//
// Threads: the main heap may be used from any thread (the system allocator
// locks itself). Pools and suballocators take no lock: each user serialises
// its own pool.
//
// Failures return null; the manager logs nothing and never stops the process.

#include "core/types.h"

class u_memory {
public:
    // Size 0 frees the pointer (null is allowed) and returns null; a null
    // pointer allocates; otherwise the block is resized. Alignment, tag and
    // may_fail are accepted for the callers' documentation: every block has
    // the system heap's natural 16-byte alignment.
    void* main_realloc(void* pointer, size_t size, u32 alignment, const char* tag,
                       bool may_fail = false);
    size_t mblock_size(const void* pointer, u32 unused = 0) const;
};

// Creates the manager on first use.
u_memory& memory();
