// The aqua female brain's own script parts: the hide-cover search, the
// wait in hiding, the end of hiding, the spit positions from a distance and
// on the surface, the target action's early ends and the climb's end before
// a cover route. Everything else is the monster brain's.

#include <algorithm>
#include <cmath>

#include "ai/scripts/ai_script.h"
#include "core/math/urandom.h"
#include "game/monsters/aqua/aqua_female.h"
#include "game/monsters/aqua/aqua_female_brain_unit.h"

namespace {

// Any other kind reads as 0, which the callers take as no time limit, or as a route mode other
// than 1.
u32 u32_arg(const ai_script_part::value& v)
{
    return v.kind() == uskeleton::variant_u32 ? v.as_u32() : 0;
}

// Radians: pi / 6, or 30 degrees.
constexpr float hold_aloof_sector = 0.5235988f;
constexpr u32 lock_retry_ms = 300;

float distance(const _vector& a, const _vector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

const str_shared& water_sputum_action()
{
    static const str_shared name("water_sputum");
    return name;
}

const str_shared& surface_sputum_action()
{
    static const str_shared name("surface_sputum");
    return name;
}

// The scripts in which part_start runs its own cover search instead of the monster brain's.
bool in_hide_script(ai::scripts s)
{
    return s == ai::scr_aqua_monster_hide || s == ai::scr_aqua_female_sputum_hide;
}

} // namespace

u32 aqua_female_brain_unit::wait_in_hide_time() const
{
    const aqua_female* body = object();
    if (!body)
        return 0;
    const aqua_female::static_params& p = body->aqua_params();
    // Equal or reversed bounds also give the minimum, which keeps the modulo below from a zero or
    // negative span. The maximum itself is never reached: with 2000 and 5000, a draw of 7000 gives
    // 2000 + 7000 % 3000 = 3000 ms.
    if (p.wait_in_hide_max == 0 || p.wait_in_hide_max <= p.wait_in_hide_min)
        return p.wait_in_hide_min;
    return p.wait_in_hide_min + shared_draw() % (p.wait_in_hide_max - p.wait_in_hide_min);
}

bool aqua_female_brain_unit::hide_interrupted() const
{
    const aqua_female* body = object();
    if (!body)
        return false;
    // Either threshold is enough. part_wait_in_hide_start clears the deltas, so during the wait
    // they count from its start.
    const aqua_female::static_params& p = body->aqua_params();
    return body->body_health_delta >= p.hide_interrupt_body_health ||
           body->head_health_delta >= p.hide_interrupt_head_health;
}

int aqua_female_brain_unit::part_wait_in_hide_start(base_task& task)
{
    aqua_female* body = object();
    if (body)
        body->clear_deltas();
    // Without the body's wait_in_hide flag there is nothing to wait for, and the part ends in its
    // start step.
    if (!body || !body->wait_in_hide)
        return on_part_completed(task, false);
    const u32 ms = wait_in_hide_time();
    wait_timer = ai::deadline(clock_now(), ms);
    uprise_priority_ai(ms);
    return 0;
}

// The wait ends when the body is gone, its flag is dropped, the time is up or the damage reaches a
// threshold.
int aqua_female_brain_unit::part_wait_in_hide_run(base_task& task)
{
    aqua_female* body = object();
    const bool interrupted = hide_interrupted();
    if (body && body->wait_in_hide && clock_now() < wait_timer && !interrupted)
        return 0;
    // part_wait_for_movement_run stays at 0 while this flag is set, so it must be cleared before
    // the script moves on.
    if (body)
        body->wait_in_hide = false;
    // Only damage makes her choose her role anew; a wait that runs out keeps it.
    if (interrupted)
        select_my_state();
    return on_part_completed(task, false);
}

namespace {

// The hold-aloof goal round the enemy at the brain's spit window.
int hold_aloof_round(aqua_female_brain_unit& brain, uobject& foe, float min, float max)
{
    const _vector at = foe.xform.c;
    // The node takes x and z in whole millimetres, cut toward zero: 1.5 m becomes 1500.
    const ground::pos node = {s32(at.x * 1000.0f), s32(at.z * 1000.0f), -1};
    return brain.animation.hold_aloof_goal(at, node, min, max, hold_aloof_sector, &foe);
}

} // namespace

// A case that breaks goes on to the monster brain's start and then has its movement type bounded;
// a case that returns skips both.
int aqua_female_brain_unit::part_start(base_task& task, const ai_script_part& part)
{
    aqua_female* body = object();
    const ai::scripts script = current_script();
    switch (part.code) {
    case ai::part_find_lock_cover:
    case ai::part_find_lock_cover_return: {
        if (!in_hide_script(script))
            break;
        int locked = 0;
        // Three outcomes: a cover found ends the part, one locked by someone else fails it, and
        // none at all tells the body and keeps the part running with a 300 ms timer.
        if (run_part_find_lock_cover(task, part, locked, 1, 1))
            return on_part_completed(task, false);
        if (locked)
            return on_part_failed(task, "cover node is already locked by someone else");
        if (body)
            body->on_goto_hide_failed();
        uprise_priority_ai(lock_retry_ms);
        wait_timer = ai::deadline(clock_now(), lock_retry_ms);
        return 0;
    }
    case ai::part_target_action:
        if (script == ai::scr_aqua_male_small_sprint_attack)
            return on_part_completed(task, false);
        // A passed whistle_test has already moved its timer on, so the script is compared first;
        // otherwise other scripts would use up the whistle.
        if (script == ai::scr_aqua_female_wisle && !whistle_test())
            return on_part_completed(task, false);
        // In the coast script this name only stands for "act now": coast_action draws the real
        // action. part_run therefore waits on current_action.name and not on the part's own
        // string.
        if (script == ai::scr_aqua_female_coast && part._data_0.string() == coast_action_name(coast_sputum)) {
            start_current_action(coast_action());
            return 0;
        }
        if (script == ai::scr_aqua_female_sputum_hold_aloof && is_hunter_in_water() &&
            part._data_0.string() == surface_sputum_action()) {
            // The change is made on a copy, so the script's part keeps its surface action for a
            // later start on land.
            ai_script_part water = part;
            water._data_0 = ai_script_part::value::string(water_sputum_action());
            return chain_part_start(task, water);
        }
        // An enemy beyond the window ends the part without a spit. The near bound is not tested
        // here, so a close enemy is still spat at.
        if ((script == ai::scr_aqua_female_water_sputum || script == ai::scr_aqua_female_surface_sputum) && body &&
            enemy.get() && distance(enemy.get()->xform.c, body->xform.c) > sputum_dist_max())
            return on_part_completed(task, false);
        break;
    case ai::part_aqua_monster_wait_in_hide:
        return part_wait_in_hide_start(task);
    case ai::part_aqua_female_sputum_hold_aloof:
        return part_sputum_hold_aloof(task);
    case ai::part_aqua_female_surface_sputum_prepare:
        return part_surface_sputum_prepare(task);
    case ai::part_aqua_female_try_sputum:
        return 0;
    case ai::part_set_cover_route_mode:
        // Only the argument 1 keeps the climb; a missing or differently typed one reads as 0 and
        // ends it.
        if (climb() && u32_arg(part._data_0) != 1 && body)
            body->climb(aqua_monster_params::climb_none);
        break;
    default:
        break;
    }
    // A walking part sets the requested movement type: the water's rule
    // applies to it at once.
    const int done = monster_brain_unit::part_start(task, part);
    movement_type = effective_movement_type();
    return done;
}

// Tries a goal round the enemy within the spit window and, for a hunter, may replace it with a
// goal straight at the enemy. The part ends in its start step either way; the movement itself is
// left to later parts.
int aqua_female_brain_unit::part_sputum_hold_aloof(base_task& task)
{
    uobject* foe = enemy.get();
    aqua_female* body = object();
    if (!foe || !body)
        return on_part_failed(task, "no enemy");
    if (!hold_aloof_round(*this, *foe, sputum_dist_min(), sputum_dist_max()))
        return on_part_failed(task, "cannot set hold aloof goal");
    const _vector goal = animation.path_manager.goalpos_value;
    // Kept because spit_approach_run later measures the enemy's distance from this point to see
    // whether he has moved away.
    last_sputum_hold_aloof = goal;
    const float dx = goal.x - body->xform.c.x, dy = goal.y - body->xform.c.y;
    if (my_state_value != role_hunter || dx * dx + dy * dy > 0.1f)
        return on_part_completed(task, false);
    const _vector from = body->xform.c;
    const _vector to = foe->xform.c;
    const float d = distance(from, to);
    // Standing exactly on the enemy gives no direction, so +z is taken instead of dividing by
    // zero.
    const _vector dir = d > 0 ? _vector{(to.x - from.x) / d, (to.y - from.y) / d, (to.z - from.z) / d, 0}
                              : _vector{0, 0, 1, 0};
    if (!animation.vector_goal(from, dir, d, 0.0f, foe, 1)) {
        // The goal round the enemy was set above, so a failure here must not leave a goal behind.
        animation.clear_goal(1, 1);
        return on_part_failed(task, "cant set any goal");
    }
    // The goal has been replaced, so the stored point must follow it.
    last_sputum_hold_aloof = animation.path_manager.goalpos_value;
    return on_part_completed(task, false);
}

namespace {

// Fisher-Yates from the second element on, every index drawn from
// urandom::primary (15-bit draws joined while the range exceeds one).
void shuffle_positions(u_vector16<aqua_female::sputum_pos>& list)
{
    for (u32 i = 1; i < list.size(); ++i) {
        u32 draw = urandom::primary.draw();
        // One draw covers indices up to 32767; a longer list joins a second. For i = 3 a draw of
        // 10 gives 10 % 4 = 2 and swaps elements 3 and 2. An element may be swapped with itself.
        for (u32 span = 0x7FFF; span < i; span = span * 0x8000 + 0x7FFF)
            draw = draw * 0x8000 + urandom::primary.draw();
        std::swap(list[i], list[draw % (i + 1)]);
    }
}

// Turns about the vertical axis and keeps y. Positive angles go from +z toward +x: (0, 0, 1) by 90
// degrees becomes (1, 0, 0).
_vector turned(const _vector& d, float degrees)
{
    const float a = degrees * 3.1415927f / 180.0f, c = std::cos(a), s = std::sin(a);
    return {d.x * c + d.z * s, d.y, d.z * c - d.x * s, 0};
}

} // namespace

int aqua_female_brain_unit::part_surface_sputum_prepare(base_task& task)
{
    uobject* foe = enemy.get();
    aqua_female* body = object();
    if (!foe || !body)
        return on_part_failed(task, "no enemy");
    // A local copy, so the shuffle does not reorder the list in the body's parameters.
    u_vector16<aqua_female::sputum_pos> candidates = body->aqua_params().surface_sputum_pos;
    shuffle_positions(candidates);
    const _vector head = body->head_direction();
    for (const aqua_female::sputum_pos& c : candidates) {
        if (!animation.vector_goal(body->xform.c, turned(head, c.angle), c.distance, 0.0f, foe, 1))
            continue;
        // The window is tested against the goal actually set, not the requested point. The first
        // one that fits stays as the goal; a rejected one is followed by the next try.
        const float d = distance(animation.path_manager.goalpos_value, foe->xform.c);
        if (d >= sputum_dist_min() && d <= sputum_dist_max())
            return on_part_completed(task, false);
    }
    // Last resort: one metre straight ahead, with no test against the spit window.
    if (animation.vector_goal(body->xform.c, head, 1.0f, 0.0f, foe, 1))
        return on_part_completed(task, false);
    return on_part_failed(task, "no destination");
}

// ---- the run step -------------------------------------------------------------------------

int aqua_female_brain_unit::part_wait_for_movement_run(base_task& task, const ai_script_part& part)
{
    aqua_female* body = object();
    if (!body)
        return monster_brain_unit::part_run(task, part);
    if (body->wait_in_hide)
        return 0;
    // A point on the clock, not a duration; 0 means no limit.
    const u32 limit = u32_arg(part._data_0);
    const bool timed_out = limit != 0 && clock_now() >= limit;
    const bool no_goal = animation.path_manager.goaltype_value == ai::goal_none;
    // hide_request decides what breaks the move off. A requested hide ends on damage alone, even
    // with the enemy in reach; without a request an accessible enemy ends it.
    const bool hit_out = body->hide_request && hide_interrupted();
    const bool exposed = !body->hide_request && enemy_is_accessible();
    if (!timed_out && !no_goal && !hit_out && !exposed)
        return monster_brain_unit::part_run(task, part);
    // Each early end drops both the bit and the request; with the bit left set, select_aqua_script
    // could send her straight back into hiding.
    preconds.reset(ai::precond_aqua_monster_hide);
    body->hide_request = false;
    return on_part_completed(task, false);
}

// The spit position's test while hiding: every 200-500 ms a hold-aloof
// goal round the enemy is tried (and dropped again); from there within the
// spit's reach, hiding ends and the spit from a distance follows. -1 while
// nothing ends.
int aqua_female_brain_unit::hide_spit_test(base_task& task, const ai_script_part& part)
{
    uobject* foe = enemy.get();
    if (!foe || clock_now() < hold_aloof_timer)
        return -1;
    // The next try comes 200 to 499 ms later: a draw of 1234 adds 34, giving 234 ms. The max keeps
    // a later time already set.
    hold_aloof_timer = std::max(hold_aloof_timer, ai::deadline(clock_now(), 200 + urandom::game.draw() % 300));
    const bool set = hold_aloof_round(*this, *foe, sputum_dist_min(), sputum_dist_max()) != 0;
    // Read before clear_goal, since the goal was set only to learn where it would lie.
    const _vector goal = animation.path_manager.goalpos_value;
    animation.clear_goal(1, 1);
    if (!set || distance(goal, foe->xform.c) > sputum_dist_max())
        return -1;
    preconds.reset(ai::precond_aqua_monster_hide);
    // A try part just ends and lets its script go on; the plain waits have no spit after them, so
    // they switch the script.
    if (part.code == ai::part_aqua_female_try_sputum)
        return on_part_completed(task, false);
    return chain_part_start(task, ai::part_set_scr, ai::scr_aqua_female_sputum_hold_aloof, str_shared());
}

// Whether the spit from a distance may stop early at distance `d` from the
// enemy: within the window's near half and a drawn part of its far half.
bool aqua_female_brain_unit::spit_distance_reached(float d) const
{
    const auto [min, max] = sputum_window();
    const float mid = (min + max) * 0.5f;
    // For a window of 4 to 10 m the limit is drawn between 7 and 10: at 5 m the answer is yes, at
    // 9 m only for a draw above 2/3, at 3 m no. Each call draws again, so repeated steps in the
    // far half raise the chance of stopping.
    return d >= min && d < mid + urandom::game.unit() * (max - mid);
}

// Lets two approaches end before their goal is reached: the spit from a distance, and the chase of
// a struggler on the surface. Otherwise the monster brain runs the movement.
int aqua_female_brain_unit::spit_approach_run(base_task& task, const ai_script_part& part)
{
    aqua_female* body = object();
    uobject* foe = enemy.get();
    const ai::scripts script = current_script();
    if (script == ai::scr_aqua_female_sputum_hold_aloof && body && foe) {
        // A NaN x marks that no goal has been stored.
        const bool stored = !std::isnan(last_sputum_hold_aloof.x);
        if (is_hunter_in_water() && stored &&
            distance(last_sputum_hold_aloof, foe->xform.c) > body->aqua_params().water_sputum_dist_max) {
            // Set before failing, so that the next selection finds the hide bit, which also holds
            // back the spit.
            preconds.set(ai::precond_aqua_monster_hide);
            return on_part_failed(task, "sputum_dist_max < dist");
        }
        if (spit_distance_reached(distance(foe->xform.c, body->xform.c)))
            return on_part_completed(task, false);
    }
    // The chase measures from the brain's enemy_pos, so it needs no live enemy object.
    if (script == ai::scr_aqua_monster_chase_enemy && body && is_struggle_on_surface() &&
        spit_distance_reached(distance({enemy_pos.x, enemy_pos.y, enemy_pos.z, 1}, body->xform.c)))
        return on_part_completed(task, false);
    return monster_brain_unit::part_run(task, part);
}

int aqua_female_brain_unit::part_run(base_task& task, const ai_script_part& part)
{
    aqua_female* body = object();
    const bool waiting = part.code == ai::part_wait || part.code == ai::part_wait_random ||
                         part.code == ai::part_wait_for_movement || part.code == ai::part_aqua_female_try_sputum;
    // Runs before the switch, so that any of these waits can be cut short by a spit position. A
    // negative result means nothing ended, and the part runs as usual.
    if (waiting && current_script() == ai::scr_aqua_female_sputum_hide)
        if (const int done = hide_spit_test(task, part); done >= 0)
            return done;
    switch (part.code) {
    case ai::part_wait_for_movement:
        if (current_script() != ai::scr_aqua_monster_hide)
            return spit_approach_run(task, part);
        return part_wait_for_movement_run(task, part);
    case ai::part_big_flinch:
        // The flinch is held for as long as she climbs or the body's climb_crit is set.
        if (climb() || (body && body->climb_crit))
            return 0;
        break;
    // The first two finish in part_start. The try part has no end of its own and leaves only
    // through hide_spit_test above.
    case ai::part_aqua_female_sputum_hold_aloof:
    case ai::part_aqua_female_surface_sputum_prepare:
    case ai::part_aqua_female_try_sputum:
        return 0;
    case ai::part_aqua_monster_wait_in_hide:
        return part_wait_in_hide_run(task);
    case ai::part_target_action: {
        const ai::scripts script = current_script();
        if (script == ai::scr_aqua_female_coast)
            return target_action_run(task, current_action.name);
        if (script == ai::scr_aqua_female_water_sputum || script == ai::scr_aqua_female_surface_sputum ||
            script == ai::scr_aqua_female_wisle)
            return target_action_run(task, part._data_0.string());
        break;
    }
    default:
        break;
    }
    return monster_brain_unit::part_run(task, part);
}
