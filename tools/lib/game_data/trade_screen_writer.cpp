/*
 * Turns plain layout records into archive keys and sections, and builds filled sample records to
 * feed those writers. A writer puts its keys at the level of the archive it is given; the caller
 * opens the named section around it, which lets one bar or dialog writer serve many sections.
 * Composite writers put the shared record first and then add their own keys at the same level.
 * Packed colours pass through one unpacking helper on their way to a vec4i, and the name tables
 * are matched to record arrays by index alone. The demo builders compose the same way, larger
 * records calling the builders of smaller ones.
 */
#include "game_data/trade_screen_writer.h"

#include <algorithm>
#include <utility>

#include "core/archive/u_archive.h"
#include "graphics/texture_writers.h"
#include "level/camera_track_writer.h"

namespace vfx {

// Entry i names the section for labels[i] of the base record, so reordering one without the other
// puts labels under wrong names. demo_trade_base also relies on fixed positions: 0, 1, 2 and 6 are
// the exit, select, change and buy labels. A namespace-scope const is internal to its source unit
// by default; the extern declaration in the header is what makes this table visible elsewhere.
const char* const trade_label_names[11] = {
    "exit_label",   "select_label", "change_label",    "change_label_c",  "uninstall_label", "install_label",
    "buy_label",    "buy_label_c",  "sell_label",      "info_show_label", "info_hide_label",
};

namespace {

// Matched by index with captions[7]: captions[3], for example, is written as "ammo_caption".
constexpr const char* caption_keys[7] = {"optics_caption", "barrel_caption",    "base_caption",     "ammo_caption",
                                         "misc_caption",   "installed_caption", "undefined_caption"};
// Matched by index with corners[5].
constexpr const char* corner_names[5] = {"corner_enabled", "corner_disabled", "corner_dlc", "corner_new",
                                         "corner_new_selected"};
// Two colours per corner, "a" before "i", so corner n uses entries 2n and 2n + 1: "corner_dlc" is
// corner 2 and has colours 4 and 5. The fifth corner, "corner_new_selected", has no pair here,
// which is why there are eight keys and not ten.
constexpr const char* corner_color_keys[8] = {"corner_enabled_a_color",  "corner_enabled_i_color",
                                              "corner_disabled_a_color", "corner_disabled_i_color",
                                              "corner_dlc_a_color",      "corner_dlc_i_color",
                                              "corner_new_a_color",      "corner_new_i_color"};

// Moves alpha from the top byte to the last component. 0xFFFFD040 gives {255, 208, 64, 255}, and
// 0x80FFD040 differs only in its last component, 128. The final shift needs no mask because an
// unsigned 32-bit value shifted right by 24 leaves just eight bits.
_vec4<s32> components(u32 c)
{
    return {s32((c >> 16) & 0xFF), s32((c >> 8) & 0xFF), s32(c & 0xFF), s32(c >> 24)};
}

// If no section is handed back, the item is skipped silently. The handle lives only for the if
// statement, so it is released before the caller writes its next key.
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

// Writes a type tag and then the string under the same key; both calls must use the same key for
// the tag to belong to the value. The string goes through c_str(), so anything after an embedded
// null character is lost.
void tagged(u_archive& out, const char* key, const char* type, const std::string& value)
{
    out.w_debug_info_impl(0, key, type);
    out.w_str(0, key, "stringz", str_shared(value.c_str()));
}

// Builds an item from one atlas cell, inset by a pixel on each side so that filtering at the
// rectangle's edge does not pick up the neighbouring cell. A cell at x 64 with width 32 becomes x
// 65 with width 30, covering pixels 65 to 94. A cell therefore has to be more than 2 pixels wide
// and high to leave anything to draw.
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

// The header's default member initialisers call this, so each control in a fresh record already
// has its type and is marked as outside a page. The other fields keep the defaults of
// menu_control_record.
menu_control_record screen_control(u32 type)
{
    menu_control_record control;
    control.type = type;
    control.page_member = false;
    return control;
}

// Opens no section for the record itself, so a caller such as write_bullet_exchange can add its
// own keys beside these. The calls follow the reading order given in the header; a new key has to
// be placed with that order in mind.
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
    // A label named in left_out gets no section at all, not an empty one. The names are compared
    // by content and must match exactly. Skipping does not shift the others: with "select_label"
    // left out, labels[2] is still written as "change_label".
    for (u32 i = 0; i < 11; ++i)
        if (std::find(r.left_out.begin(), r.left_out.end(), trade_label_names[i]) == r.left_out.end())
            control_section(out, trade_label_names[i], r.labels[i]);
    out.w_str(0, "common_font", "stringz", str_shared(r.common_font.c_str()));
    out.w_fp32(0, "labels_indent", "fp32", r.labels_indent);
    for (u32 i = 0; i < 7; ++i)
        tagged(out, caption_keys[i], "choose", r.captions[i]);
    // Several section names here differ from the fields: plate becomes "background", currency_icon
    // becomes "ammo_icon" and amount becomes "ammo_value". "background" and "glow" are also used
    // inside "wpn_desc"; the enclosing sections keep them apart.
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
    // The comma is inside the literal, so this is one type tag and not two arguments.
    tagged(out, "track", "camera_track, str_shared", r.track);
    for (u32 i = 0; i < 5; ++i)
        item_section(out, corner_names[i], r.corners[i]);
    for (u32 i = 0; i < 8; ++i)
        out.w_vec4i(0, corner_color_keys[i], "vec4i", components(r.corner_colors[i]));
    tagged(out, "disable_color_anim", "ref_coloranim", r.disable_color_anim);
    // A packed colour can only yield components from 0 to 255, so values such as -1 or 300 have to
    // come through raw_disabled_color. When raw_disabled is set, disabled_color is ignored.
    out.w_vec4i(0, "disabled_color", "vec4i", r.raw_disabled ? r.raw_disabled_color : components(r.disabled_color));
    out.w_u32(0, "disable_blink_time", "u32", r.disable_blink_time);
}

// Every key is written whatever its value. The demo questions leave trade_in and trade_in_plus
// unset, and those still appear as empty strings.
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

void write_context_menu(u_archive& out, const context_menu_record& r)
{
    // The order must stay that of the record's colors array: entries 0 and 1 colour the back, 2
    // and 3 the text, with the active one first in each pair.
    static constexpr const char* color_keys[4] = {"back_act_color", "back_inact_color", "text_act_color",
                                                  "text_inact_color"};
    out.w_str(0, "font_name", "stringz", str_shared(r.font_name.c_str()));
    for (u32 i = 0; i < 4; ++i)
        out.w_vec4i(0, color_keys[i], "vec4i", components(r.colors[i]));
    out.w_fp32(0, "font_size", "fp32", r.font_size);
    out.w_vec2f(0, "item_size", "vec2f", r.item_size);
    out.w_bool(0, "menu_direction", "bool", r.menu_direction);
    item_section(out, "background", r.background);
    item_section(out, "act_background", r.act_background);
    out.w_vec2f(0, "big_glow_scale", "vec2f", r.big_glow_scale);
    out.w_vec2f(0, "small_glow_scale", "vec2f", r.small_glow_scale);
    item_section(out, "glow", r.glow);
    item_section(out, "item_picture_new", r.item_picture_new);
    // The element count is given before any element is written, so the loop has to take exactly
    // one record per item; skipping an entry inside the loop would break the match. Records are
    // named by the pattern, with the number padded to four digits.
    auto records = out.w_array(0, "items", "rec_%04d", u32(r.items.size()));
    for (const context_menu_entry_record& entry : r.items) {
        u_archive& record = **records->next();
        // The index comes from the entry and not from its place in the array. A menu with its
        // first entry removed still writes 1 for what is now the first record.
        record.w_u8(0, "index", "u8", entry.index);
        record.w_str(0, "text", "stringz", str_shared(entry.text.c_str()));
        record.w_str(0, "key", "stringz", str_shared(entry.key.c_str()));
    }
}

// Writes into the current level; write_trade_bar supplies the "base_slot_data" section around it.
void write_trade_slot(u_archive& out, const trade_slot_record& r)
{
    out.w_vec2f(0, "magazine_pos", "vec2f", r.magazine_pos);
    out.w_vec2f(0, "lmagazine_pos", "vec2f", r.lmagazine_pos);
    out.w_vec2f(0, "loaded_ammo_pos", "vec2f", r.loaded_ammo_pos);
    out.w_vec2f(0, "total_ammo_pos", "vec2f", r.total_ammo_pos);
    out.w_u8(0, "draw_flags", "u8", r.draw_flags);
    out.w_vec4i(0, "ammo_font_color", "vec4i", components(r.ammo_font_color));
}

// The common part of every bar. The other bar writers call it first and then add their keys to the
// same section, so a key added here must not clash with one of theirs, such as "wpn_group",
// "context_menu" or "change_wpn_slot_pos".
void write_trade_bar(u_archive& out, const trade_bar_record& r)
{
    out.w_vec2f(0, "base_pos", "vec2f", r.base_pos);
    out.w_vec2f(0, "base_slot_size", "vec2f", r.base_slot_size);
    out.w_fp32(0, "max_slot_scale", "fp32", r.max_slot_scale);
    out.w_fp32(0, "min_slot_scale", "fp32", r.min_slot_scale);
    out.w_fp32(0, "slots_space", "fp32", r.slots_space);
    item_section(out, "wpn_slot_frame", r.wpn_slot_frame);
    out.w_str(0, "slot_cost_font", "stringz", str_shared(r.slot_cost_font.c_str()));
    out.w_fp32(0, "slot_cost_size", "fp32", r.slot_cost_size);
    out.w_vec4i(0, "slot_cost_color", "vec4i", components(r.slot_cost_color));
    out.w_vec4i(0, "slot_cost_color_inact", "vec4i", components(r.slot_cost_color_inact));
    out.w_vec2f(0, "slot_cost_pos", "vec2f", r.slot_cost_pos);
    out.w_vec2f(0, "slot_caption_pos", "vec2f", r.slot_caption_pos);
    out.w_vec2f(0, "slot_icon_offset", "vec2f", r.slot_icon_offset);
    if (u_archive_ptr s = out.do_w_section(0, "base_slot_data", "section"))
        write_trade_slot(*s, r.base_slot);
    control_section(out, "description_label", r.description_label);
    control_section(out, "description_label_c", r.description_label_c);
    control_section(out, "description_name", r.description_name);
    // Written as the record has it. Bars that need this flag on must have it set in the record
    // beforehand, as demo_bullet_exchange does.
    out.w_bool(0, "has_add_info", "bool", r.has_add_info);
    out.w_bool(0, "special_alignment", "bool", r.special_alignment);
    out.w_vec4i(0, "unselected_wpn_color", "vec4i", components(r.unselected_wpn_color));
    out.w_vec4i(0, "unselected_att_color", "vec4i", components(r.unselected_att_color));
    out.w_fp32(0, "unselected_back_alpha", "fp32", r.unselected_back_alpha);
    out.w_vec4i(0, "selected_wpn_color", "vec4i", components(r.selected_wpn_color));
    out.w_vec4i(0, "selected_att_color", "vec4i", components(r.selected_att_color));
    out.w_fp32(0, "selected_back_alpha", "fp32", r.selected_back_alpha);
    item_section(out, "scroll_arrow", r.scroll_arrow);
    item_section(out, "scroll_back", r.scroll_back);
    item_section(out, "scroll_glow", r.scroll_glow);
    item_section(out, "empty_icon", r.empty_icon);
}

// Both menus have the same layout and go through the same writer; only the section name tells them
// apart.
void write_single_bar(u_archive& out, const single_bar_record& r)
{
    write_trade_bar(out, r.bar);
    if (u_archive_ptr s = out.do_w_section(0, "context_menu", "section"))
        write_context_menu(*s, r.menu);
    if (u_archive_ptr s = out.do_w_section(0, "context_menu_charity", "section"))
        write_context_menu(*s, r.charity_menu);
    if (u_archive_ptr s = out.do_w_section(0, "sell_dialog", "section"))
        write_trade_dialog(*s, r.sell_dialog);
}

namespace {

// The trader and change bars differ in the name of the dialog section, passed in here, and in one
// trailing position. This part does not write change_wpn_slot_pos.
void write_offer_bar(u_archive& out, const offer_bar_record& r, const char* dialog)
{
    write_trade_bar(out, r.bar);
    out.w_u32(0, "wpn_group", "u32", r.wpn_group);
    if (u_archive_ptr s = out.do_w_section(0, dialog, "section"))
        write_trade_dialog(*s, r.dialog);
}

} // namespace

// A change_wpn_slot_pos set in the record has no effect through this writer.
void write_trader_bar(u_archive& out, const offer_bar_record& r) { write_offer_bar(out, r, "buy_dialog"); }

// Adds the slot position after the dialog section has been released, so it lands beside
// "wpn_group" and not inside the dialog.
void write_change_bar(u_archive& out, const offer_bar_record& r)
{
    write_offer_bar(out, r, "change_dialog");
    out.w_vec2f(0, "change_wpn_slot_pos", "vec2f", r.change_wpn_slot_pos);
}

// Adds its sections straight to the given archive, so it can follow other content of the same
// screen section. The header declares the customisation writers, which lets them be called here
// ahead of their definitions.
void write_trade_deal_bars(u_archive& out, const trade_deal_bars_record& r)
{
    if (u_archive_ptr s = out.do_w_section(0, "single_trader_bar", "section"))
        write_trader_bar(*s, r.trader);
    if (u_archive_ptr s = out.do_w_section(0, "change_wpn_bar", "section"))
        write_change_bar(*s, r.change);
    if (u_archive_ptr s = out.do_w_section(0, "customization_wpn_bar", "section"))
        write_customization_bar(*s, r.customization);
    if (u_archive_ptr s = out.do_w_section(0, "customize_bar", "section"))
        write_customize_bar(*s, r.customize);
    item_section(out, "background_top", r.background_top);
    item_section(out, "background_bottom", r.background_bottom);
}

void write_customization_bar(u_archive& out, const customization_bar_record& r)
{
    write_trade_bar(out, r.bar);
    {
        // The surrounding braces end the array handle's life before "change_wpn_slot_pos" is
        // written. Without them the handle would still be open while the parent section receives
        // its next key.
        auto rows = out.w_array(0, "customization_slots", "rec_%04d", u32(r.groups.size()));
        for (const customization_group_record& group : r.groups) {
            u_archive& row = **rows->next();
            row.w_u8(0, "id", "u8", group.id);
            item_section(row, "icon", group.icon);
            tagged(row, "slot_caption", "choose", group.slot_caption);
        }
    }
    out.w_vec2f(0, "change_wpn_slot_pos", "vec2f", r.change_wpn_slot_pos);
}

void write_customize_bar(u_archive& out, const customize_bar_record& r)
{
    write_trade_bar(out, r.bar);
    // Pairs each section name with a pointer to its dialog, so the three share one loop and no
    // record is copied. The array's order is the order of the sections.
    const std::pair<const char*, const trade_dialog_record*> dialogs[] = {
        {"buy_dialog", &r.buy_dialog}, {"replace_dialog", &r.replace_dialog}, {"change_dialog", &r.change_dialog}};
    for (const auto& [name, dialog] : dialogs)
        if (u_archive_ptr s = out.do_w_section(0, name, "section"))
            write_trade_dialog(*s, *dialog);
    {
        // Scoped for the same reason as the array in write_customization_bar: another key of the
        // parent follows it.
        auto rows = out.w_array(0, "desc_array", "rec_%04d", u32(r.descriptions.size()));
        for (const customize_desc_record& d : r.descriptions) {
            u_archive& row = **rows->next();
            row.w_u8(0, "id", "u8", d.id);
            tagged(row, "caption", "choose", d.caption);
            row.w_bool(0, "mixed", "bool", d.mixed);
        }
    }
    out.w_vec2f(0, "change_wpn_slot_pos", "vec2f", r.change_wpn_slot_pos);
    // Nothing is written after this array, so it can stay open until the function returns. With no
    // rules it is still written, with a count of zero, as happens with the demo record.
    auto rows = out.w_array(0, "change_def_att", "rec_%04d", u32(r.default_rules.size()));
    for (const default_attach_record& rule : r.default_rules) {
        u_archive& row = **rows->next();
        row.w_u8(0, "att_group", "u8", rule.att_group);
        row.w_u32(0, "att_check", "u32", rule.att_check);
        row.w_u32(0, "att_set", "u32", rule.att_set);
    }
}

// The base record goes in at this level, and the bars follow as sections beside its keys.
void write_bullet_exchange(u_archive& out, const bullet_exchange_record& r)
{
    write_trade_base(out, r.base);
    if (u_archive_ptr s = out.do_w_section(0, "base_trader_bar", "section")) {
        write_trade_bar(*s, r.group_bar);
        // Declared inside the section's block, so the array handle is destroyed before the section
        // handle that it was opened from.
        auto rows = s->w_array(0, "group_slots", "rec_%04d", u32(r.groups.size()));
        for (const exchange_group_record& group : r.groups) {
            u_archive& row = **rows->next();
            // The group id is 32 bits wide here, whereas the rows of write_customization_bar store
            // an 8-bit one. The rows look alike but are not interchangeable.
            row.w_u32(0, "id", "u32", group.id);
            item_section(row, "icon", group.icon);
            tagged(row, "slot_caption", "choose", group.slot_caption);
        }
    }
    if (u_archive_ptr s = out.do_w_section(0, "ammo_trader_bar", "section")) {
        write_trade_bar(*s, r.ammo_bar);
        // The weapon bar is a complete bar nested inside the ammunition bar's section. The nesting
        // keeps its keys from colliding with the identical ones just written by the outer bar.
        if (u_archive_ptr weapons = s->do_w_section(0, "ammo_wpn_bar", "section"))
            write_trade_bar(*weapons, r.ammo_wpn_bar);
        s->w_u32(0, "ammo_bue_delay", "u32", r.ammo_bue_delay);
    }
    if (u_archive_ptr s = out.do_w_section(0, "fast_trader_bar", "section"))
        write_trade_bar(*s, r.fast_bar);
    if (u_archive_ptr s = out.do_w_section(0, "surv_trader_bar", "section"))
        write_trade_bar(*s, r.surv_bar);
    item_section(out, "background_top", r.background_top);
    item_section(out, "background_bottom", r.background_bottom);
    out.w_str(0, "sell_label_hint", "stringz", str_shared(r.sell_label_hint.c_str()));
    out.w_str(0, "buy_label_hint", "stringz", str_shared(r.buy_label_hint.c_str()));
}

// Returns a fresh record by value on each call, so a caller can change its bar without touching
// the others built from it. Fields not set here, such as the positions, scales and fonts, come
// from the record's defaults.
trade_bar_record demo_trade_bar()
{
    trade_bar_record r;
    // The frame in pixels (the bar places it), white over the dark scene.
    r.wpn_slot_frame = atlas(hud_atlas_frame, {0, 0, 0, 0}, 0xFFFFFFFF);
    r.scroll_arrow = atlas(hud_atlas_next, {0, 0, 32, 32}, 0xFFFFFFFF);
    // The top byte is opacity: 0xC0 is 192 of 255, about three quarters, and the glow's 0x80 is
    // about half.
    r.scroll_back = atlas(hud_atlas_band, {0, 0, 32, 48}, 0xC0FFFFFF);
    r.scroll_glow = atlas(hud_atlas_glow, {0, 0, 40, 60}, 0x80FFD040);
    r.empty_icon = atlas(hud_atlas_empty, {0, 0, 32, 32}, 0xFFFFFFFF);
    // Goes through pointers because the elements of a braced list are const copies; looping over
    // the labels themselves would leave the record unchanged. All three get the same box.
    for (menu_control_record* label : {&r.description_label, &r.description_label_c, &r.description_name}) {
        label->font_size = 26;
        label->size_x = 400;
        label->size_y = 30;
        label->position_x = 40;
        label->position_y = 80;
    }
    r.description_name.name = "description_name";
    return r;
}

// The entry order matters to demo_single_bar, which drops the first one to make the charity menu.
context_menu_record demo_context_menu()
{
    context_menu_record r;
    r.background = atlas(hud_atlas_band, {0, 0, 0, 0}, 0xFFFFFFFF);
    r.act_background = atlas(hud_atlas_frame, {0, 0, 0, 0}, 0xFFFFFFFF);
    r.glow = atlas(hud_atlas_glow, {0, 0, 0, 0}, 0x60FFD040);
    r.item_picture_new = atlas(hud_atlas_grenade, {0, 0, 0, 0}, 0xFFFFFFFF);
    // Each word serves twice: entry 1 becomes index 1, text "trade_menu_sell" and key "sell".
    const char* keys[5] = {"trade", "sell", "buy", "replace", "custom"};
    // The counter is a u8 because the braced initialiser below rejects a narrowing conversion from
    // a wider variable to the entry's u8 index.
    for (u8 i = 0; i < 5; ++i)
        r.items.push_back({i, std::string("trade_menu_") + keys[i], keys[i]});
    return r;
}

namespace {

// A question over the scene with its two buttons.
trade_dialog_record demo_question(const char* format)
{
    // Only the format string varies between questions. The two trade-in strings stay empty and the
    // flags stay 0 unless the caller sets them afterwards.
    trade_dialog_record dialog;
    dialog.background = atlas(hud_atlas_band, {0, 0, 0, 0}, 0xE0FFFFFF);
    dialog.format_string = format;
    // Size, height on screen and font are shared; the horizontal positions are set below. They are
    // 200 apart with buttons 160 wide, which leaves a gap of 40.
    for (menu_control_record* button : {&dialog.confirm_button, &dialog.cancel_button}) {
        button->size_x = 160;
        button->size_y = 40;
        button->position_y = 420;
        button->font_size = 26;
    }
    dialog.confirm_button.name = "confirm_button";
    dialog.confirm_button.position_x = 340;
    dialog.cancel_button.name = "cancel_button";
    dialog.cancel_button.position_x = 540;
    dialog.caption1.name = "caption1";
    dialog.caption1.size_x = 400;
    dialog.caption1.size_y = 80;
    dialog.caption1.position_x = 312;
    dialog.caption1.position_y = 320;
    return dialog;
}

} // namespace

single_bar_record demo_single_bar()
{
    single_bar_record r;
    r.bar = demo_trade_bar();
    r.menu = demo_context_menu();
    r.charity_menu = demo_context_menu();
    // Removes "trade", leaving four entries that keep their indices 1 to 4. Erasing at begin()
    // needs a non-empty list, which demo_context_menu guarantees by always adding five.
    r.charity_menu.items.erase(r.charity_menu.items.begin());
    r.sell_dialog = demo_question("trade_sell_question");
    return r;
}

// The change, customisation and customize bars all use the slot position {120, 600}. The trader
// bar's is left at zero, since its writer does not emit it.
trade_deal_bars_record demo_trade_deal_bars()
{
    trade_deal_bars_record r;
    r.trader.bar = demo_trade_bar();
    r.trader.dialog = demo_question("trade_buy_question");
    r.change.bar = demo_trade_bar();
    r.change.dialog = demo_question("trade_change_question");
    r.change.change_wpn_slot_pos = {120, 600};
    r.customization.bar = demo_trade_bar();
    // The description given to the customize bar below repeats this id 1 and caption; change them
    // together to keep the demo's two bars in agreement.
    r.customization.groups = {{1, atlas(hud_atlas_rifle, {0, 0, 64, 16}, 0xFFFFFFFF), "trade_group_sight"}};
    r.customization.change_wpn_slot_pos = {120, 600};
    r.customize.bar = demo_trade_bar();
    r.customize.buy_dialog = demo_question("trade_attach_buy_question");
    r.customize.replace_dialog = demo_question("trade_attach_replace_question");
    // The uninstall question travels in the change dialog and is written under "change_dialog".
    r.customize.change_dialog = demo_question("trade_attach_uninstall_question");
    r.customize.descriptions = {{1, "trade_group_sight", false}};
    r.customize.change_wpn_slot_pos = {120, 600};
    // Both bands are tinted black, so only opacity sets them apart: 0x60 is 96 of 255 for the top,
    // 0xA0 is 160 for the bottom.
    r.background_top = atlas(hud_atlas_band, {0, 0, 1024, 512}, 0x60000000);
    r.background_bottom = atlas(hud_atlas_band, {0, 0, 1024, 160}, 0xA0000000);
    return r;
}

bullet_exchange_record demo_bullet_exchange()
{
    bullet_exchange_record r;
    r.base = demo_trade_base();
    // The demo bar is built once and copied through the chain. This replaces the whole records,
    // including the has_add_info value that the goods bars had from their default initialisers.
    r.group_bar = r.ammo_bar = r.ammo_wpn_bar = r.fast_bar = r.surv_bar = demo_trade_bar();
    // Has to come after the assignment above, which has just reset the flag to false. The group
    // bar and the nested weapon bar keep it off.
    r.ammo_bar.has_add_info = r.fast_bar.has_add_info = r.surv_bar.has_add_info = true;
    r.groups = {{0, atlas(hud_atlas_ammo_b, {0, 0, 32, 64}, 0xFFFFD040), "trade_group_ammo"},
                {1, atlas(hud_atlas_grenade, {0, 0, 32, 32}, 0xFFFFFFFF), "trade_group_fastdrop"},
                {2, atlas(hud_atlas_medkit, {0, 0, 32, 32}, 0xFFFFFFFF), "trade_group_survival"}};
    // Builds the full set of deal bars just to take its two bands, so a change to the bands there
    // reaches this screen as well.
    const trade_deal_bars_record deal = demo_trade_deal_bars();
    r.background_top = deal.background_top;
    r.background_bottom = deal.background_bottom;
    return r;
}

trade_base_record demo_trade_base()
{
    trade_base_record r;
    r.cursor = atlas(hud_atlas_cursor, {0, 0, 16, 16}, 0xFFFFFFFF);
    // Gives all eleven labels the same type and size. Only indices 0, 1, 2 and 6 receive a caption
    // and position below; the others are still written by write_trade_base, because left_out stays
    // empty.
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
    // The player's bar's hint after it in the row (the row starts at the
    // leftmost label's place).
    r.labels[1].name = "select_label";
    r.labels[1].caption = "trade_select";
    r.labels[1].position_x = 45;
    r.labels[1].position_y = 700;
    r.labels[1].font_text_color = 0xFFE0E0E0;
    // The trader bars' hints (change, buy) in the same row.
    for (const auto& [index, caption] : {std::pair<int, const char*>{2, "trade_change"}, {6, "trade_buy"}}) {
        // Index 2 is "change_label" and 6 is "buy_label" in trade_label_names. In the loop's list
        // the first pair spells out its type so that the list's element type can be deduced; the
        // second then converts to it.
        menu_control_record& label = r.labels[index];
        label.caption = caption;
        label.position_x = 50;
        label.position_y = 700;
        label.font_text_color = 0xFFE0E0E0;
    }
    // The money plate at the top right, its amount below the currency icon.
    r.plate = atlas(hud_atlas_frame, {0, 0, 0, 0}, 0xFFFFFFFF);
    r.currency_icon = atlas(hud_atlas_ammo_b, {0, 0, 24, 48}, 0xFFFFD040);
    r.plate_glow = atlas(hud_atlas_glow, {0, 0, 0, 0}, 0x80FFD040);
    r.plate_position = {900, 40};
    r.plate_size = {160, 80};
    r.amount.type = menu_label_type;
    r.amount.name = "ammo_value";
    // The amount is styled through font_size and font_color, while the hint labels above use
    // font_text_size and font_text_color. Its width of 160 equals the plate's, and its height of
    // 40 is half of the plate's 80.
    r.amount.font_size = 40;
    r.amount.font_color = 0xFFFFFFFF;
    r.amount.size_x = 160;
    r.amount.size_y = 40;
    r.text_locator = "price";
    r.track = demo_trade_look_track;
    r.price_text_size = 48;
    r.price_text_color = 0xFFFFD040;
    r.disabled_color = 0xFFFF4040;
    r.disable_blink_time = 800;
    return r;
}

} // namespace vfx
