// The double-barrelled shotgun: the barrels, the triggers, the fire and
// reload states and what a shot sounds and looks like.

#include "game/weapons/special/weapon_duplet.h"

#include "animation/motion/time_tag.h"
#include "animation/player/animated_control.h"
#include "core/archive/serializable_callback.h"
#include "core/archive/u_archive.h"
#include "core/math/urandom.h"
#include "game/items/inventory.h"
#include "game/items/inventory_item_object.h"
#include "game/weapons/attachments/weapon_item.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using namespace duplet_data;

// Action kinds 29 and 30 are the fire and aim keys that action() takes for itself; the flag masks
// are bits of its `flags` argument, and 255 marks "no reload step chosen" inside set_reload_state.
constexpr u32 duplet_fire_action = 29, duplet_aim_action = 30;
constexpr u32 duplet_key_press = 1u << 0, duplet_key_modifier = 1u << 2;
constexpr u8 duplet_no_step = 255;

// The saved echo of this class: a target that is no double-barrelled
// shotgun (a damaged save) is not called.
void duplet_echo(void* target)
{
    if (weapon* w = static_cast<uobject*>(target)->dcast_weapon())
        if (weapon_magazined* m = w->dcast_weapon_magazined())
            if (weapon_duplet* gun = static_cast<weapon_duplet*>(m)->dcast_weapon_duplet())
                gun->play_echo_sound();
}

// The bool exists only to run the registration during static initialisation. The string is the key
// under which the callback is registered, so renaming it changes what a stored name resolves to.
const bool s_duplet_registered = [] {
    serializable_calltarget_registry_instance().append("weapon_duplet:play_echo_sound", &duplet_echo,
                                                       serializable_callback::kind_object);
    return true;
}();

bool duplet_one_of(u8 state, std::initializer_list<u8> states)
{
    for (u8 s : states)
        if (s == state)
            return true;
    return false;
}

} // namespace

// ---- saved state -------------------------------------------------------------------------------

void weapon_duplet::on_load_static_data()
{
    weapon_magazined::on_load_static_data();
    (void)sounds.resize(sound_count);
}

void weapon_duplet::load_dynamic(u_archive& in, u16 version)
{
    // Reads must keep the order of save_dynamic: base data, "ad_grip_base", then "ad_grip".
    weapon_magazined::load_dynamic(in, version);
    const bool grip_base = in.r_bool(0, "ad_grip_base");
    const bool grip = in.r_bool(0, "ad_grip");
    // Both grip bits are cleared before the loaded values go in, so an old bit cannot survive a
    // false; the other attachment bits stay as the base class loaded them.
    attachments = (attachments & ~(grip_base_flag | grip_flag)) | (grip_base ? grip_base_flag : 0) |
                  (grip ? grip_flag : 0);
    // Barrel marks are not archived. They start empty here, and sync_barrels derives the loaded
    // ones from the cartridge count later.
    for (u32 i = 0; i < barrels; ++i) {
        shell_loaded[i] = 0;
        shell_fired[i] = false;
    }
    fire_state = fire_state_unset;
    (void)sounds.resize(sound_count);
}

void weapon_duplet::save_dynamic(u_archive& out)
{
    weapon_magazined::save_dynamic(out);
    out.w_bool(0, "ad_grip_base", "bool", (attach_flags() & grip_base_flag) != 0);
    out.w_bool(0, "ad_grip", "bool", (attach_flags() & grip_flag) != 0);
}

// ---- the barrels -------------------------------------------------------------------------------

void weapon_duplet::sync_barrels(bool clear_cases)
{
    // Rebuilds shell_loaded from the cartridge count. Indices 0 and 1 are the left and right
    // barrel, 2 and 3 the second cartridge of the same side. A part load fills the right side
    // first: with size 4, one cartridge sets only 1, two set 1 and 3, three set 0, 1 and 3. With
    // size 2, one cartridge sets only 1. This matches doubletap, which empties the left side
    // first.
    const u32 n = ammo_loaded(), s = magazine_size();
    const bool four = s == 4;
    if (n == 0) {
        for (u8& loaded : shell_loaded)
            loaded = 0;
    } else if (n >= s) {
        shell_loaded[0] = shell_loaded[1] = 1;
        shell_loaded[2] = shell_loaded[3] = four ? 1 : 0;
    } else {
        shell_loaded[0] = four && n > 2;
        shell_loaded[1] = 1;
        shell_loaded[2] = four && n > 3;
        shell_loaded[3] = four && n > 1;
    }
    // Fired marks survive unless asked otherwise, because fire() and doubletap() still need them
    // to tell a spent barrel from a fresh one.
    if (clear_cases)
        for (bool& fired : shell_fired)
            fired = false;
}

