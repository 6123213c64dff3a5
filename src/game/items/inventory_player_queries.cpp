// The player inventory's answers: the civil gates of what may be used,
// the state queries, the slot cache and the item lookups, counts, money,
// busy and the priority search (inventory_player.h).

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/hud/chudmanager.h"
#include "game/items/gasmask.h"
#include "game/items/inventory_owner.h"
#include "game/items/inventory_player.h"
#include "game/items/inventory_player_local.h"
#include "game/items/map/player_map.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "game/weapons/weapon_ammo.h"
#include "game/player/player_static_params.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"

using namespace inventory_player_local;

namespace {

u32 saturated(u64 sum) { return u32(std::min<u64>(sum, std::numeric_limits<u32>::max())); }

bool doomed(const uobject& object) { return (object.object_flags & object_flag::destroy_requested) != 0; }

// The slots the weapon-only lookup answers: something to strike or throw
// with.
bool weapon_like(u32 slot)
{
    switch (slot) {
    case eslot::knife:
    case eslot::secondary:
    case eslot::primary_1:
    case eslot::grenade:
    case eslot::grenade_sticky:
    case eslot::macheta:
    case eslot::grenade_flame:
    case eslot::claymore:
    case eslot::primary_2: return true;
    default: return false;
    }
}

} // namespace

// ---- what may be used now ---------------------------------------------------------------------

bool inventory_player::can_use_gasmask(int need_filters, int flag) const
{
    // A zero flag skips the civil gate here and in the queries like it. The mask, the filter and
    // the lighter ask the target state's civil list; the nightvision, throwables, knives, medkit
    // and charger ask the current state's.
    return (!flag || target_civil_allows_slot(eslot::gasmask)) && inventory::can_use_gasmask(need_filters, flag);
}

bool inventory_player::can_use_lighter() const
{
    // The civil gate and the idle test come first; after them the item in the hands decides
    // whether the left hand is free.
    if (!target_civil_allows_slot(eslot::lighter) || !global_idle(1, 0))
        return false;
    inventory_item* active = active_item(0, 0, 0);
    // The map in the hands lights its own lighter over the page.
    if (const player_map* map = active ? active->dcast_player_map() : nullptr)
        return map->can_left_hand(eslot::lighter, 1);
    const weapon* gun = as_weapon(active);
    // With empty hands, or an item that is neither the map nor a weapon, gun is null and the
    // lighter is refused.
    return gun && gun->can_left_hand(eslot::lighter, true);
}

bool inventory_player::can_use_filter(int flag) const
{
    if (flag && !target_civil_allows_slot(eslot::gasmask))
        return false;
    // The cheap refusals come first: without a useful filter carried, the mask is not looked at.
    if (units_count(eslot::filter, 0, 0) == 0)
        return false;
    inventory_item* mask = get_item(eslot::gasmask, 0);
    uobject* object = mask ? mask->item_object() : nullptr;
    const gasmask* worn = object ? object->dcast_gasmask() : nullptr;
    // Worn: the state's mark, or the mask itself when its own action put it
    // on (device_actions) without the state's.
    return worn && (is_gasmask() || worn->activated_state()) && worn->can_refresh_filters();
}

bool inventory_player::can_use_nightvision(int flag) const
{
    return (!flag || current_civil_allows_slot(eslot::nightvision)) && inventory::can_use_nightvision(flag);
}

bool inventory_player::can_use_dynamite(int flag) const
{
    return (!flag || current_civil_allows_slot(eslot::grenade)) && inventory::can_use_dynamite(flag);
}

bool inventory_player::can_use_sdynamite(int flag) const
{
    return (!flag || current_civil_allows_slot(eslot::grenade_sticky)) && inventory::can_use_sdynamite(flag);
}

bool inventory_player::can_use_fdynamite(int flag) const
{
    return (!flag || current_civil_allows_slot(eslot::grenade_flame)) && inventory::can_use_fdynamite(flag);
}

bool inventory_player::can_use_knife(int flag) const
{
    return (!flag || current_civil_allows_slot(eslot::macheta)) && inventory::can_use_knife(flag);
}

bool inventory_player::can_drop_knife(int flag) const
{
    return (!flag || current_civil_allows_slot(eslot::knife)) && inventory::can_drop_knife(flag);
}

