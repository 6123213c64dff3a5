/*
 * Picks the next script for an NPC fighting in the open, plans its walk around the enemy, turns
 * the body and works the trigger. A script selection first stops looking, which turns an
 * interrupted steering walk into a stored direction that the next path start tries to resume. That
 * path start also decides whether a pace is forced on the move part that follows, so the two parts
 * share _next_movement and must run in that order. Each update runs the script and only then aims
 * and fires. Network clients replay the state word instead, and the save code writes deadlines as
 * time left so they survive a change of clock.
 */
#include "ai/tasks/common_combat_task.h"

#include <algorithm>
#include <cmath>

#include "ai/ai_animation.h"
#include "ai/brain/ai_tactical_manager.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/cover/cover_evaluator.h"
#include "ai/cover/ucover.h"
#include "ai/motors/ai_motor.h"
#include "ai/movement/movement_types.h"
#include "ai/tasks/base_task_manager.h"
#include "ai/weapon_queries.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/math/urandom.h"
#include "core/log/log.h"
#include "objects/base/base_npc.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

u32 now_ms()
{
    return engine.timing().engine_time();
}

// The squared distance, which spares a root; callers compare it with squared limits, so 4 stands
// for 2 m and 36 for 6 m in the script rules.
float dist2(const _vec3<float>& a, const _vec3<float>& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

_vec3<float> position_of(const uobject& npc)
{
    return {npc.xform.c.x, npc.xform.c.y, npc.xform.c.z};
}

// A temporary part for the brain's interpreter: `code` with `value` first.
ai_script_part chained_part(ai::parts code, u32 value)
{
    ai_script_part part;
    part.code = code;
    part._data_0 = ai_script_part::value::uint32(value);
    return part;
}

// The direction of `v`; zero for a zero vector.
_vector unit_or_zero(const _vector& v)
{
    // The length is tested before the division, so a zero vector gives a zero direction instead of
    // NaN components.
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0 ? _vector{v.x / length, v.y / length, v.z / length, 0} : _vector{0, 0, 0, 0};
}

// The unit horizontal direction from the enemy's place to `from`.
_vector away_from(const _vec3<float>& enemy, const _vector& from)
{
    // The height is dropped only after the first normalisation, so a second one is needed to get
    // back to length 1. The result is zero when `from` is straight above, below or on the enemy.
    const _vector away = unit_or_zero({from.x - enemy.x, from.y - enemy.y, from.z - enemy.z, 0});
    return unit_or_zero({away.x, 0, away.z, 0});
}

// The movement types a forced next movement may name (0 to 6), or none.
bool is_movement_type(u32 value)
{
    // Used on loaded data: a value such as 7 is refused here and the caller replaces it with
    // no_movement.
    return value <= 6 || value == common_combat_task::no_movement;
}

} // namespace

common_combat_task::~common_combat_task() = default;

int common_combat_task::can_be_active(int a, int b) const
{
    const base_brain_unit* brain = brains();
    return a == 0 && b == 0 && brain && brain->preconds.test(ai::precond_combat_common);
}

void common_combat_task::preserve_preconds(const ai::preconds& old, ai::preconds& now) const
{
    // The task's own bits come second and are only ever set, so whatever the brain's rule leaves
    // in `now`, they end up raised if they were raised before.
    if (const base_brain_unit* brain = brains())
        brain->preserve_preconds(old, now);
    preserve_own_preconds(old, now);
}

void common_combat_task::preserve_own_preconds(const ai::preconds& old, ai::preconds& now)
{
    // A bit missing from `old` is left as it is in `now`; nothing is cleared here.
    for (ai::precond kept : {ai::precond_cc_blocked, ai::precond_cc_lp_blocked, ai::precond_cc_enemy_vis,
                             ai::precond_cc_dodging, ai::precond_cc_somersault, ai::precond_cc_ambush})
        if (old.test(kept))
            now.set(kept);
}

void common_combat_task::stop_looking()
{
    stop_looking(brains());
}

void common_combat_task::stop_looking(base_brain_unit* brain)
{
    // Without a brain the look settings are skipped, but the lean, the fire hold and the moving
    // direction below are still reset.
    if (brain) {
        brain->look.look_mode(2, "common_combat_task::stop_looking - head_only");
        brain->look.facing = false;
    }
    lean = 0;
    if (m_host)
        m_host->hold_fire();
    // A walk cut short while steering keeps its direction: the resume state makes the next
    // start_path_around_enemy try _moving_dir before it looks for a new goal.
    if (_moving_dir_state == moving_steering)
        _moving_dir_state = moving_resume;
}

void common_combat_task::cancel_cover_mode()
{
    cover_mode(false);
    update_timer(0);
    ignore_cover_on_update(true);
}

bool common_combat_task::look_around_allowed() const
{
    // Without a host the answer is false, so the callers fall back to their other look-around
    // script.
    return m_host && m_host->cover_search_failure_passed();
}

