#include "menu/menu_files_writer.h"

#include "core/archive/u_archive.h"
#include "graphics/texture_writers.h"
#include "game_data/hud_config_writer.h"
#include "level/level_writer.h"

namespace vfx {

namespace {

void write_item(u_archive& out, const char* name, const ui_item_record& item)
{
    if (u_archive_ptr section = out.do_w_section(0, name, "section"))
        write_ui_item_record(*section, item);
}

void write_scheme(u_archive& out, const menu_color_scheme_record& scheme)
{
    out.w_vec4i(0, "button_enabled", "vec4i", scheme.button_enabled);
    out.w_vec4i(0, "button_highlight", "vec4i", scheme.button_highlight);
    out.w_vec4i(0, "button_selected", "vec4i", scheme.button_selected);
    out.w_vec4i(0, "button_disabled", "vec4i", scheme.button_disabled);
    out.w_vec4i(0, "bind_label_color", "vec4i", scheme.bind_label_color);
    out.w_u8(0, "id", "u8", scheme.id);
}

menu_control_record control(u32 type, const char* name, s32 x, s32 y, s32 width, s32 height)
{
    menu_control_record made;
    made.type = type;
    made.name = name;
    made.position_x = x;
    made.position_y = y;
    made.size_x = width;
    made.size_y = height;
    return made;
}

menu_page_record page(const char* name, u8 type, u32 flags, std::vector<menu_control_record> controls)
{
    menu_page_record made;
    made.name = name;
    made.menu_type = type;
    made.menu_flags = flags;
    made.controls = std::move(controls);
    return made;
}

// A filled rectangle outlined in the menus' grey.
menu_control_record outlined_panel(const char* name, s32 x, s32 y, s32 width, s32 height, u32 colour)
{
    menu_control_record panel = control(menu_quad_frame_type, name, x, y, width, height);
    panel.center_color = colour;
    panel.lines_color = 0xFF96A0B4;
    panel.line_width = 1;
    panel.draw_lines = true;
    return panel;
}

menu_control_record pause_button(const char* name, const char* caption, u8 tab)
{
    menu_control_record button = control(menu_button_type, name, 0, 0, 240, 44);
    button.caption = caption;
    button.h_alignment = 2;
    button.v_alignment = 2;
    button.font_size = 30;
    button.tab_index = tab;
    button.layer = 2;
    button.group_name = "buttons";
    // Stacked by the group, one row of its interval each.
    button.flags = 0x40;
    return button;
}

// The pause page over the game: three buttons in a group that the page
// slides in from the left (menu_flags 0x2000 draws the slide), on a panel;
// "btn_leave" opens the confirmation "demo_pause_confirm", which dims the
// page to half while it asks. Both pause the game.
void add_demo_pause_pages(menus_record& menus)
{
    const menu_control_record panel = outlined_panel("pause_panel", 372, 260, 280, 220, demo_pause_panel_color);
    menu_control_record group = control(menu_group_type, "buttons", 392, 290, 240, 180);
    group.interval = 60;
    group.mover = true;
    group.layer = 1;
    menu_page_record pause = page("demo_pause", 0, 0x8000 | 0x2000, {
        panel,
        group,
        pause_button("btn_resume", "$menu_resume", 1),
        pause_button("btn_leave", "$menu_leave", 2),
        pause_button("btn_restart", "$menu_restart", 3),
    });
    pause.controls[2].on_click = "close_menu";
    pause.controls[3].on_click = "show_menu";
    pause.controls[3].on_click_args = "demo_pause_confirm";
    menu_control_record question = control(menu_hint_type, "question", 312, 300, 400, 60);
    question.caption = "$menu_leave_question";
    question.h_alignment = 2;
    question.v_alignment = 1;
    question.font_text_size = question.font_sym_size = question.font_symt_size = 26;
    question.line_spacing = 4;
    question.draw_frame = true;
    question.layer = 1;
    menu_control_record yes = control(menu_button_type, "btn_yes", 340, 380, 140, 40);
    menu_control_record no = control(menu_button_type, "btn_no", 544, 380, 140, 40);
    yes.caption = "$menu_yes";
    no.caption = "$menu_no";
    yes.context_action = 1;
    no.context_action = 2;
    no.on_click = "close_menu";
    for (menu_control_record* button : {&yes, &no}) {
        button->h_alignment = 2;
        button->v_alignment = 2;
        button->layer = 1;
    }
    no.tab_index = 1;
    yes.tab_index = 2;
    menus.pages.push_back(pause);
    menus.pages.push_back(page("demo_pause_confirm", 1, 0x8000, {question, yes, no}));
}

// The page "Options" of "default" opens over it, which it dims: its title
// and "btn_back", which closes it, on a panel of their own colour.
void add_demo_options_page(menus_record& menus)
{
    const menu_control_record panel = outlined_panel("options_panel", 352, 280, 320, 240, demo_options_panel_color);
    menu_control_record title = control(menu_local_label_type, "options_title", 372, 300, 280, 50);
    title.caption = "$menu_options";
    title.h_alignment = 2;
    title.font_text_size = 36;
    menu_control_record back = control(menu_button_type, "btn_back", 412, 440, 200, 40);
    back.caption = "$menu_back";
    back.h_alignment = 2;
    back.v_alignment = 2;
    back.font_size = 32;
    back.tab_index = 1;
    back.on_click = "close_menu";
    title.layer = back.layer = 1;
    menus.pages.push_back(page("demo_options", 0, 0x8000, {panel, title, back}));
}

} // namespace

void write_main_menu(u_archive& out, const main_menu_record& menu)
{
    if (u_archive_ptr section = out.do_w_section(0, "particles", "section")) {
        section->w_str(0, "name", "particles, str_shared", str_shared(menu.particles.c_str()));
        section->w_str(0, "select_button", "particles, str_shared", str_shared(menu.select_button.c_str()));
    }
    write_item(out, "line_segment", menu.line_segment);
    write_item(out, "fill_segment", menu.fill_segment);
    write_item(out, "list_box_nav_arrow", menu.list_box_nav_arrow);
    write_item(out, "wait_circle", menu.wait_circle);
    // The credits roll has no fields yet: its section is empty.
    (void)out.do_w_section(0, "credits", "section");
    out.w_str(0, "menu_track", "camera_track, str_shared", str_shared(menu.menu_track.c_str()));
    auto rows = out.w_array(0, "color_schemes", "rec_%04d", u32(menu.color_schemes.size()));
    for (const menu_color_scheme_record& scheme : menu.color_schemes)
        write_scheme(**rows->next(), scheme);
}

bytes main_menu_file(const main_menu_record& menu, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) { write_main_menu(out, menu); });
}

