// The pneumatic weapon's pressure and pump: the pressure step, shots and
// dry shots, the input actions, the pump's states, showing and hiding,
// and its level and saved data.

#include "game/weapons/pneumatic/weapon_pneumo.h"

#include <cmath>
#include <iterator>

#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton.h"
#include "core/archive/serializable_callback.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"

namespace {

using namespace pneumo_data;

// A target that is no pneumatic weapon (a damaged save) is not called.
void delay_pump_call(void* target)
{
    // The callback hands over a bare pointer that delay_pump_callback made from a uobject, so it
    // has to be read back as a uobject first and only then narrowed step by step to the pneumatic
    // weapon.
    if (weapon_magazined* gun = static_cast<uobject*>(target)->dcast_weapon_magazined())
        if (weapon_pneumo* pneumo = gun->dcast_weapon_pneumo())
            pneumo->on_delay_pump();
}

// The constant exists for its initializer: running it before main registers the name
// "weapon_pneumo:on_delay_pump" with its function.
const bool s_pneumo_registered = [] {
    serializable_calltarget_registry_instance().append(weapon_pneumo::call_targets[0], &delay_pump_call,
                                                       serializable_callback::kind_object);
    return true;
}();

// A pressure from a level or a save; one that is not finite would make
// every shot's factor NaN, so it reads as empty.
float read_pressure(u_archive& in, const char* key)
{
    const float value = in.r_fp32(0, key);
    if (std::isfinite(value))
        return value;
    rlog("!G pneumo: \"%s\" is not a number, read as 0", key);
    return 0;
}

// Adding and removing the pump timer both build their callback here. The object, mark and function
// must stay the same in each, since a removal passes a freshly built callback rather than a stored
// handle.
serializable_callback delay_pump_callback(weapon_pneumo* gun)
{
    return serializable_callback(static_cast<uobject*>(gun), serializable_callback::mark_object, &delay_pump_call);
}

} // namespace

// ---- the view model ----------------------------------------------------------------------------

void weapon_pneumo_hud_item::play_pump_track(const str_shared& track)
{
    (void)play_camera_track(*this, track, true, cweapon_magazined_hud_item::group_reload, 0, -1, -1);
}

void weapon_pneumo_hud_item::bind_channels()
{
    // Each missing link leaves the next pointer null, so a view model without a sequence player
    // unbinds the channels. Rebinding only on a changed player keeps the channels already added
    // when this is called again.
    uskeleton::skeleton* skeleton = hud_model ? hud_model->control() : nullptr;
    animated_control* player = skeleton ? skeleton->is_animated() : nullptr;
    uskeleton::skeleton_adv* sequences = player ? player->try_skeleton_adv() : nullptr;
    if (channels.player() != sequences)
        channels.on_skeleton_adv(sequences, sequences ? skeleton : nullptr);
}

s32 weapon_pneumo_hud_item::add_motion_channel(const char* name, int auto_fade, int autoplay)
{
    // Binding comes before the search because find_seq looks through the player the channels are
    // bound to, and the view model may have changed since the last call.
    bind_channels();
    const int seq = channels.find_seq(str_shared(name));
    if (seq < 0)
        return -1;
    return channels.add_channel(u32(seq), auto_fade, autoplay, 0xFFFFFFFF, serializable_callback());
}

void weapon_pneumo_hud_item::remove_motion_channel(s32& channel)
{
    if (channel >= 0)
        channels.remove_channel(u32(channel), instant_fade);
    channel = -1;
}

// ---- queries -----------------------------------------------------------------------------------

bool weapon_pneumo::in_pump_state() const
{
    return is_pump_state(current_state());
}

weapon_pneumo_hud_item* weapon_pneumo::pneumo_view() const
{
    cweapon_magazined_hud_item* view = firearm_view();
    return view ? static_cast<weapon_hud_item*>(view)->dcast_pneumo_hud_item() : nullptr;
}

float weapon_pneumo::pump_speed() const
{
    const cweapon_magazined_hud_item* view = firearm_view();
    return view ? view->force_anim_speed() : 1.0f;
}

bool weapon_pneumo::can_pump() const
{
    // This asks whether the pump can come up right now, from the current state. can_pumping_target
    // asks whether a request may be taken, which is also allowed while aiming; update_fsm then
    // leaves the aim first.
    return (in(e_idle) || in(e_friend_idle)) && below_max();
}

