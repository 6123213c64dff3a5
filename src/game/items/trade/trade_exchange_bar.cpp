/*
 * Offers the goods groups the trade trigger can supply and opens the goods bar of the chosen one.
 * Opening scans the trigger's objects, sorts them with group_of and makes a slot for each known
 * group that was found. Choosing a slot uses its group number to fetch a bar from the screen and
 * stores it as child_bar. While child_bar is set, updates, drawing and keys go to that bar and
 * this one's slots rest, so the pointer decides which of the two is in control.
 */
#include "game/items/trade/trade_exchange_bar.h"

#include "core/archive/u_archive.h"
#include "core/containers/u_vector.h"
#include "core/log/log.h"
#include "game/items/trade/trade_base.h"
#include "game/items/trade/trade_local.h"
#include "objects/base/uobject.h"
#include "objects/vs/itrigger_trade.h"
#include "vEdiroz/game/inventory_item.h"

namespace {

// Inventory slots of the quick-throw and the survival goods.
constexpr u32 fastdrop_slots[] = {0, 3, 9, 13, 14, 18};
constexpr u32 survival_slots[] = {7, 8};

template <u32 N>
bool holds(const u32 (&slots)[N], u32 slot)
{
    for (u32 s : slots)
        if (s == slot)
            return true;
    return false;
}

// Which groups the trigger has goods of.
void count_goods(vs::itrigger_trade* trigger, bool (&has)[trade_exchange_bar::group_count])
{
    // Without a trigger nothing is counted and each known group stays hidden.
    const u32 count = trigger ? trigger->get_objects_count() : 0;
    for (u32 index = 0; index < count; ++index) {
        uobject* object = trigger->get_object(index).get();
        const inventory_item* item = object ? object->dcast_inventory_item() : nullptr;
        // group_count stands for "no group"; the test below keeps it from being used as an index
        // into `has`.
        const u8 group = item ? trade_exchange_bar::group_of(*item) : trade_exchange_bar::group_count;
        if (group < trade_exchange_bar::group_count)
            has[group] = true;
    }
}

} // namespace

u8 trade_exchange_bar::group_of(const inventory_item& item)
{
    // Tested first, so an item with an ammo type is ammunition whatever inventory slot it has.
    if (item.ammo_type() != inventory_item::not_ammo)
        return group_ammo;
    if (holds(fastdrop_slots, item.item_slot()))
        return group_fastdrop;
    if (holds(survival_slots, item.item_slot()))
        return group_survival;
    return group_count;
}

void trade_exchange_bar::load(u_archive& archive)
{
    trade_wpn_bar::load(archive);
    // A second load replaces the groups and does not add to them.
    group_slots.clear();
    if (auto records = archive.r_array(0, "group_slots", "rec_%04d")) {
        if (!records->count_fits(1) || !grown(group_slots.reserve(records->count()), "exchange groups"))
            return;
        for (auto* record = records->next(); *record; record = records->next()) {
            group_slot group;
            group.id = (*record)->r_u32(0, "id");
            trade_local::load_section(**record, "icon", group.icon);
            group.slot_caption = trade_local::key_text(read_tagged_string(**record, "slot_caption", "choose"));
            (void)group_slots.push_back(group);
        }
    }
    parent_bar = nullptr;
    no_select_on_change = no_select_on_activate = 1;
    add_info = 0;
}

void trade_exchange_bar::save(u_archive& archive) const
{
    trade_wpn_bar::save(archive);
    auto records = archive.w_array(0, "group_slots", "rec_%04d", group_slots.size());
    for (const group_slot& group : group_slots) {
        u_archive& out = **records->next();
        out.w_u32(0, "id", "u32", group.id);
        trade_local::save_section(out, "icon", group.icon);
        write_tagged_string(out, "slot_caption", "choose", group.slot_caption.key);
    }
}

