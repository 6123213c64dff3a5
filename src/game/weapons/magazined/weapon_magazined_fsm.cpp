// The magazine weapon's part of the state machine: its input actions, its
// rows of the step toward the target, its state entries, the forced
// settle, activation and the bounds reset on leaving the owner.

#include "game/weapons/magazined/weapon_magazined.h"

#include <algorithm>

#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton.h"
#include "game/hud/chudmanager.h"
#include "game/weapons/attachments/weapon_item.h"
#include "objects/base/cplayer.h"
#include "objects/base/parent_context.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/icamera_track.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// These are bits of one mask, so a press with the modifier held arrives as 1 + 4 = 5, and each
// handler tests the bits one by one instead of comparing the whole value.
constexpr u32 key_press = 1, key_release = 2, key_modifier = 4;

// The stable state a forced settle (127) keeps or moves to; 127 where the
// weapon's own settle decides.
constexpr u8 stable_state(u8 state)
{
    switch (state) {
    case 2:
    case 3:
    case 4: return state;
    case 7:
    case 8: return 3;
    case 28: return 26;
    case 33:
    case 34: return 31;
    case 36: return 35;
    case 37:
    case 38: return 37;
    case 40: return 39;
    case 46: return 2;
    case 47: return 4;
    case 53: return 51;
    default: return operable_item::no_state;
    }
}

// update_fsm works toward a reload while the target is one of these, and activate_addon leaves the
// target alone while one of them is set.
constexpr weapon_state_set reload_targets = {9, 11, 34, 49, 54};
// The states a reload target starts the reload from.
constexpr weapon_state_set reload_from = {0, 1, 17, 24, 26, 28, 31};

} // namespace

// ---- input actions --------------------------------------------------------------------------

bool weapon_magazined::action(u32 kind, u32 flags, u32 key)
{
    switch (kind) {
    case addon_action:
        // Only the press toggles the add-on. The release, and any use without a tube or gun
        // attached, goes to the base weapon.
        if ((attach_flags() & (noobtube_flag | noobgun_flag)) && (flags & key_press))
            return activate_addon() != 0;
        return weapon::action(kind, flags, key);
    case reload_action:
    case special_action: return reload_key(flags);
    case use_key_action: {
        if (!g_input || !g_input->gamepad_mode())
            return weapon::action(kind, flags, key);
        // Outside gamepad mode this key has already gone to the base, so from here on it doubles
        // as a reload key. During a reload, hiding or state 14 the key stops here with true and
        // starts nothing.
        if (is_reloading() || is_hiding() || in(14))
            return true;
        const cplayer* player = owner_player();
        // A use target takes precedence: returning false here comes before the reload is even
        // considered.
        if (player && player->use_target.get())
            return false;
        // The reload starts on the press itself, without the delayed call that reload_key sets up,
        // and the base weapon still receives the key afterwards.
        if ((flags & key_press) && can_reloading())
            reload_on_release((flags & key_modifier) != 0);
        return weapon::action(kind, flags, key);
    }
    case pickup_action:
        if (nearest_rui()) {
            // The press may have scheduled the special call before the pick-up target came near,
            // so the release cancels it here, where reload_key is not reached.
            if (flags & key_release)
                (void)magazined_cancel(call_on_special_action);
            return false;
        }
        return reload_key(flags);
    case hud_action: return false;
    default: return weapon::action(kind, flags, key);
    }
}

// Tells a short press from a held one. The press schedules the special call after
// reload_special_interval, and the release reloads only if that call could still be cancelled.
// Once the interval has run out, the release starts no reload and only check_special_state
// follows.
bool weapon_magazined::reload_key(u32 flags)
{
    if (is_reloading() || is_hiding() || in(14))
        return true;
    if (flags & key_press) {
        (void)magazined_cancel(call_on_special_action);
        magazined_call_later(call_on_special_action, firearm_record().reload_special_interval);
    }
    if (flags & key_release) {
        if (magazined_cancel(call_on_special_action))
            reload_on_release((flags & key_modifier) != 0);
        check_special_state();
    }
    return true;
}

