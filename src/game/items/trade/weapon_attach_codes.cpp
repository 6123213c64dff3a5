/*
 * Translates a weapon's attachment flags to a packed group code and back, and uses the result to
 * decide which customisation groups a trade screen has something for. The constant tables hold the
 * mapping in both directions and must be changed together. For each group, candidate entries are
 * gathered from the trade preset, the weapon itself and the ids saved in the trigger, and
 * check_attaches tests each list against what the weapon accepts. Separate helpers complete a flag
 * set with defaults and move rounds between the magazine and the player's stock.
 */
#include "game/items/trade/weapon_attach_codes.h"

#include <algorithm>

#include "core/log/log.h"
#include "game/cgame/cgame.h"
#include "game/items/inventory.h"
#include "game/items/trade/trade_base.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "game/weapons/pneumatic/weapon_pneumo.h"
#include "game/weapons/weapon.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "objects/vs/itrigger_trade.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/level/igame_level.h"

namespace {

constexpr u16 none = weapon_item_none;
// Ids with a place in a code: 0 to 28 (20 and 21 have none).
constexpr u32 placed_ids = 29;

// Group 0 marks an id without a place. Codes start at 1, so a field of 0 can mean that nothing of
// the group is present.
struct place {
    u8 group;
    u8 code;
};

// Indexed by id, so the order is fixed. Id 4 has group 3 and code 6, and group3_ids[5] leads back
// to 4.
constexpr place id_places[placed_ids] = {
    {1, 2}, {2, 1}, {5, 4}, {1, 1},  {3, 6}, {2, 4},  {2, 5}, {3, 8},  {5, 1}, {3, 9},
    {5, 2}, {1, 4}, {3, 1}, {3, 2},  {1, 3}, {2, 2},  {2, 3}, {5, 128}, {3, 3}, {3, 4},
    {0, 0}, {0, 0}, {3, 11}, {3, 7}, {5, 32}, {5, 8}, {5, 16}, {3, 5}, {5, 64},
};

// Code to id, index code - 1.
constexpr u16 group1_ids[] = {3, 0, 14, 11};
constexpr u16 group2_ids[] = {1, 15, 16, 5, 6};
// No id has code 10; the gap keeps code 11 at index 10.
constexpr u16 group3_ids[] = {12, 13, 18, 19, 27, 4, 23, 7, 9, none, 22};
// Group 5: bit k of the field (code 1 << k).
constexpr u16 group5_ids[] = {8, 10, 2, 25, 26, 24, 28, 17};

// The order in which a group's present attachments are tested (the last
// present one is the group's code).
constexpr u16 group1_order[] = {0, 3, 11, 14};
constexpr u16 group2_order[] = {5, 6, 1, 15, 16};
// With ids 4 and 22 both present, 22 is tested later and the group's code becomes 11.
constexpr u16 group3_order[] = {4, 12, 13, 18, 19, 23, 7, 9, 27, 22};
// Group 5 codes in the order lists and searches take them.
constexpr u8 group5_search[] = {32, 64, 1, 4, 2, 8, 16, 128};

// Shift and width of each group's field, index group - 1.
constexpr u32 field_shift[] = {22, 18, 14, 13, 3};
// Groups 1 to 3 store one number, so four bits hold their largest code, 11. Group 5 needs a bit
// for each extra because they can be present together.
constexpr u32 field_mask[] = {0xF, 0xF, 0xF, 0x1, 0xFF};

// The default pairs that always apply: (default, alternative).
constexpr u16 default_pairs[][2] = {{9, 10}, {7, 8}, {21, 27}, {20, 28}};
constexpr u16 gatling_default = 5, gatling_alternative = 6;
// The defaults of default_pairs only; gatling_default is not subject to this check. Ids 20 and 21
// have flags although they have no place in a code.
constexpr u16 defaults_checked[] = {9, 7, 21, 20};

// Guards the group - 1 index into the shift and mask tables, where group 0 would wrap.
bool group_valid(u8 group) { return group >= weapon_codes::first_group && group <= weapon_codes::last_group; }

u64 flag_of(u16 id) { return weapon::get_attach_flag(id); }

bool has(weapon_attaches attaches, u16 id) { return (attaches & flag_of(id)) != 0; }

u32 with_field(u32 code, u8 group, u32 value)
{
    const u32 i = u32(group - 1);
    // The old field is cleared first, and bits of the value beyond the field's width are dropped:
    // group 3 with value 6 sets 0x18000.
    return (code & ~(field_mask[i] << field_shift[i])) | ((value & field_mask[i]) << field_shift[i]);
}

template <size_t N>
u32 last_present(weapon_attaches attaches, const u16 (&order)[N])
{
    // Stays 0 when none is present. Each hit overwrites the one before, which makes the array's
    // order the priority.
    u32 code = 0;
    for (u16 id : order)
        if (has(attaches, id))
            code = id_places[id].code;
    return code;
}

// The id of a group 5 one-bit code, or none.
u16 group5_id(u32 bit)
{
    // Compared for equality, not as a mask, so 0 or a value with two bits such as 3 gives none.
    for (u32 k = 0; k < 8; ++k)
        if (bit == (1u << k))
            return group5_ids[k];
    return none;
}

// False means the entry did not fit; callers stop there and keep what the list already holds.
bool push(u_vector<weapon_trade_data>& list, const weapon_trade_data& entry)
{
    if (list.push_back(entry))
        return true;
    rlog("! trade: the attachment list is full");
    return false;
}

uobject* object_of(inventory_item* item) { return item ? item->item_object() : nullptr; }

weapon* weapon_of(inventory_item* item)
{
    uobject* object = object_of(item);
    return object ? object->dcast_weapon() : nullptr;
}

weapon_magazined* magazined_of(inventory_item* item) { return item ? item->dcast_weapon_magazined() : nullptr; }

bool is_gatling(inventory_item* item)
{
    weapon_magazined* w = magazined_of(item);
    weapon_pneumo* pneumo = w ? w->dcast_weapon_pneumo() : nullptr;
    return pneumo && pneumo->dcast_weapon_gatling();
}

// Null without a level or when its player is no cplayer; check_attaches then reports nothing as
// new.
const cplayer* attach_viewer()
{
    uobject* object = g_level ? g_level->player() : nullptr;
    return object ? object->dcast_cplayer() : nullptr;
}

// The kind of weapon the player's seen attachments are kept by.
u32 seen_kind(weapon* w)
{
    inventory_item* item = w ? static_cast<uobject*>(w)->dcast_inventory_item() : nullptr;
    return item ? item->ui_type() : 0xFFFFFFFFu;
}

} // namespace