bool weapon_pneumo::can_pumping_target() const
{
    const u8 s = current_state();
    // The range is 67 to 71, wider than is_pump_state's 67 to 69: a request is also refused while
    // the pump goes away and during the pause after it.
    return below_max() && !(s >= pump_in_state && s <= pump_delay_state);
}

bool weapon_pneumo::sp_can_switch_fire() const
{
    return !in_pump_state();
}

bool weapon_pneumo::need_crosshair() const
{
    return weapon_magazined::need_crosshair() && !in_pump_state();
}

bool weapon_pneumo::allow_sprint() const
{
    return weapon::allow_sprint() && !in_pump_state();
}

bool weapon_pneumo::sp_can_fire() const
{
    if (ammo_loaded() == 0 || in(e_friend_idle) || in(e_face_palm_lighter) || !lh_can_fire())
        return false;
    return pressure > pressure_shot_drop() && !in(pump_delay_state);
}

u32 weapon_pneumo::get_shot_sound() const
{
    // The choice depends on the pressure at the moment of the call, so it must be asked before the
    // shot's drop is spent.
    return pressure > pneumo_record().pressure_normal ? overpump_shot_sound : weapon_magazined::get_shot_sound();
}

u32 weapon_pneumo::get_shot_sound_id() const
{
    return pressure > pneumo_record().pressure_normal ? 1 : get_shot_sound();
}

float weapon_pneumo::pressure_shot_drop() const
{
    // A negative value means that no attachment sets the drop. Zero is a real value and is kept,
    // giving shots that use no pressure.
    const float attached = weapon_magazined::pressure_shot_drop();
    return attached < 0 ? pneumo_record().pressure_shot_drop : attached;
}

float weapon_pneumo::pressure_overpump_drop() const
{
    const float attached = weapon_magazined::pressure_overpump_drop();
    return attached < 0 ? pneumo_record().pressure_overpump_drop : attached;
}

// ---- the pressure ------------------------------------------------------------------------------

void weapon_pneumo::update_state(u32 dt)
{
    // The magazine weapon's step may change the state, and the pressure step after it works with
    // the resulting state. Milliseconds become seconds here: a dt of 16 gives 0.016.
    weapon_magazined::update_state(dt);
    update_pneumo(float(dt) / 1000.0f);
}

void weapon_pneumo::update_pneumo(float dts)
{
    if (max_pump_mode())
        return;
    update_ssss();
    const static_params& r = pneumo_record();
    // The hiss above used the pressure from before this leak. With a normal pressure of 100, a
    // drop of 2 per second and a step of 0.5 s, 110 becomes 109; in states 67 to 69 it stays at
    // 110.
    if (pressure > r.pressure_normal) {
        pressure = pneumo_math::leaked(pressure, pressure_overpump_drop(), dts, in_pump_state(), r);
        update_pressure();
    }
    // The raise is not sent to the view model here. on_pump_end does that when the stroke ends, or
    // switch2_pump_out when the stroke filled the weapon.
    if (in(pumping_state))
        pressure = pneumo_math::pumped(pressure, dts, pump_speed(), r);
}

void weapon_pneumo::update_ssss()
{
    // The size check guards index 24, because the sound table reaches its 29 entries only in
    // load_dynamic.
    if (!need_update_ssss() || is_hidden() || sounds.size() <= overpump_drop_sound)
        return;
    const static_params& r = pneumo_record();
    const float f = pneumo_math::overpump_fraction(pressure, r);
    usound::sound& hiss = sounds[overpump_drop_sound];
    // Written as a negated "greater than" so that a fraction that is not a number also stops the
    // hiss instead of reaching the volume.
    if (!(f > hiss_fraction)) {
        hiss.stop();
        return;
    }
    // Entry 24 is the record's alone (no attachment replaces it): without
    // one there is nothing to start, every frame.
    if ((!hiss.feedback || hiss.feedback->finished()) &&
        overpump_drop_sound < r.sounds.size() && r.sounds[overpump_drop_sound].definition.get()) {
        hiss.feedback.reset();
        play_sound(overpump_drop_sound, r.snd_pump_ai_type, 1, 0, "weapon_pneumo::update_ssss", 0);
    }
    // Tested again because the start above may have been skipped or given no feedback. The volume
    // follows the fraction each step: a fraction of 0.5 with a maximum of 0.8 plays at 0.4.
    if (hiss.feedback) {
        if (hiss.feedback->finished())
            hiss.feedback.reset();
        else
            hiss.feedback->volume(f * r.snd_ssss_max_volume);
    }
}

