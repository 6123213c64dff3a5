/*
 * Keeps the librarian's state, its aggression deadlines and the loading and saving of its tuning.
 * Hits and attack_timer move the end of the aggression period, and attack_timer also switches the
 * state; the methods here change the state through state(), which tells the listeners.
 * switch_librarian_scripts turns that state into a script. Times are whole engine milliseconds
 * inside the brain and seconds in the level data, converted as they are read and written.
 * construct has to run before librarian_task is used, because it fills the task slot.
 */
#include "game/monsters/librarian/librarian_brain_unit.h"

#include <cmath>
#include <memory>
#include <vector>

#include "ai/movement/movement_math.h"
#include "ai/movement/movement_types.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/urandom.h"
#include "game/monsters/librarian/itrigger_librarian_state.h"
#include "game/monsters/librarian/librarian_scripted_task.h"

namespace {

// Indexed by e_librarian_states, so the order must match the values 0 to 5. none is 255 and has no
// entry.
const char* const state_tokens[6] = {"Alerted", "Angry", "Very_angry", "Lost_game", "Attack", "Hiding"};

// Seconds from the level data as whole milliseconds, truncated; what
// cannot be one (negative, not finite, past 32 bits) is held at the range's
// end with a line naming the field.
u32 seconds_to_ms(float seconds, const char* field)
{
    // Worked in double because a float cannot tell 4,294,967,295 from 4,294,967,296, and
    // converting a value outside the range to u32 is undefined. 2.5 s gives 2,500.
    const double ms = double(seconds) * 1000.0;
    if (ms >= 0.0 && ms < 4294967296.0)
        return u32(ms);
    // NaN fails both comparisons above and this one, so it becomes 0, as does a negative time;
    // positive infinity becomes the maximum.
    const u32 held = ms > 0.0 ? 0xFFFFFFFFu : 0u;
    rlog("!G librarian: \"%s\" of %g s is no time, taken as %u ms", field, double(seconds), held);
    return held;
}

float ms_to_seconds(u32 ms)
{
    // A double holds every u32 exactly, so the division is done there and the value is narrowed to
    // float only at the end.
    return float(double(ms) / 1000.0);
}

// A draw of min + (draw mod (max - min)); with bounds that leave no range
// the draw is still taken (the generator's order stays) and gives min.
u32 draw_between(u32 low, u32 high)
{
    const u32 draw = urandom::game.draw();
    // Bounds 2,000 and 5,000 with a draw of 7,500 give 2,000 + 1,500 = 3,500; the upper bound
    // itself is never returned. The test also keeps the modulo from dividing by zero or by a
    // wrapped difference.
    return high > low ? low + draw % (high - low) : low;
}

void warn_bounds(u32 low, u32 high, const char* what)
{
    // The same condition on which draw_between falls back to its minimum, so the line appears for
    // just those bounds.
    if (high <= low)
        rlog("!G librarian: %s range %u..%u ms is empty, its draws give %u ms", what, low, high, low);
}

} // namespace

const char* librarian_brain_unit::state_token(u32 state)
{
    // load_active uses the null answer as its validity test, so a new state needs a token here as
    // well as an enum value.
    return state < 6 ? state_tokens[state] : nullptr;
}

librarian_brain_unit::~librarian_brain_unit() = default;

librarian_scripted_task& librarian_brain_unit::librarian_task() const
{
    // construct put the librarian's task in the slot (it is never replaced).
    return *static_cast<librarian_scripted_task*>(default_task());
}

class scripted_task* librarian_brain_unit::scripted_task()
{
    return &librarian_task();
}

void librarian_brain_unit::construct(uobject* object, ground::holder* holder)
{
    // A task already in the slot is kept. librarian_task casts the slot without a check, so such a
    // task must be a librarian_scripted_task.
    if (!default_task())
        default_task(std::make_unique<librarian_scripted_task>());
    // The default is the cosine of 15 degrees, matching look_eye_fov's initial value; load_dynamic
    // replaces it from the loaded angle.
    attack_dot_value = default_attack_dot;
    look_radius_margin = 0.65f;
    goto_angry_cooldown = 0.1f;
    crit_hide = walk_mode_on = sprint_mode_on = attack_after_turn = scripted_ex = false;
    saved_idle_time = 0;
    state(none);
    monster_brain_unit::construct(object, holder);
}