bool inventory_player::can_use_claymore(int flag) const
{
    return (!flag || current_civil_allows_slot(eslot::claymore)) && inventory::can_use_claymore(flag);
}

bool inventory_player::can_use_c4(int flag) const
{
    return (!flag || current_civil_allows_slot(eslot::c4)) && inventory::can_use_c4(flag);
}

bool inventory_player::can_use_medkit(int flag) const
{
    return (!flag || current_civil_allows_slot(eslot::medkit)) && inventory::can_use_medkit(flag);
}

bool inventory_player::can_use_charger(int flag) const
{
    return (!flag || current_civil_allows_slot(eslot::charger)) && inventory::can_use_charger(flag);
}

bool inventory_player::can_use_heap() const { return inventory::can_use_heap(); }

// ---- state queries ----------------------------------------------------------------------------

bool inventory_player::is_charger() const
{
    const inventory_state& n = state();
    // The charger must have finished coming out and the other devices must be quiet; a charger
    // still on its way in or out gives false.
    return n.charger == phase::done && n.quiet_devices();
}

bool inventory_player::is_sub_item() const
{
    const inventory_state& n = state();
    // The map still counts while it is being put away, because the ending phase is accepted along
    // with done.
    return n.item == map_kind && (n.action == phase::done || n.action == phase::ending) && n.quiet_devices() &&
           n.charger == phase::none;
}

// ---- the slot cache and the lookups -----------------------------------------------------------

u32 inventory_player::rebuild_item_cache() const
{
    // Starts from an empty cache, so slots whose item has gone do not keep an old entry. The
    // method takes no lock itself; get_item calls it with m_cache_lock held, and another caller
    // would have to see to that too.
    for (gtl::weak_ptr<uobject>& entry : m_slot_cache)
        entry.reset();
    // Counts every item the walk meets, also those that get no cache entry because they have no
    // slot or are about to be destroyed.
    u32 count = 0;
    (void)find_held(false, [&](inventory_item& item, uobject& object) {
        ++count;
        // With several items in one slot the last one walked keeps the entry, while
        // get_item_from_all answers with the first. The two lookups can therefore name different
        // items.
        const u32 slot = item.item_slot();
        // An item whose destruction is asked (a stack merged into another)
        // stands for nothing.
        if (slot < eslot::no_slot && !doomed(object))
            m_slot_cache[slot] = gtl::weak_ptr<uobject>(&object);
        return false;
    });
    m_cache_valid = 1;
    return count;
}

inventory_item* inventory_player::usefull_cahed_item(u32 slot) const
{
    inventory_item* item = get_item(slot, 0);
    return item && item->useful() ? item : nullptr;
}

inventory_item* inventory_player::get_item(u32 slot, int useful_only) const
{
    // Items without a slot have no cache entry, so they are looked up by a walk and must be useful
    // whatever useful_only says.
    if (slot == eslot::no_slot) {
        inventory_item* first = get_item_from_all(slot, 0);
        return first && first->useful() ? first : nullptr;
    }
    if (slot >= eslot::no_slot)
        return nullptr;
    // Reading an entry and rebuilding the cache both change or depend on shared state inside a
    // const method, so the lock covers the whole lookup from here on.
    threading::scoped_lock<threading::spin_lock> hold(m_cache_lock);
    if (!m_cache_valid)
        (void)rebuild_item_cache();
    // An empty entry is taken as it stands, so asking for a slot with nothing in it does not walk
    // the items each time. Only an entry that still points to an object is checked and may cause a
    // rebuild.
    uobject* object = m_slot_cache[slot].get();
    inventory_item* item = object ? object->dcast_inventory_item() : nullptr;
    // An item gone or moved to another slot without passing take or
    // drop: the cache is rebuilt.
    if (object && (!item || doomed(*object) || object->parent.get() != &m_holder || item->item_slot() != slot)) {
        (void)rebuild_item_cache();
        object = m_slot_cache[slot].get();
        item = object ? object->dcast_inventory_item() : nullptr;
    }
    // Usefulness is tested after the cache has chosen, so a spent item in the entry gives null
    // even if a useful one shares its slot. useful_in_slot covers that case.
    return item && useful_only && !item->useful() ? nullptr : item;
}

