/*
 * Tests whether a melee strike would connect, and runs that test off the brain's thread. A request
 * fills the identifying half of a shared view and defers it; the safe point adds geometry and
 * liveness, after which a worker hands the view to the brain. The view has no lock: the in-flight
 * count rises before deferral and falls as the worker's last use of the job, and while it is
 * nonzero new requests are refused. The geometric half is stateless and works from its arguments
 * alone.
 */
#include "ai/brain/melee_box_pick.h"

#include <algorithm>
#include <cmath>

#include "ai/ai_brain_unit.h"
#include "ai/brain/brain_local.h"
#include "ai/look/look_angles.h"
#include "core/threading/taskpool.h"
#include "objects/base/base_npc.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "physics/world/physics_owner.h"
#include "physics/forms/cform.h"
#include "physics/world/ray_front.h"
#include "u_character/mov_control.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

// The delegate keeps a bare pointer to the job, so the job must outlive its queued call.
threading::taskpool::job job_of(melee_pick_job& job)
{
    return fastdelegate::MakeDelegate<&melee_pick_job::update_mt>(&job);
}

} // namespace

namespace melee_sweep {
namespace {

using brain_local::cross3;
using brain_local::dot3;
using brain_local::minus;
using brain_local::plus;
using brain_local::scaled;

// The unit vector, by a reciprocal square root refined by one Newton step
// (the zero vector stays zero).
_vec3<float> unit_of(const _vec3<float>& v)
{
    const float sq = dot3(v, v);
    if (sq <= 0)
        return {0, 0, 0};
    float r = 1.0f / std::sqrt(sq);
    r = r * (1.5f - 0.5f * sq * r * r);
    return scaled(v, r);
}

// Which objects a strike passes through: its owner, dead bodies and water.
struct box_pick_tester {
    bool call(const uspatial::ray_defs& ray, uphysics::iphysics_owner* object)
    {
        (void)ray;
        // Walking up the owner chain also lets the strike pass through things owned by the striker
        // or by a dead body. An object with no owner chain at all, such as null, counts as a hit.
        for (uphysics::iphysics_owner* at = object; at; at = at->owner_parent()) {
            if (at == skip || at->dcast_iwaterzone())
                return false;
            uobject* body = uphysics::owner_ref(at).get();
            base_npc* npc = body ? body->dcast_base_npc() : nullptr;
            if (npc && !npc->is_alive())
                return false;
        }
        return true;
    }
    uphysics::iphysics_owner* skip;
};

// A body's hit is taken again on its character capsule: a capsule that the
// ray misses drops the hit.
struct box_pick_caster {
    // The tester can refuse a hit, but this callback returns nothing, so a miss is expressed as an
    // unreachable distance that loses the later nearest-hit comparison. Hits on anything but an
    // NPC with a control keep their form distance.
    void call(uspatial::rq_result& hit)
    {
        const icform* form = hit.form.get();
        uobject* owner = form ? form->owner.get() : nullptr;
        const mov_control* control = owner && owner->dcast_base_npc() ? owner->slow_mov_control() : nullptr;
        if (!control)
            return;
        float distance = 0;
        hit.distance = control->capsule_ray_pick(ray->origin, ray->dir, ray->range, distance) ? distance
                                                                                               : ray_unreached;
    }
    static constexpr float ray_unreached = 3.4028235e38f;
    const uspatial::ray_defs* ray;
};

} // namespace
} // namespace melee_sweep

