// The librarian brain's precondition update: the distance band, the gaze,
// the aggression triggers and the animation's walk and sprint modes.
#include "game/monsters/librarian/librarian_brain_unit.h"

#include <cmath>

#include "ai/memory/memory_managers.h"
#include "ai/movement/movement_math.h"
#include "vEdiroz/engine/cengine.h"

namespace {

const str_shared& stand_mode()
{
    static const str_shared name("stand_mode");
    return name;
}

const str_shared& sprinting()
{
    static const str_shared name("sprinting");
    return name;
}

bool in_lost_game_scripts(ai::scripts s)
{
    return s == ai::scr_librarian_lost_game || s == ai::scr_librarian_go_away;
}

} // namespace

// The base update runs first, because the lines after it override its results.
// precond_cannot_attack is set as the default, and update_fight_preconds clears it during an
// attack period. The animation modes come last, since the fight update may have just changed the
// state to Attack.
void librarian_brain_unit::update_preconds(u32 step)
{
    monster_brain_unit::update_preconds(step);
    preconds.set(ai::precond_cannot_attack);
    if (fight_guard())
        update_fight_preconds(step);
    else {
        preconds.reset(ai::precond_in_idle_angry_range);
        preconds.reset(ai::precond_in_idle_angry_cone);
    }
    update_anim_modes();
}

// update_fight_preconds dereferences live_enemy() without a test of its own, so this check must
// hold before it is called.
bool librarian_brain_unit::fight_guard() const
{
    const base_enemy_memory_manager* enemies = memory.enemy();
    const uobject* chosen = enemies ? enemies->enemy.get() : nullptr;
    return memory.complete() && no_combat_mode == 0 && live_enemy() && chosen && chosen->is_alive();
}

bool librarian_brain_unit::in_gaze(const _vec3<float>& eye_to_me, const _vector& view) const
{
    // The dot product of two unit vectors is the cosine of the angle between them, so a higher
    // attack_dot_value narrows the gaze. A value of 0.9 accepts about 26 degrees off the view
    // direction.
    return eye_to_me.x * view.x + eye_to_me.y * view.y + eye_to_me.z * view.z >= attack_dot_value;
}

bool librarian_brain_unit::player_looks(const _vec3<float>& u)
{
    if (!in_gaze(u, engine.frame_view().direction))
        return false;
    // The line of sight is refreshed before precond_have_enemy_los is read. It is reached only
    // after the cheaper gaze test has passed.
    enemy_los_process();
    const uobject* foe = live_enemy();
    return preconds.test(ai::precond_have_enemy_los) || (foe && foe->test_visible(owner(), 200));
}

