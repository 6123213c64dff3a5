/*
 * Reads and writes an interface item's archive record, translating between the stored form and the
 * one used in memory. Rectangles change representation, and several small fields are packed into
 * one flags word. load and save use the same names in the same order, so a change to one needs its
 * mirror in the other.
 */
#include "game/hud/ui_item.h"

#include "core/archive/u_archive.h"

namespace {

constexpr u16 fit_bits = 7 << ui_item::flag_fit_shift;
constexpr u16 h_alignment_bits = 3 << ui_item::flag_h_alignment_shift;
constexpr u16 v_alignment_bits = 3 << ui_item::flag_v_alignment_shift;
// The flag bits the archive owns; load replaces these and no others.
constexpr u16 stored_bits =
    ui_item::flag_flip_mask | h_alignment_bits | v_alignment_bits | fit_bits | ui_item::flag_force_ready;

u16 bits_at(u32 value, u16 shift, u16 mask)
{
    // Too large a value loses its high bits instead of spilling into a neighbouring field: a fit
    // of 9 is stored as 1.
    return u16((value << shift) & mask);
}

} // namespace

void ui_item::load(u_archive& archive)
{
    texture = archive.r_str(0, "texture");
    shader = archive.r_str(0, "shader");
    technique = archive.r_str(0, "technics");
    const _vec4<s32> texels = archive.r_vec4i(0, "tex_rect");
    // Stored as position and size, kept as edges: 10, 20, 30, 40 becomes 10, 20, 40, 60.
    texture_rect = {texels.x, texels.y, texels.x + texels.z, texels.y + texels.w};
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
    // Flags outside the record keep the value they had before loading.
    flags = u16((flags & ~stored_bits) | stored);
}

void ui_item::save(u_archive& archive) const
{
    archive.w_str(0, "texture", "stringz", texture);
    archive.w_str(0, "shader", "stringz", shader);
    archive.w_str(0, "technics", "stringz", technique);
    archive.w_vec4i(0, "tex_rect", "vec4i",
                    {texture_rect.x, texture_rect.y, texture_rect.z - texture_rect.x, texture_rect.w - texture_rect.y});
    // The record holds whole numbers, so a fraction is dropped: 10.7 is saved as 10.
    archive.w_vec4i(0, "wnd_rect", "vec4i", {s32(rect.x), s32(rect.y), s32(rect.width), s32(rect.height)});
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