u32 weapon_codes::group_field(weapon_code code, u8 group)
{
    if (!group_valid(group))
        return 0;
    const u32 i = u32(group - 1);
    // Reverses with_field: from 0x18000 group 3 reads 6.
    return (u32(code) >> field_shift[i]) & field_mask[i];
}

eweapon_item_id get_attach_item_id(u8 code, u8 group)
{
    u16 id = none;
    switch (group) {
    // Both ends are checked because a code of 0, an empty field, would index before the array.
    case 1: id = code >= 1 && code <= 4 ? group1_ids[code - 1] : none; break;
    case 2: id = code >= 1 && code <= 5 ? group2_ids[code - 1] : none; break;
    case 3: id = code >= 1 && code <= 11 ? group3_ids[code - 1] : none; break;
    case 5: id = group5_id(code); break;
    default: break;
    }
    return eweapon_item_id(id);
}

u8 get_attach_item_id(eweapon_item_id id)
{
    return id < placed_ids ? id_places[id].code : 0;
}

eweapon_item_id get_attach_item_id(weapon_code code)
{
    for (u8 group = 1; group <= 3; ++group) {
        const eweapon_item_id id = get_attach_item_id(u8(weapon_codes::group_field(code, group)), group);
        if (id != weapon_item_none)
            return id;
    }
    // Reached only when groups 1 to 3 are empty. Bits 32 and 1 together answer the id of 32, which
    // is 24.
    const u32 bits = weapon_codes::group_field(code, 5);
    for (u8 bit : group5_search)
        if (bits & bit)
            return eweapon_item_id(group5_id(bit));
    return weapon_item_none;
}

void set_weapon_trade_data(weapon_trade_data& out, eweapon_item_id id)
{
    if (id >= placed_ids || id_places[id].group == 0)
        return;
    out.weapon_group = id_places[id].group;
    out.weapon_id = id_places[id].code;
}

weapon_code convert_attach_codes(weapon_attaches attaches)
{
    u32 code = 0;
    code = with_field(code, 1, last_present(attaches, group1_order));
    code = with_field(code, 2, last_present(attaches, group2_order));
    code = with_field(code, 3, last_present(attaches, group3_order));
    u32 bits = 0;
    // Bit k stands for group5_ids[k], so that array's order is part of the code's layout. Group
    // 4's bit is never set here.
    for (u32 k = 0; k < 8; ++k)
        if (has(attaches, group5_ids[k]))
            bits |= 1u << k;
    return weapon_code(with_field(code, 5, bits));
}