void write_menus(u_archive& out, const menus_record& menus)
{
    const u32 count = menus.page_count ? *menus.page_count : u32(menus.pages.size());
    auto rows = out.w_array(0, "menus", "rec_%04d", count);
    for (const menu_page_record& page : menus.pages)
        write_menu_page(**rows->next(), page);
}

bytes menus_file(const menus_record& menus, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) { write_menus(out, menus); });
}

main_menu_record demo_main_menu()
{
    main_menu_record menu;
    menu_color_scheme_record in_menu;
    in_menu.id = 1;
    in_menu.button_enabled = {235, 235, 225, 255};
    in_menu.button_highlight = {255, 240, 180, 255};
    in_menu.button_selected = {255, 210, 90, 255};
    menu_color_scheme_record in_game;
    in_game.id = 2;
    in_game.button_enabled = {200, 220, 255, 255};
    in_game.button_selected = {255, 210, 90, 255};
    menu.color_schemes = {in_menu, in_game};
    // Fills (a hint's backing) stretch the solid white of the HUD atlas's
    // magazine cell, a few texels in from its edge, tinted by their colour.
    menu.fill_segment.texture = demo_hud_atlas;
    menu.fill_segment.texture_rect = {hud_atlas_magazine.x + 4, hud_atlas_magazine.y + 4, hud_atlas_magazine.w - 8,
                                      hud_atlas_magazine.h - 8};
    return menu;
}