// With an empty reserve the player gets the empty-weapon notice instead of a reload. For other
// owners, and for a reload refused while ammunition is available, nothing happens.
void weapon_magazined::reload_on_release(bool modifier)
{
    if (can_reloading()) {
        input_state(no_state, modifier);
        target_reload(modifier);
    } else if (!ammo_available() && owner_player()) {
        on_empty_weapon_fire();
    }
}

void weapon_magazined::on_special_action()
{
    // Past this test the made-up press reaches reload_key, which drops a pending special call and
    // schedules a fresh one. Hiding and state 14 end it here.
    if (is_hiding() || in(14))
        return;
    (void)action(special_action, key_press, 0);
}

void weapon_magazined::target_reload(bool modifier)
{
    // An empty magazine asks for 49, a partly filled one for 9. This only records the request:
    // update_fsm below starts the reload at once from a state in reload_from, while from 3 or 7 it
    // first ends the aim and a later step does the rest.
    input_state(ammo_loaded() == 0 ? 49 : 9, modifier);
    update_target_state();
    update_fsm();
}

void weapon_magazined::reload()
{
    if (!is_reloading())
        (void)try_reload();
}

bool weapon_magazined::try_reload()
{
    if (!owner_inventory())
        return false;
    if (!ammo_available() && !unlimited_ammo()) {
        // The reload target is dropped when there is nothing to load. Left in place, it would make
        // update_fsm try the same reload again at every step.
        target_state(0);
        return false;
    }
    if (!can_reloading())
        return false;
    notify_reload();
    state_reload();
    // Read after state_reload has switched, so this is the reload state and the target below is
    // where the weapon goes afterwards: 34 leads back to 31, and 9 leads to 0, or to 1 in friend
    // idle.
    const u8 s = current_state();
    target_state(is_friend_idle() ? 1 : s == 54 ? 51 : s == 34 ? 31 : 0);
    return true;
}

void weapon_magazined::state_reload()
{
    // try_reload calls this before it replaces the target, because a target of 49 is what selects
    // the empty reload here. In tube mode the target does not matter and the add-on's reload 34 is
    // entered.
    if (in_tube_mode())
        switch_to(34);
    else
        switch_to(target_state() == 49 ? 49 : 9);
}

void weapon_magazined::weapon2_reload()
{
    // on_empty_click calls this after each traced shot, so the usual outcome is to return here
    // because rounds are left.
    if (ammo_loaded() != 0 || !parent.get() || !firearm_record().auto_reload)
        return;
    // A menu or dialog over the game keeps the player's weapon as it is.
    const chudmanager* hud = game_hud();
    if (owner_is_level_player() && hud && hud->current_ui_mode() != chudmanager::ui_game && hud_item())
        return;
    if (ammo_available()) {
        target_reload(false);
    } else if ((attach_flags() & (noobtube_flag | noobgun_flag)) && in_tube_mode()) {
        // With no ammunition left for the add-on, the request falls back to the add-on's resting
        // state, 51 when it was aimed and 31 otherwise, so that it does not stay on firing.
        input_state(in(51) || in(53) ? 51 : 31, false);
        update_target_state();
    }
}

bool weapon_magazined::can_auto_reload() const
{
    return ammo_loaded() == 0 && parent.get() && firearm_record().auto_reload && owner_is_level_player() &&
           ammo_available();
}

bool weapon_magazined::owner_is_level_player() const
{
    // The parent test matters on a level without a player: an ownerless weapon would otherwise
    // compare null with null and count as the player's.
    return g_level && parent.get() && g_level->player() == parent.get();
}

// ---- one step toward the target -------------------------------------------------------------

