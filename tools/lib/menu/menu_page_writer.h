#pragma once
// Writers of menu page records (the page's fields, then its array
// "controls" of records that begin with the u32 "type"), for tests, fuzz
// seeds and the demo content:
//
//   menu_page_file      one page record as a root archive of the options
//   menu_control_record a control's fields: the base's record, then the
//                       kind's own for the kinds the engine makes (groups:
//                       "particles_select" to "draw_enumeration";
//                       localized labels: the font set and "caption";
//                       fading labels: those and "accrue", "ttl", "falloff";
//                       buttons: the label's "font_color", "font_name",
//                       "font_size", "caption", then "sound",
//                       "dialog_result", "draw_shortcut", the font set's
//                       colours and sizes, "background_flags", "on_click",
//                       "on_click_args", "context_action"; hints:
//                       "caption", "font_name", the label's "font_color",
//                       the font set's symbol colours, its three sizes as
//                       "font_size", "font_sym_size", "font_symt_size",
//                       "line_spacing", "draw_frame"; icons: "texture",
//                       "shader", "technics", "tex_rect", "color",
//                       "scale", "force_ready", "icon_scale",
//                       "rotate_speed", "flip_tc", "rotate",
//                       "fading_speed", "faded_color"; filled
//                       rectangles: "lines_color", "center_color",
//                       "line_width", "draw_lines")
//
// Damaged variants: a control of any type number (a kind the engine does
// not make, 17, 18) is written with the base's fields only; a control can
// name any group (itself, none, a control that is not a group); a file cut
// short is the caller's (resize the bytes).

#include <string>
#include <vector>

#include "core/types.h"
#include "formats/content_writers.h"
#include "menu/ui_item_writer.h"

namespace vfx {

// Type numbers of the kinds the writers name.
inline constexpr u32 menu_label_type = 1;
inline constexpr u32 menu_bind_label_type = 2;
inline constexpr u32 menu_button_type = 3;
inline constexpr u32 menu_icon_type = 7;
inline constexpr u32 menu_hint_type = 9;
inline constexpr u32 menu_quad_frame_type = 22;
inline constexpr u32 menu_group_type = 19;
inline constexpr u32 menu_local_label_type = 29;
inline constexpr u32 menu_faded_label_type = 30;

struct menu_control_record {
    u32 type = 19;
    std::string name;
    u8 tab_index = 255;
    bool visible = true;
    u32 flags = 0;
    s32 position_x = 0, position_y = 0;
    s32 size_x = 0, size_y = 0;
    u8 layer = 0;
    u8 h_alignment = 0, v_alignment = 0;
    u32 style = 0;
    std::string command;
    s32 level_menu_event = 0;
    u8 color_scheme = 3;
    u8 align_screen = 0;
    // Written for every control of a page that is not a group; controls
    // outside a page (the HUD's screens: page_member false) have none.
    std::string group_name;
    bool page_member = true;
    // A group's own fields (the marker colours are written white, the
    // flags nothing reads false).
    bool mover = false;
    bool auto_layout = true;
    s32 rotation = 0;
    float mover_speed = 0, mover_start = 0;
    float interval = 0;
    u32 background_color = 0;
    bool draw_enumeration = false;
    // A localized or fading label's: the font set, the caption (a string
    // table key), and a fading label's phases in seconds.
    float font_text_size = 30, font_sym_size = 30, font_symt_size = 30;
    u32 font_text_color = 0xFFFFFFFF, font_sym_color = 0xFFFFFFFF, font_symt_color = 0xFFFFFFFF;
    std::string caption;
    float accrue = 0, ttl = 0, falloff = 0;
    // A label's (plain, bind or a button's): its colour, font and height in
    // lines of a 768-line screen; a bind label's option; and a button's own
    // fields (the font set above is its shortcut's).
    u32 font_color = 0xFFFFFFFF;
    std::string font_name = "regular";
    u16 font_size = 30;
    std::string bind;
    std::string sound;
    u32 dialog_result = 0;
    bool draw_shortcut = false;
    u8 background_flags = 0;
    std::string on_click, on_click_args;
    u32 context_action = 0;
    // A hint's own.
    u8 line_spacing = 0;
    bool draw_frame = false;
    // An icon's look (its window rectangle and alignments are the
    // control's and not written) and its fade.
    ui_item_record icon;
    float fading_speed = 0;
    u32 faded_color = 0;
    // A filled rectangle's (0xAARRGGBB, written as "vec4i").
    u32 lines_color = 0, center_color = 0;
    float line_width = 0;
    bool draw_lines = false;
};

struct menu_page_record {
    std::string name = "demo_page";
    std::string on_activate, on_deactivate, on_confirm_close;
    u8 menu_type = 0;
    u32 menu_flags = 0x8000;
    float fade_in_time = 0;
    float offset_x = 0, offset_y = 0;
    bool force_on_activate = false;
    std::vector<menu_control_record> controls;
};

// Writes one control record's fields (after its "type") into `out`.
void write_menu_control(u_archive& out, const menu_control_record& control);
void write_menu_page(u_archive& out, const menu_page_record& page);
bytes menu_page_file(const menu_page_record& page, u8 options);

// A page of every kind the engine makes: a group and a control of a kind
// it does not make yet inside it, around (200, 100).
menu_page_record demo_menu_page();

} // namespace vfx
