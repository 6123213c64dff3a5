/*
 * Passes registration and moves to the spatial database first, then marks the sector stale,
 * because the entry may now lie in another.
 */
#include "objects/base/spatial_entity.h"

#include "physics/world/physics_world.h"

spatial_entity::spatial_entity() : uspatial::entity(g_spatial_space) {}

void spatial_entity::spatial_register()
{
    uspatial::entity::spatial_register();
    type_flags.fetch_or(sector_dirty, std::memory_order_relaxed);
}

void spatial_entity::spatial_move()
{
    uspatial::entity::spatial_move();
    type_flags.fetch_or(sector_dirty, std::memory_order_relaxed);
}
