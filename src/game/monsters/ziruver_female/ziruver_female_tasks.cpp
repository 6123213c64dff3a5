/*
 * Chooses the script she plays next and decides when she turns on a wall. select_script splits on
 * the brain's surface state: the ground branch tries a roar, then a ranged attack, then the way to
 * a cover, while every other state goes to the wall branch. trans_script then answers script
 * requests by swapping some of them for others, and part_start hands the enemy's yaw to the body
 * before a path part begins. Cooldowns live on the body, but the memory of the last roar lives in
 * the scripted task. The turn task is separate: its stamp, written on activation, feeds the pause
 * that can_be_active measures.
 */
#include "game/monsters/ziruver_female/ziruver_female_tasks.h"

#include "ai/scripts/ai_script.h"
#include "core/math/urandom.h"
#include "game/monsters/ziruver_female/ziruver_female_brain_unit.h"

namespace {

// The idle role bars roars, ranged attacks and going for the enemy. The aggressive role only swaps
// scr_ziruver_2_enemy for scr_ziruver_2_enemy2 on walls.
constexpr u8 idle_role = 1, aggressive_role = 3;
// Tested for equality, so a mental state above 50 does not count as fighting either.
constexpr u8 fighting_mind = 50;
// The turn's yaw rules (degrees): nothing within `dead_zone` of the face
// or of straight behind; at once past `at_once`; nearer the face only
// after `pause_per_degree` ms for each degree short of `at_once`.
constexpr float dead_zone = 5.0f, behind = 175.0f, at_once = 45.0f;
// Comes to 50 ms per degree. The 40 degrees are the span from `dead_zone` to `at_once`, so the
// pause approaches 2000 ms just outside the dead zone.
constexpr float pause_per_degree = 2000.0f / 40.0f;

// Stays squared to spare a square root, so callers must compare it with squared limits.
float enemy_distance2(const _vec3<float>& a, const _vector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

// ---- the scripted task -----------------------------------------------------------------

ai::scripts ziruver_female_scripted_task::try_roar()
{
    ziruver_female* body = object();
    const ziruver_female::action_params_t& roar = body->female_params().actions[ziruver_female::act_roar];
    // `roared` is tested first, so no random number is drawn right after a roar. A cooldown that
    // ends exactly now no longer blocks.
    if (roared || !(urandom::game.unit() < body->female_params().roar_probability) ||
        ziruver_female::now_ms() < body->cooldowns[ziruver_female::act_roar])
        return ai::scr_none;
    // Survives until the next ground choice, because select_on_ground returns the roar before it
    // reaches the line that clears the flag.
    roared = 1;
    // The cooldown is charged when the roar is chosen, not when its script ends.
    body->cooldowns[ziruver_female::act_roar] =
        cooldown_end(ziruver_female::now_ms(), roar.cooldown_min, roar.cooldown_max, urandom::game.draw());
    return ai::scr_ziruver_ground_roar;
}

// Const for the task only: a successful choice still writes the cooldown on the body.
ai::scripts ziruver_female_scripted_task::try_range_attack() const
{
    ziruver_female* body = object();
    const ziruver_female::action_params_t& range = body->female_params().actions[ziruver_female::act_range];
    const float d2 = enemy_distance2(brains()->enemy_pos, body->xform.c);
    // Both limits are exclusive. With a band of 5 to 20 the squares are 25 and 400, so an enemy at
    // exactly 5 is refused and one at 10 (100) passes. Written as a negation, the test also
    // refuses a distance that is not a number.
    if (!(d2 > range.dist_min * range.dist_min && d2 < range.dist_max * range.dist_max) ||
        ziruver_female::now_ms() < body->cooldowns[ziruver_female::act_range])
        return ai::scr_none;
    body->cooldowns[ziruver_female::act_range] =
        cooldown_end(ziruver_female::now_ms(), range.cooldown_min, range.cooldown_max, urandom::game.draw());
    return ai::scr_ziruver_ground_range_attack;
}

ai::scripts ziruver_female_scripted_task::select_on_ground()
{
    const ziruver_female_brain_unit* brain = brains();
    // A sleep request on the ground skips both attacks and falls through to the cover script,
    // since the sleep scripts are chosen only in select_on_wall.
    if (brain->role_value != idle_role && !brain->preconds.test(ai::precond_sleep) &&
        brain->mental_state == fighting_mind) {
        const ai::scripts roar = try_roar();
        if (roar != ai::scr_none)
            return roar;
        // Reached whenever the roar was refused, be it by the flag, the draw or the cooldown.
        // Choices made outside this branch leave the flag as it was.
        roared = 0;
        const ai::scripts range = try_range_attack();
        if (range != ai::scr_none)
            return range;
    }
    return ai::scr_ziruver_2_cover;
}

ai::scripts ziruver_female_scripted_task::select_on_wall() const
{
    ziruver_female_brain_unit* brain = brains();
    // Sleep comes before the enemy: while the request stands, neither chasing nor wandering is
    // considered.
    if (brain->preconds.test(ai::precond_sleep))
        return brain->can_sleep() ? ai::scr_ziruver_sleep : ai::scr_ziruver_2sleep;
    if (brain->role_value != idle_role && brain->mental_state == fighting_mind && brain->live_enemy()) {
        const bool off_map = brain->preconds.test(ai::precond_enemy_not_on_map);
        // The draw is made only when the enemy is off the map; a failed one drops through to
        // wandering.
        if (!off_map || urandom::primary.unit() < off_map_chase)
            return brain->role_value == aggressive_role ? ai::scr_ziruver_2_enemy2 : ai::scr_ziruver_2_enemy;
    }
    // Given an even draw from 0 to 1, 95 in 100 go to the first wander script. With an enemy off
    // the map, the shares are about 33% chase, 63% first wander and 3% second.
    return urandom::primary.unit() < wander_share ? ai::scr_ziruver_wall_wander : ai::scr_ziruver_wall_wander2;
}

int ziruver_female_scripted_task::can_be_active(int restricted, int dead) const
{
    (void)restricted, (void)dead;
    // Kept eligible, this task would leave the bit set for ever (a script
    // change keeps it), and it breaks off every script she starts.
    ziruver_female_brain_unit* brain = brains();
    // All three conditions must hold to step aside. Without a flinch task there is nothing to hand
    // over to, so this task stays eligible. The base class is not asked.
    return brain && brain->preconds.test(ai::precond_heavy_damage) && brain->flinch_task() ? 0 : 1;
}

ai::scripts ziruver_female_scripted_task::select_script()
{
    // Both branches below use the brain and the body without checking them again.
    if (!brains() || !object())
        return ai::scr_none;
    return brains()->state() == ziruver_female::enf_ground ? select_on_ground() : select_on_wall();
}

ai::scripts ziruver_female_scripted_task::trans_script(ai::scripts requested) const
{
    ziruver_female_brain_unit* brain = brains();
    if (!brain)
        return script_selector_task::trans_script(requested);
    // The method is const, yet it calls on_script_failed and on_sleep_interrupt on the brain, so
    // treat a call as an event and not as a plain lookup.
    switch (requested) {
    case ai::scr_hold_aloof:
        return ai::scr_monster_hold_aloof;
    case ai::scr_ziruver_wander:
        return brain->on_script_failed() ? ai::scr_ziruver_2_cover : ai::scr_ziruver_wander;
    case ai::scr_ziruver_2_enemy_failed:
        return brain->on_script_failed() ? ai::scr_ziruver_2_enemy : ai::scr_ziruver_wall_wander;
    case ai::scr_ziruver_sleep_interrupt:
        // Must come before mental_state is read, so that any change the call makes to it decides
        // between enemy and wander.
        brain->on_sleep_interrupt();
        return brain->mental_state == fighting_mind ? ai::scr_ziruver_2_enemy : ai::scr_ziruver_wall_wander;
    default:
        return script_selector_task::trans_script(requested);
    }
}

int ziruver_female_scripted_task::part_start(const ai_script_part& part)
{
    ziruver_female_brain_unit* brain = brains();
    ziruver_female* body = object();
    // Without a live enemy neither parameter is written, so both keep their earlier values.
    if (brain && body && brain->live_enemy() &&
        (part.code == ai::part_run_path || part.code == ai::part_get_path_to_random_node)) {
        const float yaw = brain->enemy_yaw(brain->view().at(brain->view().enemy), 1);
        if (part.code == ai::part_run_path)
            body->attack_angle_param_value(yaw);
        else
            body->enemy_yaw_param_value(yaw);
    }
    // Comes last, so the part starts with the yaw already set on the body.
    return action_task::part_start(part);
}

int ziruver_female_scripted_task::is_interrupts(ai::precond precondition) const
{
    // The base class has the first word: what it refuses does not interrupt, heavy damage
    // included.
    if (!action_task::is_interrupts(precondition))
        return 0;
    if (precondition == ai::precond_heavy_damage)
        return 1;
    const ai_script* running = script();
    const ziruver_female_brain_unit* brain = brains();
    // While she waits for a movement to end, other preconditions get through only once the current
    // action has finished. The index test keeps a position past the last part from being read.
    if (brain && running && part_index() < running->parts.size() &&
        running->parts[part_index()].code == ai::part_wait_for_movement)
        return brain->is_action_finished(brain->current_action.name) ? 1 : 0;
    return 1;
}

const char* ziruver_female_scripted_task::debug_info() const
{
    switch (current_scr()) {
    case ai::scr_idle_stand:
        return "idle";
    case ai::scr_combat_face:
        return "combat face";
    case ai::scr_range_attack:
        return "range attack";
    case ai::scr_monster_hold_aloof:
        return "hold aloof";
    default:
        return script() ? script()->_name.c_str() : "";
    }
}

// ---- the turn task ---------------------------------------------------------------------

bool ziruver_female_turn_task::wants_turn(u32 state, float yaw, bool turned, u32 since_ms)
{
    // Degrees still missing to `at_once`, zero or more in both wall branches.
    float short_of_once = 0;
    if (state == ziruver_female::enf_walls_x) {
        if (!(yaw > -behind && yaw < -dead_zone))
            return false;
        if (yaw < -at_once)
            return true;
        // At -20 degrees this gives 25, a pause of 1250 ms. At exactly -45 it gives 0, so any time
        // above zero is enough.
        short_of_once = yaw + at_once;
    } else if (state == ziruver_female::enf_walls_nx) {
        // The mirror image of the other wall: here only positive yaws turn her. A yaw of 10 leaves
        // 35 degrees, a pause of 1750 ms.
        if (!(yaw > dead_zone && yaw < behind))
            return false;
        if (yaw > at_once)
            return true;
        short_of_once = at_once - yaw;
    } else {
        return false;
    }
    // The first turn needs no pause, and `since_ms` is then ignored.
    return !turned || float(since_ms) > short_of_once * pause_per_degree;
}

int ziruver_female_turn_task::can_be_active(int restricted, int dead) const
{
    // A turn under way keeps its place while repetitions remain, even if the enemy dies or leaves
    // the yaw range meanwhile.
    if (is_active() && repetitions > 0)
        return 1;
    const ziruver_female_brain_unit* brain = brains();
    if (!action_task::can_be_active(restricted, dead) || !brain || !brain->animation.jump_script.empty())
        return 0;
    const uobject* foe = brain->live_enemy();
    if (!foe || !foe->is_alive())
        return 0;
    const float yaw = brain->enemy_yaw(brain->view().at(brain->view().enemy), 1);
    // If she turned at 10000 the stamp is 12000, so at 11250 this gives 11250 + 2000 - 12000 =
    // 1250 ms. With a stamp of 0 the result means nothing, and `turned` is passed as false.
    const u32 since = ziruver_female::now_ms() + stamp_ahead - stamp;
    return wants_turn(brain->state(), yaw, stamp != 0, since) ? 1 : 0;
}

void ziruver_female_turn_task::on_activate()
{
    action_task::on_activate();
    // Restarts the pause at each activation. A stamp of 0 is reserved for never having turned.
    stamp = ziruver_female::deadline(ziruver_female::now_ms(), stamp_ahead);
}
