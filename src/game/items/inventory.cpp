/*
 * Answers what a holder carries, what more fits and what may be used, by walking the holder's
 * child objects instead of keeping an item list of its own. Each held item links back to its
 * inventory: take sets the link, drop clears it, and pass_on or the destructor redirects it. The
 * selected slot and the gas-mask bit share one state byte, which switch_state and load_network
 * rewrite. Dropped items may stay remembered as keepsakes until they are taken back, pushed out by
 * newer ones or cleared on unload. how_much decides room and slot, and take acts on its answer.
 */
#include "game/items/inventory.h"

#include <algorithm>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/strings/u_string.h"
#include "game/records/level_table_recs.h"
#include "game/items/battery/charger.h"
#include "game/weapons/weapon.h"
#include "game/items/inventory_item_object.h"
#include "game/items/inventory_owner.h"
#include "objects/base/attachment.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "objects/base/parent_context.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/iinventory_item.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/level/igame_level.h"

// Names of the slot numbers, closed by a null name. Number 20 has no name here.
const u_token _eslot_token[] = {
    {"knife_slot", 0},   {"secondary_slot", 1},      {"primary_slot_1", 2},  {"grenade_slot", 3},
    {"gasmask_slot", 4}, {"nightvision_slot", 5},    {"map_slot", 6},        {"medkit_slot", 7},
    {"filter_slot", 8},  {"grenade_sticky", 9},      {"launcher_time", 10},  {"macheta", 11},
    {"charger", 12},     {"grenade_flame_slot", 13}, {"claymore", 14},       {"heap", 15},
    {"primary_slot_2", 16}, {"arrow_slot", 17},      {"c4", 18},             {"lighter", 19},
    {"shield", 21},      {"no_slot", 22},            {nullptr, 0},
};

// Drop rank by slot number, read by drop_mp: the two primary slots (2 and 16) rank 3, the
// secondary 2, the grenade slot 1 and the others 0. A change of slot numbering must move these
// entries too.
const s32 primary[eslot::count] = {0, 2, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0};

// keep_devices matters only for the gas mask, the night vision and the map: zero makes them
// transient, anything else keeps them. The other slots answer the same either way.
bool is_transient_slot(u32 slot, int keep_devices)
{
    switch (slot) {
    case eslot::knife:
    case eslot::grenade:
    case eslot::medkit:
    case eslot::filter:
    case eslot::grenade_sticky:
    case eslot::macheta:
    case eslot::grenade_flame:
    case eslot::heap: return true;
    case eslot::gasmask:
    case eslot::nightvision:
    case eslot::map: return keep_devices == 0;
    default: return false;
    }
}

// Both a real slot and the marker none pass unchanged. Any other number is logged and becomes
// no_slot, so the result can index tables of eslot::count entries once none is ruled out.
u32 checked_slot(u32 slot, const char* item_name)
{
    if (slot < eslot::count || slot == eslot::none)
        return slot;
    rlog("! inventory: '%s' names slot %u; it goes to no_slot", item_name ? item_name : "", slot);
    return eslot::no_slot;
}

