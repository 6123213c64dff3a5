/*
 * Has an NPC guide a follower to a goal point. An order enters through goal(), which fixes its
 * distance bands to drawn values; update_task_preconds then turns the follower's place, speed and
 * visibility into bits of the brain's set, select_script picks a script from those bits, and
 * part_start and part_run carry out its parts. The order, the deadlines and the mark are shared by
 * these steps, so the bits have to be fresh before a script is chosen. The block learns of
 * progress through callbacks posted to the game thread.
 */
#include "ai/tasks/lead_task.h"

#include <algorithm>
#include <cmath>

#include "ai/brain/base_brain_unit.h"
#include "ai/motors/ai_motor.h"
#include "ai/movement/ai_path_manager.h"
#include "ai/movement/movement_goal.h"
#include "ai/scripts/ai_script.h"
#include "ai/tasks/escort_local.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/saturate.h"
#include "core/math/urandom.h"
#include "objects/base/uobject.h"
#include "objects/vs/entity_link_field.h"
#include "objects/vs/vs_block.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using escort::distance3;
using escort::horizontal2;
using escort::place_of;
using escort::seen_place;
using escort::seen_velocity;

// The lead draws from the primary generator.
u32 primary_below(u32 n)
{
    return escort::draw_below(urandom::primary, n);
}

float primary_in(float low, float high)
{
    return escort::drawn_in(urandom::primary, low, high);
}

// A band holding one value at both ends.
void hold(float& low, float& high, float value)
{
    low = high = value;
}

// The cast is there because object() is called on a non-const link. Callers get a bare pointer and
// test it for null, which is how a missing goal, follower or wait point shows.
uobject* object_of(const u_link& link)
{
    return const_cast<u_link&>(link).object().get();
}

// Within 4 m up or down of `y`: the lead's test of the same floor.
bool same_floor(float a, float b)
{
    return std::fabs(a - b) < 4.0f;
}

constexpr u32 lost_bit = ai::precond_lead_follower_lost;
constexpr u32 lagging_bit = ai::precond_lead_follower_lagging;
constexpr u32 not_lagging_bit = ai::precond_lead_follower_not_lagging;
constexpr u32 very_close_bit = ai::precond_lead_follower_very_close;
constexpr u32 towards_bit = ai::precond_lead_follower_moving_towards_me;
constexpr u32 closer_bit = ai::precond_lead_follower_closer_to_goal;
constexpr u32 los_bit = ai::precond_lead_have_follower_los;
constexpr u32 success_bit = ai::precond_lead_success;
constexpr u32 moved_bit = ai::precond_lead_follower_moved_from_mark;

void mark_bit(ai::preconds& p, u32 bit, bool on)
{
    on ? p.set(bit) : p.reset(bit);
}

} // namespace

// ---- the order record ----

bool lead_goal::load(u_archive& in)
{
    // The fields go into a local record first, so an archive that fails halfway leaves the present
    // order untouched.
    lead_goal read;
    read.follower = vs::read_entity_link(in, "follower");
    read.goal_point = vs::read_entity_link(in, "goal_point");
    read.next_point = vs::read_entity_link(in, "next_point");
    read.wait_point = vs::read_entity_link(in, "wait_point");
    read.flags = in.r_flags32(0, "flags");
    read.wait_distance_min = in.r_fp32(0, "wait_distance_min");
    read.wait_distance_max = in.r_fp32(0, "wait_distance_max");
    read.lead_distance_min = in.r_fp32(0, "lead_distance_min");
    read.lead_distance_max = in.r_fp32(0, "lead_distance_max");
    read.retrieve_distance_min = in.r_fp32(0, "retrieve_distance_min");
    read.retrieve_distance_max = in.r_fp32(0, "retrieve_distance_max");
    read.success_distance = in.r_fp32(0, "success_distance");
    read.max_distance = in.r_fp32(0, "max_distance");
    if (in.failed())
        return false;
    // A maximum below its minimum is raised to it: a band read as 5 to 3 becomes 5 to 5, so later
    // draws get ordered bounds.
    read.wait_distance_max = std::max(read.wait_distance_max, read.wait_distance_min);
    read.lead_distance_max = std::max(read.lead_distance_max, read.lead_distance_min);
    read.retrieve_distance_max = std::max(read.retrieve_distance_max, read.retrieve_distance_min);
    *this = read;
    return true;
}

