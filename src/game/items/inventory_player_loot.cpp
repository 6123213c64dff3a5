// A bundle of loot taken by the player (inventory_player.h): how much of
// each kind the player takes, its ammunition for the carried magazine
// weapons, and the goods handed over.

#include <algorithm>

#include "game/hud/chudmanager.h"
#include "game/items/filter.h"
#include "game/items/heap_info.h"
#include "game/items/inventory_item_object.h"
#include "game/items/inventory_player.h"
#include "game/items/inventory_player_local.h"
#include "game/items/medkit.h"
#include "game/throwables/claymore/claymore.h"
#include "game/throwables/loot/heap.h"
#include "game/weapons/attachments/weapon_item_params.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "game/weapons/weapon_ammo.h"
#include "objects/base/human.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/level/igame_level.h"

using namespace inventory_player_local;

namespace {

// Filter time comes in whole minutes.
constexpr u32 filter_unit = 60;
// Stands for a weapon that is not carried. An ammunition object without params gets the same value
// from static_key, so find_ammo has to skip it before it compares keys.
constexpr u32 no_key = 0xFFFFFFFF;

// The bundle's kind of an item of `slot` (loot_info's order); count for
// none. Remote charges are never taken from a bundle here.
u32 loot_kind(u32 slot)
{
    switch (slot) {
    case eslot::knife: return loot_info::knife;
    case eslot::grenade: return loot_info::dynamite;
    case eslot::grenade_sticky: return loot_info::sdynamite;
    case eslot::grenade_flame: return loot_info::fdynamite;
    case eslot::launcher_time: return loot_info::ldynamite;
    case eslot::arrow: return loot_info::arrow;
    case eslot::claymore: return loot_info::claymore;
    case eslot::medkit: return loot_info::medkit;
    case eslot::filter: return loot_info::filter;
    default: return loot_info::count;
    }
}

// Amounts come in as u32 and leave as u16, so a leftover of 70000 is reported as 65535 instead of
// wrapping round to 4464.
u16 saturated(u32 amount) { return u16(std::min<u32>(amount, 0xFFFF)); }

chudmanager* hud_manager()
{
    igame_hud* hud = g_game ? g_game->hud : nullptr;
    return hud ? hud->dcast_chudmanager() : nullptr;
}

} // namespace

// Fills info with one model item and one count per kind found, and tells whether anything but c4
// can be taken. Kinds without a child in the bundle are not written, yet the closing loop reads
// their counts, so info has to arrive with its counts at zero.
bool inventory_player::can_heap(const heap* bundle, heap_info& info) const
{
    if (!bundle)
        return false;
    bool found[loot_info::count] = {};
    for (const gtl::weak_ptr<uobject>& child : bundle->children) {
        uobject* object = child.get();
        inventory_item* item = object ? object->dcast_inventory_item() : nullptr;
        const u32 kind = item ? loot_kind(item->item_slot()) : loot_info::count;
        // The first child of a kind serves as its model. Further ones are passed over, since the
        // amount comes from the bundle's own count and not from its children.
        if (kind == loot_info::count || found[kind])
            continue;
        found[kind] = true;
        info.items[kind] = child;
        // For filters the room is cut to whole units before the comparison: room for 150 becomes
        // 120, so a bundle of 300 offers 120, and room for 59 offers nothing.
        u32 room = how_much(item, 1, 1, 0, nullptr).amount;
        if (kind == loot_info::filter)
            room -= room % filter_unit;
        info.counts[kind] = std::min(bundle->count_of(kind), room);
    }
    for (u32 kind = 0; kind < loot_info::count; ++kind)
        if (kind != loot_info::c4 && info.counts[kind] != 0)
            return true;
    return false;
}

// Entries 0 and 1 receive the main ammunition of the primary and the secondary weapon, entries 2
// and 3 that of their add-ons. An entry without a match stays null.
bool inventory_player::find_ammo(const heap* bundle, inventory_item* (&out)[4]) const
{
    std::fill(std::begin(out), std::end(out), nullptr);
    if (!bundle)
        return false;
    const auto magazined = [&](u32 slot) {
        inventory_item* held = get_item(slot, 1);
        return held ? held->dcast_weapon_magazined() : nullptr;
    };
    const weapon_magazined* primary = magazined(eslot::primary_1);
    const weapon_magazined* secondary = magazined(eslot::secondary);
    if (!primary && !secondary)
        return false;
    const auto main_key = [](const weapon_magazined* gun) { return gun ? gun->ammo_sdata_key() : no_key; };
    const auto addon_key = [](const weapon_magazined* gun) { return gun ? gun->addon_ammo_sdata_key() : no_key; };
    const u32 keys[4] = {main_key(primary), main_key(secondary), addon_key(primary), addon_key(secondary)};
    for (const gtl::weak_ptr<uobject>& child : bundle->children) {
        uobject* object = child.get();
        inventory_item* item = object ? object->dcast_inventory_item() : nullptr;
        // Static-data keys repeat across classes: only ammunition counts.
        if (!item || !item->dcast_weapon_ammo())
            continue;
        const u32 key = static_key(*object);
        // The break gives a child to the first weapon that takes it. When both weapons share a
        // key, only the primary's entry is filled, so no item stands in the list twice. A later
        // child of the same key replaces the earlier one.
        for (u32 i = 0; i < 4; ++i)
            if (keys[i] != no_key && keys[i] != weapon_items::no_key && key == keys[i]) {
                out[i] = item;
                break;
            }
    }
    // Ammunition for an add-on alone is not enough: its entry is filled, but the callers see false
    // and leave the bundle.
    return out[0] || out[1];
}

