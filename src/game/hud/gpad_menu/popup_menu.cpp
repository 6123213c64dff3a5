// The device menu's actions ("devices_popup"): built from the pop-up
// preset, translated from keys and stick directions, and their states for
// the level's player.

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/archive/u_archive.h"
#include "game/hud/gpad_menu/cui_popup_gpad_menu.h"
#include "game/hud/hud_items.h"
#include "game/items/inventory.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "game/weapons/pneumatic/weapon_pneumo.h"
#include "game/weapons/weapon.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/game/control_presets.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"

using popup_menu = cui_popup_gpad_menu::popup_menu;

namespace {

// Input action ids the menu knows.
enum menu_action : int {
    pm_wpn_4 = 27,
    pm_time = 33,
    pm_wpn_light = 34,
    pm_gasmask = 42,
    pm_nightvision = 43,
    pm_medkit = 44,
    pm_wpn_next = 47,
    pm_wpn_prev = 48,
    pm_filter = 53,
    pm_lighter = 66,
    pm_fastdrop_prev = 71,
    pm_fastdrop_next = 72,
    pm_golden_ammo = 73,
    pm_normal_ammo = 74,
    pm_pumping = 75,
    pm_charger = 76,
};

// The d-pad key codes.
constexpr u32 pm_dpad_up = 257, pm_dpad_down = 258, pm_dpad_left = 259, pm_dpad_right = 260;
// The magazine weapons' attachments that make "wpn_4" a choice.
constexpr u64 pm_wpn_4_attachments = u64(1) << 15 | u64(1) << 16;
// A weapon state in which it is not pumped.
constexpr u8 pm_state_no_pump = 12;

// Names the console token that holds the preset's number. activate reads it anew, so a changed
// setting shows from the next activate on.
constexpr const char* pm_preset_variable = "gamepad_preset";

// Gives 0 for an empty name or while there is no input object; activate takes 0 as "not a key" and
// tries the pad direction names next.
u32 pm_key_id(const str_shared& name)
{
    return g_input && name.size() ? u32(g_input->key_to_id(name.c_str())) : 0;
}

u32 pm_action_id(const str_shared& name)
{
    return g_input && name.size() ? u32(g_input->action_to_id(name.c_str())) : 0;
}

// The player's lighter (inventory slot 19) burns.
bool pm_lighter_burns(const inventory* items)
{
    const inventory_item* lighter = items ? items->get_item(eslot::lighter, 0) : nullptr;
    return lighter && lighter->activated_item();
}

// The level's player and its inventory (both null without one).
cplayer* pm_player(inventory*& items)
{
    uobject* object = g_level ? g_level->player() : nullptr;
    cplayer* player = object ? object->dcast_cplayer() : nullptr;
    items = player ? player->player_inventory() : nullptr;
    // A player without an inventory counts as no player, so a caller that has checked the returned
    // pointer may use items unchecked.
    return items ? player : nullptr;
}

// Units of the item in the slot; 0 for none or an item reporting -1.
u32 pm_units(const inventory& items, u32 slot)
{
    const inventory_item* item = items.get_item(slot, 0);
    const u32 units = item ? item->units() : 0;
    // All bits set is -1 read as unsigned; passed on, it would show as 4294967295 units.
    return units == 0xFFFFFFFFu ? 0 : units;
}

// 0 when the lighter can't be used now, 1 while it burns, 2 when it could be lit.
u8 pm_lighter_state(const inventory& items)
{
    if (!items.active_item_mt(0) || !items.can_use_lighter())
        return 0;
    const inventory_item* lighter = items.get_item(eslot::lighter, 0);
    return lighter && lighter->activated_item() ? 1 : 2;
}

u8 pm_torch_state(const cplayer& player)
{
    if (!player.torch_available())
        return 0;
    // Asked before the torch's own state: with night vision on, the result is 2 even if the torch
    // is lit too.
    if (player.nightvision_item() && player.nightvision_activated())
        return 2;
    return player.torchlignt_activated() ? 1 : 2;
}

// Counts occupied slots, not units: five grenades in one slot make 1 and leave nothing to switch
// to, while a knife and one grenade make 2.
bool pm_several_throwables(const inventory& items)
{
    u32 held = 0;
    for (u32 slot : {eslot::knife, eslot::grenade, eslot::grenade_sticky, eslot::grenade_flame, eslot::claymore,
                     eslot::c4})
        held += items.units_count(slot, 0, 0) > 0 ? 1 : 0;
    return held > 1;
}

bool pm_several_weapons(const inventory& items)
{
    u32 held = 0;
    for (u32 slot : {eslot::secondary, eslot::primary_1, eslot::primary_2})
        held += items.get_item(slot, 0) ? 1 : 0;
    return held >= 2;
}

} // namespace