void weapon_duplet::unload_shells()
{
    // Spent cases stop counting as loaded, but the fired marks stay until reload_barrel or
    // sync_barrels(true) clears them. Must run before set_reload_state, which reads shell_loaded.
    for (u32 i = 0; i < barrels; ++i)
        if (shell_fired[i])
            shell_loaded[i] = 0;
}

void weapon_duplet::reload_barrel(duplet_shells side)
{
    const u32 s = magazine_size();
    // One side takes at most half the magazine. With size 4 and three cartridges carried k is 2
    // and both places of the side are filled; with one carried k is 1 and place side + 2 stays
    // empty. With size 2, k never exceeds 1.
    const u32 k = std::min(carried_count(), s / 2);
    shell_loaded[side] = 1;
    shell_loaded[side + 2] = k > 1 && s == 4;
    shell_fired[side] = shell_fired[side + 2] = false;
    (void)reload_magazine(k, 1, 0);
}

u32 weapon_duplet::carried_count() const
{
    // No inventory or no matching box counts as zero cartridges, so callers need no null check of
    // their own.
    const ::inventory* carried = owner_inventory();
    const inventory_item* box = carried ? carried->get_item_sdata_key(s32(ammo_sdata_key()), 1) : nullptr;
    return box ? box->units() : 0;
}

weapon_duplet_hud_item* weapon_duplet::duplet_view() const
{
    // Null when the weapon has no view model; callers test for it, since the gun also fires and
    // reloads without one.
    cweapon_magazined_hud_item* view = has_view_model() ? firearm_view() : nullptr;
    // The registration gives this class only its own view model.
    return static_cast<weapon_duplet_hud_item*>(view);
}

void weapon_duplet::update_shells()
{
    if (weapon_duplet_hud_item* view = duplet_view())
        view->show_shells(shell_loaded);
}

// ---- input -------------------------------------------------------------------------------------

bool weapon_duplet::action(u32 kind, u32 flags, u32 key)
{
    if (kind != duplet_fire_action && kind != duplet_aim_action)
        return weapon_magazined::action(kind, flags, key);
    // True means the key is consumed. Releases are swallowed too, as are presses in state 12 or
    // while hiding, so none of them reach the magazine weapon's own fire and aim handling.
    if (in(12) || is_hiding() || !(flags & duplet_key_press))
        return true;
    // A press with the modifier bit is left to the caller: flags 1 reach doubletap, flags 5 return
    // false.
    if (flags & duplet_key_modifier)
        return false;
    // The aim key asks for both barrels, the fire key for one.
    doubletap(kind == duplet_aim_action ? 1 : 0);
    return true;
}

void weapon_duplet::snap_hammers(bool both)
{
    // Shows the hammers falling on an empty gun: the left always, the right only for a double
    // pull.
    weapon_duplet_hud_item* view = duplet_view();
    if (!view)
        return;
    const weapon_duplet_hud_item::static_params& r = view->duplet_params();
    const auto snap = [&](u16 part, u16 motion, u32 channel) {
        // play_on may return null, hence the test. The blend runs at low weight with its events
        // muted, so this display motion does not deliver time tags such as those on_event answers
        // with a shot.
        if (uskeleton::blend* started = view->play_on(part, motion, channel, false)) {
            started->weight = 0.2f;
            started->flags |= uskeleton::blend::flag_events_muted;
        }
    };
    snap(r.bone_part_boy_left, r.anim_attack_boy_left, 2);
    if (both)
        snap(r.bone_part_boy_right, r.anim_attack_boy_right, 3);
}

