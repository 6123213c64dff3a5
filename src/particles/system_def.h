#pragma once
// A particle system's definition: a timed arrangement of effects, each in
// an item with optional follow-up systems, as read from the particles
// file's array "systems" and found by particle_manager::find_system.
//
// Read-only once loaded (base_def.h), but for the physics variant, which
// the first model made of the system looks up and keeps.

#include <atomic>

#include "core/containers/u_vector.h"
#include "particles/base_def.h"

namespace upapi {

// One effect slot of a system.
struct sp_item {
    // Bits of `flags`: the item plays; it stops softly (its particles live
    // on); its effect takes the system's modifier; the systems started from
    // the playing, birth and death names take the root system as parent;
    // set by every load. Bit 7 is kept from before the load.
    static constexpr u8 fl_enabled = 1;
    static constexpr u8 fl_soft_stop = 2;
    static constexpr u8 fl_use_modifier = 4;
    static constexpr u8 fl_playing_root_parent = 8;
    static constexpr u8 fl_birth_root_parent = 16;
    static constexpr u8 fl_death_root_parent = 32;
    static constexpr u8 fl_loaded = 64;

    void load(u_archive& in);
    void save(u_archive& out) const;

    u8 flags = fl_enabled | fl_soft_stop;
    str_shared main_effect_name;
    str_shared on_playing_effect_name;
    str_shared on_birth_effect_name;
    str_shared on_death_effect_name;
    // System times in ms.
    u32 timetable_1 = 0;
    u32 timetable_2 = 0;
    u32 freeze_time_1 = 0;
    u32 freeze_time_2 = 0;
    float probability = 1;
};

struct system_def final : base_def {
    // Bit of `flags`: the level keeps effects of this system as long-lived
    // ones (saved with the game, never left out of view).
    static constexpr u32 flag_long_lived = 4;

    explicit system_def(const str_shared& def_name = str_shared());
    ~system_def() override;

    system_def* dcast_system() override { return this; }
    void _save_def(u_archive& out) const override;
    void _load_def(u_archive& in) override;
    void _save(u_archive& out) const override;
    bool _load(u_archive& in) override;

    u_vector<sp_item*> items;
    u32 time_limit = 0;  // ms; 0 unlimited
    // Stored as read.
    u32 flags = 0;
    // The system's variant for the advanced physics simulation (none when
    // empty), found by physics_variant: the file's "physx_alias".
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