// Reads just the layout and timing. The actions depend on the preset and the player's state, so
// the old list is dropped and activate builds the next one.
void popup_menu::load(u_archive& archive)
{
    base_lctrl_pos = archive.r_vec2f(0, "base_lctrl_pos");
    base_rctrl_pos = archive.r_vec2f(0, "base_rctrl_pos");
    labels_indent = archive.r_fp32(0, "labels_indent");
    fade_in_time = archive.r_u32(0, "fade_in_time");
    fade_out_time = archive.r_u32(0, "fade_out_time");
    threading::scoped_lock<threading::spin_lock> guard(m_lock);
    m_actions.clear(true);
}

void popup_menu::save(u_archive& archive) const
{
    archive.w_vec2f(0, "base_lctrl_pos", "vec2f", base_lctrl_pos);
    archive.w_vec2f(0, "base_rctrl_pos", "vec2f", base_rctrl_pos);
    archive.w_fp32(0, "labels_indent", "fp32", labels_indent);
    archive.w_u32(0, "fade_in_time", "u32", fade_in_time);
    archive.w_u32(0, "fade_out_time", "u32", fade_out_time);
}

// Parses the whole token as a decimal number: "3" gives 3, while null, an empty token, "abc" and
// "3x" give -1.
s32 popup_menu::preset_index(const char* status)
{
    if (!status || !*status)
        return -1;
    char* end = nullptr;
    const long value = std::strtol(status, &end, 10);
    if (end == status || *end != 0)
        return -1;
    // Keeping the low byte makes the result 0 to 255, so a parsed number can't be mistaken for the
    // -1 of a failure: 258 becomes 2.
    return s32(u8(value));
}

void popup_menu::activate(cui_popup_gpad_menu* menu, const ui_item& dpad_icon, const ui_item& buttons_icon,
                          bool civil_mode, const ui_item& dpad_icon_back, const ui_item& buttons_icon_back)
{
    dpad = dpad_icon;
    buttons = buttons_icon;
    dpad_back = dpad_icon_back;
    buttons_back = buttons_icon_back;
    owner = menu;
    civil = civil_mode;
    // Built aside without the lock, which is then held just for the move: a reader under the lock
    // meets the old list or the finished new one. With no valid preset the list becomes empty.
    u_vector<action> built;
    const s32 index = preset_index(console()->get_token(pm_preset_variable));
    if (index >= 0 && g_control_presets) {
        inventory* items = nullptr;
        (void)pm_player(items);
        // Sampled once per activate; lighting or closing the lighter later doesn't change the list
        // until the next activate.
        const bool lighter = pm_lighter_burns(items);
        static const str_shared time_name("time"), lighter_name("lighter");
        for (const popup_bind_storage::popup_bind& bind : g_control_presets->get_popup_preset(u32(index))) {
            action a;
            a.key_in = bind.key_in;
            a.action_in = bind.action_in;
            a.key_out = bind.key_out;
            // While the lighter burns, the "time" entry becomes the lighter's. This has to precede
            // the id lookup below, since translate and get_key_id work with action_out_id, not
            // with the name.
            a.action_out = lighter && bind.action_out == time_name ? lighter_name : bind.action_out;
            a.align = bind.align;
            a.base = bind.base;
            a.key_in_id = pm_key_id(a.key_in);
            // The input's own key names go first; a name it gives 0 for may still be a pad
            // direction, whose id carries pad_bit.
            if (a.key_in_id == 0)
                a.key_in_id = get_pad_key(a.key_in);
            a.action_in_id = pm_action_id(a.action_in);
            a.key_out_id = pm_key_id(a.key_out);
            a.action_out_id = pm_action_id(a.action_out);
            // When the list can't grow, the actions gathered so far are still put to use.
            if (!grown(built.push_back(a), "device menu actions"))
                break;
        }
    }
    threading::scoped_lock<threading::spin_lock> guard(m_lock);
    m_actions = std::move(built);
}

