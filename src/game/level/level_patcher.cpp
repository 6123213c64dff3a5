/*
 * Keeps private copies of two byte blocks, dynamic and active, under a numeric key. The entries
 * stay sorted by key, so adding and finding share one binary search, and the copies live until
 * clear frees them.
 */
#include "game/level/level_patcher.h"

#include <cstring>

#include "core/memory/u_memory.h"

level_patcher patcher;

namespace {

constexpr const char* patch_tag = "patchdata";
// Blocks shorter than this hold nothing worth restoring.
constexpr u32 smallest_copied = 2;

// A copy of the block, or null (size 0) for one too short to keep or when
// no memory is left.
u8* copy_block(const void* bytes, u32& size)
{
    u8* block = nullptr;
    if (bytes && size >= smallest_copied)
        block = static_cast<u8*>(memory().main_realloc(nullptr, size, 1, patch_tag, true));
    if (!block) {
        size = 0;
        return nullptr;
    }
    std::memcpy(block, bytes, size);
    return block;
}

void free_block(u8* block)
{
    if (block)
        memory().main_realloc(block, 0, 1, patch_tag);
}

} // namespace

// The first position whose key is not smaller, or the size if there is none. With keys 10, 20, 30,
// key 20 gives 1 and key 35 gives 3.
u32 level_patcher::lower_bound(u32 key) const
{
    u32 low = 0, high = m_entries.size();
    while (low < high) {
        const u32 middle = low + (high - low) / 2;
        if (m_entries[middle].key < key)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

bool level_patcher::initialize(u32 key, const void* dynamic, u32 dynamic_size, const void* active, u32 active_size)
{
    const u32 at = lower_bound(key);
    // The first copy for a key stays; a second call changes nothing.
    if (at < m_entries.size() && m_entries[at].key == key)
        return false;
    entry added{key, nullptr, dynamic_size, nullptr, active_size};
    added.dynamic = copy_block(dynamic, added.dynamic_size);
    added.active = copy_block(active, added.active_size);
    if (!grown(m_entries.insert(at, added), "patch base")) {
        // The list did not take the entry, so its copies are freed here.
        free_block(added.dynamic);
        free_block(added.active);
        return false;
    }
    return true;
}

void level_patcher::clear()
{
    for (entry& each : m_entries) {
        free_block(each.dynamic);
        free_block(each.active);
    }
    m_entries.release();
}

// The pointer leads into the list, so it must not be kept across initialize or clear.
const level_patcher::entry* level_patcher::find(u32 key) const
{
    const u32 at = lower_bound(key);
    return at < m_entries.size() && m_entries[at].key == key ? &m_entries[at] : nullptr;
}
