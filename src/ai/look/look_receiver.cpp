/*
 * Collects the interests around a point on a pool thread while the owner's thread carries on. A
 * query passes from start() through the safe point to start_job() and the pool, where update_mt()
 * fills the list through append() and do_append(). The in-flight count ties these together: it is
 * raised before the query is handed over and lowered after the last write, and the list may be
 * read only while it is zero.
 */
#include "ai/look/look_receiver.h"

#include "core/threading/taskpool.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "spatial/spatial_db.h"
#include "spatial/spatial_entity.h"
#include "vEdiroz/engine/cengine.h"

namespace {

threading::taskpool::job job_of(look_receiver& query)
{
    return fastdelegate::MakeDelegate<&look_receiver::update_mt>(&query);
}

// Whether something above the object is a body (what a body carries or
// wears is not looked at for itself).
bool carried_by_body(const uobject& object)
{
    // The search begins at the parent, so a body standing on its own is not ruled out.
    for (const uobject* up = object.parent.get(); up; up = up->parent.get())
        if (const_cast<uobject*>(up)->dcast_base_npc())
            return true;
    return false;
}

} // namespace

const u_hvector<gtl::weak_ptr<uobject>, 8>& look_receiver::objects() const
{
    static const u_hvector<gtl::weak_ptr<uobject>, 8> none;
    return in_flight() ? none : m_objects;
}

void look_receiver::start(const gtl::weak_ptr<uobject>& owner, const _vector& center)
{
    if (in_flight())
        return;
    m_owner = owner;
    m_center = center;
    m_objects.clear();
    // Raised before the hand-over, so that the job cannot lower the count first; a refused query
    // takes it back.
    m_in_flight.fetch_add(1, std::memory_order_acq_rel);
    if (!perception_world::instance().defer(this))
        m_in_flight.fetch_sub(1, std::memory_order_acq_rel);
}

void look_receiver::start_job()
{
    // The share is taken before the job is queued and given back at the end of update_mt.
    if (g_entities)
        g_entities->ser_share(1);
    engine.pool().add(job_of(*this));
}

void look_receiver::update_mt()
{
    const uobject* owner = m_owner.get();
    if (owner && owner->is_alive() && g_spatial_space)
        (void)g_spatial_space->q_box(fastdelegate::MakeDelegate<&look_receiver::append>(this), 0, query_mask,
                                     {m_center.x, m_center.y, m_center.z}, {half_extent, half_extent, half_extent});
    // The last touch of the query: its owner may go once the count drops.
    m_in_flight.fetch_sub(1, std::memory_order_acq_rel);
    if (g_entities)
        g_entities->ser_jobs.fetch_sub(1, std::memory_order_release);
}

bool look_receiver::append(uspatial::entity* entry)
{
    auto* spatial = static_cast<spatial_entity*>(entry);
    do_append(spatial ? spatial->dcast_uobject() : nullptr);
    return false;
}

void look_receiver::do_append(uobject* object)
{
    if (!object || object == m_owner.get() || carried_by_body(*object))
        return;
    // A body's children are skipped, as carried_by_body would turn them away.
    if (!object->dcast_base_npc())
        for (const auto& child : object->children)
            do_append(child.get());
    if (object->is_interest())
        (void)m_objects.push_back(gtl::weak_ptr<uobject>(object));
}

void look_receiver::withdraw()
{
    perception_world::instance().withdraw_job(this, job_of(*this), m_in_flight);
}
