#pragma once
// The melee box pick: whether a strike of a melee attack would meet the
// enemy. A box (the owner's physics box, scaled by the attack's "min" and
// "max" corners) is swept along the strike's direction by five rays: one
// from the box's centre and four from random points toward its corners,
// all placed on the plane through the owner's centre across the strike.
// The nearest hit counts; the owner itself, dead bodies and water zones
// are passed through, and a body's hit is re-tested on its character
// capsule.
//
//   melee_pick_job job{brain};
//   job.request(owner, enemy, window, in_melee_script);  // brain's thread
//   // at the frame's safe point the view is taken and the job queued;
//   // the job calls ai_brain_unit::box_pick_mt(view) on a pool worker.
//
// Threads: request and withdraw on the brain's thread; at_safe_point on
// the game thread while no object updates (it reads the owner and the
// enemy into the view); update_mt on a task-pool thread, holding a
// serial-job share of the entity registry, reading only the view, the
// class record and the melee records (under each record's lock). The
// destructor and withdraw take back a deferred or queued pick and wait
// for a running one, so a pick never runs on a destroyed brain.
// `m_in_flight` counts the deferred, queued and running picks.

#include <atomic>

#include "ai/memory/perception_world.h"
#include "core/math/urandom.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class ai_brain_unit;
class mov_control;
class uobject;
namespace uspatial {
struct ray_cache;
struct ray_defs;
struct rq_result;
} // namespace uspatial

// What the pick job knows of the world, taken at the safe point.
struct melee_pick_view {
    u32 time = 0;
    // The brain's window of freshness beside the 200 ms (its heavy-update
    // interval while one is due, else 0).
    u32 window = 0;
    gtl::weak_ptr<uobject> owner;
    _vec3<float> center = {0, 0, 0};
    // The owner's heading (yaw of its forward axis) and physics box.
    float heading = 0;
    _aabb3 box = {};
    gtl::weak_ptr<uobject> enemy;
    const uobject* enemy_identity = nullptr;
    bool enemy_alive = false;
    bool enemy_is_player = false;
    // The enemy's character control (null: none): the strike is tested
    // against its capsule besides the forms along it, since a body may have
    // no collision form of its own (the player has none).
    const mov_control* enemy_capsule = nullptr;
    // Radians: the yaw toward the enemy's centre relative to the heading,
    // and the pitch toward it (positive downward).
    float enemy_yaw = 0, enemy_pitch = 0;
    bool in_melee_script = false;
};

namespace melee {

// The octant of `dir`: bit 2 x < 0, bit 1 y < 0, bit 0 z < 0.
u32 aabb_overlap_id(const _vec3<float>& dir);
// The corner of `box` farthest along `dir` and the opposite one.
void critical_points(const _vec3<float>& dir, const _aabb3& box, _vec3<float>& near, _vec3<float>& far);
// A body whose character capsule a sweep also meets (its control and its
// object; none: no control).
struct capsule_target {
    const mov_control* control = nullptr;
    uobject* object = nullptr;
};
// The box swept along the ray (its frame: x across, y up, z along the ray)
// by five rays of the ray's length plus `extra`; the nearest hit in
// `result` (distance less `extra`, not below 0) and its object in `hit`
// (the hit form's owner, or the capsule's body; null for world geometry).
// True when anything was hit. Any thread.
bool box_pick(const uspatial::ray_defs& ray, const _aabb3& box, const _vec3<float>& local_dir, float extra,
              uspatial::ray_cache* cache, uspatial::rq_result& result, const gtl::weak_ptr<uobject>& skip,
              urandom::simple& random, const capsule_target& capsule, uobject*& hit);
// Whether `object` is `target` or hangs on it through its parent links.
bool meets(const uobject* object, const uobject* target);

} // namespace melee

class melee_pick_job : private safe_point_job {
public:
    explicit melee_pick_job(ai_brain_unit& brain) : m_brain(brain) {}
    melee_pick_job(const melee_pick_job&) = delete;
    melee_pick_job& operator=(const melee_pick_job&) = delete;
    ~melee_pick_job() { withdraw(); }

    // A pick against `enemy` at the next safe point, unless one is in
    // flight.
    void request(const gtl::weak_ptr<uobject>& owner, const gtl::weak_ptr<uobject>& enemy, u32 window,
                 bool in_melee_script);
    void withdraw();
    void update_mt();
    bool in_flight() const { return m_in_flight.load(std::memory_order_acquire) != 0; }

private:
    void at_safe_point() override;
    void start_job() override;

    ai_brain_unit& m_brain;
    melee_pick_view m_view;
    std::atomic<u32> m_in_flight{0};
};
