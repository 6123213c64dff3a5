#include "game/items/inventory_player.h"

#include <algorithm>

#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "game/items/heap_info.h"
#include "game/items/inventory_item_object.h"
#include "game/items/inventory_player_local.h"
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
using namespace inventory_player_local;

} // namespace

inventory_player::inventory_player(human& holder) : inventory(&holder), m_holder(holder) { reset_taken_weapon_data(); }

void inventory_player::init(const inventory* from)
{
    invalidate_cache();
    if (!from)
        return;
    from->pass_on(*this);
    // The state byte the plain inventory kept over the gap names the hands
    // and the worn gas mask: they are the current state and the wish.
    inventory_state kept;
    kept.item = slot2_item(state_slot());
    kept.action = kept.item == no_kind ? phase::none : phase::done;
    kept.gasmask = (state_byte() & gasmask_bit) ? phase::done : phase::none;
    state(kept);
    m_target = kept;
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

// ---- the hands' states ------------------------------------------------------------------------

void inventory_player::inventory_state::reset_state()
{
    *this = inventory_state{};
}

void inventory_player::inventory_state::set_item(s32 kind)
{
    item = kind > primary_2_kind ? primary_1_kind : kind;
    action = phase::done;
}

bool inventory_player::inventory_state::itake(u32 slot) const { return take_item && take_item->item_slot() == slot; }

bool inventory_player::inventory_state::one_shots_idle() const
{
    return (dynamite | fast_knife | drop_knife | filter | medkit | claymore | heap) == 0;
}

bool inventory_player::inventory_state::quiet_devices() const
{
    return (gasmask == phase::done || gasmask == phase::none) &&
           (nightvision == phase::done || nightvision == phase::worn_off || nightvision == phase::none) &&
           one_shots_idle();
}

bool inventory_player::inventory_state::hands_free() const
{
    return action == phase::done && quiet_devices() && charger == phase::none;
}

bool inventory_player::inventory_state::hands_empty() const
{
    return item == no_kind && action == phase::none && quiet_devices() && charger == phase::none;
}

bool inventory_player::inventory_state::idle() const
{
    const bool mask = gasmask == phase::done || gasmask == phase::ending || gasmask == phase::none;
    const bool vision = nightvision == phase::done || nightvision == phase::worn_off ||
                        nightvision == phase::ending || nightvision == phase::none;
    return (action == phase::done || action == phase::none) && mask && vision && one_shots_idle() &&
           (charger == phase::done || charger == phase::none) && !take_item;
}

bool inventory_player::inventory_state::civil_allows(u32 bit) const
{
    return civil.empty() || (civil.back().civil & bit) != 0;
}

u32 inventory_player::item2_slot(s32 kind)
{
    switch (kind) {
    case secondary_kind: return eslot::secondary;
    case primary_1_kind: return eslot::primary_1;
    case primary_2_kind: return eslot::primary_2;
    case map_kind: return eslot::map;
    default: return eslot::no_slot;
    }
}

s32 inventory_player::slot2_item(u32 slot)
{
    switch (slot) {
    case eslot::secondary: return secondary_kind;
    case eslot::primary_1: return primary_1_kind;
    case eslot::primary_2: return primary_2_kind;
    case eslot::map: return map_kind;
    default: return no_kind;
    }
}

u32 inventory_player::state2_slot(const inventory_state& s)
{
    const auto changing = [](s32 phase_code) { return phase_code == phase::starting || phase_code == phase::ending; };
    if (s.filter == 1)
        return eslot::filter;
    if (s.medkit == 1)
        return eslot::medkit;
    if (s.claymore == 1)
        return eslot::claymore;
    if (s.heap == 1)
        return eslot::heap;
    if (s.dynamite == 1)
        return eslot::grenade;
    if (s.fast_knife == 1)
        return eslot::macheta;
    if (s.drop_knife == 1)
        return eslot::knife;
    if (changing(s.gasmask))
        return eslot::gasmask;
    if (changing(s.nightvision))
        return eslot::nightvision;
    if (changing(s.charger))
        return eslot::charger;
    return item2_slot(s.item);
}

u32 inventory_player::slot_civil_bit(u32 slot)
{
    static constexpr u32 bits[20] = {0x1,      0x2,      0x4,      0x8,      0x10,     0x100000, 0x40,
                                     0x100000, 0x100000, 0x200,    0x100000, 0x800,    0x1000,   0x2000,
                                     0x100000, 0x100000, 0x10000,  0x100000, 0x100000, 0x80000};
    return slot < 20 ? bits[slot] : 0x100000;
}

void inventory_player::state(const inventory_state& s)
{
    if (m_state_count == 3 && m_states[2].item == s.item) {
        m_states[2] = s;
        return;
    }
    if (m_state_count == 3) {
        m_states[0] = std::move(m_states[1]);
        m_states[1] = std::move(m_states[2]);
        m_state_count = 2;
    }
    m_states[m_state_count++] = s;
}

bool inventory_player::global_idle(int check_special, int current_only) const
{
    if (!state().idle())
        return false;
    if (!current_only && m_target.take_item)
        return false;
    inventory_item* held = active_item(0, 0, 0);
    if (!held)
        return true;
    const weapon* gun = as_weapon(held);
    if (check_special && gun && gun->special_item_busy())
        return false;
    // An item that is no weapon answers as the plain item: not busy.
    return !gun || gun->can_deactivate();
}

bool inventory_player::special_item_idle() const
{
    const weapon* gun = as_weapon(active_item(0, 0, 0));
    return !gun || !gun->special_item_busy();
}

bool inventory_player::transient_action() const
{
    const inventory_state& n = state();
    const inventory_state& t = m_target;
    const auto running = [](const inventory_state& s) {
        return s.fast_knife == 1 || s.drop_knife == 1 || s.dynamite == 1 || s.heap == 1 || s.claymore == 1;
    };
    if (running(n) || running(t))
        return true;
    const bool pad = gamepad_mode();
    if (n.charger == phase::done && n.quiet_devices())
        return !pad || t.medkit == 1;
    if (t.charger == phase::done && t.quiet_devices() && !pad)
        return true;
    return n.medkit == 1 || t.medkit == 1;
}

// ---- the keys held ----------------------------------------------------------------------------

void inventory_player::hold_input(s32 kind)
{
    // A refused press still records: without its release the list would
    // grow past its 16-bit count.
    if (m_held_inputs.size() >= max_held_inputs)
        return;
    (void)grown(m_held_inputs.push_back(kind), "held keys");
}

void inventory_player::release_input(s32 kind)
{
    for (u32 i = 0; i < m_held_inputs.size(); ++i)
        if (m_held_inputs[i] == kind) {
            m_held_inputs[i] = m_held_inputs.back();
            m_held_inputs.pop_back();
            return;
        }
}

bool inventory_player::input_state(s32 kind) const
{
    for (s32 held : m_held_inputs)
        if (held == kind)
            return true;
    return false;
}

// ---- the step ---------------------------------------------------------------------------------

bool inventory_player::select_slot(u32 slot)
{
    inventory_item* next = useful_in_slot(slot);
    if (!next)
        return false;
    hand_over(active_item(0, 0, 0), *next, slot);
    return true;
}

void inventory_player::hand_over(inventory_item* current, inventory_item& next, u32 slot)
{
    // A slot chosen before the loaded hands were put back wins over them.
    m_after_load_due = false;
    const u32 old_slot = active_slot();
    inventory_state now = state();
    const s32 kind = slot2_item(slot);
    m_switched_slot = kind == no_kind ? slot : eslot::no_slot;
    // A slot without a kind: the hand item is put away while it is held.
    now.item = kind == no_kind ? now.item : kind;
    now.action = kind == no_kind ? phase::none : phase::done;
    m_target.item = now.item;
    m_target.action = now.action;
    state(now);
    sync_state_byte();
    if (current == &next)
        return;
    if (weapon* old = as_weapon(current))
        old->deactivate();
    if (weapon* gun = as_weapon(&next))
        (void)gun->activate();
    if (cplayer* player = m_holder.dcast_cplayer())
        player->on_slot_changed(old_slot, slot, current, &next);
}

void inventory_player::sync_state_byte()
{
    u8 byte = state_byte();
    save_network(byte);
    set_state(byte);
}

void inventory_player::on_fsm_step(int, u32, int, int, int, int, int, int, int, int, int, int)
{
    inventory_state next = state();
    step_hands(next);
    step_devices(next);
    state(next);
    sync_state_byte();
}

void inventory_player::step_hands(inventory_state& next)
{
    const inventory_state& t = m_target;
    if (t.item == next.item && t.action == next.action)
        return;
    if (t.action == phase::ending || t.action == phase::none) {
        // Put away: the hands are empty of the kind until the next wish.
        if (weapon* gun = as_weapon(active_item(0, 0, 0)))
            gun->deactivate();
        next.item = t.item;
        next.action = phase::none;
        m_target.action = phase::none;
        return;
    }
    if (select_slot(item2_slot(t.item))) {
        next = state();
        return;
    }
    // The slot emptied since the wish: the wish goes.
    m_target.item = next.item;
    m_target.action = next.action;
}

void inventory_player::step_devices(inventory_state& next)
{
    // A phase being started is done, one being ended is none; the
    // target's settles with it so that the two agree.
    const auto settle = [](s32 wished) {
        switch (wished) {
        case phase::starting: return phase::done;
        case phase::switching_on: return phase::done;
        case phase::switching_off: return phase::worn_off;
        case phase::ending: return phase::none;
        default: return wished;
        }
    };
    m_target.gasmask = next.gasmask = settle(m_target.gasmask);
    m_target.nightvision = next.nightvision = settle(m_target.nightvision);
    m_target.charger = next.charger = settle(m_target.charger);
}

void inventory_player::let_go_one_shots()
{
    inventory_state& t = m_target;
    t.dynamite = t.fast_knife = t.drop_knife = t.filter = t.medkit = t.claymore = t.heap = 0;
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
    // The throws, strikes and uses need the items' own motions, which the
    // stepping state machine runs: until then a one-shot wish is let go a
    // frame after it was made.
    let_go_one_shots();
    // A wish made while the hands were busy is met once they are idle;
    // the stepping state machine will schedule this step itself.
    if (wish_pending() && global_idle(0, 1))
        on_fsm_step(0, eslot::none, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0);
}

bool inventory_player::wish_pending() const
{
    const inventory_state& n = state();
    const inventory_state& t = m_target;
    return t.item != n.item || t.action != n.action || t.gasmask != n.gasmask || t.nightvision != n.nightvision ||
           t.charger != n.charger;
}

void inventory_player::on_after_load(int)
{
    invalidate_cache();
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
    invalidate_cache();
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
    invalidate_cache();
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
    invalidate_cache();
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

// ---- the network state ------------------------------------------------------------------------

void inventory_player::load_network(u8) {}

void inventory_player::save_network(u8& state) const
{
    const u32 slot = active_slot();
    const u8 mask = this->state().gasmask == phase::done ? gasmask_bit : 0;
    state = u8((state & 0xC0) | (slot & slot_bits) | mask);
}

void inventory_player::update_net_state(u8 byte)
{
    u32 slot = byte & slot_bits;
    if (slot > eslot::no_slot)
        slot = eslot::no_slot;
    inventory_state s;
    switch (slot) {
    case eslot::knife: s.drop_knife = 1; break;
    case eslot::grenade: s.dynamite = 1; break;
    case eslot::medkit: s.medkit = 1; break;
    case eslot::filter: s.filter = 1; break;
    case eslot::macheta: s.fast_knife = 1; break;
    case eslot::charger: s.charger = phase::done; break;
    case eslot::claymore: s.claymore = 1; break;
    case eslot::heap: s.heap = 1; break;
    default: break;
    }
    if (byte & gasmask_bit)
        s.gasmask = phase::done;
    if (const s32 kind = slot2_item(slot); kind != no_kind) {
        s.item = kind;
        s.action = phase::done;
    }
    state(s);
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
