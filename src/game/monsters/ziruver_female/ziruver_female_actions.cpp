/*
 * Decides when each of her actions may start, runs its script parts and sets the cooldown after
 * it. may_start is the common gate, and the kinds below add their own conditions on top of it.
 * Once a task runs, part_start counts repetitions on the set-state part and sends the other parts
 * through the enemy and yaw checks, unless the task can act without an enemy. The tasks share the
 * cooldowns and the action mask on the body, and read the state, anchor cover and remembered enemy
 * position from the brain.
 */
#include "game/monsters/ziruver_female/ziruver_female_actions.h"

#include <cmath>

#include "ai/scripts/ai_script.h"
#include "core/fs/compression.h"
#include "core/math/urandom.h"
#include "game/monsters/ziruver_female/ziruver_female_brain_unit.h"
#include "game/monsters/ziruver_female/ziruver_female.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

constexpr u32 clock_end = 0xFFFFFFFFu;
// Heavy damage interrupts an action only this high above the ground (m).
constexpr float interrupt_height = 2.69f;
// The anchor cover's flags (its allowed actions) that let her fight to
// the enemy's negative and positive yaw.
constexpr u8 neg_yaw_flag = 0x08, pos_yaw_flag = 0x10;

float distance_squared(const _vec3<float>& a, const _vector& b)
{
    // Left squared, so limits compared with it directly must be squared too. Callers that need
    // metres take the root themselves.
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

const ziruver_female::action_params_t* params_of(const ziruver_female* body, u32 action)
{
    // The pointer leads into the body's record, or into the shared defaults when it has none, and
    // is not the caller's to free.
    return body && action < ziruver_female::action_count ? &body->female_params().actions[action] : nullptr;
}

} // namespace

// ---- the draws -------------------------------------------------------------------------

s32 action_task::draw_count(s32 min, s32 max, u32 r)
{
    if (max <= min)
        return min;
    // The span is taken in 64 bits, since max - min can exceed an s32. With min = 2, max = 5 and r
    // = 7 the span is 3, 7 % 3 = 1 and the result is 3; max itself is not drawn.
    const u64 span = u64(s64(max) - s64(min));
    return s32(s64(min) + s64(u64(r) % span));
}

u32 action_task::cooldown_end(u32 now, u32 min, u32 max, u32 r)
{
    // With now = 10000, min = 2000, max = 5000 and r = 7500 the extra is 7500 % 3000 = 1500 and
    // the end is 13500. The sum is 64-bit, so a late clock stops at clock_end instead of wrapping
    // to an early time.
    const u64 extra = max > min ? u64(r) % u64(max - min) : 0;
    const u64 end = u64(now) + min + extra;
    return end > clock_end ? clock_end : u32(end);
}

bool action_task::action_yaw(u32 state, bool anchor, u8 anchor_flags, float& yaw)
{
    // Each wall state shuts out one sign of yaw, while a yaw of exactly 0 passes on both. On
    // refusal yaw is left as it came.
    if ((state == ziruver_female::enf_walls_nx && yaw > 0) ||
        (state == ziruver_female::enf_walls_x && yaw < 0))
        return false;
    if (!anchor)
        return true;
    // Without the flag for its side, a yaw inside the quarter turn is pushed out to its edge: -30
    // becomes -90, while -120 and 0 stay as they are.
    if (yaw > -90.0f && yaw < 0.0f && !(anchor_flags & neg_yaw_flag))
        yaw = -90.0f;
    else if (yaw > 0.0f && yaw < 90.0f && !(anchor_flags & pos_yaw_flag))
        yaw = 90.0f;
    return true;
}

// ---- the common rules ------------------------------------------------------------------

ziruver_female* action_task::object() const
{
    uobject* body = script_selector_task::object();
    return body ? body->dcast_ziruver_female() : nullptr;
}

ziruver_female_brain_unit* action_task::brains() const
{
    base_brain_unit* unit = script_selector_task::brains();
    monster_brain_unit* brain = unit ? unit->is_monster_brains() : nullptr;
    return brain ? brain->is_ziruver_female_brains() : nullptr;
}