// ---- the state -----------------------------------------------------------------------------------

void librarian_brain_unit::state(u32 s)
{
    // Lets callers repeat a state freely: attack_timer asks for Attack on each call while a period
    // runs, and the listeners hear it once.
    if (librarian_state == s)
        return;
    // Stored before the telling, so a listener that reads the brain sees the new state.
    librarian_state = s;
    // A listener may leave (or another join) while it is told: tell a copy
    // (a state changes a few times a second at most).
    const std::vector<vs::itrigger_librarian_state*> told(state_listeners.begin(), state_listeners.end());
    // The copy holds plain pointers: a listener removed during the round is still called, so it
    // must stay alive until the round ends.
    for (vs::itrigger_librarian_state* listener : told)
        listener->on_event(e_librarian_states(s));
}

void librarian_brain_unit::add_listener(vs::itrigger_librarian_state* listener)
{
    // Duplicates are not filtered: a listener added twice is told twice, and remove_listener takes
    // out one entry per call.
    if (!state_listeners.push_back(listener))
        rlog("! librarian: no room for another state listener");
}

void librarian_brain_unit::remove_listener(vs::itrigger_librarian_state* listener)
{
    for (u32 i = 0; i < state_listeners.size(); ++i)
        if (state_listeners[i] == listener) {
            state_listeners.erase_fast(i);
            // The erase has changed the vector under the loop, so the walk ends here. An unknown
            // listener simply falls out of the loop.
            return;
        }
}

// ---- the aggression model --------------------------------------------------------------------------

bool librarian_brain_unit::attack_timer(u32 ms, bool force)
{
    const u32 now = movement_math::engine_now();
    // The cap holds for forced calls too. The getter below reads anything that far ahead as no
    // time left.
    ms = ms < max_attack_ms ? ms : max_attack_ms;
    bool result = false;
    if (force || can_restart_attack_timer()) {
        // Cleared first, so an unforced 0 ends the period and returns true while the state and
        // cannot_attack stay as they were.
        can_attack_timer = 0;
        if (ms != 0)
            can_attack_timer = ai::deadline(now, ms);
        else if (force) {
            preconds.set(ai::precond_cannot_attack);
            state(Alerted);
            // Returns before the switch below, so the calm state is the last one the listeners
            // hear from this call.
            return true;
        }
        result = true;
    }
    // Reached after a refused restart as well, so a period already running still puts the
    // librarian in Attack. The bit is cleared before state() so that listeners find it already
    // clear.
    if (now < can_attack_timer) {
        preconds.reset(ai::precond_cannot_attack);
        state(Attack);
    }
    return result;
}

u32 librarian_brain_unit::attack_timer() const
{
    // An expired timer wraps: 900 - 1,000 gives 4,294,967,196, which is over the cap and reads as
    // 0. 1,500 - 1,000 gives 500. An unset timer wraps in the same way for most of the clock's
    // range.
    const u32 left = can_attack_timer - movement_math::engine_now();
    return left < max_attack_ms ? left : 0;
}

bool librarian_brain_unit::can_restart_attack_timer() const
{
    // Checked before the script, so the block holds whatever is running. An unset timer of 0 never
    // blocks.
    if (movement_math::engine_now() < can_not_attack_timer)
        return false;
    // While it hides, returns, leaves or has lost the contest, an ordinary trigger cannot start a
    // new period; only `force` in attack_timer gets past this.
    switch (running_script()) {
    case ai::scr_librarian_return:
    case ai::scr_librarian_hiding:
    case ai::scr_librarian_hiding_shortly:
    case ai::scr_librarian_hide:
    case ai::scr_librarian_go_away:
    case ai::scr_librarian_lost_game:
        return false;
    default:
        return true;
    }
}

void librarian_brain_unit::reset_timers()
{
    const u32 now = movement_math::engine_now();
    // A timer at 8,000 stays there when now is 5,000, while one at 3,000 moves up to 5,000.
    raise(can_attack_timer, now);
    raise(can_not_attack_timer, now);
    // The draw is taken even when the timer already lies later, so every call advances the shared
    // random sequence by one.
    raise(look_eye_timer, ai::deadline(now, random_look_timeout()));
}

