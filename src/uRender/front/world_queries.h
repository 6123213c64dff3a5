#pragma once
// iworld_queries: what the renderer asks of the world's physics, which lives
// in a layer above it (physics/world/physics_world.h implements it): whether
// particle systems take their physics variants, the physics particle effect
// of a preset kind that a particle effect registers with, and the nearest hit of the
// level's static geometry along a ray (the sectors' look-up of where a point
// lies).
//
// g_world_queries is never null: until the physics installs its world, a
// stand-in answers as a world without physics (no variants, no static
// geometry). The physics sets it with g_physics_world, whenever that
// changes.
//
// Threads: the answers are the physics world's to keep safe; the sector
// look-up runs on any thread that asks for a sector (gatherers, the light
// jobs). Installing happens when the physics world is made or destroyed,
// while nothing is drawn.

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"
#include "particles/ph_peffect.h"

class uobject;

namespace urender {

class iworld_queries {
public:
    // Particle systems compile their physics variants.
    virtual bool particle_physics_variants() { return false; }
    // The shared physics particle effect of a preset kind
    // (upapi::physx_preset_type); none for a kind past the effects or one
    // whose preset made none, and none while no scene runs. Any thread.
    virtual gtl::intrusive_ptr<uphysics::i_ph_peffect> add_peffect(u8 kind)
    {
        (void)kind;
        return {};
    }
    // The nearest hit of the level's static geometry along the ray from
    // `origin` (unit `direction`) within `range`, with the form query's
    // options and flags: its engine material (-1 without a hit) and its
    // distance (`range` without a hit). False when the level has no static
    // geometry.
    virtual bool nearest_static_hit(const _vec3<float>& origin, const _vec3<float>& direction, float range,
                                    u32 options, u32 query_flags, s32& material, float& distance)
    {
        (void)origin, (void)direction, (void)range, (void)options, (void)query_flags, (void)material,
            (void)distance;
        return false;
    }

protected:
    ~iworld_queries() = default;
};

// Installs the world the renderer asks; null puts the stand-in back.
void install_world_queries(iworld_queries* world);

// The ambient occlusion's ray test: whether anything stops the ray from
// `origin` along the unit `direction` within `range` (the ray front's
// options and query flags), the object `skip` and what hangs below it left
// out. The physics' ray front binds g_ray_blocked at constant
// initialisation (physics/world/ray_front.cpp), so it is never null and
// answers whether or not a world is installed. Any thread, as the ray front.
using ray_blocked_fn = bool (*)(const _vec3<float>& origin, const _vec3<float>& direction, float range, u32 options,
                                u32 query_flags, const gtl::weak_ptr<uobject>& skip);

} // namespace urender

extern urender::iworld_queries* g_world_queries;
extern const urender::ray_blocked_fn g_ray_blocked;