bool action_task::enemy_in_window() const
{
    const ziruver_female_brain_unit* brain = brains();
    const uobject* foe = brain ? brain->live_enemy() : nullptr;
    if (!foe)
        return active_wo_enemy();
    const _vec3<float>& remembered = brain->enemy_pos;
    // memory_reach is compared with a squared distance. When the enemy has moved too far from
    // where she remembers it, the action is refused, as the window below is measured to the
    // remembered place.
    if (distance_squared(remembered, foe->xform.c) > memory_reach)
        return false;
    const ziruver_female::action_params_t* p = params_of(object(), action_index);
    // The body is used unchecked here. may_start tests it before it calls this method.
    const float d = std::sqrt(distance_squared(remembered, object()->xform.c));
    return p && d >= p->dist_min && d <= p->dist_max;
}

bool action_task::may_start(int restricted, int dead) const
{
    const ziruver_female_brain_unit* brain = brains();
    const ziruver_female* body = object();
    if (!script_selector_task::can_be_active(restricted, dead) || restricted != 0 || !brain || !body ||
        !brain->fighting())
        return false;
    const base_task* current = brain->tasks.cur_task();
    const script_selector_task* other = current ? current->is_script_selector_task() : nullptr;
    // Another task's script that still has parts is left to finish unless that task lets
    // precond_combat_cover interrupt it. Her own running script does not block her.
    if (other && other != this && other->script() && !other->script()->parts.empty() &&
        !other->is_interrupts(ai::precond_combat_cover))
        return false;
    // The index test has to come first, as it guards both the shift and the array access. A
    // cooldown equal to the present time counts as over.
    if (action_index >= ziruver_female::action_count || !(body->_actions & (1u << action_index)) ||
        ziruver_female::now_ms() < body->cooldowns[action_index])
        return false;
    return enemy_in_window();
}

int action_task::can_be_active(int restricted, int dead) const
{
    return may_start(restricted, dead) ? 1 : 0;
}

void action_task::on_activate()
{
    script_selector_task::on_activate();
    const ziruver_female::action_params_t* p = params_of(object(), action_index);
    if (p)
        repetitions = draw_count(p->count_min, p->count_max, urandom::game.draw());
}

int action_task::start_action_part(const ai_script_part& part)
{
    ziruver_female_brain_unit* brain = brains();
    uobject* foe = brain ? brain->live_enemy() : nullptr;
    // With no live enemy the part fails to start, whatever its code.
    if (!foe)
        return 0;
    // Only the two parts that start an action need a yaw, so the others go straight to the base.
    if (part.code != ai::part_target_action && part.code != ai::part_set_action)
        return script_selector_task::part_start(part);
    const sighted_object* seen = brain->view().at(brain->view().enemy);
    if (!seen)
        return 0;
    float yaw = brain->enemy_yaw(seen, 1);
    const ucover::cover* anchor = brain->cur_cover.get();
    if (!action_yaw(brain->state(), anchor != nullptr, anchor ? anchor->allowed_actions : 0, yaw))
        return 0;
    // The yaw goes into the graph before the base starts the action, so the animation begins with
    // the new value.
    if (ziruver_female* body = object())
        body->enemy_yaw_param_value(yaw);
    return script_selector_task::part_start(part);
}

int action_task::part_start(const ai_script_part& part)
{
    // The set-state part serves as a counter here and does not reach the base. It completes at
    // once, so the script moves on.
    if (part.code == ai::part_set_state) {
        ziruver_female* body = object();
        const ziruver_female::action_params_t* p = params_of(body, action_index);
        // The test sees the count before it is lowered. With 2 drawn, the first two passes only
        // count down and the third sets the cooldown.
        if (repetitions-- <= 0 && p)
            body->cooldowns[action_index] =
                cooldown_end(ziruver_female::now_ms(), p->cooldown_min, p->cooldown_max, urandom::game.draw());
        on_part_completed(*this, false);
        return 1;
    }
    if (active_wo_enemy())
        return script_selector_task::part_start(part);
    return start_action_part(part);
}

int action_task::is_interrupts(ai::precond precondition) const
{
    // The base has the first word: what it refuses is not looked at again. Only heavy damage has
    // further conditions, which come down to a drop being allowed and high enough.
    if (!script_selector_task::is_interrupts(precondition))
        return 0;
    if (precondition != ai::precond_heavy_damage)
        return 1;
    ziruver_female* body = object();
    ziruver_female_brain_unit* brain = brains();
    if (!body || !brain || !(body->_actions & ziruver_female::drop_bit) || !brain->graph())
        return 0;
    // Refreshes the ground position that is read next. So this query, though const, changes the
    // brain, and on success the "dist" parameter as well.
    brain->update_light(body->xform.c, brain->valid_y_offset(), brain->max_multiplier(), 0, 0);
    const ground::pos& at = brain->ground_position();
    if (!at.valid())
        return 0;
    // With the body at y = 6 and the ground at 3, the height of 3 m interrupts. With the ground at
    // 4 it is 2 m and the action goes on.
    const float height = body->xform.c.y - brain->graph()->position(at).y;
    if (height < interrupt_height)
        return 0;
    // Hands the height to the graph, the same parameter fall_begin drives, before the interruption
    // is granted.
    body->dist_param_value(height);
    return 1;
}

