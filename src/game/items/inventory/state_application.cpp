// Around the transition rules (transition_rules.h): the target prepared
// against what may be used now, a chosen state applied to the items and
// recorded, the item a state is about, and the facts the rules read.

#include "game/items/device.h"
#include "game/items/inventory/transition_rules.h"
#include "game/items/inventory_owner.h"
#include "game/items/map/player_map.h"
#include "game/items/inventory_player_local.h"
#include "game/throwables/claymore/claymore.h"
#include "game/throwables/grenades/dynamite.h"
#include "game/weapons/melee/macheta.h"
#include "game/weapons/weapon.h"
#include "objects/base/chud_item.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"

using namespace inventory_player_local;

namespace {

using state_t = inventory_player::inventory_state;
using phase = inventory_player::phase;

device* device_of(inventory_item* item)
{
    uobject* object = item ? item->item_object() : nullptr;
    return object ? object->dcast_device() : nullptr;
}

// ---- the item operations the application asks, by kind ----
// Weapons, devices and the player's map answer them; any other item is not moved by
// the hands and takes them as done.

bool can_deactivate(inventory_item& item)
{
    if (const player_map* map = item.dcast_player_map())
        return map->can_deactivate();
    const weapon* gun = as_weapon(&item);
    return !gun || gun->can_deactivate();
}

void deactivate(inventory_item& item)
{
    if (weapon* gun = as_weapon(&item))
        gun->deactivate();
    else if (device* worn = device_of(&item))
        worn->deactivate();
    else if (player_map* map = item.dcast_player_map())
        map->deactivate();
}

void activate(inventory_item& item)
{
    if (weapon* gun = as_weapon(&item))
        (void)gun->activate();
    else if (device* worn = device_of(&item))
        (void)worn->activate();
    else if (player_map* map = item.dcast_player_map())
        (void)map->activate();
}

// A worn device rebuilt after a load; a weapon is simply taken up.
void activate_on_load(inventory_item& item)
{
    if (device* worn = device_of(&item))
        worn->activate_on_load();
    else
        activate(item);
}

// The throws and strikes start at once: the machete's strike, the
// grenade's quick throw and the claymore's setting have their own start;
// the other throwables are taken up.
void fast_activate(inventory_item& item)
{
    weapon* gun = as_weapon(&item);
    uobject* object = item.item_object();
    if (macheta* blade = gun ? gun->dcast_macheta() : nullptr)
        blade->fast_activate();
    else if (dynamite* grenade = item.dcast_dynamite())
        grenade->fast_activate();
    else if (claymore* mine = object ? object->dcast_claymore() : nullptr)
        mine->fast_activate();
    else
        activate(item);
}

void release_view_model(inventory_item& item)
{
    uobject* object = item.item_object();
    if (chud_item_container* view = object ? object->dcast_chud_item_container() : nullptr)
        view->destroy_hud_item();
}

// The weapon in the hands takes the item of `slot` into its left hand, or
// changes its special item to it.
void left_hand_switch(weapon& gun, u32 slot)
{
    if (gun.can_left_hand(slot, true))
        gun.special_slot_target(slot);
    else if (gun.can_change_special_item(slot))
        gun.change_special_item(slot);
    else
        gun.change_special_item_no_weapon(slot);
}

bool any_is(std::initializer_list<s32> codes, s32 value)
{
    for (s32 code : codes)
        if (code == value)
            return true;
    return false;
}

bool settled_devices(const state_t& s) { return s.quiet_devices() && s.charger == phase::none; }

// The item-type slots and the slots compatible with them for the walk of
// the preparation's last step (by the item's own slot).
bool compatible(u32 own, u32 wanted)
{
    switch (own) {
    case eslot::secondary:
    case eslot::primary_1:
    case eslot::primary_2:
        return any_is({eslot::secondary, eslot::primary_1, eslot::grenade, eslot::grenade_sticky,
                       eslot::grenade_flame, eslot::primary_2},
                      s32(wanted));
    case eslot::grenade:
    case eslot::grenade_sticky:
    case eslot::grenade_flame:
        return any_is({eslot::grenade, eslot::grenade_sticky, eslot::grenade_flame}, s32(wanted));
    case eslot::knife:
    case eslot::macheta: return wanted == eslot::knife || wanted == eslot::macheta;
    case eslot::map: return wanted == eslot::map || wanted == eslot::charger;
    default: return false;
    }
}

bool grenade_slot(u32 slot)
{
    return slot == eslot::grenade || slot == eslot::grenade_sticky || slot == eslot::grenade_flame;
}

} // namespace