void weapon_pneumo::update_pressure()
{
    static const str_shared name("pressure");
    hud_anim_param(name, pressure);
}

void weapon_pneumo::spend_shot_pressure()
{
    // Passing 0 for quiet lets on_pressure_finish run. Live shots and dry shots both come through
    // here, so a dry shot uses up pressure as well.
    on_pressure_update(pressure_shot_drop(), 0);
}

void weapon_pneumo::on_pressure_update(float amount, int quiet)
{
    // In this mode the pressure is set to the maximum whatever the amount, and neither the finish
    // hook nor the view model's parameter is touched.
    if (max_pump_mode()) {
        pressure = pneumo_record().pressure_max;
        return;
    }
    // A pressure of 3 less a drop of 5 gives -2, which becomes 0 before the hook runs, so the hook
    // sees 0. Landing exactly on 0 does not call it.
    pressure -= amount;
    if (pressure < 0) {
        pressure = 0;
        if (quiet == 0)
            on_pressure_finish();
    }
    update_pressure();
}

void weapon_pneumo::on_shot(int flag, int silent)
{
    // The magazine weapon's shot runs first, so whatever it reads from the pressure, such as the
    // over-pumped sound, still sees the value before this shot's drop.
    weapon_magazined::on_shot(flag, silent);
    spend_shot_pressure();
}

void weapon_pneumo::on_get_shot_params(weapon_params& out) const
{
    weapon_magazined::on_get_shot_params(out);
    const float k = pneumo_math::shot_factor(pressure, pneumo_record());
    out.power *= k;
    out.impulse *= k;
    out.speed *= k;
    out.fire_distance *= k;
}

void weapon_pneumo::on_empty_weapon_fire()
{
    const u32 quiet = weapon_record().snd_ignore_ai_type;
    play_sound(empty_sound, quiet, 0, 1, "weapon_pneumo::on_empty_weapon_fire", 0);
    // The sound must be picked before the drop is spent below. With a drop of 5, a pressure of 8
    // plays the empty shot and leaves 3; the next dry shot plays the no-pressure sound and leaves
    // 0.
    if (pressure >= pressure_shot_drop())
        play_sound(empty_shot_sound, quiet, 0, 1, "weapon_pneumo::on_empty_weapon_fire", 0);
    else
        play_sound(nopressure_sound, quiet, 0, 1, "weapon_pneumo::on_empty_click", 0);
    spend_shot_pressure();
    if (cplayer* player = owner_player())
        player->on_empty_weapon_fire();
}

void weapon_pneumo::on_empty_click()
{
    // Not above one shot's drop, as sp_can_fire counts it: a pull at
    // exactly one drop is refused and so clicks.
    if (!(pressure > pressure_shot_drop()) && m_first_empty_click <= 1 && ammo_loaded() != 0) {
        // Played only with ammunition loaded, so it tells lack of air from an empty magazine.
        // Marking the click as 2 makes the test above fail, so later pulls don't repeat it until
        // the mark is lowered again.
        play_sound(nopressure_sound, weapon_record().snd_ignore_ai_type, 0, 1, "weapon_pneumo::on_empty_click", 0);
        first_empty_click(2);
    }
    weapon_magazined::on_empty_click();
}

// ---- input -------------------------------------------------------------------------------------

bool weapon_pneumo::action(u32 kind, u32 flags, u32 key)
{
    const bool modifier = (flags & key_modifier) != 0;
    switch (kind) {
    case fire_action:
        // With the pump up the fire key means a stroke, not a shot. The target 69 is picked up by
        // update_fsm once the state is 68; at full pressure the key is swallowed.
        if (!in_pump_state())
            return weapon_magazined::action(kind, flags, key);
        if (below_max())
            target_state(pumping_state);
        return true;
    case aim_action: return in_pump_state() || weapon_magazined::action(kind, flags, key);
    case reload_action:
        // With the pump up a press is swallowed and the release does the work: it asks for idle,
        // which lowers the pump, and is then passed on to the magazine weapon.
        if (in_pump_state()) {
            if (!(flags & key_release))
                return true;
            input_state(e_idle, modifier);
            update_target_state();
            return weapon_magazined::action(kind, flags, key);
        }
        // The pump was asked for but is not up yet, for example while the weapon leaves its aim.
        // The reload key then only withdraws that request.
        if (target_state() == pump_idle_state) {
            input_state(e_idle, modifier);
            return true;
        }
        return weapon_magazined::action(kind, flags, key);
    case special_action:
        // This action can only raise the pump, while the pumping action below also lowers it on a
        // second press.
        if ((flags & key_press) && can_pumping_target())
            input_state(pump_idle_state, modifier);
        update_target_state();
        return true;
    case pumping_action:
        if (flags & key_press) {
            // A toggle: from idle it asks for 68. In state 68 the first test fails, since the
            // state lies within 67 to 71, and the second asks for idle. In states 70 and 71 a
            // press changes nothing.
            if (can_pumping_target())
                input_state(pump_idle_state, modifier);
            else if (in_pump_state())
                input_state(e_idle, modifier);
        }
        update_target_state();
        return true;
    default: return weapon_magazined::action(kind, flags, key);
    }
}

