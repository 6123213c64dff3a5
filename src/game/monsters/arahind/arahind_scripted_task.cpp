/*
 * Runs the arahind's reaction to light as a state machine. Updates raise or drop the state number
 * and set a change flag; while the flag stands, script choice gives the change-state script, whose
 * parts enter the current state or leave the previous one. Leaving clears the flag, so the state's
 * own script can be chosen. The setters for weak and lying tell listeners only when the value
 * changes. Deactivation clears the state, its timer and both of those flags, but keeps the fake
 * light.
 */
#include "game/monsters/arahind/arahind_scripted_task.h"

#include <cmath>

#include "ai/scripts/ai_script.h"
#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "game/monsters/arahind/arahind.h"
#include "game/monsters/arahind/arahind_brain_unit.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace {

u32 clock_ms()
{
    return engine.timing().engine_time();
}

// The cover's first second it runs at the faster gait.
constexpr u32 cover_dash_ms = 1000;
// These are the numbers state_script switches on and timeout_of indexes with, so renumbering a
// state means changing all three together.
constexpr u8 cover_state = 2, lying_state = 3, dying_state = 4;

} // namespace

u32 arahind_scripted_task::timer_after(u32 now, u32 ms, float coef)
{
    // Doubles hold every u32 exactly, so the sum cannot wrap before it is compared with the limit.
    // For now 5000, ms 3000 and coefficient 0.5 the span is 1500 and the result 6500.
    const double span = std::floor(double(ms) * double(coef));
    // A negative coefficient (or NaN) ends the state now; a huge one holds
    // it to the clock's end rather than wrapping past it.
    if (!(span > 0))
        return now;
    const double end = double(now) + span;
    return end >= double(timer_past) ? timer_past : u32(end);
}

ai::scripts arahind_scripted_task::state_script(u8 light_state)
{
    switch (light_state) {
    case 1:
        return ai::scr_arahind_light_blinded;
    case 2:
        return ai::scr_arahind_light_cover;
    case 3:
        return ai::scr_arahind_light_crit;
    case 4:
        return ai::scr_arahind_die;
    case 5:
        return ai::scr_arahind_standup;
    default:
        return ai::scr_idle_stand;
    }
}

arahind* arahind_scripted_task::body() const
{
    uobject* owner = object();
    return owner ? owner->dcast_arahind() : nullptr;
}

arahind_brain_unit* arahind_scripted_task::arahind_brains() const
{
    monster_brain_unit* brain = brains();
    return brain ? brain->is_arahind_brain_unit() : nullptr;
}

u32 arahind_scripted_task::timeout_of(u8 light_state) const
{
    const arahind* self = body();
    const arahind::static_params* record = self ? self->arahind_params() : nullptr;
    // A missing body or record, or a state beyond the table, gives 0: the timer then equals the
    // current time and the state may advance at the next lit update.
    return record && light_state < arahind::light_states ? record->intensity_timeouts[light_state] : 0;
}

int arahind_scripted_task::can_be_active(int controlled, int dead) const
{
    return controlled == 0 && dead == 0 && state != 0;
}

bool arahind_scripted_task::is_lighting() const
{
    if (fake_lighting)
        return true;
    const monster_brain_unit* brain = brains();
    return brain && g_level && g_level->player() && brain->preconds.test(ai::precond_illuminated);
}

void arahind_scripted_task::update_task_preconds(u32 delta)
{
    (void)delta;
    monster_brain_unit* brain = brains();
    const arahind* self = body();
    // A pending change blocks further steps, so state_prev still names the state being left when
    // the change-state script's parts run.
    if (!brain || !self || !self->is_alive() || brain->preconds.test(ai::precond_arahind_state_changed))
        return;
    const u8 before = state;
    const u32 now = clock_ms();
    if (is_lighting()) {
        if (now < state_timer)
            return;
        // From state 0 with timer 0 the first lit update goes straight to 1. If that happens at
        // 10000 with a timeout of 2000 and factor 1, the timer is 12000 and state 2 comes at the
        // first update from then on. At the top state the timer is set anew, but no change is
        // flagged.
        state = state < top_state ? u8(state + 1) : top_state;
        state_timer = timer_after(now, timeout_of(state), lighting_factor());
    } else {
        // Losing the light does not wait for the timer: a lying body goes to the stand-up state,
        // any other to 0.
        state = lay ? top_state : 0;
        state_timer = 0;
    }
    if (state != before) {
        state_prev = before;
        brain->preconds.set(ai::precond_arahind_state_changed);
    }
}

