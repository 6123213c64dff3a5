#include "physics/spatial_entity.h"

#include <cmath>

namespace uspatial {

void entity::spatial_register()
{
    if (registered())
        return;
    node = this;
    sector = no_sector;
    moved_center = center;
    moved_radius = radius;
}

void entity::spatial_unregister(u8)
{
    node = nullptr;
}

void entity::spatial_move()
{
    const float slack = moved_radius - radius;
    if (std::fabs(center.x - moved_center.x) <= slack && std::fabs(center.y - moved_center.y) <= slack &&
        std::fabs(center.z - moved_center.z) <= slack)
        return;
    moved_center = center;
    moved_radius = radius;
}

_vector entity::spatial_sector_point() const
{
    return {center.x, center.y, center.z, radius};
}

} // namespace uspatial