void lead_goal::save(u_archive& out) const
{
    // The names and their order mirror load(); a field added to one must be added to the other.
    vs::write_entity_link(out, "follower", const_cast<u_link&>(follower));
    vs::write_entity_link(out, "goal_point", const_cast<u_link&>(goal_point));
    vs::write_entity_link(out, "next_point", const_cast<u_link&>(next_point));
    vs::write_entity_link(out, "wait_point", const_cast<u_link&>(wait_point));
    out.w_flags32(0, "flags", "flags32", flags);
    out.w_fp32(0, "wait_distance_min", "fp32", wait_distance_min);
    out.w_fp32(0, "wait_distance_max", "fp32", wait_distance_max);
    out.w_fp32(0, "lead_distance_min", "fp32", lead_distance_min);
    out.w_fp32(0, "lead_distance_max", "fp32", lead_distance_max);
    out.w_fp32(0, "retrieve_distance_min", "fp32", retrieve_distance_min);
    out.w_fp32(0, "retrieve_distance_max", "fp32", retrieve_distance_max);
    out.w_fp32(0, "success_distance", "fp32", success_distance);
    out.w_fp32(0, "max_distance", "fp32", max_distance);
}

// ---- the order ----

bool lead_task::goal(const lead_goal& given, const vs::iaction_lead* block)
{
    // A repeat from the block already being served succeeds without touching anything, so timers,
    // drawn distances and a pending wait survive it. Changed values in that block's record are
    // therefore not picked up here. An order without a block skips this test and is taken anew.
    if (block && block == action)
        return true;
    // Both ends must exist before anything is written; a refused order leaves the current one
    // running.
    if (!object_of(given.follower) || !object_of(given.goal_point))
        return false;
    order = given;
    goal_yaw = no_yaw;
    if (order.flags & lead_goal::face_goal) {
        // The yaw is taken once from the goal's forward axis and kept. An axis of (0, 0, 1) gives
        // 0 and (1, 0, 0) gives a quarter turn, about 1.57. An axis pointing straight up or down
        // has no heading and is read as 0.
        const _vector& f = goal_object()->xform.k;
        goal_yaw = (f.x == 0 && f.z == 0) ? 0.0f : float(std::atan2(double(f.x), double(f.z)));
    }
    // This works on the task's own copy of the order, so the record passed in keeps its bands.
    draw_bands();
    lost_timer = lost_los_timer = 0;
    next_lead_idle = saturated_add(engine.timing().engine_time(), 10000);
    goto_waitpoint = resume_leading = false;
    tolerance = no_mark;
    action = block;
    // The new order has no previous lost state of its own, so the first update compares against
    // the bit the brain holds at that moment.
    m_lost_known = false;
    return true;
}

void lead_task::draw_bands()
{
    // Every band is replaced by one drawn value stored at both ends, so later code can read either
    // end as the current distance. The lead distance is settled before the retrieve distance
    // because the latter is bounded by it.
    lead_goal& g = order;
    // A zero maximum gives zero at both ends whatever the minimum says, and wait_point_script
    // takes zero as no distance test.
    if (g.wait_distance_max != 0)
        hold(g.wait_distance_min, g.wait_distance_max, primary_in(g.wait_distance_min, g.wait_distance_max));
    else
        hold(g.wait_distance_min, g.wait_distance_max, 0);
    if (g.lead_distance_min == 0)
        g.lead_distance_min = default_lead;
    if (g.lead_distance_max == 0)
        g.lead_distance_max = default_lead;
    const float lead = primary_in(g.lead_distance_min, g.lead_distance_max);
    hold(g.lead_distance_min, g.lead_distance_max, lead);
    // Fetching must begin farther out than leading, so this sum is both the default for a zero end
    // and the floor for the drawn value. With a lead of 4 and a margin of 2, a draw of 5 would be
    // lifted to 6.
    const float least = lead + retrieve_above_lead;
    if (g.retrieve_distance_min == 0)
        g.retrieve_distance_min = least;
    if (g.retrieve_distance_max == 0)
        g.retrieve_distance_max = least;
    // NaN bounds draw NaN, which this order of std::max turns into the
    // least distance.
    const float retrieve = std::max(least, primary_in(g.retrieve_distance_min, g.retrieve_distance_max));
    hold(g.retrieve_distance_min, g.retrieve_distance_max, retrieve);
}

void lead_task::clear_goal(const vs::iaction_lead* block)
{
    // The test looks at the link's id and not at its object, so an order whose goal object is gone
    // still belongs to its block. While a goal is set, another block cannot clear it; a null block
    // clears whatever is there.
    const bool goal_set = order.goal_point.id() != uobject_link_base::no_id;
    if (block && goal_set && block != action)
        return;
    order.follower = u_link(uobject_link_base::no_id);
    order.goal_point = u_link(uobject_link_base::no_id);
    order.next_point = u_link(uobject_link_base::no_id);
    order.wait_point = u_link(uobject_link_base::no_id);
    // With the links empty can_be_active answers 0, and with no block signal() stays silent.
    // Timers and bands are left alone, since goal() sets them again.
    action = nullptr;
}

void lead_task::soft_deactivate()
{
    // Only the script is changed here. The links and the block stay until clear_goal empties them,
    // so the stopping script can still use them.
    commit_scr(ai::scr_lead_soft_stop);
}

void lead_task::signal(vs::iaction_lead::output which) const
{
    // An order given without a block simply has nobody to tell.
    if (action)
        tell_game_thread(action->output_callback(which));
}

