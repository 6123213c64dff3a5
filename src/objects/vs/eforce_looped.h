#pragma once
// vs::eforce_looped: how a motion started by a script loops.

#include "core/types.h"

namespace vs {

enum eforce_looped : u8 {
    // The motion's own looping.
    looped_as_motion = 0,
    force_looped = 1,
    // Any other value: never looped.
    force_not_looped = 2,
};

} // namespace vs
