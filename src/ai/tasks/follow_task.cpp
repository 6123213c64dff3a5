/*
 * Keeps an NPC within distance bands around a leader, and can send it to a wait point instead.
 * goal() takes the order, update_task_preconds turns the measured distances into the far, away and
 * near bits, and select_script and trans_script turn those bits into scripts whose parts build the
 * path and walk it. A mark, the leader's place when last noted, ties the steps together: failures
 * and arrivals set it, and the leader leaving it lifts the delay and the cannot_reach block.
 * Timers are engine times, and zero stands for one that is not set. Edges of the bits are reported
 * to the block that gave the order.
 */
#include "ai/tasks/follow_task.h"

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
using escort::sight_either_way;

u32 draw_below(u32 n)
{
    return escort::draw_below(urandom::game, n);
}

float drawn_in(float low, float high)
{
    return escort::drawn_in(urandom::game, low, high);
}

// A band's maximum raised to its minimum plus a step.
float raised(float low, float high, float step)
{
    return std::max(high, low + step);
}

constexpr u32 far_bit = ai::precond_follow_leader_far;
constexpr u32 away_bit = ai::precond_follow_leader_away;
constexpr u32 near_bit = ai::precond_follow_leader_near;

bool rose(const ai::preconds& before, const ai::preconds& now, u32 bit)
{
    return !before.test(bit) && now.test(bit);
}

} // namespace

// ---- the order record ----

bool follow_goal::load(u_archive& in)
{
    // Fields go into a scratch record first, so an archive that fails half way leaves the present
    // order untouched.
    follow_goal read;
    read.leader = vs::read_entity_link(in, "leader");
    read.wait_point = vs::read_entity_link(in, "wait_point");
    read.flags = in.r_flags32(0, "flags");
    read.far_distance_min = in.r_fp32(0, "far_distance_min");
    read.far_distance_max = in.r_fp32(0, "far_distance_max");
    read.follow_distance_min = in.r_fp32(0, "follow_distance_min");
    read.follow_distance_max = in.r_fp32(0, "follow_distance_max");
    read.near_distance_min = in.r_fp32(0, "near_distance_min");
    read.near_distance_max = in.r_fp32(0, "near_distance_max");
    read.near_delay_min = in.r_u32(0, "near_delay_min");
    read.near_delay_max = in.r_u32(0, "near_delay_max");
    read.max_distance = in.r_fp32(0, "max_distance");
    if (in.failed())
        return false;
    // An empty or reversed band becomes a thin one: a minimum of 3 with a maximum of 2 gives 3 to
    // 3.001.
    read.follow_distance_max = raised(read.follow_distance_min, read.follow_distance_max, 0.001f);
    read.near_distance_max = raised(read.near_distance_min, read.near_distance_max, 0.001f);
    // The delay band keeps a width of at least 1 ms, held below the top.
    read.near_delay_max = std::max(read.near_delay_max, saturated_add(read.near_delay_min, 1));
    *this = read;
    return true;
}

// Names and order of the fields match load, so a change to one needs the same change in the other.
void follow_goal::save(u_archive& out) const
{
    vs::write_entity_link(out, "leader", const_cast<u_link&>(leader));
    vs::write_entity_link(out, "wait_point", const_cast<u_link&>(wait_point));
    out.w_flags32(0, "flags", "flags32", flags);
    out.w_fp32(0, "far_distance_min", "fp32", far_distance_min);
    out.w_fp32(0, "far_distance_max", "fp32", far_distance_max);
    out.w_fp32(0, "follow_distance_min", "fp32", follow_distance_min);
    out.w_fp32(0, "follow_distance_max", "fp32", follow_distance_max);
    out.w_fp32(0, "near_distance_min", "fp32", near_distance_min);
    out.w_fp32(0, "near_distance_max", "fp32", near_distance_max);
    out.w_u32(0, "near_delay_min", "u32", near_delay_min);
    out.w_u32(0, "near_delay_max", "u32", near_delay_max);
    out.w_fp32(0, "max_distance", "fp32", max_distance);
}

// ---- the order ----