void lead_task::set_mark()
{
    if (const uobject* follower = follower_object()) {
        // The mark is the place the brain holds for the follower, the same measure
        // follower_preconds compares it with. Setting the tolerance is what makes the mark valid;
        // without a follower neither is changed.
        mark = seen_place(brains(), *follower);
        tolerance = mark_tolerance;
    }
}

uobject* lead_task::follower_object() const { return object_of(order.follower); }
uobject* lead_task::goal_object() const { return object_of(order.goal_point); }
uobject* lead_task::next_object() const { return object_of(order.next_point); }
uobject* lead_task::wait_object() const { return object_of(order.wait_point); }

bool lead_task::has_enemy() const
{
    const base_brain_unit* brain = brains();
    return brain && brain->enemy.get() != nullptr;
}

bool lead_task::is_speaking() const
{
    const base_brain_unit* brain = brains();
    return brain && brain->voice.is_speaking();
}

// ---- the route ----

bool lead_task::closest_point_on_route(const _vec3<float>& at, _vec3<float>& out) const
{
    base_brain_unit* brain = brains();
    const uobject* npc = object();
    const uobject* target = goal_object();
    if (!brain || !npc)
        return false;
    // The path the NPC is walking is preferred. When there is none, a trial route is built into a
    // local list, so the walked path is not replaced by the query.
    const ai_path_manager::waypoints_t* route = &brain->animation.path_manager.waypoints;
    ai_path_manager::waypoints_t built;
    if (route->size() == 0) {
        if (current_scr() == ai::scr_lead_player)
            return true;
        if (!target)
            return false;
        const _vec3<float> there = place_of(*target);
        if (!brain->animation.do_find_path_to_pos(&built, {there.x, there.y, there.z, 1}, ground::pos::invalid(),
                                                  const_cast<u_link&>(order.goal_point).object(), -1, 0, "lead route", 0) ||
            built.size() == 0)
            return false;
        route = &built;
    }
    // Walking order: the NPC, then the waypoints from the current (last)
    // one to the goal (first).
    _vec3<float> a = place_of(*npc);
    float best_f = 0, best_g = 0;
    bool found = false;
    // Testing before decrementing lets the unsigned index run down to zero without wrapping: three
    // waypoints are visited as 2, 1, 0.
    for (u32 i = route->size(); i-- > 0;) {
        const _vector& w = (*route)[i].pos;
        const _vec3<float> b = {w.x, w.y, w.z};
        const _vec3<float> to_a = {a.x - at.x, a.y - at.y, a.z - at.z};
        const float length = std::sqrt(to_a.x * to_a.x + to_a.y * to_a.y + to_a.z * to_a.z);
        _vec3<float> q = at;
        // When the two places coincide there is no direction to normalise; the division is skipped
        // and the candidate remains the given place.
        if (length > 0) {
            const _vec3<float> u = {to_a.x / length, to_a.y / length, to_a.z / length};
            const float t = (b.x - at.x) * u.x + (b.y - at.y) * u.y + (b.z - at.z) * u.z;
            q = t <= 0 ? at : t >= length ? a : _vec3<float>{at.x + u.x * t, at.y + u.y * t, at.z + u.z * t};
        }
        const float f = std::sqrt(horizontal2(q, at));
        const float g = (q.z - at.z) * (q.z - at.z) + f;
        if (!found || f < best_f || (f == best_f && g < best_g)) {
            out = q;
            best_f = f, best_g = g;
            found = true;
        }
        a = b;
    }
    return found;
}

// ---- the task's slots ----

int lead_task::can_be_active(int restricted, int dead) const
{
    (void)restricted;
    // Restriction is ignored, but both the goal and a living follower are required.
    const uobject* follower = follower_object();
    if (dead || !goal_object() || !follower || !follower->is_alive())
        return 0;
    const base_brain_unit* brain = brains();
    // Either damage bit suspends the lead, even when the order ignores combat; a missing brain
    // counts as calm.
    const bool calm = !(brain && (brain->preconds.test(ai::precond_light_damage) ||
                                  brain->preconds.test(ai::precond_heavy_damage)));
    if (!has_enemy())
        return calm;
    // With an enemy about, the lead goes on only if the order ignores combat or the brain is in a
    // movement it has to complete.
    return calm && ((order.flags & lead_goal::ignore_combat) || (brain && brain->need_complete_movement()));
}

void lead_task::on_deactivate(int reason)
{
    script_selector_task::on_deactivate(reason);
    // Dropping the movement goal keeps the NPC from walking on along the lead's path once the task
    // no longer steers it.
    if (base_brain_unit* brain = brains())
        brain->animation.clear_goal(0, 0);
}

