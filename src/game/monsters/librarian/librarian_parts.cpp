// The librarian brain's script parts: the idle displays, the turn on the
// spot before it walks away, the slow walks of the staring contest, the
// hiding wait and the state's own script switch.
#include "game/monsters/librarian/librarian_brain_unit.h"

#include <cmath>

#include "ai/movement/movement_math.h"
#include "ai/movement/movement_types.h"
#include "ai/scripts/ai_script.h"
#include "core/math/urandom.h"

namespace {

// The action names are built once, when action_names() first runs, and then shared by reference,
// so starting a display builds no new string.
struct names {
    str_shared special_attack{"special_attack"};
    str_shared alerted{"special_attack_alerted"};
    str_shared angry{"special_attack_angry"};
    str_shared goto_angry{"special_attack_goto_angry"};
    str_shared approach{"special_attack_approach"};
    str_shared hiding{"special_attack_hiding"};
    str_shared back_right{"special_attack_goto_free_back_right"};
    str_shared back_left{"special_attack_goto_free_back_left"};
    str_shared right{"special_attack_goto_free_right"};
    str_shared left{"special_attack_goto_free_left"};
    str_shared look_over{"look_over"};
};

const names& action_names()
{
    static const names n;
    return n;
}

// Divides by 32767, so a draw of 16384 gives about 0.5 and a draw of 32767 gives exactly 1.
float r01()
{
    return float(urandom::game.draw()) / 32767.0f;
}

// The display a running idle part restarts in `script`.
const str_shared& display_of(ai::scripts script)
{
    const names& n = action_names();
    if (script == ai::scr_librarian_idle_very_angry)
        return n.angry;
    return script == ai::scr_librarian_idle_alerted ? n.alerted : n.special_attack;
}

constexpr u32 go_away_look_ms = 2500;

} // namespace

void librarian_brain_unit::global_mode(const char* name, float value)
{
    animation.change_global_mode(str_shared(name), value);
}

// Picks how long the next idle display lasts from what an interrupted one left in saved_idle_time.
// A remainder of 1800 ms is resumed as 1800, and 0 means nothing is pending and draws a fresh
// interval. A remainder from 1 to 1000 ms gives 0, which lets start_idle_display complete the part
// at once.
u32 librarian_brain_unit::idle_interval()
{
    if (saved_idle_time > 1000)
        return saved_idle_time;
    return saved_idle_time == 0 ? random_idle_interval() : 0;
}

// ---- the starts ----------------------------------------------------------------------------------

int librarian_brain_unit::part_start(base_task& task, const ai_script_part& part)
{
    const ai::scripts script = running_script();
    const u32 now = movement_math::engine_now();
    switch (part.code) {
    case ai::part_run_path: {
        // Sprinting needs all three: the chase script, a nonzero sprint_acceleration and an enemy
        // view that does not include the librarian (precond_in_pvs clear). Otherwise it runs. The
        // part completes as soon as the move is requested and does not wait for arrival.
        const bool sprint = script == ai::scr_librarian_chase_enemy && sprint_acceleration &&
                            !preconds.test(ai::precond_in_pvs);
        move_path(sprint ? ai::move_sprint : ai::move_run);
        return on_part_completed(task, false);
    }
    case ai::part_walk_path_slowly:
        move_path(ai::move_walk_slowly);
        if (script != ai::scr_librarian_go_away)
            return on_part_completed(task, false);
        // In the go-away script the part stays open for go_away_look_ms, with the look_over mode
        // at 0.5 or 0 by chance. part_run puts the mode back to 0 when part_timer is reached.
        global_mode(action_names().look_over.c_str(), look_around_probability > r01() ? 0.5f : 0.0f);
        uprise_priority_ai(go_away_look_ms);
        part_timer = ai::deadline(now, go_away_look_ms);
        return 0;
    case ai::part_slowly_walk_path_for_meters:
        // This compares the numeric order of the states, so reordering the enumerators changes
        // which states fall back to Alerted here.
        if (script == ai::scr_librarian_hold_aloof && librarian_state >= Lost_game)
            state(Alerted);
        move_path(ai::move_walk_slowly);
        return 0;
    case ai::part_face_path:
        return start_face_path(task);
    case ai::part_special_attack:
        return start_idle_display(task, script);
    case ai::part_wait_indefinite:
        if (script != ai::scr_librarian_hiding) {
            monster_brain_unit::part_start(task, part);
            return 0;
        }
        start_target_action(action_names().hiding);
        state(Hiding);
        // A wait_in_hide_time of 0 means no time limit. part_timer is then left untouched, and
        // part_run tests the same field before it reads the timer.
        if (wait_in_hide_time != 0) {
            uprise_priority_ai(wait_in_hide_time);
            part_timer = ai::deadline(now, wait_in_hide_time);
        }
        return 0;
    case ai::part_librarian_set_scr:
        return start_set_scr(task, part, script);
    default:
        return monster_brain_unit::part_start(task, part);
    }
}