void arahind_scripted_task::preserve_preconds(const ai::preconds& old, ai::preconds& kept) const
{
    monster_scripted_task::preserve_preconds(old, kept);
    // The flag must outlive a change of precondition sets, since script choice and the update's
    // early return both depend on it until it is reset.
    if (old.test(ai::precond_arahind_state_changed))
        kept.set(ai::precond_arahind_state_changed);
}

ai::scripts arahind_scripted_task::select_script()
{
    const monster_brain_unit* brain = brains();
    if (brain && brain->preconds.test(ai::precond_arahind_state_changed))
        return ai::scr_arahind_change_state;
    return state_script(state);
}

int arahind_scripted_task::part_start(const ai_script_part& part)
{
    if (part.code == ai::part_arahind_die)
        return die_of_the_light();
    if (part.code != ai::part_arahind_change_state)
        return monster_scripted_task::part_start(part);
    monster_brain_unit* brain = brains();
    // Both numbers also come from saves, so values beyond the top state are refused here and the
    // part is not completed.
    if (!brain || state > top_state || state_prev > top_state)
        return 0;
    if (part._data_0.as_u32() != 0)
        enter_state();
    else
        leave_previous_state();
    return brain->on_part_completed(*this, false);
}

hit_info arahind_scripted_task::light_death_hit()
{
    static const u16 up = compression::compress::normal(_vec3<float>{0, 1, 0});
    hit_info h;
    if (g_level && g_level->player())
        h.initiator = gtl::weak_ptr<uobject>(g_level->player());
    h.power = light_death_power;
    h.impulse = light_death_power;
    h.type = light_death_hit_type;
    h.direction = h.second_direction = up;
    // Its own hit: no hit mark for the player it names.
    h.flags = hit_info::no_hitmark;
    return h;
}

int arahind_scripted_task::die_of_the_light()
{
    monster_brain_unit* brain = brains();
    if (!brain)
        return 0;
    if (arahind* self = body()) {
        hit_info h = light_death_hit();
        (void)self->hit(h);
    }
    return brain->on_part_completed(*this, false);
}

void arahind_scripted_task::enter_state()
{
    if (state == lying_state) {
        set_lay(true);
    } else if (state == top_state) {
        // Standing up ends the cycle. With lay cleared, an unlit update settles at 0 instead of
        // asking for the stand-up state again, and state 0 makes the task ineligible.
        set_lay(false);
        state = 0;
        state_prev = top_state;
    }
}

void arahind_scripted_task::leave_previous_state()
{
    // Only leaving the lying state decides weakness: 3 to 4 turns it on, 3 to 5 turns it off.
    if (state_prev == lying_state)
        set_weak(state == dying_state);
    if (monster_brain_unit* brain = brains())
        brain->preconds.reset(ai::precond_arahind_state_changed);
}

void arahind_scripted_task::on_deactivate(int reason)
{
    monster_scripted_task::on_deactivate(reason);
    // Runs after the base so that a later activation starts from state 0 with no change pending. A
    // fake light left on makes the climb begin again at 1.
    clear_data();
}

bool arahind_scripted_task::entering_hide_cover() const
{
    const ai_script* current = script();
    const ai_script_part* part = current_part();
    return current && current->_id == ai::scr_arahind_light_cover && part &&
           part->code == ai::part_arahind_change_state && part->_data_0.as_u32() == cover_state;
}

void arahind_scripted_task::clear_data()
{
    set_weak(false);
    set_lay(false);
    state = state_prev = 0;
    state_timer = 0;
    if (monster_brain_unit* brain = brains())
        brain->preconds.reset(ai::precond_arahind_state_changed);
}