void weapon_magazined::update_fsm()
{
    weapon::update_fsm();
    // Read after the base step, which may have moved both. Each call takes at most one branch
    // below, so longer ways need several calls and the animation ends between them: for target 31
    // from 0, start_tubing enters 30, and on_animation_end later moves 30 to 31.
    const u8 t = target_state(), s = current_state();
    if (t == 0 && s == 31) {
        stop_tubing();
    } else if ((t == 5 || t == 33 || t == 53) && (s == 31 || s == 51)) {
        // fire_start picks the firing state from the current one: unless the weapon counts as
        // aimed, 31 gives 33 and 51 gives 53.
        fire_start();
    } else if (reload_targets.has(t)) {
        // From a state outside this chain nothing happens and the target simply waits. The other
        // branches only leave aiming or the left-hand state, so the reload itself starts in a
        // later call.
        if (reload_from.has(s))
            reload();
        else if (s == 3 || s == 7)
            aim_end();
        else if (s == 37)
            switch_lh2_idle();
        else if (s == 51)
            noobe_aim_end();
    } else if (t == 31) {
        if (s == 0)
            start_tubing();
        else if (s == 37)
            switch_lh2_idle();
        else if (s == 51)
            noobe_aim_end();
        else if (s == 54)
            switch_to(51);
    } else if (t == 35 && s == 31) {
        // stop_tubing has to see state 31 to close the add-on's view and switch its items off. The
        // state 32 it asks for is replaced right away by 35.
        stop_tubing();
        switch_to(35);
    } else if (t == 45 && (s == 9 || s == 49)) {
        switch_to(45);
    } else if (t == 51 && s == 31) {
        try_noobe_aim_start();
    }
}

// ---- the under-barrel add-on -----------------------------------------------------------------

int weapon_magazined::activate_addon()
{
    if (!(attach_flags() & (noobtube_flag | noobgun_flag)))
        return 0;
    if (in_tube_mode()) {
        input_state(0, false);
        // A reload of the add-on is broken off first. do_hack_state(127) settles 34 to 31, and
        // from 31 with target 0 update_fsm can put the add-on away.
        if (current_state() == 34)
            do_hack_state(127);
    } else {
        input_state(31, false);
    }
    // The input state set above is kept, but a pending reload keeps its target, and the 0 tells
    // the caller that nothing was switched.
    if (reload_targets.has(target_state()))
        return 0;
    update_target_state();
    return 1;
}

void weapon_magazined::start_tubing()
{
    if (is_item_busy() || !(attach_flags() & (noobtube_flag | noobgun_flag)))
        return;
    tube_flag = true;
    const bool tube = noobetube_visible(), gun = noobegun_visible();
    // Only the add-on that shows works: the launcher (kind 12) or the gun
    // (kind 13), each as its only kind.
    for (u32 i = 0; i < installed_count(); ++i)
        if (weapon_item* item = installed_item(i); item && item->params) {
            const u32 kind = item->single_kind();
            // Each installed item with parameters gets a value, not just the chosen one. With the
            // launcher showing, kind 12 is set to true and the rest to false, which also turns off
            // whatever worked before.
            item->working((kind == 12 && tube) || (kind == 13 && gun));
        }
    play_sound(5, weapon_record().snd_ignore_ai_type, 0, 1, "magazined_tube::switch2_tube_out", 0.0f);
    if (gun)
        light_destroy();
    hud_on_tube_start();
    switch_to(30);
    (void)hud_anim_play(hud_visible(), state2_anim_str(30), true, -1);
}

void weapon_magazined::stop_tubing()
{
    const u8 s = current_state();
    if (!magazined_states::tubing.has(s) && s != 51) {
        // Outside the add-on's states a flag still held (a loaded game)
        // would keep the weapon in tube mode.
        tube_flag = false;
        return;
    }
    // hud_on_tube_end does nothing outside tube mode, so it must run before the flag is cleared
    // and the state changes.
    hud_on_tube_end();
    // The flag goes first: the state left behind is no tube state.
    tube_flag = false;
    // Only 31 plays the put-away state 32, whose animation end leads to 0. From the other add-on
    // states, such as 51, the weapon goes to 0 directly.
    switch_to(s == 31 ? 32 : 0);
    stop_addons();
}

void weapon_magazined::tube()
{
    if (!(attach_flags() & (noobtube_flag | noobgun_flag)))
        return;
    // The view can be null, so the hud steps in these methods are optional, while sounds, flags
    // and states go on without it.
    if (cweapon_magazined_hud_item* view = firearm_view())
        view->on_tube();
    play_anim_idle(false);
}