// Starts the display that fits the script and sets librarian_state to match. The lost-game branch
// returns early: it draws attack_after_turn, which update_fight_preconds later reads to decide on
// melee, and completes without setting an interval or part_timer.
int librarian_brain_unit::start_idle_display(base_task& task, ai::scripts script)
{
    const names& n = action_names();
    const u32 now = movement_math::engine_now();
    u32 interval = 0;
    // The two entry actions, goto_angry and approach, keep interval at 0. Without this flag the
    // zero interval would complete the part right here; with it, run_idle_display ends the part
    // once part_run_attack() returns true.
    bool may_complete = true;
    if (script == ai::scr_librarian_lost_game) {
        attack_after_turn = attack_after_turn_probability > r01();
        state(Lost_game);
        return on_part_completed(task, false);
    }
    if (script == ai::scr_librarian_idle_very_angry) {
        // This reads the state left by the previous display, so state(Very_angry) has to come
        // after the whole chain. Set earlier, it would hide the step up from Angry and goto_angry
        // would not play.
        if (librarian_state == Angry) {
            start_target_action(n.goto_angry);
            raise(look_eye_timer, ai::deadline(now, random_look_timeout()));
            // The cooldown is in seconds and the timers are in milliseconds: 2.5 becomes 2500.
            raise(can_not_attack_timer, ai::deadline(now, u32(goto_angry_cooldown * 1000.0f)));
            may_complete = false;
        } else if (preconds.test(ai::precond_librarian_must_be_angry)) {
            start_target_action(n.approach);
            may_complete = false;
        } else {
            start_target_action(n.angry);
            interval = idle_interval();
        }
        state(Very_angry);
    } else if (script == ai::scr_librarian_idle_alerted) {
        start_target_action(n.alerted);
        state(Alerted);
        interval = idle_interval();
    } else {
        start_target_action(n.special_attack);
        state(Angry);
        interval = idle_interval();
    }
    uprise_priority_ai(interval);
    part_timer = ai::deadline(now, interval);
    if (may_complete && interval == 0)
        return on_part_completed(task, false);
    return 0;
}

// Chooses a turn on the spot from the angle between the body's forward axis and the direction to
// the second-to-last waypoint. The part completes at once if there is no such waypoint or the path
// already lies ahead; otherwise part_run waits for the turn action to finish.
int librarian_brain_unit::start_face_path(base_task& task)
{
    const auto& points = animation.path_manager.waypoints;
    const uobject* self = owner();
    // size() is unsigned, so with fewer than two points size() - 2 would wrap round and index far
    // outside the array.
    if (points.size() < 2 || !self) {
        attack_after_turn = false;
        return on_part_completed(task, false);
    }
    const _vector& p = points[points.size() - 2].pos;
    const _vector& b = self->xform.c;
    // The height difference is dropped, so a slope in the path does not affect the choice of turn.
    // A zero length gives a zero vector instead of a division by zero.
    _vec3<float> h = {p.x - b.x, 0, p.z - b.z};
    const float len = std::sqrt(h.x * h.x + h.z * h.z);
    h = len > 0 ? _vec3<float>{h.x / len, 0, h.z / len} : _vec3<float>{0, 0, 0};
    const _vector& f = self->xform.k;
    const float c = f.x * h.x + f.y * h.y + f.z * h.z;
    // c is the cosine of the angle and the sign of s gives the side. Facing +z with the path
    // towards +x gives c = 0 and s = -1, a right turn. A direction of (0.6, 0, -0.8) gives c =
    // -0.8 and s = -0.6, so back_right. The limit 0.7071 is the cosine of 45 degrees: less than
    // that off needs no turn, and more than 135 counts as behind.
    const float s = h.z * f.x - h.x * f.z;
    if (c > 0.70710677f)
        return on_part_completed(task, false);
    const names& n = action_names();
    const bool behind = c < -0.70710677f;
    if (s < 0)
        start_target_action(behind ? n.back_right : n.right);
    else if (s > 0)
        start_target_action(behind ? n.back_left : n.left);
    turn_wait = 1;
    return 0;
}

