#pragma once
// A particle system's definition as the particle manager finds it by name
// (particle_manager::find_system). Only what the game reads of it is here
// yet; the particle library fills in the rest.

#include "core/types.h"

namespace upapi {

struct system_def {
    // Bit of `flags`: the level keeps effects of this system as long-lived
    // ones (saved with the game, never left out of view).
    static constexpr u32 flag_long_lived = 4;

    u32 flags = 0;
};

} // namespace upapi
