#pragma once
// The particle library: its one entry point, g_particles.
//
// All particle content comes from one file, "content\particles\particles.bin"
// (a tagged archive): the physics presets, then the arrays "effects",
// "modifs" and "systems" of definitions (effect_def.h, system_def.h). The
// manager owns the definitions and finds them by name; it owns every
// playing effect (effect_inst.h), which the render models make, configure
// and read; it keeps the library's two clocks, the game clock that pauses
// with the game and the real-time one, both starting at 1000000 ms so that
// a clock minus a span never wraps in the first seconds of play; and once a
// frame it steps the instances.
//
// The renderer loads the library at its creation and unloads it at its
// destruction, clears the instances when a level unloads and reads the
// clocks; the engine's frame queues the step on the task pool; world
// objects, the level and the renderer's particle models look definitions up
// by name; the physics world reads the presets.
//
// g_particles is never null: a manager of the defaults below (no
// definitions, no instances) stands in until uparticles_libinit, which the
// engine calls while it is created, points it at the library's manager
// (particle_library.h). Tests install stand-ins that override what they
// are asked about; one installed before the engine starts stays.
//
// Threads: load and unload on the main thread; update and update_clear
// serialise on the update lock; alloc_inst and the lookups may run on any
// thread (their own locks); free_inst only flags its instance.

#include "core/containers/u_vector.h"
#include "core/math/frustum.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "particles/physx_preset.h"

namespace upapi {

struct effect_def;
struct effect_inst;
struct modif_def;
struct system_def;

class particle_manager {
public:
    virtual ~particle_manager() = default;

    // A new instance, stepped from the next step on; null when none can be
    // had (callers then show no particles).
    virtual effect_inst* alloc_inst() { return nullptr; }
    // Lets go of the instance and nulls the pointer; the next step or clear
    // destroys it. The owner touches it no more.
    virtual void free_inst(effect_inst*& instance) { instance = nullptr; }
    // The frame's step: the view's frustum, the camera's position and the
    // vector after it, the frame's game and real-time milliseconds; `sync`
    // steps at once on the calling thread (the loading screen).
    virtual void update(const frustum& view, const _vector& position, const _vector& direction,
                        u32 game_ms, u32 raw_ms, int sync)
    {
        (void)view, (void)position, (void)direction, (void)game_ms, (void)raw_ms, (void)sync;
    }
    // Merges the new instances and destroys the released ones (the
    // renderer's level unload). Main thread.
    virtual void update_clear() {}
    // The clocks in milliseconds: game time, and the time that runs on
    // while the game pauses.
    virtual u32 time_global() const { return 0; }
    virtual u32 time_async() const { return 0; }
    // The definition of a name in its kind, or null. Any thread.
    virtual effect_def* find_effect(const str_shared& name)
    {
        (void)name;
        return nullptr;
    }
    virtual system_def* find_system(const str_shared& name)
    {
        (void)name;
        return nullptr;
    }
    virtual modif_def* find_modif(const str_shared& name)
    {
        (void)name;
        return nullptr;
    }
    // The definitions: loaded by the renderer's start-up (unloading first),
    // unloaded by its tear-down. Main thread.
    virtual void load() {}
    virtual void unload() {}
    // The physics preset of an effect kind, null for a kind outside the
    // six. Any thread; the preset lives as long as the manager's
    // definitions.
    virtual const physx_preset* get_physx_preset(physx_preset_type kind)
    {
        return kind < pp_count ? &default_physx_preset(kind) : nullptr;
    }
    // The instances playing and their particles as of the last step. Any
    // thread.
    struct playing_counts {
        u32 effects = 0;
        u32 particles = 0;
    };
    virtual playing_counts playing() const { return {}; }
    // Every system definition in file order.
    virtual const u_vector<system_def*>& system_defs();
};

} // namespace upapi

extern upapi::particle_manager* g_particles;

// The particle library's registration: points g_particles at the library's
// manager, unless a stand-in replaced the default before. The engine calls
// it once while it is created.
void uparticles_libinit();