inventory_item* inventory_player::useful_in_slot(u32 slot) const
{
    if (inventory_item* cached = get_item(slot, 1))
        return cached;
    // The cache keeps one item per slot. If that one is spent, the walk still finds another useful
    // item of the same slot.
    return find_held(false, [slot](inventory_item& item, uobject&) { return item.item_slot() == slot && item.useful(); });
}

inventory_item* inventory_player::get_item_from_all(u32 slot, int useful_only) const
{
    // Only the first item of the slot is considered: if it is not useful the answer is null, and a
    // second one is not tried. The class and key lookups below work the same way.
    inventory_item* first = find_held(false, [slot](inventory_item& item, uobject&) { return item.item_slot() == slot; });
    return first && useful_only && !first->useful() ? nullptr : first;
}

inventory_item* inventory_player::get_item_clsid(u32 class_id, int useful_only) const
{
    inventory_item* first = get_item_clsid_dbg(class_id);
    return first && useful_only && !first->useful() ? nullptr : first;
}

inventory_item* inventory_player::get_item_sdata_key(int key, int useful_only) const
{
    inventory_item* first = get_item_sdkey_dbg(key);
    return first && useful_only && !first->useful() ? nullptr : first;
}

inventory_item* inventory_player::get_item_clsid_dbg(u32 class_id) const
{
    return find_held(false, [class_id](inventory_item&, uobject& object) {
        return object.params && object.params->info.class_id == class_id;
    });
}

inventory_item* inventory_player::get_item_sdkey_dbg(int key) const
{
    // Objects without params have the key 0xFFFFFFFF, so a key of -1 matches the first of those.
    return find_held(false, [key](inventory_item&, uobject& object) { return static_key(object) == u32(key); });
}

inventory_item* inventory_player::same(const inventory_item* item) const
{
    if (!item)
        return nullptr;
    const u32 slot = item->item_slot();
    return find_held(false, [item, slot](inventory_item& other, uobject&) {
        return &other != item && other.item_slot() == slot && other.useful();
    });
}

u32 inventory_player::others_in_slot(const inventory_item& item, u32 slot, bool units) const
{
    u32 count = 0;
    (void)find_held(false, [&](inventory_item& other, uobject&) {
        // With boxes of 30 and 20 beside the given item the result is 50 when units is set and 2
        // when it is not.
        if (&other != &item && other.item_slot() == slot && other.useful())
            count += units ? other.units() : 1;
        return false;
    });
    return count;
}

void inventory_player::action_hud_drop(u32 slot) { (void)hud_hook(slot, &inventory_item::no_hud_drop); }
void inventory_player::prepare_hud(u32 slot) { (void)hud_hook(slot, &inventory_item::prepare_no_hud); }
void inventory_player::prepare_hud_drop(u32 slot) { (void)hud_hook(slot, &inventory_item::prepare_no_hud_drop); }
void inventory_player::action_hud_deactivate(u32 slot) { (void)hud_hook(slot, &inventory_item::no_hud_deactivate); }
void inventory_player::action_special_on(u32 slot) { (void)hud_hook(slot, &inventory_item::on_special_activate); }
void inventory_player::action_special_off(u32 slot) { (void)hud_hook(slot, &inventory_item::on_special_deactivate); }

bool inventory_player::hud_hook(u32 slot, void (inventory_item::*call)())
{
    // The item is fetched without the usefulness test, so the hook also reaches a spent item, for
    // example one that has just been used up and must still leave the hands.
    inventory_item* item = slot == eslot::none ? nullptr : get_item(slot, 0);
    if (!item)
        return false;
    (item->*call)();
    return true;
}

// ---- the hands --------------------------------------------------------------------------------

bool inventory_player::hud_disabled()
{
    igame_hud* hud = g_game ? g_game->hud : nullptr;
    const chudmanager* manager = hud ? hud->dcast_chudmanager() : nullptr;
    // Without a game, a HUD or its manager the HUD counts as not disabled, so active_item's HUD
    // check does not hide the item.
    return manager && manager->hud_disabled() != 0;
}

