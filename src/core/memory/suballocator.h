#pragma once
// A growable heap of equal-sized regions for many small blocks.
//
// Each region is one main-heap block made into a TLSF heap. Allocation tries
// the regions in the order they were made and adds a region when none can
// serve, so the heap grows with its users and never moves a block. Regions
// are given back only when the suballocator dies, and its blocks with them;
// the string table's suballocator (smem()) lives until the process ends.
//
// The interned string table keeps its nodes here, under its own mutex. A
// suballocator takes no lock: its owner serialises every call.

#include "core/containers/u_hvector.h"
#include "core/memory/tlsf.h"
#include "core/types.h"

class suballocator {
public:
    // Makes the first region at once.
    explicit suballocator(u32 region_size);
    ~suballocator();
    suballocator(const suballocator&) = delete;
    suballocator& operator=(const suballocator&) = delete;

    // Null when the request is larger than a region can ever serve, or when
    // a needed region cannot be had.
    void* allocate(u32 bytes);
    // Returns the block to its region. Null and blocks of no region are
    // ignored.
    void deallocate(void* block);

    u32 region_count() const { return m_regions.size(); }
    // TLSF check of every region.
    bool validate() const;

private:
    tlsf::heap* add_region();

    u32 m_region_size;
    // Largest block an empty region serves; larger requests are refused
    // before they make regions that could not serve them either.
    size_t m_largest_request = 0;
    u_hvector<tlsf::heap*, 16> m_regions;
};

// The string table's suballocator, of 512 KiB regions; made on first use
// and never destroyed.
struct str_allocator {
    static constexpr u32 region_size = 0x80000;
    suballocator alloc{region_size};
};
str_allocator& smem();
