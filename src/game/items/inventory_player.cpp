#include "game/items/inventory_player.h"

#include <algorithm>

#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "game/items/heap_info.h"
#include "game/items/inventory_item_object.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "game/throwables/loot/heap.h"
#include "game/weapons/weapon.h"
#include "game/weapons/weapon_ammo.h"
#include "objects/base/attachment.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "objects/base/parent_context.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using object_ref = gtl::weak_ptr<uobject>;

// The input codes the inventory answers itself.
namespace code {
inline constexpr u32 wpn_2 = 25;
inline constexpr u32 wpn_3 = 26;
inline constexpr u32 next_primary = 46;
inline constexpr u32 special = 64;
} // namespace code
constexpr u32 press = 1;

bool single_play() { return engine.network_mode == 0; }

u32 static_key(const uobject& object) { return object.params ? object.params->info.static_id : 0xFFFFFFFF; }

weapon* as_weapon(inventory_item* item)
{
    uobject* object = item ? item->item_object() : nullptr;
    return object ? object->dcast_weapon() : nullptr;
}

} // namespace

inventory_player::inventory_player(human& holder) : inventory(&holder), m_holder(holder) { reset_taken_weapon_data(); }

void inventory_player::init(const inventory* from)
{
    if (!from)
        return;
    from->pass_on(*this);
    active_item_id_stored(from->active_item_id_stored());
    if (active_item_id_stored() != no_item)
        after_load_due();
}

void inventory_player::deinit(inventory* to)
{
    if (!to)
        return;
    pass_on(*to);
    to->active_item_id_stored(m_after_load_due ? active_item_id_stored() : no_item);
}

// ---- the items held ---------------------------------------------------------------------------

void inventory_player::action_hud_drop(u32 slot)
{
    if (inventory_item* item = get_item(slot, 0))
        item->no_hud_drop();
}

// ---- the devices ----

bool inventory_player::can_use_gasmask(int, int) const { return get_item(eslot::gasmask, 1) != nullptr; }

bool inventory_player::can_use_nightvision(int) const { return get_item(eslot::nightvision, 1) != nullptr; }

bool inventory_player::can_use_medkit(int) const { return units_count(eslot::medkit, 0, 0) > 0; }

bool inventory_player::can_use_filter(int) const
{
    return get_item(eslot::gasmask, 1) && units_count(eslot::filter, 0, 0) > 0;
}

bool inventory_player::can_use_lighter() const { return get_item(eslot::lighter, 1) != nullptr; }

bool inventory_player::can_use_charger(int) const { return get_item(eslot::charger, 1) != nullptr; }

bool inventory_player::is_charger() const
{
    const inventory_item* device = get_item(eslot::charger, 0);
    return device && device->activated_item();
}