namespace {

using object_ref = gtl::weak_ptr<uobject>;

// Class limits count at most this many units; a limit of all ones means
// this many.
constexpr u32 unlimited = 999999999;
// A slot counts as full when its space passes the item's limit less this.
constexpr float full_margin = 0.00001f;

bool multiplayer() { return engine.network_mode != 0; }

// Objects without params share the key 0xFFFFFFFF, so they compare as the same kind.
u32 sdata_key(const uobject& object) { return object.params ? object.params->info.static_id : 0xFFFFFFFF; }

bool draws_inactive(uobject& object)
{
    const iinventory_item* drawn = object.dcast_iinventory_item();
    return drawn && drawn->draw_inactive();
}

// The class limit of the slot's kind (the record's "<item>_restrictions",
// in its order: dynamite, sdynamite, fdynamite, ldynamite, arrow, knife,
// medkit, filter, claymore, c4); `max` for a slot without one.
s64 class_slot_limit(const mp_class_type_rec& cls, u32 slot, u32 max, bool fast_refused)
{
    // The indices follow the record's order, not the slot numbers. fast_refused zeroes only the
    // knife and the three grenade slots. A negative result is not final: how_much replaces it with
    // the item's own maximum.
    switch (slot) {
    case eslot::knife: return fast_refused ? 0 : cls.items[5];
    case eslot::grenade: return fast_refused ? 0 : cls.items[0];
    case eslot::grenade_sticky: return fast_refused ? 0 : cls.items[1];
    case eslot::grenade_flame: return fast_refused ? 0 : cls.items[2];
    case eslot::medkit: return cls.items[6];
    case eslot::filter: return std::min<s64>(max, cls.items[7]);
    case eslot::launcher_time: return cls.items[3];
    case eslot::claymore: return cls.items[8];
    case eslot::arrow: return cls.items[4];
    case eslot::c4: return cls.items[9];
    case eslot::heap: return unlimited;
    default: return max;
    }
}

} // namespace

inventory::~inventory()
{
    // Items belong to the world and outlive their inventory.
    relink_held(nullptr);
}

// ---- persistence ----------------------------------------------------------------------------

const char* const inventory::fast_slot_keys[10] = {"gasmask", "nightvision", "dynamite", "fast_knife", "drop_knife",
                                                   "filter",  "medkit",      "claymore", "heap",       "charger"};

void inventory::load_dynamic(u_archive& in) { m_active_item = in.r_u16(0, "active_item"); }

void inventory::save_dynamic(u_archive& out) const
{
    // The first argument asks for weapon slots only, so with a slot such as the map selected
    // no_item is saved, even if that item is held.
    const inventory_item* held = active_item(1, 1, 0);
    const uobject* object = held ? held->item_object() : nullptr;
    out.w_u16(0, "active_item", "u16", object ? object->id : no_item);
}

void inventory::unload_dynamic()
{
    // Passing none clears the whole keepsake list and tells each surviving item, unlike a call
    // with a real slot.
    destroy_keepsakes(eslot::none);
    m_kept_hands = stored_hands{};
}

void inventory::stored_hands::read(u_archive& in)
{
    // The fields are read in the order in which write puts them out. The phases go by the names in
    // fast_slot_keys, so that array and the ten phases must stay in step.
    item = in.r_u16(0, "item");
    action = in.r_u8(0, "action");
    for (u32 key = 0; key < 10; ++key)
        phases[key] = in.r_u8(0, fast_slot_keys[key]);
    civil_load(in, civil);
}

void inventory::stored_hands::write(u_archive& out) const
{
    out.w_u16(0, "item", "u16", item);
    out.w_u8(0, "action", "u8", action);
    for (u32 key = 0; key < 10; ++key)
        out.w_u8(0, fast_slot_keys[key], "u8", phases[key]);
    civil_save(out, civil);
}

void inventory::keep_hands(const stored_hands& hands)
{
    // The flag is set after the copy because the assignment overwrites it with the source's value.
    m_kept_hands = hands;
    m_kept_hands.held = true;
}

void inventory::load_active(u_archive& in, u16)
{
    // Read into a local first, so that a failed archive leaves the hands kept earlier untouched.
    // The fast slot is stored in either case, since read_fast_slot yields a usable value even for
    // bad data.
    stored_hands hands;
    hands.read(in);
    m_fast_slot.store(read_fast_slot(in), std::memory_order_relaxed);
    hands.fsm_update_mode = in.r_u8(0, "_fsm_update_mode");
    if (!in.failed())
        keep_hands(hands);
}

u8 inventory::read_fast_slot(u_archive& in)
{
    const u8 fast = in.r_u8(0, "_fast_slot");
    // Slots up to and including no_slot are returned as they are. Larger values all become
    // no_slot, and none does so without a log line because save_active writes it on purpose.
    if (fast <= eslot::no_slot)
        return fast;
    if (fast != eslot::none && !in.failed())
        rlog("! inventory: a saved fast slot %u is no slot: none", fast);
    return eslot::no_slot;
}

