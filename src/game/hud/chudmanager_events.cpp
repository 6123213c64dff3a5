// What the game tells the HUD (pick-ups, weapons, devices, pop-ups, the map)
// and the player's weapon-selection input, turned into the widgets' sounds,
// notices, pop-ups and counters. Game thread.

#include "game/hud/chudmanager.h"
#include "game/items/inventory.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The level's player object; null without a level or a player.
uobject* level_player()
{
    // Both steps can give null, so the handlers that go on to use the object test it first.
    return g_level ? g_level->player() : nullptr;
}

// The taker is the level's player when both are empty or both name the
// same object.
bool taken_by_player(const gtl::weak_ptr<uobject>& taker)
{
    return taker.get() == level_player();
}

// The ammunition type that serves as money.
constexpr u32 money_ammo_type = 5;

// Missile kinds by their pick-up sound.
bool is_grenade(u32 kind)
{
    // Of the kinds on_missile_taken knows, 0, 10, 14 and 17 have sounds of their own and 15 is
    // turned away before this is asked.
    return kind == 3 || kind == 9 || kind == 13 || kind == 18;
}

} // namespace

// ---- the weapon widget ---------------------------------------------------------------

void chudmanager::show_weapon()
{
    if (human* player = level_human()) {
        // The last argument says which request opens the item: 1 here, 2 in show_ammo, 4 in
        // show_fastdrop. The hide methods pass the same numbers back, so a new value needs its own
        // hide call.
        m_weapon.show_active_item(player, 1);
        check_gold_ammo(player);
    }
}

void chudmanager::show_ammo()
{
    if (human* player = level_human()) {
        m_weapon.show_active_item(player, 2);
        check_gold_ammo(player);
    }
}

// Leaves the gold notice as it stands: unlike show_weapon and show_ammo, it makes no call to
// check_gold_ammo.
void chudmanager::show_fastdrop()
{
    if (human* player = level_human())
        m_weapon.show_active_item(player, 4);
}

// Undoes show_weapon and show_ammo together, and takes down notice 16, which either of them may
// have raised through check_gold_ammo. The fast-drop request stays.
void chudmanager::hide_weapon()
{
    m_weapon.hide_active_item(1);
    m_weapon.hide_active_item(2);
    m_weapon.hide_action(16);
}

void chudmanager::hide_fastdrop()
{
    m_weapon.hide_active_item(4);
}

void chudmanager::check_gold_ammo(human* player)
{
    // The military-grade notice shows while the magazine weapon in the
    // hands is linked to money cartridges.
    const inventory* items = cui_weapon::items_of(player);
    // From here a null at any link (no inventory, empty hands, another kind of weapon, no linked
    // box) runs down the chain and ends in the hide branch, so a notice left by the previous
    // weapon goes too.
    inventory_item* active = items ? items->active_item_mt(0) : nullptr;
    const weapon_magazined* gun = active ? active->dcast_weapon_magazined() : nullptr;
    uobject* box = gun ? gun->ammo_item.get() : nullptr;
    const inventory_item* ammo = box ? box->dcast_inventory_item() : nullptr;
    if (ammo && ammo->is_money())
        m_weapon.show_action(player, 16, false);
    else
        m_weapon.hide_action(16);
}

void chudmanager::on_money_changed()
{
    if (human* player = level_human())
        m_weapon.show_action(player, 32, false);
}

// Raises the same notice 16 as check_gold_ammo but without looking at the gun, so a later check or
// hide_weapon can take it down again.
void chudmanager::on_fire_money()
{
    if (human* player = level_human())
        m_weapon.show_action(player, 16, false);
}

void chudmanager::force_weapon(int forward)
{
    // Starts at 2 so that the sound below plays only if change_weapon writes 0 or 1; a call that
    // leaves the value alone stays silent.
    unsigned result = 2;
    m_weapon.change_weapon(level_human(), forward, &result);
    if (m_inventory_allowed && result <= 1)
        m_sounds.play(chud_sounds::change_weapon, 1.0f);
}

// False when the widget is inactive, otherwise the widget's own answer. The map pop-up counts as
// active here, as it does in is_weapon_enabled.
bool chudmanager::change_wpn_slot(int action, u32 pressed, human* player, int flag)
{
    return m_weapon.active() ? m_weapon.action(action, pressed, player, flag) : false;
}

void chudmanager::change_weapon_xmode(float x, float y, bool mouse)
{
    if (mouse)
        m_weapon.process_mouse(level_human(), x, y);
    else
        m_weapon.process_pad(level_human(), x, y);
}

bool chudmanager::is_weapon_enabled()
{
    return m_weapon.active();
}