void trade_exchange_bar::activate(trade_base* on_screen, trade_wpn_bar* parent, inventory_item* for_item, u8 unused)
{
    // The slots are rebuilt at each opening, since the trigger's goods may have changed, and a
    // child left from the last visit is dropped.
    slots.clear();
    child_bar = nullptr;
    // A null screen keeps the one from an earlier call.
    if (on_screen)
        screen = on_screen;
    bool has[group_count] = {};
    count_goods(screen ? screen->trigger() : nullptr, has);
    for (u32 index = 0; index < group_slots.size(); ++index) {
        // Only the first three layout entries are matched against the goods; an entry from index 3
        // on always gets a slot.
        if (index < group_count && !has[index])
            continue;
        // When memory runs out the bar still opens, with the slots made so far.
        if (!grown(slots.push_back(base_slot), "exchange group slots"))
            break;
        trade_wpn_slot& slot = slots.back();
        slot.manual(group_slots[index].icon, {}, 0);
        slot.text1 = group_slots[index].slot_caption;
        slot.set_owner(this);
        slot.set_menu(nullptr);
        // This is the layout index and not the slot's position. With ammunition and survival goods
        // only, the second slot is at position 1 but has group 2, and that is the bar to open.
        slot.group = u8(index < 255 ? index : 255);
    }
    trade_wpn_bar::activate(on_screen, parent, for_item, unused);
    active = 1;
}

void trade_exchange_bar::update()
{
    if (!active)
        return;
    if (child_bar)
        child_bar->update();
    else
        trade_wpn_bar::update();
}

void trade_exchange_bar::select_group()
{
    const trade_wpn_slot* slot = selected_slot();
    if (!slot || !slot->enabled || !screen)
        return;
    // The cast is unchecked, so what the screen returns for a group must be a trade_wpn_bar.
    auto* goods = static_cast<trade_wpn_bar*>(screen->bar(slot->group));
    if (!goods)
        return;
    child_bar = goods;
    // This bar goes in as the parent, which is how the goods bar finds its way back when it
    // closes.
    goods->activate(screen, this, item, slot->group);
}

bool trade_exchange_bar::r_on_key_press(int action, int key, int extra)
{
    // The child comes before the back keys below, so escape in a goods bar closes that bar only;
    // it answers true, and a further escape closes this one.
    if (child_bar)
        return child_bar->r_on_key_press(action, key, extra);
    if (key == key_escape || key == key_mouse1 || key == key_pad_b) {
        deactivate();
        return false;
    }
    // The base bar sees the key before the confirm keys are tried, and a key it takes goes no
    // further.
    if (trade_wpn_bar::r_on_key_press(action, key, extra))
        return true;
    if (key == key_e || key == key_return || key == key_pad_a) {
        select_group();
        return true;
    }
    if (key == key_mouse0) {
        trade_wpn_slot* slot = selected_slot();
        // A click opens the group only with the cursor on the selected slot; the confirm keys
        // above do not ask for that.
        if (slot && slot->mouse_on_slot())
            select_group();
    }
    return false;
}

void trade_exchange_bar::on_slot_changed()
{
    if (vs::itrigger_trade* trigger = screen ? screen->trigger() : nullptr)
        trigger->on_slot_browse();
}

void trade_exchange_bar::draw(u32 frame)
{
    if (!active)
        return;
    if (child_bar) {
        // The goods bar replaces the group list completely, the screen's select label included.
        child_bar->draw(frame);
        return;
    }
    // The name panel shows the selected group's caption; the base draws it
    // once, after the slots.
    const trade_wpn_slot* slot = selected_slot();
    // With no slot selected the caption is emptied, so the name of an earlier group does not stay
    // on the panel.
    description_label.caption(slot ? slot->text1 : locale{});
    trade_wpn_bar::draw(frame);
    if (screen)
        screen->draw_label(trade_base::label_select);
}

void trade_exchange_bar::draw_wms(const engine_camera& camera)
{
    // The group list has nothing of its own to draw here; only an open goods bar does.
    if (child_bar)
        child_bar->draw_wms(camera);
}
