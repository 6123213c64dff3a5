#pragma once
// Doubles of the trade room's tests (and of the HUD's real-engine case):
// a screen over the common base that opens on any trigger, a bar deriving
// trade_wpn_bar that fills its slots by hand and notes its menu's clicks,
// a menu owner that notes what it hears, a HUD whose cursor a test
// places, and a player whose inventory and money a test fills, with the
// level that has it and hears its menu events. Records are read through the writers.

#include <map>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "game/items/trade/context_menu.h"
#include "game/items/trade/trade_base.h"
#include "game/items/inventory.h"
#include "game/items/trade/trade_wpn_bar.h"
#include "game_data/trade_screen_writer.h"
#include "objects/base/cplayer.h"
#include "support/level_doubles.h"
#include "support/null_hud.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/level/igame_level.h"

namespace trade_doubles {

// Reads a record written by `write` into `target` (its load).
template <class Target, class Write>
bool load_written(Target& target, Write write)
{
    const vfx::bytes bytes = vfx::archive_bytes(0, write);
    auto reader = gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size())));
    u_archive_ptr archive = create_u_archive_stream(reader);
    if (!archive)
        return false;
    target.load(*archive);
    return !archive->failed();
}

class screen_double : public trade_base {
public:
    void open(vs::itrigger_trade* trigger)
    {
        activate(trigger, nullptr);
        set_active(true);
    }
    void close() { deactivate(false), set_active(false); }
};

class bar_double : public trade_wpn_bar {
public:
    struct click {
        u8 index;
        std::string key;
    };

    // `count` slots from the base slot; those from `first_filled` on show
    // `icon` at `price`, the ones before are empty (the bar's empty icon).
    // Then the base's
    // activation, and the bar is active.
    void open(trade_base* on_screen, u32 count, u32 first_filled, const ui_item& icon = {}, u32 price = 0)
    {
        slots.clear();
        for (u32 i = 0; i < count; ++i) {
            if (!slots.push_back(base_slot))
                return;
            trade_wpn_slot& slot = slots[i];
            slot.set_owner(this);
            slot.set_menu(&menu);
            if (i >= first_filled)
                slot.manual(icon, locale::literal(str_shared("demo")), price);
            else
                slot.set_entity({}, false);
        }
        activate(on_screen, nullptr, nullptr, 0);
        active = 1;
    }
    void on_click(u8 index, const str_shared& key) override { clicks.push_back({index, key.c_str() ? key.c_str() : ""}); }

    std::vector<click> clicks;
};

// A menu's owner with fixed scales.
class menu_owner final : public context_menu_handler {
public:
    void on_click(u8 index, const str_shared& key) override
    {
        clicks.push_back({index, key.c_str() ? key.c_str() : ""});
    }
    void on_change_item() override { ++changes; }
    _vec2<float> screen_scales() override { return scales; }

    std::vector<bar_double::click> clicks;
    int changes = 0;
    _vec2<float> scales{1, 1};
};

// A carried weapon of an interface type the test chooses.
class held_weapon final : public inventory_item {
public:
    bool can_take() const override { return true; }
    u32 units() const override { return 1; }
    u32 ui_type() const override { return type; }
    u32 item_slot() const override { return slot; }
    u32 type = 1;
    u32 slot = 1;
};

class carried final : public inventory {
public:
    inventory_item* get_item(u32 slot, int) const override
    {
        const auto found = held.find(slot);
        return found == held.end() ? nullptr : found->second;
    }
    u32 units_count(u32 slot, int, int) const override { return get_item(slot, 0) ? 1 : 0; }
    u32 money() const override { return cash; }
    void money_change(s32 delta, u8 kind) override
    {
        changes.push_back(delta);
        kinds.push_back(kind);
        cash = u32(s64(cash) + delta);
    }
    std::map<u32, inventory_item*> held;
    u32 cash = 0;
    std::vector<s32> changes;
    std::vector<u8> kinds;
};

class carrying_player final : public cplayer {
public:
    ::inventory* player_inventory() const override { return const_cast<carried*>(&bag); }
    u8 difficulty_id() const override { return 0; }
    carried bag;
};

class trade_level final : public igame_level {
public:
    const str_shared& name() const override { return str_shared::empty; }
    uobject* controlled_entity() const override { return nullptr; }
    uobject* player() const override { return the_player; }
    dialog_mode& dialog() override { return m_dialog; }
    void on_menu_event(umainmenu::emenu_events event, const gtl::weak_ptr<uobject>&) override
    {
        events.push_back(int(event));
    }
    void r_on_key_press(int action, int, int, int) override { level_actions.push_back(action); }
    uobject* the_player = nullptr;
    std::vector<int> events;
    std::vector<int> level_actions;

private:
    support::quiet_dialog m_dialog;
};

// The HUD with a cursor the test places (design units).
class cursor_hud final : public support::null_hud {
public:
    _vec2<float> get_cursor_pos_i() const override { return cursor; }
    _vec2<float> cursor{-1000, -1000};
};

} // namespace trade_doubles