menus_record demo_menus()
{
    menus_record menus;
    // The title is a localized label, the lines that say how to play a
    // hint on a dark backing; the buttons take their colours from the
    // level's scheme and stand on an outlined panel (a filled rectangle of
    // a lower layer, drawn first).
    menu_page_record title = page("default", 0, 0, {
        control(menu_local_label_type, "title", 312, 160, 400, 60),
        control(menu_button_type, "btn_new_game", 412, 320, 200, 40),
        control(menu_button_type, "btn_options", 412, 380, 200, 40),
        control(menu_button_type, "btn_quit", 412, 440, 200, 40),
        control(menu_hint_type, "how_to_play", 192, 596, 640, 80),
    });
    title.controls[0].caption = "$menu_title";
    title.controls[0].h_alignment = 2;
    title.controls[0].font_text_size = 48;
    title.controls[0].font_text_color = demo_title_color;
    const char* button_captions[] = {"$menu_new_game", "$menu_options", "$menu_quit"};
    for (u32 i = 0; i < 3; ++i) {
        title.controls[1 + i].caption = button_captions[i];
        title.controls[1 + i].h_alignment = 2;
        title.controls[1 + i].v_alignment = 2;
        title.controls[1 + i].font_size = 32;
    }
    title.controls[1].command = "new_game";
    title.controls[3].command = "quit";
    // "New game" starts the demo level as a level of the game, over which
    // Escape opens this page again (over the menu level it opens nothing);
    // "Quit" ends the program.
    title.controls[1].on_click = "execute_console_cmd_handler";
    title.controls[1].on_click_args = std::string("new_game ") + demo_game_level_name;
    title.controls[3].on_click = "execute_console_cmd_handler";
    title.controls[3].on_click_args = "quit";
    // Down walks the buttons top to bottom; "Options" opens its page.
    for (u8 i = 0; i < 3; ++i)
        title.controls[1 + i].tab_index = u8(1 + i);
    title.controls[2].on_click = "show_menu";
    title.controls[2].on_click_args = "demo_options";
    menu_control_record& how_to_play = title.controls[4];
    how_to_play.caption = "$menu_press_escape";
    how_to_play.h_alignment = 2;
    // The layout's middle (its vertical modes exchange 1 and 2).
    how_to_play.v_alignment = 1;
    how_to_play.font_text_size = 24;
    how_to_play.font_sym_size = 24;
    how_to_play.font_symt_size = 24;
    how_to_play.line_spacing = 4;
    how_to_play.draw_frame = true;
    menu_control_record panel = control(menu_quad_frame_type, "button_panel", 372, 300, 280, 200);
    panel.center_color = 0xFF181C28;
    panel.lines_color = 0xFF96A0B4;
    panel.line_width = 1;
    panel.draw_lines = true;
    for (menu_control_record& above : title.controls)
        above.layer = 1;
    title.controls.push_back(panel);
    menus.pages = {
        title,
        page("message_menu", 1, 0x8000 | 0x8, {
            control(menu_hint_type, "message", 262, 300, 500, 100),
            control(menu_button_type, "btn_ok", 300, 420, 120, 40),
            control(menu_button_type, "btn_cancel", 604, 420, 120, 40),
            control(menu_button_type, "btn_yes", 300, 420, 120, 40),
            control(menu_button_type, "btn_no", 604, 420, 120, 40),
        }),
        page("ui_popup", 1, 0x8000 | 0x8, {control(menu_hint_type, "message", 312, 600, 400, 60)}),
        page("ui_popup_big", 1, 0x8000 | 0x8, {control(menu_hint_type, "message", 212, 500, 600, 160)}),
        page("ui_nickname", 1, 0x8000 | 0x8, {
            control(menu_group_type, "group", 0, 700, 1024, 40),
            control(menu_label_type, "nickname", 20, 10, 400, 30),
        }),
    };
    const char* box_captions[] = {"$menu_ok", "$menu_cancel", "$menu_yes", "$menu_no"};
    for (u32 i = 0; i < 4; ++i) {
        menus.pages[1].controls[1 + i].caption = box_captions[i];
        menus.pages[1].controls[1 + i].h_alignment = 2;
        menus.pages[1].controls[1 + i].v_alignment = 2;
    }
    // The message texts: centred on a dark backing.
    for (menu_page_record& box : menus.pages)
        for (menu_control_record& control : box.controls)
            if (control.type == menu_hint_type) {
                control.h_alignment = 2;
                control.v_alignment = 1;
                control.font_text_size = control.font_sym_size = control.font_symt_size = 26;
                control.line_spacing = 4;
                control.draw_frame = true;
            }
    menus.pages.back().controls[1].group_name = "group";
    add_demo_pause_pages(menus);
    add_demo_options_page(menus);
    return menus;
}

} // namespace vfx