void inventory_player::make_fucking_hell(int key)
{
    inventory_item* item = get_item_sdata_key(key, 0);
    if (!item)
        return;
    item->units(1);
    item->throw_item();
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

u32 inventory_player::units_count(int key, int all) const
{
    u32 count = 0;
    (void)find_held(false, [&](inventory_item& item, uobject& object) {
        if (static_key(object) != u32(key) || !item.useful())
            return false;
        count += item.units();
        return !all;
    });
    return count;
}

u32 inventory_player::money() const
{
    u32 count = 0;
    (void)find_held(false, [&](inventory_item& item, uobject&) {
        if (item.is_money() && item.useful())
            count += item.units();
        return false;
    });
    return count;
}

u32 inventory_player::units_count(u32 slot, int all, int none_as_minus_one) const
{
    bool found = false;
    u32 count = 0;
    (void)find_held(false, [&](inventory_item& item, uobject&) {
        if (item.item_slot() != slot || !item.useful())
            return false;
        found = true;
        count += item.units();
        return !all;
    });
    return !found && none_as_minus_one ? 0xFFFFFFFF : count;
}

u32 inventory_player::ammo_count(int key, int with_weapons, const inventory_item* except) const
{
    u32 sum = 0;
    (void)find_held(false, [&](inventory_item& item, uobject& object) {
        if (&item == except)
            return false;
        if (weapon_magazined* gun = with_weapons ? item.dcast_weapon_magazined() : nullptr) {
            if (gun->ammo_sdata_key() == u32(key))
                sum += gun->available_ammo_count(true, 1);
        } else if (static_key(object) == u32(key)) {
            sum += item.units();
        }
        return false;
    });
    return sum;
}

u32 inventory_player::others_in_slot(const inventory_item& item, u32 slot, bool units) const
{
    u32 count = 0;
    (void)find_held(false, [&](inventory_item& other, uobject&) {
        if (&other != &item && other.item_slot() == slot && other.useful())
            count += units ? other.units() : 1;
        return false;
    });
    return count;
}

// ---- the hands --------------------------------------------------------------------------------

weapon* inventory_player::active_weapon(int) const
{
    const u32 slot = active_slot();
    if (slot == eslot::knife || slot == eslot::grenade || slot == eslot::grenade_sticky || slot == eslot::macheta ||
        slot == eslot::grenade_flame)
        return nullptr;
    return as_weapon(active_item(1, 0, 0));
}

bool inventory_player::busy(int, int) const
{
    const weapon* held = active_weapon(0);
    return held && held->hud_enabled() && held->is_item_busy();
}

u32 inventory_player::replace_slot(int weapon_fallback) const
{
    const u32 slot = active_slot();
    if (eslot::is_weapon(slot))
        return slot;
    return weapon_fallback ? eslot::primary_1 : eslot::none;
}

bool inventory_player::select_slot(u32 slot)
{
    inventory_item* next = get_item(slot, 1);
    if (!next)
        return false;
    hand_over(active_item(0, 0, 0), *next, slot);
    return true;
}

void inventory_player::hand_over(inventory_item* current, inventory_item& next, u32 slot)
{
    // A slot chosen before the loaded hands were put back wins over them.
    m_after_load_due = false;
    if (current == &next)
        return;
    if (weapon* old = as_weapon(current))
        old->deactivate();
    const u32 old_slot = active_slot();
    set_active_slot(slot);
    if (weapon* gun = as_weapon(&next))
        (void)gun->activate();
    if (cplayer* player = m_holder.dcast_cplayer())
        player->on_slot_changed(old_slot, slot, current, &next);
}

bool inventory_player::action(u32 id, u32 flags)
{
    const bool pressed = (flags & press) != 0;
    switch (id) {
    case code::wpn_2: return pressed && select_slot(eslot::secondary);
    case code::wpn_3: return pressed && select_slot(eslot::primary_1);
    case code::special: return pressed && single_play() && select_slot(eslot::primary_2);
    case code::next_primary: {
        if (!pressed)
            return false;
        // The weapon slots after the one in the hands, in the cycle 2, 16, 1.
        const u32 cycle[3] = {eslot::primary_1, eslot::primary_2, eslot::secondary};
        u32 at = 0;
        while (at < 3 && cycle[at] != active_slot())
            ++at;
        for (u32 step = 1; step <= 3; ++step)
            if (select_slot(cycle[(at + step) % 3]))
                return true;
        return false;
    }
    default: break;
    }
    weapon* held = active_weapon(0);
    return held && held->action(id, flags, 0);
}

// ---- the hands after a load -------------------------------------------------------------------

u16 inventory_player::active_item_id() const
{
    inventory_item* held = active_item(1, 1, 0);
    const uobject* object = held ? held->item_object() : nullptr;
    if (object)
        return object->id;
    return m_after_load_due ? active_item_id_stored() : no_item;
}

void inventory_player::update()
{
    if (m_after_load_due && level_running())
        on_after_load(0);
}

void inventory_player::on_after_load(int)
{
    m_after_load_due = false;
    const u16 id = active_item_id_stored();
    uobject* object = id != no_item && g_entities ? g_entities->e_find(id).get() : nullptr;
    const inventory_item* item = object && object->parent.get() == &m_holder ? object->dcast_inventory_item() : nullptr;
    const u32 slot = item ? item->item_slot() : eslot::none;
    (void)select_slot(slot == eslot::secondary || slot == eslot::primary_2 ? slot : eslot::primary_1);
}

// ---- taking and dropping ----------------------------------------------------------------------

bool inventory_player::level_running() const
{
    return g_level && g_level->load_state() > 4 && !(g_entities && g_entities->player_loading.load());
}

u32 inventory_player::weapon_slot_for(u32 offered, const inventory_item& item) const
{
    if (!single_play() || (offered != eslot::primary_2 && offered != eslot::primary_1))
        return offered;
    if (others_in_slot(item, eslot::secondary, false) == 0)
        return eslot::secondary;
    if (offered == eslot::primary_2 && others_in_slot(item, eslot::primary_1, false) == 0)
        return eslot::primary_1;
    return offered;
}

void inventory_player::take_task(inventory_item* item)
{
    uobject* object = item ? item->item_object() : nullptr;
    if (!object || object->parent.get() == &m_holder)
        return;
    const u32 slot = item->item_slot();
    if (eslot::is_weapon(slot) && how_much(item, 1, 0, 0, nullptr).slot == eslot::none)
        replace_in_slot(slot, *item);
    (void)object->set_parent(object_ref(&m_holder), parent_context{});
}

void inventory_player::replace_in_slot(u32 slot, const inventory_item& incoming)
{
    inventory_item* old = get_item(slot, 0);
    uobject* dropped = old ? old->item_object() : nullptr;
    if (!dropped)
        return;
    if (weapon* gun = dropped->dcast_weapon(); gun && old == active_item(0, 0, 0))
        gun->deactivate();
    const uobject* in = incoming.item_object();
    uobject* holder = m_taken_holder.get();
    if (holder && in && in->parent.get() == holder) {
        // The incoming weapon hung on a rack: the old one takes its hook.
        const matrix_43T offset = in->att_offset;
        const str_shared point = m_taken_point;
        (void)dropped->set_parent(object_ref(), parent_context{});
        if (!attach(object_ref(dropped), object_ref(holder), point, &offset))
            rlog("! inventory: %s could not be hung where %s was", dropped->name().c_str(), in->name().c_str());
    } else {
        place_dropped(*dropped, in ? in->xform : m_taken_xform);
    }
    reset_taken_weapon_data();
}

void inventory_player::on_owner_die()
{
    // The drop priority by slot: slots 2 and 16 give 3, slot 1 gives 2,
    // slot 3 gives 1, every other slot 0.
    const auto priority = [](u32 slot) -> s32 {
        switch (slot) {
        case eslot::primary_1:
        case eslot::primary_2: return 3;
        case eslot::secondary: return 2;
        case eslot::grenade: return 1;
        default: return 0;
        }
    };
    s32 best = 0;
    inventory_item* first = nullptr;
    inventory_item* second = nullptr;
    for (const object_ref& child : m_holder.children) {
        uobject* object = child.get();
        inventory_item* item = object ? object->dcast_inventory_item() : nullptr;
        const iinventory_item* drawn = object ? object->dcast_iinventory_item() : nullptr;
        if (!item || !drawn || !drawn->draw_inactive() || object->bone_attached())
            continue;
        const s32 p = priority(item->item_slot());
        if (p > best) {
            best = p;
            first = item;
            second = nullptr;
        } else if (p == best) {
            (first ? second : first) = item;
        }
    }
    for (inventory_item* chosen : {first, second})
        if (uobject* object = chosen ? chosen->item_object() : nullptr) {
            chosen->owner_die_drop();
            (void)object->set_parent(object_ref(), parent_context{});
        }
}

void inventory_player::place_dropped(uobject& dropped, const _matrix& where)
{
    (void)dropped.set_parent(object_ref(), parent_context{});
    dropped.force_transform(where, 0);
}

void inventory_player::take(inventory_item* item, bool, bool, bool, bool, bool, bool)
{
    uobject* object = item ? item->item_object() : nullptr;
    if (!object)
        return;
    item->holding_inventory(this);
    const take_info r = how_much(item, 1, 0, 0, nullptr);
    if (r.slot == eslot::none)
        return;
    const u32 slot = eslot::is_weapon(r.slot) ? weapon_slot_for(r.slot, *item) : r.slot;
    inventory_item_object* part = item->dcast_inventory_item_object();
    // The room was asked before the take (the use and the pick-up refuse
    // an item without it); what arrives now is held already and pours in
    // whole, as a split stack coming back does.
    if (part && part->before_item_take(&m_holder, false, true, take_info{take_info{}.amount, r.slot}, false)) {
        // Its units went into the item of its kind; an emptied item goes.
        if (item->units() == 0)
            (void)detach_destroy(object_ref(object));
        return;
    }
    // What the hands held before: a weapon that comes with the slot in the
    // hands as its own is not in them yet.
    inventory_item* before = active_item(0, 0, 0);
    if (before == item)
        before = nullptr;
    item->item_slot(slot);
    if (eslot::is_weapon(slot) && level_running() && m_holder.is_alive())
        hand_over(before, *item, slot);
    item_taken(*item);
}

void inventory_player::item_taken(inventory_item& item)
{
    item.force_item_take(&m_holder, false);
    // A save's or a level's items come back quietly: only what the
    // level's player takes in a running level is clamped and announced.
    if (!g_level || g_level->player() != &m_holder || !level_running())
        return;
    (void)item.clamp_ammo_loaded();
    item.on_item_take(0);
    if (item.dcast_nightvision())
        notify_nightvision_added(&m_holder);
}

void inventory_player::drop(inventory_item* item, bool quiet)
{
    if (!item)
        return;
    inventory::drop(item, quiet);
    item->item_slot(item->static_slot());
    if (!quiet)
        item->on_item_drop();
}

void inventory_player::taken_weapon_data(const gtl::weak_ptr<uobject>& holder, const str_shared& point,
                                         const _matrix& transform)
{
    m_taken_holder = holder;
    m_taken_point = point;
    m_taken_xform = transform;
}

void inventory_player::reset_taken_weapon_data()
{
    m_taken_holder.reset();
    m_taken_point = str_shared();
    m_taken_xform = matrix4::identity();
}

// ---- keepsakes, the remote charge and the slots' special use ----------------------------------

bool inventory_player::action_c4(int pressed)
{
    const bool placed = find_keepsakes(eslot::c4) != nullptr;
    if (!pressed || (units_count(eslot::c4, 0, 0) == 0 && !placed) || transient_action())
        return false;
    weapon* gun = active_weapon(0);
    if (gun && (placed || gun->can_left_hand(eslot::c4, true)))
        (void)gun->action_left_hand(eslot::c4, placed ? 1 : 0);
    return false;
}

void inventory_player::action_special_on(u32 slot)
{
    if (inventory_item* item = slot == eslot::none ? nullptr : get_item(slot, 0))
        item->on_special_activate();
}

void inventory_player::action_special_off(u32 slot)
{
    if (inventory_item* item = slot == eslot::none ? nullptr : get_item(slot, 0))
        item->on_special_deactivate();
}

// ---- the network state ------------------------------------------------------------------------

void inventory_player::load_network(u8) {}

void inventory_player::save_network(u8& state) const
{
    state = u8((state & 0xC0) | (state_byte() & (slot_bits | gasmask_bit)));
}

// ---- a bundle of loot ----------------------------------------------------------------------

namespace {

constexpr u32 heap_weapon_slots[] = {eslot::secondary, eslot::primary_1, eslot::primary_2};
// Filter time comes in whole minutes.
constexpr u32 filter_unit = 60;

// The weapon loads the ammunition of `key`, or its visible add-on does.
bool fires_heap_ammo(inventory_item* held, u32 key)
{
    uobject* object = held ? held->item_object() : nullptr;
    const weapon* gun = object ? object->dcast_weapon() : nullptr;
    if (!gun)
        return false;
    if (gun->ammo_sdata_key() == key)
        return true;
    const weapon_magazined* firearm = held->dcast_weapon_magazined();
    return firearm && firearm->addon_ammo_sdata_key() == key;
}

} // namespace

template <class F>
bool inventory_player::each_heap_ammo(const heap& bundle, F&& each) const
{
    if (bundle.ammo_loaded == 0)
        return false;
    bool found = false;
    for (const gtl::weak_ptr<uobject>& child : bundle.children) {
        uobject* object = child.get();
        weapon_ammo* ammo = object ? object->dcast_weapon_ammo() : nullptr;
        if (!ammo)
            continue;
        const u32 key = static_key(*object);
        bool fired = false;
        for (u32 slot : heap_weapon_slots)
            fired = fired || fires_heap_ammo(get_item(slot, 1), key);
        weapon_ammo* box = fired ? carried_box(*object) : nullptr;
        if (!box || box->room() <= 0)
            continue;
        found = true;
        if (!each(*ammo))
            break;
    }
    return found;
}

weapon_ammo* inventory_player::carried_box(const uobject& like) const
{
    // Of the same record: a static-data key alone names items of other
    // kinds too (a grenade and a box may share one).
    inventory_item* held = find_held(false, [&](inventory_item& item, uobject& object) {
        return object.params == like.params && item.dcast_weapon_ammo() != nullptr;
    });
    return held ? held->dcast_weapon_ammo() : nullptr;
}

bool inventory_player::can_process_heap(const heap* bundle) const
{
    return bundle && each_heap_ammo(*bundle, [](weapon_ammo&) { return false; });
}

void inventory_player::process_ammo_heap(heap* bundle)
{
    if (!bundle)
        return;
    (void)each_heap_ammo(*bundle, [&](weapon_ammo& ammo) {
        ammo.process_ammo_heap(bundle, &m_holder);
        return bundle->ammo_loaded != 0;
    });
}

u16 inventory_player::heap_ammo(const inventory_item* item, u16 count)
{
    const uobject* object = item ? const_cast<inventory_item*>(item)->item_object() : nullptr;
    weapon_ammo* box = object ? carried_box(*object) : nullptr;
    if (!box)
        return count;
    s32 left = count;
    (void)box->recharge_ammo(left);
    return u16(std::clamp<s32>(left, 0, count));
}

bool inventory_player::can_heap(const heap* bundle, heap_info& info) const
{
    if (!bundle)
        return false;
    bundle->find_templates(info.items);
    bool any = false;
    for (u32 kind = 0; kind < loot_info::count; ++kind) {
        uobject* object = info.items[kind].get();
        inventory_item* item = object ? object->dcast_inventory_item() : nullptr;
        if (!item || kind == loot_info::c4)
            continue;
        u32 count = std::min(bundle->count_of(kind), how_much(item, 0, 0, 0, nullptr).amount);
        if (kind == loot_info::filter)
            count -= count % filter_unit;
        info.counts[kind] = count;
        any = any || count != 0;
    }
    return any;
}

void inventory_player::heap_knife(const gtl::weak_ptr<uobject>& item, u32 count)
{
    const uobject* model = item.get();
    if (count == 0 || !model)
        return;
    inventory_item* stack = find_held(false, [&](inventory_item& held, uobject& object) {
        return object.params == model->params && held.item_slot() == eslot::knife && held.useful();
    });
    if (!stack) {
        give_copies(item, count);
        return;
    }
    stack->units(u32(std::min<u64>(u64(stack->units()) + count, 0xFFFFFFFFu)));
}

void inventory_player::heap_filter(const gtl::weak_ptr<uobject>& item, u32 count)
{
    uobject* model = item.get();
    inventory_item* filter = model ? model->dcast_inventory_item() : nullptr;
    if (count == 0 || !filter)
        return;
    filter->units(count);
    give_copies(item, 1);
}

void inventory_player::give_copies(const gtl::weak_ptr<uobject>& item, u32 count)
{
    if (count != 0 && item.get() && g_level)
        g_level->add_serial_clone(item, gtl::weak_ptr<uobject>(&m_holder), count, 0, 0);
}
