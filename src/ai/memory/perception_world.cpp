/*
 * Gathers what AI jobs may know of other objects while no object updates, and hands it to them as
 * plain copies. Jobs wait in one list until flush() rebuilds the table through sight_of(), lets
 * each job copy from it, then starts them. During the copying step a job can fill its view with
 * include() for particular objects and collect() for those near its owner. Between flushes the
 * table also answers position and eye lookups for objects a view does not hold. withdraw_job() is
 * the way out: it finds a request wherever it stands and returns its count.
 */
#include "ai/memory/perception_world.h"

#include "ai/brain/base_brain_unit.h"
#include "core/threading/taskpool.h"
#include "objects/base/base_npc.h"
#include "objects/entities/entities_core.h"
#include "objects/kinds/centity.h"
#include "vEdiroz/engine/cengine.h"

iai_fuses* g_ai_fuses = nullptr;

namespace {

_vec3<float> xyz(const _vector& v)
{
    return {v.x, v.y, v.z};
}

u32 fuse_of(const uobject& object)
{
    return g_ai_fuses ? g_ai_fuses->fuse_end(object) : sighted_object::no_fuse;
}

// A burning explosive counts whatever its flags: the object memory watches
// it from the view.
bool perceivable(uobject& object)
{
    return object.dcast_base_npc() || (object.query_flags() & query_flag::visible_for_ai) != 0 ||
           fuse_of(object) != sighted_object::no_fuse;
}

} // namespace

const sighted_object* perception_view::sighting(const uobject& object) const
{
    // The view's own copy wins over the table's. A pointer into the table stays meaningful only
    // until the next flush rewrites the entries.
    const sighted_object* seen = find(&object);
    return seen ? seen : perception_world::instance().find(&object);
}

_vec3<float> perception_view::place_of(const uobject& object) const
{
    const sighted_object* seen = sighting(object);
    return seen ? seen->position : _vec3<float>{object.xform.c.x, object.xform.c.y, object.xform.c.z};
}

_vec3<float> perception_view::eye_of(const uobject& object) const
{
    const sighted_object* seen = sighting(object);
    return seen ? seen->eye : xyz(object.eye_position());
}

perception_world& perception_world::instance()
{
    static perception_world world;
    return world;
}

bool perception_world::defer(safe_point_job* job)
{
    threading::scoped_lock hold(m_lock);
    for (safe_point_job* waiting : m_jobs)
        if (waiting == job)
            return true;
    return m_jobs.push_back(job);
}

bool perception_world::withdraw(safe_point_job* job)
{
    threading::scoped_lock hold(m_lock);
    for (u32 i = 0; i < m_jobs.size(); ++i) {
        if (m_jobs[i] == job) {
            m_jobs.erase(i);
            return true;
        }
    }
    return false;
}

bool perception_world::deferred(const safe_point_job* job)
{
    threading::scoped_lock hold(m_lock);
    for (const safe_point_job* waiting : m_jobs)
        if (waiting == job)
            return true;
    return false;
}

void perception_world::flush()
{
    // Both callbacks below run under this lock and inside loops over m_jobs, so they must not
    // defer or withdraw jobs.
    threading::scoped_lock hold(m_lock);
    // With nothing deferred the table is not retaken, so find() goes on answering from the
    // previous one.
    if (m_jobs.empty())
        return;
    take_table();
    for (safe_point_job* job : m_jobs)
        job->at_safe_point();
    for (safe_point_job* job : m_jobs)
        job->start_job();
    m_jobs.clear();
}

const sighted_object* perception_world::find(const uobject* identity) const
{
    for (u32 i = 0; i < m_count; ++i)
        if (identity && m_table[i].identity == identity)
            return &m_table[i];
    return nullptr;
}

void perception_world::take_table()
{
    // Reset before the registry test, so that without a registry the table is empty rather than
    // stale.
    m_count = 0;
    if (!g_entities)
        return;
    g_entities->e_walk(0, [this](uobject* object) {
        if (object && perceivable(*object))
            m_table[m_count++] = sight_of(*object);
        // Turns false once entry 1023 is filled. The write above has no bound of its own and
        // relies on the walk ending here.
        return m_count < capacity;
    });
}

