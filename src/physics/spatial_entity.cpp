/*
 * Tracks an entry's registration through its node and keeps the last recorded sphere, so that
 * small movements within the recorded box cost no database call.
 */
#include "physics/spatial_entity.h"

#include <cmath>

#include "physics/physics_world.h"

namespace uspatial {

void entity::spatial_register()
{
    if (registered())
        return;
    sector = no_sector;
    moved_center = center;
    moved_radius = radius;
    node = database ? database->insert(*this) : this;
}

void entity::spatial_unregister(u8 reason)
{
    if (!registered())
        return;
    // The node is cleared after the removal, so the database still sees a registered entry.
    if (database)
        database->remove(*this, reason);
    node = nullptr;
}

bool entity::left_recorded_box() const
{
    // Recorded radius 3 and radius 2 allow a drift of 1 per axis. A radius grown past the recorded
    // one makes the slack negative, so even a still centre counts as outside.
    const float slack = moved_radius - radius;
    return std::fabs(center.x - moved_center.x) > slack || std::fabs(center.y - moved_center.y) > slack ||
           std::fabs(center.z - moved_center.z) > slack;
}

void entity::spatial_move()
{
    if (!left_recorded_box())
        return;
    moved_center = center;
    moved_radius = radius;
    if (database && registered())
        database->move(*this);
}

_vector entity::spatial_sector_point() const
{
    return {center.x, center.y, center.z, radius};
}

bool collider::add(entity* found)
{
    if (count == capacity)
        return false;
    results[count++] = found;
    return true;
}

} // namespace uspatial