bool follow_task::goal(const follow_goal& given, const vs::iaction_follow* block)
{
    // A leader link that resolves to no object refuses the order before anything is written, so
    // the earlier order stays in force.
    if (!const_cast<u_link&>(given.leader).object().get())
        return false;
    order = given;
    // Zeros in the order: defaults from the follow band, each taken after
    // the ones before it.
    if (order.follow_distance_min == 0)
        order.follow_distance_min = default_follow;
    if (order.follow_distance_max == 0)
        order.follow_distance_max = default_follow;
    // Near defaults are held at zero or above, since a short follow distance less
    // near_below_follow could turn negative. The follow values must be settled before this, as
    // both the near and far defaults are worked out from them.
    if (order.near_distance_min == 0)
        order.near_distance_min = std::max(0.0f, order.follow_distance_min - near_below_follow);
    if (order.near_distance_max == 0)
        order.near_distance_max = std::max(0.0f, order.follow_distance_max - near_below_follow);
    if (order.far_distance_min == 0)
        order.far_distance_min = far_times_follow * order.follow_distance_min;
    if (order.far_distance_max == 0)
        order.far_distance_max = far_times_follow * order.follow_distance_max;
    goto_waitpoint = resume_following = false;
    action = block;
    tolerance = no_mark;
    first_facing = (order.flags & follow_goal::face_leader) != 0;
    // A zero next_dist_update makes the next update draw fresh distances for this order.
    leader_visible = leader_near = next_dist_update = 0;
    // Forgetting the last bits keeps the first update from comparing the new order's bits with
    // those remembered under the earlier one.
    m_bits_known = false;
    return true;
}

void follow_task::clear_goal()
{
    // Kept aside because detach sets action to null, and the finish output has to be sent through
    // the block afterwards.
    const vs::iaction_follow* told = action;
    detach(action);
    if (told)
        tell_game_thread(told->output_callback(vs::iaction_follow::out_finish));
}

void follow_task::detach(const vs::iaction_follow* block)
{
    // A block that no longer owns the order is ignored, so a late call from an earlier block
    // cannot drop its successor's order.
    if (block != action)
        return;
    // With no_id in the links leader_object() finds nothing, and can_be_active then answers 0.
    order.leader = u_link(uobject_link_base::no_id);
    order.wait_point = u_link(uobject_link_base::no_id);
    action = nullptr;
}

void follow_task::soft_deactivate()
{
    commit_scr(ai::scr_follow_soft_stop);
}

void follow_task::signal(vs::iaction_follow::output which) const
{
    if (action)
        tell_game_thread(action->output_callback(which));
}

// Draws one working distance from each band and keeps it for about 4 to 6 seconds, so the limits
// vary over time without jumping at every update.
void follow_task::update_follow()
{
    if (!leader_object())
        return;
    follow_distance = drawn_in(order.follow_distance_min, order.follow_distance_max);
    near_distance = drawn_in(order.near_distance_min, order.near_distance_max);
    far_distance = drawn_in(order.far_distance_min, order.far_distance_max);
    next_dist_update = saturated_add(engine.timing().engine_time(), 4000 + draw_below(2000));
}

// ---- the range tests ----

uobject* follow_task::leader_object() const { return const_cast<u_link&>(order.leader).object().get(); }

uobject* follow_task::wait_object() const { return const_cast<u_link&>(order.wait_point).object().get(); }

// Without a brain or motor the speed itself serves as the distance, so stopping(1.5f) is then 1.5.
float follow_task::stopping(float speed) const
{
    base_brain_unit* brain = brains();
    const ai_motor* motor = brain ? brain->animation.motor : nullptr;
    return motor ? motor->min_stopping_dist(speed, 0) : speed;
}

// Tests a flat radius and a height limit that widens with distance. A height of -1 means the NPC's
// own physics box height.
bool follow_task::is_goal_in_range(float radius, float height, bool need_visibility) const
{
    const uobject* npc = object();
    const uobject* target = leader_object();
    if (!npc || !target)
        return false;
    if (height == -1.0f) {
        _aabb3 box;
        npc->physics_box(box);
        height = box.max.y - box.min.y;
    }
    const _vec3<float> here = place_of(*npc), there = seen_place(brains(), *target);
    const float h2 = horizontal2(here, there);
    // The small addition keeps r2 above zero for a zero radius, as r2 is a divisor on the next
    // line.
    const float r2 = (radius + 0.001f) * (radius + 0.001f);
    // t grows from 0 right at the leader to 1 at half the radius and beyond. With radius 10 and
    // height 1, a flat distance of 2.5 gives 6.25 / 25 = 0.25, so a height difference below 1.25
    // passes; from 5 outwards the limit is 2.
    const float t = std::clamp(h2 / (r2 * 0.25f), 0.0f, 1.0f);
    if (!(std::fabs(here.y - there.y) < height * (1.0f + t) && h2 <= r2))
        return false;
    // Sight is tested last, so a leader out of range costs no visibility test.
    return !need_visibility || sight_either_way(*npc, *target);
}