// True only for a widget the player opened himself. With the map pop-up up, is_weapon_enabled
// gives true and this gives false, which is what lets on_key_press pass keys to the widget and
// lets pick-ups still show their shells.
bool chudmanager::is_weapon_active()
{
    return m_weapon.active() && !m_map_popup_shown;
}

bool chudmanager::weapon_shown()
{
    return m_weapon.active() && m_weapon.opened();
}

bool chudmanager::is_trade_show()
{
    return m_trade_deal.active();
}

// ---- device notices --------------------------------------------------------------------

void chudmanager::device_notice(u32 kind, bool highlight)
{
    // The two widgets number their notices separately: 32 is night vision on the device pop-up but
    // the money notice on the weapon widget. Check both before passing a new kind.
    if (gamepad_mode())
        m_popup.show_action(kind, 0, highlight, 0);
    else
        m_weapon.show_action(level_human(), kind, highlight);
}

void chudmanager::show_gasmask(u8 kind, bool highlight)
{
    // Kinds 2 and 4 give notice 4, the one on_filter_taken shows; the rest give notice 2.
    device_notice(kind == 2 || kind == 4 ? 4 : 2, highlight);
}

void chudmanager::show_medkit(bool force, bool highlight)
{
    if (!g_level || g_level->load_state() <= 4)
        return;
    // force gets past hidden HUD items only; the test of the level's load state above still holds.
    if (!force && !hud_items_shown())
        return;
    device_notice(1, highlight);
}

void chudmanager::show_nightvision(bool highlight)
{
    // Without a gamepad nothing may be shown, because device_notice would then send 32 to the
    // weapon widget, where it is the money notice.
    if (!g_level || g_level->load_state() <= 4 || !hud_items_shown() || !gamepad_mode())
        return;
    m_popup.show_action(32, 0, highlight, 0);
}

// ---- pick-ups --------------------------------------------------------------------------

void chudmanager::on_ammo_taken(const gtl::weak_ptr<uobject>&, const inventory_item* item, u32 count, bool silent)
{
    // The taker is not looked at: the level's player must be a living cplayer, or neither sound,
    // shells nor money follow.
    uobject* object = level_player();
    cplayer* player = object ? object->dcast_cplayer() : nullptr;
    if (!player || !player->is_alive())
        return;
    // A null item still gets the default ammunition sound, which is why the null test comes after
    // this line.
    if (!silent)
        m_sounds.play(item && item->is_money() ? chud_sounds::money_ammo : chud_sounds::default_ammo, 1.0f);
    if (!item)
        return;
    // The shells give way to an open weapon or device pop-up, and a count of 0 shows nothing.
    if (!is_weapon_active() && !m_popup.active() && count != 0)
        m_shells.show(item, count);
    const bool shown = hud_items_shown() || (g_level && g_level->load_state() >= 5);
    // The top bit is set on top of the unit count: 30 units go out as 0x8000001E. The count must
    // stay below 0x80000000 to come through unchanged.
    if (item->ammo_type() == money_ammo_type && shown)
        player->notify_money(item->units() | 0x80000000u);
}

void chudmanager::on_wpn_taken(const gtl::weak_ptr<uobject>& taker, u8)
{
    if (taken_by_player(taker))
        m_sounds.play(chud_sounds::take_object, 1.0f);
}

void chudmanager::on_missile_taken(const gtl::weak_ptr<uobject>& taker, const inventory_item* item, u32 item_kind,
                                   u32 count)
{
    // Kind 15 is dropped whole, with no sound and no shells. A kind that matches no branch below
    // is only silent: its shells still show.
    if (!taken_by_player(taker) || item_kind == 15)
        return;
    if (item_kind == 0)
        m_sounds.play(chud_sounds::knife, 1.0f);
    else if (is_grenade(item_kind))
        m_sounds.play(chud_sounds::grenade, 1.0f);
    else if (item_kind == 10 || item_kind == 14)
        m_sounds.play(chud_sounds::take_object, 1.0f);
    else if (item_kind == 17)
        m_sounds.play(chud_sounds::arrow, 1.0f);
    if (is_weapon_active() || m_popup.active())
        return;
    // A count of 0xFFFFFFFF asks for the item's own units: with an item of 3 units it shows 3,
    // while a count of 2 shows 2.
    m_shells.show(item, count == 0xFFFFFFFFu && item ? item->units() : count);
}

void chudmanager::on_filter_taken(const gtl::weak_ptr<uobject>& taker, u32, bool silent)
{
    uobject* player = level_player();
    // The player is tested apart from the taker because taken_by_player is also true when both are
    // empty.
    if (!taken_by_player(taker) || !player || !player->dcast_cplayer())
        return;
    if (!silent)
        m_sounds.play(chud_sounds::filter, 1.0f);
    device_notice(4, false);
}