void librarian_brain_unit::update_fight_preconds(u32 dt)
{
    const u32 now = movement_math::engine_now();
    const _vector m = owner()->center();
    const _vector e = live_enemy()->placed_center();
    const _vec3<float> d = {m.x - e.x, m.y - e.y, m.z - e.z};
    const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const _vec3<float> u = dist > 0 ? _vec3<float>{d.x / dist, d.y / dist, d.z / dist} : _vec3<float>{0, 0, 0};
    const bool restart = can_restart_attack_timer();

    // Because of trunc, any height difference below 1 counts as the same floor, so 0.9 passes and
    // 1.2 does not.
    const bool same_floor = std::fabs(std::trunc(d.y)) <= 0.7f;
    put(ai::precond_librarian_at_the_same_flour, same_floor);
    const float near = float(look_radius_min), far = float(look_radius_max);
    // With look radii of 6 and 12 and an aggression radius of 3, a distance of 8 on the same floor
    // is in the band. A distance of 4 is too near, which also sets must_be_angry, and 2 is
    // neither. Inside the band must_be_angry is left as it was.
    const bool in_band = near <= dist && dist <= far && same_floor;
    const bool too_near = !in_band && dist < near && dist > float(aggression_radius);
    put(ai::precond_in_idle_angry_range, in_band || too_near);
    if (!in_band)
        put(ai::precond_librarian_must_be_angry, too_near);
    if (preconds.test(ai::precond_in_pvs))
        put(ai::precond_in_idle_angry_cone, in_aim_cone(enemy_valid_pos, attack_dot_value));

    const bool accessible = enemy_is_accessible();
    if (accessible) {
        if (preconds.test(ai::precond_in_pvs)) {
            // player_looks() stands first so that its line of sight refresh runs even when the
            // attack timer may not restart.
            if (!player_looks(u) && restart)
                gaze_build_up(dt, now);
        } else if (restart)
            raise_attack(now, not_look_agression_time);
    }

    hurt_build_up(now);

    if (float(aggression_radius) >= dist) {
        preconds.set(ai::precond_librarian_in_aggro_radius);
        // Inside the aggression radius the lost-game scripts start an attack period even when
        // can_restart_attack_timer() said no.
        if (restart)
            raise_attack(now, nearby_attack_agression_time);
        else if (in_lost_game_scripts(running_script())) {
            preconds.reset(ai::precond_librarian_lost_game);
            raise_attack(now, nearby_attack_agression_time);
        }
    } else
        preconds.reset(ai::precond_librarian_in_aggro_radius);

    put(ai::precond_librarian_can_leave_hide_cover,
                    return_if_enemy_on_map && accessible && !preconds.test(ai::precond_enemy_not_on_map));
    put(ai::precond_librarian_lost_game, look_eye_timer != 0 && now >= look_eye_timer);
    // Tested after all the raises above, so a period opened in this update takes effect at once.
    // The early return leaves melee allowed while attacking.
    if (now < can_attack_timer) {
        preconds.reset(ai::precond_cannot_attack);
        state(Attack);
        return;
    }
    const ai::scripts s = running_script();
    if ((s == ai::scr_librarian_hold_aloof || in_lost_game_scripts(s)) && !attack_after_turn)
        preconds.reset(ai::precond_can_melee_attack);
}

// While the player looks away the aggression left keeps what it had at the
// previous update (its end moves on by each update's dt), never above the
// cap; a period that ended more than dt ago starts again at the cap.
void librarian_brain_unit::hurt_build_up(u32 now)
{
    // Heavy damage takes precedence when both damage preconditions are set. News of a grenade
    // counts as light damage.
    if (preconds.test(ai::precond_heavy_damage))
        raise_attack(now, heavy_dmg_agression_time);
    else if (preconds.test(ai::precond_light_damage) || grenade_news())
        raise_attack(now, light_dmg_agression_time);
}

void librarian_brain_unit::gaze_build_up(u32 dt, u32 now)
{
    const u32 t = can_attack_timer, n = not_look_agression_time;
    // A period that ends further ahead than the cap is left alone. Testing t >= n first keeps the
    // unsigned t - n from wrapping.
    if (t >= n && now < t - n)
        return;
    // This relies on unsigned wrap. With n = 5000, dt = 100 and now = 10000, t = 12000 gives 2100,
    // so the end moves on by 100. With t = 9000 the sum wraps to a huge number and is cut to 5000,
    // a fresh full period.
    u32 a = t + dt - now;
    a = a < n ? a : n;
    const u32 end = ai::deadline(now, a);
    if (end > t) {
        can_attack_timer = end;
        raise(look_eye_timer, ai::deadline(now, random_look_timeout()));
    }
}

void librarian_brain_unit::update_anim_modes()
{
    const bool idle_state = librarian_state == Alerted || librarian_state == Angry || librarian_state == Lost_game;
    const bool walk = idle_state && (movement_type == ai::move_stand || movement_type == ai::move_walk_slowly);
    // The mode is sent to the animation only when it changes; walk_mode_on holds the value last
    // sent.
    if (walk != walk_mode_on) {
        walk_mode_on = walk;
        animation.change_global_mode(stand_mode(), walk ? 1.0f : 0.0f);
    }
    if (!sprint_acceleration)
        return;
    const bool sprint = librarian_state == Attack && !preconds.test(ai::precond_in_pvs);
    if (sprint != sprint_mode_on) {
        sprint_mode_on = sprint;
        animation.change_global_mode(sprinting(), sprint ? 1.0f : 0.0f);
    }
}