namespace melee {

using namespace melee_sweep;

u32 aabb_overlap_id(const _vec3<float>& dir)
{
    // Zero components count as positive. For dir (-1, 2, -3) the id is 4 + 0 + 1 = 5, so the far
    // corner is (min.x, max.y, min.z).
    return (dir.x < 0 ? 4u : 0u) | (dir.y < 0 ? 2u : 0u) | (dir.z < 0 ? 1u : 0u);
}

void critical_points(const _vec3<float>& dir, const _aabb3& box, _vec3<float>& near, _vec3<float>& far)
{
    // By octant: the far corner takes the box's max along each positive
    // axis of dir and its min along each negative one.
    const u32 id = aabb_overlap_id(dir);
    far = {(id & 4u) ? box.min.x : box.max.x, (id & 2u) ? box.min.y : box.max.y, (id & 1u) ? box.min.z : box.max.z};
    near = {(id & 4u) ? box.max.x : box.min.x, (id & 2u) ? box.max.y : box.min.y, (id & 1u) ? box.max.z : box.min.z};
}

bool box_pick(const uspatial::ray_defs& ray, const _aabb3& box, const _vec3<float>& local_dir, float extra,
              uspatial::ray_cache* cache, uspatial::rq_result& result, const gtl::weak_ptr<uobject>& skip,
              urandom::simple& random, const capsule_target& capsule, uobject*& hit)
{
    result.distance = box_pick_caster::ray_unreached;
    hit = nullptr;
    const float length = ray.range + extra;
    _vec3<float> near, far;
    critical_points(local_dir, box, near, far);
    const _vec3<float> c = scaled(plus(near, far), 0.5f);
    // These four corners form the box's diagonal rectangle: near and far, plus the same two with
    // their y swapped.
    const _vec3<float> corners[4] = {near, far, {near.x, far.y, near.z}, {far.x, near.y, far.z}};
    _vec3<float> points[5] = {c};
    for (u32 i = 0; i < 4; ++i) {
        // A draw of 2/3 or more is clamped to 1 and lands exactly on the corner; a draw of 0.4
        // gives a point 60% of the way out from the centre.
        const float t = std::min(1.5f * random.unit(), 1.0f);
        points[i + 1] = plus(c, scaled(minus(corners[i], c), t));
    }
    const _vec3<float> g = unit_of(ray.dir);
    // For g along +z this gives n = +x and j = +y, matching the box's x across, y up, z along
    // frame.
    const _vec3<float> n = unit_of(cross3({0, 1, 0}, g));
    const _vec3<float> j = cross3(g, n);
    box_pick_tester tester{uphysics::physics_owner_of(skip)};
    bool any = false;
    for (const _vec3<float>& p : points) {
        uspatial::ray_defs one = ray;
        const _vec3<float> placed = plus(plus(scaled(n, p.x), scaled(j, p.y)), plus(scaled(g, p.z), ray.origin));
        // Subtracting the part along g slides the start back to the plane through the ray's
        // origin, so distances from all five rays are comparable.
        one.origin = plus(placed, scaled(g, -dot3(minus(placed, ray.origin), g)));
        // Each ray is cut to the nearest hit so far, so later rays look only for something closer.
        one.range = std::min(result.distance, length);
        box_pick_caster caster{&one};
        uspatial::rq_result met;
        // The strict comparison also discards a hit that the caster marked unreached, because the
        // starting distance is that same value.
        if (uspatial::ray_pick(one, cache, met, fastdelegate::MakeDelegate<&box_pick_tester::call>(&tester),
                               fastdelegate::MakeDelegate<&box_pick_caster::call>(&caster)) &&
            met.distance < result.distance) {
            result = met;
            const icform* form = met.form.get();
            hit = form ? form->owner.get() : nullptr;
            any = true;
        }
        float at = 0;
        if (capsule.control && capsule.object &&
            capsule.control->capsule_ray_pick(one.origin, one.dir, std::min(result.distance, length), at) &&
            at < result.distance) {
            // The result is reset because an earlier ray may have left a form in it that does not
            // belong to this capsule.
            result = uspatial::rq_result();
            result.distance = at;
            hit = capsule.object;
            any = true;
        }
    }
    // With range 2 and extra 0.5 the rays are 2.5 long: a hit at 2.1 becomes 1.6, and one at 0.3
    // becomes 0. Without a hit the distance stays at the unreached value.
    if (any)
        result.distance = std::max(result.distance - extra, 0.0f);
    return any;
}

bool meets(const uobject* object, const uobject* target)
{
    // A null object or target never meets anything.
    for (const uobject* at = object; at && target; at = at->parent.get())
        if (at == target)
            return true;
    return false;
}

} // namespace melee

void melee_pick_job::request(const gtl::weak_ptr<uobject>& owner, const gtl::weak_ptr<uobject>& enemy, u32 window,
                             bool in_melee_script)
{
    // A worker may be reading the view, so a request made meanwhile is dropped, not queued.
    if (in_flight())
        return;
    m_view.owner = owner;
    m_view.enemy = enemy;
    m_view.window = window;
    m_view.in_melee_script = in_melee_script;
    // Counted before deferring, so the pick cannot finish and lower the count before it was
    // raised. A refused deferral takes the count back.
    m_in_flight.fetch_add(1, std::memory_order_acq_rel);
    if (!perception_world::instance().defer(this))
        m_in_flight.fetch_sub(1, std::memory_order_acq_rel);
}

void melee_pick_job::at_safe_point()
{
    melee_pick_view& v = m_view;
    uobject* self = v.owner.get();
    uobject* foe = v.enemy.get();
    v.time = engine.timing().engine_time();
    v.enemy_identity = foe;
    v.enemy_alive = self && foe && foe->is_alive();
    v.enemy_is_player = foe && foe->dcast_cplayer();
    v.enemy_capsule = foe ? foe->slow_mov_control() : nullptr;
    // The geometry fields keep their old values here; update_mt checks enemy_alive before passing
    // the view on. A vanished owner also clears that flag.
    if (!v.enemy_alive)
        return;
    const _vector c = self->center(), e = foe->center();
    v.center = {c.x, c.y, c.z};
    v.heading = look_angles::yaw_of(self->xform.k);
    self->physics_box(v.box);
    const _vec3<float> d = {e.x - c.x, e.y - c.y, e.z - c.z};
    v.enemy_yaw = look_angles::difference(look_angles::yaw_of(d), v.heading);
    v.enemy_pitch = look_angles::pitch_of(d);
}

void melee_pick_job::start_job()
{
    // The share is taken before queueing, since a worker could otherwise finish and release it
    // first.
    if (g_entities)
        g_entities->ser_share(1);
    engine.pool().add(job_of(*this));
}

void melee_pick_job::update_mt()
{
    // A dead or missing enemy skips only the test; both counts below must still drop, or later
    // requests would be refused forever.
    if (m_view.enemy_alive)
        m_brain.box_pick_mt(m_view);
    // The last touch of the pick: its brain may go once the count drops.
    m_in_flight.fetch_sub(1, std::memory_order_acq_rel);
    if (g_entities)
        g_entities->ser_jobs.fetch_sub(1, std::memory_order_release);
}

void melee_pick_job::withdraw()
{
    // job_of rebuilds the delegate that start_job queued, which identifies the job in the pool.
    perception_world::instance().withdraw_job(this, job_of(*this), m_in_flight);
}
