#pragma once
// Shared by the squads folder's sources only: where a member or a danger
// stands, and how the danger managers name objects in saves.

#include "ai/entity_saves.h"
#include "core/math/vector.h"
#include "objects/base/uobject.h"

inline _vec3<float> squad_position(const uobject& object)
{
    return {object.xform.c.x, object.xform.c.y, object.xform.c.z};
}

inline float squad_squared(const _vec3<float>& a, const _vec3<float>& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// Whether a danger's object is written to a save (it exists and is saved
// with the level).
inline bool squad_saved(const uobject* object)
{
    return object && !uai::owner_not_saved(*object);
}