void weapon_magazined::switch2_tube_out()
{
    if (!(attach_flags() & (noobtube_flag | noobgun_flag)))
        return;
    play_sound(6, weapon_record().snd_ignore_ai_type, 0, 1, "magazined_tube::switch2_tube_out", 0.0f);
    (void)hud_anim_play(hud_visible(), state2_anim_str(32), true, -1);
}

void weapon_magazined::switch2_tube_reload()
{
    if (!(attach_flags() & (noobtube_flag | noobgun_flag)))
        return;
    play_sound(8, firearm_record().snd_reload_ai_type, 0, 1, "magazined_tube::switch2_tube_out", 0.0f);
    (void)hud_anim_play(hud_visible(), state2_anim_str(34), true, -1);
    if (cweapon_magazined_hud_item* view = firearm_view()) {
        play_camera_track(*view, state2_track(34), true, cweapon_magazined_hud_item::group_reload, 0.0f, -1.0f,
                          -1.0f);
        view->reload_track = true;
    }
    if (noobetube_visible())
        update_texture_cb();
}

void weapon_magazined::hud_on_tube_start()
{
    if (cweapon_magazined_hud_item* view = firearm_view()) {
        view->on_tube_start(state2_track(30));
        view->tube_visible = noobetube_visible();
        view->gun_visible = noobegun_visible();
    }
}

void weapon_magazined::noobe_aim_start()
{
    if (is_item_busy())
        return;
    // State 50 plays the motion into the aim. When it ends, on_animation_end enters 51, whose
    // entry calls noobe_aim.
    switch_to(50);
    if (cweapon_magazined_hud_item* view = firearm_view())
        view->on_noobe_aim_start(select_track(0xFFFFFFFF));
    crosshair_auto_aim(1, 0);
}

void weapon_magazined::noobe_aim()
{
    play_anim_idle(false);
    if (cweapon_magazined_hud_item* view = firearm_view())
        view->on_noobe_aim();
    crosshair_auto_aim(0, 0);
}

void weapon_magazined::noobe_aim_end()
{
    if (!in(51))
        return;
    // The view is told while 51 is still the current state. The switch to 52 then plays the way
    // out, and its end returns to 31.
    if (cweapon_magazined_hud_item* view = firearm_view())
        view->on_noobe_aim_end(select_track(51));
    switch_to(52);
}

void weapon_magazined::try_noobe_aim_start()
{
    // Aiming the add-on needs a free left hand. An item that reports no_hud_idle is put away first
    // through left_hand_out, and with any other item the state stays as it is.
    const inventory_item* special = left_hand_item();
    if (!special)
        noobe_aim_start();
    else if (special->no_hud_idle())
        (void)left_hand_out();
}

void weapon_magazined::switch2_noobe_aim()
{
    (void)play_state_motion(select_anim(current_state()), noobe_aim_in_mark);
}

void weapon_magazined::switch_noobe_aim_2_noobe()
{
    (void)play_state_motion(select_anim(current_state()), noobe_aim_out_mark);
}

float weapon_magazined::aim_progress() const
{
    const icamera_track* track = find_camera_track(cweapon_magazined_hud_item::group_aim);
    return track ? track->amount() : 0.0f;
}

void weapon_magazined::stop_addons()
{
    if (noobetube_visible() || noobegun_visible())
        for (u32 i = 0; i < installed_count(); ++i)
            if (weapon_item* item = installed_item(i))
                item->working(false);
    if (noobegun_visible())
        light_destroy();
}

void weapon_magazined::switch_idle2_lh()
{
    const inventory_item* special = left_hand_item();
    // Checked before the base call, which may change the state. The add-on is closed here only
    // when the item stays in the hand, the same condition that switch_hturn applies below.
    if (magazined_states::tubing.has(current_state()) && special && !special->need_LH_end()) {
        stop_addons();
        hud_on_tube_end();
        input_state(no_state, false);
    }
    weapon::switch_idle2_lh();
    switch_hturn(select_hturn_lh(), true);
}