ai::scripts librarian_brain_unit::switch_librarian_scripts() const
{
    switch (librarian_state) {
    case Alerted: return ai::scr_librarian_idle_alerted;
    case Angry: return ai::scr_librarian_idle_angry;
    case Very_angry: return ai::scr_librarian_idle_very_angry;
    case Lost_game: return ai::scr_librarian_go_away;
    case Attack: return ai::scr_chase_enemy;
    case Hiding: return ai::scr_librarian_hiding;
    // A newly constructed brain is in none, so this is its script until a state is set.
    case none: return ai::scr_librarian_hold_aloof;
    // librarian_state is a plain u32, so a value outside the enum can reach this.
    default: return ai::scr_none;
    }
}

void librarian_brain_unit::start_target_action(const str_shared& action)
{
    static const str_shared reset("reset");
    // Only an action that is already current goes through "reset"; a different one is requested
    // directly.
    if (current_action.name == action)
        cur_action(reset, 0, 0, 0);
    target_action_request(action, 0, 0);
}

u32 librarian_brain_unit::random_look_timeout() const
{
    // Const for the brain, but it advances the shared generator. Empty bounds were reported at
    // load and give the minimum here.
    return draw_between(look_timeout_min, look_timeout_max);
}

u32 librarian_brain_unit::random_idle_interval() const
{
    return draw_between(angry_idle_interval_min, angry_idle_interval_max);
}

// ---- level data and saves ---------------------------------------------------------------------------

void librarian_brain_unit::load_dynamic(u_archive& in, u16 version)
{
    monster_brain_unit::load_dynamic(in, version);
    // The key is passed twice, to read the field and to name it in the log line for a bad time.
    const auto ms = [&](const char* key) { return seconds_to_ms(in.r_fp32(0, key), key); };
    hit_agression_time = ms("librarian_hit_agression_time");
    light_dmg_agression_time = ms("librarian_light_dmg_agression_time");
    heavy_dmg_agression_time = ms("librarian_heavy_dmg_agression_time");
    nearby_attack_agression_time = ms("librarian_nearby_attack_agression_time");
    not_look_agression_time = ms("librarian_not_look_agression_time");
    aggression_radius = in.r_u32(0, "librarian_aggression_radius");
    attack_after_turn_probability = in.r_fp32(0, "librarian_attack_after_turn_probability");
    sprint_acceleration = in.r_bool(0, "librarian_sprint_acceleration");
    look_around_probability = in.r_fp32(0, "librarian_look_around_probability");
    look_timeout_min = ms("librarian_look_timeout_min");
    look_timeout_max = ms("librarian_look_timeout_max");
    look_radius_min = in.r_u32(0, "librarian_look_radius_min");
    look_radius_max = in.r_u32(0, "librarian_look_radius_max");
    crit_hide_probability = in.r_fp32(0, "librarian_crit_hide_probability");
    angry_idle_interval_min = ms("librarian_angry_idle_interval_min");
    angry_idle_interval_max = ms("librarian_angry_idle_interval_max");
    look_eye_fov = in.r_u32(0, "librarian_look_eye_fov");
    // Must follow the read of look_eye_fov. A wider angle lowers the threshold: 60 degrees gives
    // 0.5, against about 0.966 for 15.
    attack_dot_value = std::cos(float(look_eye_fov) * 3.1415927f / 180.0f);
    hide_instead_escape = in.r_bool(0, "librarian_hide_instead_escape");
    wait_in_hide_time = ms("librarian_wait_in_hide_time");
    return_if_enemy_on_map = in.r_bool(0, "librarian_return_if_enemy_on_map");
    // Only reports, once both bounds are read; the values stay as loaded and draw_between copes
    // with them.
    warn_bounds(look_timeout_min, look_timeout_max, "the eye-contact");
    warn_bounds(angry_idle_interval_min, angry_idle_interval_max, "the idle display");
}

