#pragma once
// Writers of the game's configuration tables, chunks of "content\config.bin"
// (tests and the demo content put them there with chunk_file under
// config_chunk_id("content\\scripts\\<file>.bin")):
//
//   type_table         an array of "rec_%04d" records named after the table,
//                      each written by the caller's record writer
//   write_user_data    the id-and-name head of most type-table records
//   user_data_table    a table of bare id-and-name records
//   write_key_bind, write_popup_bind
//                      one binding record of a control preset list
//   write_control_presets
//                      the five arrays of the control presets
//   write_ui_item_record (menu/ui_item_writer.h)
//                      one interface item (the record an item section holds)
//   gamedata_table     "gamedata": the section "presets.controls_defaults",
//                      then the four interface-item sections
//   joystick_delay_table
//                      "joystick_delay": the menus' pad repeat delay
//
// Options 0 gives the plain form the content uses; archive_def::debug_info
// adds the field tags.

#include <functional>
#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "core/math/vector.h"
#include "menu/ui_item_writer.h"

namespace vfx {

// Calls write_record(record archive, index) for each of `count` records.
bytes type_table(const std::string& table, u32 count, const std::function<void(u_archive&, u32)>& write_record,
                 u8 options = 0);

struct user_data_record {
    std::string name;
    u32 id;
};

// "name" (stringz), then "id" (u32).
void write_user_data(u_archive& out, const user_data_record& record);
bytes user_data_table(const std::string& table, const std::vector<user_data_record>& records, u8 options = 0);

struct key_bind_record {
    std::string key;
    std::string action;
};

struct popup_bind_record {
    std::string key_in;
    std::string action_in;
    std::string key_out;
    std::string action_out;
    u8 align = 0;
    u8 base = 0;
};

void write_key_bind(u_archive& out, const key_bind_record& record);
void write_popup_bind(u_archive& out, const popup_bind_record& record);

struct control_presets_record {
    std::vector<key_bind_record> menu_pc;
    std::vector<key_bind_record> menu_xbox;
    std::vector<key_bind_record> keyboard_defaults;
    std::vector<std::vector<key_bind_record>> gamepad;
    std::vector<std::vector<popup_bind_record>> popup;
};

// "menu_pc_preset", "menu_xbox_preset", "keyboard_defaults", then
// "gamepad_presets" and "popup_presets", whose elements hold the array
// "preset".
void write_control_presets(u_archive& out, const control_presets_record& presets);


// The sections of "gamedata" that follow the presets, in file order.
inline constexpr const char* gamedata_ui_sections[] = {"ui.ui_disk_reading", "ui.ui_disk_writing",
                                                       "ui.ui_disk_bg_icon", "ui.ui_disable_save"};

// "gamedata": the presets in the section "presets.controls_defaults", then
// one section per gamedata_ui_sections entry, filled by write_ui_item (the
// section's archive and its name; the sections stay empty without it).
bytes gamedata_table(const control_presets_record& presets,
                     const std::function<void(u_archive&, const char*)>& write_ui_item = nullptr, u8 options = 0);

// The demo's presets: keyboard defaults, two gamepad presets, a pop-up
// preset and the two menu sets.
control_presets_record demo_control_presets();
// The demo's game data: its presets and, in each interface-item section, a
// 64 x 64 icon in the lower right corner named after the section.
bytes demo_gamedata_table();

// "joystick_delay": one u32 "joystick_delay", in milliseconds.
bytes joystick_delay_table(u32 delay, u8 options = 0);

} // namespace vfx
