/*
 * Decides by flags which objects a save leaves out, and resolves saved ids through the entity
 * table.
 */
#include "ai/entity_saves.h"

#include <atomic>

#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"

namespace uai {

bool owner_not_saved(const uobject& object)
{
    const u32 flags = object.object_flags.load(std::memory_order_relaxed);
    return (flags & object_flag::keep_in_save_base) != 0 && (flags & object_flag::clone) == 0;
}

gtl::weak_ptr<uobject> find_entity(u16 id)
{
    // Without an entity table every id reads as none.
    if (id == 0xFFFF || !g_entities)
        return {};
    return g_entities->e_find(id);
}

} // namespace uai
