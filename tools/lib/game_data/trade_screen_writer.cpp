#include "game_data/trade_screen_writer.h"

#include <algorithm>

#include "core/archive/u_archive.h"
#include "graphics/texture_writers.h"

namespace vfx {

const char* const trade_label_names[11] = {
    "exit_label",   "select_label", "change_label",    "change_label_c",  "uninstall_label", "install_label",
    "buy_label",    "buy_label_c",  "sell_label",      "info_show_label", "info_hide_label",
};

namespace {

constexpr const char* caption_keys[7] = {"optics_caption", "barrel_caption",    "base_caption",     "ammo_caption",
                                         "misc_caption",   "installed_caption", "undefined_caption"};
constexpr const char* corner_names[5] = {"corner_enabled", "corner_disabled", "corner_dlc", "corner_new",
                                         "corner_new_selected"};
constexpr const char* corner_color_keys[8] = {"corner_enabled_a_color",  "corner_enabled_i_color",
                                              "corner_disabled_a_color", "corner_disabled_i_color",
                                              "corner_dlc_a_color",      "corner_dlc_i_color",
                                              "corner_new_a_color",      "corner_new_i_color"};

_vec4<s32> components(u32 c)
{
    return {s32((c >> 16) & 0xFF), s32((c >> 8) & 0xFF), s32(c & 0xFF), s32(c >> 24)};
}

void item_section(u_archive& out, const char* name, const ui_item_record& item)
{
    if (u_archive_ptr section = out.do_w_section(0, name, "section"))
        write_ui_item_record(*section, item);
}

void control_section(u_archive& out, const char* name, const menu_control_record& control)
{
    if (u_archive_ptr section = out.do_w_section(0, name, "section"))
        write_menu_control(*section, control);
}

void tagged(u_archive& out, const char* key, const char* type, const std::string& value)
{
    out.w_debug_info_impl(0, key, type);
    out.w_str(0, key, "stringz", str_shared(value.c_str()));
}

ui_item_record atlas(const hud_atlas_cell& cell, _vec4<s32> window, u32 colour)
{
    ui_item_record r;
    r.texture = "ui\\ui_inventory_2";
    r.texture_rect = {cell.x + 1, cell.y + 1, cell.w - 2, cell.h - 2};
    r.window_rect = window;
    r.color = colour;
    return r;
}

} // namespace

menu_control_record screen_control(u32 type)
{
    menu_control_record control;
    control.type = type;
    control.page_member = false;
    return control;
}

void write_trade_base(u_archive& out, const trade_base_record& r)
{
    write_ui_item_record(out, r.cursor);
    item_section(out, "magazine", r.magazine);
    item_section(out, "lmagazine", r.lmagazine);
    if (u_archive_ptr s = out.do_w_section(0, "wpn_desc", "section")) {
        s->w_fp32(0, "wpn_desc_fs", "fp32", r.desc_font_size);
        s->w_vec4i(0, "wpn_desc_fc", "vec4i", components(r.desc_font_color));
        s->w_vec4f(0, "wpn_desc_fa", "vec4f", r.desc_text_area);
        item_section(*s, "background", r.desc_background);
        s->w_vec4f(0, "bars_area", "vec4f", r.bars_area);
        s->w_vec4f(0, "back_frame_area", "vec4f", r.back_frame_area);
        s->w_vec4f(0, "back_frame_area_name", "vec4f", r.back_frame_area_name);
        item_section(*s, "glow", r.desc_glow);
    }
    for (u32 i = 0; i < 11; ++i)
        if (std::find(r.left_out.begin(), r.left_out.end(), trade_label_names[i]) == r.left_out.end())
            control_section(out, trade_label_names[i], r.labels[i]);
    out.w_str(0, "common_font", "stringz", str_shared(r.common_font.c_str()));
    out.w_fp32(0, "labels_indent", "fp32", r.labels_indent);
    for (u32 i = 0; i < 7; ++i)
        tagged(out, caption_keys[i], "choose", r.captions[i]);
    if (u_archive_ptr s = out.do_w_section(0, "player_ammo", "section")) {
        item_section(*s, "background", r.plate);
        item_section(*s, "ammo_icon", r.currency_icon);
        s->w_vec2f(0, "position", "vec2f", r.plate_position);
        s->w_vec2f(0, "size", "vec2f", r.plate_size);
        control_section(*s, "ammo_value", r.amount);
        item_section(*s, "glow", r.plate_glow);
    }
    out.w_str(0, "text_locator", "stringz", str_shared(r.text_locator.c_str()));
    out.w_fp32(0, "price_text_size", "fp32", r.price_text_size);
    out.w_vec4i(0, "price_text_color", "vec4i", components(r.price_text_color));
    tagged(out, "track", "camera_track, str_shared", r.track);
    for (u32 i = 0; i < 5; ++i)
        item_section(out, corner_names[i], r.corners[i]);
    for (u32 i = 0; i < 8; ++i)
        out.w_vec4i(0, corner_color_keys[i], "vec4i", components(r.corner_colors[i]));
    tagged(out, "disable_color_anim", "ref_coloranim", r.disable_color_anim);
    out.w_vec4i(0, "disabled_color", "vec4i", r.raw_disabled ? r.raw_disabled_color : components(r.disabled_color));
    out.w_u32(0, "disable_blink_time", "u32", r.disable_blink_time);
}

void write_trade_dialog(u_archive& out, const trade_dialog_record& r)
{
    control_section(out, "confirm_button", r.confirm_button);
    control_section(out, "cancel_button", r.cancel_button);
    control_section(out, "caption1", r.caption1);
    item_section(out, "background", r.background);
    out.w_str(0, "format_string", "stringz", str_shared(r.format_string.c_str()));
    out.w_str(0, "trade_in", "stringz", str_shared(r.trade_in.c_str()));
    out.w_str(0, "trade_in_plus", "stringz", str_shared(r.trade_in_plus.c_str()));
    out.w_u8(0, "flags", "u8", r.flags);
}

trade_base_record demo_trade_base()
{
    trade_base_record r;
    r.cursor = atlas(hud_atlas_cursor, {0, 0, 16, 16}, 0xFFFFFFFF);
    for (menu_control_record& label : r.labels) {
        label.type = menu_local_label_type;
        label.size_x = 300;
        label.size_y = 30;
        label.font_text_size = 26;
    }
    // The exit hint at the bottom left.
    r.labels[0].name = "exit_label";
    r.labels[0].caption = "trade_exit";
    r.labels[0].position_x = 40;
    r.labels[0].position_y = 700;
    r.labels[0].font_text_color = 0xFFE0E0E0;
    // The money plate at the top right, its amount below the currency icon.
    r.plate = atlas(hud_atlas_frame, {0, 0, 0, 0}, 0xFFFFFFFF);
    r.currency_icon = atlas(hud_atlas_ammo_b, {0, 0, 24, 48}, 0xFFFFD040);
    r.plate_glow = atlas(hud_atlas_glow, {0, 0, 0, 0}, 0x80FFD040);
    r.plate_position = {900, 40};
    r.plate_size = {160, 80};
    r.amount.type = menu_label_type;
    r.amount.name = "ammo_value";
    r.amount.font_size = 40;
    r.amount.font_color = 0xFFFFFFFF;
    r.amount.size_x = 160;
    r.amount.size_y = 40;
    r.text_locator = "price";
    r.price_text_size = 48;
    r.price_text_color = 0xFFFFD040;
    r.disabled_color = 0xFFFF4040;
    r.disable_blink_time = 800;
    return r;
}

} // namespace vfx