ai::scripts common_combat_task::select_script()
{
    // The tests below are a priority list, and the first that holds decides. Looking is stopped
    // before them, even when there turns out to be no NPC, so each script starts with no lean and
    // no facing left from the last one.
    base_brain_unit* brain = brains();
    stop_looking(brain);
    const uobject* npc = brain ? brain->owner() : nullptr;
    if (!npc)
        return ai::scr_cc_look_around_ex;
    ai::preconds& p = brain->preconds;
    if (p.test(ai::precond_cc_dodging))
        return ai::scr_cc_dodging;
    if (p.test(ai::precond_cc_somersault))
        return ai::scr_cc_somersault;
    if (p.test(ai::precond_cc_ambush)) {
        // The ambush request is used up here, since the bit is among those kept across a script
        // change and would otherwise choose the ambush again. The dodge and somersault bits are
        // only read.
        p.reset(ai::precond_cc_ambush);
        return ai::scr_cc_ambush;
    }
    // This test can draw from the game's random stream and check passability, so it stands after
    // the plain bit tests above and is not reached when one of them decides.
    if (m_host && can_taran())
        return ai::scr_cc_taran;
    if (p.test(ai::precond_cc_can_throw_grenade))
        return ai::scr_cc_throw_grenade;
    const _vec3<float> at = position_of(*npc);
    // With no enemy the distance counts as 0, which fails the "farther than 2 m" tests below and
    // leads to looking around.
    const float d2 = brain->enemy.expired() ? 0.0f : dist2(at, brain->enemy_pos);
    // An enemy out of sight still counts as known while it is on the map and its node is valid.
    if (p.test(ai::precond_see_enemy) || (!p.test(ai::precond_enemy_not_on_map) && brain->enemy_node_valid))
        return select_with_enemy_known(*brain, at, d2);
    return select_otherwise(p, d2);
}

ai::scripts common_combat_task::select_with_enemy_known(const base_brain_unit& brain, const _vec3<float>& at,
                                                        float d2) const
{
    const ai::preconds& p = brain.preconds;
    if (p.test(ai::precond_cc_enemy_vis))
        return ai::scr_cc_kneel_attack;
    if (p.test(ai::precond_see_enemy_strict))
        return ai::scr_cc_move_around;
    const bool unreachable = p.test(ai::precond_enemy_unreachable);
    // True when the last known place is still worth using: it has a valid node and is not marked
    // as blocked.
    const bool checked_last_pos = !p.test(ai::precond_cc_lp_blocked) && brain.last_node.valid();
    if (checked_last_pos) {
        // The body's radius plus 1.5 m. With a radius of 0.4 the reach is 1.9 m, so an enemy 3 m
        // away (9 against 3.61) is out of reach and the NPC goes to the last place if that is over
        // 2 m off and the enemy data has not changed.
        const float reach = (m_host ? m_host->inner_shape_radius() : 0.0f) + 1.0f + 0.5f;
        if (d2 > reach * reach && !unreachable) {
            if (dist2(at, brain.last_position) > 4 && !p.test(ai::precond_cc_enemy_data_changed))
                return ai::scr_cc_goto_last_pos;
            return d2 > 4 ? ai::scr_cc_move_around : ai::scr_cc_look_around_ex;
        }
    }
    if (d2 > 4) {
        if (!checked_last_pos)
            return d2 < 36 ? ai::scr_cc_move_around : ai::scr_cc_move_around_ex;
        // With a usable last place, this point is reached beyond 2 m only if the enemy is
        // unreachable or within reach. The second needs a wide body: radius 1 gives a reach of 2.5
        // m, so an enemy at 2.3 m (5.29 against 6.25) leads to moving around. An unreachable one
        // leads to looking around.
        if (d2 < 36 && !unreachable)
            return ai::scr_cc_move_around;
    }
    return look_around_allowed() ? ai::scr_cc_look_around : ai::scr_cc_look_around_onfail;
}

ai::scripts common_combat_task::select_otherwise(const ai::preconds& p, float d2) const
{
    // A distance above 2 m also proves there is an enemy, because the caller passes 0 for a
    // missing one.
    if (d2 > 4) {
        if (m_host && m_host->nearest_to_squad_threat() && !p.test(ai::precond_cc_lp_blocked) &&
            !p.test(ai::precond_cc_enemy_data_changed))
            return ai::scr_cc_goto_last_pos;
        // Bit 19 of the state the draw stepped to is bit 3 of the draw: the
        // state itself is stepped by other threads meanwhile.
        return (urandom::primary.draw() >> 3) & 1 ? ai::scr_cc_face_enemy : ai::scr_cc_look_around_ex;
    }
    return look_around_allowed() ? ai::scr_cc_look_around : ai::scr_cc_look_around_ex;
}