void lead_task::update_task_preconds(u32 delta)
{
    (void)delta;
    base_brain_unit* brain = brains();
    const uobject* npc = object();
    if (!brain || !npc || !goal_object())
        return;
    ai::preconds& p = brain->preconds;
    // From the second update on, the task compares with its own copy and not with the brain's set.
    // If something else clears the bit in between and this update sets it again, the block hears
    // nothing, because the follower was lost before and still is.
    const bool was_lost = m_lost_known ? m_was_lost : p.test(lost_bit);
    const uobject* follower = follower_object();
    // For a dead or missing follower the bits are left as they stand; the edge test below still
    // runs on them.
    if (follower && follower->is_alive())
        follower_preconds(p, *npc, *follower, engine.timing().engine_time());
    // The block hears about changes only, once per change, and not about a state that lasts.
    if (!was_lost && p.test(lost_bit))
        signal(vs::iaction_lead::out_follower_lost);
    else if (was_lost && !p.test(lost_bit))
        signal(vs::iaction_lead::out_follower_found);
    m_was_lost = p.test(lost_bit);
    m_lost_known = true;
}

void lead_task::follower_preconds(ai::preconds& p, const uobject& npc, const uobject& follower, u32 now)
{
    // These two bits are only ever set further down, so they have to be cleared first or an old
    // value would stick.
    p.reset(very_close_bit);
    p.reset(towards_bit);
    // If the order names a next point, progress is measured towards it in place of the final goal.
    const uobject* target = next_object() ? next_object() : goal_object();
    const _vec3<float> here = place_of(npc), there = seen_place(brains(), follower), goal = place_of(*target);
    // This bit comes first because lagging_candidate, sight_preconds and success_precond read it.
    // Both must be on the target's floor, otherwise a follower standing below the goal would count
    // as nearer.
    mark_bit(p, closer_bit,
             same_floor(here.y, goal.y) && same_floor(there.y, goal.y) &&
                 horizontal2(there, goal) < horizontal2(here, goal));
    const float d = distance3(here, there);
    const float lead = lead_distance();
    bool lagging = lagging_candidate(p, npc, follower, d);
    const _vec3<float> v = seen_velocity(brains(), follower);
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // The follower counts as coming when he moves faster than 3 m/s within 60 degrees of the line
    // to the NPC. Moving at (4, 0, 0) with the NPC at (3, 0, 3) from him, the cosine is 12 / (4 *
    // 4.24), about 0.71, which passes 0.5. The test on d keeps a shared position from dividing by
    // zero.
    if (d < 4 * lead && speed > 3.0f && d > 0) {
        const _vec3<float> to_npc = {here.x - there.x, here.y - there.y, here.z - there.z};
        const float cosine = (v.x * to_npc.x + v.y * to_npc.y + v.z * to_npc.z) / (speed * d);
        if (cosine > 0.5f) {
            p.set(towards_bit);
            lagging = false;
        }
    }
    mark_bit(p, lagging_bit, lagging);
    mark_bit(p, not_lagging_bit, !lagging);
    if (!lagging && d < lead)
        p.set(very_close_bit);
    // Lost sight can still turn the pair of lagging bits round, so the timer below reads the bit
    // and not the local variable. A follower just behind a wall may then hold very close and
    // lagging together.
    sight_preconds(p, npc, follower, now);
    if (p.test(lagging_bit)) {
        // The first lagging update only sets a deadline 3 to 4 s ahead; the bit follows on a later
        // one. Lagging first seen at 10000 with a draw of 400 gives 13400, and the first update at
        // or after that loses him. One update without lagging starts the count over.
        if (lost_timer == 0)
            lost_timer = saturated_add(now, 3000 + primary_below(1000));
        else if (now >= lost_timer)
            p.set(lost_bit);
    } else {
        lost_timer = 0;
        p.reset(lost_bit);
    }
    // With this flag the success bit is not computed here, and whatever value it has is kept.
    if (!(order.flags & lead_goal::no_own_success))
        success_precond(p, npc, follower);
    // Without a valid mark the bit is cleared, so a place remembered for an earlier wait cannot
    // raise it.
    mark_bit(p, moved_bit, tolerance != no_mark && distance3(there, mark) > tolerance);
}

bool lead_task::lagging_candidate(const ai::preconds& p, const uobject& npc, const uobject& follower, float d) const
{
    // Inside four lead distances nobody lags by distance alone: with a lead of 3 m that is
    // anything up to 12 m.
    if (d <= 4 * lead_distance())
        return false;
    // While the NPC is not walking the lead there is no route progress to compare, so a distant
    // follower lags unless he is nearer to the target than the NPC.
    if (current_scr() != ai::scr_lead_player)
        return !p.test(closer_bit);
    const _vec3<float> there = seen_place(brains(), follower);
    // Without a current path the search answers true and leaves the point
    // as it was given: given as the NPC's own place, a follower it cannot
    // place on the way ahead lags. Given as his place, the NPC walked on
    // without a path (its last stretch to the goal) and left him behind.
    _vec3<float> nearest = place_of(npc);
    // The threshold is a squared distance: the point on the route has to lie more than 2 m from
    // the NPC horizontally for the follower to count as ahead.
    const bool ahead = closest_point_on_route(there, nearest) &&
                       horizontal2(nearest, place_of(npc)) > 4.0f;
    return !ahead;
}

