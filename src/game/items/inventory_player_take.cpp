// The player inventory's takes and drops: the slot a taken item gets, the
// swap of a carried item for one offered without room (the waiting take
// and the queued drop), the drops the step carries out, and the scripts'
// drops and purges.

#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "game/items/inventory_item_object.h"
#include "game/items/inventory_owner.h"
#include "game/items/inventory_player.h"
#include "game/items/inventory_player_local.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "game/weapons/weapon.h"
#include "game/weapons/weapon_ammo.h"
#include "animation/skeleton/skeleton.h"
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

u32 game_time_ms() { return engine.timing().engine_time(); }

// The name of the root bone of the object's model (empty without one).
str_shared root_bone_name(const uobject& object)
{
    const uskeleton::skeleton* control = object.skeleton();
    if (!control || !control->model || !control->model->skeleton || control->root_bone() == 0xFFFF)
        return str_shared();
    return attp_name(*control->model->skeleton, control->root_bone());
}

} // namespace

bool inventory_player::level_running() const
{
    return g_level && g_level->load_state() > 4 && !(g_entities && g_entities->player_loading.load());
}

u32 inventory_player::weapon_slot_for(u32 offered, const inventory_item* except) const
{
    if (!single_play() || (offered != eslot::primary_2 && offered != eslot::primary_1))
        return offered;
    const auto empty = [&](u32 slot) {
        return !find_held(false, [&](inventory_item& other, uobject&) {
            return &other != except && other.item_slot() == slot && other.useful();
        });
    };
    if (empty(eslot::secondary))
        return eslot::secondary;
    if (offered == eslot::primary_2 && empty(eslot::primary_1))
        return eslot::primary_1;
    return offered;
}

void inventory_player::take_task(inventory_item* item)
{
    uobject* object = item ? item->item_object() : nullptr;
    if (!object || object->parent.get() == &m_holder)
        return;
    // Without room the item stays where it lies until the carried one of
    // its kind has gone; its take is retried then.
    if (how_much(item, 1, 0, 0, nullptr).slot == eslot::none) {
        take(item, false, false, true, false, false, false);
        return;
    }
    (void)object->set_parent(object_ref(&m_holder), parent_context{});
}

void inventory_player::take(inventory_item* item, bool f1, bool f2, bool f3, bool f4, bool f5, bool)
{
    if (!item || !item->item_object())
        return;
    invalidate_cache();
    const take_info room = how_much(item, 1, 0, 0, nullptr);
    if (room.slot == eslot::none) {
        // Only an item offered from the world waits for a swap: one that is
        // a child already (a save's, a script's gift, a throw's copy) is
        // held as it came, without a slot of its own.
        if (item->item_object()->parent.get() == &m_holder) {
            item->holding_inventory(this);
            return;
        }
        wait_for_room(*item);
        f5 = false;
    } else if (!keep_taken(*item, room.slot, f1, f2, f3, f4)) {
        return;
    }
    schedule_step(*item, f1, f5);
}

void inventory_player::wait_for_room(inventory_item& item)
{
    if (m_target.waiting_take() || !item.can_take_twise())
        return;
    const u32 active = active_slot();
    if (single_play() && eslot::is_weapon(item.item_slot()) && eslot::is_weapon(active))
        item.item_slot(active);
    m_target.wait_take(&item);
    inventory_item* old = same(&item);
    if (!old)
        return;
    item_drop first;
    if (m_target.drops.first(first) && first.item == old)
        return;
    drop_task(old, item.item_object()->xform, false);
}

