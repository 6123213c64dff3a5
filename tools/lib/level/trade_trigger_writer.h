#pragma once
// The trade trigger's block ("trade/trade trigger") for script graphs: its
// level data in the newest form (the trigger's "active", "trade_type",
// "current_object", "objects_count_pre", "trade_preset",
// "can_sell_attaches", "need_attach", one "reserved" u32 per object,
// "objects_count", the "custom price" entity link, "charity_mode",
// "allow_exchange", "cam_track_accrue", "cam_track_falloff").
//
// Damaged variants: `objects_count` and `trade_type` are written as given
// (a count above the block's 24, a type of 2 or more); `reserved` gives the
// per-object values (as many as it holds, whatever the counts); `records`
// writes fewer records than the counts promise.
//
// Beside it the blocks a trade scene's graph answers the trigger with:
// the deal ("trade/deal": "cost", "wpn_name", "wpn_desc"), the take-item
// ("trade/take item": "tradeflags8") and the purge-slot ("trade/purge
// slot": "slot", "counter", "unload_magazine", "attach_entity" from graph
// version 18) actions, with their pins' indices.

#include <optional>
#include <string>
#include <vector>

#include "core/types.h"
#include "level/script_writer.h"

namespace vfx {

struct trade_trigger_settings {
    bool active = true;
    u8 trade_type = 0;
    u32 current_object = 0xFFFFFFFFu;
    u32 objects_count = 0;
    u32 trade_preset = 0;
    bool can_sell_attaches = true;
    bool need_attach = false;
    std::vector<u32> reserved;
    // The per-object records written, when not `objects_count` (a damaged
    // record whose count promises more than follows).
    std::optional<u32> records;
    u16 custom_price = 0xFFFF;
    bool charity_mode = false;
    bool allow_exchange = true;
    float cam_track_accrue = 0, cam_track_falloff = 0;
};

// The output pins' indices of a trigger of `objects` objects.
struct trade_trigger_pins {
    u32 objects = 0;
    s16 success() const { return 1; }
    s16 target() const { return s16(8 + 2 * objects); }
    s16 customize_point() const { return s16(11 + 2 * objects); }
    s16 object_browse() const { return s16(12 + 2 * objects); }
    s16 context_browse() const { return s16(14 + 2 * objects); }
    s16 trade_start() const { return s16(15 + 2 * objects); }
    s16 trade_finish() const { return s16(16 + 2 * objects); }
    s16 object(u32 n) const { return s16(18 + 2 * objects + n); }
    s16 object_activate(u32 n) const { return s16(7 + 2 * n); }
};

script_block trade_trigger_block(const trade_trigger_settings& settings);

// The ammunition exchange's older trigger ("trade/bullet exchange") as a
// graph of `version` stores it: before 12 each object's description, name
// and cost, from 13 its reserved u32, at 12 nothing per object. `records`
// writes fewer per-object records than the counts promise.
struct bullet_exchange_settings {
    bool active = true;
    u16 version = 13;
    u32 current_object = 0xFFFFFFFFu;
    u32 objects_count = 0;
    std::optional<u32> records;
};
// Outputs "nomoney" 0, "success" 1, "toomany" 2, "finish" 3, "no buy" 4,
// "no sell" 5, then each object's activate and deactivate, then "target".
struct bullet_exchange_pins {
    static constexpr s16 success = 1;
    static s16 object_activate(u32 n) { return s16(6 + 2 * n); }
    static s16 object_deactivate(u32 n) { return s16(7 + 2 * n); }
};
script_block bullet_exchange_block(const bullet_exchange_settings& settings);

// Inputs "activate" 0, "commit" 1; outputs "reference" 0, "nomoney" 1,
// "success" 2, "toomany" 3.
struct trade_deal_pins {
    static constexpr s16 commit = 1, reference = 0, nomoney = 1, success = 2, toomany = 3;
};
script_block trade_deal_block(u32 cost, const std::string& name = {}, const std::string& description = {});

// Input "activate" 0; outputs "target" 0, "finish" 1, "toomany" 2,
// "player" 3.
struct trade_take_item_pins {
    static constexpr s16 target = 0, finish = 1, toomany = 2, player = 3;
};
script_block trade_take_item_block(u8 flags8 = 0x2);

// Inputs "activate" 0, "ref" 1; outputs "destination" 0, "finished" 1,
// "success" 2, "failed" 3, "player" 4. `version` is the graph's: below 18
// "attach_entity" is not written.
struct trade_purge_slot_pins {
    static constexpr s16 ref = 1, destination = 0, finished = 1, success = 2, failed = 3, player = 4;
};
struct trade_purge_settings {
    u8 slot = 22;
    u8 counter = 1;
    bool unload_magazine = true;
    bool attach_entity = false;
    u16 version = 20;
};
script_block trade_purge_slot_block(const trade_purge_settings& settings);

} // namespace vfx
