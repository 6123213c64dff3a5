/*
 * Writes the interface item's record in a fixed field order, and a variant that adds a colour
 * animation name after the same fields.
 */
#include "menu/ui_item_writer.h"

#include "core/archive/u_archive.h"
#include "core/strings/str_shared.h"

namespace vfx {

void write_ui_item_record(u_archive& out, const ui_item_record& record)
{
    // Texture and shader carry their own type strings, unlike the plain "stringz" that a menu icon
    // uses for the same two names.
    out.w_str(0, "texture", "texture, str_shared", str_shared(record.texture.c_str()));
    out.w_str(0, "shader", "shader, str_shared", str_shared(record.shader.c_str()));
    out.w_str(0, "technics", "stringz", str_shared(record.technique.c_str()));
    out.w_vec4i(0, "tex_rect", "vec4i", record.texture_rect);
    out.w_vec4i(0, "wnd_rect", "vec4i", record.window_rect);
    out.w_color_u32(0, "color", "color, u32", record.color);
    out.w_u32(0, "scale", "u32", record.scale);
    out.w_u8(0, "h_alignment", "u8", record.h_alignment);
    out.w_u8(0, "v_alignment", "u8", record.v_alignment);
    out.w_bool(0, "force_ready", "bool", record.force_ready);
    out.w_vec2f(0, "icon_scale", "vec2f", record.icon_scale);
    out.w_fp32(0, "rotate_speed", "fp32", record.rotate_speed);
    out.w_u8(0, "flip_tc", "u8", record.flip_tc);
    out.w_fp32(0, "rotate", "fp32", record.rotate);
}

// Adds its field to the archive the base record has just gone into, with no section between, so
// new base fields also shift this record.
void write_ui_item_ca_record(u_archive& out, const ui_item_record& record, const std::string& color_anim)
{
    write_ui_item_record(out, record);
    // Written even when the name is empty.
    out.w_str(0, "color_anim", "ref_coloranim", str_shared(color_anim.c_str()));
}

} // namespace vfx