bool common_combat_task::in_blocked_sector(const _vec3<float>& offset) const
{
    constexpr float near_sq = 3.5f * 3.5f, same_spot = 0.001f;
    const base_brain_unit* brain = brains();
    const uobject* npc = object();
    if (!brain || !npc)
        return false;
    const _vec3<float> from = position_of(*npc);
    // Height counts toward the 3.5 m limit but not toward the side test, which uses x and z alone.
    const float offset_sq = dist2(offset, {0, 0, 0});
    if (dist2(from, brain->enemy_pos) < same_spot * same_spot || offset_sq >= near_sq || offset_sq == 0)
        return false;
    // The side is the sign of the offset along (u.z, 0, -u.x), u the unit
    // direction to the enemy; dividing by the two lengths changes no sign.
    const float ux = brain->enemy_pos.x - from.x, uz = brain->enemy_pos.z - from.z;
    // With the enemy 10 m along +z, ux is 0 and uz is 10: an offset of 1 along x gives 10 and is
    // blocked, -1 gives -10 and is free. An offset exactly on the line gives 0 and is free as
    // well.
    return uz * offset.x - ux * offset.z > 0;
}

bool common_combat_task::can_taran() const
{
    constexpr u32 just_hit_ms = 500;
    constexpr float nearest2 = 3.8f * 3.8f, farthest2 = 6.5f * 6.5f, max_enemy_yaw = 20.0f, run = 5.0f;
    const base_brain_unit* brain = brains();
    const uobject* npc = object();
    if (!m_host || !brain || !npc || brain->enemy.expired() || !m_host->enemy_is_player())
        return false;
    // Both answers must hold: the preset permits a ram, and the NPC flinched within the last half
    // second.
    if (!m_host->taran_allowed() || !m_host->flinched_within(just_hit_ms))
        return false;
    const _vec3<float> from = position_of(*npc);
    const float d2 = dist2(from, brain->enemy_pos);
    // The ram needs the enemy between 3.8 m and 6.5 m away, both ends included.
    if (d2 < nearest2 || d2 > farthest2)
        return false;
    float yaw = 0;
    // Written as a negated range so that a NaN angle, which fails both comparisons, is refused
    // too.
    if (!m_host->enemy_yaw(yaw) || !(yaw <= max_enemy_yaw && yaw >= -max_enemy_yaw))
        return false;
    // A draw above the probability refuses the ram, so 0.25 lets about a quarter of the attempts
    // through. The passability check comes last and is made only for those.
    if (urandom::game.unit() > m_host->taran_probability())
        return false;
    _vec3<float> ahead = from;
    if (d2 > 0) {
        // The tested run is 5 m long whatever the distance. At 4 m the scale is 1.25 and the end
        // lies 1 m past the enemy; at 6.25 m it is 0.8 and the end lies 1.25 m short of it.
        const float scale = run / std::sqrt(d2);
        ahead = {from.x + (brain->enemy_pos.x - from.x) * scale, from.y + (brain->enemy_pos.y - from.y) * scale,
                 from.z + (brain->enemy_pos.z - from.z) * scale};
    }
    return m_host->passable(from, ahead);
}

bool common_combat_task::find_grenade_source()
{
    constexpr float keep2 = 5.0f * 5.0f, search_min = 0.5f, search_max = 5.0f;
    constexpr u32 search_interval = 500;
    constexpr s32 grenade_cover_type = 14;
    uobject* npc = object();
    if (!npc)
        return false;
    const _vector at = {npc->xform.c.x, npc->xform.c.y, npc->xform.c.z, 1};
    if (const ucover::cover* held = _grenade_source.expired() ? nullptr : _grenade_source.get()) {
        const float d2 = dist2(position_of(*npc), {held->position.x, held->position.y, held->position.z});
        const float r = held->radius_metres();
        if (d2 > r * r)
            return false;
        // Reached only inside the cover's own radius. A cover with a radius above 5 m can hold the
        // NPC and still be too far to keep, and then the search below may replace it.
        if (d2 < keep2)
            return true;
    }
    const u32 now = now_ms();
    // Between searches the answer is simply whether the held link is still alive.
    if (now < grenade_search_timer)
        return !_grenade_source.expired();
    ai_cover_evaluator_around_self& rate = ai_tactical_manager::calc_around_self();
    rate.init(npc, nullptr, at, search_min, search_max, 0);
    ucover::cover_search_params params;
    params.cover_type = grenade_cover_type;
    params.flags = ucover::cover_search_params::same_shape;
    ucover::cover_locker locker;
    (void)ucover_manager->find_cover(locker, gtl::weak_ptr<uobject>(npc), npc, at, rate.delegate(), params);
    // The cover is taken from the locker before the lock is given up. The result of find_cover is
    // ignored; whether this link is alive decides the answer.
    _grenade_source = locker.cover;
    locker.unlock(0);
    // The deadline is set after a failed search as well, so an NPC with no cover nearby does not
    // search on every call.
    grenade_search_timer = ai::deadline(now, search_interval);
    return !_grenade_source.expired();
}

bool common_combat_task::can_throw_grenade_preconds() const
{
    const base_brain_unit* brain = brains();
    const uobject* npc = object();
    if (!m_host || !brain || !npc || !m_host->grenade_allowed())
        return false;
    const float range = m_host->grenade_min_range();
    return dist2(position_of(*npc), brain->enemy_pos) >= range * range;
}

