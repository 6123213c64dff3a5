#pragma once
// The process-wide memory manager.
//
// Every allocation of the engine goes through u_memory, reached through
// memory(): the main heap (main_realloc), up to six named pools carved out
// of large blocks by our two-level segregated-fit heap (pool_*), and, in
// suballocator.h, the suballocator of equal-sized regions that holds
// interned string nodes. The first call of memory() also makes the two
// shared tables of the core, g_string_container and
// g_shared_memory_container (str_shared.h), so they exist from the first
// allocation on.
//
// Threads: the main heap may be used from any thread (the system allocator
// locks itself). Creating and destroying pools may happen on any thread. A
// pool itself takes no lock: each user serialises the calls on its own pool
// (the renderer holds a spin lock around each call on "uRender").
//
// Failures return null; the manager logs nothing and never stops the process.

#include "core/memory/tlsf.h"
#include "core/threading/mutex.h"
#include "core/types.h"

class u_memory {
public:
    static constexpr u16 max_pools = 6;

    // Size 0 frees the pointer (null is allowed) and returns null; a null
    // pointer allocates; otherwise the block is resized and its contents
    // kept. Alignments up to 16 are the system heap's natural alignment;
    // larger ones are honoured. Tag and may_fail are for the callers'
    // documentation only.
    void* main_realloc(void* pointer, size_t size, u32 alignment, const char* tag,
                       bool may_fail = false);
    // A zero-filled main-heap block of the natural alignment (16), freed
    // through main_realloc. A large block comes from the system as untouched
    // pages that read as zeros: only the pages written later cost memory.
    void* main_zeroed(size_t size, const char* tag, bool may_fail = false);
    // Usable bytes of a main-heap block; 0 for null.
    size_t mblock_size(const void* pointer, u32 unused = 0) const;
    // Hands the whole free pages of every system-heap arena back to the
    // system. The system heap keeps what a thread freed in that thread's
    // arena, where other threads do not reuse it: a thread ending a large
    // passing job (the start-up videos' decoder and OpenGL context) calls
    // this so the memory does not stay resident beside what comes next.
    void give_back_free_pages();

    // Makes a pool of size bytes over memory, or over a new system block when
    // memory is null. A given block passes to the pool once it is made:
    // pool_destroy frees it with the system heap, so it must come from
    // main_realloc. The name is kept, not copied. Returns the pool's handle,
    // or null (a given block then stays the caller's) when six pools exist
    // or the block is too small.
    tlsf::heap* pool_create(const char* name, size_t size, void* memory);
    // Frees the pool and its block. An unknown handle changes nothing.
    void pool_destroy(tlsf::heap* pool);
    // As main_realloc, within a pool. A block asked to shrink is returned
    // unchanged; a larger (or equal) size moves it to a new block. When the
    // pool cannot serve, null is returned and the old block stays valid.
    void* pool_realloc(tlsf::heap* pool, void* pointer, size_t size, u32 alignment,
                       const char* tag, bool may_fail = false);
    size_t pool_block_size(const void* pointer) const;
    bool pool_validate(const tlsf::heap* pool) const;
    u16 pool_count() const;
    // The first pool's block and size, or null and 0 without pools.
    void _heap(void*& memory, size_t& size) const;

    // The statistics and compaction requests of the tools: each collects the
    // unreferenced nodes of the shared string and block tables.
    void _compact(int);
    void _dump_prepare();
    void _dump();
    void _loss();
    void _state_diff(unsigned);
    u32 _state_pointer();  // 0xFFFFFFFF

    // The system heap keeps its own accounts: these report nothing.
    void mblock_lock() {}
    void mblock_unlock() {}
    void _stats(bool, bool) {}
    void log_usage(bool) {}
    u32 _usage(unsigned*, unsigned*) { return 0; }

private:
    struct pool_record {
        const char* name;
        tlsf::heap* heap;
        void* memory;
        u64 size;
    };

    void collect_shared_tables();

    pool_record m_pools[max_pools] = {};
    u16 m_pool_count = 0;
    // Guards the pool table only, so that the renderer and the sound cache
    // may make their pools from different threads.
    mutable threading::spin_lock m_pools_lock;
};

// The manager; the first call also makes the shared string and block tables.
u_memory& memory();
// Only constructs the manager and publishes it in memory_inst.
u_memory& memory_init();
extern u_memory* memory_inst;

// Base of objects whose deletion returns their block to the system heap.
struct _constructable {
    virtual ~_constructable() = default;
};
