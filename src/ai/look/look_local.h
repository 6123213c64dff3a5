#pragma once
// Small helpers shared by the look room's files (ai/look/ only).

#include <cmath>

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"

namespace look_local {

// The saved form of an object link: its entity id, 0xFFFF for none.
inline u16 entity_id(const gtl::weak_ptr<uobject>& object)
{
    const uobject* held = object.get();
    return held ? held->id : u16(0xFFFF);
}

inline gtl::weak_ptr<uobject> entity(u16 id)
{
    if (id == 0xFFFF || !g_entities)
        return {};
    return g_entities->e_find(id);
}

inline _vector minus(const _vector& a, const _vector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, 0};
}

inline float length(const _vector& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

inline float dot(const _vector& a, const _vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace look_local
