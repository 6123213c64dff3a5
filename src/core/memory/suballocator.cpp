#include "core/memory/suballocator.h"

#include "core/log/debug.h"
#include "core/memory/u_memory.h"

namespace {

constexpr u32 region_alignment = 128;

} // namespace

suballocator::suballocator(u32 region_size) : m_region_size(region_size)
{
    if (tlsf::heap* first = add_region())
        m_largest_request = tlsf::largest_free(first);
}

suballocator::~suballocator()
{
    for (tlsf::heap* region : m_regions) {
        tlsf::destroy(region);
        memory_init().main_realloc(region, 0, region_alignment, "suballocator");
    }
}

// The manager is reached through memory_init(), not memory(): the string
// table that memory() makes on first use is built on smem(), so making it
// from here would recurse into smem()'s own construction.
tlsf::heap* suballocator::add_region()
{
    u_memory& manager = memory_init();
    void* block = manager.main_realloc(nullptr, m_region_size, region_alignment, "suballocator", true);
    tlsf::heap* region = block ? tlsf::create(block, m_region_size) : nullptr;
    if (!region || !m_regions.push_back(region)) {
        manager.main_realloc(block, 0, region_alignment, "suballocator");
        return nullptr;
    }
    // Blocks are found by the region's range, which starts at the handle.
    uassert(static_cast<void*>(region) == block);
    return region;
}

void* suballocator::allocate(u32 bytes)
{
    for (tlsf::heap* region : m_regions)
        if (void* block = tlsf::malloc(region, bytes))
            return block;
    if (m_largest_request && bytes > m_largest_request)
        return nullptr;
    tlsf::heap* region = add_region();
    if (region && !m_largest_request)
        m_largest_request = tlsf::largest_free(region);
    return region ? tlsf::malloc(region, bytes) : nullptr;
}

void suballocator::deallocate(void* block)
{
    const char* address = static_cast<const char*>(block);
    for (tlsf::heap* region : m_regions) {
        const char* start = reinterpret_cast<const char*>(region);
        if (start < address && address < start + m_region_size) {
            tlsf::free(region, block);
            return;
        }
    }
}

bool suballocator::validate() const
{
    for (const tlsf::heap* region : m_regions)
        if (!tlsf::check(region))
            return false;
    return true;
}

str_allocator& smem()
{
    // Never destroyed: string nodes live until the process ends, and a name
    // interned by a late static destructor must still find its allocator.
    static str_allocator* const instance = new str_allocator;
    return *instance;
}