void weapon_pneumo::update_target_state()
{
    // The mask leaves out the top bit of the input, so a fire request is recognised with or
    // without it. Clearing the input keeps a press meant as a stroke from becoming a shot once the
    // pump is away.
    if (in(pump_out_state) && (input_state() & 0x7F) == e_fire) {
        input_state(no_state, false);
        return;
    }
    weapon_magazined::update_target_state();
}

// ---- the state machine -------------------------------------------------------------------------

void weapon_pneumo::update_fsm()
{
    if (is_hidden())
        return;
    const u8 s = current_state();
    // In friend mode the target is forced to friend idle, except while pumping, aiming or going
    // into or out of an aim, or when idle is wanted with an item in the left hand.
    if (is_friend_idle()) {
        const u8 t = target_state();
        const bool keeps = in_pump_state() || s == e_friend_idle || s == e_aiming || s == e_aim || s == e_aiming_out ||
                           t == e_aiming || t == e_aim || t == e_aiming_out || (t == e_idle && left_hand_slot != slot_none);
        if (!keeps)
            target_state(e_friend_idle);
    }
    // The left-hand item no longer matches the requested one while the pump rests. The new target
    // lowers the pump through the branch below, and on_delay_pump asks for the item again
    // afterwards.
    if (left_hand_slot != special_slot_target() && s == pump_idle_state && target_state() == pump_idle_state)
        target_state(left_hand_in_state);
    // Read again because both rules above may have replaced the target.
    const u8 t = target_state();
    if (t == s) {
        weapon_magazined::update_fsm();
        return;
    }
    // Cleared where the magazine weapon must not act on the same target in this step. Lowering the
    // pump for idle or the left hand is such a case: the target stays set and is served after the
    // pump is away.
    bool then_magazined = true;
    if ((t == e_idle || t == left_hand_in_state) && is_pump_state(s)) {
        switch_to(pump_out_state);
        then_magazined = false;
    } else if (t == e_fire && is_pump_state(s)) {
        switch_to(pump_out_state);
    } else if (t == pumping_state && s == pump_idle_state) {
        pump();
    } else if (t == pump_idle_state) {
        then_magazined = false;
        if (s == e_idle || s == e_friend_idle) {
            if (can_pump())
                switch_to(pump_in_state);
        } else if (s == e_aim) {
            // The pump cannot rise straight from an aim. The aim ends first, and on_animation_end,
            // seeing the pump still wanted at the end of state 4, goes on to state 67.
            aim_end();
        } else if (s == left_hand_in_state) {
            switch_lh2_idle();
        } else if (s == pumping_state) {
            // The target changed back during a stroke, so the stroke is cut short; on_pump_end
            // does not run for it.
            switch_to(pump_idle_state);
        }
    }
    if (then_magazined)
        weapon_magazined::update_fsm();
}

void weapon_pneumo::do_state_switch(u8 state, int flag)
{
    weapon_magazined::do_state_switch(state, flag);
    switch (state) {
    case pump_in_state: switch2_pump_in(); break;
    case pump_idle_state: switch2_pump_idle(); break;
    case pumping_state: switch2_pumping(); break;
    case pump_out_state: switch2_pump_out(); break;
    case pump_delay_state: switch2_pump_delay(); break;
    default: break;
    }
}

void weapon_pneumo::play_pump_motion(const str_shared& name)
{
    (void)hud_anim_play(hud_visible(), name, true, -1);
}

void weapon_pneumo::play_pump_sound(u32 entry, const char* tag)
{
    play_sound(entry, pneumo_record().snd_pump_ai_type, 0, 1, tag, 0);
}

