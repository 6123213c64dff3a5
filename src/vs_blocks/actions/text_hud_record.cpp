/*
 * Moves one screen-text record between the archive and its packed members. Loading fills a scratch
 * record, cutting values to their kept widths as they arrive, and replaces the live one in a
 * single assignment after the archive reports no failure. Saving widens the members back to the
 * types the loader reads. The float helpers keep conversions defined for NaN and huge values.
 */
#include "vs_blocks/actions/text_hud_record.h"

#include <cmath>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "vs_blocks/logic/vs_delay_hud.h"

namespace vs {

namespace {

// Truncated toward zero into 64 bits, saturated at the ends; NaN is 0.
s64 wide_integer(float value)
{
    // NaN compares false with both limits below, so without this test it would reach the cast,
    // which is undefined for it.
    if (std::isnan(value))
        return 0;
    constexpr float limit = 9.2233715e18f;  // below 2^63, exactly representable
    // The limit is 2^63 - 2^39, whose low 16 bits are zero, so low_bits16(1e30f) gives 0.
    if (value >= limit)
        return s64(limit);
    if (value <= -limit)
        return -s64(limit);
    return s64(value);
}

u32 low_bits(u32 value, u32 bits)
{
    // bits must stay below 32, or the shift is undefined; callers here pass 1 to 15.
    return value & ((1u << bits) - 1);
}

_vec2<s16> stored_pair(const _vec2<float>& v)
{
    // The bits are reinterpreted as signed, not clamped: -1.5 gives -1, and 40000 gives -25536.
    return {s16(low_bits16(v.x)), s16(low_bits16(v.y))};
}

_vec2<float> written_pair(const _vec2<s16>& v)
{
    return {float(v.x), float(v.y)};
}

} // namespace

u16 low_bits16(float value)
{
    // Going through u64 wraps a negative value modulo 2^64 and keeps its low bits: -2.7 truncates
    // to -2 and gives 0xFFFE.
    return u16(u64(wide_integer(value)) & 0xFFFF);
}

bool iaction_text_hud::load_text_hud(u_archive& in)
{
    iaction_text_hud read;
    read.position = stored_pair(in.r_vec2f(0, "position"));
    read.size = stored_pair(in.r_vec2f(0, "size"));
    read.icon_position = stored_pair(in.r_vec2f(0, "icon_position"));
    read.text = locale{archive_fields::r_reference(in, 0, "text", "choose")};
    read.color = pack_color(in.r_color_vec4f(0, "color"));
    read.font_size = in.r_u8(0, "font_size");
    // Masking wraps instead of clamping: 1500 in 10 bits becomes 476.
    read.appearance_time = u16(low_bits(in.r_u32(0, "appearance_time"), 10));
    read.ttl = u16(low_bits(in.r_u32(0, "ttl"), 15));
    read.falloff_time = u16(low_bits(in.r_u32(0, "falloff_time"), 10));
    read.type = u8(low_bits(in.r_u8(0, "type"), 2));
    read.group_id = in.r_str(0, "group_id_str");
    read.icon_type = u8(low_bits(in.r_u32(0, "icon_type"), 6));
    read.h_alignment = u8(low_bits(in.r_u8(0, "h_alignment"), 2));
    read.v_alignment = u8(low_bits(in.r_u8(0, "v_alignment"), 2));
    read.team_visibility = u8(low_bits(in.r_u8(0, "team_visibility"), 2));
    read.h_alignment_i = u8(low_bits(in.r_u8(0, "h_alignment_i"), 2));
    read.v_alignment_i = u8(low_bits(in.r_u8(0, "v_alignment_i"), 2));
    read.nick_color = pack_color(in.r_color_vec4f(0, "nick_color"));
    read.nick_font_size = in.r_u8(0, "nick_font_size");
    read.nick_position = u8(low_bits(in.r_u8(0, "nick_position"), 1));
    read.nick_space_count = u8(low_bits(in.r_u8(0, "nick_space_count"), 4));
    const _vec2<float> icon_size = in.r_vec2f(0, "icon_size");
    read.icon_size_x = low_bits16(icon_size.x);
    // The second mask drops bit 15 of y alone, so a size of 40000 by 40000 is kept as 40000 by
    // 7232.
    read.icon_size_y = u16(low_bits(low_bits16(icon_size.y), 15));
    read.flags = u8(low_bits(in.r_bool8(0, "flags"), 7));
    // One test after the last read covers the whole record, and this object is still untouched
    // here.
    if (in.failed())
        return false;
    // The name is not in the level data, so without this copy the assignment below would blank it.
    read.nick = nick;
    *this = read;
    return true;
}

void iaction_text_hud::save_text_hud(u_archive& out) const
{
    // Fractions were dropped at load, so 10.75 is written back as 10.0; an s16 fits a float
    // exactly, so later round trips change nothing.
    out.w_vec2f(0, "position", "vec2f", written_pair(position));
    out.w_vec2f(0, "size", "vec2f", written_pair(size));
    out.w_vec2f(0, "icon_position", "vec2f", written_pair(icon_position));
    out.w_str(0, "text", "choose", text.key);
    out.w_color_vec4f(0, "color", "color, vec4f", unpack_color(color));
    out.w_u8(0, "font_size", "u8", font_size);
    out.w_u32(0, "appearance_time", "u32", appearance_time);
    out.w_u32(0, "ttl", "u32", ttl);
    out.w_u32(0, "falloff_time", "u32", falloff_time);
    out.w_u8(0, "type", "u8", type);
    out.w_str(0, "group_id_str", "stringz", group_id);
    out.w_u32(0, "icon_type", "u32", icon_type);
    out.w_u8(0, "h_alignment", "u8", h_alignment);
    out.w_u8(0, "v_alignment", "u8", v_alignment);
    out.w_u8(0, "team_visibility", "u8", team_visibility);
    out.w_u8(0, "h_alignment_i", "u8", h_alignment_i);
    out.w_u8(0, "v_alignment_i", "u8", v_alignment_i);
    out.w_color_vec4f(0, "nick_color", "color, vec4f", unpack_color(nick_color));
    out.w_u8(0, "nick_font_size", "u8", nick_font_size);
    out.w_u8(0, "nick_position", "u8", nick_position);
    out.w_u8(0, "nick_space_count", "u8", nick_space_count);
    out.w_vec2f(0, "icon_size", "vec2f", {float(icon_size_x), float(icon_size_y)});
    out.w_bool8_bits(0, "flags", "bool8", flags);
}

} // namespace vs
