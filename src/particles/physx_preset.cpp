/*
 * Supplies the physics values of each particle effect kind, either from a table built at compile
 * time or from an archive. The table is indexed by the kind, so its rows must stay in the order of
 * physx_preset_type. Loading and saving walk the same keys in one fixed order, so a change to one
 * needs the same change in the other.
 */
#include "particles/physx_preset.h"

#include <cassert>

#include "core/archive/u_archive.h"

namespace upapi {

namespace {

// Gases drift without gravity, debris and liquids fall; liquids collide
// with themselves.
constexpr physx_preset make_preset(float damping, float friction_static, float friction, float restitution,
                                   bool self_collided, bool gravity, float viscosity, float density,
                                   _vec3<float> acceleration, float distance, float size)
{
    // Starts from the struct's own defaults. The two fields without a parameter, correct_moving
    // and stiffness, therefore stay false and 20 in every built-in preset.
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

// Constant: the library's manager copies them while static objects are made.
constexpr physx_preset default_presets[pp_count] = {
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
    // The kind must be below pp_count, which is the table's size and not a kind. The assert checks
    // this only in builds without NDEBUG.
    assert(kind < pp_count);
    // The reference points into a constant table, so it stays valid for the whole run and may be
    // kept.
    return default_presets[kind];
}

void physx_preset::load(u_archive& in)
{
    // Every field is overwritten, so nothing of an earlier preset or of the defaults is left after
    // a load.
    self_collided = in.r_bool(0, "self_collided");
    damping = in.r_fp32(0, "damping");
    friction = in.r_fp32(0, "friction");
    friction_static = in.r_fp32(0, "friction_static");
    restitution = in.r_fp32(0, "restitution");
    apply_physx_gravity = in.r_bool(0, "apply_physx_gravity");
    correct_moving = in.r_bool(0, "correct_moving");
    stiffness = in.r_fp32(0, "stiffness");
    viscosity = in.r_fp32(0, "viscosity");
    density = in.r_fp32(0, "density");
    acceleration = in.r_vec3f(0, "acceleration");
    rbody_coll_distance = in.r_fp32(0, "rbody_coll_distance");
    particle_size = in.r_fp32(0, "particle_size");
}

void physx_preset::save(u_archive& out) const
{
    // Each value is written with a type name next to its key; the name must match the writing
    // call, as "fp32" does for w_fp32.
    out.w_bool(0, "self_collided", "bool", self_collided);
    out.w_fp32(0, "damping", "fp32", damping);
    out.w_fp32(0, "friction", "fp32", friction);
    out.w_fp32(0, "friction_static", "fp32", friction_static);
    out.w_fp32(0, "restitution", "fp32", restitution);
    out.w_bool(0, "apply_physx_gravity", "bool", apply_physx_gravity);
    out.w_bool(0, "correct_moving", "bool", correct_moving);
    out.w_fp32(0, "stiffness", "fp32", stiffness);
    out.w_fp32(0, "viscosity", "fp32", viscosity);
    out.w_fp32(0, "density", "fp32", density);
    out.w_vec3f(0, "acceleration", "vec3f", acceleration);
    out.w_fp32(0, "rbody_coll_distance", "fp32", rbody_coll_distance);
    out.w_fp32(0, "particle_size", "fp32", particle_size);
}

} // namespace upapi