bool follow_task::is_leader_in_range(float range, bool need_visibility) const
{
    return is_goal_in_range(range + stopping(1.5f), 1.0f, need_visibility);
}

bool follow_task::player_is_pushing() const
{
    uobject* target = leader_object();
    const base_brain_unit* brain = brains();
    return target && target->dcast_cplayer() && brain && brain->preconds.test(ai::precond_player_pushing);
}

// The common gate for setting off, used by select_script and trans_script alike, so that both
// agree on whether the NPC should walk.
bool follow_task::should_move_to_leader() const
{
    const uobject* npc = object();
    const uobject* target = leader_object();
    const base_brain_unit* brain = brains();
    if (cannot_reach || !npc || !target || !brain)
        return false;
    const float distance = distance3(place_of(*npc), seen_place(brains(), *target));
    const ai::preconds& p = brain->preconds;
    // Beyond max_distance the NPC does not set off at all; the order itself stays in place.
    if (distance > order.max_distance)
        return false;
    // A leader in sight and inside the follow band needs no move. One that is hidden can still be
    // walked to, even when close.
    if (p.test(ai::precond_follow_leader_visible) && !p.test(away_bit))
        return false;
    const u32 now = engine.timing().engine_time();
    // A running delay holds the NPC back unless the leader has left the mark, which makes a new
    // attempt worthwhile at once.
    if (delay_until != 0 && now < delay_until && !p.test(ai::precond_follow_leader_moved_from_mark))
        return false;
    // The braking distance is added to the near distance: with near 2 and a stopping distance of
    // 1, the NPC sets off only from beyond 3.
    return distance > near_distance + stopping(2.0f);
}

// Notes where the leader is now. Setting tolerance also switches the mark on, since no_mark in
// that field means that there is none.
void follow_task::set_mark()
{
    if (const uobject* target = leader_object()) {
        mark = seen_place(brains(), *target);
        tolerance = mark_tolerance;
    }
}

bool follow_task::is_speaking() const
{
    const base_brain_unit* brain = brains();
    return brain && brain->voice.is_speaking();
}

bool follow_task::has_enemy() const
{
    const base_brain_unit* brain = brains();
    return brain && brain->enemy.get() != nullptr;
}

bool follow_task::hurt() const
{
    const base_brain_unit* brain = brains();
    return brain && (brain->preconds.test(ai::precond_light_damage) || brain->preconds.test(ai::precond_heavy_damage));
}

// ---- the task's slots ----

int follow_task::can_be_active(int restricted, int dead) const
{
    (void)restricted;
    const uobject* target = leader_object();
    if (dead || !target || !target->is_alive())
        return 0;
    // Damage keeps the task out in every case, even with ignore_combat set. An enemy keeps it out
    // unless that flag is set or the brain has a movement to complete.
    const bool calm = !hurt();
    if (!has_enemy())
        return calm;
    const base_brain_unit* brain = brains();
    return calm && ((order.flags & follow_goal::ignore_combat) || (brain && brain->need_complete_movement()));
}

void follow_task::on_deactivate(int reason)
{
    script_selector_task::on_deactivate(reason);
    // Drops the animation's goal, so that the walk to the leader is not left behind for whatever
    // task comes next.
    if (base_brain_unit* brain = brains())
        brain->animation.clear_goal(0, 0);
}

