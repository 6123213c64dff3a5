/*
 * Keeps an entity's plain sphere, its placed copy and its tree membership in step. Registering and
 * moving copy the sphere before calling the database, which reads only the copy. A nonzero node
 * index decides whether each call acts; the world entry then adds its stale-sector mark.
 */
#include "spatial/spatial_entity.h"

#include "spatial/spatial_db.h"

namespace uspatial {

bool node::empty() const
{
    if (count != 0)
        return false;
    for (const u32 child : children)
        if (child)
            return false;
    return true;
}

entity::~entity()
{
    if (!db)
        return;
    if (registered())
        db->remove(this, 0);
    // Needed even when already unregistered: a delayed removal may still be queued.
    db->commit_for(this);
}

void entity::spatial_register()
{
    if (registered())
        return;
    take_sphere();
    if (db)
        db->insert(this);
    sector = no_sector;
}

void entity::spatial_unregister(u8 delay)
{
    if (registered())
        db->remove(this, delay);
}

void entity::spatial_move()
{
    if (!registered())
        return;
    // Copied even when no re-placement follows, so queries test the new sphere in the old node.
    take_sphere();
    if (!spatial_inside())
        db->move(this);
}

void entity::take_sphere()
{
    m_placed[0] = center.x;
    m_placed[1] = center.y;
    m_placed[2] = center.z;
    m_placed[3] = radius;
}

bool entity::verify_sp(const entity& e, const _vec3<float>& centre, float half)
{
    // With half 8 and radius 3 the centre may lie 5 off per axis; radius 9 gives -1, which no
    // centre passes.
    const float room = half - e.radius;
    const _vec3<float>& c = e.center;
    return centre.x - room <= c.x && c.x <= centre.x + room && centre.y - room <= c.y && c.y <= centre.y + room &&
           centre.z - room <= c.z && c.z <= centre.z + room;
}

// Made from the fields themselves: through the sphere record the value
// went by way of the stack, stored whole and read back in halves, a stall
// in every moving object's update.
_vector entity::spatial_sector_point() const
{
    return {m_placed[0], m_placed[1], m_placed[2], m_placed[3]};
}

} // namespace uspatial

spatial_entity::spatial_entity() : uspatial::entity(g_spatial_space) {}

void spatial_entity::spatial_register()
{
    uspatial::entity::spatial_register();
    type_flags.fetch_or(sector_dirty, std::memory_order_relaxed);
}

void spatial_entity::spatial_move()
{
    uspatial::entity::spatial_move();
    // Set even when the base call returned early for an unregistered entry.
    type_flags.fetch_or(sector_dirty, std::memory_order_relaxed);
}