// ---- preparing the target ------------------------------------------------------------------

namespace {

// Civil limits forbid the slot: the stack is not empty and its top entry
// lacks the slot's bit.
bool civil_forbids(const state_t& t, int civil_limits, u32 slot)
{
    return civil_limits && !t.civil.empty() && (t.civil.back().civil & (1u << slot)) == 0;
}

// A one-shot wish (field 1 in the target, not running now) stays only when
// its test passes and civil limits allow its slot.
void check_one_shot(state_t& t, const state_t& n, s32 state_t::*field, bool usable, bool forbidden)
{
    if (n.*field != 1 && t.*field == 1 && (!usable || forbidden))
        t.*field = n.*field;
}

} // namespace

void inventory_player::process_target_state(inventory_state* target, int reselect, int reprioritize,
                                            int civil_limits)
{
    inventory_state& t = *target;
    const inventory_state& n = state();
    const auto forbids = [&](u32 slot) { return civil_forbids(t, civil_limits, slot); };
    check_one_shot(t, n, &inventory_state::heap, can_use_heap(), false);
    if (!can_use_gasmask(0, civil_limits) && (n.gasmask == phase::done || n.gasmask == phase::none) &&
        t.gasmask == phase::done)
        t.gasmask = phase::none;
    if (!can_use_nightvision(0))
        t.nightvision = phase::none;
    else if (civil_limits && !can_use_nightvision(civil_limits) &&
             any_is({phase::done, phase::worn_off, phase::none}, n.nightvision) &&
             (t.nightvision == phase::done || t.nightvision == phase::worn_off))
        t.nightvision = phase::worn_off;
    check_one_shot(t, n, &inventory_state::filter, can_use_filter(0), forbids(eslot::gasmask));
    if (n.medkit != 1 && t.medkit == 1 && (!can_use_medkit(0) || forbids(eslot::medkit)))
        t.medkit = n.medkit, m_target.medkit = 0;
    check_one_shot(t, n, &inventory_state::fast_knife, can_use_knife(0), forbids(eslot::macheta));
    check_one_shot(t, n, &inventory_state::drop_knife, can_drop_knife(0), forbids(eslot::knife));
    check_one_shot(t, n, &inventory_state::claymore, can_use_claymore(0), forbids(eslot::claymore));
    prepare_charger(t, civil_limits);
    if (n.dynamite != 1 && t.dynamite == 1) {
        const bool grenade = (can_use_dynamite(0) && !forbids(eslot::grenade)) ||
                             (can_use_sdynamite(0) && !forbids(eslot::grenade_sticky)) ||
                             (can_use_fdynamite(0) && !forbids(eslot::grenade_flame));
        if (!grenade)
            t.dynamite = n.dynamite;
    }
    prepare_hand_item(t, reselect, reprioritize, civil_limits);
}

void inventory_player::prepare_charger(inventory_state& t, int civil_limits)
{
    const inventory_state& n = state();
    const bool forbidden = civil_forbids(t, civil_limits, eslot::charger);
    if (settled_devices(n) && t.quiet_devices()) {
        if (t.charger == phase::ending)
            t.charger = phase::none;
        else if (t.charger == phase::done && (!can_use_charger(0) || forbidden))
            t.charger = n.charger;
    }
    // The pad has one button for the charger and these uses: they win.
    const bool pad = gamepad_mode();
    const bool vision_change = (t.nightvision == phase::done || t.nightvision == phase::worn_off) &&
                               t.nightvision != n.nightvision;
    if (pad && t.charger == phase::done && !forbidden && (vision_change || t.medkit == 1 || t.filter == 1))
        t.charger = phase::none;
}