void weapon_pneumo::switch2_pump_in()
{
    play_pump_motion(pneumo_record().anim_pump_in);
    play_pump_sound(pump_in_sound, "weapon_pneumo::switch2_pump_in");
    if (weapon_pneumo_hud_item* view = has_view_model() ? pneumo_view() : nullptr)
        view->pump_in_track();
}

void weapon_pneumo::switch2_pump_idle()
{
    play_pump_motion(pneumo_record().anim_pump_idle);
    if (weapon_pneumo_hud_item* view = has_view_model() ? pneumo_view() : nullptr)
        view->pump_idle_track();
}

void weapon_pneumo::switch2_pumping()
{
    play_pump_motion(pneumo_record().anim_pumping);
    if (weapon_pneumo_hud_item* view = has_view_model() ? pneumo_view() : nullptr)
        view->pumping_track();
}

void weapon_pneumo::switch2_pump_out()
{
    play_pump_motion(pneumo_record().anim_pump_out);
    play_pump_sound(pump_out_sound, "weapon_pneumo::switch2_pump_out");
    if (weapon_pneumo_hud_item* view = has_view_model() ? pneumo_view() : nullptr)
        view->pump_out_track();
    // A stroke that filled the weapon leaves on_pump_end before its own update, so the limited
    // pressure reaches the view model here.
    update_pressure();
}

void weapon_pneumo::switch2_pump_delay()
{
    // A pending timer is removed first, so at most one is waiting per weapon. The due time is
    // absolute: engine time 10000 with a delay of 300 runs at 10300.
    timer_queue& timers = engine.timing().queue();
    (void)timers.remove(delay_pump_callback(this));
    timers.add(delay_pump_callback(this), engine.timing().engine_time() + pneumo_record().pump_delay);
}

void weapon_pneumo::cancel_delay_pump()
{
    (void)engine.timing().queue().remove(delay_pump_callback(this));
}

void weapon_pneumo::on_delay_pump()
{
    // Hiding does not cancel the timer, so it can still run on a weapon being put away; switching
    // to idle then would disturb the hiding.
    if (is_hidden() || is_hiding())
        return;
    switch_to(e_idle);
    // A left-hand item asked for while the pump was up has waited for this moment, as the pump had
    // to go away first.
    if (special_slot_target() != slot_none)
        target_state(left_hand_in_state);
}

void weapon_pneumo::pump_in()
{
    if (can_pump())
        switch_to(pump_in_state);
}

void weapon_pneumo::pump_out()
{
    if (in_pump_state())
        switch_to(pump_out_state);
}

void weapon_pneumo::pump()
{
    // Copied before the switch, so the sound follows the pressure the stroke starts at. With low
    // at 20 and normal at 60, a start at 19 plays the low sound, 20 the normal one and 60 the high
    // one.
    const float p = pressure;
    switch_to(pumping_state);
    const static_params& r = pneumo_record();
    if (p < r.pressure_low)
        play_pump_sound(pump_low_sound, "weapon_pneumo::pump_press_low");
    else if (p < r.pressure_normal)
        play_pump_sound(pump_normal_sound, "weapon_pneumo::pump_press_normal");
    else
        play_pump_sound(pump_high_sound, "weapon_pneumo::pump_press_high");
}

void weapon_pneumo::on_pump_end()
{
    switch_to(pump_idle_state);
    // Full includes the 0.01 margin: with a maximum of 100, a stroke ending at 99.995 is set to
    // 100 and the pump goes away by itself.
    if (!below_max()) {
        limit_pressure(pneumo_record().pressure_max);
        switch_to(pump_out_state);
        return;
    }
    update_pressure();
    // Without this the target would still be 69 in state 68, and update_fsm would start another
    // stroke. One request gives one stroke.
    if (target_state() == pumping_state)
        target_state(pump_idle_state);
}

void weapon_pneumo::on_animation_end(const str_shared& name, s32 tag)
{
    switch (current_state()) {
    case e_aiming_out:
        // Returns without the magazine weapon's handling of the aim's end, because the state has
        // already moved on to the pump.
        if (wish_pump()) {
            aim_latch = aim_latch ? 0 : 1;
            switch_to(pump_in_state);
            return;
        }
        break;
    case pump_in_state:
        switch_to(pump_idle_state);
        if (wish_pump())
            return;
        break;
    case pumping_state: on_pump_end(); break;
    case pump_out_state:
        // Idle is not entered here: state 71 starts the timer, and on_delay_pump makes the switch
        // when it runs out.
        switch_to(pump_delay_state);
        to_friend_mode();
        break;
    default: break;
    }
    weapon_magazined::on_animation_end(name, tag);
}