void lead_task::sight_preconds(ai::preconds& p, const uobject& npc, const uobject& follower, u32 now)
{
    // Sight in one direction is enough, and it cancels the deadline at once.
    if (escort::sight_either_way(npc, follower)) {
        p.set(los_bit);
        lost_los_timer = 0;
        return;
    }
    p.reset(los_bit);
    // The first unseen update arms a deadline of 2 to 3 s, and updates past it mark the follower
    // as lagging until sight returns or he gets closer to the target. While he is closer the
    // deadline is pushed on at each unseen update, so the grace period starts afresh when he falls
    // behind.
    if (lost_los_timer != 0 && !p.test(closer_bit)) {
        if (now >= lost_los_timer) {
            p.reset(not_lagging_bit);
            p.set(lagging_bit);
        }
    } else {
        lost_los_timer = saturated_add(now, 2000 + primary_below(1000));
    }
}

void lead_task::success_precond(ai::preconds& p, const uobject& npc, const uobject& follower) const
{
    p.reset(success_bit);
    const _vec3<float> here = place_of(npc), goal = place_of(*goal_object());
    // The NPC itself must have arrived: on the goal's floor and within 4 m of it, 16 being the
    // square. This uses the final goal even when there is a next point.
    if (!same_floor(here.y, goal.y) || horizontal2(here, goal) > 16.0f)
        return;
    if (p.test(closer_bit) || p.test(very_close_bit))
        p.set(success_bit);
    // The square of the setting against a distance: levels are tuned so.
    const float s = order.success_distance;
    // A setting of 3 therefore accepts a follower within 9 m, and 0 switches this test off.
    if (s != 0 && std::sqrt(horizontal2(seen_place(brains(), follower), here)) < s * s)
        p.set(success_bit);
}

void lead_task::preserve_preconds(const ai::preconds& src, ai::preconds& dst) const
{
    script_selector_task::preserve_preconds(src, dst);
    // The lost state has to survive a change of script, since the script that fetches or awaits
    // the follower is chosen because of it. The other lead bits are worked out again by the next
    // update.
    mark_bit(dst, lost_bit, src.test(lost_bit));
}

// ---- the choice of script ----

ai::scripts lead_task::select_script()
{
    base_brain_unit* brain = brains();
    const uobject* npc = object();
    const uobject* target = goal_object();
    if (!brain || !npc)
        return script_selector_task::select_script();
    // The tests run in order of priority, and the first match wins. Too far from the goal, the NPC
    // just waits, whatever the bits say.
    if (target && distance3(place_of(*npc), place_of(*target)) > order.max_distance)
        return ai::scr_lead_wait;
    const ai::preconds& p = brain->preconds;
    if (p.test(success_bit))
        return ai::scr_lead_succeed;
    // A newly chosen script starts without a mark; part_lead_retrieve_wait sets one again when it
    // needs it.
    tolerance = no_mark;
    // A requested wait point goes ahead of lost and lagging, so a straggling follower does not
    // call the NPC away from it.
    if (const uobject* wait = wait_object(); wait && goto_waitpoint)
        return wait_point_script(p, *npc, *wait);
    if (p.test(lost_bit)) {
        const ai::scripts lost = lost_script(p, *npc);
        // scr_none means the lost state needs no script of its own, and the choice carries on
        // below.
        if (lost != ai::scr_none)
            return lost;
    }
    // A follower who is ahead or right beside the NPC is not waited for, even if lost sight has
    // marked him as lagging.
    if (p.test(lagging_bit) && !p.test(closer_bit) && !p.test(very_close_bit))
        return (order.flags & lead_goal::fetch) ? ai::scr_lead_pause : ai::scr_lead_wait_for_follower_idle;
    // Close to the goal but without the success bit, the NPC stands and awaits the follower.
    if (target && distance3(place_of(*npc), place_of(*target)) < 4.0f)
        return ai::scr_lead_await_success;
    return ai::scr_lead_player;
}

ai::scripts lead_task::wait_point_script(const ai::preconds& p, const uobject& npc, const uobject& wait)
{
    const uobject* follower = follower_object();
    // Both ends hold the drawn value after draw_bands, so the minimum is the wait distance itself.
    const float w = order.wait_distance_min;
    // Three things end the wait: a very close follower once the walk-and-wait script is running, a
    // follower inside the wait distance, or a request to resume. With a wait distance of 5, one at
    // 4.2 m is enough in either script.
    const bool close_enough =
        (current_scr() == ai::scr_lead_wait_for_follower && p.test(very_close_bit)) ||
        (follower && w != 0 && distance3(seen_place(brains(), *follower), place_of(npc)) < w) || resume_leading;
    if (close_enough) {
        // Both requests are used up here; if goto_waitpoint stayed set, the next selection would
        // send the NPC back to the wait point.
        goto_waitpoint = resume_leading = false;
        return ai::scr_wait_for_speak_finish;
    }
    // Half a metre counts as being there. Farther off the walking script is chosen, nearer the
    // standing one.
    return distance3(place_of(npc), place_of(wait)) > 0.5f ? ai::scr_lead_wait_for_follower : ai::scr_lead_wait;
}