void inventory::save_active(u_archive& out) const
{
    m_kept_hands.write(out);
    const u8 quick = m_fast_slot.load(std::memory_order_relaxed);
    // no_slot goes out as the byte of none, and read_fast_slot turns it back into no_slot.
    out.w_u8(0, "_fast_slot", "u8", quick == eslot::no_slot ? u8(eslot::none) : quick);
    out.w_u8(0, "_fsm_update_mode", "u8", m_kept_hands.fsm_update_mode);
}

void inventory::civil_load(u_archive& in, u_vector<s_civil>& stack)
{
    // Cleared before the array is looked up, so data without a "civil" array gives an empty stack,
    // not the old one.
    stack.clear();
    auto records = in.r_array(0, "civil", "rec_%04d");
    if (!records)
        return;
    constexpr u32 most = 0xFFFF;
    if (records->count() > most)
        rlog("! inventory: a civil stack of %u entries: the first %u are kept", records->count(), most);
    // Each record holds at least a callback's type byte and the block
    // reference's fields: a count the data cannot hold reserves nothing.
    if (records->count_fits(8))
        (void)stack.reserve(std::min(records->count(), most));
    for (auto* record = records->next(); *record; record = records->next()) {
        // Surplus records are stepped over without ending the loop, so the array is still walked
        // to its end: of 70000 records, 65535 can be stored and 4465 are passed by.
        if (stack.size() >= most)
            continue;
        s_civil entry;
        u_archive& r = **record;
        serializable_callback::deserialize(r, "callback", &entry.callback);
        entry.block = static_cast<vs::block*>(load_block_ref(r));
        entry.civil = r.r_u32(0, "civil");
        if (!stack.push_back(entry))
            continue;
    }
}

void inventory::civil_save(u_archive& out, const u_vector<s_civil>& stack)
{
    // The count is given up front, so the loop must take exactly one record per entry. Callback,
    // block and number follow the order civil_load reads them in.
    auto records = out.w_array(0, "civil", "rec_%04d", stack.size());
    for (const s_civil& entry : stack) {
        u_archive& r = **records->next();
        serializable_callback::serialize(r, "callback", &entry.callback);
        save_block_ref(r, entry.block);
        r.w_u32(0, "civil", "u32", entry.civil);
    }
}

// Needs a holder: the pointer is followed unchecked, so callers test m_holder where it may be
// null.
const u_vector<object_ref>& inventory::held_children() const { return m_holder->children; }

// Gives null unless the object's parent is this inventory's holder. With free_only, an object
// attached to a bone is passed over as well.
inventory_item* inventory::held_item_of(uobject& object, bool free_only) const
{
    if (object.parent.get() != m_holder)
        return nullptr;
    if (free_only && object.bone_attached())
        return nullptr;
    return object.dcast_inventory_item();
}

void inventory::pass_on(inventory& to) const
{
    // The holder, the keepsakes and the kept hands are not handed over here. The items are
    // relinked last and keep their parent object; only their link to an inventory changes.
    to.m_owner = m_owner;
    to.m_extra = m_extra;
    to.m_state = m_state;
    to.m_fast_slot.store(m_fast_slot.load(std::memory_order_relaxed), std::memory_order_relaxed);
    relink_held(&to);
}

void inventory::relink_held(inventory* to) const
{
    // Every child, whatever list a kind walks: a link to this inventory
    // must not outlive it.
    if (!m_holder)
        return;
    for (const object_ref& child : m_holder->children) {
        uobject* object = child.get();
        inventory_item* item = object ? object->dcast_inventory_item() : nullptr;
        // Items already linked to another inventory are left alone, so a late destructor cannot
        // undo a link that a newer inventory has set.
        if (item && item->holding_inventory() == this)
            item->holding_inventory(to);
    }
}

// ---- the base state ---------------------------------------------------------------------------