bool common_combat_task::can_throw_grenade()
{
    // The order matters: the first test proves that the host exists before it is used at the end,
    // and the cover search is not started when a grenade is not allowed or the enemy is too near.
    return can_throw_grenade_preconds() && find_grenade_source() && m_host->find_grenade_target(_grenade_source);
}

void common_combat_task::on_clamp_move_speed(float& speed, float low, float high) const
{
    (void)low, (void)high;
    // Only the size of the lean counts, not its side. Up to the limit the speed is left alone; the
    // caller's own low and high bounds play no part here.
    if (!m_host || !(std::fabs(lean) > m_host->lean_walk_slow()))
        return;
    speed = std::clamp(speed, 0.0f, m_host->walk_slowly_speed());
}

void common_combat_task::update(u32 delta)
{
    // The script runs first, so the fight below acts on the preconditions and the enemy as the
    // script's step left them.
    script_selector_task::update(delta);
    fight_seen_enemy(delta);
}

bool common_combat_task::update_params(u32 delta)
{
    base_brain_unit* brain = brains();
    if (!brain || !m_host)
        return false;
    const float dt = float(delta);
    // Both rates scale with the frame time: a 50 ms frame gives 0.1 for leaning out, and with a
    // lean_out_speed of 0.4 it gives 0.2 for coming back.
    return brain->animation.lean_approach(lean, dt / 500.0f, dt * m_host->lean_out_speed() / 100.0f);
}

bool common_combat_task::update_lean(u32 delta)
{
    (void)update_params(delta);
    return true;
}

void common_combat_task::resolve_params(const ai_animation& body)
{
    auto index_of = [&](const char* name) {
        // A result that does not fit below 0xFFFF becomes 0xFFFF, the mark for a missing
        // parameter, so a larger number is not cut down into a wrong index.
        const u32 found = body.param_index(str_shared(name));
        return found < 0xFFFF ? u16(found) : u16(0xFFFF);
    };
    lean_param = index_of("cc_lean");
    kneel_yaw_param = index_of("cc_kneel_yaw");
    move_yaw_param = index_of("move_yaw");
}

int common_combat_task::on_move_facing(ai_local_movement_goal& goal, float dt)
{
    base_brain_unit* brain = brains();
    if (!brain)
        return 0;
    // Stored on every walking frame, so that an interruption finds the latest direction ready to
    // resume.
    _moving_dir = {goal.direction.x, goal.direction.y, goal.direction.z};
    // Only steering outlives a walking frame. A resume state that gets this far falls back to
    // none, so the stored direction is on offer only until the NPC walks again.
    if (_moving_dir_state == moving_steering)
        _kneel_yaw = move_yaw_param == 0xFFFF ? 0.0f : brain->animation.param(move_yaw_param, 0.0f);
    else
        _moving_dir_state = moving_none;
    ai_look_manager& look = brain->look;
    look.facing = false;
    bool steering = false;
    // Once the enemy is strictly in view the NPC stops steering by the look point and turns to the
    // enemy; the walk it was on is kept as the direction to resume.
    if (brain->preconds.test(ai::precond_see_enemy_strict)) {
        if (_moving_dir_state == moving_steering)
            _moving_dir_state = moving_resume;
    } else if (current_scr() == ai::scr_cc_goto_last_pos && !(m_host && m_host->suppress_fire())) {
        look.facing = true;
        look.look_mode(1, "common_combat_task::on_move_facing");
        _moving_dir_state = moving_steering;
        steering = true;
    }
    // Without an enemy, or with the task inactive, no strafing is applied and the answer is 0,
    // even if steering was just switched on above.
    if (!is_active() || brain->enemy.expired()) {
        look.look_mode(0, "common_combat_task::on_move_facing 3");
        return 0;
    }
    const uobject* npc = brain->owner();
    const _vec3<float> v = npc ? npc->lin_vel() : _vec3<float>{0, 0, 0};
    // 0.25 is the square of 0.5 m/s: a faster body gets look mode 1, a slower one mode 2.
    if (v.x * v.x + v.y * v.y + v.z * v.z > 0.25f)
        look.look_mode(1, "common_combat_task::on_move_facing 1");
    else
        look.look_mode(2, "common_combat_task::on_move_facing 2 - head_only");
    constexpr const char* who = "common_combat_task::on_move_facing";
    if (steering)
        return brain->apply_strafing(goal, look.point, 100, 100, dt, who) ? 1 : 0;
    return brain->apply_enemy_strafing(goal, 100, 100, dt, who) ? 1 : 0;
}

