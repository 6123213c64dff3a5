#pragma once
// icform: an object's collision form, a counted handle held by the object.
//
// Only what the world object reads of a form is here: its kind (2 for a
// static mesh form), its local bounding box, and the tear-down that removes
// it from the physics scene before its handle goes.

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class icform : public gtl::intrusive_base {
public:
    static constexpr u32 kind_static_mesh = 2;

    virtual ~icform() = default;
    // Removes the form from the physics scene; `now` tears it down at once.
    virtual void destroy(bool now) { (void)now; }

    u32 kind = 0;
    _aabb3 local_box = {};
};
