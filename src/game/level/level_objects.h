#pragma once
// Small helpers of the level's services over object references.

#include "core/memory/intrusive_ptr.h"
#include "objects/base/uobject.h"

// The object behind the reference while it exists and lives; else null.
inline uobject* living_object(const gtl::weak_ptr<uobject>& ref)
{
    uobject* object = ref.get();
    return object && object->is_alive() ? object : nullptr;
}
