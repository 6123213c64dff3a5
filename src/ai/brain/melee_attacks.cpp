// The human brain's melee attacks: the memory job's tests, the box pick
// job, and starting, completing, stopping and locking an attack on the
// game thread.
#include <algorithm>
#include <cmath>

#include "ai/ai_brain_unit.h"
#include "ai/brain/brain_local.h"
#include "ai/look/look_angles.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/threading/owner_spin_lock.h"
#include "objects/base/base_npc.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/vs/attack_script.h"
#include "objects/vs/vs_core.h"
#include "physics/forms/cform.h"
#include "physics/world/ray_front.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace melee_rules {
namespace {

using look_angles::direction;
using static_attack = ai_brain_unit_static_params::melee_attack;

constexpr float deg_to_rad = 3.14159265f / 180.0f;
// The cosine of about 177 degrees. An attack whose min_dot_yaw is this low accepts practically any
// heading, so it is aimed at the enemy's own angles and not at its pick angles.
constexpr float facing_any = -0.999f;
// "is_turned": where the owner stands about the enemy (0 before it, 1
// behind it, 2 and 3 at its sides), within 15 degrees.
constexpr float turned_offsets[4] = {0, look_angles::pi, -look_angles::half_pi, look_angles::half_pi};
constexpr float turned_tolerance = 0.261799f;
// Two attacks share a pick when their strikes differ by less than 5 degrees.
constexpr float shared_strike = 0.0872665f;
// The least time a stamp stays usable, even when the heavy updates follow each other faster than
// this.
constexpr u32 fresh_ms = 200;

// The owner's physics box with its height replaced by its width, scaled
// corner by corner by the attack's "min" and "max".
_aabb3 strike_box(const _aabb3& body, const static_attack& a)
{
    _aabb3 box = body;
    box.min.y = std::max(body.min.x, body.min.z);
    box.max.y = std::max(body.max.x, body.max.z);
    // The two corners scale separately, so a box can reach further on one side: x from -0.4 to 0.4
    // with a.min.x 1 and a.max.x 2 becomes -0.4 to 0.8.
    box.min = {box.min.x * a.min.x, box.min.y * a.min.y, box.min.z * a.min.z, box.min.w};
    box.max = {box.max.x * a.max.x, box.max.y * a.max.y, box.max.z * a.max.z, box.max.w};
    return box;
}

bool inside(const _aabb3& inner, const _aabb3& outer)
{
    // Both boxes are axis-aligned, so testing the two extreme corners is enough. Touching faces
    // count as inside.
    const auto within = [&](const _vector& p) {
        return p.x >= outer.min.x && p.x <= outer.max.x && p.y >= outer.min.y && p.y <= outer.max.y &&
               p.z >= outer.min.z && p.z <= outer.max.z;
    };
    return within(inner.min) && within(inner.max);
}

// The strike's yaw (relative to the heading) and pitch of the box pick.
void strike_angles(const static_attack& a, const melee_pick_view& view, float& yaw, float& pitch)
{
    // The pick follows the enemy in two cases: the attack takes any facing, or check_mode is 1 and
    // the enemy's yaw lies in the cone around pick_yaw. The cone is given as a cosine, so a
    // min_dot_yaw of 0.5 lets in an enemy up to 60 degrees off.
    const bool toward_enemy =
        a.min_dot_yaw <= facing_any ||
        (a.check_mode == 1 && std::cos(look_angles::difference(a.pick_yaw, view.enemy_yaw)) > a.min_dot_yaw);
    if (toward_enemy) {
        yaw = view.enemy_yaw;
        // A pick_pitch within 0.001 of zero counts as not given, and the enemy's pitch stands in
        // for it.
        pitch = std::fabs(a.pick_pitch) < 0.001f ? view.enemy_pitch : a.pick_pitch;
    } else {
        yaw = a.pick_yaw;
        pitch = a.pick_pitch;
    }
}

// The owner's frame from its forward axis (upright).
_vec3<float> owner_point(const _vec3<float>& position, const _vec3<float>& forward, const _vec3<float>& local)
{
    // The forward axis is flattened and brought back to length 1, so a leaning owner still gets
    // level offsets. An axis that points straight up or down has no flat length and falls back to
    // +z, which avoids a division by zero. With forward (0, 0, 1) right is (1, 0, 0), so local (1,
    // 0, 2) lands 1 along x and 2 along z from the position.
    const float fl = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    const _vec3<float> f = fl > 0 ? _vec3<float>{forward.x / fl, 0, forward.z / fl} : _vec3<float>{0, 0, 1};
    const _vec3<float> right = {f.z, 0, -f.x};
    return {position.x + right.x * local.x + f.x * local.z, position.y + local.y,
            position.z + right.z * local.x + f.z * local.z};
}

} // namespace
} // namespace melee_rules

