#pragma once
// vs::trigger_level_mental: the script trigger that hears the level-wide
// mental state change, as the level's mental manager sees it. The trigger
// subscribes when it links and unsubscribes when it unlinks; the manager
// never owns it. The face is declared here, beside the manager that calls
// it; the trigger block of the block library, a layer above, implements it.

#include "core/types.h"

namespace vs {

class trigger_level_mental {
public:
    virtual ~trigger_level_mental() = default;
    // The level-wide state went from `old_state` to `new_state`.
    virtual void trigger(u8 old_state, u8 new_state) = 0;
};

} // namespace vs