bool inventory_player::can_process_heap(const heap* bundle) const
{
    inventory_item* found[4];
    if (!bundle || bundle->ammo_loaded == 0 || !find_ammo(bundle, found))
        return false;
    gtl::weak_ptr<uobject> box;
    // Asks about a single unit: nothing left over means that a held box of this key has room. The
    // box found is not used here.
    for (inventory_item* item : found)
        if (item && item->dcast_weapon_ammo() && can_heap_ammo(item, 1, box) == 0)
            return true;
    return false;
}

void inventory_player::process_ammo_heap(heap* bundle)
{
    inventory_item* found[4];
    if (!find_ammo(bundle, found))
        return;
    for (inventory_item* item : found)
        if (weapon_ammo* ammo = item ? item->dcast_weapon_ammo() : nullptr)
            ammo->process_ammo_heap(bundle, &m_holder);
}

// Answers how much of the amount would not fit and adds nothing itself. With 30 offered and room
// for 20 it returns 10 and sets box; when nothing fits, the whole amount comes back and box stays
// as it was.
u16 inventory_player::can_heap_ammo(const inventory_item* item, u32 amount, gtl::weak_ptr<uobject>& box) const
{
    const uobject* object = item ? item->item_object() : nullptr;
    if (!object || amount == 0)
        return saturated(amount);
    // The first held box of the key (a key alone may name a grenade too).
    const u32 key = static_key(*object);
    inventory_item* held = find_held(false, [key](inventory_item& each, uobject& held_object) {
        return static_key(held_object) == key && each.dcast_weapon_ammo() != nullptr;
    });
    if (!held)
        return saturated(amount);
    const u32 room = how_much(held, 1, 0, 0, nullptr).amount;
    if (room == 0)
        return saturated(amount);
    box = gtl::weak_ptr<uobject>(held->item_object());
    return saturated(amount - std::min(room, amount));
}

u16 inventory_player::heap_ammo(const inventory_item* item, u16 amount)
{
    gtl::weak_ptr<uobject> box;
    const u16 left = can_heap_ammo(item, amount, box);
    uobject* object = box.get();
    inventory_item* carried = object ? object->dcast_inventory_item() : nullptr;
    weapon_ammo* ammo = carried ? carried->dcast_weapon_ammo() : nullptr;
    // An amount of 0 ends here too, so the HUD is told only when units are really added.
    if (left == amount || !ammo)
        return amount;
    // Only the part that fitted is added: a box of 100 offered 30 with 10 left over goes to 120.
    // The sum is made in 64 bits and capped before the cast to s32.
    ammo->box_curr(s32(std::min<s64>(s64(ammo->box_curr()) + (amount - left), 0x7FFFFFFF)));
    if (chudmanager* hud = hud_manager()) {
        hud->on_ammo_taken(gtl::weak_ptr<uobject>(&m_holder), item, 0, true);
        hud->show_ammo();
    }
    return left;
}

void inventory_player::heap_filter(const gtl::weak_ptr<uobject>& item, u32 count)
{
    uobject* model = item.get();
    filter* given = model ? model->dcast_filter() : nullptr;
    if (count == 0 || !given)
        return;
    // The count becomes the units of one filter, set on the model before its single copy is asked
    // for. heap_claymore instead passes its count on as the number of copies.
    given->units(count);
    give_copies(item, 1);
}

void inventory_player::heap_medkit(const gtl::weak_ptr<uobject>& item, u32 count)
{
    uobject* model = item.get();
    medkit* given = model ? model->dcast_medkit() : nullptr;
    if (count == 0 || !given)
        return;
    given->set_ampules(count);
    give_copies(item, 1);
}

void inventory_player::heap_claymore(const gtl::weak_ptr<uobject>& item, u32 count)
{
    uobject* model = item.get();
    claymore* given = model ? model->dcast_claymore() : nullptr;
    if (count == 0 || !given)
        return;
    given->flags0 |= inventory_item_object::clone_split_flag;
    give_copies(item, count);
}

void inventory_player::give_copies(const gtl::weak_ptr<uobject>& item, u32 count)
{
    if (count != 0 && item.get() && g_level)
        g_level->add_serial_clone(item, gtl::weak_ptr<uobject>(&m_holder), count, 1, 0);
}

void inventory_player::ammo_loaded(u32 key, u32 n)
{
    (void)find_held(false, [&](inventory_item& item, uobject&) {
        // Takes n off without going below zero: 5 loaded and an n of 8 leaves 0, where a plain
        // unsigned subtraction would wrap.
        if (weapon_magazined* gun = item.dcast_weapon_magazined(); gun && gun->ammo_sdata_key() == key)
            gun->ammo_loaded(gun->ammo_loaded() - std::min(gun->ammo_loaded(), n));
        // False keeps find_held going, so the change reaches each carried weapon of the key and
        // not just the first.
        return false;
    });
}