void weapon_magazined::hud_on_tube_end()
{
    if (!in_tube_mode())
        return;
    if (cweapon_magazined_hud_item* view = firearm_view())
        view->on_tube_end(state2_track(30), state2_track(32));
}

// ---- the hud turn channels and the left hand ------------------------------------------------

void weapon_magazined::switch_hturn(const str_shared& name, bool left_hand_gate)
{
    // With the gate on, the turn channels are replaced only while the left hand holds an item that
    // does not need LH end. Otherwise the channels already playing stay untouched.
    if (left_hand_gate) {
        const inventory_item* special = left_hand_item();
        if (!special || special->need_LH_end())
            return;
    }
    // Removal comes first so that the old turn motion does not go on beside the new one.
    remove_hturn_channels();
    add_hturn_channels(name);
}

void weapon_magazined::switch_LH2_idle()
{
    weapon::switch_LH2_idle();
    switch_hturn(select_hturn(), true);
}

// Not to be confused with switch_LH2_idle, whose name differs only in case. This one asks
// left_hand_out to put the hand away, which enters 39, and changes the turn channels only if that
// succeeds.
void weapon_magazined::switch_lh2_idle()
{
    if (left_hand_out())
        switch_hturn(select_hturn(), true);
}

bool weapon_magazined::left_hand_out()
{
    const bool out = weapon::left_hand_out();
    if (out)
        switch_to(39);
    return out;
}

bool weapon_magazined::lh2_fp()
{
    const bool out = weapon::lh2_fp();
    if (out)
        switch_to(43);
    return out;
}

void weapon_magazined::aim()
{
    play_anim_idle(false);
    weapon::aim();
}

u32 weapon_magazined::update_type() const
{
    u32 flags = weapons_stuff::update_type();
    // The base's answer stands if it sets any of the low 13 bits or the weapon has an owner. The
    // reasons below therefore count only for a weapon lying free: with script fire, 0x2000 becomes
    // 0x2010.
    if ((flags & 0x1FFF) != 0 || owner().get())
        return flags;
    if (script_fire)
        flags |= 0x10;
    if (object_flags.load(std::memory_order_relaxed) & (1u << 27))
        flags |= 0x1;
    return flags;
}

// ---- entering states ------------------------------------------------------------------------

void weapon_magazined::do_state_switch(u8 state, int flag)
{
    if (state == 2) {
        // stop_tubing decides by the current state, so it has to run before the base replaces that
        // state with 2.
        stop_tubing();
        hud_on_aiming(true);
    }
    // The base comes first because entries such as switch2_noobe_aim choose their motion by
    // current_state() and must find the new state there.
    weapon::do_state_switch(state, flag);
    switch (state) {
    case 31: tube(); break;
    case 32: switch2_tube_out(); break;
    case 33:
    case 53: switch2_fire(); break;
    case 34:
    case 54: switch2_tube_reload(); break;
    case 50: switch2_noobe_aim(); break;
    case 51: noobe_aim(); break;
    case 52: switch_noobe_aim_2_noobe(); break;
    default: break;
    }
}

void weapon_magazined::do_hack_state(u8 state)
{
    if (state != no_state) {
        weapon::do_hack_state(state);
        return;
    }
    // A state with a stable counterpart is set through operable_item directly, which skips the
    // entries of this class and of weapon. Settling 33 to 31 thus does not run tube() again.
    const u8 stable = stable_state(current_state());
    if (stable == no_state)
        weapon::do_hack_state(no_state);
    else
        operable_item::do_state_switch(stable, 1);
}

void weapon_magazined::reset_input()
{
    const u8 s = current_state();
    // Bit 0x80 is masked out before the comparison, so an input of 0x89 matches state 9. If the
    // input names another state, it is a different request and is kept.
    if ((input_state() & 0x7F) != s)
        return;
    input_state(choose_idle(s), false);
}

// Shared by stop_aiming and stop_firing: in tube mode both lead back to 31, and true tells them to
// skip the base version, which knows nothing of this detour.
bool weapon_magazined::stay_in_tube()
{
    if (!in_tube_mode())
        return false;
    input_state(31, false);
    update_target_state();
    return true;
}

