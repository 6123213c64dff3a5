// The player's bound keys: presses, releases and holds of input actions
// become movement commands (state_target), keyboard look, the inventory's
// device and item actions and the HUD's pop-ups. Many keys tell a tap from
// a hold: the press puts a timer on the engine's timer queue and the
// release looks whether it is still pending (pending: a tap).
//
// Threads: the game thread replays the queued presses and releases in the
// player's update; holds arrive in the main thread's input update while
// the game half waits; the timer bodies run from the timer queue.

#include <bitset>
#include <cmath>

#include "core/log/log.h"
#include "game/hud/chudmanager.h"
#include "game/items/battery/charger.h"
#include "game/items/gasmask.h"
#include "game/items/inventory.h"
#include "game/items/operable_item.h"
#include "game/items/player_items.h"
#include "game/level/input_actions.h"
#include "game/npc/base_npc_cameras.h"
#include "game/cameras/ccamera_base.h"
#include "game/player/cplayer_look.h"
#include "game/player/player_desktop.h"
#include "game/player/player_settings.h"
#include "game/player/player_static_params.h"
#include "game/weapons/weapon.h"
#include "game/world/station.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"

s32 d_popup_delay = 220;
s32 d_popup_delay_short_act = 110;

namespace {

// Action ids handled here that input_actions.h does not name.
namespace act {
inline constexpr int left = 5, right = 6, up = 7, down = 8;
inline constexpr int jump = 11, crouch = 12, crouch_toggle = 13, sprint = 14, sprint_toggle = 15, accel = 16;
inline constexpr int cam_first = 19, cam_look = 20, cam_free = 21, zoom_in = 22, zoom_out = 23;
inline constexpr int wpn_4 = 27, wpn_aim = 30, wpn_light = 34, drop = 37;
inline constexpr int map = 41, gasmask = 42, nightvision = 43, medkit = 44, wpn_next = 47, wpn_prev = 48;
inline constexpr int filter = 53, wpn_dynamite = 55, wpn_claymore = 61, wpn_c4 = 63, lighter = 66;
inline constexpr int rui = 67, hui = 68, popup_devices = 69, popup_weapons = 70;
inline constexpr int fastdrop_prev = 71, fastdrop_next = 72, golden_ammo = 73, normal_ammo = 74;
inline constexpr int pumping = 75, charger = 76, facepalm = 77;
} // namespace act

namespace ps = player_state;

constexpr u32 press = cplayer::input_press, release = cplayer::input_release, repeated = cplayer::input_repeat;

igame_hud* input_hud() { return g_game ? g_game->hud : nullptr; }

chudmanager* hud_manager()
{
    igame_hud* hud = input_hud();
    return hud ? hud->dcast_chudmanager() : nullptr;
}

bool gamepad_mode() { return g_input && g_input->gamepad_mode(); }

u32 input_now() { return engine.timing().engine_time(); }

timer_queue& timers() { return engine.timing().queue(); }

template <auto Method>
void schedule(cplayer& player, u32 delay_ms)
{
    timers().add(player_callback<Method>(player), input_now() + delay_ms);
}

// True when the timer was pending (a tap).
template <auto Method>
bool cancel(cplayer& player)
{
    return timers().remove(player_callback<Method>(player));
}

bool inventory_action(const cplayer& player, int action, u32 flags)
{
    inventory* items = player.player_inventory();
    return items && items->action(u32(action), flags);
}

weapon* active_weapon(const cplayer& player)
{
    inventory* items = player.player_inventory();
    return items ? items->active_weapon(0) : nullptr;
}

bool hud_popup_active()
{
    const chudmanager* hud = hud_manager();
    return hud && hud->is_popup_active();
}

bool hud_disabled()
{
    const chudmanager* hud = hud_manager();
    return hud && hud->hud_disabled() != 0;
}

// A release of aim is kept from the level's triggers while a toggle-aim
// weapon is held aimed by its toggle.
bool skips_level_triggers(const cplayer& player, int action, u32 flags)
{
    if (action != act::wpn_aim || (flags & release) == 0)
        return false;
    const weapon* gun = active_weapon(player);
    return gun && gun->need_aim_toggle() && gun->is_aimed();
}

int remapped(const cplayer& player, int action)
{
    for (u32 i = 0; i < 6; ++i)
        if (cplayer::rnd_ctrl_actions[i] == action)
            return int(player.rnd_ctrl[i]);
    return -1;
}

// Sprint stays blocked for a while after certain hits.
bool sprint_blocked(cplayer& player)
{
    if (player.sprint_damage_block && input_now() < player.damaged_for_sprint_timer)
        return true;
    player.sprint_damage_block = false;
    return false;
}

// The charger's key: the inventory gets the press; when it took it the
// charger is told whether to put itself away after use (the pad's way),
// else a charger with a full battery shows the HUD's notice.
void charger_press(cplayer& p)
{
    const bool taken = inventory_action(p, act::charger, press);
    charger* device = p.charger_item();
    if (taken) {
        if (device)
            device->need_auto_deactivate(gamepad_mode());
    } else if (device && !device->can_use()) {
        if (chudmanager* hud = hud_manager())
            hud->on_full_battery();
    }
}

// The actions whose press step 7 acts on (or times for its release) before
// it goes on to the movement actions.
bool acted_on_by_device(int action)
{
    switch (action) {
    case act::wpn_light:
    case act::filter:
    case act::wpn_claymore:
    case act::wpn_c4:
    case act::wpn_dynamite:
    case act::popup_devices:
    case act::popup_weapons:
    case act::charger:
    case act::facepalm: return true;
    default: return false;
    }
}

// A bound key whose action nothing here acts on yet says so once a run,
// so that a person at the window learns why the key does nothing.
void say_not_built(int action)
{
    static std::bitset<128> said;
    if (action <= 0 || action >= int(said.size()) || said[size_t(action)] || !g_input)
        return;
    said[size_t(action)] = true;
    const char* name = g_input->id_to_action(action);
    if (name && name[0] != 0)
        rlog("~ player: the key of \"%s\" does nothing yet", name);
}

// Step 7 of a press: device and item actions. 1 consumed, 0 not, -1 on to
// the movement actions.
int press_device(cplayer& p, int action, int key, u32 flags, int repeat)
{
    switch (action) {
    case act::wpn_light:
        // In pad mode the press switches the torch at once; otherwise a
        // tap switches it on the release and a hold charges.
        cancel<&cplayer::popup_devices_delay>(p);
        if (gamepad_mode())
            p.switch_torch();
        else
            schedule<&cplayer::action_charger>(p, cplayer::hold_ms);
        return -1;
    case act::map: {
        const weapon* gun = active_weapon(p);
        if (engine.network_mode == 0 && gun && gun->can_left_hand(act::lighter, false) && !gamepad_mode())
            schedule<&cplayer::action_map>(p, cplayer::hold_ms);
        else
            inventory_action(p, act::map, press);
        return 1;
    }
    case act::gasmask:
        // A resent press of the key still held (see the release) would time
        // the hold again (a second put-on or take-off when it ran out) or,
        // on the pad, switch the mask at every resend.
        if (repeat)
            return 1;
        if (gamepad_mode())
            inventory_action(p, act::gasmask, press);
        else
            schedule<&cplayer::action_gasmask>(p, cplayer::hold_ms);
        return 1;
    case act::nightvision: {
        const weapon* gun = active_weapon(p);
        if (!gun || gun->forbid_nightvision() || gun->is_firing())
            return 0;
        // The carried night vision takes the key (it puts itself on and
        // switches itself); without one nothing does yet.
        if (!inventory_action(p, act::nightvision, press))
            say_not_built(act::nightvision);
        return 1;
    }
    case act::filter:
    case act::wpn_claymore:
    case act::wpn_c4:
        inventory_action(p, action, press);
        return -1;
    case act::wpn_dynamite:
        schedule<&cplayer::show_fast_drop>(p, cplayer::hold_ms);
        return -1;
    case act::lighter:
        if (hud_popup_active() && repeat)
            return -1;
        cancel<&cplayer::popup_devices_delay>(p);
        inventory_action(p, act::lighter, press);
        return 1;
    case act::popup_devices:
        if (chudmanager* hud = hud_manager(); hud && !hud_disabled()) {
            if (hud->is_weapon_active()) {
                hud->activate_popup_devices();
            } else if (!repeat && hud->can_activate_popup()) {
                hud->activate_popup_devices();
                schedule<&cplayer::popup_devices_delay>(p, u32(d_popup_delay));
            }
        }
        return -1;
    case act::popup_weapons:
        if (p.charger_is_busy()) {
            if (!p.charger_is_hidding())
                charger_press(p);
        } else if (chudmanager* hud = hud_manager(); hud && !hud_disabled()) {
            if (hud->is_popup_active()) {
                hud->activate_popup_weapons();
            } else if (!repeat && hud->can_activate_popup()) {
                if (gamepad_mode())
                    hud->activate_popup_weapons();
                schedule<&cplayer::popup_weapons_delay>(p, u32(d_popup_delay));
            }
        }
        return -1;
    case act::charger:
        // A held key's repeats would put the charger away again at once.
        if (!repeat)
            charger_press(p);
        return -1;
    case act::facepalm:
        p.switch2_gasmask_clear(1);
        return -1;
    default:
        break;
    }
    if (inventory_action(p, action, flags))
        return 1;
    if (action == act::medkit && !hud_popup_active() && gamepad_mode())
        return p.input_connect_point(act::wpn_4, flags, key) ? 1 : 0;
    return -1;
}

// Step 9 of a press: movement and object actions.
bool press_movement(cplayer& p, int action)
{
    switch (action) {
    case input_action::forward:
        p.state_target |= ps::forward;
        if (p.ladder.get())
            p.state_target |= ps::ladder;
        else
            p.link_to_ladder();
        return true;
    case input_action::back:
        if (p.ladder.get())
            p.state_target |= ps::ladder;
        p.state_target |= ps::back;
        return true;
    case input_action::lstrafe: p.state_target |= ps::left; return true;
    case input_action::rstrafe: p.state_target |= ps::right; return true;
    case act::jump: p.state_target |= ps::jump; return true;
    case act::crouch: p.state_target |= ps::crouch; return true;
    case act::accel: p.state_target |= ps::walk; return true;
    case act::crouch_toggle: p.state_target ^= ps::crouch; return true;
    case act::sprint:
        p.state_target &= ~ps::crouch;
        if (!sprint_blocked(p))
            p.state_target |= ps::sprint;
        return true;
    case act::sprint_toggle:
        if (!sprint_blocked(p))
            p.state_target ^= ps::sprint;
        return true;
    case act::cam_first:
    case act::cam_look:
    case act::cam_free:
        if (base_npc_cameras* set = p.cameras()) {
            constexpr u32 modes[3] = {0, 2, 3};
            set->cam_set(modes[action - act::cam_first], std::numeric_limits<float>::max(), 0);
        }
        return true;
    case act::medkit:
        inventory_action(p, act::medkit, press);
        if (chudmanager* hud = hud_manager(); hud && g_level && g_level->viewed_entity() == &p)
            hud->show_medkit(false, false);
        return true;
    case act::wpn_next:
    case act::wpn_prev:
        if (chudmanager* hud = hud_manager(); hud && g_level && g_level->controlled_entity() == &p)
            action == act::wpn_next ? hud->force_next_weapon() : hud->force_prev_weapon();
        return true;
    case act::fastdrop_prev:
    case act::fastdrop_next:
        if (chudmanager* hud = hud_manager(); hud && g_level && g_level->controlled_entity() == &p)
            action == act::fastdrop_prev ? hud->force_prev_fastdrop() : hud->force_next_fastdrop();
        return true;
    case input_action::use:
    case act::rui:
    case act::hui:
        p.flags1 = u8((p.flags1 | player_flags1::use_key_held) & ~player_flags1::use_key_released);
        p.start_using(action == act::rui, action == act::hui);
        return true;
    case act::drop:
        // Dropping belongs to the inventory, not built yet: the key is
        // taken so that nothing else acts on it.
        return true;
    default:
        return false;
    }
}

// Step 5 of a release: taps against holds. 1 consumed, 0 not, -1 on.
int release_tap_or_hold(cplayer& p, int action, int repeat)
{
    switch (action) {
    case act::map:
        if (cancel<&cplayer::action_map>(p)) {
            inventory_action(p, act::lighter, press);
            return -1;
        }
        return inventory_action(p, act::map, release) ? 1 : -1;
    case act::wpn_light:
        if (cancel<&cplayer::action_charger>(p))
            p.switch_torch();
        else if (!gamepad_mode())
            inventory_action(p, p.charger_is_busy() ? act::charger : act::wpn_light, release);
        return -1;
    case act::nightvision:
        return -1;
    case act::popup_devices:
        if (repeat)
            break;
        if (cancel<&cplayer::popup_devices_delay>(p))
            p.switch2_gasmask_clear(1);
        if (chudmanager* hud = hud_manager())
            hud->deactivate_popup_devices();
        return -1;
    case act::popup_weapons:
        if (repeat)
            break;
    {
        bool consumed = false;
        if (cancel<&cplayer::popup_weapons_delay>(p) && gamepad_mode()) {
            if (p.charger_is_busy()) {
                if (!p.charger_is_hidding())
                    inventory_action(p, act::charger, release);
                consumed = true;
            } else {
                p.next_weapon();
            }
        }
        p.hide_popup_weapons();
        return consumed ? 1 : -1;
    }
    case act::gasmask:
        // A resend tells a key still held as a release and a press (the
        // hands back at rest after a wipe ask for one): the key was not let
        // go, so it is no tap (a second wipe) and the hold keeps timing from
        // its own press.
        if (repeat)
            return 1;
        if (cancel<&cplayer::action_gasmask>(p)) {
            p.switch2_gasmask_clear(0);
            return -1;
        }
        return inventory_action(p, act::gasmask, release) ? 1 : -1;
    case act::wpn_dynamite:
        if (cancel<&cplayer::show_fast_drop>(p)) {
            if (!inventory_action(p, act::wpn_dynamite, press))
                say_not_built(act::wpn_dynamite);
        } else if (chudmanager* hud = hud_manager())
            hud->hide_fastdrop();
        return -1;
    case act::charger:
    case act::pumping:
        if (gamepad_mode())
            return 1;
        inventory_action(p, action, release);
        return -1;
    default:
        break;
    }
    return inventory_action(p, action, release) ? 1 : -1;
}

bool release_movement(cplayer& p, int action)
{
    switch (action) {
    case input_action::forward:
        p.state_target &= p.ladder.get() ? ~(ps::forward | ps::ladder) : ~ps::forward;
        return true;
    case input_action::back:
        if (p.ladder.get())
            p.state_target &= ~ps::ladder;
        p.state_target &= ~ps::back;
        return true;
    case input_action::lstrafe: p.state_target &= ~ps::left; return true;
    case input_action::rstrafe: p.state_target &= ~ps::right; return true;
    case act::jump: p.state_target &= ~ps::jump; return true;
    case act::accel: p.state_target &= ~ps::walk; return true;
    case act::crouch:
        if (p.crouch_latch)
            p.crouch_latch = false;
        else
            p.state_target &= ~ps::crouch;
        return true;
    case act::sprint:
        p.state_target &= ~ps::sprint_held;
        if (!gamepad_mode())
            p.state_target &= ~ps::sprint;
        return true;
    case input_action::use:
    case act::rui:
    case act::hui:
        p.flags1 |= player_flags1::use_key_released;
        p.finish_using(action == act::rui, action == act::hui);
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- the connection point ----------------------------------------------------------------

bool cplayer::input_connect_point(int action, u32 flags, int key)
{
    if (g_level && !skips_level_triggers(*this, action, flags) &&
        g_level->on_key_connect_point(action, flags, key, gtl::weak_ptr<uobject>(static_cast<uobject*>(this)), 0))
        return true;
    if (!is_alive())
        return false;
    if (station* manned = manned_station(); manned && manned->action(action, flags, key))
        return true;
    if (::ladder* climbed = on_ladder(); climbed && climbed->action(action, flags, 0))
        return true;
    if (hud_disabled() && (flags & press) != 0)
        return false;
    inventory* carried = player_inventory();
    inventory_item* held = carried ? carried->active_item(0, 0, 0) : nullptr;
    operable_item* operable = charger_in_hands();
    if (!operable)
        operable = held ? held->dcast_operable_item() : nullptr;
    if (operable)
        operable->refresh_input(u32(action), flags);
    if (items().action(u32(action), flags, 0))
        return true;
    return operable && operable->action(u32(action), flags, u32(key));
}

station* cplayer::manned_station() const
{
    uobject* holder = parent.get();
    station* seat = holder && alive_parent_attached() ? holder->dcast_station() : nullptr;
    return seat && seat->active ? seat : nullptr;
}

::ladder* cplayer::on_ladder() const
{
    uobject* climbed = ladder.get();
    return climbed ? climbed->dcast_ladder() : nullptr;
}

void cplayer::link_to_ladder()
{
    uobject* zone = ladder_zone.get();
    ::ladder* found = zone && zone->is_alive() ? zone->dcast_ladder() : nullptr;
    if (!found || !found->player_to_ladder(*this))
        return;
    state_target |= ps::ladder;
    move_speed = 0;
}

// ---- key press ---------------------------------------------------------------------------------

bool cplayer::rcv_key_press(int action, int key, int modifiers, int repeat)
{
    if (g_game && !g_game->maploader_hidden())
        return true;
    chudmanager* hud = hud_manager();
    if (hud && repeat == 0 && hud->is_popup_active())
        hud->popup_translate_action(action, key, modifiers, 0);
    if (hud && hud->change_wpn_slot(action, u32(key), this, 0)) {
        cancel<&cplayer::popup_weapons_delay>(*this);
        return true;
    }
    if (igame_hud* any = input_hud(); any && any->on_key_press(action, key, u32(modifiers), this)) {
        state_target = 0;
        return true;
    }
    const u32 flags = repeat ? press | repeated : press;
    if (input_connect_point(action, flags, key))
        return true;
    if (!is_alive() || charger_is_hidding())
        return false;
    const int device = press_device(*this, action, key, flags, repeat);
    if (device >= 0)
        return device == 1;
    if ((flags0 & player_flags0::rnd_ctrls) != 0) {
        const int to = remapped(*this, action);
        if (to >= 0) {
            action = to;
            ++rnd_ctrls_deact;
        }
    }
    if (press_movement(*this, action))
        return true;
    // The inventory's own actions are built: one it refused now (a slot key
    // with nothing in that slot) is no key left unbuilt.
    const inventory* carried = player_inventory();
    if (repeat == 0 && !acted_on_by_device(action) && !(carried && carried->answers_action(u32(action))))
        say_not_built(action);
    return false;
}

// ---- key release --------------------------------------------------------------------------------

bool cplayer::rcv_key_release(int action, int key, int modifiers, int repeat)
{
    chudmanager* hud = hud_manager();
    bool translated = false;
    if (hud && hud->popup_has_keys())
        translated = hud->popup_translate_action(action, key, modifiers, 2);
    if (igame_hud* any = input_hud(); any && any->on_key_release(action, key, u32(modifiers)))
        return true;
    if (translated && (action == act::golden_ammo || action == act::normal_ammo))
        return input_connect_point(action, press, key);
    const u32 flags = repeat ? release | repeated : release;
    if (!is_alive())
        return input_connect_point(action, release, key);
    const int decided = release_tap_or_hold(*this, action, repeat);
    if (decided >= 0)
        return decided == 1;
    if (rnd_ctrls_deact != 0) {
        const int to = remapped(*this, action);
        if (to >= 0) {
            action = to;
            --rnd_ctrls_deact;
        }
    }
    if (input_connect_point(action, flags, key))
        return true;
    return release_movement(*this, action);
}

// ---- key hold ----------------------------------------------------------------------------------

bool cplayer::rcv_key_hold(int action, int key, int modifiers)
{
    if (!is_alive())
        return false;
    if (chudmanager* hud = hud_manager(); hud && hud->change_wpn_slot(action, u32(key), this, 1))
        return true;
    if (igame_hud* any = input_hud(); any && any->on_key_hold(action, key, u32(modifiers)))
        return true;
    // The held item's control inertia slows the keyboard look; a factor
    // that is not above 0 (or not a number) would give an endless turn or
    // none: it is taken as 1.
    const float inertia = control_inertion_factor();
    const float k = inertia > 0 ? inertia : 1.0f;
    const float dt = float(engine.timing().delta_ms()) / 1000.0f / k;
    const _vec3<float> speed = player_params() ? player_params()->rot_speed : _vec3<float>{0, 0, 0};
    switch (action) {
    case act::left:
    case act::right:
        process_mouse_move(action, speed.x * dt);
        return true;
    case act::up:
    case act::down:
        process_mouse_move(action, -speed.y * dt);
        return true;
    case act::zoom_in:
    case act::zoom_out:
        if (base_npc_cameras* set = cameras())
            if (ccamera_base* current = set->camera(set->active_kind()))
                current->action(action, 0.0f, 1.0f);
        return false;
    default:
        return false;
    }
}

// ---- the queue and the timers ------------------------------------------------------------------

void cplayer::input_step()
{
    player_desktop_step(*this);
    netinput_dispatch();
    check_lock_camera();
    update_camera_locking();
}

void cplayer::remove_key_timers()
{
    cancel<&cplayer::action_charger>(*this);
    cancel<&cplayer::popup_devices_delay>(*this);
    cancel<&cplayer::popup_weapons_delay>(*this);
    cancel<&cplayer::show_fast_drop>(*this);
    cancel<&cplayer::action_nightvision>(*this);
    cancel<&cplayer::action_gasmask>(*this);
    cancel<&cplayer::action_map>(*this);
    cancel<&cplayer::show_throwing_wpn>(*this);
    cancel<&cplayer::replace_gasmask>(*this);
}

void cplayer::action_charger() { charger_press(*this); }
void cplayer::action_nightvision() { inventory_action(*this, act::nightvision, press); }
void cplayer::action_gasmask() { inventory_action(*this, act::gasmask, press); }
void cplayer::action_map() { inventory_action(*this, act::map, press); }

void cplayer::popup_devices_delay()
{
    if (chudmanager* hud = hud_manager())
        hud->show_popup_devices();
}

void cplayer::popup_weapons_delay()
{
    chudmanager* hud = hud_manager();
    if (!hud)
        return;
    if (!gamepad_mode())
        hud->activate_popup_weapons();
    hud->show_popup_weapons();
}

void cplayer::show_fast_drop()
{
    if (chudmanager* hud = hud_manager())
        hud->show_fastdrop();
}

void cplayer::switch2_gasmask_clear(int quiet)
{
    inventory* items = player_inventory();
    // Worn: the hands' state says so, or the mask's own action put it on
    // (device_actions), of which the hands' state hears nothing.
    const gasmask* mask = gasmask_item();
    const bool worn = mask && (mask->activated_state() || mask->no_hud_idle());
    if (items && (items->is_gasmask() || worn)) {
        if (weapon* gun = items->active_weapon(0))
            gun->wish_gasmask_clear();
        return;
    }
    if (quiet == 0)
        action_gasmask();
}
