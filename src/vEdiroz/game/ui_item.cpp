#include "vEdiroz/game/ui_item.h"

#include "core/archive/u_archive.h"

namespace {

constexpr u16 fit_bits = 7 << ui_item::flag_fit_shift;
constexpr u16 h_alignment_bits = 3 << ui_item::flag_h_alignment_shift;
constexpr u16 v_alignment_bits = 3 << ui_item::flag_v_alignment_shift;
constexpr u16 stored_bits =
    ui_item::flag_flip_mask | h_alignment_bits | v_alignment_bits | fit_bits | ui_item::flag_force_ready;

// Corners from a position and a size, and back, wrapping like the stored
// 32-bit fields (outside data may hold any values).
s32 wrapped_sum(s32 a, s32 b)
{
    return s32(u32(a) + u32(b));
}

s32 wrapped_difference(s32 a, s32 b)
{
    return s32(u32(a) - u32(b));
}

// A stored window coordinate: design units fit s32 easily, the clamp only
// keeps a huge loaded value from overflowing the conversion.
s32 stored_coordinate(float value)
{
    constexpr float limit = 2147483520.0f;  // the largest float below 2^31
    return s32(value < -limit ? -limit : value > limit ? limit : value);
}

u16 bits_at(u32 value, u16 shift, u16 mask)
{
    return u16((value << shift) & mask);
}

} // namespace

void ui_item::load(u_archive& archive)
{
    texture = archive.r_str(0, "texture");
    shader = archive.r_str(0, "shader");
    technique = archive.r_str(0, "technics");
    const _vec4<s32> texels = archive.r_vec4i(0, "tex_rect");
    texture_rect = {texels.x, texels.y, wrapped_sum(texels.x, texels.z), wrapped_sum(texels.y, texels.w)};
    const _vec4<s32> window = archive.r_vec4i(0, "wnd_rect");
    rect = {float(window.x), float(window.y), float(window.z), float(window.w)};
    color = archive.r_u32(0, "color");
    u16 stored = bits_at(archive.r_u32(0, "scale"), flag_fit_shift, fit_bits);
    stored |= bits_at(archive.r_u8(0, "h_alignment"), flag_h_alignment_shift, h_alignment_bits);
    stored |= bits_at(archive.r_u8(0, "v_alignment"), flag_v_alignment_shift, v_alignment_bits);
    if (archive.r_bool(0, "force_ready"))
        stored |= flag_force_ready;
    icon_scale = archive.r_vec2f(0, "icon_scale");
    rotate_speed = archive.r_fp32(0, "rotate_speed");
    stored |= bits_at(archive.r_u8(0, "flip_tc"), 0, flag_flip_mask);
    rotate = archive.r_fp32(0, "rotate");
    flags = u16((flags & ~stored_bits) | stored);
}

void ui_item::save(u_archive& archive) const
{
    archive.w_str(0, "texture", "stringz", texture);
    archive.w_str(0, "shader", "stringz", shader);
    archive.w_str(0, "technics", "stringz", technique);
    archive.w_vec4i(0, "tex_rect", "vec4i",
                    {texture_rect.x, texture_rect.y, wrapped_difference(texture_rect.z, texture_rect.x),
                     wrapped_difference(texture_rect.w, texture_rect.y)});
    archive.w_vec4i(0, "wnd_rect", "vec4i", {stored_coordinate(rect.x), stored_coordinate(rect.y), stored_coordinate(rect.width),
                     stored_coordinate(rect.height)});
    archive.w_u32(0, "color", "u32", color);
    archive.w_u32(0, "scale", "u32", (flags & fit_bits) >> flag_fit_shift);
    archive.w_u8(0, "h_alignment", "u8", u8((flags & h_alignment_bits) >> flag_h_alignment_shift));
    archive.w_u8(0, "v_alignment", "u8", u8((flags & v_alignment_bits) >> flag_v_alignment_shift));
    archive.w_bool(0, "force_ready", "bool", (flags & flag_force_ready) != 0);
    archive.w_vec2f(0, "icon_scale", "vec2f", icon_scale);
    archive.w_fp32(0, "rotate_speed", "fp32", rotate_speed);
    archive.w_u8(0, "flip_tc", "u8", u8(flags & flag_flip_mask));
    archive.w_fp32(0, "rotate", "fp32", rotate);
}