inventory_item* inventory_player::held_by(const inventory_state& s) const
{
    const u32 slot = state2_slot(s);
    // A hand item put away (action 255) is selected, not held.
    if (slot == item2_slot(s.item) && s.action == phase::none)
        return nullptr;
    return slot == eslot::no_slot ? nullptr : get_item(slot, 1);
}

// Finds the item in the hands. A disabled HUD ends the search if hud_check is set; then a switched
// slot decides, then the newest state, and only with older set the states before it.
inventory_item* inventory_player::active_item(int weapons_only, int older, int hud_check) const
{
    if (hud_check && hud_disabled())
        return nullptr;
    const auto lookup = [&](const inventory_state& s) -> inventory_item* {
        if (weapons_only && !weapon_like(state2_slot(s)))
            return nullptr;
        return held_by(s);
    };
    // While a slot is switched to, it overrules the states completely: if it holds nothing fitting
    // the answer is null, with no fall back to what the states hold.
    if (m_switched_slot != eslot::no_slot)
        return weapons_only && !weapon_like(m_switched_slot) ? nullptr : useful_in_slot(m_switched_slot);
    if (inventory_item* held = lookup(state()))
        return held;
    if (!older)
        return nullptr;
    // The newest state has been tried above, and the decrement inside the condition skips it: with
    // 3 states the loop tries 1 and then 0.
    for (u32 i = m_state_count - 1; i-- > 0;)
        if (inventory_item* held = lookup(m_states[i]))
            return held;
    return nullptr;
}

inventory_item* inventory_player::active_item_mt(int weapons_only) const { return active_item(weapons_only, 0, 0); }

bool inventory_player::busy(int pending, int mt) const
{
    // A silent re-activation or an armed step call after a load come with
    // the stepping state machine; neither is ever pending here.
    if (!state().idle())
        return true;
    // Once an action is pending, the civil answer is the result, and the weapon's own business
    // below is not asked.
    if (pending && !m_target.idle()) {
        const u32 slot = state2_slot(m_target);
        // Without a slot the bit is the one slot2_civil gives for a slot outside its table.
        const u32 bit = slot == eslot::no_slot ? 0x100000 : slot2_civil(slot);
        // A pending action the civil mode forbids does not count.
        return m_target.civil_allows(bit);
    }
    inventory_item* held = mt ? active_item_mt(0) : active_item(0, 0, 0);
    const weapon* gun = as_weapon(held);
    // A weapon's own action counts only while its HUD is enabled; empty hands or an item other
    // than a weapon are not busy.
    return gun && gun->hud_enabled() && gun->is_item_busy();
}

u32 inventory_player::replace_slot(int weapon_fallback) const
{
    // Goes from the newest state to the oldest and takes the first settled one that holds a
    // weapon. States with a one-shot running or a device on its way in or out are passed over.
    for (u32 i = m_state_count; i-- > 0;) {
        const inventory_state& s = m_states[i];
        const auto changing = [](s32 code) { return code == phase::starting || code == phase::ending; };
        if (!s.one_shots_idle() || changing(s.gasmask) || changing(s.nightvision) || changing(s.charger))
            continue;
        const u32 slot = item2_slot(s.item);
        if (eslot::is_weapon(slot))
            return slot;
    }
    // With no such state the caller chooses between the first primary slot and no slot at all.
    return weapon_fallback ? eslot::primary_1 : eslot::none;
}

namespace {

// The slots the priority search may switch to.
bool candidate_slot(u32 slot)
{
    switch (slot) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 9:
    case 11:
    case 13:
    case 14:
    case 16: return true;
    default: return false;
    }
}

u8 item_priority(inventory_item& item)
{
    const inventory_item_object* part = item.dcast_inventory_item_object();
    // An item of another class gets 0, which can never win the search for the best item, since
    // that search needs a priority above 0.
    return part ? part->item_priority() : 0;
}

} // namespace