void weapon_duplet::doubletap(int both)
{
    // Without a view model there are no motion tags to fire the shot, so it is made directly and
    // spaced by a random pause; `both` plays no part here.
    if (!has_view_model()) {
        const u32 now = engine.timing().engine_time();
        if (!can_fire() || now < next_shot_time)
            return;
        // queue_interval keeps the maximum at least the minimum.
        u32 delay = pause_min;
        // The upper bound is exclusive: pause_min 300 and pause_max 500 give 300 to 499. The test
        // also prevents a modulo by zero when the two are equal.
        if (pause_max > pause_min)
            delay += urandom::game.draw() % (pause_max - pause_min);
        // Added in 64 bits and capped, because a wrapped 32-bit sum would be a small time and let
        // the next shot through at once.
        const u64 next = u64(now) + delay;
        next_shot_time = next > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(next);
        (void)vs_one_shot(1, 0);
        return;
    }
    if (is_friend_idle() || is_reloading() || is_hiding() || is_hidden())
        return;
    const chud_item_container& view = *this;  // the parameter's reading, not its setting
    // A press while sprinting only ends the sprint; the shot needs another press.
    if (view.hud_anim_param(str_shared("move_speed"), 0.0f) >= sprint_speed) {
        sprint_out();
        return;
    }
    if (ammo_loaded() == 0) {
        on_empty_click();
        // on_empty_click requests a reload only when the record has auto_reload. Here the player
        // pulled the trigger, so state 9 is requested whenever cartridges can be had.
        if (owner_inventory() && (ammo_available() || unlimited_ammo())) {
            target_state(9);
            snap_hammers(both != 0);
        }
        return;
    }
    if (!can_fire() || prepare_to_fire())
        return;
    sync_barrels();
    const u32 n = ammo_loaded(), s = magazine_size();
    // Tells whether the left barrel is empty under the filling order of sync_barrels: true for one
    // cartridge of two, or for one or two of four; false for three of four.
    const bool partial = n < s && (s != 4 || n < 3);
    int kind = 0; // 0 left, 1 right, 2 double, -1 none
    // Left first, then right, else none. With size 2 and a full gun the first press gives 0
    // (left); the next, with one cartridge remaining, is partial and gives 1 (right).
    if (!shell_fired[0] && !partial)
        kind = 0;
    else if (shell_fired[1] || n == 0)
        kind = -1;
    else
        kind = 1;
    // A double shot needs more than half the magazine: two of two, or three or four of four. With
    // fewer, the aim key falls back to the single barrel chosen above.
    if (both && n > s / 2)
        kind = 2;
    if (kind < 0) {
        target_state(no_state);
        return;
    }
    // Each hand pose has three consecutive states in the order left, right, double, so base + kind
    // picks one: a right shot with the left hand out is 73 + 1 = 74. update_fsm decodes the same
    // layout, and the two must change together.
    const u8 base = is_left_hand_out() ? 73 : is_left_hand() ? 70 : 67;
    target_state(u8(base + kind));
}

// ---- the state machine -------------------------------------------------------------------------

void weapon_duplet::update_fsm()
{
    if (is_hidden())
        return;
    const u8 state = current_state();
    // For a friendly idle the target is forced to 1, except while states 1 to 4 or targets 2 to 4
    // are under way, or when target 0 comes with a left hand slot set.
    if (is_friend_idle() && !duplet_one_of(state, {1, 2, 3, 4}) && !duplet_one_of(target_state(), {2, 3, 4}) &&
        (target_state() != 0 || left_hand_slot == slot_none))
        target_state(1);
    const u8 target = target_state();
    if (state != target) {
        // A reload requested from state 37 first returns the left hand to idle. The target stays
        // 9, so a later update takes the reload up again; other states from 2 upwards go on to the
        // base update.
        if (target == 9 && state >= 2) {
            if (state == 37) {
                switch_lh2_idle();
                return;
            }
        } else if (target == 9) {
            const bool left = needs_loading(0) || ammo_loaded() < magazine_size();
            const bool right = needs_loading(1) || ammo_loaded() < magazine_size();
            if (has_view_model() && (left || right)) {
                if (is_reloading())
                    return;
                if (owner_inventory() && (ammo_available() || unlimited_ammo())) {
                    do_state_switch(9, 1);
                    return;
                }
            }
            // The reload cannot start, so the request is dropped by making the target equal the
            // state; otherwise it would be tried again on each update.
            target_state(state);
            return;
        } else if (target == 67 || target == 68) {
            // Single shots start only from states 0 and 5. From elsewhere the target stays
            // pending, while a double shot below has no such condition.
            if (state == 0 || state == 5)
                switch_to_fire(duplet_shells(target - 67), 0);
        } else if (target == 69) {
            switch_to_fire(both, 0);
        } else if (target >= 70 && target <= 72) {
            switch_to_fire(target == 72 ? both : duplet_shells(target - 70), 37);
        } else if (target == 73) {
            if (state == 39)
                switch_to_fire(left, 39);
        } else if (target == 74) {
            // State 73 is accepted as well, so the right barrel can follow the left one without
            // waiting for a return to 39.
            if (state == 39 || state == 73)
                switch_to_fire(right, 39);
        } else if (target == 75) {
            switch_to_fire(both, 39);
        }
    }
    weapon_magazined::update_fsm();
}