bool inventory_player::keep_taken(inventory_item& item, u32 room_slot, bool f1, bool f2, bool f3, bool f4)
{
    uobject* object = item.item_object();
    item.holding_inventory(this);
    inventory_item_object* part = item.dcast_inventory_item_object();
    // The room was asked before the take (the use and the pick-up refuse
    // an item without it); what arrives now is held already and pours in
    // whole, as a split stack coming back does.
    const bool absorbed =
        part && part->before_item_take(&m_holder, f2, f3, take_info{take_info{}.amount, room_slot}, f1 || f4);
    u32 slot = room_slot;
    if (part && (part->flags0 & inventory_item_object::forced_slot_flag)) {
        part->flags0 = u8(part->flags0 & ~inventory_item_object::forced_slot_flag);
        slot = item.item_slot();
    } else if (eslot::is_weapon(room_slot)) {
        slot = weapon_slot_for(room_slot, &item);
    }
    if (absorbed) {
        // Its units went into the item of its kind; an emptied item goes.
        if (item.units() == 0)
            (void)detach_destroy(object_ref(object));
        if (!f1)
            notify_taken(slot);
        return false;
    }
    item.item_slot(slot);
    taking(item);
    invalidate_cache();
    if (!f1)
        notify_taken(slot);
    if (!single_play() && part) {
        part->flags0 = u8(part->flags0 | inventory_item_object::take_flag);
        part->update_use_flags_rs();
    }
    if (f1 && !f4)
        take_keepsake(&item);
    if (owner())
        owner()->on_item_take(&item, f2, f1, f4);
    if (m_target.waiting_take() == &item)
        m_target.wait_take(nullptr);
    item_taken(item);
    // A save's or a level's weapons come back as they were: only a take in
    // a running level by a living body puts the new weapon into the hands.
    if (eslot::is_weapon(slot) && level_running() && m_holder.is_alive()) {
        // It takes the place of the one the hands show, destroyed there (a
        // trader's exchange): the state would go on showing that one, and
        // the wish of the same slot would draw nothing.
        if (hands_show_slot(slot) && !slot_holds_other(slot, &item))
            hands_lost_item(slot);
        wish_new_weapon(slot);
    }
    return true;
}

void inventory_player::taking(inventory_item& item)
{
    uobject* object = item.item_object();
    if (!object)
        return;
    for (const object_ref& held : m_items)
        if (held.get() == object)
            return;
    // A list at its limit takes no more: the item is still a child, only
    // not asked about.
    if (!m_items.push_back(object_ref(object)))
        rlog("! inventory: no room to list the item '%s'", object->name().c_str());
}

void inventory_player::forget_item(const inventory_item& item)
{
    const uobject* object = const_cast<inventory_item&>(item).item_object();
    for (u32 i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == object) {
            m_items.erase_fast(i);
            return;
        }
    }
}

void inventory_player::take_children()
{
    m_items.clear();
    for (const object_ref& child : m_holder.children) {
        uobject* object = child.get();
        inventory_item* item = object && !object->bone_attached() ? object->dcast_inventory_item() : nullptr;
        if (item) {
            taking(*item);
            item->holding_inventory(this);
        }
    }
}

void inventory_player::notify_taken(u32 slot)
{
    if (!owner())
        return;
    owner()->notify_weapon_taking(slot);
    if (eslot::is_weapon(slot))
        owner()->show_weapon();
}

bool inventory_player::hands_show_slot(u32 slot) const
{
    const inventory_state& s = state();
    return s.item >= secondary_kind && s.item <= map_kind && item2_slot(s.item) == slot && state2_slot(s) == slot &&
           (s.action == phase::done || s.action == phase::starting);
}

bool inventory_player::slot_holds_other(u32 slot, const inventory_item* item) const
{
    return find_held(false, [&](inventory_item& other, uobject& object) {
        return &other != item && other.item_slot() == slot && other.useful() &&
               (object.object_flags & object_flag::destroy_requested) == 0;
    }) != nullptr;
}

void inventory_player::hands_lost_item(u32 slot)
{
    // Selected but hidden while the slot holds another item (the next step
    // draws it), else empty hands (the step chooses what to hold).
    inventory_state lost = state();
    lost.action = phase::none;
    if (!slot_holds_other(slot, nullptr))
        lost.item = no_kind;
    state(lost);
    sync_state_byte();
}

void inventory_player::wish_new_weapon(u32 slot)
{
    // The key's press without its hold: nobody holds the key.
    switch (slot) {
    case eslot::secondary: (void)action_secondary(1); break;
    case eslot::primary_2: (void)action_primary_2(1), release_input(primary_2_kind); break;
    default: (void)action_primary_1(1), release_input(primary_1_kind); break;
    }
}