// Tries its sources in order and stops at the first answer: the item to return to, the slot held
// in the given state, the next item of the current slot or priority, and last the highest priority
// carried.
inventory_item* inventory_player::find_priority_item(const inventory_state* s, int civil_check, int no_cycle) const
{
    if (m_target.return_item)
        return m_target.return_item;
    if (s && !s->hands_empty()) {
        if (inventory_item* held = held_by(*s)) {
            const u32 slot = held->item_slot();
            // Looks the slot up again by a walk, so the answer is the first useful item of that
            // slot, which need not be the very item held.
            return find_held(false, [slot](inventory_item& item, uobject&) {
                return item.item_slot() == slot && item.useful();
            });
        }
    }
    const auto candidate = [&](inventory_item& item) {
        const u32 slot = item.item_slot();
        if (!candidate_slot(slot))
            return false;
        const u32 bit = slot2_civil(slot);
        // Either list is enough: an item forbidden by the current state's civil list still passes
        // if the target's list allows it, and the other way round.
        return !civil_check || state().civil_allows(bit) || m_target.civil_allows(bit);
    };
    inventory_item* cur = active_item(0, 0, 0);
    // Cycling prefers a neighbour in the same slot and only then one of equal priority. A nonzero
    // no_cycle, or empty hands, goes straight to the highest priority.
    if (cur && no_cycle == 0) {
        const u32 slot = cur->item_slot();
        if (inventory_item* next = find_held(false, [&](inventory_item& item, uobject&) {
                return &item != cur && item.useful() && item.item_slot() == slot && candidate(item);
            }))
            return next;
        const u8 priority = item_priority(*cur);
        if (inventory_item* next = find_held(false, [&](inventory_item& item, uobject&) {
                return &item != cur && item.useful() && priority != 255 && item_priority(item) == priority &&
                       candidate(item);
            }))
            return next;
    }
    // Starting from cur lets the comparison after the walk tell whether something else was chosen.
    inventory_item* best = cur;
    u32 best_priority = 0;
    (void)find_held(false, [&](inventory_item& item, uobject&) {
        const u8 priority = item_priority(item);
        // Priority 255 keeps an item out of the choice, and so does a transient slot. The
        // comparison is strict, so with priorities 3, 7 and 7 the first item of 7 stays.
        if (item.useful() && priority != 255 && candidate(item) && !is_transient_slot(item.item_slot(), 0) &&
            priority > best_priority) {
            best = &item;
            best_priority = priority;
        }
        return false;
    });
    if (best != cur)
        return best;
    // Nothing better was found. The current item is kept as the answer, unless the map is out, the
    // hands are empty or the item is a transient one that should not be chosen again.
    if (is_sub_item() || !cur || is_transient_slot(cur->item_slot(), 0))
        return nullptr;
    return cur;
}

// The order of the arguments matters: from 1 the slot 3 is adjacent, but from 3 the slot 1 is not.
bool inventory_player::adjacent_slot(u32 a, u32 b) const
{
    const auto in = [b](std::initializer_list<u32> group) { return std::find(group.begin(), group.end(), b) != group.end(); };
    switch (a) {
    case 0:
    case 11: return in({0, 11});
    case 1:
    case 2:
    case 16: return in({1, 2, 3, 9, 13, 16});
    case 3:
    case 9:
    case 13: return in({3, 9, 13});
    case 6: return b == 6;
    case 12: return b == 12;
    default: return false;
    }
}

void inventory_player::update_target(u32 slot)
{
    // A slot that has no hand item of its own leaves the target untouched. Otherwise only the
    // target is written; the state machine is not stepped here.
    const s32 kind = slot2_item(slot);
    if (kind == no_kind)
        return;
    m_target.item = kind;
    m_target.action = phase::done;
}

// ---- counts -----------------------------------------------------------------------------------

u32 inventory_player::units_count(int key, int all) const
{
    u64 count = 0;
    (void)find_held(false, [&](inventory_item& item, uobject& object) {
        if (static_key(object) != u32(key) || !item.useful())
            return false;
        count += item.units();
        // True stops the walk, so without all the result is the units of the first useful item of
        // the key and not the sum.
        return !all;
    });
    return saturated(count);
}