void chudmanager::on_medkit_taken(const gtl::weak_ptr<uobject>& taker, u32)
{
    if (!taken_by_player(taker))
        return;
    m_sounds.play(chud_sounds::medkit, 1.0f);
    // The sound has already played; only the notice waits for the level to be loaded far enough
    // and the HUD items to be shown. State 5 and up is the same limit as show_medkit's "not 4 or
    // less".
    if (g_level && g_level->load_state() >= 5 && hud_items_shown())
        device_notice(1, false);
}

void chudmanager::on_unknown_taken(const gtl::weak_ptr<uobject>& taker)
{
    if (taken_by_player(taker))
        m_sounds.play(chud_sounds::take_object, 1.0f);
}

// ---- pop-up menus and the map ----------------------------------------------------------

void chudmanager::activate_popup_weapons()
{
    // Activating and drawing are separate steps: show_popup_weapons turns the drawing on.
    // show_map_popup takes both in this order.
    if (m_inventory_allowed)
        m_weapon.activate(level_human(), 1);
}

void chudmanager::show_popup_weapons()
{
    if (m_inventory_allowed)
        m_weapon.set_render_enabled(true, m_civil_mode);
}

void chudmanager::deactivate_popup_weapons()
{
    // Closing does not ask m_inventory_allowed, so a pop-up opened before the inventory was
    // forbidden can still be closed.
    if (m_weapon.active())
        m_weapon.deactivate(level_human(), 0);
}

void chudmanager::activate_popup_devices()
{
    if (m_inventory_allowed && can_activate_popup())
        m_popup.activate(&m_weapon_background, m_civil_mode, this);
}

void chudmanager::show_popup_devices()
{
    if (m_inventory_allowed)
        m_popup.set_render_enabled(true);
}

void chudmanager::deactivate_popup_devices()
{
    if (m_popup.active())
        m_popup.deactivate(0);
}

int chudmanager::get_popup_key_id(int action)
{
    // -1 stands for no key while the device pop-up is closed.
    return m_popup.active() ? m_popup.get_key_id(action) : -1;
}

void chudmanager::show_map_popup()
{
    const uobject* player = level_player();
    const cplayer* as_player = player ? const_cast<uobject*>(player)->dcast_cplayer() : nullptr;
    const u8 difficulty = as_player ? as_player->difficulty_id() : 0;
    // Only difficulties 4 and 5 have this pop-up; a missing player counts as 0 and is turned away.
    // The second test makes a repeated call do nothing.
    if ((difficulty != 4 && difficulty != 5) || m_map_popup_shown)
        return;
    // Set even when the inventory is not allowed, so the flag says that the map is up, not that
    // the widget is. hide_map_popup therefore tests the widget separately.
    m_map_popup_shown = true;
    if (m_inventory_allowed) {
        m_weapon.activate(level_human(), 1);
        m_weapon.set_render_enabled(true, m_civil_mode);
    }
}

void chudmanager::hide_map_popup()
{
    if (!m_map_popup_shown)
        return;
    if (m_weapon.active())
        m_weapon.deactivate(level_human(), 0);
    // Cleared after the widget is closed: until then is_weapon_active stays false, so the closing
    // widget does not pass for one the player opened.
    m_map_popup_shown = false;
}

// ---- use icons, money, trade screens -------------------------------------------------

void chudmanager::deactivate_use_icon()
{
    // Locked and unlocked by hand, so nothing put between the two calls may return early, or the
    // lock stays held.
    m_use_icons.lock.lock();
    m_use_icons.deactivate(1);
    m_use_icons.lock.unlock();
}

void chudmanager::show_gold(bool show, int amount, bool always)
{
    if (show)
        m_ammo_money.activate(amount, 0, true, always);
    else
        m_ammo_money.deactivate();
}

void chudmanager::deactivate_all()
{
    m_weapon.deactivate(level_human(), 0);
    m_shells.hide_all();
    m_bullet_exchange.deactivate();
    m_trade_deal.deactivate(false);
}

// ---- input -----------------------------------------------------------------------------

bool chudmanager::on_key_press(int action, int, u32 pressed, human* player)
{
    // While the player's own weapon pop-up is open the key is refused here; change_wpn_slot is the
    // way to the widget then.
    if (is_weapon_active())
        return false;
    // The widget is active here only while the map pop-up is shown.
    return m_weapon.active() ? m_weapon.action(action, pressed, player, 0) : false;
}

bool chudmanager::process_mouse_move(int code, float, human*)
{
    // Code 9 steps forward and 10 back. Other codes, and both of these while the inventory is not
    // allowed, are reported as not handled.
    if (!m_inventory_allowed || (code != 9 && code != 10))
        return false;
    force_weapon(code == 9 ? 1 : 0);
    // Handled even if the weapon did not change; force_weapon keeps that result to itself.
    return true;
}