// Written out by hand because flags is atomic and has no copy of its own. The lock stays with its
// record and is taken on neither side, so the caller must see to it that no job is using either
// record during the copy.
ai_brain_unit::melee_attack& ai_brain_unit::melee_attack::operator=(const melee_attack& other)
{
    if (this == &other)
        return *this;
    index = other.index;
    vs_reference = other.vs_reference;
    probability = other.probability;
    flags.store(other.flags.load(std::memory_order_acquire), std::memory_order_release);
    weight = other.weight;
    result_set = other.result_set;
    result_clear = other.result_clear;
    query_time = other.query_time;
    mt_time = other.mt_time;
    mt_object = other.mt_object;
    mt_range = other.mt_range;
    mt_enemy = other.mt_enemy;
    mt_entity = other.mt_entity;
    graph = other.graph;
    return *this;
}

// ---- the brain's thread: what the jobs read ------------------------------------------

void ai_brain_unit::on_frame(u32 delta)
{
    base_brain_unit::on_frame(delta);
    if (memory.complete())
        update_anim_state();
    // Refreshed before the checks below, because melee_tested_lately measures the stamps against
    // this window and the pick request passes on both the window and the script flag.
    update_melee_frame();
    // Reading and clearing the flag in one atomic step means a hit that box_pick_mt reports at
    // this moment is either taken now or left for the next frame, never lost.
    if (m_melee_hurry.exchange(false, std::memory_order_acq_rel))
        (void)uprise_priority_ai(0);
    // The enemy is the memory job's while it runs.
    if (delta == 0 || !(capabilities & 1u) || melee_attacks.empty() || !memory.complete() ||
        memory_job_in_flight() || !enemy.get() || enemy_died() || !melee_tested_lately())
        return;
    // The guards above hold the request back while the memory job may be using the enemy, and
    // while no attack has a recent test. Without such a stamp box_pick_mt would find nothing to
    // choose and the job would be wasted.
    m_box_pick.request(gtl::weak_ptr<uobject>(owner()), enemy, m_melee_frame.window, m_melee_frame.in_melee_script);
}

void ai_brain_unit::update_melee_frame()
{
    const u32 next_heavy = heavy_update_time.load(std::memory_order_relaxed);
    // The span from the last heavy update to the next, so that a stamp made in one update can last
    // until the following one: 1000 and 1350 give 350 ms. When the next time is not later, the
    // window is 0 instead of a wrapped value, and fresh_ms alone decides.
    m_melee_frame.window = last_heavy_update_time < next_heavy ? next_heavy - last_heavy_update_time : 0u;
    m_melee_frame.moving = animation.path_manager.goaltype_value != ai::goal_none;
    m_melee_frame.in_melee_script = running_script() == ai::scr_melee_attack;
}

bool ai_brain_unit::melee_tested_lately() const
{
    // A pick only serves an attack that a test stamped (an enemy within
    // its reach, faced).
    const u32 now = engine.timing().engine_time();
    for (const melee_attack& r : melee_attacks) {
        // The tests write query_time under this same lock while the memory job runs, so it is read
        // under the lock too.
        std::lock_guard<threading::spin_lock> hold(r.lock);
        if (melee_fresh(r.query_time, now, m_melee_frame.window))
            return true;
    }
    return false;
}

bool ai_brain_unit::melee_fresh(u32 t, u32 now, u32 window)
{
    // A stamp later than now is refused here because the unsigned age below would wrap.
    if (t == melee_attack::no_time || now < t)
        return false;
    // Either limit is enough. With a window of 350 an age of 349 is fresh and 350 is not; with a
    // window of 100 an age of 199 still passes through fresh_ms.
    return now - t < melee_rules::fresh_ms || now - t < window;
}

float ai_brain_unit::melee_reach(const melee_rules::static_attack& a, float plus, bool in_script)
{
    // An attack has one reach for beginning and another for while the melee script runs. The tests
    // and the box pick both take it from here, so they agree on how far an attack goes.
    return (in_script ? a.melee_dist : a.initial_dist) + plus;
}

// ---- the memory job: the tests ------------------------------------------------------