int common_combat_task::part_start(const ai_script_part& part)
{
    switch (part.code) {
    case ai::part_get_path_to_enemy:
        return start_path_around_enemy();
    // The pace is worked out at the start alone, because path_movement uses up a forced movement.
    // The chained part's own answer is dropped and 0 is returned.
    case ai::part_cc_move_path:
        (void)chain_start(ai::part_move_path, path_movement());
        return 0;
    case ai::part_cc_wait: {
        // An argument that is not a u32 counts as 0 and so gets the random wait.
        u32 ms = part._data_0.kind() == uskeleton::variant_u32 ? part._data_0.as_u32() : 0;
        // The draw is made on every start, whatever the wait.
        const u32 r = urandom::game.draw();
        // The addition is 1 to 199 ms, so NPCs sharing a timeout do not all wake together: a
        // timeout of 1000 and a draw of 400 give 400 % 199 = 2, hence 1003.
        if (ms == 0)
            ms = timeout + r % 199 + 1;
        else if (ms == 0xFFFFFFFF)
            ms = timeout_goto_target;
        if (base_brain_unit* brain = brains())
            brain->look.look_mode(1, "ai::part_cc_wait");
        return chain_start(ai::part_wait, ms);
    }
    default:
        return script_selector_task::part_start(part);
    }
}

int common_combat_task::part_run(const ai_script_part& part)
{
    // Each chained part must run under the same code it was started with. part_get_path_to_enemy
    // needs no case, since its start already reports it completed or failed.
    switch (part.code) {
    case ai::part_cc_move_path:
        (void)chain_run(ai::part_move_path, 0);
        return 0;
    case ai::part_cc_wait:
        return chain_run(ai::part_wait, 0);
    default:
        return script_selector_task::part_run(part);
    }
}

int common_combat_task::start_path_around_enemy()
{
    base_brain_unit* brain = brains();
    const uobject* npc = brain ? brain->owner() : nullptr;
    if (!brain || !npc || brain->enemy.expired())
        return brain ? brain->on_part_failed(*this, "part_get_path_to_enemy: no enemy") : 0;
    const _vector from = {npc->xform.c.x, npc->xform.c.y, npc->xform.c.z, 1};
    brain->update_light(from, brain->valid_y_offset(), brain->max_multiplier(), 0, 0);
    if (!brain->ground_position().valid())
        return brain->on_part_failed(*this, "common_combat : invalid ground_pos");
    // This call must come first on every path start, because it also sets or clears the forced
    // pace that the next move part will use.
    if (resume_moving_dir(*brain, from))
        return brain->on_part_completed(*this, false);
    // One draw serves both attempts, so the side tried first and the sense of the quarter turns
    // agree.
    const bool left = urandom::game.unit() > 0.5f;
    if (goal_beside_enemy(*brain, from, left) || goal_away_from_enemy(*brain, from, left))
        return brain->on_part_completed(*this, false);
    // No way round the enemy: the NPC stands and fires where it is.
    brain->target_action_request(str_shared("idle"), 0, 0);
    fire_order order;
    if (m_host)
        (void)m_host->decide_fire(order);
    brain->mark_as_unreachable(brain->enemy);
    return brain->on_part_failed(*this, "no valid routes to enemy");
}

bool common_combat_task::resume_moving_dir(base_brain_unit& brain, const _vector& from)
{
    if (_moving_dir_state != moving_resume) {
        // A pace forced for an earlier path but never used is dropped here, so the distance to the
        // enemy decides again.
        _next_movement = no_movement;
        return false;
    }
    // Set before the goals are tried and kept if they all fail, so a path found by the later
    // attempts is walked slowly too.
    _next_movement = ai::move_walk_slowly;
    const _vector along = {_moving_dir.x, _moving_dir.y, _moving_dir.z, 0};
    if (brain.animation.vector_goal(from, along, 2.5f, 0, nullptr, 0))
        return true;
    // Turned 15, then 30 ... 75 degrees to either side, the right first.
    constexpr float step = 0.2617994f;
    for (int i = 1; i <= 9; ++i) {
        // The turns run -15 degrees for i = 1, +15 for 2, -30 for 3 and so on to -75 for 9, the
        // last one tried. Integer division makes each pair share a size.
        const float a = float((i + 1) / 2) * step * (i % 2 ? -1.0f : 1.0f);
        const float c = std::cos(a), s = std::sin(a);
        // A turn about the vertical axis: the height part of the direction stays as it was.
        const _vector turned = {along.x * c + along.z * s, along.y, -along.x * s + along.z * c, 0};
        if (brain.animation.vector_goal(from, turned, 1.5f, 0, nullptr, 0))
            return true;
    }
    return false;
}

bool common_combat_task::goal_beside_enemy(base_brain_unit& brain, const _vector& from, bool left)
{
    const _vec3<float>& enemy = brain.enemy_pos;
    const _vector away = away_from(enemy, from);
    // The point at radius_near from the enemy on the NPC's side. With the enemy at the origin, the
    // NPC at z = 10 and a radius of 3 it is z = 3, and the two sides aim from the NPC at x = -1
    // and x = 1 beside it.
    const _vector near = {enemy.x + radius_near * away.x, enemy.y + radius_near * away.y,
                          enemy.z + radius_near * away.z, 1};
    const _vector tangent = {-away.z, 0, away.x, 0};
    const _vector a = unit_or_zero({near.x + tangent.x - from.x, near.y - from.y, near.z + tangent.z - from.z, 0});
    const _vector b = unit_or_zero({near.x - tangent.x - from.x, near.y - from.y, near.z - tangent.z - from.z, 0});
    const _vector sides[2] = {left ? a : b, left ? b : a};
    // Longer legs are preferred: both sides are tried at 5 m before either is tried at 3.5 m. The
    // first side that passes settles it, and if its goal is then refused the function answers
    // false without trying the rest.
    for (const float distance : {5.0f, 3.5f, 2.0f, 0.5f})
        for (const _vector& side : sides)
            if (side_reaches(brain, from, side, distance))
                return brain.animation.vector_goal(from, side, distance, 0, nullptr, 0) != 0;
    return false;
}