void weapon_magazined::stop_aiming()
{
    if (!stay_in_tube())
        weapon::stop_aiming();
}

void weapon_magazined::stop_firing()
{
    if (!stay_in_tube())
        weapon::stop_firing();
}

void weapon_magazined::switch2_fire()
{
    // The request is what lets state_fire take a shot without script fire, so this test enforces
    // the pause between bursts. If a burst ends at 5000 with a pause of 200, entering a firing
    // state at 5100 sets no request, while at 5200 it does.
    if (!is_friend_idle() && engine.timing().engine_time() >= next_burst_time)
        shot_request = true;
}

void weapon_magazined::hud_on_aiming(bool on)
{
    if (cweapon_magazined_hud_item* view = firearm_view())
        view->aiming(on);
    for (u32 i = 0; i < installed_count(); ++i)
        if (weapon_item* item = installed_item(i))
            item->aiming(on);
}

// ---- reloading ------------------------------------------------------------------------------

void weapon_magazined::switch2_reload()
{
    enter_reload(false);
}

void weapon_magazined::switch2_reload_empty()
{
    enter_reload(true);
}

void weapon_magazined::enter_reload(bool empty)
{
    cweapon_magazined_hud_item* view = firearm_view();
    // Undoes what switch2_showing did for a weapon shown without its clip: the clip becomes
    // visible, the first magazine is attached again, and the second only if clip_out_second
    // recorded it.
    if (view && clip_out && firearm_record().need_clip_out) {
        view->clip_visibility(true);
        set_attaches((attach_flags() & ~magazine_2_flag) | magazine_1_flag | (clip_out_second ? magazine_2_flag : 0));
    }
    play_sound(8, firearm_record().snd_reload_ai_type, 0, 1, empty ? "magazined::reload_empty" : "magazined::reload", 0);
    uskeleton::skeleton* skeleton = view && view->hud_model ? view->hud_model->control() : nullptr;
    // Two hud channels are faded out before the reload motion starts, so that they do not play
    // over it. Without a view, a model or an animated skeleton the step is skipped.
    if (animated_control* player = skeleton ? skeleton->is_animated() : nullptr)
        for (u32 channel : {17u, 18u})
            (void)player->fade_motion(channel, 0xFFFF, 2.0f, 0, 0);
    if (is_aimed())
        aim_end();
    if (empty) {
        play_anim_reload_empty();
        weapon::switch2_reload_empty();
    } else {
        play_anim_reload();
        weapon::switch2_reload();
    }
}

void weapon_magazined::play_anim_reload()
{
    play_reload(firearm_record().anim_reload_short, 65, false);
}

void weapon_magazined::play_anim_reload_empty()
{
    play_reload(firearm_record().anim_short_reload_empty, 66, true);
}

void weapon_magazined::play_reload(const motions_t& short_set, u8 clip_state, bool empty)
{
    cweapon_magazined_hud_item* view = firearm_view();
    if (clip_out && short_set.count) {
        // The short reload runs under its own state, 65 or 66, so that on_animation_end can tell
        // it from the full one. With no short motions the full set plays and the state stays as it
        // was.
        operable_item::do_state_switch(clip_state, 1);
        (void)play_state_motion(&short_set, clip_state);
        if (view) {
            play_camera_track(*view, state2_track(current_state()), true, cweapon_magazined_hud_item::group_reload,
                              0.0f, -1.0f, -1.0f);
            view->reload_track = true;
        }
        return;
    }
    (void)play_state_motion(select_anim(current_state()), current_state());
    if (!view)
        return;
    if (empty)
        view->on_reload_empty(state2_track(current_state()));
    else
        view->on_reload(state2_track(current_state()));
}

void weapon_magazined::reload_end()
{
    // Must come before the switch to idle, because it compares the input with the reload state
    // that has just ended. After the switch they would no longer match and the finished reload
    // would stay requested.
    reset_input();
    switch_state_idle(1);
    to_friend_mode();
    // Arms the empty click again: on_empty_click sets this to 2 and then stays silent until it is
    // back at 1 or below.
    first_empty_click(0);
    update_target_state();
}