void weapon_duplet::switch_to_fire(duplet_shells barrel, u8 next)
{
    // Only starts the firing state. With a view model the shot comes from the motion's attack tag,
    // through on_event into fire().
    sync_barrels();
    if (weapon_duplet_hud_item* view = duplet_view())
        view->doubletap_anim(barrel, 0);
    // The target is read before it is replaced by `next`, the state to return to. fire_state keeps
    // it, since ammo_to_fire and on_hud_shoot must still know the barrel when the state has moved
    // on.
    const u8 target = target_state();
    fire_state = target;
    do_state_switch(target, 1);
    target_state(next);
}

void weapon_duplet::fire(duplet_shells barrel)
{
    if (is_friend_idle() || in(1))
        return;
    inventory_item_object::inventory_step(owner().get(), 255);
    // A double pull counts as spent only when both barrels are; with one fresh barrel it goes on
    // to the shot.
    const bool fired = barrel == both ? shell_fired[0] && shell_fired[1] : shell_fired[barrel];
    if (fired) {
        on_empty_click();
        return;
    }
    if (!can_fire()) {
        on_cannot_fire();
        return;
    }
    // Marks are set before the shot runs. The double branch marks just the loaded places, and a
    // single barrel marks its second place only if that was loaded.
    if (barrel == both) {
        for (u32 i = 0; i < barrels; ++i)
            shell_fired[i] = shell_loaded[i] == 1;
    } else {
        shell_fired[barrel] = true;
        shell_fired[barrel + 2] = shell_loaded[barrel + 2] == 1;
    }
    // Pull, shot and release happen within this one call, because the tag marks a single moment
    // and no key release follows it.
    shot_request = true;
    fire_start();
    shot_timer = 0;
    state_fire(0);
    if (weapon_duplet_hud_item* view = duplet_view())
        view->on_shoot(barrel, -1.0f);
    fire_end();
}

void weapon_duplet::do_state_switch(u8 state, int flag)
{
    weapon_magazined::do_state_switch(state, flag);
    // The range test needs load_double to be the lowest and close_breech the highest of the reload
    // step values, with no unrelated state between them.
    if (state >= load_double && state <= close_breech)
        switch2_reload();
}

void weapon_duplet::switch2_reload()
{
    // Leftover shot gestures are faded out first so that they do not blend into the reload motion.
    hud_anim_remove_gestures(shot_channel, 2.0f);
    if (has_view_model())
        play_anim_reload();
    else
        weapon_magazined::switch2_reload();
    notify_reload();
}

void weapon_duplet::play_anim_reload()
{
    str_shared played;
    const chud_item_container::motions_t* set = select_anim(current_state());
    // `played` stays empty when HUD animation is disabled or the state has no motion set; the view
    // model is still told of the step.
    if (!duplet_record().disable_hud_anim && set)
        played = hud_anim_play(hud_visible(), *set, true, -1);
    if (weapon_duplet_hud_item* view = duplet_view()) {
        view->on_reload(current_state(), played, shell_loaded, shell_fired, magazine_size(), carried_count());
        // The qualified name picks the magazine view model's on_reload, which takes the camera
        // track, without virtual dispatch.
        view->cweapon_magazined_hud_item::on_reload(state2_track(current_state()));
    }
}