void inventory_player::prepare_hand_item(inventory_state& t, int reselect, int reprioritize, int civil_limits)
{
    const inventory_state& n = state();
    // The map key's put-away (the map ending in the hands) is no wish of the
    // rules: the hands wish the first primary in its place when one is
    // carried, else nothing, so that the map goes and the hands move on.
    // The wish itself is replaced: left ending the map, it read as the map
    // again once the rifle was out, and the hands drew the two in turn.
    if (t.item == map_kind && t.action == phase::ending && n.item == map_kind) {
        const bool primary = get_item_from_all(eslot::primary_1, 0) != nullptr;
        t.item = m_target.item = primary ? primary_1_kind : no_kind;
        t.action = m_target.action = primary ? phase::done : phase::none;
        return;
    }
    if (reselect || t.hands_empty()) {
        inventory_item* chosen = find_priority_item(&t, civil_limits, reprioritize);
        t.item = chosen ? slot2_item(chosen->item_slot()) : no_kind;
        t.action = chosen ? phase::done : phase::none;
        return;
    }
    if (t.item == n.item)
        return;
    inventory_item* found = nullptr;
    if (t.item >= 0 && t.item <= map_kind) {
        const u32 wanted = item2_slot(t.item);
        // The item of the wished slot at once; else the last compatible.
        (void)find_held(false, [&](inventory_item& item, uobject&) {
            const u32 own = item.item_slot();
            if (own == wanted || compatible(own, wanted))
                found = &item;
            return own == wanted;
        });
    }
    if (found) {
        t.item = slot2_item(found->item_slot());
        t.action = phase::done;
    } else if (n.item >= secondary_kind && n.item <= primary_2_kind) {
        t.item = n.item;
        t.action = phase::done;
    } else {
        t.item = no_kind;
        t.action = phase::none;
    }
}

// ---- the item a state is about ---------------------------------------------------------------

inventory_item* inventory_player::state_item_of_slot(u32 slot) const
{
    inventory_item* first_hidden = nullptr;
    // An item whose destruction is asked for is not held any more.
    inventory_item* shown = find_held(false, [&](inventory_item& item, uobject& object) {
        if ((object.object_flags & object_flag::destroy_requested) != 0 || !item.useful() || item.item_slot() != slot)
            return false;
        if (!item.is_hidden())
            return true;
        if (!first_hidden)
            first_hidden = &item;
        return false;
    });
    return shown ? shown : first_hidden;
}

inventory_item* inventory_player::state_grenade() const
{
    if (grenade_slot(fast_slot()))
        return state_item_of_slot(fast_slot());
    for (u32 slot : {eslot::grenade, eslot::grenade_sticky, eslot::grenade_flame})
        if (inventory_item* found = state_item_of_slot(slot))
            return found;
    return nullptr;
}

inventory_item* inventory_player::get_item(const inventory_state& s, int hand_only, int weapons_only) const
{
    const auto hand_held = [&](u32 slot) { return hand_only ? nullptr : state_item_of_slot(slot); };
    if (!weapons_only) {
        if (s.filter == 1)
            return hand_held(eslot::filter);
        if (s.medkit == 1)
            return hand_held(eslot::medkit);
        if (s.claymore == 1)
            return state_item_of_slot(eslot::claymore);
        if (s.heap == 1)
            return hand_held(eslot::heap);
        if (s.dynamite == 1)
            return state_grenade();
        if (s.fast_knife == 1)
            return state_item_of_slot(eslot::macheta);
        if (s.drop_knife == 1)
            return state_item_of_slot(eslot::knife);
        if (s.gasmask == phase::starting || s.gasmask == phase::ending)
            return hand_held(eslot::gasmask);
        if (any_is({phase::starting, phase::switching_on, phase::switching_off, phase::ending}, s.nightvision))
            return hand_held(eslot::nightvision);
        if (any_is({phase::starting, phase::done, phase::ending}, s.charger))
            return hand_held(eslot::charger);
    }
    if (s.action == phase::none || s.item < 0 || s.item > map_kind)
        return nullptr;
    inventory_item* item = state_item_of_slot(item2_slot(s.item));
    if (item && hand_only && !any_is({0, 1, 2, 3, 9, 11, 13, 14, 16}, s32(item->item_slot())))
        return nullptr;
    return item;
}

bool inventory_player::check_double_callback(const inventory_state* s, const inventory_state*) const
{
    return !is_transient_slot(state2_slot(*s), 1);
}

// ---- applying a state ------------------------------------------------------------------------

int inventory_player::switch_state(inventory_state& next, int silent, int force, int silent_only, int drop_hud, int)
{
    if (next == state())
        return 1;
    inventory_item* old_item = active_item(0, 0, 0);
    const u32 old_slot = active_slot();
    const weapon* gun = eslot::is_weapon(old_slot) ? as_weapon(old_item) : nullptr;
    if (!force && gun && gun->is_cb_waiting() && !silent)
        return 1;
    if (!update_item_state(next, silent, silent_only, drop_hud))
        return 0;
    state(next);
    if (owner())
        owner()->on_slot_changed(old_slot, active_slot(), old_item, active_item(0, 0, 0));
    return 1;
}