void weapon_magazined::on_animation_end(const str_shared& name, s32 tag)
{
    switch (current_state()) {
    case 4: hud_on_aiming(false), sniper_reload(); break;
    case 9:
    case 11:
    case 34:
    case 49: reload_end(); break;
    // State 65 is turned into 9 first because the input still holds 9. reset_input would not match
    // it against 65 and the request would survive the reload.
    case 65: switch_to(9), reload_end(); break;
    case 66: switch_to(49), reload_end(); break;
    case 12:
        update_texture_cb();
        if (mp_mode())
            weapon2_reload();
        break;
    case 30:
        switch_to(31);
        // A launcher or gun that can be loaded is loaded as soon as it is out: target 34 from
        // state 31 makes update_fsm call reload, which enters 34 in tube mode.
        if (can_reloading())
            target_state(34);
        show_ammo_UI();
        break;
    case 32:
        do_state_switch(0, 0);
        show_ammo_UI();
        break;
    case 50: switch_to(51); break;
    case 52: switch_to(31); break;
    case 54:
        // This reload began from the add-on's aim, so reload_end does not fit. The weapon goes to
        // 31 and asks for 51, and update_fsm then takes up the aim again from there.
        switch_to(31);
        to_friend_mode();
        first_empty_click(0);
        input_state(51, false);
        update_target_state();
        break;
    case 56: switch_hturn(select_hturn(), true); break;
    default: break;
    }
    weapon::on_animation_end(name, tag);
}

const chud_item_container::motions_t* weapon_magazined::state2_anim(u8 state) const
{
    // Motions brought by an attachment win over the weapon's own record, and states not listed
    // below fall to the base.
    if (const motions_t* attached = attached_state2_anim(state))
        return attached;
    const static_params& r = firearm_record();
    switch (state) {
    case 5:
    case 6: return &r.anim_shoot;
    case 7:
    case 8:
    case 46:
    case 47:
    case 48: return &r.anim_shoot_aim;
    case 9: return &r.anim_reload;
    case 36:
    case 38:
    case 40: return &r.anim_gc_shoot;
    case 49: return &r.anim_reload_empty;
    default: return weapon::state2_anim(state);
    }
}

str_shared weapon_magazined::state2_track(u8 state)
{
    const cweapon_magazined_hud_item* view = firearm_view();
    if (!view)
        return str_shared();
    // An attachment's camera track is used only if it is not empty. Otherwise the hud record's
    // track for the state applies, with a short variant for 9 while the clip is out.
    if (const str_shared& attached = attached_state2_track(state); attached.size())
        return attached;
    const magazined_hud_static_params& p = view->magazined_params();
    switch (state) {
    case 2:
    case 3: return p.aim_idle_camera_track;
    case 9: return clip_out ? p.short_reload_camera_track : p.reload_camera_track;
    case 35: return p.gasmask_clear_track;
    case 43: return p.gasmask_clear_track_lighter;
    case 49: return clip_out ? str_shared() : p.reload_empty_camera_track;
    case 51: return p.aim_noobe_camera_track;
    default: return weapon::state2_track(state);
    }
}

void weapon_magazined::on_empty_weapon_fire()
{
    if (cplayer* player = owner_player())
        player->on_empty_weapon_fire();
}

void weapon_magazined::switch_mode()
{
    if (!in(0))
        return;
    queue_length = queue_length == 1 ? 0 : 1;
    play_sound(11, weapon_record().snd_ignore_ai_type, 0, 1, "magazined::switch_mode", 0);
}

// ---- showing, hiding, leaving the owner -----------------------------------------------------

bool weapon_magazined::activate()
{
    if (!weapon::activate())
        return false;
    ammo_loaded(ammo_loaded());
    // A weapon drawn empty starts its reload at once, but only for the local player, with auto
    // reload set and ammunition in reserve.
    if (activation_flag && ammo_loaded() == 0 && owner_is_local_player() && firearm_record().auto_reload &&
        ammo_available())
        target_reload(false);
    return true;
}