int inventory::switch_state(u32 slot, int gasmask_on)
{
    // Bit 5 takes the lowest bit of gasmask_on, the low bits take the slot, and the top two bits
    // survive. From state 0x81, slot 2 with the mask on gives 0x20 | 0x02 | 0x80 = 0xA2.
    m_state = u8(((gasmask_on & 1) << 5) | (slot & slot_bits) | (m_state & 0xC0));
    return 1;
}

void inventory::load_network(u8 state)
{
    const u8 old = m_state;
    // The slot bits can hold numbers past the last slot, so a received 25 is lowered to no_slot
    // (22) before anything uses it. The other bits of the byte are taken as they came.
    const u32 slot = std::min<u32>(state & slot_bits, eslot::no_slot);
    m_state = u8((state & ~slot_bits) | slot);
    // Only the change from off to on is checked, and a missing mask is logged without refusing the
    // state.
    if (((old ^ m_state) & gasmask_bit) && (m_state & gasmask_bit) && !get_item(eslot::gasmask, 1))
        rlog("network: can't activate gasmask!");
    const u32 old_slot = old & slot_bits;
    // Moves into or out of the gas-mask slot stop here, as does an unchanged slot: no weapon is
    // switched and the owner is not told.
    if (old_slot == eslot::gasmask || slot == eslot::gasmask || old_slot == slot)
        return;
    inventory_item* before = get_item(old_slot, 1);
    inventory_item* after = get_item(slot, 1);
    // The old weapon is deactivated before the new one is activated, and the owner hears of the
    // change after both. Either item may be null when its slot holds nothing useful.
    if (weapon* gun = before && before->item_object() ? before->item_object()->dcast_weapon() : nullptr)
        gun->deactivate();
    if (weapon* gun = after && after->item_object() ? after->item_object()->dcast_weapon() : nullptr)
        (void)gun->activate();
    if (m_owner)
        m_owner->on_slot_changed(old_slot, slot, before, after);
}

int inventory::try_switch_state(u32 slot)
{
    // Success means that a useful item is in the slot. The result of activate is ignored, and the
    // state byte is not written here.
    inventory_item* item = get_item(slot, 1);
    weapon* gun = item && item->item_object() ? item->item_object()->dcast_weapon() : nullptr;
    if (!item)
        return 0;
    if (gun)
        (void)gun->activate();
    return 1;
}

dynamite* inventory::get_dynamite() const
{
    // The order is a preference: plain, flame, then sticky. The first slot with a useful item
    // decides, even if the cast of that item gives null.
    for (u32 slot : {eslot::grenade, eslot::grenade_flame, eslot::grenade_sticky})
        if (inventory_item* item = get_item(slot, 1))
            return item->dcast_dynamite();
    return nullptr;
}

// ---- keepsakes --------------------------------------------------------------------------------

inventory_item* inventory::find_keepsakes(u32 slot) const
{
    for (const object_ref& entry : m_keepsakes) {
        uobject* object = entry.get();
        inventory_item* item = object ? object->dcast_inventory_item() : nullptr;
        if (item && item->item_slot() == slot)
            return item;
    }
    return nullptr;
}

void inventory::take_keepsake(const inventory_item* item)
{
    const uobject* object = item ? item->item_object() : nullptr;
    // Forgets the item without telling it, and stops at the first entry that refers to it. A null
    // item skips the loop.
    for (u32 i = 0; object && i < m_keepsakes.size(); ++i)
        if (m_keepsakes[i].get() == object) {
            m_keepsakes.erase(i);
            return;
        }
}

void inventory::destroy_keepsakes(u32 slot)
{
    if (slot != eslot::none) {
        // With a real slot only the first keepsake of that slot is forgotten, and on_keepsakes_max
        // is not called. Further ones stay in the list.
        const inventory_item* first = find_keepsakes(slot);
        take_keepsake(first);
        return;
    }
    // Told after the list is emptied: an item that goes may reach it.
    u_vector16<object_ref> told;
    std::swap(told, m_keepsakes);
    for (const object_ref& entry : told)
        if (uobject* object = entry.get())
            if (inventory_item* item = object->dcast_inventory_item())
                item->on_keepsakes_max();
}