ai::precond ai_brain_unit::update_melee_attack_preconds(u32 delta, const _vec3<float>& dir, float dot_forward,
                                                       float dist, const sighted_object& foe,
                                                       const memory_space::memory_info& info)
{
    (void)delta, (void)dot_forward, (void)dist, (void)info;
    // Tests the attacks that apply, draws one by weight among those that can hit, and returns the
    // precondition to set. The drawn attack is marked with flag_selected, which start_melee_attack
    // reads later. When none is drawn, the returned value tells why the attacks failed.
    const ai_brain_unit_static_params* record = brain_params();
    if (!record || !should_test_melee() || need_complete_movement() || !foe.identity)
        return ai::precond_invalid;
    const float plus = foe.player ? record->player_melee_dist_plus : 0.0f;
    const bool in_script = m_melee_frame.in_melee_script;
    // The old selection goes before the group is asked, so a refusal by the group leaves no attack
    // selected for start_melee_attack.
    for (melee_attack& each : melee_attacks)
        each.drop(melee_attack::flag_selected);
    if (!group_melee_allowed(foe))
        return ai::precond_invalid;

    // Records and class attacks are paired by index. Taking the smaller count keeps the loop
    // inside both lists when their lengths differ.
    const u32 count = std::min(melee_attacks.size(), record->melee_attacks.size());
    const float enemy_yaw_rad = enemy_yaw(&foe, 1) * melee_rules::deg_to_rad, enemy_pitch_rad = enemy_pitch(&foe, 1) * melee_rules::deg_to_rad;
    ai::precond last_set = ai::precond_invalid, last_clear = ai::precond_invalid;
    ai::precond pending_set = ai::precond_invalid, pending_clear = ai::precond_invalid;
    bool pending = false;
    float total = 0;
    s32 chosen = -1;
    for (u32 i = 0; i < count; ++i) {
        melee_attack& r = melee_attacks[i];
        const melee_rules::static_attack& a = record->melee_attacks[i];
        float weight = 0;
        if (!melee_applies(r, a, foe, weight))
            continue;
        melee_test test;
        test.caption = a.caption.c_str();
        test.enemy_dist = enemy_distance(&foe, 1);
        // The bonus against a player is added to both bounds, so the band moves outward and keeps
        // its width: 0.5 to 2.0 with a bonus of 0.3 becomes 0.8 to 2.3.
        test.min_dist = a.min_dist + plus;
        test.max_dist = melee_reach(a, plus, in_script);
        test.dir = dir;
        test.min_dot_yaw = a.min_dot_yaw;
        test.min_dot_pitch = a.min_dot_pitch;
        test.own_position = view().self.position;
        test.own_center = view().self.center;
        test.own_forward = view().self.forward;
        test.move_check = a.move_check;
        // Unlike strike_angles, this choice does not look at check_mode: only an attack that takes
        // any facing is tested against the enemy's own angles.
        if (a.min_dot_yaw <= melee_rules::facing_any) {
            test.yaw = enemy_yaw_rad;
            test.pitch = std::fabs(a.pick_pitch) < 0.001f ? enemy_pitch_rad : a.pick_pitch;
        } else {
            test.yaw = a.pick_yaw;
            test.pitch = a.pick_pitch;
        }
        test.enemy = &foe;
        test.now = view().time;
        int can = 0;
        ai::precond set = ai::precond_invalid, clear = ai::precond_invalid;
        test_melee_attack(test, r, can, set, clear);
        {
            // test_melee_attack takes this lock itself, which is why it is called before this
            // block and not within it.
            std::lock_guard<threading::spin_lock> hold(r.lock);
            r.weight = weight;
            r.result_set = set;
            r.result_clear = clear;
        }
        last_set = set, last_clear = clear;
        // The first result other than "not facing" is remembered. Tests that give not facing, too
        // far and too close in that order therefore report too far; if they all give not facing,
        // that is what comes back.
        if (!pending && set != ai::precond_not_facing_attack) {
            pending = true;
            pending_set = set, pending_clear = clear;
        }
        if (can) {
            // One pass makes a weighted draw: an attack that can hit replaces the current choice
            // with chance weight / total so far. With weights 1 and 3, the first is taken at 1 / 1
            // and the second replaces it at 3 / 4, so they end up at 1/4 and 3/4.
            total += weight;
            // Weights that sum to nothing choose nothing.
            if (total > 0 && weight >= melee_random.unit() * total)
                chosen = s32(i);
        }
    }
    ai::precond set = pending ? pending_set : last_set, clear = pending ? pending_clear : last_clear;
    if (chosen >= 0) {
        melee_attack& r = melee_attacks[u32(chosen)];
        // From here the chosen attack's own results replace the remembered ones, so the
        // precondition returned belongs to the attack that will be started.
        r.raise(melee_attack::flag_selected);
        set = ai::precond(r.result_set);
        clear = ai::precond(r.result_clear);
    }
    // The bit to set is returned, but the bit to clear is reset right here. The tests name one
    // only when the way to the strike is blocked, so a chosen attack clears nothing.
    if (clear != ai::precond_invalid)
        memory_preconds.reset(clear);
    return set;
}