void follow_task::update_task_preconds(u32 delta)
{
    (void)delta;
    base_brain_unit* brain = brains();
    const uobject* target = leader_object();
    if (!brain || !target || !object())
        return;
    ai::preconds& p = brain->preconds;
    // Has to be taken before any bit below changes, or signal_edges would have no earlier state to
    // compare with.
    const ai::preconds before = bits_before(p);
    const u32 now = engine.timing().engine_time();
    if (delay_until != 0 && now >= delay_until) {
        p.set(ai::precond_follow_delay_expired);
        leader_visible = saturated_add(now, 4000 + draw_below(2000));
    }
    // Leaving the mark uses it up: the bit is set, the mark goes, and a leader who could not be
    // reached may be tried again. The root is needed because horizontal2 is squared while
    // tolerance is a plain distance.
    if (tolerance != no_mark && std::sqrt(horizontal2(seen_place(brains(), *target), mark)) > tolerance) {
        tolerance = no_mark;
        p.set(ai::precond_follow_leader_moved_from_mark);
        cannot_reach = false;
    }
    // cannot_reach therefore lasts only while a mark stands. select_fail_script sets one after a
    // failed path or move part, which keeps the block up until the leader moves.
    if (tolerance == no_mark)
        cannot_reach = false;
    // Comes before the range tests because they use the drawn distances, which a new order does
    // not have yet.
    if (next_dist_update == 0 || now >= next_dist_update)
        update_follow();
    auto mark_bit = [&](u32 bit, bool on) { on ? p.set(bit) : p.reset(bit); };
    mark_bit(far_bit, !is_goal_in_range(far_distance + stopping(1.5f), 1.0f, false));
    const bool away = !is_goal_in_range(follow_distance + stopping(1.5f), 1.0f, false);
    mark_bit(away_bit, away);
    // leader_near is the time until which the NPC rests inside the follow band. It is set once on
    // entry, not at each update, and cleared on leaving. Entering at 50000 with delays of 1000 to
    // 3000 gives a time between 51000 and 53000. load keeps the maximum at or above the minimum,
    // so the unsigned difference does not wrap for a loaded order.
    if (away)
        leader_near = 0;
    else if (leader_near == 0)
        leader_near = saturated_add(now, saturated_add(order.near_delay_min, draw_below(order.near_delay_max - order.near_delay_min)));
    mark_bit(near_bit, is_goal_in_range(near_distance + stopping(1.5f), 1.0f, false));
    const bool visible = sight_either_way(*object(), *target);
    mark_bit(ai::precond_follow_leader_visible, visible);
    if (visible)
        leader_visible = saturated_add(now, 4000 + draw_below(2000));
    // Signals go out after all three bits are settled, and only then does the new state replace
    // the remembered one.
    signal_edges(before, p);
    remember_bits(p);
}

// Rebuilds the three range bits as the last update left them, so changes made to the live bits in
// between cause no false edges. Until an update has been remembered, the live bits stand in.
ai::preconds follow_task::bits_before(const ai::preconds& p) const
{
    ai::preconds before = p;
    if (!m_bits_known)
        return before;
    u32 i = 0;
    // The list order is the bit order in m_last_bits and has to match remember_bits: a value of 3
    // means far and away set, near clear.
    for (u32 bit : {far_bit, away_bit, near_bit})
        (m_last_bits >> i++) & 1u ? before.set(bit) : before.reset(bit);
    return before;
}

void follow_task::remember_bits(const ai::preconds& p)
{
    m_last_bits = u8(u32(p.test(far_bit)) | u32(p.test(away_bit)) << 1 | u32(p.test(near_bit)) << 2);
    m_bits_known = true;
}

void follow_task::signal_edges(const ai::preconds& before, const ai::preconds& now) const
{
    // Far is reported when it begins, and ok when the away bit falls, so returning from far to
    // merely away reports nothing.
    if (rose(before, now, far_bit))
        signal(vs::iaction_follow::out_leader_far);
    else if (before.test(away_bit) && !now.test(away_bit))
        signal(vs::iaction_follow::out_leader_ok);
    if (rose(before, now, near_bit))
        signal(vs::iaction_follow::out_leader_near);
}

void follow_task::preserve_preconds(const ai::preconds& src, ai::preconds& dst) const
{
    script_selector_task::preserve_preconds(src, dst);
    // The three range bits are copied as they are, cleared ones included, whatever the base
    // decided for them.
    for (u32 bit : {far_bit, away_bit, near_bit})
        src.test(bit) ? dst.set(bit) : dst.reset(bit);
}

// ---- the choice of script ----