void inventory_player::schedule_step(const inventory_item& item, bool f1, bool f5)
{
    if (f5 && !global_idle(1, 0))
        return;
    const inventory_item_object* part = const_cast<inventory_item&>(item).dcast_inventory_item_object();
    if (!f1 && part && part->clone_locked(game_time_ms()))
        return;
    update_fsm_call(fsm_call_now);
}

void inventory_player::item_taken(inventory_item& item)
{
    item.force_item_take(&m_holder, false);
    // A throwable may become the quick-throw slot (the owner's fast step).
    if (is_fast_slot_kind(item.item_slot()) && !is_fast_slot_kind(fast_slot()))
        update_fast_call();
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
    // An item another inventory holds is not this one's to let go.
    if (!item || (item->holding_inventory() && item->holding_inventory() != this))
        return;
    forget_item(*item);
    (void)m_target.drops.remove_first(item);
    const u32 slot = item->item_slot();
    // One destroyed in the hands is no active item any more (its
    // destruction is asked), yet the hands' state still shows it.
    const bool was_active =
        item == active_item(0, 0, 0) || (hands_show_slot(slot) && !slot_holds_other(slot, item));
    // The base remembers a keepsake unless quiet, by the slot the item was
    // carried in, and forgets the link.
    inventory::drop(item, quiet);
    item->item_slot(item->static_slot());
    if (!quiet)
        item->on_item_drop();
    invalidate_cache();
    if (!quiet && !(g_entities && g_entities->destroying_all.load() != 0))
        after_drop(*item, slot, was_active);
}

void inventory_player::after_drop(const inventory_item& item, u32 slot, bool was_active)
{
    // Let go of while shown (destroyed in the hands): no put-away of it
    // will end.
    if (was_active && hands_show_slot(slot))
        hands_lost_item(slot);
    if (inventory_item* waiting = m_target.waiting_take()) {
        // The waiting item lies in the world: it comes in as any take, and
        // its step comes even though the hands are busy (the dropped one
        // was being put away, and no item is left to report its end).
        const object_ref object(waiting->item_object());
        m_target.wait_take(nullptr);
        take_task(waiting);
        if (object.get() && object.get()->parent.get() == &m_holder)
            schedule_step(*waiting, false, false);
        return;
    }
    if (m_target.return_item == &item)
        m_target.return_item = nullptr;
    if (slot == eslot::nightvision)
        m_target.nightvision = phase::none;
    if (slot == eslot::gasmask)
        m_target.gasmask = phase::none;
    if (!was_active || !m_holder.is_alive())
        return;
    const weapon* next = as_weapon(active_item(0, 0, 0));
    if (!next || !next->special_item_busy())
        on_fsm_step(0, eslot::none, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0);
}

void inventory_player::drop_task(inventory_item* item, const object_ref& target, bool attach)
{
    if (uobject* object = item ? item->item_object() : nullptr)
        m_target.idrop(item, target, matrix4::identity(), attach, object_ref(object));
}

void inventory_player::drop_task(inventory_item* item, const _matrix& where, bool)
{
    if (uobject* object = item ? item->item_object() : nullptr)
        m_target.idrop(item, object_ref(object), where, false, object_ref(object));
}

bool inventory_player::wish_drop() const
{
    item_drop first;
    if (!m_target.drops.first(first))
        return false;
    const inventory_item* item = first.living_item();
    if (!item)
        return true;
    switch (item->item_slot()) {
    case eslot::nightvision: return m_target.nightvision != phase::done;
    case eslot::gasmask: return m_target.gasmask != phase::done;
    default: return item != active_item(0, 0, 0);
    }
}

void inventory_player::attach_to(uobject& object, const inventory_item& item, uobject& target)
{
    (void)object.set_parent(object_ref(), parent_context{});
    if (!attach(object_ref(&object), object_ref(&target), root_bone_name(target), &item.trade_att_offset()))
        rlog("! inventory: %s could not be hung on %s", object.name().c_str(), target.name().c_str());
}