// Clears the press stamps, so that no refused press carries over. The actions themselves stay
// until activate or load replaces them.
void popup_menu::deactivate()
{
    threading::scoped_lock<threading::spin_lock> guard(m_lock);
    for (action& a : m_actions)
        a.press_time = 0;
}

// Swaps a pressed key for the action and key bound to it; the first matching entry wins. It
// returns true even when the action is refused now, and leaves both arguments alone when nothing
// matches.
bool popup_menu::translate(int& action_id, int& key)
{
    threading::scoped_lock<threading::spin_lock> guard(m_lock);
    for (action& a : m_actions) {
        if (a.key_in_id != u32(key))
            continue;
        action_id = int(a.action_out_id);
        key = int(a.key_out_id);
        u32 value = 0;
        // The stamp marks a refused press: state 0 stores the current time, from which
        // get_fade_out_time works out the remaining blink, and an available action stores 0. The
        // unit count in value isn't needed here.
        a.press_time = check_action(action_id, value, nullptr) == 0 ? hud_items::real_now() : 0;
        return true;
    }
    return false;
}

// Does translate's job for a stick, comparing directions instead of key codes. It neither asks for
// the action's state nor stamps press_time.
bool popup_menu::translate_pad(float x, float y, int& action_id, int& key, int& handled)
{
    // Each axis gives a d-pad code or 0 within the threshold; positive y is up. A diagonal sets
    // both h and v.
    const u32 h = x > stick_threshold ? pm_dpad_right : x < -stick_threshold ? pm_dpad_left : 0;
    const u32 v = y < -stick_threshold ? pm_dpad_down : y > stick_threshold ? pm_dpad_up : 0;
    if (h == 0 && v == 0)
        return false;
    threading::scoped_lock<threading::spin_lock> guard(m_lock);
    for (const action& a : m_actions) {
        // Entries bound to ordinary keys are passed over, so a plain d-pad key binding doesn't
        // react to the stick.
        if (!(a.key_in_id & pad_bit))
            continue;
        const u32 direction = a.key_in_id & ~pad_bit;
        // Either axis may match, so on a diagonal the list's order decides: with left and up both
        // bound, the earlier entry is taken.
        if ((h && direction == h) || (v && direction == v)) {
            action_id = int(a.action_out_id);
            key = int(a.key_out_id);
            handled = 1;
            return true;
        }
    }
    return false;
}

// The reverse lookup, from resulting action to input key. The id of a stick binding comes back
// with pad_bit still set; -1 means that no entry leads to the action.
int popup_menu::get_key_id(int action_id) const
{
    threading::scoped_lock<threading::spin_lock> guard(m_lock);
    for (const action& a : m_actions)
        if (a.action_out_id == u32(action_id))
            return int(a.key_in_id);
    return -1;
}

u32 popup_menu::get_pad_key(const str_shared& name)
{
    // The order must follow the consecutive d-pad codes, because the index is added to the first
    // one: "pad_left" is index 2, giving 257 + 2 = 259.
    static const str_shared names[] = {str_shared("pad_up"), str_shared("pad_down"), str_shared("pad_left"),
                                       str_shared("pad_right")};
    for (u32 i = 0; i < 4; ++i)
        if (name == names[i])
            return pad_bit | (pm_dpad_up + i);
    return 0;
}

