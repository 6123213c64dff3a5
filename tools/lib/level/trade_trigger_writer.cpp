/*
 * Builds the script blocks of a trade scene, each a type name with a callback that holds a copy of
 * its settings and writes them when run. Two triggers also write a list of per-object records
 * whose length can be set apart from the stored count. Where settings carry a `version`, it only
 * selects which fields are written and is not stored itself.
 */
#include "level/trade_trigger_writer.h"

#include <cstdio>

#include "core/archive/u_archive.h"

namespace vfx {

script_block trade_trigger_block(const trade_trigger_settings& s)
{
    return {"trade/trade trigger", [s](u_archive& out) {
                out.w_bool(0, "active", "bool", s.active);
                out.w_u8(0, "trade_type", "u8", s.trade_type);
                out.w_u32(0, "current_object", "u32", s.current_object);
                out.w_u32(0, "objects_count_pre", "u32", s.objects_count);
                out.w_u32(0, "trade_preset", "u32", s.trade_preset);
                out.w_bool(0, "can_sell_attaches", "bool", s.can_sell_attaches);
                out.w_bool(0, "need_attach", "bool", s.need_attach);
                // `records` overrides the number of entries, and entries past the end of
                // `reserved` are written as 0. With objects_count 3 and reserved {7}, the values
                // are 7, 0, 0; with `records` set to 1 only the 7 is written, though both counts
                // still say 3.
                for (u32 i = 0; i < s.records.value_or(s.objects_count); ++i)
                    out.w_u32(0, "reserved", "u32", i < s.reserved.size() ? s.reserved[i] : 0);
                out.w_u32(0, "objects_count", "u32", s.objects_count);
                out.w_entity_link(0, "custom price", "entity_link", s.custom_price);
                out.w_bool(0, "charity_mode", "bool", s.charity_mode);
                out.w_bool(0, "allow_exchange", "bool", s.allow_exchange);
                out.w_fp32(0, "cam_track_accrue", "fp32", s.cam_track_accrue);
                out.w_fp32(0, "cam_track_falloff", "fp32", s.cam_track_falloff);
            }};
}

script_block bullet_exchange_block(const bullet_exchange_settings& s)
{
    return {"trade/bullet exchange", [s](u_archive& out) {
                out.w_bool(0, "active", "bool", s.active);
                out.w_u32(0, "current_object", "u32", s.current_object);
                out.w_u32(0, "objects_count_pre", "u32", s.objects_count);
                // Version 12 has no per-object data, so it yields 0 even when `records` is set.
                // Other versions use `records`, or else objects_count.
                const u32 records = s.version == 12 ? 0 : s.records.value_or(s.objects_count);
                // One buffer serves all the keys. The longest, "object_%u_reserved" with a
                // ten-digit number, takes 26 characters and the terminator.
                char name[40];
                for (u32 i = 0; i < records; ++i) {
                    // Keys count from 1 while `i` counts from 0. At version 13 two objects give
                    // object_1_reserved = 100 and object_2_reserved = 101. At version 11 the first
                    // object instead gets a description, a name and a cost of 10.
                    if (s.version >= 13) {
                        std::snprintf(name, sizeof name, "object_%u_reserved", i + 1);
                        out.w_u32(0, name, "u32", 100 + i);
                        continue;
                    }
                    std::snprintf(name, sizeof name, "object_%u_descr", i + 1);
                    out.w_str(0, name, "stringz", str_shared("box of rounds"));
                    std::snprintf(name, sizeof name, "object_%u_name", i + 1);
                    out.w_str(0, name, "stringz", str_shared("rounds"));
                    std::snprintf(name, sizeof name, "object_%u_cost", i + 1);
                    out.w_u16(0, name, "u16", u16(10 + i));
                }
                out.w_u32(0, "objects_count", "u32", s.objects_count);
            }};
}

// The strings are captured by copy and turned into str_shared only when the callback runs. With
// the default arguments both are written as empty strings, not left out.
script_block trade_deal_block(u32 cost, const std::string& name, const std::string& description)
{
    return {"trade/deal", [cost, name, description](u_archive& out) {
                out.w_u32(0, "cost", "u32", cost);
                out.w_str(0, "wpn_name", "stringz", str_shared(name.c_str()));
                out.w_str(0, "wpn_desc", "stringz", str_shared(description.c_str()));
            }};
}

script_block trade_take_item_block(u8 flags8)
{
    return {"trade/take item", [flags8](u_archive& out) { out.w_bool8_bits(0, "tradeflags8", "bool8", flags8); }};
}

script_block trade_purge_slot_block(const trade_purge_settings& s)
{
    return {"trade/purge slot", [s](u_archive& out) {
                out.w_u8(0, "slot", "u8", s.slot);
                out.w_u8(0, "counter", "u8", s.counter);
                out.w_bool(0, "unload_magazine", "bool", s.unload_magazine);
                // The field is left out entirely below version 18, not written as false: version
                // 17 ends after "unload_magazine".
                if (s.version >= 18)
                    out.w_bool(0, "attach_entity", "bool", s.attach_entity);
            }};
}

} // namespace vfx