void arahind_scripted_task::set_weak(bool w)
{
    arahind* self = body();
    // The flag is written after the call, so a listener that reads it still sees the old value.
    // Without a body it changes silently.
    if (w != weak && self)
        self->tell(w ? &arahind_listener::weak_beg : &arahind_listener::weak_end);
    weak = w;
}

void arahind_scripted_task::set_lay(bool l)
{
    if (l != lay) {
        if (l) {
            if (arahind_brain_unit* brain = arahind_brains())
                brain->lay_beg();
        } else if (arahind* self = body()) {
            self->tell(&arahind_listener::lay_end);
        }
    }
    lay = l;
}

void arahind_scripted_task::set_fake_lighting(bool on, float coef)
{
    // The running timer is not touched: a new coefficient counts from the next state's timeout.
    // Listeners are told on each call, even when the light already had this value.
    fake_lighting = on;
    fake_lighting_coef = coef;
    arahind* self = body();
    if (!self)
        return;
    self->tell(on ? &arahind_listener::light_beg : &arahind_listener::light_end, 0);
    self->lit = on;
    self->fake_lit = false;
}

void arahind_scripted_task::vs_weak()
{
    state = dying_state;
    // Naming lying as the previous state keeps weak on if a pending change is then left, as
    // leave_previous_state sets it from the current state being 4.
    state_prev = lying_state;
    state_timer = timer_after(clock_ms(), timeout_of(dying_state), lighting_factor());
    set_weak(true);
}

void arahind_scripted_task::vs_lay(u32 ms)
{
    state = lying_state;
    // The timer holds the state only under light; with lay set, an unlit update moves on to
    // standing up.
    state_timer = timer_after(clock_ms(), ms, lighting_factor());
    set_lay(true);
}

float arahind_scripted_task::max_movement_speed() const
{
    const ai_script* current = script();
    const monster_brain_unit* brain = brains();
    if (!brain || !current || current->_id != ai::scr_arahind_light_cover)
        return 1000.0f;
    // The state began its timeout before its timer's end.
    const u32 began = state_timer - timeout_of(cover_state);
    const bool dashing = clock_ms() < began + cover_dash_ms;
    return brain->anim_state_speed(dashing ? 2 : 1, 0);
}

void arahind_scripted_task::load_active(u_archive& in, uobject* owner, u16 version)
{
    monster_scripted_task::load_active(in, owner, version);
    const u32 left = in.r_u32(0, "_state_timer");
    state_timer = left == 0 || left == timer_past ? left : timer_after(clock_ms(), left, 1.0f);
    state = in.r_u8(0, "_state");
    state_prev = in.r_u8(0, "_state_prev");
    // The flags are assigned directly, not through the setters, so loading tells no listener that
    // weakness or lying began.
    weak = in.r_bool(0, "_weak");
    lay = in.r_bool(0, "_lay");
    fake_lighting = in.r_bool(0, "_fake_lighting");
    fake_lighting_coef = in.r_fp32(0, "_fake_lighting_coef");
}

void arahind_scripted_task::save_active(u_archive& out, uobject* owner)
{
    monster_scripted_task::save_active(out, owner);
    const u32 now = clock_ms();
    // A running timer is stored as time left, because the engine clock differs at load. A timer of
    // 12500 saved at 10000 writes 2500; loaded at 400 it becomes 2900, with factor 1 since the
    // coefficient is already in it.
    const u32 left = state_timer == 0 ? 0 : state_timer > now ? state_timer - now : timer_past;
    out.w_u32(0, "_state_timer", "u32", left);
    out.w_u8(0, "_state", "u8", state);
    out.w_u8(0, "_state_prev", "u8", state_prev);
    out.w_bool(0, "_weak", "bool", weak);
    out.w_bool(0, "_lay", "bool", lay);
    out.w_bool(0, "_fake_lighting", "bool", fake_lighting);
    out.w_fp32(0, "_fake_lighting_coef", "fp32", fake_lighting_coef);
}