ai::scripts follow_task::select_script()
{
    const uobject* target = leader_object();
    const uobject* npc = object();
    base_brain_unit* brain = brains();
    // A missing or dead leader ends the order here: clear_goal drops the links and sends the
    // finish output before the base chooses.
    if (!target || !target->is_alive() || !npc || !brain) {
        clear_goal();
        return script_selector_task::select_script();
    }
    if (player_is_pushing())
        return ai::scr_move_away;
    if (const uobject* wait = wait_object(); wait && goto_waitpoint) {
        // The request to resume is used up together with the wait, so the next selection goes back
        // to following.
        if (resume_following) {
            goto_waitpoint = resume_following = false;
            return ai::scr_wait_for_speak_finish;
        }
        // Half a unit counts as having arrived. Farther off the NPC walks to the wait point,
        // nearer it stands there.
        return distance3(place_of(*npc), place_of(*wait)) > 0.5f ? ai::scr_follow_wait : ai::scr_lead_wait;
    }
    const ai::preconds& p = brain->preconds;
    // With an enemy or a fresh wound, the NPC neither walks nor turns to a leader who is in sight
    // and not away.
    const bool fighting = (has_enemy() || hurt()) && p.test(ai::precond_follow_leader_visible) && !p.test(away_bit);
    // trans_script turns this script into scr_follow if the NPC should move, and into
    // scr_follow_face_leader if it need only turn. first_facing brings it here once even when no
    // move is due.
    if (!fighting && (should_move_to_leader() || first_facing))
        return ai::scr_target_face;
    // The leader left the old mark but no walk follows, so the place is noted afresh for the next
    // comparison.
    if (p.test(ai::precond_follow_leader_moved_from_mark))
        set_mark();
    const u32 now = engine.timing().engine_time();
    // A set bit or an unfinished rest both mean standing. With far or away set, trans_script can
    // still turn the idle script into a walk.
    if (p.test(far_bit) || p.test(away_bit) || p.test(near_bit) || now < leader_near)
        return ai::scr_idle_stand;
    // Some slack around the near distance avoids tiny corrections: near 2 with a stopping distance
    // of 1 gives a radius of 4.5.
    if (is_goal_in_range(near_distance + 1.5f + stopping(1.5f), 1.0f, false))
        return ai::scr_idle_stand;
    // Reached inside the follow band, once rested and not yet near. The next step closer waits
    // another 300 to 600 ms.
    leader_near = saturated_add(now, 300 + draw_below(300));
    return ai::scr_follow_get_close;
}

ai::scripts follow_task::trans_script(ai::scripts requested) const
{
    switch (requested) {
    case ai::scr_idle_stand:
        return should_move_to_leader() ? ai::scr_follow : ai::scr_follow_idle_stand;
    case ai::scr_alert_stand:
    case ai::scr_alert_stand_short:
    case ai::scr_combat_stand:
        return should_move_to_leader() ? ai::scr_follow : requested;
    case ai::scr_target_face:
        // Asked again here, as the request may come from first_facing alone, with no need to walk.
        if (should_move_to_leader())
            return ai::scr_follow;
        // An existing mark is kept; moving it to the leader's present place would hide how far the
        // leader has gone. The cast is needed because the method is const.
        if (tolerance == no_mark)
            const_cast<follow_task*>(this)->set_mark();
        return ai::scr_follow_face_leader;
    case ai::scr_target_chase:
        return ai::scr_follow;
    case ai::scr_move_away_fail:
        return ai::scr_follow_move_away_fail;
    case ai::scr_move_away_end:
        return ai::scr_follow_move_away_end;
    default:
        return requested;
    }
}

ai::scripts follow_task::select_fail_script() const
{
    const ai_script_part* part = current_part();
    // After a failed path or move part the NPC waits about 1 to 3 seconds. The mark set with it
    // lets should_move_to_leader cut that wait short once the leader moves away.
    if (part && (part->code == ai::part_follow_get_path_to_leader || part->code == ai::part_follow_move_to_leader)) {
        auto* self = const_cast<follow_task*>(this);
        self->set_mark();
        self->delay_until = saturated_add(engine.timing().engine_time(), 1000 + draw_below(2000));
    }
    return script_selector_task::select_fail_script();
}

// ---- the parts ----

bool follow_task::path_to(const gtl::weak_ptr<uobject>& target, const _vec3<float>& at)
{
    base_brain_unit* brain = brains();
    if (!brain)
        return false;
    // The goal holds a fixed point as well as the target object. The point is the one the caller
    // measured.
    ai_movement_goal g;
    g.type = ai::goal_point;
    g.pos = {at.x, at.y, at.z, 1};
    g.target0.assign(target);
    return brain->animation.goal(g, 0) != 0;
}

// Compares the height of the path's end with the leader's, which catches a route that ends on
// another level. It makes sense only after a path has been asked for, since it reads
// goalpos_value.
bool follow_task::goal_height_fits() const
{
    const base_brain_unit* brain = brains();
    const uobject* target = leader_object();
    return brain && target &&
           std::fabs(brain->animation.path_manager.goalpos_value.y - seen_place(brain, *target).y) <
               brain->valid_y_offset();
}

int follow_task::start_path_to_leader()
{
    if (!leader_object()) {
        on_part_failed(*this, "part_follow_get_path_to_leader : no leader");
        return 1;
    }
    // Notes the leader's place before the path is sought; run_path_to_leader does the search
    // itself.
    set_mark();
    return 1;
}