ai::scripts lead_task::lost_script(const ai::preconds& p, const uobject& npc)
{
    // Without the fetch flag the NPC never goes back. A follower nearer to the target needs no
    // waiting either, so the lead goes on.
    if (!(order.flags & lead_goal::fetch))
        return p.test(closer_bit) ? ai::scr_none : ai::scr_lead_wait_for_follower_idle;
    const uobject* follower = follower_object();
    // With a retrieve distance of 7 and a maximum of 120, a follower at 130 m is only waited for,
    // one at 10 m is fetched, and one at 5 m, already within reach, gets the force variant. A
    // missing follower counts as distance 0.
    const float e = follower ? distance3(place_of(npc), seen_place(brains(), *follower)) : 0;
    if (e > order.max_distance)
        return ai::scr_lead_wait_for_follower_idle;
    tolerance = no_mark;
    return e > retrieve_distance() ? ai::scr_lead_retrieve : ai::scr_lead_retrieve_force;
}

ai::scripts lead_task::select_fail_script() const
{
    const ai::scripts chosen = script_selector_task::select_fail_script();
    // The general failure script is replaced by waiting, so a path that cannot be found leaves the
    // NPC in the lead's own scripts; a more specific choice is respected.
    return chosen == ai::scr_fail ? ai::scr_lead_wait : chosen;
}

// ---- the parts ----

bool lead_task::path_to(const u_link& target, const _vec3<float>& at, u32 goal_flags)
{
    base_brain_unit* brain = brains();
    if (!brain)
        return false;
    // The goal carries the position and the object it belongs to. A zero answer from the animation
    // is what the callers report as NO PATH.
    ai_movement_goal g;
    g.type = ai::goal_point;
    g.pos = {at.x, at.y, at.z, 1};
    g.target0.assign(const_cast<u_link&>(target).object());
    return brain->animation.goal(g, goal_flags) != 0;
}

int lead_task::start_stop_moving(const ai_script_part& part)
{
    base_brain_unit* brain = brains();
    ai_motor* motor = brain ? brain->animation.motor : nullptr;
    const uobject* target = brain ? brain->target.get() : nullptr;
    // In the pause script a part value of 1 means stop without regard to the target, then turn to
    // it.
    const bool pause_on_target = current_scr() == ai::scr_lead_pause && escort::part_u32(part) == 1;
    int stopping = 0;
    if (motor && target && !pause_on_target) {
        const _vec3<float> at = seen_place(brain, *target);
        stopping = motor->stop_ex({at.x, at.y, at.z, 1});
    } else if (motor)
        stopping = motor->stop_ex();
    // While the motor is still braking the part stays open, and run_stop_moving finishes it.
    if (stopping)
        return 0;
    // Nothing had to be stopped, so the general part can start right away; the turn is given after
    // it.
    script_selector_task::part_start(part);
    if (pause_on_target && brain)
        brain->animation.path_manager.goaldir(brain->target);
    return 0;
}

int lead_task::run_stop_moving()
{
    base_brain_unit* brain = brains();
    const ai_motor* motor = brain ? brain->animation.motor : nullptr;
    if (motor && motor->stoping())
        return 0;
    // Once the motor has come to rest, the general wait for movement decides when the part is
    // complete.
    chain_part_run(ai::part_wait_for_movement, 0);
    return 0;
}

int lead_task::stop_leading(const vs::iaction_lead* block, bool end_action)
{
    // The block comes in as a parameter because this call empties `action`; signal() could no
    // longer reach it for the finish message.
    clear_goal(block);
    if (end_action && block)
        tell_game_thread(block->output_callback(vs::iaction_lead::out_finish));
    on_part_completed(*this, false);
    return 1;
}

int lead_task::start_succeed()
{
    // The pointer is copied first since the chained stop forgets the block. The stop's value of 1
    // also asks for the finish output, which is posted ahead of success.
    const vs::iaction_lead* block = action;
    chain_part_start(ai::part_stop_leading, 1);
    if (block)
        tell_game_thread(block->output_callback(vs::iaction_lead::out_succeed));
    return 0;
}

