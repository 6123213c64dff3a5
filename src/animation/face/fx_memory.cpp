/*
 * Serves the facial-animation layer's allocations from fixed-size pools, or from the main heap
 * when no pool's band covers the size. The size alone picks the route, both on taking a block and
 * on giving it back, so nothing is stored in front of a block to tell where it came from. A pool
 * links its free blocks through their own leading bytes and takes another chunk when that list
 * runs empty. facefx_start hands the allocation functions to the layer as callbacks.
 */
#include "animation/face/fx_memory.h"

#include <cstring>

#include "animation/face/face.h"
#include "core/containers/u_hvector.h"
#include "core/log/log.h"
#include "core/memory/u_memory.h"

threading::spin_lock fx_lock;

namespace {

constexpr const char* fallback_tag = "FaceFXAllocator";
constexpr u32 fallback_alignment = 4;

// A pool of blocks of one size. Blocks need not be aligned for a pointer
// (12-byte blocks are not), so the free list's links are copied in and out.
class fx_pool {
public:
    // A block must be at least as large as a pointer, because a free block stores the link to the
    // next one inside itself.
    fx_pool(u32 block, u32 per_chunk) : m_block(block), m_per_chunk(per_chunk) {}

    void* allocate()
    {
        threading::scoped_lock<threading::spin_lock> hold(m_lock);
        // The refill runs under the lock taken above, so add_chunk must not lock again.
        if (!m_free && !add_chunk())
            return nullptr;
        unsigned char* taken = m_free;
        // The link is read out before the block is handed over, since the caller will overwrite
        // it.
        std::memcpy(&m_free, taken, sizeof m_free);
        return taken;
    }

    void release(void* p)
    {
        threading::scoped_lock<threading::spin_lock> hold(m_lock);
        std::memcpy(p, &m_free, sizeof m_free);
        m_free = static_cast<unsigned char*>(p);
    }

    u32 block() const { return m_block; }
    u32 chunks()
    {
        threading::scoped_lock<threading::spin_lock> hold(m_lock);
        return m_chunks.size();
    }

private:
    // With the lock held: a chunk whose blocks become the free list in
    // address order.
    bool add_chunk()
    {
        auto* chunk = static_cast<unsigned char*>(
            memory().main_realloc(nullptr, size_t(m_block) * m_per_chunk, 1, fallback_tag, true));
        if (!chunk) {
            rlog("! FX: no memory for a chunk of %u blocks of %u bytes", m_per_chunk, m_block);
            return false;
        }
        // A chunk that cannot be recorded goes back to the heap before any of its blocks has
        // entered the free list.
        if (!m_chunks.push_back(chunk)) {
            memory().main_realloc(chunk, 0, 1, fallback_tag);
            return false;
        }
        unsigned char* next = nullptr;
        // Linking from the last block down leaves the head at the chunk's start: with 12-byte
        // blocks the list runs 0, 12, 24 and so on to 12276, whose link is null.
        for (u32 i = m_per_chunk; i-- > 0;) {
            unsigned char* b = chunk + size_t(i) * m_block;
            std::memcpy(b, &next, sizeof next);
            next = b;
        }
        m_free = next;
        return true;
    }

    threading::spin_lock m_lock;
    unsigned char* m_free = nullptr;
    u_hvector<void*, 16> m_chunks;
    const u32 m_block;
    const u32 m_per_chunk;
};

struct fx_pools {
    fx_pool p8{8, 2048}, p12{12, 1024}, p16{16, 1024}, p32{32, 1024}, p56{56, 1024}, p64{64, 1024},
        p80{80, 512}, p96{96, 512}, p312{312, 512};
};

// Made on first use and never destroyed: actors released by other static
// objects at exit still return their blocks here.
fx_pools& pools()
{
    static fx_pools* made = new fx_pools;
    return *made;
}

// Sizes between the bands get no pool: 30 goes to the 32-byte pool, 20 to the heap, and 81 to the
// heap because the three largest pools take one exact size. Blocks are released by this same
// choice.
fx_pool* pool_for(unsigned size)
{
    fx_pools& p = pools();
    if (size >= 5 && size <= 8)
        return &p.p8;
    if (size >= 9 && size <= 12)
        return &p.p12;
    if (size >= 13 && size <= 16)
        return &p.p16;
    if (size >= 29 && size <= 32)
        return &p.p32;
    if (size >= 53 && size <= 56)
        return &p.p56;
    if (size >= 61 && size <= 64)
        return &p.p64;
    if (size == 80)
        return &p.p80;
    if (size == 96)
        return &p.p96;
    if (size == 312)
        return &p.p312;
    return nullptr;
}

} // namespace

void* fx_alloc(unsigned size)
{
    if (fx_pool* pool = pool_for(size))
        return pool->allocate();
    return memory().main_realloc(nullptr, size, fallback_alignment, fallback_tag, true);
}

void* fx_alloc_dbg(unsigned size, const char*)
{
    return fx_alloc(size);
}

void fx_free(void* p, unsigned size)
{
    if (!p)
        return;
    if (fx_pool* pool = pool_for(size))
        pool->release(p);
    else
        memory().main_realloc(p, 0, fallback_alignment, fallback_tag);
}

u32 fx_pool_block(unsigned size)
{
    const fx_pool* pool = pool_for(size);
    return pool ? pool->block() : 0;
}

u32 fx_pool_chunks(u32 block)
{
    // A request size is not enough here: 10 finds the 12-byte pool, but 10 is not its block size,
    // so the answer is 0.
    fx_pool* pool = pool_for(block);
    return pool && pool->block() == block ? pool->chunks() : 0;
}

bool facefx_start()
{
    if (face::started())
        return true;
    return face::startup({fx_alloc, fx_alloc_dbg, fx_free});
}

void facefx_init() {}

void facefx_destroy()
{
    if (face::started())
        face::shutdown();
}
