#pragma once
// iworld_queries: what the renderer asks of the world's physics, which lives
// in a layer above it (physics/world/physics_world.h implements it): whether
// particle systems take their physics variants, and the nearest hit of the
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
#include "core/types.h"

namespace urender {

class iworld_queries {
public:
    // Particle systems compile their physics variants.
    virtual bool particle_physics_variants() { return false; }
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

} // namespace urender

extern urender::iworld_queries* g_world_queries;