void weapon_pneumo::check_special_state()
{
    // Only the target changes; update_fsm then lowers the pump through state 70.
    if (in(pump_idle_state) || in(pumping_state))
        target_state(e_idle);
}

void weapon_pneumo::aim_start()
{
    if (!in_pump_state())
        weapon_magazined::aim_start();
}

void weapon_pneumo::friend_in()
{
    if (!in_pump_state())
        target_state(e_friend_idle);
}

void weapon_pneumo::friend_out()
{
    if (in_pump_state())
        return;
    // With no input held the weapon goes to idle; otherwise the held input decides the target, so
    // an aim or fire request survives leaving friend mode.
    if ((input_state() & 0x7F) == no_state)
        target_state(e_idle);
    else
        update_target_state();
}

bool weapon_pneumo::action_left_hand(u32 slot, int unused)
{
    if (!weapon_magazined::action_left_hand(slot, unused))
        return false;
    // From the resting pump the item has to wait. Setting both slots to the same value keeps
    // update_fsm's mismatch rule quiet, and the special slot is what on_delay_pump checks later.
    if (in(pump_idle_state)) {
        target_state(left_hand_in_state);
        left_hand_slot = slot;
        special_slot_target(slot);
    }
    return true;
}

// ---- showing and hiding ------------------------------------------------------------------------

void weapon_pneumo::pneumo_activated(bool shown)
{
    if (!has_view_model())
        return;
    const object_ref holder = owner();
    uobject* up = holder.get();
    if (cplayer* player = up ? up->dcast_cplayer() : nullptr)
        player->notify_pneumo(0, shown);
}

bool weapon_pneumo::activate()
{
    // Loading checks only that the pressure is finite, so a value above the record's maximum is
    // cut down here, before the weapon is shown.
    if (pressure > pneumo_record().pressure_max)
        pressure = pneumo_record().pressure_max;
    const bool shown = weapon_magazined::activate();
    pneumo_activated(true);
    return shown;
}

void weapon_pneumo::deactivate()
{
    // The pump is lowered before the magazine weapon starts hiding, and the idle target drops any
    // pending stroke or pump request.
    if (in_pump_state()) {
        switch_to(pump_out_state);
        target_state(e_idle);
    }
    weapon_magazined::deactivate();
    pneumo_activated(false);
}

void weapon_pneumo::on_hidding_end()
{
    weapon_magazined::on_hidding_end();
    // update_ssss returns early for a hidden weapon and so cannot stop the hiss itself; without
    // this it would play on.
    if (sounds.size() > overpump_drop_sound)
        sounds[overpump_drop_sound].stop_deferred(0.1f);
}

void weapon_pneumo::play_anim_show()
{
    weapon_magazined::play_anim_show();
    update_pressure();
}

void weapon_pneumo::on_hud_item_init()
{
    weapon_magazined::on_hud_item_init();
    // A fresh view model has not been given the pressure yet, and at or below the normal pressure
    // the update step sends nothing, so it is handed over here.
    update_pressure();
}

// ---- level and saved data ----------------------------------------------------------------------

void weapon_pneumo::unload_dynamic()
{
    weapon_magazined::unload_dynamic();
    pressure = 0;
    // Removes a waiting timer so that it cannot run on_delay_pump after the weapon's level data is
    // gone.
    cancel_delay_pump();
}

void weapon_pneumo::load_dynamic(u_archive& in, u16 version)
{
    weapon_magazined::load_dynamic(in, version);
    // The magazine weapon's data is read first, in the order save_dynamic writes it. The resize
    // that follows makes the pump's entries 19 to 28 valid indexes.
    pressure = read_pressure(in, "pressure");
    (void)sounds.resize(sound_count);
}

void weapon_pneumo::save_dynamic(u_archive& out)
{
    weapon_magazined::save_dynamic(out);
    out.w_fp32(0, "pressure", "fp32", pressure);
}

void weapon_pneumo::load_active(u_archive& in, u16 version)
{
    weapon_magazined::load_active(in, version);
    // The saved game's key has a leading underscore, unlike the level's, and its value replaces
    // the pressure held so far.
    pressure = read_pressure(in, "_pressure");
}

void weapon_pneumo::save_active(u_archive& out)
{
    weapon_magazined::save_active(out);
    out.w_fp32(0, "_pressure", "fp32", pressure);
}
