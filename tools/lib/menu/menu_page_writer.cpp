/*
 * Writes a menu page and its controls into an archive, one named and typed field at a time.
 * Control runs from menu_page_file, which obtains the archive, through write_menu_page, which
 * writes the page's fields and then one row per control, to write_menu_control, which writes the
 * fields common to the kinds and picks a helper by the control's type for the rest. No state is
 * kept between calls, so the record passed in decides the output and the order of the w_ calls is
 * the order of the fields.
 */
#include "menu/menu_page_writer.h"

#include "core/archive/u_archive.h"

namespace vfx {

namespace {

// Shared by the localized label (29) and the fading label (30). The colours go out as plain "u32"
// here, while a button writes the same three members as "color, u32" and puts them before the
// sizes, so the two runs of fields cannot be merged into one helper without changing one of the
// records.
void write_label_fields(u_archive& out, const menu_control_record& control)
{
    out.w_fp32(0, "font_text_size", "fp32", control.font_text_size);
    out.w_fp32(0, "font_sym_size", "fp32", control.font_sym_size);
    out.w_fp32(0, "font_symt_size", "fp32", control.font_symt_size);
    out.w_u32(0, "font_text_color", "u32", control.font_text_color);
    out.w_u32(0, "font_sym_color", "u32", control.font_sym_color);
    out.w_u32(0, "font_symt_color", "u32", control.font_symt_color);
    out.w_str(0, "caption", "choose", str_shared(control.caption.c_str()));
    // A localized label's record ends with the caption; a fading label's is the same record with
    // its three phases added.
    if (control.type != menu_faded_label_type)
        return;
    out.w_fp32(0, "accrue", "fp32", control.accrue);
    out.w_fp32(0, "ttl", "fp32", control.ttl);
    out.w_fp32(0, "falloff", "fp32", control.falloff);
}

// A plain label's record; a bind label's and a button's begin with it.
void write_plain_label_fields(u_archive& out, const menu_control_record& control)
{
    out.w_color_u32(0, "font_color", "color, u32", control.font_color);
    out.w_str(0, "font_name", "choose", str_shared(control.font_name.c_str()));
    out.w_u16(0, "font_size", "u16", control.font_size);
    out.w_str(0, "caption", "choose", str_shared(control.caption.c_str()));
    // Tested on the type and not on whether `bind` is empty, so a bind label with no option still
    // has the field, and a plain label or a button never gets one.
    if (control.type == menu_bind_label_type)
        out.w_str(0, "bind", "stringz", str_shared(control.bind.c_str()));
}

void write_button_fields(u_archive& out, const menu_control_record& control)
{
    // The button's type is 3, so the bind test inside stays false and "sound" comes straight after
    // "caption".
    write_plain_label_fields(out, control);
    out.w_str(0, "sound", "sound", str_shared(control.sound.c_str()));
    out.w_u32(0, "dialog_result", "u32", control.dialog_result);
    out.w_bool(0, "draw_shortcut", "bool", control.draw_shortcut);
    out.w_color_u32(0, "font_text_color", "color, u32", control.font_text_color);
    out.w_color_u32(0, "font_sym_color", "color, u32", control.font_sym_color);
    out.w_color_u32(0, "font_symt_color", "color, u32", control.font_symt_color);
    out.w_fp32(0, "font_text_size", "fp32", control.font_text_size);
    out.w_fp32(0, "font_sym_size", "fp32", control.font_sym_size);
    out.w_fp32(0, "font_symt_size", "fp32", control.font_symt_size);
    out.w_u8(0, "background_flags", "u8", control.background_flags);
    out.w_str(0, "on_click", "choose", str_shared(control.on_click.c_str()));
    out.w_str(0, "on_click_args", "stringz", str_shared(control.on_click_args.c_str()));
    out.w_u32(0, "context_action", "u32", control.context_action);
}

// A hint's: its sizes are the font set's, its colours the label's and the
// font set's symbol colours.
void write_hint_fields(u_archive& out, const menu_control_record& control)
{
    // The caption comes before the font name and the colour, the reverse of a plain label, which
    // is why write_plain_label_fields is not reused here.
    out.w_str(0, "caption", "choose", str_shared(control.caption.c_str()));
    out.w_str(0, "font_name", "choose", str_shared(control.font_name.c_str()));
    out.w_color_u32(0, "font_color", "color, u32", control.font_color);
    out.w_color_u32(0, "font_sym_color", "color, u32", control.font_sym_color);
    out.w_color_u32(0, "font_symt_color", "color, u32", control.font_symt_color);
    // The field called "font_size" takes the float font_text_size. The u16 member font_size
    // belongs to plain labels, bind labels and buttons, so setting it on a hint changes nothing in
    // the file.
    out.w_fp32(0, "font_size", "fp32", control.font_text_size);
    out.w_fp32(0, "font_sym_size", "fp32", control.font_sym_size);
    out.w_fp32(0, "font_symt_size", "fp32", control.font_symt_size);
    out.w_u8(0, "line_spacing", "u8", control.line_spacing);
    out.w_bool(0, "draw_frame", "bool", control.draw_frame);
}

// Splits a packed 0xAARRGGBB into red, green, blue and alpha, each from 0 to 255. For example
// 0x80FF4000 gives {255, 64, 0, 128}. The shift is done on an unsigned value, so the alpha needs
// no mask.
_vec4<s32> rgba(u32 colour)
{
    return {s32(colour >> 16 & 0xFF), s32(colour >> 8 & 0xFF), s32(colour & 0xFF), s32(colour >> 24)};
}

void write_quad_frame_fields(u_archive& out, const menu_control_record& control)
{
    out.w_vec4i(0, "lines_color", "vec4i", rgba(control.lines_color));
    out.w_vec4i(0, "center_color", "vec4i", rgba(control.center_color));
    out.w_fp32(0, "line_width", "fp32", control.line_width);
    out.w_bool(0, "draw_lines", "bool", control.draw_lines);
}

// Close to write_ui_item_record but not interchangeable with it: texture and shader are typed
// "stringz" here, and the item's window rectangle and alignments are left out because the
// control's own fields already place it. The two fade fields at the end come from the control, not
// from its icon.
void write_icon_fields(u_archive& out, const menu_control_record& control)
{
    const ui_item_record& icon = control.icon;
    out.w_str(0, "texture", "stringz", str_shared(icon.texture.c_str()));
    out.w_str(0, "shader", "stringz", str_shared(icon.shader.c_str()));
    out.w_str(0, "technics", "stringz", str_shared(icon.technique.c_str()));
    out.w_vec4i(0, "tex_rect", "vec4i", icon.texture_rect);
    out.w_color_u32(0, "color", "color, u32", icon.color);
    out.w_u32(0, "scale", "u32", icon.scale);
    out.w_bool(0, "force_ready", "bool", icon.force_ready);
    out.w_vec2f(0, "icon_scale", "vec2f", icon.icon_scale);
    out.w_fp32(0, "rotate_speed", "fp32", icon.rotate_speed);
    out.w_u8(0, "flip_tc", "u8", icon.flip_tc);
    out.w_fp32(0, "rotate", "fp32", icon.rotate);
    out.w_fp32(0, "fading_speed", "fp32", control.fading_speed);
    out.w_color_u32(0, "faded_color", "color, u32", control.faded_color);
}

} // namespace

// Does not write the "type" field: a caller must have written it first, as write_menu_page does.
// The type then decides what follows the common fields.
void write_menu_control(u_archive& out, const menu_control_record& control)
{
    out.w_str(0, "name", "stringz", str_shared(control.name.c_str()));
    out.w_u8(0, "tab_index", "u8", control.tab_index);
    out.w_bool(0, "visible", "bool", control.visible);
    out.w_u32(0, "flags", "u32", control.flags);
    out.w_s32(0, "position_x", "s32", control.position_x);
    out.w_s32(0, "position_y", "s32", control.position_y);
    out.w_s32(0, "size_x", "s32", control.size_x);
    out.w_s32(0, "size_y", "s32", control.size_y);
    out.w_u8(0, "layer", "u8", control.layer);
    out.w_u8(0, "h_alignment", "u8", control.h_alignment);
    out.w_u8(0, "v_alignment", "u8", control.v_alignment);
    out.w_u32(0, "style", "u32", control.style);
    out.w_str(0, "command", "stringz", str_shared(control.command.c_str()));
    out.w_s32(0, "level_menu_event", "s32", control.level_menu_event);
    out.w_u8(0, "color_scheme", "u8", control.color_scheme);
    out.w_u8(0, "align_screen", "u8", control.align_screen);
    // Everything that is not a group is finished inside this branch and returns from it, so a
    // group never has a "group_name", even with page_member left true.
    if (control.type != menu_group_type) {
        // An empty name is still written for a member of a page; page_member false removes the
        // field itself.
        if (control.page_member)
            out.w_str(0, "group_name", "choose", str_shared(control.group_name.c_str()));
        // A type that matches none of these tests, such as 17, gets no fields beyond those written
        // so far.
        if (control.type == menu_local_label_type || control.type == menu_faded_label_type)
            write_label_fields(out, control);
        else if (control.type == menu_button_type)
            write_button_fields(out, control);
        else if (control.type == menu_label_type || control.type == menu_bind_label_type)
            write_plain_label_fields(out, control);
        else if (control.type == menu_hint_type)
            write_hint_fields(out, control);
        else if (control.type == menu_icon_type)
            write_icon_fields(out, control);
        else if (control.type == menu_quad_frame_type)
            write_quad_frame_fields(out, control);
        return;
    }
    // From here on the record is a group's. The values given as literals have no member in
    // menu_control_record, so they are the same for every group.
    out.w_bool(0, "particles_select", "bool", false);
    out.w_bool(0, "markers", "bool", false);
    out.w_bool(0, "mover", "bool", control.mover);
    out.w_fp32(0, "interval", "fp32", control.interval);
    out.w_bool(0, "auto_layout", "bool", control.auto_layout);
    out.w_s32(0, "rotation", "s32", control.rotation);
    out.w_fp32(0, "mover_speed", "fp32", control.mover_speed);
    out.w_fp32(0, "mover_start", "fp32", control.mover_start);
    for (const char* marker : {"disabled_marker_color", "normal_marker_color", "selected_marker_color",
                               "highlight_marker_color"})
        out.w_color_u32(0, marker, "color, u32", 0xFFFFFFFF);
    out.w_color_u32(0, "background_color", "color, u32", control.background_color);
    out.w_bool(0, "dont_draw_grid", "bool", false);
    out.w_bool(0, "draw_enumeration", "bool", control.draw_enumeration);
}

void write_menu_page(u_archive& out, const menu_page_record& page)
{
    out.w_str(0, "menu_name", "stringz", str_shared(page.name.c_str()));
    out.w_str(0, "on_activate", "stringz", str_shared(page.on_activate.c_str()));
    out.w_str(0, "on_deactivate", "stringz", str_shared(page.on_deactivate.c_str()));
    out.w_str(0, "on_confirm_close", "stringz", str_shared(page.on_confirm_close.c_str()));
    out.w_u8(0, "menu_type", "u8", page.menu_type);
    out.w_u32(0, "menu_flags", "u32", page.menu_flags);
    out.w_fp32(0, "fade_in_time", "fp32", page.fade_in_time);
    out.w_vec2f(0, "offset", "vec2f", {page.offset_x, page.offset_y});
    out.w_bool(0, "force_on_activate", "bool", page.force_on_activate);
    // The row count is announced before the rows exist. It comes from the same vector the loop
    // walks, so the number announced and the number written agree.
    auto rows = out.w_array(0, "controls", "rec_%04d", u32(page.controls.size()));
    for (const menu_control_record& control : page.controls) {
        u_archive& row = **rows->next();
        // Written here and not in write_menu_control, so that each row begins with the number that
        // tells how to read the rest.
        row.w_u32(0, "type", "u32", control.type);
        write_menu_control(row, control);
    }
}

// The lambda refers to `page` without copying it; that suffices because the finished bytes are
// what archive_bytes returns.
bytes menu_page_file(const menu_page_record& page, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) { write_menu_page(out, page); });
}

menu_page_record demo_menu_page()
{
    menu_page_record page;
    // The type is not set because a new record starts as 19, a group.
    menu_control_record group;
    group.name = "demo_group";
    group.position_x = 200;
    group.position_y = 100;
    group.size_x = 300;
    group.size_y = 200;
    group.interval = 32;
    // White with alpha 0x80, which is 128 of 255, about half transparent.
    group.background_color = 0x80FFFFFF;
    menu_control_record label;
    label.type = 1;
    label.name = "demo_label";
    label.position_x = 10;
    label.position_y = 20;
    // Must equal the group's `name` above, since the text is the one link between the two records.
    label.group_name = "demo_group";
    // The label stands before the group it names, so the page also holds a reference to a later
    // row. Both records are copied into the vector.
    page.controls = {label, group};
    return page;
}

} // namespace vfx