u32 weapon_duplet::state2_sound(u8 state)
{
    // 0xFFFFFFFF means no sound; load_double is one of the states that have none, and
    // set_reload_state tests for it.
    return state == load_left    ? reload_left_sound
           : state == load_right ? reload_right_sound
           : state == close_breech   ? reload_end_sound
                                   : 0xFFFFFFFFu;
}

void weapon_duplet::set_reload_state()
{
    // Picks the next loading step from what is carried and which places need loading. With size 2
    // and both empty, two carried cartridges give load_double and one gives load_right. With size
    // 4, a single cartridge goes to the right side if either place there needs it, and only then
    // to the left.
    const u32 a = carried_count(), s = magazine_size();
    const bool four = s == 4;
    const bool n0 = needs_loading(0), n1 = needs_loading(1), n2 = needs_loading(2), n3 = needs_loading(3);
    u8 next = duplet_no_step;
    // Nothing carried or nothing empty goes straight to closing. The loaded marks are meaningful
    // here only after unload_shells has dropped the spent cases.
    if (a == 0 || (shell_loaded[0] && shell_loaded[1] && (!four || (shell_loaded[2] && shell_loaded[3]))))
        next = close_breech;
    else if (!four)
        next = n0 && n1 ? (a >= 2 ? load_double : load_right) : n1 ? load_right : n0 ? load_left : close_breech;
    else if (a == 1)
        next = n1 || n3 ? load_right : n0 || n2 ? load_left : duplet_no_step;
    else if (a == 2)
        next = n3 && n1 ? load_right : n3 && n0 ? load_double : n2 || n0 ? load_left : duplet_no_step;
    else
        next = n3 && n2 ? load_double : n2 ? load_left : duplet_no_step;
    // Cases that do not come in pairs (after scripted single shots) leave
    // no step: the breech closes rather than stand in no state for ever.
    if (next == duplet_no_step)
        next = close_breech;
    // The base version is called on purpose: this class's own do_state_switch would run
    // switch2_reload and start the motion, which is started once more at the end of this method.
    weapon_magazined::do_state_switch(next, 1);
    const u32 slot = state2_sound(current_state());
    if (slot != 0xFFFFFFFFu)
        play_sound(slot, weapon_record().snd_ignore_ai_type, 0, 1, "duplet::reload", 0.0f);
    play_anim_reload();
}

void weapon_duplet::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    const static_params& r = duplet_record();
    // An event name left empty in the record must match no tag, hence the size test.
    const auto is = [&](const str_shared& name) { return name.size() && tag.name == name; };
    if (is(r.event_reload_shell_dbl)) {
        // Right before left, the same order in which sync_barrels fills them; each call reads the
        // carried count anew.
        reload_barrel(right);
        reload_barrel(left);
    } else if (is(r.event_reload_shell_left)) {
        reload_barrel(left);
    } else if (is(r.event_reload_shell_right)) {
        reload_barrel(right);
    } else if (is(r.event_attack_boy_left)) {
        fire(left);
    } else if (is(r.event_attack_boy_right)) {
        fire(right);
    } else if (is(r.event_attack_boy_dbl)) {
        fire(both);
    } else if (is(r.event_appear_shell_right)) {
    } else if (is(r.event_boy_reload)) {
        if (weapon_duplet_hud_item* view = duplet_view())
            view->on_boy_update(shell_loaded);
    } else {
        // Only tags that match none of the names above reach the magazine weapon.
        weapon_magazined::on_event(tag, time, late);
    }
}

void weapon_duplet::on_animation_end(const str_shared& name, s32 tag)
{
    switch (current_state()) {
    case 9:
    case 49:
        // The opening motion has ended: spent cases go first, then the step is chosen from the
        // places that became empty.
        unload_shells();
        set_reload_state();
        break;
    case load_double:
    case load_right: do_state_switch(close_breech, 1); break;
    // After the left side the choice is made again, so a further barrel can still be loaded, while
    // load_right and load_double lead directly to closing.
    case load_left: set_reload_state(); break;
    case close_breech:
        // The top bit of the input state is masked off for the comparison. A remembered reload (9
        // or 49) is replaced by an idle state so that it does not start the finished reload again.
        if (duplet_one_of(input_state() & 0x7F, {9, 49}))
            input_state(choose_idle(close_breech), false);
        switch_state_idle(1);
        first_empty_click(0);
        update_target_state();
        // The count is final now, so the marks are rebuilt from it and the fired marks dropped,
        // and then the view model is updated from the result.
        sync_barrels(true);
        update_shells();
        break;
    default: break;
    }
    // Runs after the switch in every case, so the base class sees the state set above and not the
    // one whose motion ended.
    weapon_magazined::on_animation_end(name, tag);
}