bool common_combat_task::side_reaches(base_brain_unit& brain, const _vector& from, const _vector& side,
                                      float distance) const
{
    // in_blocked_sector ignores offsets of 3.5 m and more, so a 5 m leg passes this test and it is
    // the short legs that the squad's sector can refuse.
    if (is_blocked({side.x * distance, side.y * distance, side.z * distance}))
        return false;
    _vector point;
    ground::pos node;
    if (!brain.animation.find_vector_goal(from, point, node, side, distance, 0, 0))
        return false;
    // The point found may fall up to half a metre short: a 5 m leg must get 4.5 m. For the 0.5 m
    // leg the limit is 0, so whatever point is found will do.
    const float reach = distance - 0.5f;
    const float dx = point.x - from.x, dy = point.y - from.y, dz = point.z - from.z;
    return dx * dx + dy * dy + dz * dz >= reach * reach;
}

bool common_combat_task::goal_away_from_enemy(base_brain_unit& brain, const _vector& from, bool left)
{
    _vector away = away_from(brain.enemy_pos, from);
    for (int turn = 0; turn < 4; ++turn) {
        if (brain.animation.vector_goal(from, away, 1.5f, 0, nullptr, 0))
            return true;
        // A quarter turn in the plane. From (1, 0) in x and z the left order goes on to (0, 1),
        // (-1, 0) and (0, -1), so the third try heads toward the enemy.
        away = left ? _vector{-away.z, 0, away.x, 0} : _vector{away.z, 0, -away.x, 0};
    }
    return false;
}

bool common_combat_task::is_blocked(const _vec3<float>& offset) const
{
    const base_brain_unit* brain = brains();
    // The squad's bit is tested first; while it is down no direction is refused, wherever the
    // members stand.
    return brain && brain->preconds.test(ai::precond_cc_blocked) && in_blocked_sector(offset);
}

u32 common_combat_task::path_movement()
{
    // A forced pace is used once and cleared, so the path after it goes by distance again.
    if (_next_movement != no_movement) {
        const u32 forced = _next_movement;
        _next_movement = no_movement;
        return forced;
    }
    const base_brain_unit* brain = brains();
    const uobject* npc = object();
    // A missing enemy counts as distance 0, which gives the slow walk for a positive radius_near.
    // With radii of 3 and 10, an enemy at 5 m (25, between 9 and 100) gives a walk.
    const float d2 = brain && npc && !brain->enemy.expired() ? dist2(position_of(*npc), brain->enemy_pos) : 0.0f;
    if (d2 < radius_near * radius_near)
        return ai::move_walk_slowly;
    return d2 < radius_far * radius_far ? ai::move_walk : ai::move_run;
}

int common_combat_task::chain_start(ai::parts code, u32 value)
{
    base_brain_unit* brain = brains();
    return brain ? brain->part_start(*this, chained_part(code, value)) : 0;
}

int common_combat_task::chain_run(ai::parts code, u32 value)
{
    base_brain_unit* brain = brains();
    return brain ? brain->part_run(*this, chained_part(code, value)) : 0;
}

void common_combat_task::client_update(u32 delta, const ai::state_data& state, float speed, float b)
{
    (void)b;
    base_brain_unit* brain = brains();
    if (!brain || !m_host)
        return;
    const u32 carried = state.extract_scr();
    // When the host applied a change of types, the rest of the step, weapon replay included, is
    // left to a later frame.
    if (m_host->client_update_types(state))
        return;
    const u32 now = now_ms();
    // The flag stays up in the word for as long as the sender's crouch timer runs; this deadline
    // keeps the client from starting the crouch more than once in 3 seconds.
    if (now >= _crouch_timer && (state.word & crouch_bit) != 0) {
        m_host->crouch();
        _crouch_timer = ai::deadline(now, 3000);
    }
    static const str_shared kneel_attack("cc_kneel_attack"), move("move"), idle("idle");
    // A kneel attack the host still carries plays on.
    const bool kneeling = carried == ai::scr_cc_kneel_attack && brain->current_action.name == kneel_attack;
    const base_npc* npc = brain->body();
    // The parts are replayed first whatever the other conditions say. Move or idle is chosen only
    // if that changed nothing and the NPC is alive, not in a kneel attack and has movement type 0
    // in the word.
    if (!m_host->client_update_parts(state) && !kneeling && npc && npc->health > 0 &&
        state.extract_mov_type() == 0)
        brain->cur_action(speed > 0.1f ? move : idle, 0, 1, 1);
    m_host->client_update_weapon(delta, state);
}