bool ai_brain_unit::melee_applies(const melee_attack& r, const melee_rules::static_attack& a, const sighted_object& foe,
                                  float& weight) const
{
    // Enabled and disabled are separate bits, and a record that carries both does not apply.
    if (!r.has(melee_attack::flag_enabled) || r.has(melee_attack::flag_disabled))
        return false;
    weight = r.probability * a.probability;
    // The negated comparison also turns away a weight that is not a number, which a plain "less
    // than" would let through into the running total.
    if (!(std::fabs(weight) >= 1e-7f))
        return false;
    // A player_only of 1 keeps the attack for players and -1 bars it against them; other values
    // accept both.
    if ((a.player_only == -1 && foe.player) || (a.player_only == 1 && !foe.player))
        return false;
    // Moving means that the path manager has a goal, not that the body has speed. That is why
    // min_speed is checked against the real velocity as well. An is_moving of 0 wants a standing
    // owner and 1 a moving one; other values accept either.
    if (m_melee_frame.moving) {
        if (a.is_moving == 0 || a.min_speed > brain_local::length(view().self.velocity))
            return false;
    } else if (a.is_moving == 1) {
        return false;
    }
    if (a.is_turned >= 0 && a.is_turned <= 3) {
        // The bearing from the enemy to the owner, measured against the enemy's forward axis: 0
        // when the owner stands in front. The wrap below matters behind the enemy, where an x of
        // -3.1 less pi is about -6.24, which is really only 0.04 away and passes.
        const float x = look_angles::difference(look_angles::yaw_of(brain_local::minus(view().self.center, foe.center)),
                                                look_angles::yaw_of(foe.forward));
        if (std::fabs(look_angles::wrap(x - melee_rules::turned_offsets[a.is_turned])) >= melee_rules::turned_tolerance)
            return false;
    }
    return true;
}

// Judges one attack without casting a ray. After the distance and facing checks it stamps
// query_time, which asks box_pick_mt to serve this attack, and then reads what an earlier pick
// left in the record. An attack that has just come within reach therefore reports "too far" until
// a pick has answered.
void ai_brain_unit::test_melee_attack(const melee_test& t, melee_attack& record, int& can, ai::precond& set,
                                      ai::precond& clear)
{
    can = 0, set = ai::precond_invalid, clear = ai::precond_invalid;
    const float forward = brain_local::length(t.own_forward);
    // The bounds grow with the length of the forward axis: a unit axis leaves them alone, and one
    // of length 1.2 turns a reach of 2.0 into 2.4.
    const float min = forward * t.min_dist, max = forward * t.max_dist;
    if (t.enemy_dist < min) {
        set = ai::precond_too_close_to_attack;
        return;
    }
    if (t.enemy_dist > max) {
        set = ai::precond_too_far_to_attack;
        return;
    }
    const float heading = look_angles::yaw_of(t.own_forward);
    // This direction differs from t.dir in yaw only and the next one in pitch only, so each dot
    // product below judges a single angle. For a level t.dir, a yaw error of 30 degrees gives
    // 0.866, which fails a min_dot_yaw of 0.9.
    const _vec3<float> a = look_angles::direction(heading + t.yaw, look_angles::pitch_of(t.dir));
    const _vec3<float> b = look_angles::direction(look_angles::yaw_of(t.dir), t.pitch);
    if (brain_local::dot3(t.dir, a) < t.min_dot_yaw || brain_local::dot3(t.dir, b) < t.min_dot_pitch) {
        set = ai::precond_not_facing_attack;
        return;
    }
    gtl::weak_ptr<uobject> hit;
    float range = melee_attack::no_range;
    const uobject* met = nullptr;
    u8 entity = 0;
    bool fresh = false;
    {
        std::lock_guard<threading::spin_lock> hold(record.lock);
        record.query_time = t.now;
        // A pick counts when it is recent, its hit lies within this attack's own reach and the
        // object still exists. A pick that hit nothing left an empty reference and so fails here.
        // The values are copied out under the lock, and the slower checks below run without it.
        fresh = melee_fresh(record.mt_time, t.now, m_melee_frame.window) && max >= record.mt_range &&
                record.mt_object.get();
        if (fresh) {
            hit = record.mt_object;
            range = record.mt_range;
            met = record.mt_enemy;
            entity = record.mt_entity;
        }
    }
    if (!fresh || !melee_target_alive(hit, t)) {
        set = ai::precond_too_far_to_attack;
        return;
    }
    // The addresses are only compared, so a pick that met an earlier enemy does not count as a hit
    // on the present one.
    if (met && met == t.enemy->identity) {
        // A move_check shorter than about 0.03 (its square is 0.001) means the attack does not
        // travel, and the path check is skipped.
        if (brain_local::dot3(t.move_check, t.move_check) > 0.001f && !melee_path_clear(t, a, forward)) {
            clear = ai::precond_have_enemy_los;
            set = ai::precond_too_far_to_attack;
            return;
        }
        can = 1;
        set = ai::precond_can_melee_attack;
        return;
    }
    // Some other entity took the hit. It is reported as a facing problem, because the obstruction
    // result below is meant for world geometry.
    if (entity) {
        set = ai::precond_not_facing_attack;
        return;
    }
    // World geometry: a wall nearer than the enemy.
    const float dx = t.own_center.x - t.enemy->center.x, dz = t.own_center.z - t.enemy->center.z;
    // The flat distance to the hit is compared with the flat distance to the enemy, both squared.
    // With a level strike, a wall at 1.5 and an enemy at 2 give 4 > 2.25, an obstruction; a wall
    // beyond the enemy means the strike went past it.
    const float hx = a.x * range, hz = a.z * range;
    set = dx * dx + dz * dz > hx * hx + hz * hz ? ai::precond_monster_local_melee_obstruction
                                                : ai::precond_not_facing_attack;
}