sighted_object perception_world::sight_of(const uobject& object)
{
    uobject& self = const_cast<uobject&>(object);
    // The sees_owner, locks_owner and alarm fields keep their defaults here.
    sighted_object seen;
    seen.identity = &object;
    seen.object = gtl::weak_ptr<uobject>(&self);
    seen.position = xyz(object.xform.c);
    seen.center = xyz(object.center());
    const base_npc* body = self.dcast_base_npc();
    seen.eye = xyz(object.eye_position());
    seen.velocity = object.lin_vel();
    seen.forward = xyz(object.fwd_dir());
    const centity* entity = self.dcast_centity();
    seen.friend_type = entity ? entity->friend_type : 0;
    seen.alive = object.is_alive() ? 1 : 0;
    seen.npc_body = body ? 1 : 0;
    seen.player = self.dcast_cplayer() ? 1 : 0;
    seen.human = self.dcast_human() ? 1 : 0;
    const base_brain_unit* brain = object.base_brains();
    seen.has_memory = brain && brain->memory.complete() ? 1 : 0;
    seen.has_brain = brain ? 1 : 0;
    if (brain)
        seen.ground = brain->ground_position();
    if (!seen.alive)
        seen.killer = object.killer();
    seen.fuse_end = fuse_of(object);
    // On a false answer both outputs are reset, whatever the call left in them.
    if (!object.attack_data(seen.attacker, seen.attack_until)) {
        seen.attacker = gtl::weak_ptr<uobject>();
        seen.attack_until = 0;
    }
    seen.flying = g_ai_fuses && g_ai_fuses->flying(object) ? 1 : 0;
    return seen;
}

void perception_world::collect(perception_view& view, float reach) const
{
    // The view's self must be filled before this call, as distances are measured from its centre.
    const _vec3<float>& c = view.self.center;
    const float reach_sq = reach * reach;
    const u32 taken = view.count;
    const auto already = [&view, taken](const uobject* identity) {
        for (u32 i = 0; i < taken; ++i)
            if (view.objects[i].identity == identity)
                return true;
        return false;
    };
    // Objects are taken in table order, not by distance: with 20 already held, the first 4 within
    // reach fill the view and nearer ones later in the table are left out.
    for (u32 i = 0; i < m_count && view.count < perception_view::capacity; ++i) {
        const sighted_object& other = m_table[i];
        const float dx = other.center.x - c.x, dy = other.center.y - c.y, dz = other.center.z - c.z;
        if (other.identity != view.self.identity && dx * dx + dy * dy + dz * dz <= reach_sq && !already(other.identity))
            view.objects[view.count++] = other;
    }
}

u32 perception_world::include(perception_view& view, const uobject* object)
{
    if (!object)
        return perception_view::none;
    // Searched before the capacity test, so an object already held is found even in a full view.
    for (u32 i = 0; i < view.count; ++i)
        if (view.objects[i].identity == object)
            return i;
    if (view.count == perception_view::capacity)
        return perception_view::none;
    view.objects[view.count] = sight_of(*object);
    return view.count++;
}

void perception_world::withdraw_job(safe_point_job* job, const fastdelegate::FastDelegate<void()>& run,
                                    std::atomic<u32>& in_flight)
{
    if (in_flight.load(std::memory_order_acquire) == 0)
        return;
    if (withdraw(job)) {
        in_flight.fetch_sub(1, std::memory_order_acq_rel);
        return;
    }
    const u32 blanked = g_entities ? g_entities->remove_ser_task(run) : engine.pool().blank(run);
    if (blanked) {
        // Both counters drop by the number of runs taken back, since those runs will no longer
        // lower them.
        in_flight.fetch_sub(blanked, std::memory_order_acq_rel);
        if (g_entities)
            g_entities->ser_jobs.fetch_sub(s32(blanked), std::memory_order_release);
    }
    // The owner may be destroyed once this reads zero, so a running job must lower in_flight as
    // its last use of the owner.
    while (in_flight.load(std::memory_order_acquire) != 0)
        engine.pool().help();
}
