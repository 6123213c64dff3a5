#pragma once
// A particle system's definition as the particle manager finds it by name
// (particle_manager::find_system). Only what the game and the renderer read
// of it is here yet; the particle library fills in the rest.

#include <atomic>

#include "core/strings/str_shared.h"
#include "core/types.h"

namespace upapi {

struct system_def {
    // Bit of `flags`: the level keeps effects of this system as long-lived
    // ones (saved with the game, never left out of view).
    static constexpr u32 flag_long_lived = 4;

    u32 flags = 0;
    // The system's variant for the advanced physics simulation (none when
    // empty), found by physics_variant.
    str_shared physics_variant_name;
    // physics_variant's answer, kept after the first look-up. Atomic: models
    // are made on the loading and the main thread at once, and both may
    // look up and store the same answer.
    std::atomic<system_def*> physics_variant_found{nullptr};
    std::atomic<bool> physics_variant_known{false};
};

// The definition's physics variant, looked up through g_particles by its
// name on the first call and cached in the definition; null without one.
// Any thread.
system_def* physics_variant(system_def& definition);

} // namespace upapi