bool ai_brain_unit::melee_target_alive(const gtl::weak_ptr<uobject>& hit, const melee_test& t) const
{
    // What the view saw of it: the object's own health changes on another
    // thread.
    const uobject* object = hit.get();
    if (!object)
        return false;
    if (object == t.enemy->identity)
        return t.enemy->alive != 0;
    // An object the view holds no record of passes as alive. World geometry can get through this
    // way to the obstruction check.
    const sighted_object* seen = view().find(object);
    return !seen || seen->alive != 0;
}

bool ai_brain_unit::melee_path_clear(const melee_test& t, const _vec3<float>& strike, float forward) const
{
    // For an attack of any facing only move_check.z counts, as a distance along the strike. For
    // the others move_check is an offset in the owner's upright frame.
    const _vec3<float> point =
        t.min_dot_yaw <= melee_rules::facing_any
            ? _vec3<float>{t.own_position.x + strike.x * forward * t.move_check.z,
                           t.own_position.y + strike.y * forward * t.move_check.z,
                           t.own_position.z + strike.z * forward * t.move_check.z}
            : melee_rules::owner_point(t.own_position, t.own_forward, t.move_check);
    // The node is not read afterwards; only the answer of check_direction matters here.
    ground::pos node = ground::pos::invalid();
    return animation.check_direction(_vector{point.x, point.y, point.z, 1}, node, 1) != 0;
}

// ---- the box pick job ---------------------------------------------------------------