// Not a full inverse: flags without a place, such as those of ids 20 and 21, and attachments that
// lost to a later one of their group do not come back.
weapon_attaches convert_attach_codes_back(weapon_code code)
{
    weapon_attaches attaches = 0;
    for (u8 group = 1; group <= 3; ++group) {
        const eweapon_item_id id = get_attach_item_id(u8(weapon_codes::group_field(code, group)), group);
        if (id != weapon_item_none)
            attaches |= flag_of(id);
    }
    const u32 bits = weapon_codes::group_field(code, 5);
    for (u32 k = 0; k < 8; ++k)
        if (bits & (1u << k))
            attaches |= flag_of(group5_ids[k]);
    return attaches & weapon_codes::attaches_mask;
}

eweapon_item_id next_weapon_item_id(eweapon_item_id id)
{
    // The u16 wraps, so the step after weapon_item_none is id 0. There is no upper bound here, and
    // a loop needs its own.
    return u16(id + 1);
}

void installed_attaches(const weapon* w, u8 group, u_vector<weapon_trade_data>& out, bool append)
{
    if (!w || !group_valid(group))
        return;
    // Going through the code leaves at most one entry for groups 1 to 3, even if several of their
    // flags are set.
    const u32 field = weapon_codes::group_field(convert_attach_codes(w->attach_flags()), group);
    if (field == 0)
        return;
    if (!append)
        out.clear();
    if (group != 5) {
        (void)push(out, {group, u8(field)});
        return;
    }
    for (u8 bit : group5_search)
        if ((field & bit) && !push(out, {5, bit}))
            return;
}

void merge_vectors(u_vector<weapon_trade_data>& into, const u_vector<weapon_trade_data>& from)
{
    for (const weapon_trade_data& entry : from) {
        // The search covers entries just added, which is how duplicates inside from are caught.
        const bool held = std::any_of(into.begin(), into.end(), [&](const weapon_trade_data& e) {
            return e.weapon_group == entry.weapon_group && e.weapon_id == entry.weapon_id;
        });
        if (!held && !push(into, entry))
            return;
    }
}

void convert_unistalled_weapon_items(u_vector<weapon_trade_data>& out, const u_vector<u16>& ids)
{
    for (u16 id : ids) {
        // Made anew for each id: set_weapon_trade_data leaves it untouched for an id without a
        // place, and group 0 then skips it.
        weapon_trade_data entry{0, 0};
        set_weapon_trade_data(entry, eweapon_item_id(id));
        if (entry.weapon_group != 0 && !push(out, entry))
            return;
    }
}

bool check_attaches(weapon* w, u8 group, const u_vector<weapon_trade_data>& list, bool, bool& is_new)
{
    weapon_magazined* firearm = w ? static_cast<uobject*>(w)->dcast_weapon_magazined() : nullptr;
    if (!firearm)
        return false;
    const cplayer* player = attach_viewer();
    bool found = false;
    // The loop goes on after a match because a later entry may still be new. is_new is only ever
    // set here, so the caller chooses its starting value.
    for (const weapon_trade_data& entry : list) {
        if (entry.weapon_group != group)
            continue;
        const eweapon_item_id id = get_attach_item_id(entry.weapon_id, entry.weapon_group);
        if (id == weapon_item_none || !firearm->attach_available(id, 1))
            continue;
        if (player && player->is_weapon_item_new(id, seen_kind(w)))
            is_new = true;
        found = true;
    }
    return found;
}

bool check_group_enabled(inventory_item* item, u8 group, trade_base* screen, bool& is_new, bool can_sell)
{
    is_new = false;
    weapon* w = weapon_of(item);
    if (!w)
        return false;
    vs::itrigger_trade* trigger = screen ? screen->trigger() : nullptr;
    u_vector<weapon_trade_data> list;
    const cgame* game = g_game ? g_game->dcast_cgame() : nullptr;
    if (game && trigger)
        game->get_weapon_trade_data(list, trigger->get_trade_preset());
    const bool enabled = check_attaches(w, group, list, false, is_new);
    if (!can_sell)
        return enabled;
    // installed_attaches leaves the list alone when nothing is installed, so without this the
    // preset's entries would be tested a second time.
    list.clear();
    installed_attaches(w, group, list, false);
    // The call stands before enabled so that it runs in either case and can still set is_new. The
    // saved ids are looked at only when both earlier lists gave nothing.
    if (check_attaches(w, group, list, false, is_new) || enabled)
        return true;
    list.clear();
    if (trigger)
        convert_unistalled_weapon_items(list, trigger->saved_weapon_item_id());
    return check_attaches(w, group, list, false, is_new);
}

