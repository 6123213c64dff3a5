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
// per-object values (as many as it holds, whatever the counts).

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
};

script_block trade_trigger_block(const trade_trigger_settings& settings);

} // namespace vfx
