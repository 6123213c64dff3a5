#pragma once
// hit_trigger: one contact report of a trigger shape, as the physics world
// hands it to the trigger owner's uobject::ph_on_trigger.

#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class uobject;

struct hit_trigger {
    static constexpr s32 touch_began = 0;
    static constexpr s32 touch_ended = 1;

    // The object that entered or left the trigger.
    gtl::weak_ptr<uobject> other;
    s32 kind = touch_began;
};