void common_combat_task::fight_seen_enemy(u32 delta)
{
    base_brain_unit* brain = brains();
    uobject* body = brain ? brain->owner() : nullptr;
    uobject* enemy = brain ? brain->enemy.get() : nullptr;
    // Losing the host, the body, the enemy or the sight of it releases the trigger; press_trigger
    // ignores the call if it is already up.
    if (!m_host || !body || !enemy || !brain->preconds.test(ai::precond_see_enemy)) {
        press_trigger(false, {});
        return;
    }
    // The enemy's place as the brain's memory holds it: its transform is
    // its own thread's. The active motor turns the body toward it at the
    // brain's yaw speed, at most that speed times the step. (The brain's
    // face-enemy switch stays the script blocks': the body's frame would
    // snap the body round to the level's controlled object whenever the
    // enemy memory holds no current enemy.)
    const _vec3<float>& at = brain->enemy_pos;
    if (ai_motor* motor = brain->animation.motor)
        motor->target_yaw_target_update({at.x, at.y, at.z, 1}, "common_combat_task: face the enemy",
                                        float(delta) / 1000.0f, -1);
    fire_order order;
    // Facing is tested first because decide_fire may start a reload: the host is not asked until
    // the body points near enough to the enemy.
    const bool fire = faces(*body, at) && m_host->decide_fire(order);
    press_trigger(fire, order);
}

bool common_combat_task::faces(const uobject& body, const _vec3<float>& at) const
{
    const float dx = at.x - body.xform.c.x, dz = at.z - body.xform.c.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    // An enemy within a millimetre in the plane has no usable direction and counts as faced, which
    // also avoids a division by zero below.
    if (length < 0.001f)
        return true;
    const float fx = body.xform.k.x, fz = body.xform.k.z;
    const float facing = std::sqrt(fx * fx + fz * fz);
    // The cosine of the angle in the plane, height ignored. Facing +z, an enemy at x = 3, z = 4
    // gives 0.8 and passes; one at x = 4, z = 3 gives 0.6 and does not.
    return facing > 0.001f && (fx * dx + fz * dz) / (facing * length) >= attack_facing_dot;
}

void common_combat_task::press_trigger(bool on, const fire_order& order)
{
    // Only a change is passed to the weapon, so the order given with the press stands until the
    // release. A press that the weapon refuses leaves m_trigger false, and the next update tries
    // again.
    if (on == m_trigger)
        return;
    const base_brain_unit* brain = brains();
    uobject* body = brain ? brain->owner() : nullptr;
    uobject* item = body ? body->active_child(0) : nullptr;
    // A body without a firearm holds no trigger.
    m_trigger = on && item && g_ai_weapons && g_ai_weapons->fire(*item, true, order);
    if (!on && item && g_ai_weapons)
        (void)g_ai_weapons->fire(*item, false, order);
}

void common_combat_task::on_cur_scr(const ai_script* script)
{
    script_selector_task::on_cur_scr(script);
    // A null script marks no start and is not counted.
    if (script)
        ++m_selections;
}

void common_combat_task::on_deactivate(int reason)
{
    press_trigger(false, {});
    if (base_brain_unit* brain = brains()) {
        // Cover mode needs a living enemy. If it stays on, the movement goal below is kept for
        // whatever takes the NPC over; otherwise the goal is cleared.
        if (brain->enemy.expired())
            cover_mode(false);
        if (!cover_mode())
            brain->animation.clear_goal(0, 0);
    }
    stop_looking();
    // A deadline of 0 has already passed, so the next decision is not held back by the old timer.
    update_timer(0);
    script_selector_task::on_deactivate(reason);
}

void common_combat_task::save_network(ai::state_data& state) const
{
    script_selector_task::save_network(state);
    // Cleared first, so a flag already in the word cannot outlast the timer that stands for it.
    state.word &= ~crouch_bit;
    if (_crouch_timer != 0 && _crouch_timer > now_ms())
        state.word |= crouch_bit;
}

// ---- level data ---------------------------------------------------------------------------

void common_combat_task::load_dynamic(u_archive& in)
{
    lean = 0;
    _next_movement = no_movement;
    cover_mode(false);
    ignore_cover_on_update(false);
    _moving_dir_state = moving_none;
    _kneel_yaw = 0;
    _kneel_attack_timer = _in_cover_timer = _pure_cover_combat_timer = 0;
    update_timer(0);
    goal_threat_pos = {0, 0, 0};
    // The keys are read in the order in which save_dynamic writes them; a key added, dropped or
    // moved must change in both.
    radius_near = in.r_fp32(0, "radius_near");
    radius_far = in.r_fp32(0, "radius_far");
    timeout = in.r_u32(0, "timeout");
    update_interval = in.r_u32(0, "update_interval");
    crouch_probability = in.r_fp32(0, "crouch_probability");
    kneel_probability = in.r_fp32(0, "kneel_probability");
    cover_probability = in.r_fp32(0, "cover_probability");
    kneel_after_corner = in.r_bool(0, "kneel_after_corner");
    timeout_goto_target = in.r_u32(0, "timeout_goto_target");
    time_in_cover = in.r_u32(0, "time_in_cover");
    valid_cover_weight = in.r_fp32(0, "valid_cover_weight");
    kneel_interval = in.r_u32(0, "kneel_interval");
}