int librarian_brain_unit::start_set_scr(base_task& task, const ai_script_part& part, ai::scripts script)
{
    u32 id = part._data_0.as_u32();
    // In these two scripts the brain's state decides the next script and overrides the id stored
    // in the part. The stored id remains the fallback when switch_librarian_scripts() has no
    // answer (scr_none).
    if (script == ai::scr_librarian_hold_aloof || script == ai::scr_librarian_idle_angry_face_enemy) {
        const ai::scripts by_state = switch_librarian_scripts();
        if (by_state != ai::scr_none)
            id = by_state;
    }
    return chain_part_start(task, ai::part_set_scr, id, str_shared());
}

// ---- the runs ------------------------------------------------------------------------------------

int librarian_brain_unit::part_run(base_task& task, const ai_script_part& part)
{
    const ai::scripts script = running_script();
    const u32 now = movement_math::engine_now();
    switch (part.code) {
    case ai::part_walk_path_slowly:
        if (script != ai::scr_librarian_go_away)
            return monster_brain_unit::part_run(task, part);
        if (now < part_timer)
            return 0;
        global_mode(action_names().look_over.c_str(), 0.0f);
        return on_part_completed(task, false);
    case ai::part_slowly_walk_path_for_meters:
        return run_walk_for_meters(task, part);
    case ai::part_big_flinch:
        // Drawn again on each run of the flinch, so the latest draw stands. select_in_danger reads
        // the flag before its other tests and turns it into an escape.
        crit_hide = crit_hide_probability >= r01();
        return monster_brain_unit::part_run(task, part);
    case ai::part_face_path:
        if (!is_action_finished(target_action))
            return 0;
        turn_wait = 0;
        return on_part_completed(task, false);
    case ai::part_special_attack:
        return run_idle_display(task, script);
    case ai::part_wait_indefinite:
        if (script != ai::scr_librarian_hiding)
            return monster_brain_unit::part_run(task, part);
        if (wait_in_hide_time != 0 && now >= part_timer)
            return on_part_completed(task, false);
        start_target_action(action_names().hiding);
        return 0;
    default:
        return monster_brain_unit::part_run(task, part);
    }
}

// The part's own data is not used. The walk ends when the enemy is within the look radius, not
// after a given distance. A chained movement wait runs first, and when it returns nonzero the
// enemy and radius checks are skipped for this update.
int librarian_brain_unit::run_walk_for_meters(base_task& task, const ai_script_part& part)
{
    (void)part;
    ai_script_part wait;
    wait.code = ai::part_wait_for_movement;
    wait._data_0 = uskeleton::variant::uint32(0);
    if (chain_part_run(task, wait))
        return 0;
    if (!live_enemy())
        return on_part_failed(task, "no enemy - no walk!");
    return in_look_radius(0.5f) ? on_part_completed(task, false) : 0;
}

int librarian_brain_unit::run_idle_display(base_task& task, ai::scripts script)
{
    // While the attack action is still busy the timer is not looked at, so a deadline that passes
    // in the middle of an action does not cut it short.
    if (!part_run_attack())
        return 0;
    const u32 now = movement_math::engine_now();
    if (now >= part_timer) {
        saved_idle_time = 0;
        if (script == ai::scr_librarian_lost_game)
            attack_after_turn = false;
        return on_part_completed(task, false);
    }
    // Keeps the time left in case the part is interrupted: with part_timer at 10000 and now at
    // 7400, 2600 is saved and idle_interval() resumes it. The subtraction cannot wrap, because now
    // >= part_timer has already returned.
    saved_idle_time = script == ai::scr_librarian_lost_game ? 0 : part_timer - now;
    start_target_action(display_of(script));
    return 0;
}

bool librarian_brain_unit::in_look_radius(float h) const
{
    const uobject* foe = live_enemy();
    const uobject* self = owner();
    if (!foe || !self)
        return false;
    const _vector m = self->center(), e = foe->placed_center();
    const float dx = m.x - e.x, dy = m.y - e.y, dz = m.z - e.z;
    const float reach = float(look_radius_min) + look_radius_margin;
    // trunc drops the fraction before the comparison, so h = 0.5 accepts a height difference of
    // 0.9 (truncated to 0) and rejects 1.0. The distance is compared squared, which saves a square
    // root.
    return std::fabs(std::trunc(dy)) <= h && reach * reach >= dx * dx + dy * dy + dz * dz;
}
