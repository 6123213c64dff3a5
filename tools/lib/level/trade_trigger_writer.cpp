#include "level/trade_trigger_writer.h"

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
                for (u32 i = 0; i < s.objects_count; ++i)
                    out.w_u32(0, "reserved", "u32", i < s.reserved.size() ? s.reserved[i] : 0);
                out.w_u32(0, "objects_count", "u32", s.objects_count);
                out.w_entity_link(0, "custom price", "entity_link", s.custom_price);
                out.w_bool(0, "charity_mode", "bool", s.charity_mode);
                out.w_bool(0, "allow_exchange", "bool", s.allow_exchange);
                out.w_fp32(0, "cam_track_accrue", "fp32", s.cam_track_accrue);
                out.w_fp32(0, "cam_track_falloff", "fp32", s.cam_track_falloff);
            }};
}

} // namespace vfx