void inventory::keepsakes_process(const inventory_item* item)
{
    const uobject* object = item ? item->item_object() : nullptr;
    // A limit of zero means that this kind of item is not remembered after a drop.
    const u32 limit = item ? item->keepsakes_count() : 0;
    if (limit == 0 || !object)
        return;
    // Expired entries go first, so they do not count against the limit and the next loop can
    // follow each entry without a null check. Walking backwards keeps an erase from shifting
    // entries not yet visited.
    for (u32 i = m_keepsakes.size(); i-- > 0;)
        if (!m_keepsakes[i].get())
            m_keepsakes.erase(i);
    u32 count = 0;
    u32 first = 0;
    for (u32 i = 0; i < m_keepsakes.size(); ++i) {
        const inventory_item* kept = m_keepsakes[i].get()->dcast_inventory_item();
        if (kept && kept->item_slot() == item->item_slot() && count++ == 0)
            first = i;
    }
    // With a limit of 2 and two keepsakes of this slot, the first found is pushed out and the new
    // one appended, so the count stays at 2. The reference is copied and the entry erased before
    // the item is told, because that call may reach this list.
    if (count >= limit) {
        const object_ref oldest = m_keepsakes[first];
        m_keepsakes.erase_fast(first);
        if (uobject* gone = oldest.get())
            if (inventory_item* pushed_out = gone->dcast_inventory_item())
                pushed_out->on_keepsakes_max();
    }
    if (!m_keepsakes.push_back(object_ref(const_cast<uobject*>(object))))
        rlog("! inventory: no room to remember a keepsake of slot %u", item->item_slot());
}

// ---- room -------------------------------------------------------------------------------------

float inventory::item_space(const inventory_item* item, u32 slot) const
{
    if (!item || !m_holder)
        return 0;
    // none stands for the item's own slot; how_much passes other slots to test whether the item
    // could go there instead.
    const u32 wanted = slot == eslot::none ? item->item_slot() : slot;
    float space = 0;
    // An item whose destruction is asked (a weapon sold or traded in) takes
    // no room: its successor may come before the registry collects it.
    (void)find_held(true, [&](inventory_item& other, uobject& object) {
        if (&other != item && other.item_slot() == wanted && other.useful() &&
            (object.object_flags & object_flag::destroy_requested) == 0)
            space += other.inventory_space();
        // Returning false keeps the walk going, so each held item is summed. The item asked about
        // is left out, which lets take call this when it is already a child of the holder.
        return false;
    });
    return space;
}

