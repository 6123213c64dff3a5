#pragma once
// Writers of the menu manager's two files, for tests, fuzz seeds and the
// demo content:
//
//   main_menu_file   the description ("mainmenu"): "particles" (name,
//                    select_button), the items "line_segment",
//                    "fill_segment", "list_box_nav_arrow", "wait_circle",
//                    "credits", "menu_track", the array "color_schemes"
//                    (vec4i colours as written: components may exceed 255)
//   menus_file       the pages ("menus"): the array "menus" of page records
//                    (menu_page_writer.h)
//
// Damaged variants: a file cut short is the caller's (resize the bytes);
// a page may carry any number of controls; `page_count` can claim more
// records than are written.

#include <optional>
#include <string>
#include <vector>

#include "core/math/vector.h"
#include "formats/table_writers.h"
#include "menu/menu_page_writer.h"

namespace vfx {

struct menu_color_scheme_record {
    _vec4<s32> button_enabled{255, 255, 255, 255};
    _vec4<s32> button_highlight{255, 255, 255, 255};
    _vec4<s32> button_selected{255, 255, 255, 255};
    _vec4<s32> button_disabled{128, 128, 128, 255};
    _vec4<s32> bind_label_color{255, 255, 255, 255};
    u8 id = 0;
};

struct main_menu_record {
    std::string particles = "menu_particles";
    std::string select_button = "menu_select";
    ui_item_record line_segment, fill_segment, list_box_nav_arrow, wait_circle;
    std::string menu_track;
    std::vector<menu_color_scheme_record> color_schemes;
};

struct menus_record {
    std::vector<menu_page_record> pages;
    // The count written before the records (none: the number of pages).
    std::optional<u32> page_count;
};

void write_main_menu(u_archive& out, const main_menu_record& menu);
bytes main_menu_file(const main_menu_record& menu, u8 options);
void write_menus(u_archive& out, const menus_record& menus);
bytes menus_file(const menus_record& menus, u8 options);

// The demo's files: schemes 1 (the menu level) and 2 (other levels); the
// pages "default" (a title and the buttons "New game", "Options", "Quit"),
// "message_menu" (with "message", "btn_ok", "btn_cancel", "btn_yes",
// "btn_no"), "ui_popup" and "ui_popup_big" (with "message") and
// "ui_nickname" (with "group" and "nickname"), and the pause page
// "demo_pause" (the group "buttons" of "btn_resume", "btn_leave" and
// "btn_restart" on the panel "pause_panel") with its confirmation
// "demo_pause_confirm" ("question", "btn_yes", "btn_no"), which "btn_leave"
// opens; and "demo_options" ("options_title", "btn_back" on the panel
// "options_panel"), which the button "Options" of "default" opens.
main_menu_record demo_main_menu();
// The colour of the demo's title (0xAARRGGBB), which the pictures of the
// main menu look for.
inline constexpr u32 demo_title_color = 0xFFE6C878;
// The pause page's panel (0xAARRGGBB).
inline constexpr u32 demo_pause_panel_color = 0xFF20304A;
// The options page's panel (0xAARRGGBB).
inline constexpr u32 demo_options_panel_color = 0xFF3A2448;
menus_record demo_menus();

} // namespace vfx