void librarian_brain_unit::save_dynamic(u_archive& out)
{
    monster_brain_unit::save_dynamic(out);
    // Writes the seconds that load_dynamic expects under the same keys. A new time field has to be
    // added to both methods, or it will not survive a save.
    const auto seconds = [&](const char* key, u32 v) { out.w_fp32(0, key, "fp32", ms_to_seconds(v)); };
    seconds("librarian_hit_agression_time", hit_agression_time);
    seconds("librarian_light_dmg_agression_time", light_dmg_agression_time);
    seconds("librarian_heavy_dmg_agression_time", heavy_dmg_agression_time);
    seconds("librarian_nearby_attack_agression_time", nearby_attack_agression_time);
    seconds("librarian_not_look_agression_time", not_look_agression_time);
    out.w_u32(0, "librarian_aggression_radius", "u32", aggression_radius);
    out.w_fp32(0, "librarian_attack_after_turn_probability", "fp32", attack_after_turn_probability);
    out.w_bool(0, "librarian_sprint_acceleration", "bool", sprint_acceleration);
    out.w_fp32(0, "librarian_look_around_probability", "fp32", look_around_probability);
    seconds("librarian_look_timeout_min", look_timeout_min);
    seconds("librarian_look_timeout_max", look_timeout_max);
    out.w_u32(0, "librarian_look_radius_min", "u32", look_radius_min);
    out.w_u32(0, "librarian_look_radius_max", "u32", look_radius_max);
    out.w_fp32(0, "librarian_crit_hide_probability", "fp32", crit_hide_probability);
    seconds("librarian_angry_idle_interval_min", angry_idle_interval_min);
    seconds("librarian_angry_idle_interval_max", angry_idle_interval_max);
    // Only the angle is stored; attack_dot_value is worked out from it again on load.
    out.w_u32(0, "librarian_look_eye_fov", "u32", look_eye_fov);
    out.w_bool(0, "librarian_hide_instead_escape", "bool", hide_instead_escape);
    seconds("librarian_wait_in_hide_time", wait_in_hide_time);
    out.w_bool(0, "librarian_return_if_enemy_on_map", "bool", return_if_enemy_on_map);
}

void librarian_brain_unit::load_active(u_archive& in, u16 version)
{
    monster_brain_unit::load_active(in, version);
    // One reading of the clock serves all three timers, so their distances from each other are
    // kept.
    const u32 now = movement_math::engine_now();
    load_timer(in, "_can_attack_timer", now, can_attack_timer);
    load_timer(in, "_look_eye_timer", now, look_eye_timer);
    load_timer(in, "_can_not_attack_timer", now, can_not_attack_timer);
    const u8 saved = in.r_u8(0, "_librarian_state");
    // none is tested on its own because it is a legal saved value without a token.
    if (saved != none && !state_token(saved)) {
        rlog("! librarian: saved state %u is none of the six, loaded as none", saved);
        state(none);
        return;
    }
    // Goes through state(), so listeners that have already joined hear the loaded state if it
    // differs from the current one.
    state(saved);
}

void librarian_brain_unit::save_active(u_archive& out)
{
    monster_brain_unit::save_active(out);
    const u32 now = movement_math::engine_now();
    save_timer(out, "_can_attack_timer", can_attack_timer, now);
    save_timer(out, "_look_eye_timer", look_eye_timer, now);
    save_timer(out, "_can_not_attack_timer", can_not_attack_timer, now);
    // The enum's values, none at 255 included, fit the byte unchanged.
    out.w_u8(0, "_librarian_state", "u8", u8(librarian_state));
}

// ---- overrides -----------------------------------------------------------------------------------

void librarian_brain_unit::on_hit(const hit_info& h)
{
    // A time of 0 in the level data switches this trigger off. raise_attack moves the deadline
    // only, never to an earlier time, and leaves the state alone; it runs before the base
    // reaction, which therefore meets the new deadline.
    if (hit_agression_time != 0)
        raise_attack(movement_math::engine_now(), hit_agression_time);
    monster_brain_unit::on_hit(h);
}

float librarian_brain_unit::movement_type_speed(u32 type, int arg) const
{
    const bool fast = type == ai::move_run || type == ai::move_sprint;
    // The faster speeds need all three: the level's switch on, the in_pvs bit clear and a run or
    // sprint. Anything else gets the monster's own speed.
    if (!sprint_acceleration || preconds.test(ai::precond_in_pvs) || !fast)
        return monster_brain_unit::movement_type_speed(type, arg);
    // Sprint becomes a fixed 9.0; run asks the base with argument 1 in place of the caller's.
    return type == ai::move_sprint ? 9.0f : monster_brain_unit::movement_type_speed(ai::move_run, 1);
}

int librarian_brain_unit::override_move_facing(ai_local_movement_goal& goal, float dt)
{
    // Set before the base call, which must see the bit. The goal is the caller's object, so the
    // bit is still there afterwards unless the base clears it.
    goal.flags |= 4u;
    return monster_brain_unit::override_move_facing(goal, dt);
}