// Gives the number of units that still fit and the slot they would go to. First a slot with space
// is found, then the units already held are subtracted from the limit of the item or of the
// player's class. extra counts as units already held; exclude is used only when counting ammo.
take_info inventory::how_much(const inventory_item* item, int mode, int fast_only, u32 extra,
                              const inventory_item* exclude) const
{
    const uobject* object = item ? item->item_object() : nullptr;
    if (!object)
        return no_room;
    // An inventory without a holder holds nothing and has no class.
    const u32 cls_id = m_holder ? m_holder->mp_class_type() : 0xFFFFFFFF;
    const mp_class_type_rec* cls = cls_id != 0xFFFFFFFF && g_level ? g_level->mp_class_type(cls_id) : nullptr;
    const bool ranger = cls && cls->ranger_mode;
    // In ranger mode the second primary slot always reports a space of 1, so an item with a
    // maximum of 1 finds it full even when it is empty.
    const auto space_of = [&](u32 slot) { return ranger && slot == eslot::primary_2 ? 1.0f : item_space(item, slot); };

    u32 slot = item->item_slot();
    const u32 max = item->slot_max_num();
    // For a maximum of 1 the bound is about 0.99999: a used space of 1.0 is full, while 0.5 still
    // has room. The incoming item's own space is not added.
    const float bound = float(max) - full_margin;
    const bool ammo = const_cast<inventory_item*>(item)->dcast_weapon_ammo() != nullptr;
    if (!ammo && space_of(slot) > bound) {
        if (multiplayer())
            return no_room;
        // Outside network games a full gun slot spills into the other two. A full first primary
        // tries the second primary and then the secondary, and the first with space wins. Other
        // kinds have no alternative and get no room.
        u32 tries[2] = {eslot::none, eslot::none};
        if (slot == eslot::primary_1)
            tries[0] = eslot::primary_2, tries[1] = eslot::secondary;
        else if (slot == eslot::primary_2)
            tries[0] = eslot::primary_1, tries[1] = eslot::secondary;
        else if (slot == eslot::secondary)
            tries[0] = eslot::primary_1, tries[1] = eslot::primary_2;
        slot = eslot::none;
        for (u32 next : tries)
            if (next != eslot::none && slot == eslot::none && space_of(next) <= bound)
                slot = next;
        if (slot == eslot::none)
            return no_room;
    } else if (slot == eslot::none) {
        slot = eslot::no_slot;
    }

    // Ammo is counted by its record key, wherever it is held. Anything else is counted by units in
    // the slot chosen above, which may differ from the item's own.
    const u32 held = ammo ? ammo_count(int(sdata_key(*object)), mode, exclude) : units_count(slot, mode, 0);
    // Summed wide: an extra near the top of the range cannot wrap the sum.
    s64 used = s64(held) + extra;
    // A sum whose low 32 bits are all ones is taken as nothing held.
    if (u32(used) == 0xFFFFFFFF)
        used = 0;
    if (!cls)
        // An over-full slot (more units than the record allows) has no
        // room, never a wrapped one.
        return {used >= s64(max) ? 0 : u32(s64(max) - used), slot};

    s64 limit = max;
    if (ammo) {
        // An ammo type beyond the class table gets -1, which the step below turns into the item's
        // own maximum.
        const u32 type = item->ammo_type();
        limit = type < cls->ammo.size() ? cls->ammo[type].max_amount : -1;
    } else {
        // In a network game a fast_only request is refused for knives and grenades unless their
        // slot is the current fast slot.
        const bool fast_refused = fast_only && multiplayer() && slot != fast_slot();
        limit = class_slot_limit(*cls, slot, max, fast_refused);
    }
    // The order matters: a negative limit first becomes max, and a max of all ones then becomes
    // 999999999. The clamp turns a limit of 3 with 5 held into 0, not a wrapped count.
    if (limit < 0)
        limit = max;
    if (limit == 0xFFFFFFFF)
        limit = unlimited;
    return {u32(std::clamp<s64>(limit - used, 0, unlimited)), slot};
}

// ---- taking and dropping ----------------------------------------------------------------------

void inventory::on_take_activate(inventory_item* item)
{
    uobject* object = item ? item->item_object() : nullptr;
    if (!object || !eslot::is_weapon(item->item_slot()))
        return;
    if (weapon* gun = object->dcast_weapon())
        (void)gun->activate();
    // The state slot is set even if the object turns out not to be a weapon.
    set_state_slot(item->item_slot());
}

void inventory::take(inventory_item* item, bool b1, bool b2, bool b3, bool b4, bool, bool b6)
{
    uobject* object = item ? item->item_object() : nullptr;
    if (!object || !m_holder)
        return;
    item->holding_inventory(this);
    if (!b6)
        on_take_activate(item);
    // Worked out once, before the walk can drop anything, so the slot test and before_item_take
    // see the same amount.
    const take_info info = how_much(item, 1, 0, 0, nullptr);
    const u32 key = sdata_key(*object);
    const u32 slot = item->item_slot();
    bool matched = false;
    (void)find_held(true, [&](inventory_item& other, uobject& other_object) {
        if (&other == item)
            return false;
        // With no room left, other items of the same slot are dropped as the walk meets them, up
        // to the first match.
        if (other.item_slot() == slot && info.amount == 0)
            drop_task(&other, object_ref(), false);
        // b4 matches by slot; otherwise only an item with the same record key matches. The first
        // match ends the walk, and if before_item_take returns true the incoming object is handed
        // to detach_destroy.
        if (b4 ? other.item_slot() != slot : sdata_key(other_object) != key)
            return false;
        matched = true;
        inventory_item_object* incoming = item->dcast_inventory_item_object();
        if (incoming && incoming->before_item_take(m_holder, b2, b3, info, b1 || b4))
            (void)detach_destroy(object_ref(object));
        return true;
    });
    // A matched item skips the rest: its keepsake entry stays and the owner gets no on_item_take.
    if (matched)
        return;
    if (!b1 && !b4)
        take_keepsake(item);
    if (m_owner)
        m_owner->on_item_take(item, false, true, b4);
}