const chud_item_container::motions_t* weapon_duplet::state2_anim(u8 state) const
{
    // The base class has precedence; the sets below serve only states it has no motions for.
    // States 67 to 69 share one set and 70 to 75 another, whichever barrel fires.
    if (const chud_item_container::motions_t* set = weapon_magazined::state2_anim(state))
        return set;
    const static_params& r = duplet_record();
    if (state >= 67 && state <= 69)
        return &r.anim_shoot;
    if (state >= 70 && state <= 75)
        return &r.anim_gc_shoot;
    switch (state) {
    case load_double: return &r.anim_reload_double;
    case load_left: return &r.anim_reload_left;
    case load_right: return &r.anim_reload_right;
    case close_breech: return &r.anim_reload_end;
    default: return nullptr;
    }
}

str_shared weapon_duplet::state_name(u8 state) const
{
    switch (state) {
    case load_left: return str_shared("e_reload_left");
    case load_double: return str_shared("e_reload_double");
    case close_breech: return str_shared("e_reload_end");
    default: return weapon_magazined::state_name(state);
    }
}

// ---- state queries -----------------------------------------------------------------------------

bool weapon_duplet::is_reloading() const
{
    const u8 s = current_state();
    if (duplet_one_of(s, {9, 10, 11, 45, 49, 65, 66, 76, 77, 78, 79}))
        return true;
    // States 34 and 54 count as reloading unless the target is already 0 or 3.
    return (s == 34 || s == 54) && !duplet_one_of(target_state(), {0, 3});
}

bool weapon_duplet::is_item_busy() const
{
    return in(12) || is_hiding() || is_reloading() || duplet_one_of(current_state(), {2, 4, 29, 43, 48}) ||
           special_item_busy() || is_queue() || prepare_to_fire();
}

bool weapon_duplet::can_switch_state() const
{
    // Stricter than is_item_busy about what is pending: a target of 9, 11, 34, 49 or 54 blocks the
    // switch before that state has begun.
    return !(in(12) || is_hiding() || is_reloading() || duplet_one_of(target_state(), {9, 11, 34, 49, 54}) ||
             duplet_one_of(current_state(), {2, 4, 29, 43, 48}) || special_item_busy() || in(17) || prepare_to_fire());
}

bool weapon_duplet::can_deactivate() const
{
    // Reloading is absent from this list, so it does not by itself keep the gun from being put
    // away.
    return !(in(12) || is_hiding() || duplet_one_of(current_state(), {39, 40, 44}) || special_item_busy() ||
             prepare_to_fire());
}

bool weapon_duplet::sp_can_switch_fire() const
{
    // Unlike in the queries above, prepare_to_fire here permits the switch.
    return duplet_one_of(current_state(), {0, 2, 3, 4, 26, 31, 35, 37, 39, 51, 60}) || prepare_to_fire();
}

bool weapon_duplet::is_left_hand_fire(u8 state) const
{
    return duplet_one_of(state, {36, 38, 40, 41, 70, 71, 72});
}

bool weapon_duplet::is_left_hand_out() const
{
    // doubletap tests this set first and then is_left_hand(), which decides between the state
    // bases 73, 70 and 67.
    return duplet_one_of(current_state(), {39, 40, 73, 74, 75});
}

bool weapon_duplet::is_left_hand_state() const
{
    return duplet_one_of(current_state(), {37, 70, 71, 72});
}

void weapon_duplet::inventory_hud_destroy()
{
    // Firing states 67 to 69 depend on view model motions, so the state falls back to 0 when the
    // view goes. The call names operable_item and thereby skips the weapon classes' switch
    // handling, including the reload start of this class.
    if (current_state() >= 67 && current_state() <= 69)
        operable_item::do_state_switch(0, 1);
}

// ---- the shot ----------------------------------------------------------------------------------

