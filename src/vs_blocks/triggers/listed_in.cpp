/*
 * Keeps a duplicate-free list of objects, compared by the pointer each reference resolves to.
 */
#include "vs_blocks/triggers/listed_in.h"

#include "objects/base/uobject.h"

namespace vs {

bool listed_in::note(const object_ref& object)
{
    for (const object_ref& each : m_objects)
        if (each.get() == object.get())
            return true;
    return grown(m_objects.push_back(object), "script trigger's listed objects");
}

void listed_in::forget(const object_ref& object)
{
    for (u32 i = 0; i < m_objects.size(); ++i)
        if (m_objects[i].get() == object.get()) {
            // Stopping at the first match is enough, because note adds no second entry.
            m_objects.erase_fast(i);
            return;
        }
}

} // namespace vs