// Returns 0 when the action isn't available, otherwise 1 or 2; for things that switch on and off,
// 1 is on and 2 is off. The medkit and filter cases alone write value and as_time, so callers set
// value beforehand.
u8 popup_menu::check_action(int action_id, u32& value, bool* as_time)
{
    inventory* items = nullptr;
    cplayer* player = pm_player(items);
    if (!player)
        return 0;
    switch (action_id) {
    case pm_wpn_4: {
        weapon* gun = player->active_weapon(0);
        const bool magazined = gun && static_cast<uobject*>(gun)->dcast_weapon_magazined();
        // One of the two attachment bits is enough.
        return magazined && (gun->attach_flags() & pm_wpn_4_attachments) ? 1 : 0;
    }
    case pm_time:
        return player->active_weapon(0) || player->charger_activated() ? 2 : 0;
    case pm_wpn_light:
        return pm_torch_state(*player);
    case pm_gasmask:
        return items->can_use_gasmask(1, 1) ? (player->gasmask_activated() ? 1 : 2) : 0;
    case pm_nightvision:
        return items->can_use_nightvision(1) ? (player->nightvision_activated() ? 1 : 2) : 0;
    case pm_medkit:
        // The units are reported even when the medkit can't be used and the state is 0.
        value = pm_units(*items, eslot::medkit);
        if (as_time)
            *as_time = false;
        return items->can_use_medkit(1) ? 2 : 0;
    case pm_wpn_next:
    case pm_wpn_prev:
        return pm_several_weapons(*items) ? 1 : 0;
    case pm_filter:
        value = pm_units(*items, eslot::filter);
        // Marks the filter's value as a time, where the medkit's is a plain count.
        if (as_time)
            *as_time = true;
        return items->can_use_filter(1) ? 2 : 0;
    case pm_lighter:
        return pm_lighter_state(*items);
    case pm_fastdrop_prev:
    case pm_fastdrop_next:
        return pm_several_throwables(*items) ? 1 : 0;
    case pm_golden_ammo: {
        const inventory_item* active = items->active_item_mt(0);
        return active && active->can_special_golden() ? 1 : 0;
    }
    case pm_normal_ammo: {
        const inventory_item* active = items->active_item_mt(0);
        return active && active->can_special_normal() ? 1 : 0;
    }
    case pm_pumping: {
        weapon* gun = player->active_weapon(0);
        weapon_magazined* magazined = gun ? static_cast<uobject*>(gun)->dcast_weapon_magazined() : nullptr;
        // Narrows the active weapon step by step; a null at one step carries through to the end
        // and gives 0.
        const weapon_pneumo* pumped = magazined ? magazined->dcast_weapon_pneumo() : nullptr;
        return pumped && gun->current_state() != pm_state_no_pump && pumped->can_pump() ? 1 : 0;
    }
    case pm_charger:
        return items->can_use_charger(1) || items->is_charger() ? 1 : 0;
    default:
        return 0;
    }
}

// Hands out a copy made under the lock, so the caller can walk it without holding the lock. If out
// can't grow, it keeps the entries copied so far.
void popup_menu::copy_actions(u_vector<action>& out) const
{
    threading::scoped_lock<threading::spin_lock> guard(m_lock);
    out.clear();
    for (const action& a : m_actions)
        if (!grown(out.push_back(a), "device menu actions"))
            break;
}

// The time the menu still needs for its blinking entries, taking the longest: with a blink time of
// 500, presses 200 and 450 ago leave 300 and 50, so 300.
u32 popup_menu::get_fade_out_time(u32 now) const
{
    if (!owner)
        return 0;
    u32 longest = 0;
    threading::scoped_lock<threading::spin_lock> guard(m_lock);
    // The subtraction is unsigned and relies on blinking() being true only while the press is
    // younger than the blink time; otherwise it would wrap to a huge value.
    for (const action& a : m_actions)
        if (owner->blinking(a, now))
            longest = std::max(longest, owner->disable_blink_time() - (now - a.press_time));
    return longest;
}