int follow_task::run_path_to_leader()
{
    uobject* target = leader_object();
    if (part_stage > 2)
        return 0;
    if (!target) {
        on_part_failed(*this, "part_follow_get_path_to_leader : no leader");
        return 1;
    }
    if (!path_to(order.leader.object(), seen_place(brains(), *target))) {
        // Set before the failure is reported, so a leader without a path is not tried again for
        // about 2 to 5 seconds unless he leaves the mark.
        delay_until = saturated_add(engine.timing().engine_time(), 2000 + draw_below(3000));
        on_part_failed(*this, "cannot get path to leader");
    } else if (goal_height_fits()) {
        on_part_completed(*this, false);
    } else {
        on_part_failed(*this, "cannot move to leader: goal pos is too high");
    }
    return 1;
}

int follow_task::start_move_to_leader()
{
    const uobject* npc = object();
    const uobject* target = leader_object();
    base_brain_unit* brain = brains();
    if (!target || !npc || !brain) {
        on_part_failed(*this, "part_follow_move_to_leader : no leader");
        return 1;
    }
    const float d = distance3(place_of(*npc), seen_place(brains(), *target));
    if (d * d < stopping(2.0f)) {
        on_part_completed(*this, false);
        return 1;
    }
    // The walk relies on the route that the path part built earlier in the script, and cannot
    // start without one.
    if (brain->animation.path_manager.waypoints.size() == 0) {
        on_part_failed(*this, "part_follow_move_to_leader : no route");
        return 1;
    }
    static const str_shared move("move");
    brain->animation.path_manager.action = move;
    // 255 equals neither of the types choose_move_type picks, so its first call is sure to start
    // the movement.
    move_type = 255;
    return 1;
}

int follow_task::run_move_to_leader(const ai_script_part& part)
{
    uobject* target = leader_object();
    base_brain_unit* brain = brains();
    if (!target || !brain) {
        on_part_failed(*this, "part_follow_move_to_leader : no leader");
        return 1;
    }
    // The part's number selects the distance at which to stop: nonzero for the near one, zero for
    // the follow one.
    const float band = escort::part_u32(part) != 0 ? near_distance : follow_distance;
    ai_path_manager& route = brain->animation.path_manager;
    // The end of the route completes the part even when the leader has moved on. In that case a
    // pause of 250 to 750 ms comes before another walk, and no mark is set.
    if (route.waypoints.size() == 0 || route.is_path_completed()) {
        if (is_leader_in_range(band, true)) {
            set_mark();
            cannot_reach = false;
        } else {
            delay_until = saturated_add(engine.timing().engine_time(), 250 + draw_below(500));
        }
        on_part_completed(*this, false);
        return 1;
    }
    if (is_leader_in_range(band, true)) {
        ai_motor* motor = brain->animation.motor;
        const _vec3<float> v = seen_velocity(brains(), *target);
        // The motor gets the first chance to stop. Failing that, the animation stops and is told
        // whether the leader moves at 3 units a second or more: a velocity of (3, 0, 0) gives 9
        // and passes.
        if (!(motor && motor->stop_ex()))
            brain->animation.stop(v.x * v.x + v.y * v.y + v.z * v.z >= 9.0f);
        set_mark();
        on_part_completed(*this, false);
        return 1;
    }
    const _vec3<float> there = seen_place(brains(), *target);
    const _vec3<float> goal = {route.goalpos_value.x, route.goalpos_value.y, route.goalpos_value.z};
    // The goal is moved only when the leader is more than 3.75 from the route's end, which spares
    // a new path for each small step he takes.
    if (distance3(goal, there) > 3.75f && brain->animation.animmove_mode != 2) {
        if (!brain->animation.update_goalpos({there.x, there.y, there.z, 1}, ground::pos::invalid())) {
            // Blocks should_move_to_leader until update_task_preconds finds the mark gone.
            cannot_reach = true;
            on_part_failed(*this, "part_follow_move_to_leader : no route");
            return 1;
        }
        if (!goal_height_fits()) {
            cannot_reach = true;
            on_part_failed(*this, "cannot move to leader: goal pos to high");
            return 1;
        }
    }
    choose_move_type(*brain, *target);
    return 0;
}