void common_combat_task::save_dynamic(u_archive& out) const
{
    out.w_fp32(0, "radius_near", "fp32", radius_near);
    out.w_fp32(0, "radius_far", "fp32", radius_far);
    out.w_u32(0, "timeout", "u32", timeout);
    out.w_u32(0, "update_interval", "u32", update_interval);
    out.w_fp32(0, "crouch_probability", "fp32", crouch_probability);
    out.w_fp32(0, "kneel_probability", "fp32", kneel_probability);
    out.w_fp32(0, "cover_probability", "fp32", cover_probability);
    out.w_bool(0, "kneel_after_corner", "bool", kneel_after_corner);
    out.w_u32(0, "timeout_goto_target", "u32", timeout_goto_target);
    out.w_u32(0, "time_in_cover", "u32", time_in_cover);
    out.w_fp32(0, "valid_cover_weight", "fp32", valid_cover_weight);
    out.w_u32(0, "kneel_interval", "u32", kneel_interval);
}

// ---- saves --------------------------------------------------------------------------------

void common_combat_task::load_active(u_archive& in, uobject* body, u16 version)
{
    script_selector_task::load_active(in, body, version);
    // One clock reading serves all the timers, which are saved as time left and turned back into
    // deadlines from this moment.
    const u32 now = now_ms();
    load_timer(in, "_crouch_timer", now, _crouch_timer);
    _moving_dir_state = in.r_u32(0, "_moving_dir_state");
    if (_moving_dir_state > moving_resume) {
        rlog("! common combat: saved moving-direction state %u is none of 0 to 2, read as 0", _moving_dir_state);
        _moving_dir_state = moving_none;
    }
    // The direction is in the data only for the resume state, and the test must match the one in
    // save_active or the fields after it would be read out of step.
    if (_moving_dir_state == moving_resume)
        _moving_dir = in.r_vec3f(0, "_moving_dir");
    _next_movement = in.r_u8(0, "_next_movement");
    if (!is_movement_type(_next_movement))
        _next_movement = no_movement;
    load_timer(in, "_kneel_attack_timer", now, _kneel_attack_timer);
    load_timer(in, "_in_cover_timer", now, _in_cover_timer);
    cover_mode(in.r_bool(0, "_cover_mode"));
    // The timer is an atomic behind accessors, so it is loaded through a local that load_timer can
    // take by reference.
    u32 update = update_timer();
    load_timer(in, "_update_timer", now, update);
    update_timer(update);
    ignore_cover_on_update(in.r_bool(0, "_ignore_cover_on_update"));
    _kneel_yaw = in.r_fp32(0, "_kneel_yaw");
    const u16 source = in.r_u16(0, "_grenade_source");
    _grenade_source = ucover_link_base::link(source, nullptr);
    // An empty source is saved as no_id and passes silently; the log is for an id that no longer
    // leads to a cover.
    if (source != ucover_link_base::no_id && _grenade_source.expired())
        rlog("! common combat: saved grenade source %u names no cover, left empty", source);
    load_timer(in, "_pure_cover_combat_timer", now, _pure_cover_combat_timer);
}

void common_combat_task::save_active(u_archive& out, uobject* body)
{
    script_selector_task::save_active(out, body);
    const u32 now = now_ms();
    save_timer(out, "_crouch_timer", _crouch_timer, now);
    out.w_u32(0, "_moving_dir_state", "u32", _moving_dir_state);
    if (_moving_dir_state == moving_resume)
        out.w_vec3f(0, "_moving_dir", "vec3f", _moving_dir);
    // The narrowing loses nothing: the movement types from 0 to 6 and the no_movement mark of 255
    // all fit in a byte.
    out.w_u8(0, "_next_movement", "u8", u8(_next_movement));
    save_timer(out, "_kneel_attack_timer", _kneel_attack_timer, now);
    save_timer(out, "_in_cover_timer", _in_cover_timer, now);
    out.w_bool(0, "_cover_mode", "bool", cover_mode());
    save_timer(out, "_update_timer", update_timer(), now);
    out.w_bool(0, "_ignore_cover_on_update", "bool", ignore_cover_on_update());
    out.w_fp32(0, "_kneel_yaw", "fp32", _kneel_yaw);
    // A link whose cover is gone is written as no_id, so loading does not report it.
    const ucover::cover* source = _grenade_source.expired() ? nullptr : _grenade_source.get();
    out.w_u16(0, "_grenade_source", "u16", source ? ucover_link_base::id_of(*source) : ucover_link_base::no_id);
    save_timer(out, "_pure_cover_combat_timer", _pure_cover_combat_timer, now);
}