u32 inventory_player::units_count(u32 slot, int all, int none_as_minus_one) const
{
    // The -1 marks that nothing has been found yet. Each addition below first lifts it to 0, so a
    // first box of 30 gives 30 and not 29.
    s64 count = none_as_minus_one ? -1 : 0;
    (void)find_held(false, [&](inventory_item& item, uobject&) {
        // Weapons are looked into only when all is set. They then leave the walk's step early, so
        // a magazined weapon lying in the slot adds its loaded items and not itself.
        weapon_magazined* gun = all ? item.dcast_weapon_magazined() : nullptr;
        if (gun) {
            // What the weapon's add-on has loaded of the slot's items, then
            // the additional ammunition of the slot the weapon loads.
            if (const u32 loaded = gun->add_items_loaded(slot))
                count = std::max<s64>(count, 0) + loaded;
            const u32 key = gun->addon_ammo_sdata_key();
            // The slot of the add-on's ammunition is known only through a carried item of its key;
            // without one, its ammunition adds nothing here.
            const inventory_item* ammo = key != 0xFFFFFFFF ? get_item_sdata_key(s32(key), 0) : nullptr;
            if (ammo && ammo->item_slot() == slot)
                count = std::max<s64>(count, 0) + gun->available_ammo_count(true, 2);
            return false;
        }
        if (item.item_slot() != slot || !item.useful())
            return false;
        count = std::max<s64>(count, 0) + item.units();
        return !all;
    });
    // A count still at -1 comes out as 0xFFFFFFFF, which happens only when none_as_minus_one was
    // set. Finding an item with 0 units gives 0 instead.
    return count < 0 ? 0xFFFFFFFF : saturated(u64(count));
}

u32 inventory_player::ammo_count(int key, int with_weapons, const inventory_item* except) const
{
    u64 sum = 0;
    bool found = false;
    (void)find_held(false, [&](inventory_item& item, uobject& object) {
        // The excluded item is left out entirely, both its units and, for a weapon, what it has
        // loaded.
        if (&item == except)
            return false;
        if (weapon_magazined* gun = with_weapons ? item.dcast_weapon_magazined() : nullptr) {
            if (gun->ammo_sdata_key() == u32(key))
                sum += gun->available_ammo_count(true, 1);
            if (gun->addon_ammo_sdata_key() == u32(key))
                sum += gun->available_ammo_count(true, 2);
            // Any magazined weapon marks the count as found, even when neither key fits, so with a
            // weapon carried the answer is 0 rather than 0xFFFFFFFF.
            found = true;
        } else if (static_key(object) == u32(key)) {
            sum += item.units();
            found = true;
        }
        return false;
    });
    return found ? saturated(sum) : 0xFFFFFFFF;
}

u32 inventory_player::gasmask_time() const
{
    inventory_item* mask = get_item(eslot::gasmask, 1);
    uobject* object = mask ? mask->item_object() : nullptr;
    const gasmask* worn = object ? object->dcast_gasmask() : nullptr;
    // Written as a negated comparison so that a filter time that is not a number also gives 0, as
    // does one that is used up.
    if (!worn || !(worn->current_filter_time() > 0))
        return 0;
    return u32(std::lround(std::min(worn->current_filter_time(), 4.0e9f)));
}

u32 inventory_player::filters_time() const
{
    // Adds the units of the first useful filter item to what the worn mask has left: 300 and 45
    // give 345. The sum is made in 64 bits and then capped.
    return saturated(u64(units_count(eslot::filter, 0, 0)) + gasmask_time());
}

// ---- money ------------------------------------------------------------------------------------

inventory_item* inventory_player::money_item() const
{
    return find_held(false, [](inventory_item& item, uobject&) { return item.is_money(); });
}

u32 inventory_player::money() const
{
    u64 sum = 0;
    (void)find_held(false, [&](inventory_item& item, uobject&) {
        // A money item gives its units and a magazined weapon the money it holds; an item that is
        // money is not asked a second time as a weapon.
        if (item.is_money())
            sum += item.units();
        else if (item.dcast_weapon_magazined())
            sum += item.money_count();
        return false;
    });
    return saturated(sum);
}

inventory_item* inventory_player::money_weapon(u32 slot) const
{
    return find_held(false, [slot](inventory_item& item, uobject&) {
        return item.item_slot() == slot && item.dcast_weapon_magazined() && item.money_count() != 0;
    });
}