// ---- the kinds -------------------------------------------------------------------------

action_melee_task::action_melee_task() : action_task(ziruver_female::act_melee) {}
action_roar_task::action_roar_task() : action_task(ziruver_female::act_roar) {}
action_range_task::action_range_task() : action_task(ziruver_female::act_range) {}
action_lookout_task::action_lookout_task() : action_task(ziruver_female::act_lookout) {}
action_wait_task::action_wait_task() : action_task(ziruver_female::act_wait) {}

int action_melee_task::can_be_active(int restricted, int dead) const
{
    if (!may_start(restricted, dead))
        return 0;
    const ziruver_female_brain_unit* brain = brains();
    const uobject* foe = brain ? brain->live_enemy() : nullptr;
    ziruver_female* body = object();
    if (!foe || !foe->is_alive() || foe->locked_as_enemy(gtl::weak_ptr<uobject>(body)))
        return 0;
    // The head test below is for starting only, so a running melee is not cut off when the enemy
    // leaves the window.
    if (is_active())
        return 1;
    const _vector at = body->xform.c, head = body->head_position(), to = foe->xform.c;
    // Neither vector is normalised, so the limits depend on lengths as well as on the angle. An
    // enemy 4 m straight ahead and a head reaching 0.5 m the same way give 2. Both limits are
    // exclusive.
    const float d = (to.x - at.x) * (head.x - at.x) + (to.y - at.y) * (head.y - at.y) + (to.z - at.z) * (head.z - at.z);
    const ziruver_female::static_params& p = body->female_params();
    return d > p.melee_dot_min && d < p.melee_dot_max ? 1 : 0;
}

void action_melee_task::on_activate()
{
    if (ziruver_female* body = object())
        body->add_shell().add_shell_active(1, gtl::weak_ptr<uobject>(body));
}

void action_melee_task::on_deactivate(int reason)
{
    ziruver_female* body = object();
    if (body && reason == 0)
        body->add_shell().add_shell_active(0, gtl::weak_ptr<uobject>(body));
}

int action_range_task::can_be_active(int restricted, int dead) const
{
    const ziruver_female_brain_unit* brain = brains();
    // A remembered position is enough for may_start, but here the see-enemy mark must be set as
    // well.
    return may_start(restricted, dead) && brain && brain->preconds.test(ai::precond_see_enemy) ? 1 : 0;
}

int action_lookout_task::can_be_active(int restricted, int dead) const
{
    if (!may_start(restricted, dead))
        return 0;
    const ziruver_female_brain_unit* brain = brains();
    const ucover::cover* anchor = brain->cur_cover.get();
    if (!anchor)
        return 0;
    // walls_nx allows only yaws of 0 or below and walls_x only 0 or above (see action_yaw), so the
    // flag asked for is the one for the side she can turn to.
    if ((brain->state() == ziruver_female::enf_walls_nx && !(anchor->allowed_actions & neg_yaw_flag)) ||
        (brain->state() == ziruver_female::enf_walls_x && !(anchor->allowed_actions & pos_yaw_flag)))
        return 0;
    const _vec3<float> n = compression::decompress::normal(anchor->direction);
    const _vec3<float>& e = brain->enemy_pos;
    // Negative when the enemy is on the side the normal points to. With the anchor at the origin
    // and a normal along +z, an enemy at z = 5 gives -5 and one at z = -5 gives 5.
    const float v = (anchor->position.x - e.x) * n.x + (anchor->position.y - e.y) * n.y +
                    (anchor->position.z - e.z) * n.z;
    return v < before_cover ? 1 : 0;
}

int action_wait_task::can_be_active(int restricted, int dead) const
{
    if (!may_start(restricted, dead))
        return 0;
    // Waiting takes over only from the idle or wander script on the wall, or when the idle one is
    // the script she is heading for.
    return current_scr() == ai::scr_wall_idle || current_scr() == ai::scr_ziruver_wall_wander ||
                   dest_scr() == ai::scr_wall_idle
               ? 1
               : 0;
}