void ai_brain_unit::box_pick_mt(const melee_pick_view& view)
{
    // One pick can serve several attacks. A stamped attack is drawn at random, attacks with a
    // similar strike join it, and the single result is then written to the records that joined.
    const ai_brain_unit_static_params* record = brain_params();
    const u32 count = record ? std::min(melee_attacks.size(), record->melee_attacks.size()) : 0;
    s32 choice = -1;
    u32 fresh = 0;
    for (u32 i = 0; i < count; ++i) {
        melee_attack& r = melee_attacks[i];
        bool stamped = false;
        {
            std::lock_guard<threading::spin_lock> hold(r.lock);
            stamped = melee_fresh(r.query_time, view.time, view.window);
        }
        // The counter rises only for stamped attacks, and the nth of them replaces the choice with
        // chance 1 / n. Of three, the last is kept with 1/3 and the first two share the rest
        // evenly, so none is favoured by its place in the list.
        if (stamped && melee_random.unit() * float(++fresh) <= 1.0f)
            choice = s32(i);
    }
    // This also covers a missing class record: the count is then 0, nothing is chosen, and the
    // pointer is not followed below.
    if (choice < 0)
        return;
    const melee_rules::static_attack& chosen = record->melee_attacks[u32(choice)];
    const float plus = view.enemy_is_player ? record->player_melee_dist_plus : 0.0f;
    const _aabb3 box = melee_rules::strike_box(view.box, chosen);
    float yaw = 0, pitch = 0;
    melee_rules::strike_angles(chosen, view, yaw, pitch);
    // Starts at the chosen attack's reach and grows to the longest among those that join. A hit
    // beyond a shorter attack's reach is turned away later, when test_melee_attack compares
    // mt_range with its own maximum.
    float range = melee_reach(chosen, plus, view.in_melee_script);
    for (u32 j = 0; j < count; ++j) {
        const melee_rules::static_attack& other = record->melee_attacks[j];
        float oyaw = 0, opitch = 0;
        melee_rules::strike_angles(other, view, oyaw, opitch);
        const bool alike = std::fabs(oyaw - yaw) < melee_rules::shared_strike && std::fabs(opitch - pitch) < melee_rules::shared_strike &&
                           melee_rules::inside(melee_rules::strike_box(view.box, other), box);
        if (s32(j) != choice && !alike)
            continue;
        melee_attack& r = melee_attacks[j];
        bool joined = false;
        {
            std::lock_guard<threading::spin_lock> hold(r.lock);
            // The stamp is checked again under the lock, since the first loop let go of it and the
            // record may have changed in between.
            joined = melee_fresh(r.query_time, view.time, view.window);
            if (joined)
                r.mt_time = view.time;
        }
        if (joined)
            range = std::max(range, melee_reach(other, plus, view.in_melee_script));
    }
    uspatial::ray_defs ray;
    ray.origin = view.center;
    // Strike angles are relative to the owner's heading, so the heading is added for the ray in
    // the world, while box_pick also receives the relative direction.
    ray.dir = look_angles::direction(view.heading + yaw, pitch);
    ray.range = range;
    ray.options = uspatial::ray_defs::option_dynamic_forms | uspatial::ray_defs::option_static_forms;
    ray.query_flags = uspatial::ray_defs::flag_entry_only;
    uspatial::rq_result result;
    uobject* object = nullptr;
    const melee::capsule_target capsule{view.enemy_capsule, view.enemy.get()};
    (void)melee::box_pick(ray, box, look_angles::direction(yaw, pitch), 0, nullptr, result, view.owner,
                          box_pick_random, capsule, object);
    // A miss is written back too: no_range and an empty reference replace an older hit, so the
    // next test cannot strike at something that is no longer there.
    const float distance = object ? result.distance : melee_attack::no_range;
    const bool met = melee::meets(object, view.enemy_identity);
    const u8 entity = object && object->dcast_centity() ? 1 : 0;
    for (u32 j = 0; j < count; ++j) {
        melee_attack& r = melee_attacks[j];
        std::lock_guard<threading::spin_lock> hold(r.lock);
        // The time stamped in the loop above tells the joined attacks apart; the others keep what
        // their own last pick found.
        if (r.mt_time != view.time)
            continue;
        r.mt_object = object ? gtl::weak_ptr<uobject>(object) : gtl::weak_ptr<uobject>();
        r.mt_range = distance;
        r.mt_enemy = met ? view.enemy_identity : nullptr;
        r.mt_entity = entity;
    }
    // The brain's next heavy update comes sooner (taken on its thread).
    if (met)
        m_melee_hurry.store(true, std::memory_order_release);
}

void ai_brain_unit::withdraw_box_pick()
{
    m_box_pick.withdraw();
}

// ---- the game thread: starting and stopping -------------------------------------------

bool ai_brain_unit::melee_lockable(uobject* foe) const
{
    // Tells whether the attack may run its script on both bodies. Neither side may be locked or
    // have a movement to complete. A missing or dead enemy blocks nothing, and an enemy without a
    // brain has no movement to wait for.
    const uobject* self = owner();
    if (need_complete_movement() || (self && self->lock_vs()))
        return false;
    if (!foe || !foe->is_alive())
        return true;
    if (foe->locked_as_enemy() || foe->lock_vs())
        return false;
    const base_brain_unit* other = foe->base_brains();
    return !other || !other->need_complete_movement();
}

int ai_brain_unit::start_melee_attack()
{
    uobject* foe = enemy.get();
    // Asked once, before the loop, because locking the enemy further down could change the answer
    // for the attacks that follow.
    const bool lockable = melee_lockable(foe);
    const ai_brain_unit_static_params* record = brain_params();
    for (u32 i = 0; i < melee_attacks.size(); ++i) {
        melee_attack& r = melee_attacks[i];
        if (!r.has(melee_attack::flag_selected))
            continue;
        if (record && i < record->melee_attacks.size()) {
            action_attack = record->melee_attacks[i].action;
            target_action_request(action_attack, 1, 1);
        }
        if (base_npc* npc = body())
            npc->add_shell().add_shell_active(1, gtl::weak_ptr<uobject>(owner()));
        // Without a free pair or a start script the attack still acts, through its action request
        // alone. flag_started records that the script was started, and stop_melee_attack relies on
        // it to know what must be undone.
        if (lockable && r.graph && !r.graph->on_start().empty()) {
            ai_script_start(*r.graph);
            r.raise(melee_attack::flag_started);
            if (foe && foe->is_alive())
                foe->lock_as_enemy(gtl::weak_ptr<uobject>(owner()));
        }
        r.raise(melee_attack::flag_acting);
    }
    return 1;
}