void inventory_player::money_change(s32 delta, u8 kind)
{
    cplayer* player = m_holder.dcast_cplayer();
    // Income goes to the first money item, with the sum capped instead of wrapping, and returns
    // before the spending part, so a gain is not reported as gold spent.
    if (delta > 0) {
        if (inventory_item* purse = money_item())
            purse->units(saturated(u64(purse->units()) + u64(delta)));
        else if (player && player->player_params())
            // Without a money item the income comes as money ammunition,
            // which the player's spawn puts into an item of its own.
            player->ammo_spawn(player->player_params()->sdata_money, u32(delta));
        return;
    }
    // The smallest s32 has no positive counterpart, so it is replaced by the largest one, which is
    // one less than was asked.
    s32 need = delta == std::numeric_limits<s32>::min() ? std::numeric_limits<s32>::max() : -delta;
    (void)find_held(false, [&](inventory_item& item, uobject&) {
        if (item.is_money()) {
            // Each purse gives what it has until the need is met: for a need of 50, purses of 30
            // and 40 end at 0 and 20, and the walk stops there.
            const u32 give = std::min(u32(need), item.units());
            item.units(item.units() - give);
            need -= s32(give);
        }
        return need == 0;
    });
    for (u32 slot : {eslot::secondary, eslot::primary_1, eslot::primary_2}) {
        inventory_item* gun = need > 0 ? money_weapon(slot) : nullptr;
        // A slot without money in its weapon ends the pass.
        if (!gun)
            break;
        gun->money_spend(need);
    }
    // The player is told the whole negative delta, not what was actually found, and only for these
    // four kinds; a kind of 3, for example, is not reported.
    if (delta < 0 && player && (kind == 1 || kind == 2 || kind == 4 || kind == 8))
        player->notify_gold_spend(delta, kind);
}

// ---- other operations -------------------------------------------------------------------------

void inventory_player::notify_busy(bool is_busy)
{
    // The flag is stored before the owner is told, so it is already up to date if the owner looks
    // at it during the call. Without an owner just the flag changes.
    m_items_busy = is_busy;
    if (owner())
        owner()->notify_busy(is_busy ? 1 : 0);
}

void inventory_player::on_ammo_changed()
{
    igame_hud* hud = g_game ? g_game->hud : nullptr;
    if (chudmanager* manager = hud ? hud->dcast_chudmanager() : nullptr)
        manager->show_ammo();
}

void inventory_player::make_fucking_hell(int key)
{
    inventory_item* item = get_item_sdata_key(key, 0);
    if (!item)
        return;
    // Set to one before the throw, whatever the item held, so a whole stack is not thrown. An item
    // with no units left is accepted too, as the lookup does not ask for a useful one.
    item->units(1);
    item->throw_item();
}

void inventory_player::update_class_restrictions()
{
    (void)find_held(false, [&](inventory_item& item, uobject&) {
        if (!item.dcast_weapon_ammo())
            return false;
        const u32 n = item.units();
        // Emptied before how_much is asked, so that the item's own units do not take up the room
        // being measured. With 120 units and room for 90 it ends with 90; with 50 it gets its 50
        // back.
        item.units(0);
        const u32 room = how_much(&item, 1, 0, 0, nullptr).amount;
        item.units(std::min(n, room));
        return false;
    });
}

void inventory_player::net_gasmask(int on)
{
    // A request to put the mask on that cannot be met falls into the other branch and sets the
    // target to none, just as a request to take it off does.
    if (on && can_use_gasmask(0, 0)) {
        // A mask already on needs neither a new target nor a step.
        if (state().gasmask == phase::done)
            return;
        m_target.gasmask = phase::done;
    } else {
        m_target.gasmask = phase::none;
    }
    // The target only says what is wanted; this step sets the state machine to work on it, so it
    // has to come after the assignment.
    on_fsm_step(0, eslot::none, 0, 0, 0, 0, 1, 0, !on, 1, 0, 0);
}

void inventory_player::net_nightvision(int)
{
    inventory_item* vision = get_item(eslot::nightvision, 1);
    // Without a useful nightvision the target is left alone and no step is made. The argument is
    // ignored, so on and off requests run the same way.
    if (!vision)
        return;
    m_target.nightvision = phase::worn_off;
    on_fsm_step(0, eslot::none, 0, 0, 0, 0, 1, 0, 1, 1, 0, 0);
}