int weapon_duplet::vs_one_shot(int flag, int silent)
{
    // A direct shot has no chosen barrel, so one is marked at random: a draw up to 16383 marks the
    // left, a higher one the right. The marks can therefore come out uneven, which
    // set_reload_state allows for.
    if (float(urandom::game.draw()) / 32767.0f < 0.5f)
        shell_fired[0] = true;
    else
        shell_fired[1] = true;
    return weapon_magazined::vs_one_shot(flag, silent);
}

void weapon_duplet::on_empty_click()
{
    // Overwrites the barrel of the last shot. The click is heard only when no cartridges are
    // available; otherwise weapon2_reload decides whether a reload follows.
    fire_state = fire_state_clicked;
    if (!ammo_available()) {
        play_sound(7, weapon_record().snd_ignore_ai_type, 0, 1, "magazined::empty_click", 0.0f);
        on_empty_weapon_fire();
    }
    weapon2_reload();
}

void weapon_duplet::on_cannot_fire()
{
    on_empty_click();
    weapon_magazined::on_cannot_fire();
}

void weapon_duplet::weapon2_reload()
{
    // The automatic reload needs an inventory, an owner, available or unlimited cartridges, an
    // empty magazine and auto_reload in the record.
    if (!owner_inventory() || !(ammo_available() || unlimited_ammo()) || ammo_loaded() != 0 || !owner().get() ||
        !firearm_record().auto_reload)
        return;
    // A left hand in use is ended before the reload is requested. Setting the target only asks for
    // it; update_fsm makes the switch.
    if ((is_left_hand_state() || in(60) || is_left_hand_fire(current_state())) && left_hand_item())
        left_hand_end();
    target_state(9);
}

u32 weapon_duplet::ammo_to_fire() const
{
    const u32 n = ammo_loaded();
    if (last_shot_double())
        return n;
    if (magazine_size() != 4)
        return 1;
    // Size 4, left side: the right side holds the first two cartridges, so the left fires what
    // exceeds them. Four loaded give 2, three give 1, two or fewer give 0. The right side below
    // fires up to two.
    if (is_left_state(fire_state))
        return n > 2 ? n - 2 : 0;
    return n > 1 ? 2 : n;
}

void weapon_duplet::on_get_shot_params(weapon_params& out) const
{
    weapon_magazined::on_get_shot_params(out);
    // Tells the shot's receiver how many cartridges went off together, on top of the bits set by
    // the base class; a single cartridge adds none.
    switch (ammo_to_fire()) {
    case 2: out.extra |= 4; break;
    case 3: out.extra |= 8; break;
    case 4: out.extra |= 16; break;
    default: break;
    }
}

u32 weapon_duplet::get_shot_sound() const
{
    return last_shot_double() ? doubletap_sound : weapon_magazined::get_shot_sound();
}

u32 weapon_duplet::get_echo_sound_id() const
{
    return last_shot_double() ? dbl_echo_sound : 3;
}

const usound::sound* weapon_duplet::select_sound(u32 slot) const
{
    if (slot != doubletap_sound && slot != dbl_echo_sound)
        return weapon_magazined::select_sound(slot);
    // A working attachment's double-shot sound at once, else the first
    // passive one's; the last activated attachment may ask for no echo.
    const u32 key = static_data_key();
    const usound::sound* found = nullptr;
    bool no_echo = false;
    for (u32 i = 0; i < installed_count(); ++i) {
        const weapon_item* item = installed_item(i);
        if (!item || !item->params || !item->activated())
            continue;
        const weapon_item_static_params& r = item->attachment_params();
        const bool echo = slot == dbl_echo_sound;
        // Set before the null test below, so an attachment without a sound of its own can still
        // silence the echo. For the double-shot slot it is always false.
        no_echo = echo && !r.need_echo(key);
        const usound::sound* sound = echo ? r.get_dbl_echo_sound(key) : r.get_doubletap_sound(key);
        if (!sound)
            continue;
        if (item->working()) {
            found = sound;
            break;
        }
        if (item->passive() && !found)
            found = sound;
    }
    // Silence outranks a sound found in the loop.
    if (no_echo)
        return nullptr;
    if (found)
        return found;
    return slot < duplet_record().sounds.size() ? &duplet_record().sounds[slot] : nullptr;
}

