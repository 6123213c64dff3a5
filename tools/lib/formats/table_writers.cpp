/*
 * Serializes control bindings, interface items and simple id tables into archive bytes, and
 * supplies demo values for the first two. The table functions open an archive through
 * archive_bytes and fill it in a lambda, while the smaller writers append fields to an archive
 * they are handed, so they can be nested inside arrays and sections. Nothing is kept between
 * calls. The order of the write calls is the file layout: the plain form has no field tags to find
 * a value by, so moving a call changes the format.
 */
#include "formats/table_writers.h"

#include "core/archive/u_archive.h"
#include "core/strings/str_shared.h"

namespace vfx {

namespace {

// The number is padded to at least four digits: 7 gives "rec_0007", 12345 gives "rec_12345".
constexpr const char* record_format = "rec_%04d";

// The text is passed as a C string, so anything after an embedded null byte is not written.
void write_text(u_archive& out, const char* name, const std::string& text)
{
    out.w_str(0, name, "stringz", str_shared(text.c_str()));
}

// The count goes to w_array before any record is written, so next() has to be called exactly once
// per element. An empty vector makes an array of 0 records.
template <class Record, class Write>
void write_list(u_archive& out, const char* name, const std::vector<Record>& records, Write write)
{
    auto rows = out.w_array(0, name, record_format, u32(records.size()));
    for (const Record& record : records)
        write(**rows->next(), record);
}

// Adds one level around write_list: each outer record holds a single array, "preset". The demo's
// gamepad presets become two outer records with five binds in each.
template <class Record, class Write>
void write_preset_list(u_archive& out, const char* name, const std::vector<std::vector<Record>>& presets, Write write)
{
    auto rows = out.w_array(0, name, record_format, u32(presets.size()));
    for (const std::vector<Record>& preset : presets)
        write_list(**rows->next(), "preset", preset, write);
}

} // namespace

// The callback gets an index, not a record, so the caller keeps its data in any shape it likes. It
// must hold a callable when count is above 0, as calling an empty std::function throws.
bytes type_table(const std::string& table, u32 count, const std::function<void(u_archive&, u32)>& write_record,
                 u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        auto rows = out.w_array(0, table.c_str(), record_format, count);
        for (u32 i = 0; i < count; ++i)
            write_record(**rows->next(), i);
    });
}

void write_user_data(u_archive& out, const user_data_record& record)
{
    write_text(out, "name", record.name);
    out.w_u32(0, "id", "u32", record.id);
}

bytes user_data_table(const std::string& table, const std::vector<user_data_record>& records, u8 options)
{
    return type_table(
        table, u32(records.size()), [&](u_archive& out, u32 i) { write_user_data(out, records[i]); }, options);
}

void write_key_bind(u_archive& out, const key_bind_record& record)
{
    write_text(out, "key", record.key);
    write_text(out, "action", record.action);
}

void write_popup_bind(u_archive& out, const popup_bind_record& record)
{
    write_text(out, "key_in", record.key_in);
    write_text(out, "action_in", record.action_in);
    write_text(out, "key_out", record.key_out);
    write_text(out, "action_out", record.action_out);
    out.w_u8(0, "align", "u8", record.align);
    out.w_u8(0, "base", "u8", record.base);
}

void write_control_presets(u_archive& out, const control_presets_record& presets)
{
    write_list(out, "menu_pc_preset", presets.menu_pc, write_key_bind);
    write_list(out, "menu_xbox_preset", presets.menu_xbox, write_key_bind);
    write_list(out, "keyboard_defaults", presets.keyboard_defaults, write_key_bind);
    write_preset_list(out, "gamepad_presets", presets.gamepad, write_key_bind);
    write_preset_list(out, "popup_presets", presets.popup, write_popup_bind);
}

bytes gamedata_table(const control_presets_record& presets,
                     const std::function<void(u_archive&, const char*)>& write_ui_item, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        // The section returned here is a temporary that lives until the end of the statement,
        // which covers the whole write_control_presets call.
        write_control_presets(*out.do_w_section(0, "presets.controls_defaults", "section"), presets);
        for (const char* name : gamedata_ui_sections) {
            auto section = out.do_w_section(0, name, "section");
            // The section is opened before this test, so all four exist in the output even without
            // a callback.
            if (write_ui_item)
                write_ui_item(*section, name);
        }
    });
}

control_presets_record demo_control_presets()
{
    control_presets_record presets;
    presets.menu_pc = {{"kRETURN", "use"}, {"kESCAPE", "pause"}};
    presets.menu_xbox = {{"x_a", "use"}, {"x_start", "pause"}};
    // The weapon keys choose the slots (1 the secondary weapon, 2 the
    // first primary, 3 the second, Q the next one); the devices and the
    // one-shots have a key each.
    presets.keyboard_defaults = {{"kW", "forward"}, {"kS", "back"},         {"kA", "lstrafe"},
                                 {"kD", "rstrafe"}, {"kSPACE", "jump"},     {"kC", "crouch"},
                                 {"kE", "use"},     {"kR", "wpn_reload"},   {"mouse0", "wpn_fire"},
                                 {"mouse1", "wpn_aim"}, {"k1", "wpn_2"},    {"k2", "wpn_3"},
                                 {"k3", "special"}, {"kQ", "inventory"},    {"kG", "gasmask"},
                                 {"kN", "nightvision"}, {"kH", "medkit"},   {"kT", "wpn_dynamite"}};
    presets.gamepad = {
        {{"x_a", "jump"}, {"x_b", "crouch"}, {"x_x", "wpn_reload"}, {"x_right_trigger", "wpn_fire"},
         {"x_left_trigger", "wpn_aim"}},
        {{"x_a", "jump"}, {"x_right_thumb", "crouch"}, {"x_x", "use"}, {"x_right_shoulder", "wpn_fire"},
         {"x_left_shoulder", "wpn_aim"}},
    };
    // One preset of eight binds, in the order key_in, action_in, key_out, action_out, align, base.
    // An empty action_in is still written, as an empty string.
    presets.popup = {{{"x_dpad_up", "popup_weapons", "x_dpad_up", "wpn_1", 0, 0},
                      {"x_dpad_down", "popup_weapons", "x_dpad_down", "wpn_2", 1, 0},
                      // The gamepad device menu's devices: the face buttons
                      // and the left stick.
                      {"x_a", "", "x_a", "medkit", 3, 1},
                      {"x_b", "", "x_b", "gasmask", 1, 1},
                      {"x_x", "", "x_x", "filter", 0, 1},
                      {"pad_left", "", "x_dpad_left", "nightvision", 0, 0},
                      {"pad_right", "", "x_dpad_right", "charger", 1, 0},
                      {"x_y", "", "x_y", "wpn_next", 2, 1}}};
    return presets;
}

bytes demo_gamedata_table()
{
    return gamedata_table(demo_control_presets(), [](u_archive& out, const char* section) {
        ui_item_record icon;
        icon.texture = std::string("ui\\") + (section + 3);
        icon.texture_rect = {0, 0, 64, 64};
        icon.window_rect = {944, 688, 64, 64};
        icon.force_ready = true;
        write_ui_item_record(out, icon);
    });
}

// The value sits directly in the archive, with no array or section around it.
bytes joystick_delay_table(u32 delay, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) { out.w_u32(0, "joystick_delay", "u32", delay); });
}

} // namespace vfx