int lead_task::run_move_to_range()
{
    base_brain_unit* brain = brains();
    const uobject* npc = object();
    const float range = retrieve_distance();
    // Part values are whole millimetres: a range of 7.5 m is passed as 7500.
    if (chain_part_run(ai::part_move_to_goal_range, u32(range * 1000)) || !brain || !npc)
        return 0;
    const _vector& g = brain->animation.path_manager.goalpos_value;
    const _vec3<float> here = place_of(*npc);
    const float rise = std::fabs(g.y - here.y);
    // A height difference of at least the range counts by itself; otherwise the horizontal
    // distance decides.
    const bool vertical = rise >= range;
    const float e = vertical ? rise : std::sqrt(horizontal2({g.x, g.y, g.z}, here));
    if (e <= range)
        return 0;
    // Type 4 is the run and 2 the walk. With an enemy and a range of 6 m the NPC runs when the
    // goal is on another level or less than 24 m off, and walks from farther away or without an
    // enemy.
    brain->move_path(has_enemy() && (vertical || e < 4 * range) ? 4 : 2);
    brain->animation.path_manager.goaldir(brain->target);
    return 0;
}

void lead_task::choose_walk_type()
{
    base_brain_unit* brain = brains();
    if (!brain)
        return;
    const ai::scripts s = current_scr();
    // The run flag counts only in these four scripts; in others the NPC walks even if the order
    // asks for running.
    const bool running_script = s == ai::scr_lead_player || s == ai::scr_lead_retrieve ||
                                s == ai::scr_lead_wait_for_follower || s == ai::scr_lead_speak_then_lead;
    brain->move_path((order.flags & lead_goal::run) && running_script ? 4 : 2);
}

void lead_task::renew_idle()
{
    const u32 now = engine.timing().engine_time();
    // The deadline is renewed only while the lead is really walking, not while it waits for a path
    // or has finished the part.
    if (partstatus() == part_wait_path || partstatus() == part_completed || current_scr() != ai::scr_lead_player)
        return;
    // An expired deadline moves 10 to 15 s on. During speech it stays expired, and the first run
    // after the speech renews it.
    if (now >= next_lead_idle && !is_speaking())
        next_lead_idle = saturated_add(now, 10000 + primary_below(5000));
}

int lead_task::part_start(const ai_script_part& part)
{
    // A case that returns 1 has settled its part at once, by completing or failing it; 0 leaves it
    // to part_run.
    switch (part.code) {
    case ai::part_stop_moving:
        return start_stop_moving(part);
    case ai::part_get_path_to_lead_goal: {
        const uobject* target = goal_object();
        // Only an order that faces the goal asks the path to end in a given direction.
        const u32 flags = (order.flags & lead_goal::face_goal) ? ai_movement_goal::arrival_direction : 0;
        if (target && path_to(order.goal_point, place_of(*target), flags))
            on_part_completed(*this, false);
        else
            on_part_failed(*this, "ai::part_get_path_to_lead_goal: NO PATH");
        return 1;
    }
    case ai::part_stop_leading:
        return stop_leading(action, escort::part_u32(part) == 1);
    case ai::part_lead_face_goal:
        // no_yaw means the order did not ask for a facing, and the part then completes without a
        // turn.
        if (goal_yaw != no_yaw)
            if (base_brain_unit* brain = brains())
                brain->animation.set_target_yaw(goal_yaw, "ai::part_lead_face_goal");
        on_part_completed(*this, false);
        return 1;
    case ai::part_lead_arrive:
        on_part_completed(*this, false);
        return 1;
    case ai::part_lead_succeed:
        return start_succeed();
    case ai::part_lead_get_path_to_waitpoint: {
        const uobject* wait = wait_object();
        if (path_to(order.wait_point, wait ? place_of(*wait) : _vec3<float>{0, 0, 0}, 0))
            on_part_completed(*this, false);
        else
            on_part_failed(*this, "ai::part_lead_get_path_to_waitpoint: NO PATH");
        return 1;
    }
    case ai::part_lead_signal_wait:
        signal(vs::iaction_lead::out_wait);
        on_part_completed(*this, false);
        return 1;
    case ai::part_lead_face_follower: {
        base_brain_unit* brain = brains();
        const uobject* follower = follower_object();
        if (brain && brain->animation.motor && follower) {
            // The NPC turns to the place the brain holds for the follower, and the part does not
            // wait for the turn to end.
            const _vec3<float> at = seen_place(brain, *follower);
            brain->animation.motor->target_yaw_target({at.x, at.y, at.z, 1}, "ai::part_lead_face_follower", 0);
        }
        on_part_completed(*this, false);
        return 1;
    }
    case ai::part_lead_move_to_range:
        chain_part_start(ai::part_move_to_goal_range, u32(retrieve_distance() * 1000));
        return 0;
    case ai::part_lead_retrieve_wait:
        // The mark is set before the wait begins, so the moved-from-mark bit can show when the
        // follower leaves that spot.
        set_mark();
        chain_part_start(ai::part_wait_indefinite, 0);
        return 0;
    case ai::part_lead_walk_path:
        chain_part_start(ai::part_move_to_goal_range, 0);
        // The gait is chosen after the general part has started, so the lead's choice is the last
        // one made.
        choose_walk_type();
        return 0;
    case ai::part_lead_get_path_to_follower: {
        const uobject* follower = follower_object();
        // The path leads to where the brain places the follower, while the link tells the movement
        // whom it is for.
        if (follower && path_to(order.follower, seen_place(brains(), *follower), 0))
            on_part_completed(*this, false);
        else
            on_part_failed(*this, "ai::part_lead_get_path_to_follower: NO PATH");
        return 1;
    }
    default:
        return script_selector_task::part_start(part);
    }
}