void ai_brain_unit::on_melee_attack_completed()
{
    // Asks the running scripts to stop with 0, where stop_melee_attack passes 1. The flags and the
    // enemy's lock are not touched here, so ending the attack is left to stop_melee_attack.
    for (melee_attack& r : melee_attacks)
        if (r.has(melee_attack::flag_acting) && r.has(melee_attack::flag_started) && r.graph)
            ai_script_stop(*r.graph, 0);
}

bool ai_brain_unit::stop_melee_attack(int force)
{
    bool stopped = false;
    uobject* foe = enemy.get();
    for (melee_attack& r : melee_attacks) {
        // An attack locked through vs_lock_melee_attack survives an ordinary stop; only a nonzero
        // force ends it.
        if (!r.has(melee_attack::flag_acting) || (r.has(melee_attack::flag_locked) && force == 0))
            continue;
        if (base_npc* npc = body())
            npc->add_shell().add_shell_active(0, gtl::weak_ptr<uobject>(owner()));
        r.drop(melee_attack::flag_acting);
        stopped = true;
        if (!r.graph || !r.has(melee_attack::flag_started))
            continue;
        const gtl::weak_ptr<uobject> self(owner());
        // The enemy is released only when the lock is this owner's, so that another attacker's
        // hold on it is left standing.
        if (foe && foe->is_alive() && foe->locked_as_enemy(self))
            foe->unlock_as_enemy(self);
        // The flags go down before the script is stopped, so code reached from ai_script_stop
        // already finds the attack ended.
        r.drop(melee_attack::flag_started | melee_attack::flag_locked);
        ai_script_stop(*r.graph, 1);
    }
    if (stopped)
        inner_state |= inner_reselect;
    return stopped;
}

bool ai_brain_unit::vs_lock_melee_attack(int lock)
{
    melee_attack* r = cur_melee_attack();
    if (!r)
        return false;
    if (lock)
        r->raise(melee_attack::flag_locked);
    else
        r->drop(melee_attack::flag_locked);
    return true;
}

bool ai_brain_unit::melee_attack_acting(int& locked) const
{
    for (const melee_attack& r : melee_attacks)
        if (r.has(melee_attack::flag_acting)) {
            locked = r.has(melee_attack::flag_locked) ? 1 : 0;
            return true;
        }
    locked = 0;
    return false;
}

int ai_brain_unit::melee_attack_idx() const
{
    for (const melee_attack& r : melee_attacks)
        if (r.has(melee_attack::flag_acting))
            return int(r.index);
    return -1;
}

ai_brain_unit::melee_attack* ai_brain_unit::cur_melee_attack()
{
    for (melee_attack& r : melee_attacks)
        if (r.has(melee_attack::flag_acting))
            return &r;
    return nullptr;
}

// ---- the melee part (54) ------------------------------------------------------------

int ai_brain_unit::part_start_melee(base_task& task)
{
    uobject* foe = enemy.get();
    if (!foe || !foe->is_alive())
        return on_part_completed(task, false);
    // Held across the refusal check and the start, so that two brains in this part cannot both
    // find the enemy free and both lock it. An enemy that offers no such lock is handled without
    // one.
    auto* lock = static_cast<threading::owner_spin_lock*>(foe->game_shared_lock());
    const bool taken = lock && lock->lock();
    const gtl::weak_ptr<uobject> self(owner());
    // A lock held by this same owner is no refusal: the forced stop below ends the earlier attack
    // and gives it up before the new one starts.
    const bool refused = (foe->locked_as_enemy() && !foe->locked_as_enemy(self)) ||
                         !preconds.test(ai::precond_can_melee_attack) || need_complete_movement();
    if (!refused) {
        (void)stop_melee_attack(1);
        (void)start_melee_attack();
    }
    // Unlocked only if lock() reported it taken, and before the completion and body calls below,
    // so those run without holding the enemy's lock.
    if (taken)
        lock->unlock();
    if (refused)
        return on_part_completed(task, false);
    if (base_npc* npc = body())
        npc->on_melee_attack_started();
    return 0;
}

