// Arbitrary bytes as a trade bar's layout record (with its slot record)
// and as a slot's context menu record: each loaded and saved; the bar then
// gets slots, is activated, stepped, paged, pointed at, updated and drawn,
// and the menu is activated, moved by keys and the pointer and drawn.
// The selection stays within the slots and the window of five, the menu's
// within its entries.

#include <cstddef>
#include <cstdint>

#include "archive_input.h"
#include "core/archive/u_archive.h"
#include "fuzz_check.h"
#include "fuzz_target.h"
#include "game/items/trade/context_menu.h"
#include "game/items/trade/trade_wpn_bar.h"

namespace {

void exercise_bar(trade_wpn_bar& bar)
{
    for (u32 i = 0; i < 7; ++i) {
        if (!bar.slots.push_back(bar.base_slot))
            return;
        bar.slots[i].set_owner(&bar);
        bar.slots[i].set_menu(&bar.menu);
    }
    bar.activate(nullptr, nullptr, nullptr, 0);
    bar.active = 1;
    check(bar.first_visible + trade_wpn_bar::window <= bar.slots.size());
    for (int key : {trade_wpn_bar::key_right, trade_wpn_bar::key_right, trade_wpn_bar::key_left, trade_wpn_bar::key_q})
        bar.r_on_key_press(0, key, 0);
    for (int wheel : {-1, -1, 1})
        bar.r_on_mouse_move(100, 100, wheel, 0);
    check(bar.current >= 0 && u32(bar.current) < bar.slots.size());
    check(bar.first_visible <= u32(bar.current) && u32(bar.current) < bar.first_visible + trade_wpn_bar::window);
    for (trade_wpn_slot& slot : bar.slots)
        slot.update();
    bar.draw(0);
    bar.r_on_key_release(0, trade_wpn_bar::key_mouse0, 0);
}

void exercise_menu(context_menu& menu, context_menu_handler& owner)
{
    menu.activate(&owner);
    check(menu.selected == context_menu::none || menu.selected < menu.items.size());
    for (int key : {context_menu::key_up, context_menu::key_down, context_menu::key_return, 57})
        menu.r_on_key_press(context_menu::action_use, key, 0);
    menu.draw({100, 300}, 1.0f, 1.0f);
    menu.r_on_mouse_move(110, 310, 0, 0);
    check(menu.selected == context_menu::none || menu.selected < menu.items.size());
}

class quiet_owner final : public context_menu_handler {
public:
    void on_click(u8 index, const str_shared&) override { check(index < context_menu::max_items); }
    void on_change_item() override {}
    _vec2<float> screen_scales() override { return {1, 1}; }
};

} // namespace

FUZZ_TARGET(trade_bar)(const uint8_t* data, size_t size)
{
    {
        archive_input input(data, size);
        if (!input.archive)
            return 0;
        trade_wpn_bar bar;
        bar.load(*input.archive);
        check_saves([&](u_archive& out) { bar.save(out); });
        exercise_bar(bar);
    }
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    context_menu menu;
    menu.load(*input.archive);
    check(menu.items.size() <= context_menu::max_items);
    check_saves([&](u_archive& out) { menu.save(out); });
    quiet_owner owner;
    exercise_menu(menu, owner);
    return 0;
}