void inventory::drop(inventory_item* item, bool no_keepsake)
{
    if (!item)
        return;
    if (!no_keepsake)
        keepsakes_process(item);
    // Cleared only while it still points here, since another inventory may already have claimed
    // the item. The parent object is not changed by this call.
    if (item->holding_inventory() == this)
        item->holding_inventory(nullptr);
}

void inventory::take_task(inventory_item* item)
{
    // Only asks the item to change parent; the link and the room check belong to take. Nothing
    // happens without a holder.
    if (inventory_item_object* part = item && m_holder ? item->dcast_inventory_item_object() : nullptr)
        part->e_reparent(object_ref(static_cast<uobject*>(m_holder)));
}

weapon* inventory::active_weapon(int) const
{
    inventory_item* item = active_item(1, 0, 0);
    uobject* object = item ? item->item_object() : nullptr;
    if (!object)
        return nullptr;
    // active_item has already limited the slots to weapon-like ones. With blades and grenades
    // ruled out here, the secondary, both primaries and the claymore remain.
    switch (item->item_slot()) {
    case eslot::knife:
    case eslot::grenade:
    case eslot::grenade_sticky:
    case eslot::macheta:
    case eslot::grenade_flame: return nullptr;
    default: return object->dcast_weapon();
    }
}

void inventory::drop_task(inventory_item* item, const gtl::weak_ptr<uobject>&, bool)
{
    if (uobject* object = item ? item->item_object() : nullptr)
        (void)object->set_parent(object_ref(), parent_context{});
}

void inventory::drop_mp()
{
    // Starts at rank 0, so items of rank 0 qualify when nothing better is held.
    s32 best = primary[eslot::no_slot];
    inventory_item* first = nullptr;
    inventory_item* second = nullptr;
    (void)find_held(true, [&](inventory_item& item, uobject& object) {
        if (!draws_inactive(object))
            return false;
        const u32 slot = item.item_slot();
        const s32 p = slot < eslot::count ? primary[slot] : 0;
        // A higher rank discards both earlier choices; an equal one fills the second place. A
        // secondary (2) followed by both primaries (3, 3) leaves the two primaries chosen.
        if (p > best) {
            best = p;
            first = &item;
            second = nullptr;
        } else if (p == best) {
            (first ? second : first) = &item;
        }
        return false;
    });
    for (inventory_item* chosen : {first, second})
        if (uobject* object = chosen ? chosen->item_object() : nullptr) {
            // The item is told of the owner's death while it still has its parent.
            chosen->owner_die_drop();
            (void)object->set_parent(object_ref(), parent_context{});
        }
}

void inventory::drop_all()
{
    // Gathered first and unparented afterwards, so the child list is not changed during the walk.
    // Weak references cover an object that disappears while an earlier one is dropped.
    u_vector<object_ref> dropped;
    (void)find_held(true, [&](inventory_item&, uobject& object) {
        if (draws_inactive(object))
            (void)dropped.push_back(object_ref(&object));
        return false;
    });
    for (const object_ref& entry : dropped)
        if (uobject* object = entry.get())
            (void)object->set_parent(object_ref(), parent_context{});
}

// ---- the items held ---------------------------------------------------------------------------

