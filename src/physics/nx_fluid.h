#pragma once
// nx_fluid_base: a particle system or particle fluid as the physics side
// sees it: its particles (positions and velocities with a byte stride, a
// validity test per index), its box, its filter data, and a batch of
// particle forces. The px layer has no particle actors, so a fluid joins
// the scene by registering with it here, and scene-wide walks (the force
// fields' gathering) list the registered fluids of a scene.
//
// Threads: particle arrays are read between read_lock and read_unlock;
// the registry takes its own lock, so any thread may register, unregister
// and list; a fluid unregisters before it goes.

#include <vector>

#include "core/types.h"
#include "physics/px/px.h"

class nx_fluid_base {
public:
    virtual ~nx_fluid_base() = default;

    virtual void read_lock() const = 0;
    virtual void read_unlock() const = 0;
    virtual u32 valid_particles_count() const = 0;
    virtual u32 all_particles_count() const = 0;
    virtual bool particle_is_valid(u32 index) const = 0;
    // Arrays of three floats per particle, `stride` bytes apart.
    virtual const float* positions() const = 0;
    virtual u32 positions_stride() const = 0;
    virtual const float* velocities() const = 0;
    virtual u32 velocities_stride() const = 0;

    // A particle fluid (true) or a plain particle system (false).
    virtual bool is_fluid() const = 0;
    // The world box of the particles, scaled about its centre.
    virtual px::bounds3 world_bounds(float inflation) const = 0;
    virtual px::filter_data simulation_filter_data() const = 0;
    // One batch of particle forces: `count` records whose particle indices
    // (u32) and forces (three floats) lie `stride` bytes apart. Under the
    // scene's write lock.
    virtual void add_forces(u32 count, const u32* indices, const px::vec3* forces, u32 stride,
                            px::force_mode mode) = 0;
};

// The filter-shader attribute of a fluid's actor kind: 2 particle system,
// 3 particle fluid; a force field's own kind is 14.
inline constexpr u32 nx_attribute_particle_system = 2;
inline constexpr u32 nx_attribute_particle_fluid = 3;
inline constexpr u32 nx_attribute_force_field = 14;

void nx_fluid_register(px::scene& scene, nx_fluid_base& fluid);
void nx_fluid_unregister(px::scene& scene, nx_fluid_base& fluid);
// The fluids of the scene, in registration order, into `out` (emptied
// first).
void nx_fluid_list(const px::scene& scene, std::vector<nx_fluid_base*>& out);