bool weapon_has_attaches(inventory_item* item, trade_base* screen, bool& is_new)
{
    if (!item)
        return false;
    vs::itrigger_trade* trigger = screen ? screen->trigger() : nullptr;
    const bool can_sell = trigger && trigger->can_sell_attaches();
    bool any = false;
    for (u8 group = weapon_codes::first_group; group <= weapon_codes::last_group; ++group) {
        const bool enabled = check_group_enabled(item, group, screen, is_new, can_sell);
        // is_new is reset for each group and is set only together with a match, so a loop that
        // runs to its end leaves it false.
        if (enabled && is_new)
            return true;
        any = any || enabled;
    }
    return any;
}

weapon_attaches available_attaches_code(const weapon_magazined* w)
{
    weapon_attaches attaches = 0;
    // Collects what the weapon accepts, installed or not; a null weapon ends the loop at once and
    // gives 0.
    for (u32 id = 0; w && id < weapon::attach_kind_count; ++id)
        if (w->attach_available(id, 0))
            attaches |= weapon::get_attach_flag(id);
    return attaches;
}

bool check_full_customize(inventory_item* item)
{
    // An item that is no magazined weapon has nothing left to customise and counts as complete.
    weapon_magazined* w = magazined_of(item);
    if (!w)
        return true;
    const weapon_code installed = convert_attach_codes(w->attach_flags());
    const weapon_code possible = convert_attach_codes(available_attaches_code(w));
    for (u8 group = 1; group <= 3; ++group)
        if (weapon_codes::group_field(installed, group) == 0 && weapon_codes::group_field(possible, group) != 0)
            return false;
    return (u32(installed) & u32(possible)) == u32(possible);
}

void set_default_attaches(inventory_item* item, weapon_attaches& attaches)
{
    // Alternatives are looked up in the flags as they came in. With id 10 set, default 9 ends
    // cleared; without it, 9 ends set. The alternatives themselves are never changed.
    const weapon_attaches incoming = attaches;
    for (const auto& pair : default_pairs) {
        attaches &= ~flag_of(pair[0]);
        if (!has(incoming, pair[1]))
            attaches |= flag_of(pair[0]);
    }
    // Without an item the general pairs have been applied, but no default is checked against a
    // weapon.
    if (!item)
        return;
    if (is_gatling(item)) {
        attaches &= ~flag_of(gatling_default);
        if (!has(incoming, gatling_alternative))
            attaches |= flag_of(gatling_default);
    }
    // For an item that is no magazined weapon w is null, and all the defaults in defaults_checked
    // are cleared.
    const weapon_magazined* w = magazined_of(item);
    for (u16 id : defaults_checked)
        if (has(attaches, id) && !(w && w->attach_available(id, 0)))
            attaches &= ~flag_of(id);
}

void put_ammo_back(weapon_magazined* w, cplayer* player, u32 rounds)
{
    if (!w)
        return;
    const u32 loaded = w->ammo_loaded();
    ::inventory* carried = player ? player->player_inventory() : nullptr;
    inventory_item* stock = carried ? carried->get_item_sdata_key(int(w->ammo_sdata_key()), 0) : nullptr;
    // With no player, inventory or stock item there is nothing to exchange with, so the count is
    // set directly.
    if (!stock) {
        w->ammo_loaded(rounds);
        return;
    }
    // Summed in 64 bits so that a large stock plus the loaded rounds cannot wrap.
    const u64 total = u64(stock->units()) + loaded;
    // Bounded by what there is for every kind of ammunition, so that the
    // stock never wraps below zero; money ammunition always was.
    const u64 target = std::min<u64>({rounds, total, w->magazine_size()});
    // The stock gets what the magazine does not keep: 50 in stock and 10 loaded make 60, so asking
    // for 30 with a magazine of 20 loads 20 and leaves 40.
    stock->units(u32(std::min<u64>(total - target, 0xFFFFFFFFu)));
    w->ammo_loaded(u32(target));
}