int lead_task::part_run(const ai_script_part& part)
{
    switch (part.code) {
    case ai::part_stop_moving:
        return run_stop_moving();
    case ai::part_lead_arrive:
    case ai::part_lead_succeed:
        // Arriving and succeeding last as long as the NPC's speech, so the next part does not cut
        // it off.
        if (is_speaking())
            return 0;
        on_part_completed(*this, false);
        return 1;
    case ai::part_lead_move_to_range:
        return run_move_to_range();
    case ai::part_lead_retrieve_wait:
        chain_part_run(ai::part_wait_indefinite, 0);
        return 0;
    case ai::part_lead_walk_path:
        chain_part_run(ai::part_move_to_goal_range, 0);
        // The gait is chosen again on each run, so a change of the order's run flag takes effect
        // during the walk.
        choose_walk_type();
        renew_idle();
        return 0;
    default:
        return script_selector_task::part_run(part);
    }
}

// ---- the active data ----

void lead_task::load_active(u_archive& in, uobject* body, u16 version)
{
    // The selector's data comes first, as save_active writes it.
    script_selector_task::load_active(in, body, version);
    vs::block* block = nullptr;
    vs::block::deserialize(in, "_action_lead", block, 1);
    // A block of another kind yields null here; the log line reports it and the lead goes on
    // without a block.
    action = block ? block->dcast_iaction_lead() : nullptr;
    if (block && !action)
        rlog("! lead: [%s] leads for block [%s], which gives no lead order", body ? body->name().c_str() : "",
             block->dbg_script());
    // Links, flags and the maximum distance come from the block's record. The bands and the
    // success distance are then overwritten by the saved ones, so the distances drawn before
    // saving are kept and not drawn again.
    if (action)
        order = action->lead_order();
    order.wait_distance_min = in.r_fp32(0, "wait_distance_min");
    order.wait_distance_max = in.r_fp32(0, "wait_distance_max");
    order.lead_distance_min = in.r_fp32(0, "lead_distance_min");
    order.lead_distance_max = in.r_fp32(0, "lead_distance_max");
    order.retrieve_distance_min = in.r_fp32(0, "retrieve_distance_min");
    order.retrieve_distance_max = in.r_fp32(0, "retrieve_distance_max");
    order.success_distance = in.r_fp32(0, "success_distance");
    const u32 now = engine.timing().engine_time();
    // Zero means not running, so the timers start from that before the saved values are applied.
    next_lead_idle = lost_timer = lost_los_timer = 0;
    load_timer(in, "_next_lead_idle", now, next_lead_idle);
    load_timer(in, "_lost_timer", now, lost_timer);
    load_timer(in, "_lost_los_timer", now, lost_los_timer);
    // The copy of the lost bit is not saved; the first update falls back to the brain's own set.
    m_lost_known = false;
    goal_yaw = in.r_fp32(0, "_goal_yaw");
    goto_waitpoint = in.r_bool(0, "_goto_waitpoint");
    resume_leading = in.r_bool(0, "_resume_leading");
    // The mark is not saved either, so none is valid until a part sets it again.
    tolerance = no_mark;
}

void lead_task::save_active(u_archive& out, uobject* body)
{
    script_selector_task::save_active(out, body);
    // The block is written as a reference to its base object, and null stands for an order without
    // one.
    vs::block::serialize(out, "_action_lead", action ? const_cast<vs::iaction_lead*>(action)->dcast_block() : nullptr);
    out.w_fp32(0, "wait_distance_min", "fp32", order.wait_distance_min);
    out.w_fp32(0, "wait_distance_max", "fp32", order.wait_distance_max);
    out.w_fp32(0, "lead_distance_min", "fp32", order.lead_distance_min);
    out.w_fp32(0, "lead_distance_max", "fp32", order.lead_distance_max);
    out.w_fp32(0, "retrieve_distance_min", "fp32", order.retrieve_distance_min);
    out.w_fp32(0, "retrieve_distance_max", "fp32", order.retrieve_distance_max);
    out.w_fp32(0, "success_distance", "fp32", order.success_distance);
    // The timers are written relative to one reading of the engine time, because a stored deadline
    // would mean nothing on the clock of a later session.
    const u32 now = engine.timing().engine_time();
    save_timer(out, "_next_lead_idle", next_lead_idle, now);
    save_timer(out, "_lost_timer", lost_timer, now);
    save_timer(out, "_lost_los_timer", lost_los_timer, now);
    out.w_fp32(0, "_goal_yaw", "fp32", goal_yaw);
    out.w_bool(0, "_goto_waitpoint", "bool", goto_waitpoint);
    out.w_bool(0, "_resume_leading", "bool", resume_leading);
}
