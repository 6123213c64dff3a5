#include "particles/particle_manager.h"

#include <cassert>

#include "particles/system_def.h"

namespace {

// The particle manager until the particle library installs its own: it
// updates nothing.
upapi::particle_manager no_particles;

} // namespace

upapi::particle_manager* g_particles = &no_particles;

void uparticles_libinit() {}

namespace upapi {

namespace {

// Gases drift without gravity, debris and liquids fall; liquids collide
// with themselves.
physx_preset make_preset(float damping, float friction_static, float friction, float restitution, bool self_collided,
                         bool gravity, float viscosity, float density, _vec3<float> acceleration, float distance,
                         float size)
{
    physx_preset p;
    p.damping = damping;
    p.friction_static = friction_static;
    p.friction = friction;
    p.restitution = restitution;
    p.self_collided = self_collided;
    p.apply_physx_gravity = gravity;
    p.viscosity = viscosity;
    p.density = density;
    p.acceleration = acceleration;
    p.rbody_coll_distance = distance;
    p.particle_size = size;
    return p;
}

const physx_preset default_presets[pp_count] = {
    make_preset(1.0f, 0, 0.05f, 0.2f, false, false, 6, 1, {0, 0.5f, 0}, 0.02f, 0.1f),
    make_preset(0.1f, 0.3f, 0.4f, 0.3f, false, true, 6, 1000, {0, 0, 0}, 0.01f, 0.05f),
    make_preset(0.2f, 0.1f, 0.2f, 0.1f, true, true, 6, 1000, {0, 0, 0}, 0.01f, 0.05f),
    make_preset(1.5f, 0, 0.1f, 0.1f, false, true, 6, 2, {0, 8, 0}, 0.02f, 0.1f),
    make_preset(0.5f, 0.4f, 0.5f, 0.05f, true, true, 40, 1200, {0, 0, 0}, 0.01f, 0.05f),
    make_preset(0.8f, 0, 0.05f, 0.2f, false, false, 6, 1, {0, 1, 0}, 0.02f, 0.1f),
};

} // namespace

const physx_preset& default_physx_preset(physx_preset_type kind)
{
    assert(kind < pp_count);
    return default_presets[kind];
}

system_def* physics_variant(system_def& definition)
{
    if (definition.physics_variant_known.load(std::memory_order_acquire))
        return definition.physics_variant_found.load(std::memory_order_relaxed);
    system_def* found = nullptr;
    if (definition.physics_variant_name.size() != 0)
        found = g_particles->find_system(definition.physics_variant_name);
    definition.physics_variant_found.store(found, std::memory_order_relaxed);
    definition.physics_variant_known.store(true, std::memory_order_release);
    return found;
}

} // namespace upapi