void inventory_player::on_item_drop()
{
    item_drop first;
    if (!m_target.drops.first(first))
        return;
    // The entry goes first: the drop below reaches `drop` at once, which
    // must not find it again.
    (void)m_target.drops.remove_first(first.item);
    inventory_item* item = first.living_item();
    uobject* object = first.object.get();
    if (!item || !object)
        return;
    uobject* target = first.target.get();
    if (!target) {
        (void)object->set_parent(object_ref(), parent_context{});
        return;
    }
    if (first.attach_to_target) {
        attach_to(*object, *item, *target);
        return;
    }
    _matrix where = first.xform;
    if (target != object) {
        where = object->xform;
        where.c = target->xform.c;
    }
    if (uobject* holder = m_taken_holder.get()) {
        // The weapon taken hung on a rack: the dropped one takes its hook.
        const matrix_43T offset = matrix4::to_43T(m_taken_xform);
        const str_shared point = m_taken_point;
        (void)object->set_parent(object_ref(), parent_context{});
        if (!attach(object_ref(object), object_ref(holder), point, &offset))
            rlog("! inventory: %s could not be hung at %s", object->name().c_str(), point.c_str());
        reset_taken_weapon_data();
        return;
    }
    place_dropped(*object, where);
}

void inventory_player::place_dropped(uobject& dropped, const _matrix& where)
{
    (void)dropped.set_parent(object_ref(), parent_context{});
    dropped.force_transform(where, 0);
}

bool inventory_player::drop_by_slot(u32 slot, u8 count, const object_ref& target, object_ref& out, bool attach)
{
    if (slot > eslot::no_slot)
        return false;
    u_vector16<inventory_item*> collected;
    bool covered = true;
    if (count != 0) {
        bool stack_ended = false;
        (void)find_held(false, [&](inventory_item& item, uobject&) {
            if (item.item_slot() != slot)
                return false;
            if (!item.can_drop()) {
                // A stack counted in units: the operation ends here.
                const u32 units = item.units();
                covered = count == 255 || units >= count;
                item.units(count == 255 || units < count ? 0 : units - count);
                stack_ended = true;
                return true;
            }
            if (!collected.push_back(&item))
                return true;
            return --count == 0;
        });
        if (stack_ended)
            return covered;
    }
    inventory_item* in_use[2] = {active_item(0, 1, 1), nullptr};
    if (slot == eslot::nightvision && state().nightvision != phase::none)
        in_use[1] = get_item(eslot::nightvision, 1);
    if (slot == eslot::gasmask && state().gasmask == phase::done)
        in_use[1] = get_item(eslot::gasmask, 1);
    uobject* to = target.get();
    for (inventory_item* item : collected) {
        uobject* object = item->item_object();
        if (item == in_use[0] || item == in_use[1]) {
            drop_task(item, target, attach);
            if (state().idle())
                update_fsm_call(fsm_call_now);
        } else if (to && attach) {
            attach_to(*object, *item, *to);
        } else {
            place_dropped(*object, to ? to->xform : object->xform);
        }
        out = object_ref(object);
    }
    return count == 0;
}

void inventory_player::vs_purge_ammo(int key, int including_loaded)
{
    (void)find_held(false, [&](inventory_item& item, uobject& object) {
        weapon_magazined* firearm = item.dcast_weapon_magazined();
        if (including_loaded && firearm && firearm->ammo_sdata_key() == u32(key)) {
            firearm->ammo_loaded(0);
            return false;
        }
        if (weapon_ammo* box = item.dcast_weapon_ammo()) {
            if (static_key(object) == u32(key))
                box->box_curr(0);
            return false;
        }
        if (static_key(object) == u32(key) && (including_loaded || !item.ready_for_something()))
            item.units(0);
        return false;
    });
}

void inventory_player::on_item_activate()
{
    if (owner())
        owner()->on_item_activate();
}

void inventory_player::taken_weapon_data(const object_ref& holder, const str_shared& point, const _matrix& transform)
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
