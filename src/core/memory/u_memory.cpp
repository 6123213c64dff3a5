#include "core/memory/u_memory.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

#include "core/strings/str_shared.h"

u_memory* memory_inst = nullptr;

namespace {

// What the system heap guarantees without being asked.
constexpr u32 natural_alignment = 16;

// glibc gives a block of 128 KiB or more a mapping of its own, returned to
// the system at its free, but raises that threshold to the size of each
// such block freed, up to 32 MiB: after the start-up video's frames and a
// level's load buffers, blocks of megabytes (render targets, staging
// copies) come from the heaps instead, and one freed there stays resident
// between live ones until the heap's top is free. A fixed threshold keeps
// large blocks in mappings of their own: some 5 to 20 MiB of the demo's
// peak, which varied with the threads' timing. At 1 MiB rather than glibc's
// 128 KiB: the start-up's hundreds of smaller passing blocks (file and
// compiler buffers) stay in the heaps, whose reuse the start-up time needs,
// and the peak is the same. The frames make about five mappings a second.
constexpr int own_mapping_from = 1024 * 1024;

// calloc clears a block that the heap reuses: a zeroed block of hundreds of
// KiB taken from freed memory was resident whole before anything was
// written into it (a particle system's arrays at their full capacity, a
// fluid's slots). From this size a zeroed block is asked at least at the
// own-mapping size, so it comes as fresh system pages: the rest of the
// mapping costs address space only.
constexpr size_t untouched_zeroed_from = 64 * 1024;

void* aligned_allocate(size_t size, u32 alignment)
{
    void* block = nullptr;
    return posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

// realloc keeps only the natural alignment, so an over-aligned block always
// moves by hand. When no block can be had the old one stays valid.
void* aligned_resize(void* pointer, size_t size, u32 alignment)
{
    void* aligned = aligned_allocate(size, alignment);
    if (!aligned)
        return nullptr;
    std::memcpy(aligned, pointer, std::min(malloc_usable_size(pointer), size));
    std::free(pointer);
    return aligned;
}

} // namespace

void* u_memory::main_realloc(void* pointer, size_t size, u32 alignment, const char*, bool)
{
    if (size == 0) {
        std::free(pointer);
        return nullptr;
    }
    if (alignment <= natural_alignment)
        return pointer ? std::realloc(pointer, size) : std::malloc(size);
    return pointer ? aligned_resize(pointer, size, alignment) : aligned_allocate(size, alignment);
}

void* u_memory::main_zeroed(size_t size, const char*, bool)
{
    // calloc skips the clearing of pages fresh from the system.
    if (size >= untouched_zeroed_from)
        size = std::max(size, size_t(own_mapping_from));
    return size == 0 ? nullptr : std::calloc(1, size);
}

size_t u_memory::mblock_size(const void* pointer, u32) const
{
    return pointer ? malloc_usable_size(const_cast<void*>(pointer)) : 0;
}

void u_memory::give_back_free_pages() { malloc_trim(0); }

tlsf::heap* u_memory::pool_create(const char* name, size_t size, void* memory)
{
    threading::scoped_lock<threading::spin_lock> guard(m_pools_lock);
    if (m_pool_count == max_pools)
        return nullptr;
    void* block = memory ? memory : main_realloc(nullptr, size, natural_alignment, name);
    tlsf::heap* heap = block ? tlsf::create(block, size) : nullptr;
    if (!heap) {
        if (!memory)
            main_realloc(block, 0, natural_alignment, name);
        return nullptr;
    }
    m_pools[m_pool_count++] = {name, heap, block, size};
    return heap;
}

void u_memory::pool_destroy(tlsf::heap* pool)
{
    threading::scoped_lock<threading::spin_lock> guard(m_pools_lock);
    pool_record* end = m_pools + m_pool_count;
    pool_record* record = std::find_if(m_pools, end, [pool](const pool_record& r) { return r.heap == pool; });
    if (!pool || record == end)
        return;
    tlsf::destroy(record->heap);
    main_realloc(record->memory, 0, natural_alignment, record->name);
    std::copy(record + 1, end, record);
    --m_pool_count;
    m_pools[m_pool_count] = {};
}

namespace {

void* pool_allocate(tlsf::heap* pool, size_t size, u32 alignment)
{
    return alignment > tlsf::alignment ? tlsf::memalign(pool, alignment, size) : tlsf::malloc(pool, size);
}

} // namespace

void* u_memory::pool_realloc(tlsf::heap* pool, void* pointer, size_t size, u32 alignment,
                             const char*, bool)
{
    if (size == 0) {
        tlsf::free(pool, pointer);
        return nullptr;
    }
    size_t usable = tlsf::block_size(pointer);
    if (pointer && size < usable)
        return pointer;  // blocks never shrink
    void* block = pool_allocate(pool, size, alignment);
    if (block && pointer) {
        std::memcpy(block, pointer, std::min(usable, size));
        tlsf::free(pool, pointer);
    }
    return block;
}

size_t u_memory::pool_block_size(const void* pointer) const { return tlsf::block_size(pointer); }

bool u_memory::pool_validate(const tlsf::heap* pool) const { return tlsf::check(pool); }

u16 u_memory::pool_count() const
{
    threading::scoped_lock<threading::spin_lock> guard(m_pools_lock);
    return m_pool_count;
}

void u_memory::_heap(void*& memory, size_t& size) const
{
    threading::scoped_lock<threading::spin_lock> guard(m_pools_lock);
    memory = m_pool_count ? m_pools[0].memory : nullptr;
    size = m_pool_count ? size_t(m_pools[0].size) : 0;
}

void u_memory::collect_shared_tables()
{
    if (g_string_container)
        g_string_container->clean();
    if (g_shared_memory_container)
        g_shared_memory_container->clean();
}

void u_memory::_compact(int) { collect_shared_tables(); }
void u_memory::_dump_prepare() { collect_shared_tables(); }
void u_memory::_dump() { collect_shared_tables(); }
void u_memory::_loss() { collect_shared_tables(); }
void u_memory::_state_diff(unsigned) { collect_shared_tables(); }

u32 u_memory::_state_pointer()
{
    collect_shared_tables();
    return 0xFFFFFFFFu;
}

namespace {

void keep_large_blocks_in_own_mappings() { mallopt(M_MMAP_THRESHOLD, own_mapping_from); }

} // namespace

u_memory& memory_init()
{
    static u_memory* const manager = [] {
        keep_large_blocks_in_own_mappings();
        static u_memory instance;
        memory_inst = &instance;
        return &instance;
    }();
    return *manager;
}

namespace {

std::atomic<bool> g_shared_tables_ready{false};

// The tables' constructors allocate through memory() themselves; the
// recursive lock lets those nested calls through on the making thread while
// other threads wait for the tables.
void make_shared_tables()
{
    static threading::mutex lock("memory::init");
    static bool making = false;
    threading::scoped_lock<threading::mutex> guard(lock);
    if (making || g_shared_tables_ready.load(std::memory_order_relaxed))
        return;
    making = true;
    g_string_container = new str_container;
    g_shared_memory_container = new smem_container;
    g_shared_tables_ready.store(true, std::memory_order_release);
}

} // namespace

u_memory& memory()
{
    u_memory& manager = memory_init();
    if (!g_shared_tables_ready.load(std::memory_order_acquire))
        make_shared_tables();
    return manager;
}
