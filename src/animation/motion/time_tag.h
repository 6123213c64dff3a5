#pragma once
// uskeleton::time_tag: one event tag of a motion. A motion player fires
// every tag whose time it passes and hands it to the owner's event handler
// (animated_callback.h).

#include "core/strings/str_shared.h"
#include "core/types.h"

namespace uskeleton {

struct time_tag {
    // Seconds from the motion's start.
    float time = 0;
    str_shared name;
    // Handed to the event handler with the tag.
    u32 value = 0;
};

} // namespace uskeleton
