#pragma once
// The particle manager behind g_particles, never null: until the particle
// library installs its manager, one of the defaults below stands in.
//
// Threads: update runs as a task-pool job once per frame, beside the
// drawing of the frame.

#include "core/math/frustum.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "particles/physx_preset.h"

namespace upapi {

struct effect_def;
struct modif_def;
struct system_def;

class particle_manager {
public:
    virtual ~particle_manager() = default;

    // The particle definitions: loaded by the renderer's start-up, unloaded
    // by its tear-down. Main thread.
    virtual void load() {}
    virtual void unload() {}

    // The frame's update: the view's frustum, the camera's position and the
    // vector after it, the frame's game and raw milliseconds.
    virtual void update(const frustum& view, const _vector& position, const _vector& direction,
                        u32 game_ms, u32 raw_ms, int reserved)
    {
        (void)view, (void)position, (void)direction, (void)game_ms, (void)raw_ms, (void)reserved;
    }
    // Forgets the update state of the level that goes (the renderer's level
    // unload). Main thread.
    virtual void update_clear() {}
    // The particles' clocks in milliseconds: game time and the time that runs
    // on while the game pauses. Read by the renderer's frame.
    virtual u32 time_global() const { return 0; }
    virtual u32 time_async() const { return 0; }
    // The modifier definition of a name, or null.
    virtual modif_def* find_modif(const str_shared& name)
    {
        (void)name;
        return nullptr;
    }
    // The physics preset of an effect kind, null for a kind the particle
    // data has none of. Any thread; the preset lives as long as the
    // manager's definitions.
    virtual const physx_preset* get_physx_preset(physx_preset_type kind)
    {
        return kind < pp_count ? &default_physx_preset(kind) : nullptr;
    }
    // The particle system definition of a name, or null. Any thread.
    virtual system_def* find_system(const str_shared& name)
    {
        (void)name;
        return nullptr;
    }
    // The particle effect definition of a name, or null. Any thread.
    virtual effect_def* find_effect(const str_shared& name)
    {
        (void)name;
        return nullptr;
    }
};

} // namespace upapi

extern upapi::particle_manager* g_particles;

// The particle library's registration; the engine calls it once while it is
// created.
void uparticles_libinit();