void follow_task::choose_move_type(base_brain_unit& brain, const uobject& target)
{
    // Once type 4 is chosen it holds until the next move part begins, so the NPC does not switch
    // back and forth near the limit.
    if (move_type == 4)
        return;
    const uobject* npc = object();
    const ai_path_manager& route = brain.animation.path_manager;
    const _vec3<float> goal = {route.goalpos_value.x, route.goalpos_value.y, route.goalpos_value.z};
    // The limit is squared: less than 10 units left on the flat, with no enemy and the leader in
    // view, gives type 2, otherwise 4.
    const bool stroll = npc && horizontal2(goal, place_of(*npc)) < 100.0f && !has_enemy() &&
                        npc->test_visible(&target, 0);
    const u8 chosen = stroll ? 2 : 4;
    // move_path is called on a change of type only, not at each update.
    if (chosen == move_type)
        return;
    move_type = chosen;
    brain.move_path(chosen);
}

int follow_task::start_path_to_waitpoint()
{
    uobject* wait = wait_object();
    const _vec3<float> at = wait ? place_of(*wait) : _vec3<float>{0, 0, 0};
    if (path_to(order.wait_point.object(), at))
        on_part_completed(*this, false);
    else
        on_part_failed(*this, "ai::part_follow_get_path_to_waitpoint: NO PATH");
    return 1;
}

int follow_task::part_start(const ai_script_part& part)
{
    switch (part.code) {
    case ai::part_follow_get_path_to_leader:
        return start_path_to_leader();
    case ai::part_follow_move_to_leader:
        return start_move_to_leader();
    case ai::part_follow_get_path_to_waitpoint:
        return start_path_to_waitpoint();
    // Arrival is a mere notice to the block, so the part is complete as soon as it starts.
    case ai::part_follow_arrive_at_waitpoint:
        signal(vs::iaction_follow::out_wait);
        on_part_completed(*this, false);
        return 1;
    case ai::part_follow_begin_stand_at_waitpoint:
        // Notes the leader's place if he is close and in sight, so that his leaving can be noticed
        // while the NPC stands here.
        if (tolerance == no_mark && is_leader_in_range(follow_distance, true))
            set_mark();
        on_part_completed(*this, false);
        return 1;
    case ai::part_follow_mark:
        if (!leader_object()) {
            on_part_failed(*this, "part_follow_mark : no leader");
            return 1;
        }
        set_mark();
        on_part_completed(*this, false);
        return 1;
    case ai::part_follow_delay:
        delay_until = saturated_add(engine.timing().engine_time(), escort::part_u32(part));
        on_part_completed(*this, false);
        return 1;
    case ai::part_follow_face_leader:
        return start_face_leader();
    // Ends the order and sends the finish output, after which the task has no leader.
    case ai::part_follow_completed:
        clear_goal();
        on_part_completed(*this, false);
        return 1;
    default:
        return script_selector_task::part_start(part);
    }
}

int follow_task::part_run(const ai_script_part& part)
{
    switch (part.code) {
    case ai::part_follow_get_path_to_leader:
        return run_path_to_leader();
    case ai::part_follow_move_to_leader:
        return run_move_to_leader(part);
    case ai::part_follow_arrive_at_waitpoint:
    case ai::part_follow_begin_stand_at_waitpoint:
        return 0;
    case ai::part_follow_face_leader:
        // The start has already set the yaw to turn to; the turning itself is handed to the
        // general facing part.
        chain_part_run(ai::part_face_reasonable, 0);
        return 0;
    case ai::part_wait_for_movement:
        // Done at each run before the base handles the movement, so the final direction is in
        // place by the time the NPC arrives.
        if (current_scr() == ai::scr_follow_wait)
            face_waitpoint_on_arrival();
        return script_selector_task::part_run(part);
    default:
        return script_selector_task::part_run(part);
    }
}

int follow_task::start_face_leader()
{
    base_brain_unit* brain = brains();
    const uobject* target = leader_object();
    // Without the face_leader flag the part completes at once, and the script moves on with no
    // turn.
    if (!(order.flags & follow_goal::face_leader) || !brain || !target) {
        on_part_completed(*this, false);
        return 1;
    }
    _vec3<float> point = seen_place(brains(), *target);
    const u32 now = engine.timing().engine_time();
    if (has_enemy()) {
        // In combat the point lies ahead of the leader's face, so the NPC looks where the leader
        // looks, and the timer between turns is passed over.
        const _vector head = target->head_position(), look = target->head_direction();
        point = {head.x + look.x, head.y + look.y, head.z + look.z};
    } else if (!first_facing && now < next_face_time) {
        on_part_completed(*this, false);
        return 1;
    } else {
        // Outside combat the next turn comes 3 to 12 seconds later at the earliest. The maximum
        // never brings forward a later time already set.
        next_face_time = std::max(next_face_time, saturated_add(now, 3000 + draw_below(9000)));
    }
    first_facing = false;
    // 0.7071 is the cosine of 45 degrees; a point already inside that cone needs no turn.
    if (brain->in_aim_cone(point, 0.70710677f)) {
        on_part_completed(*this, false);
        return 1;
    }
    brain->target_yaw_update(point, "ai::part_follow_face_leader");
    return 0;
}

