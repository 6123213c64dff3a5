/*
 * Serves the renderer's arrays from one pool and falls back to the main heap, under a single spin
 * lock. The record is filled in by a function-local static on the first call of rmem_storage, and
 * the address range stored there decides at each free which heap gets the block back.
 */
#include "uRender/rmem_alloc.h"

#include "core/memory/u_memory.h"

namespace {

constexpr size_t pool_size = 0x80000;

// Constant-initialised and trivially destructible, so that it outlives every
// static object whose destructor frees a renderer array.
constinit rmem_record g_record;

// Makes the pool on first use of rmem_storage() and destroys it at exit.
struct rmem_constructor {
    rmem_constructor()
    {
        tlsf::heap* pool = memory().pool_create("uRender", pool_size, nullptr);
        // Without a pool the record stays empty: every allocation goes to the main heap, and with
        // begin and end both null every free does too.
        if (!pool)
            return;
        threading::scoped_lock<threading::spin_lock> guard(g_record.lock);
        g_record.pool = pool;
        g_record.begin = reinterpret_cast<const char*>(pool);
        g_record.end = g_record.begin + pool_size;
    }
    ~rmem_constructor()
    {
        threading::scoped_lock<threading::spin_lock> guard(g_record.lock);
        memory().pool_destroy(g_record.pool);
        g_record.pool = nullptr;
    }
};

} // namespace

rmem_record& rmem_storage()
{
    static rmem_constructor constructor;
    return g_record;
}

void* rmem_allocate(size_t bytes, u32 alignment)
{
    rmem_record& record = rmem_storage();
    threading::scoped_lock<threading::spin_lock> guard(record.lock);
    void* block = record.pool ? memory().pool_realloc(record.pool, nullptr, bytes, alignment, "rmem", true) : nullptr;
    return block ? block : memory().main_realloc(nullptr, bytes, alignment, "rmem", true);
}

void rmem_free(void* block)
{
    if (!block)
        return;
    rmem_record& record = rmem_storage();
    const char* address = static_cast<const char*>(block);
    threading::scoped_lock<threading::spin_lock> guard(record.lock);
    // An address inside the range with no pool left matches neither branch, which is how a late
    // free is ignored.
    if (address < record.begin || address >= record.end)
        memory().main_realloc(block, 0, 16, "rmem");
    else if (record.pool)
        memory().pool_realloc(record.pool, block, 0, 16, "rmem");
}