void weapon_magazined::deactivate()
{
    // The add-on, the aim and the pending special call are all wound up before the base
    // deactivates, since the view calls below depend on the state the weapon is still in.
    stop_tubing();
    if (cweapon_magazined_hud_item* view = firearm_view()) {
        if (is_aimed()) {
            view->on_aim_end(select_track(0xFFFFFFFF), idle_comp_track(), select_aim_track_accrue());
            do_state_switch(0, 0);
        } else if (in_tube_mode()) {
            hud_on_tube_end();
            do_state_switch(0, 0);
        }
    }
    (void)magazined_cancel(call_on_special_action);
    weapon::deactivate();
}

void weapon_magazined::switch2_showing()
{
    hud_anim_remove_gestures(shot_channel, 10.0f);
    hud_anim_remove_gestures(gc_shot_channel, 10.0f);
    weapon::switch2_showing();
    cweapon_magazined_hud_item* view = hud_item() ? firearm_view() : nullptr;
    if (!view || !clip_out || !firearm_record().need_clip_out)
        return;
    view->clip_visibility(false);
    // Must be read before the flags are stripped on the next line, as it is the only note
    // enter_reload has of whether to put the second magazine back.
    clip_out_second = (attachments & magazine_2_flag) != 0;
    set_attaches(attachments & ~(magazine_1_flag | magazine_2_flag));
}

void weapon_magazined::switch2_hiding()
{
    // The reload sound (slot 8) fades out with the weapon.
    if (sounds.size() > 8 && sounds[8].live())
        sounds[8].feedback->stop(0.1f);
    weapon::switch2_hiding();
    if (cweapon_magazined_hud_item* view = clip_out && hud_item() ? firearm_view() : nullptr)
        view->clip_visibility(false);
}

void weapon_magazined::on_before_independent(const object_ref& up, const parent_context& context)
{
    weapon::on_before_independent(up, context);
    // A weapon with burst bounds falls back to single shots, so 3 and 6 become 1 and 1 with a
    // length of 1. With both bounds at 0 the automatic length is left alone.
    if (burst_min != 0 || burst_max != 0) {
        burst_min = burst_max = 1;
        queue_length = 1;
    }
    if (pause_min != 0 || pause_max != 0)
        pause_min = pause_max = 0;
}

// ---- per frame ------------------------------------------------------------------------------

void weapon_magazined::update_state(u32 dt)
{
    weapon::update_state(dt);
    weapon_hud_item* held = hud_item() ? view_model() : nullptr;
    const cweapon_magazined_hud_item* view = held ? held->dcast_magazined_hud_item() : nullptr;
    static const str_shared hud_turn("hud_turn");
    hud_anim_param(hud_turn, view ? view->inertion : 0.0f);
    need_crosshair_flag = view && view->need_crosshair() &&
                          (magazined_states::crosshair.has(current_state()) || is_left_hand());
    const float dt_s = float(dt) / 1000.0f;
    if (magazined_states::firing.has(current_state()) || script_fire) {
        // The step runs before the time is taken off, so with a shot interval of 0.1 s and a frame
        // of 16 ms a shot from timer 0 leaves 0.084. A timer below 0 carries over: at -0.02 the
        // next shot sets it to 0.08, which keeps the rate independent of the frame length.
        if (can_fire() || vs_ignore_ammo())
            state_fire(dt_s);
        if (shot_timer > 0) {
            shot_timer -= dt_s;
        } else if (can_fire()) {
            // The weapon could fire, yet the timer has run out and no shot raised it again, so the
            // burst is over or nothing was requested.
            stop_shooting();
        } else {
            if (ammo_loaded() == 0 || !sp_can_fire())
                on_empty_click();
            // on_empty_click may have started a reload through weapon2_reload, and settling the
            // state now would break it off.
            if (!is_reloading())
                do_hack_state(no_state);
        }
    } else if (magazined_states::shot_timer_rundown.has(current_state())) {
        // Held at 0 here, unlike in the firing branch. Time spent not firing would otherwise pile
        // up below 0, and script fire would release it as several shots in one step.
        shot_timer = std::max(0.0f, shot_timer - dt_s);
    }
}