const shooting_particles_data& weapon_duplet::select_doubletap_particles() const
{
    const u32 key = static_data_key();
    for (u32 i = 0; i < installed_count(); ++i) {
        const weapon_item* item = installed_item(i);
        if (!item || !item->params || !item->activated())
            continue;
        // The first activated attachment with its own particles wins; working and passive ones are
        // not told apart as they are in select_sound.
        if (const shooting_particles_data* own = item->attachment_params().doubletap_particles(key))
            return *own;
    }
    return duplet_record().doubletap_particles;
}

const shooting_particles_data& weapon_duplet::particles_data() const
{
    return last_shot_double() ? select_doubletap_particles() : weapon_magazined::particles_data();
}

const str_shared& weapon_duplet::select_particles(u32 kind) const
{
    // Results are returned by reference, so they must come from records or the shared empty
    // string, never from a local.
    if (!last_shot_double())
        return weapon_magazined::select_particles(kind);
    const shooting_particles_data& p = select_doubletap_particles();
    switch (kind) {
    case 1: return p.flame_particles;
    case 2: return p.flame_particles_hud;
    case 3: return p.smoke_particles;
    case 4: return p.smoke_particles_hud;
    default: return str_shared::empty;
    }
}

void weapon_duplet::play_shot()
{
    if (!last_shot_double()) {
        weapon_magazined::play_shot();
        return;
    }
    // Without a view model a double shot has no gesture to play.
    if (has_view_model())
        (void)hud_anim_add_gesture(duplet_record().anim_doubletap, shot_channel, select_shot_weight());
}

void weapon_duplet::play_gc_shot()
{
    if (!has_view_model())
        return;
    if (last_shot_double())
        (void)hud_anim_add_gesture(duplet_record().anim_doubletap_wick, shot_channel, select_shot_weight());
    else
        weapon_magazined::play_gc_shot();
}

void weapon_duplet::on_hud_shoot()
{
    weapon_duplet_hud_item* view = duplet_view();
    if (view && in(33)) {
        view->on_tube_shoot(ammo_available());
        return;
    }
    update_on_shoot_anim(ammo_loaded());
    if (!view)
        return;
    // The barrel comes from fire_state, as the current state may have changed already. 4 stands
    // for a double shot and 5 for none, which leaves out the camera track.
    const u32 kind = is_left_state(fire_state) ? 0 : is_right_state(fire_state) ? 1 : last_shot_double() ? 4 : 5;
    if (kind != 5)
        view->on_shoot(kind, select_track_shot_weight());
}

void weapon_duplet::on_hud_item_init()
{
    weapon_magazined::on_hud_item_init();
    weapon_duplet_hud_item* view = duplet_view();
    if (!view)
        return;
    const weapon_duplet_hud_item::static_params& r = view->duplet_params();
    // on_init comes before the visibility calls, so what they set is what remains. The d bones
    // follow places 0 and 1, the u bones places 2 and 3, and the patron bones start hidden.
    view->on_init();
    view->bone_visible(r.shell_left_bone_d, shell_loaded[0]);
    view->bone_visible(r.shell_left_bone_u, shell_loaded[2]);
    view->bone_visible(r.shell_right_bone_d, shell_loaded[1]);
    view->bone_visible(r.shell_right_bone_u, shell_loaded[3]);
    for (u16 bone : {r.patron_left_bone_d, r.patron_right_bone_d, r.patron_left_bone_u, r.patron_right_bone_u})
        view->bone_visible(bone, false);
    view->on_boy_update(shell_loaded);
}

// ---- other overrides ---------------------------------------------------------------------------

void weapon_duplet::update_balance(float& factor)
{
    weapon_magazined::update_balance(factor);
    // The cartridge count may differ from what the marks say at this point, so they are rebuilt
    // and the fired ones cleared; force_item_take does the same.
    sync_barrels(true);
}

void weapon_duplet::force_item_take(human*, bool)
{
    sync_barrels(true);
}

void weapon_duplet::unload_magazine(int full, int chamber)
{
    // Only the loaded marks are cleared here; the fired marks stay as they were until the next
    // reload or sync_barrels(true).
    for (u8& loaded : shell_loaded)
        loaded = 0;
    weapon_magazined::unload_magazine(full, chamber);
}