void follow_task::face_waitpoint_on_arrival()
{
    base_brain_unit* brain = brains();
    const uobject* wait = wait_object();
    if (!brain || !wait)
        return;
    const _vector& k = wait->xform.k;
    const float length = std::sqrt(k.x * k.x + k.y * k.y + k.z * k.z);
    ai_path_manager& route = brain->animation.path_manager;
    // A zero axis has no direction to take, and the test avoids dividing by it.
    if (length > 0)
        route.goaldir_value = {k.x / length, k.y / length, k.z / length, 0};
    route.goaldir_target.reset();
}

// ---- the active data ----

void follow_task::load_active(u_archive& in, uobject* body, u16 version)
{
    // The base's data comes first and the fields follow in the order save_active writes them.
    script_selector_task::load_active(in, body, version);
    vs::block* block = nullptr;
    vs::block::deserialize(in, "_action_follow", block, 1);
    action = block ? block->dcast_iaction_follow() : nullptr;
    if (block && !action)
        rlog("! follow: [%s] follows for block [%s], which gives no follow order", body ? body->name().c_str() : "",
             block->dbg_script());
    if (action) {
        // The whole order comes from the block, and the six distances read next overwrite its own,
        // because goal() may have replaced zeros with defaults. Leader, flags and delays are not
        // read separately here.
        order = action->follow_order();
    }
    order.follow_distance_min = in.r_fp32(0, "follow_distance_min");
    order.follow_distance_max = in.r_fp32(0, "follow_distance_max");
    order.near_distance_min = in.r_fp32(0, "near_distance_min");
    order.near_distance_max = in.r_fp32(0, "near_distance_max");
    order.far_distance_min = in.r_fp32(0, "far_distance_min");
    order.far_distance_max = in.r_fp32(0, "far_distance_max");
    const u32 now = engine.timing().engine_time();
    leader_visible = leader_near = next_dist_update = 0;
    load_timer(in, "_leader_visible", now, leader_visible);
    load_timer(in, "_leader_near", now, leader_near);
    load_timer(in, "_next_dist_update", now, next_dist_update);
    // The bits of the last update are not in the archive, so the first update after a load starts
    // from the live ones.
    m_bits_known = false;
    goto_waitpoint = in.r_bool(0, "_goto_waitpoint");
    resume_following = in.r_bool(0, "_resume_following");
    first_facing = in.r_bool(0, "_first_facing");
    mark = in.r_vec3f(0, "_pos");
    tolerance = in.r_fp32(0, "_tolerance");
    // Written as a negated test so that a NaN is caught along with negative values; either one
    // means no mark.
    if (!(tolerance >= 0))
        tolerance = no_mark;
}

void follow_task::save_active(u_archive& out, uobject* body)
{
    script_selector_task::save_active(out, body);
    // Without a block a null is written, which load_active reads back as an order with no action.
    vs::block::serialize(out, "_action_follow", action ? const_cast<vs::iaction_follow*>(action)->dcast_block() : nullptr);
    out.w_fp32(0, "follow_distance_min", "fp32", order.follow_distance_min);
    out.w_fp32(0, "follow_distance_max", "fp32", order.follow_distance_max);
    out.w_fp32(0, "near_distance_min", "fp32", order.near_distance_min);
    out.w_fp32(0, "near_distance_max", "fp32", order.near_distance_max);
    out.w_fp32(0, "far_distance_min", "fp32", order.far_distance_min);
    out.w_fp32(0, "far_distance_max", "fp32", order.far_distance_max);
    const u32 now = engine.timing().engine_time();
    save_timer(out, "_leader_visible", leader_visible, now);
    save_timer(out, "_leader_near", leader_near, now);
    save_timer(out, "_next_dist_update", next_dist_update, now);
    out.w_bool(0, "_goto_waitpoint", "bool", goto_waitpoint);
    out.w_bool(0, "_resume_following", "bool", resume_following);
    out.w_bool(0, "_first_facing", "bool", first_facing);
    out.w_vec3f(0, "_pos", "vec3f", mark);
    out.w_fp32(0, "_tolerance", "fp32", tolerance);
}