int ai_brain_unit::part_run_melee(base_task& task)
{
    // The attack may have been stopped from elsewhere since the part began; with none acting there
    // is nothing left to run.
    const melee_attack* acting = cur_melee_attack();
    if (!acting)
        return on_part_completed(task, false);
    if (!part_run_attack())
        return 0;
    // While the enemy is still held by this owner, the script is only asked to finish and the
    // attack stays acting. Otherwise it is stopped at once, unless it is locked.
    if (need_melee_wait())
        on_melee_attack_completed();
    else if (!acting->has(melee_attack::flag_locked))
        (void)stop_melee_attack(0);
    return on_part_completed(task, false);
}

bool ai_brain_unit::need_melee_wait() const
{
    const uobject* foe = enemy.get();
    // Filled in because melee_attack_acting requires it; the wait depends only on whether an
    // attack is acting.
    int locked = 0;
    return foe && foe->is_alive() && foe->locked_as_enemy(gtl::weak_ptr<uobject>(owner())) &&
           melee_attack_acting(locked);
}

// ---- saves ------------------------------------------------------------------------

void ai_brain_unit::save_melee_attacks(u_archive& out) const
{
    const u32 now = engine.timing().engine_time();
    out.w_u32(0, "_melee_attacks", "u32", melee_attacks.size());
    for (const melee_attack& r : melee_attacks) {
        std::lock_guard<threading::spin_lock> hold(r.lock);
        // load_melee_attack reads the fields in this same order, so a change here needs the
        // matching change there.
        out.w_str(0, "vs_reference", "stringz", r.vs_reference);
        out.w_fp32(0, "probability", "fp32", r.probability);
        out.w_u32(0, "flags", "flags32", r.flags.load(std::memory_order_acquire));
        out.w_fp32(0, "weight", "fp32", r.weight);
        out.w_u32(0, "result_set", "u32", r.result_set);
        out.w_u32(0, "result_clear", "u32", r.result_clear);
        save_time(out, "query_time", r.query_time, now);
        save_time(out, "mt_time", r.mt_time, now);
        const uobject* held = r.mt_object.get();
        out.w_entity_link(0, "mt_object", "entity_link, uobject_link", held ? held->id : u16(0xFFFF));
        out.w_fp32(0, "mt_range", "fp32", r.mt_range);
    }
}

namespace {

// The least a saved record takes (its fields without their tags).
constexpr u32 least_saved_melee_attack = 1 + 4 * 8 + 2;

void load_melee_attack(u_archive& in, ai_brain_unit::melee_attack& r, u32 now)
{
    r.vs_reference = in.r_str(0, "vs_reference");
    r.probability = in.r_fp32(0, "probability");
    r.flags.store(in.r_u32(0, "flags"), std::memory_order_release);
    r.weight = in.r_fp32(0, "weight");
    r.result_set = in.r_u32(0, "result_set");
    r.result_clear = in.r_u32(0, "result_clear");
    r.query_time = load_time(in, "query_time", now);
    r.mt_time = load_time(in, "mt_time", now);
    const archive_link link = in.r_entity_link(0, "mt_object");
    // An invalid link or a missing registry gives an empty reference, which the next test treats
    // as having no usable pick.
    r.mt_object = link.valid() && g_entities ? g_entities->e_find(link.id) : gtl::weak_ptr<uobject>();
    r.mt_range = in.r_fp32(0, "mt_range");
    // What the pick found of the object is not saved: the next pick tells.
    r.mt_enemy = nullptr;
    r.mt_entity = 0;
}

} // namespace

void ai_brain_unit::load_melee_attacks(u_archive& in)
{
    // Loading writes the records without taking their locks, so the pick job must be out of the
    // way first; a running one could mix its result into a half-read record.
    withdraw_box_pick();
    const u32 now = engine.timing().engine_time();
    const u32 count = in.r_u32(0, "_melee_attacks");
    const s32 left = in.unread();
    // The count comes from the save and is checked before it drives the loop. A record takes at
    // least 1 + 32 + 2 = 35 bytes, so 100 unread bytes hold two at most and a count of 3 is
    // refused. A negative size skips this comparison.
    if (in.failed() || (left >= 0 && count > u32(left) / least_saved_melee_attack)) {
        rlog("! saved melee attacks: %u records do not fit their data: none read", count);
        return;
    }
    if (count != melee_attacks.size())
        rlog("~ saved melee attacks: %u records for the class's %u: the extra ones skipped", count,
             melee_attacks.size());
    // Surplus records are still read, into this spare, so that the archive moves past them to
    // whatever follows. When the save holds fewer, the remaining attacks keep their present
    // values.
    melee_attack spare;
    for (u32 i = 0; i < count && !in.failed(); ++i)
        load_melee_attack(in, i < melee_attacks.size() ? melee_attacks[i] : spare, now);
    if (in.failed())
        rlog("! saved melee attacks: %u records cut short", count);
}