bool inventory_player::update_silent_devices(const inventory_state& s)
{
    bool ran = false;
    if (device* mask = device_of(get_item(eslot::gasmask, 1))) {
        if (s.gasmask == phase::none) {
            (void)mask->deactivate_silent();
            ran = true;
        } else if (s.gasmask == phase::done) {
            (void)mask->activate_silent();
            m_silent_slots &= ~(1u << eslot::gasmask);
            if (m_silent_slots == 0)
                m_silent_mode = silent_none;
            ran = true;
        }
    }
    if (device* vision = device_of(get_item(eslot::nightvision, 1))) {
        if (s.nightvision == phase::worn_off && state().nightvision != phase::switching_on) {
            (void)vision->deactivate_silent();
            ran = true;
        } else if (s.nightvision == phase::done && state().nightvision != phase::switching_off) {
            (void)vision->activate_silent();
            ran = true;
        }
    }
    return ran;
}

int inventory_player::update_item_state(inventory_state& s, int silent, int silent_only, int drop_hud)
{
    if ((silent || silent_only) && update_silent_devices(s) && !silent)
        return 1;
    inventory_item* item = get_item(s, 0, 0);
    inventory_item* active = active_item(0, 0, 0);
    if (drop_hud && active) {
        release_view_model(*active);
        active = nullptr;
    }
    if (!item)
        return 1;
    if (s.dynamite == 1 || s.fast_knife == 1 || s.drop_knife == 1 || s.claymore == 1) {
        fast_activate(*item);
        return 1;
    }
    const bool all_set = s.action != 0 && s.gasmask != 0 && s.nightvision != 0 && s.charger != 0;
    if (!all_set || s.medkit == 1 || s.filter == 1 || s.heap == 1) {
        if (m_silent_mode == silent_pending)
            activate_on_load(*item);
        else
            activate(*item);
        return 1;
    }
    if (s.nightvision == phase::switching_off || s.nightvision == phase::switching_on) {
        switch_vision(*item, as_weapon(active), s.nightvision == phase::switching_on);
        return 1;
    }
    if (!any_is({s.action, s.gasmask, s.nightvision, s.charger}, phase::ending))
        return 1;
    if (!can_deactivate(*item))
        return 0;
    deactivate(*item);
    return 1;
}

void inventory_player::switch_vision(inventory_item& vision, weapon* in_hands, bool on)
{
    if (in_hands) {
        left_hand_switch(*in_hands, vision.item_slot());
        return;
    }
    // Without a weapon the device is switched by the player's own switch.
    if (cplayer* player = m_holder.dcast_cplayer())
        player->switch_nightvision(on);
}

void inventory_player::net_switch_state(const inventory_state& next)
{
    if (next == state())
        return;
    if (next.gasmask != state().gasmask)
        if (device* mask = device_of(get_item(eslot::gasmask, 1))) {
            if (next.gasmask == phase::none)
                mask->net_deactivate();
            else if (next.gasmask == phase::done)
                (void)mask->net_activate();
        }
    inventory_item* old_item = active_item(0, 0, 0);
    const u32 old_slot = old_item ? active_slot() : eslot::no_slot;
    state(next);
    inventory_item* new_item = active_item(0, 0, 0);
    const u32 new_slot = new_item ? active_slot() : eslot::no_slot;
    if (old_item != new_item) {
        if (device* old_device = device_of(old_item))
            old_device->net_deactivate();
        if (device* new_device = device_of(new_item))
            (void)new_device->net_activate();
    }
    if (owner())
        owner()->on_slot_changed(old_slot, new_slot, old_item, new_item);
}

// ---- the facts the rules read ----------------------------------------------------------------

transition_facts rule_facts(const inventory_player& items, const inventory_player::inventory_state& target,
                            u32 drop_slot, int silent)
{
    transition_facts facts{target};
    facts.drop_slot = drop_slot;
    facts.silent = silent;
    facts.left_hand_busy = items.is_left_hand_busy();
    facts.gasmask_usable = items.can_use_gasmask(1, 0);
    const inventory_item* vision = items.get_item(eslot::nightvision, 1);
    facts.nightvision_worn = vision && vision->activated_item();
    return facts;
}
