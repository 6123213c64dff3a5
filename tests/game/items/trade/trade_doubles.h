#pragma once
// Doubles of the trade room's tests (and of the HUD's real-engine case):
// a screen over the common base that opens on any trigger, a bar deriving
// trade_wpn_bar that fills its slots by hand and notes its menu's clicks,
// a menu owner that notes what it hears, and a HUD whose cursor a test
// places. Records are read through the writers.

#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "game/items/trade/context_menu.h"
#include "game/items/trade/trade_base.h"
#include "game/items/trade/trade_wpn_bar.h"
#include "game_data/trade_screen_writer.h"
#include "support/null_hud.h"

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

// The HUD with a cursor the test places (design units).
class cursor_hud final : public support::null_hud {
public:
    _vec2<float> get_cursor_pos_i() const override { return cursor; }
    _vec2<float> cursor{-1000, -1000};
};

} // namespace trade_doubles