inventory_item* inventory::get_item(u32 slot, int useful_only) const
{
    // The first item in the slot decides: if it is not useful the answer is null, even if a useful
    // one follows. active_item differs, as it tests usefulness during the search.
    inventory_item* first = find_held(false, [slot](inventory_item& item, uobject&) { return item.item_slot() == slot; });
    return first && useful_only && !first->useful() ? nullptr : first;
}

inventory_item* inventory::get_item_sdata_key(int key, int useful_only) const
{
    // A key of -1 becomes 0xFFFFFFFF and so finds the first object without params.
    inventory_item* first =
        find_held(true, [key](inventory_item&, uobject& object) { return sdata_key(object) == u32(key); });
    return first && useful_only && !first->useful() ? nullptr : first;
}

inventory_item* inventory::active_item(int weapons_only, int, int) const
{
    const u32 slot = state_slot();
    const bool weapon_like = slot == eslot::knife || slot == eslot::secondary || slot == eslot::primary_1 ||
                             slot == eslot::grenade || slot == eslot::grenade_sticky || slot == eslot::macheta ||
                             slot == eslot::grenade_flame || slot == eslot::claymore || slot == eslot::primary_2;
    if (weapons_only && !weapon_like)
        return nullptr;
    return find_held(false, [slot](inventory_item& item, uobject&) { return item.item_slot() == slot && item.useful(); });
}

u32 inventory::active_slot() const
{
    // Gives none when the selected slot has no useful item, so this can differ from the slot in
    // the state byte.
    const inventory_item* held = active_item(0, 0, 0);
    return held ? held->item_slot() : eslot::none;
}

// ---- what may be used now -------------------------------------------------------------------

bool inventory::item_can_use(const inventory_item& item)
{
    // A charger decides for itself; other items need at least one unit left. The cast away from
    // const is there for the dcast call only.
    const charger* gadget = const_cast<inventory_item&>(item).dcast_charger();
    return gadget ? gadget->can_use() : item.units() != 0;
}

namespace {

bool usable_in(const inventory& items, u32 slot)
{
    const inventory_item* item = items.get_item(slot, 1);
    return item && inventory::item_can_use(*item);
}

} // namespace

bool inventory::can_use_medkit(int) const
{
    if (!usable_in(*this, eslot::medkit))
        return false;
    // The player's own condition applies only if the holder is a player; for other holders a
    // usable medkit is enough.
    const cplayer* player = m_holder ? m_holder->dcast_cplayer() : nullptr;
    return !player || player->can_use_medkit();
}

bool inventory::can_use_gasmask(int need_filters, int) const
{
    // Filter time is required only when need_filters is not zero.
    return get_item(eslot::gasmask, 1) && (filters_time() != 0 || need_filters == 0);
}

// Spare filters count only while the mask is on.
bool inventory::can_use_filter(int) const { return is_gasmask() && units_count(u32(eslot::filter), 0, 0) != 0; }

bool inventory::can_use_nightvision(int) const { return get_item(eslot::nightvision, 1) != nullptr; }

bool inventory::can_use_dynamite(int) const { return units_count(u32(eslot::grenade), 0, 0) != 0; }

bool inventory::can_use_sdynamite(int) const { return units_count(u32(eslot::grenade_sticky), 0, 0) != 0; }

bool inventory::can_use_fdynamite(int) const { return units_count(u32(eslot::grenade_flame), 0, 0) != 0; }

bool inventory::can_use_knife(int) const { return get_item(eslot::macheta, 1) != nullptr; }

bool inventory::can_drop_knife(int) const { return units_count(u32(eslot::knife), 0, 0) != 0; }

bool inventory::can_use_claymore(int) const { return units_count(u32(eslot::claymore), 0, 0) != 0; }

bool inventory::can_use_c4(int) const
{
    // A c4 that was dropped but is still remembered as a keepsake keeps this true after the last
    // carried unit is gone.
    return units_count(u32(eslot::c4), 0, 0) != 0 || find_keepsakes(eslot::c4) != nullptr;
}

bool inventory::can_use_heap() const { return usable_in(*this, eslot::heap); }

bool inventory::can_use_charger(int) const { return usable_in(*this, eslot::charger); }
