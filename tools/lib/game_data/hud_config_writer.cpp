/*
 * Turns the HUD's settings, held as plain structs, into archive bytes, and builds a complete demo
 * set of those settings. hud_config_file walks the names from hud_config_sections and hands each
 * to write_section, which opens a section of that name and picks the part of hud_config that
 * belongs in it. The parts are put together from small helpers for pictures, colours, icons and
 * rows, so a change to a helper reaches many sections at once. hud_saved_record makes a separate
 * flat record of the HUD's run-time state. The demo functions only fill structs and write nothing;
 * demo_hud_config gathers their results into one value that can be passed to hud_config_file.
 */
#include "game_data/hud_config_writer.h"
#include "game_data/weapon_data_writer.h"

#include <algorithm>
#include <cmath>

#include "core/archive/u_archive.h"
#include "graphics/texture_writers.h"
#include "menu/ui_item_writer.h"

namespace vfx {

namespace {

// Writes the picture's keys straight into the archive it is given, opening no section, so a caller
// can add keys of its own beside them. The values are copied one by one into a ui_item_record: a
// field added to hud_ui_item reaches the output only if it is copied here too, otherwise the
// record's default is written.
void write_item(u_archive& out, const hud_ui_item& item)
{
    ui_item_record record;
    record.texture = item.texture;
    record.shader = item.shader;
    record.texture_rect = item.tex_rect;
    record.window_rect = item.wnd_rect;
    record.color = item.color;
    record.scale = item.scale;
    record.h_alignment = item.h_alignment;
    record.v_alignment = item.v_alignment;
    record.force_ready = item.force_ready;
    record.icon_scale = item.icon_scale;
    record.flip_tc = item.flip_tc;
    record.rotate_speed = item.rotate_speed;
    record.rotate = item.rotate;
    write_ui_item_record(out, record);
}

// The nested form of write_item: the picture gets a section of its own under `name`, so several
// pictures can sit in one parent without their keys colliding. If the archive returns no section,
// the picture is skipped and the caller carries on.
void write_item_section(u_archive& out, const char* name, const hud_ui_item& item)
{
    if (u_archive_ptr section = out.do_w_section(0, name, "section"))
        write_item(*section, item);
}

// Unpacks a colour held as alpha, red, green, blue from the top byte down into red, green, blue,
// alpha, each 0 to 255. For example 0xFFFFE080 becomes {255, 224, 128, 255}. The alpha moves from
// first to last, so the vector must not be read in the packed order. The last shift needs no mask,
// as only the top byte is left after it.
_vec4<s32> vec4i_color(u32 c)
{
    return {s32((c >> 16) & 0xFF), s32((c >> 8) & 0xFF), s32(c & 0xFF), s32(c >> 24)};
}

// An icon with a number beside it. Its picture is written flat among the other keys, which is why
// write_hit_mark and money_icon_fields can put the whole icon in their own section and go on
// adding keys. The four colours here are separate from the colour that the picture itself carries.
void write_game_icon(u_archive& s, const hud_game_icon& g)
{
    s.w_u32(0, "appearance", "u32", g.appearance);
    s.w_u32(0, "falloff", "u32", g.falloff);
    s.w_u32(0, "show_delay", "u32", g.show_delay);
    write_item(s, g.icon);
    s.w_fp32(0, "font_size", "fp32", g.font_size);
    s.w_str(0, "font_name", "stringz", str_shared(g.font_name.c_str()));
    s.w_vec4i(0, "text_color", "vec4i", vec4i_color(g.text_color));
    s.w_vec4i(0, "empty_text_color", "vec4i", vec4i_color(g.empty_text_color));
    s.w_vec4i(0, "normal_color", "vec4i", vec4i_color(g.normal_color));
    s.w_vec4i(0, "empty_color", "vec4i", vec4i_color(g.empty_color));
    s.w_vec2f(0, "value_pos", "vec2f", g.value_pos);
    s.w_vec2f(0, "value_amount_pos", "vec2f", g.value_amount_pos);
    s.w_bool(0, "ignore_values", "bool", g.ignore_values);
    s.w_fp32(0, "values_indent", "fp32", g.values_indent);
}

// The mark's icon comes first, flat in the section, then one row for each power border with its
// own colour and picture. The borders keep the order of the vector: nothing here sorts them by
// power, so the caller has to list them as they should be stored.
void write_hit_mark(u_archive& s, const hud_hit_mark& mark)
{
    write_game_icon(s, mark.icon);
    auto records = s.w_array(0, "hit_colors", "rec_%04d", u32(mark.borders.size()));
    for (const hud_power_border& border : mark.borders) {
        // next() hands out the rows in turn, and the first dereference gives the row's archive
        // pointer, the second the archive. It has to be called once for each element, to match the
        // count already given to w_array. The other row loops follow the same pattern.
        u_archive& r = **records->next();
        r.w_fp32(0, "hit_power", "fp32", border.power);
        r.w_vec4i(0, "color", "vec4i", vec4i_color(border.color));
        write_item_section(r, "icon", border.icon);
    }
}

void write_hit_marker(u_archive& s, const hud_hit_marker& m)
{
    write_item_section(s, "marker", m.marker);
    s.w_u32(0, "lifetime", "u32", m.lifetime);
    s.w_str(0, "color_anim", "stringz", str_shared(m.color_anim.c_str()));
    s.w_fp32(0, "position_const", "fp32", m.position_const);
    s.w_fp32(0, "size_const", "fp32", m.size_const);
    s.w_fp32(0, "dead_npc_factor", "fp32", m.dead_npc_factor);
}

// One row per sound event, each with an inner array of the sound files that may stand for it. An
// event with no variants still gets its row, with an inner array of zero entries.
void write_sounds(u_archive& s, const std::vector<hud_sound_entry>& sounds)
{
    auto records = s.w_array(0, "sounds", "rec_%04d", u32(sounds.size()));
    for (const hud_sound_entry& entry : sounds) {
        u_archive& r = **records->next();
        r.w_str(0, "sound_id", "stringz", str_shared(entry.id.c_str()));
        // Declared inside the loop so that this inner array is released before the next outer row
        // is asked for.
        auto variants = r.w_array(0, "sub_sounds", "rec_%04d", u32(entry.variants.size()));
        for (const std::string& variant : entry.variants)
            (*variants->next())->w_str(0, "sound", "sound", str_shared(variant.c_str()));
    }
}

// The debug entry goes ahead of the value and uses the same key: it carries the kind of reference,
// while the value itself is stored as a plain string. write_track and write_anim_ref do the same
// for camera tracks and colour animations, differing only in the kind they state.
void write_particle_key(u_archive& s, const char* key, const std::string& name)
{
    s.w_debug_info_impl(0, key, "particles, str_shared");
    s.w_str(0, key, "stringz", str_shared(name.c_str()));
}

void write_element(u_archive& s, const hud_element& e)
{
    s.w_fp32(0, "font_size", "fp32", e.font_size);
    s.w_vec2f(0, "font_pos", "vec2f", e.font_pos);
    // Appearance and falloff are floats here, but write_game_icon stores keys of the same names as
    // u32. The two layouts cannot share a helper, and a value must not be carried from one struct
    // to the other without checking its unit.
    s.w_fp32(0, "appearance", "fp32", e.appearance);
    s.w_fp32(0, "falloff", "fp32", e.falloff);
    s.w_vec4i(0, "color", "vec4i", vec4i_color(e.color));
    s.w_vec4i(0, "color_disabled", "vec4i", vec4i_color(e.color_disabled));
    s.w_vec4i(0, "text_color", "vec4i", vec4i_color(e.text_color));
    s.w_vec4i(0, "text_color_disabled", "vec4i", vec4i_color(e.text_color_disabled));
    write_item_section(s, "icon", e.icon);
}

void write_colour(u_archive& out, const char* key, u32 colour)
{
    out.w_vec4i(0, key, "vec4i", vec4i_color(colour));
}

void write_track(u_archive& out, const char* key, const std::string& name)
{
    out.w_debug_info_impl(0, key, "camera_track, str_shared");
    out.w_str(0, key, "stringz", str_shared(name.c_str()));
}

// Kept apart from the section's other keys because both write_section and the public
// write_crosshair use it. The dispersion limit and speed are not written here, so write_crosshair
// leaves them out.
void crosshair_fields(u_archive& s, const hud_crosshair& c)
{
    // The position in this table is the index into c.pieces: 0 is the centre, 1 and 2 the sides, 3
    // and 4 the top and bottom. demo_crosshair fills the pieces by these numbers, so reordering
    // the names would put its upright bars at the sides.
    const char* names[5] = {"center", "left", "right", "top", "bottom"};
    for (u32 i = 0; i < 5; ++i)
        write_item_section(s, names[i], c.pieces[i]);
    write_colour(s, "color_nobody", c.colours[0]);
    write_colour(s, "color_enemy", c.colours[1]);
    write_colour(s, "color_friend", c.colours[2]);
}

// Shared by write_section and the public write_money_icon, so both give the same keys in the same
// order. The icon lies flat in the section, while the background has a section of its own.
void money_icon_fields(u_archive& s, const hud_money_icon& m)
{
    write_game_icon(s, m.icon);
    write_item_section(s, "background", m.background);
    s.w_vec2f(0, "position", "vec2f", m.position);
    s.w_vec2f(0, "size", "vec2f", m.size);
}

// The row of weapon slots: layout and scale limits first, then the control hints, then one row per
// slot. The hints come as four pictures, plain and "ps", each with a "right" twin, and all four
// are written whether or not they are filled.
void write_weapon_ribbon(u_archive& s, const hud_weapon_ribbon& r)
{
    s.w_vec2f(0, "base_position", "vec2f", r.base_position);
    s.w_vec2f(0, "slot_size", "vec2f", r.slot_size);
    s.w_fp32(0, "min_alpha_mark", "fp32", r.min_alpha_mark);
    s.w_fp32(0, "max_alpha_mark", "fp32", r.max_alpha_mark);
    s.w_fp32(0, "min_slot_scale", "fp32", r.min_slot_scale);
    s.w_fp32(0, "max_slot_scale", "fp32", r.max_slot_scale);
    s.w_fp32(0, "slots_space", "fp32", r.slots_space);
    s.w_u32(0, "change_time", "u32", r.change_time);
    s.w_vec2f(0, "ammo_loaded_off", "vec2f", r.ammo_loaded_off);
    s.w_fp32(0, "font_size", "fp32", r.font_size);
    s.w_u32(0, "change_ctrl_delay", "u32", r.change_ctrl_delay);
    write_item_section(s, "stick_icon", r.stick_icon);
    write_item_section(s, "stick_icon_ps", r.stick_icon_ps);
    write_item_section(s, "stick_icon_right", r.stick_icon_right);
    write_item_section(s, "stick_icon_ps_right", r.stick_icon_ps_right);
    write_item_section(s, "selector", r.selector);
    s.w_fp32(0, "selector_offset", "fp32", r.selector_offset);
    s.w_vec2f(0, "base_ctrl_pos", "vec2f", r.base_ctrl_pos);
    s.w_str(0, "sound", "sound", str_shared(r.sound.c_str()));
    auto records = s.w_array(0, "slots", "rec_%04d", u32(r.slots.size()));
    for (const hud_weapon_slot& slot : r.slots) {
        u_archive& o = **records->next();
        // The id comes before the index here, while write_fastdrop_switcher writes the index
        // first. Both are u8, so a mix-up between the two would compile without a warning.
        o.w_u8(0, "slot_id", "u8", slot.slot_id);
        o.w_u8(0, "slot_idx", "u8", slot.slot_idx);
        o.w_vec4f(0, "wpn_area", "vec4f", slot.wpn_area);
    }
}

// Writes the ammunition row. The frame's width and height are not taken from the caller's picture
// but from slot_size, and the change is made on a local copy, so the caller's struct stays as it
// was.
void write_ammo_ribbon(u_archive& s, const hud_ammo_ribbon& r)
{
    s.w_u32(0, "action_show_time", "u32", r.action_show_time);
    s.w_u32(0, "special_action_show_time", "u32", r.special_action_show_time);
    s.w_u32(0, "action_show_fade", "u32", r.action_show_fade);
    // The reader sizes the frame to the slot: a file read back holds that.
    hud_ui_item frame = r.frame;
    // Converts a float to a whole number, dropping the fraction: 72.9 gives 72. NaN, infinities
    // and values of 1e9 or more in size give 0, because in C++ converting a float that does not
    // fit the integer type is undefined. The bound lies well below the s32 limit of 2147483647.
    const auto whole = [](float v) { return std::isfinite(v) && std::abs(v) < 1e9f ? s32(v) : 0; };
    // In a window rectangle z is the width and w the height. The x and y set by the caller are
    // kept.
    frame.wnd_rect.z = whole(r.slot_size.x);
    frame.wnd_rect.w = whole(r.slot_size.y);
    write_item_section(s, "frame", frame);
    s.w_vec2f(0, "slot_size", "vec2f", r.slot_size);
    s.w_vec2f(0, "slot_base", "vec2f", r.slot_base);
    s.w_fp32(0, "slot_indent", "fp32", r.slot_indent);
    s.w_u32(0, "select_speed", "u32", r.select_speed);
    s.w_fp32(0, "font_size", "fp32", r.font_size);
    s.w_vec2f(0, "font_position", "vec2f", r.font_position);
    write_colour(s, "font_color", r.font_color);
    s.w_vec2f(0, "icon_offset", "vec2f", r.icon_offset);
    write_colour(s, "selected_color", r.selected_color);
    write_colour(s, "unselected_color", r.unselected_color);
    s.w_fp32(0, "gold_indent", "fp32", r.gold_indent);
    s.w_debug_info_impl(0, "action_reload", "choose");
    s.w_str(0, "action_reload", "stringz", str_shared(r.action_reload.c_str()));
    s.w_debug_info_impl(0, "action_reload_cont", "choose");
    s.w_str(0, "action_reload_cont", "stringz", str_shared(r.action_reload_cont.c_str()));
    write_colour(s, "action_back_color", r.action_back_color);
    // Each row ties a place in the row to an ammunition kind by `sdata`, the static-data key of
    // the item. demo_weapon_widget shows how these keys are chosen.
    auto records = s.w_array(0, "ammo_slots", "rec_%04d", u32(r.slots.size()));
    for (const hud_ammo_slot& slot : r.slots) {
        u_archive& o = **records->next();
        o.w_u8(0, "id", "u8", slot.id);
        o.w_u8(0, "idx", "u8", slot.idx);
        o.w_u32(0, "sdata", "u32", slot.sdata);
    }
}

// Opens the named section and fills it from the matching part of the configuration. The comparison
// is by exact text, and a name with no branch leaves an empty section behind without any error. A
// new section therefore needs two edits: a branch here and an entry in hud_config_sections.
void write_section(u_archive& out, const hud_config& c, const std::string& name)
{
    u_archive_ptr section = out.do_w_section(0, name.c_str(), "section");
    if (!section)
        return;
    u_archive& s = *section;
    if (name == "ui.ui_crosshair") {
        crosshair_fields(s, c.crosshair);
        // These keys share the crosshair's section but come from the configuration itself, not
        // from hud_crosshair, so they are written here and not in crosshair_fields.
        s.w_vec2f(0, "disp_limit_hud", "vec2f", c.disp_limit);
        s.w_debug_info_impl(0, "disp_speed_hud", "angle, fp32");
        s.w_fp32(0, "disp_speed_hud", "fp32", c.disp_speed);
    } else if (name == "ui.ui_weapon") {
        write_weapon_widget(s, c.weapon);
    } else if (name == "ui.ui_shells") {
        write_shells(s, c.shells);
    } else if (name == "ui.ui_money_icon") {
        money_icon_fields(s, c.money_icon);
    } else if (name == "ui.ui_nightvision") {
        // The picture's keys lie directly in the section, with no "icon" section around them. The
        // low-battery section does the same and adds its animation next to them.
        write_item(s, c.nightvision);
    } else if (name == "ui.ui_nightvision_lowbat") {
        write_item(s, c.nightvision_lowbat);
        // Here the reference kind is given as the key's type. write_anim_ref instead puts the kind
        // in a debug entry and types the value as "stringz", so the two ways of writing do not
        // yield the same entries.
        s.w_str(0, "color_anim", "ref_coloranim", str_shared(c.lowbat_color_anim.c_str()));
    } else if (name == "ui.ui_nv_light_indicator") {
        s.w_vec2f(0, "icon_position", "vec2f", c.icon_position);
        write_item_section(s, "background", c.nv_background);
        write_item_section(s, "icon_background", c.nv_icon_background);
        write_item_section(s, "icon_lighted", c.nv_icon_lighted);
        write_item_section(s, "icon_not_lighted", c.nv_icon_not_lighted);
    } else if (name == "ui.ui_hitmarker") {
        write_hit_marker(s, c.hitmarker);
    } else if (name == "ui.ui_hud_sounds") {
        write_sounds(s, c.sounds);
    } else if (name == "ui.ui_milestone") {
        write_game_icon(s, c.milestone);
    } else if (name == "ui.ui_arrow_icon") {
        write_element(s, c.arrow_icon);
    } else if (name == "ui.ui_crosshitmark_icon") {
        write_hit_mark(s, c.cross_hitmark);
    } else if (name == "ui.ui_attachhitmark_icon") {
        write_hit_mark(s, c.attach_hitmark);
    } else if (name == "ui.ui_friendhitmark_icon") {
        write_hit_mark(s, c.friend_hitmark);
    } else if (name == "ui.ui_mouse_cursors") {
        write_item_section(s, "icon", c.cursor_icon);
        s.w_vec2f(0, "cursor_hotspot_offset", "vec2f", c.cursor_hotspot);
    } else if (name == "ui.ui_dialog_mode") {
        write_dialog(s, c.dialog);
    } else if (name == "ui.ui_use_objects_icons") {
        write_use_icons(s, c.use_icons);
    } else if (name == "ui.weapon_background") {
        write_weapon_background(s, c.weapon_background);
    } else if (name == "ui.ui_popup_gpad_menu") {
        write_gpad_menu(s, c.gpad_menu);
    } else if (name == "ui.hit_effects") {
        write_hit_effects(s, c.hit_effects);
    } else if (name == "ui.game_news") {
        write_game_news(s, c.game_news);
    } else if (name == "ui.ui_trade_deal") {
        // Three structs share this one section: the common trade part, a single weapon bar nested
        // in a section of its own, and the deal's bars.
        write_trade_base(s, c.trade_deal);
        // The section pointer lives only as long as this if statement, so the nested section is
        // released before the deal's bars are written to the parent.
        if (u_archive_ptr bar = s.do_w_section(0, "base_wpn_bar_single", "section"))
            write_single_bar(*bar, c.single_bar);
        write_trade_deal_bars(s, c.deal_bars);
    } else if (name == "ui.ui_bullet_exchange") {
        write_bullet_exchange(s, c.bullet_exchange);
    } else if (name == "ui.ui_pause_label") {
        s.w_u32(0, "x", "u32", c.pause_x);
        s.w_u32(0, "y", "u32", c.pause_y);
        s.w_fp32(0, "size", "fp32", c.pause_size);
        // The pause colour is already four integers, so it is written directly. Only packed u32
        // colours go through vec4i_color.
        s.w_vec4i(0, "color", "vec4i", c.pause_color);
        s.w_u8(0, "h_align", "u8", c.pause_h_align);
        s.w_debug_info_impl(0, "text_key", "choose");
        s.w_str(0, "text_key", "stringz", str_shared(c.pause_text_key.c_str()));
    }
}

// These keys go into the archive itself and not into a section. hud_config_file calls this between
// the crosshair's section and the next one.
void write_root_keys(u_archive& out, const hud_config& c)
{
    out.w_bool(0, "single_hit_sound", "bool", c.single_hit_sound);
    out.w_u32(0, "hit_sound_cooldown", "u32", c.hit_sound_cooldown);
    out.w_fp32(0, "hit_sound_distance", "fp32", c.hit_sound_distance);
    out.w_fp32(0, "hit_sound_volume_above", "fp32", c.hit_sound_volume_above);
    out.w_fp32(0, "hit_sound_volume_below", "fp32", c.hit_sound_volume_below);
    out.w_u32(0, "ammo_show_delay", "u32", c.ammo_show_delay);
}

} // namespace

// Writes the news ticker into a section that the caller has opened. font_color is a four-integer
// vector in the struct, unlike the packed colours of most HUD parts, so a packed value has to be
// unpacked before it is put there.
void write_game_news(u_archive& s, const hud_game_news& n)
{
    s.w_vec4i(0, "font_color", "vec4i", n.font_color);
    s.w_str(0, "font_name", "stringz", str_shared(n.font_name.c_str()));
    s.w_fp32(0, "font_size", "fp32", n.font_size);
    s.w_u32(0, "max_news", "u32", n.max_news);
    s.w_fp32(0, "left_alpha_zone", "fp32", n.left_alpha_zone);
    s.w_fp32(0, "right_alpha_zone", "fp32", n.right_alpha_zone);
    s.w_str(0, "locator_tl", "stringz", str_shared(n.locator_tl.c_str()));
    s.w_str(0, "locator_br", "stringz", str_shared(n.locator_br.c_str()));
    s.w_str(0, "locator_center", "stringz", str_shared(n.locator_center.c_str()));
    s.w_fp32(0, "text_speed", "fp32", n.text_speed);
    s.w_vec4f(0, "active_zone", "vec4f", n.active_zone);
    s.w_fp32(0, "interval", "fp32", n.interval);
}

// The public way to the crosshair's keys, since crosshair_fields is local to this source. The
// caller opens the section and must write the dispersion keys itself if it wants them.
void write_crosshair(u_archive& section, const hud_crosshair& crosshair)
{
    crosshair_fields(section, crosshair);
}

// Like write_crosshair, this expects an open section and adds nothing to what money_icon_fields
// writes.
void write_money_icon(u_archive& section, const hud_money_icon& money)
{
    money_icon_fields(section, money);
}

// Writes the whole weapon widget into an open section. Plain keys and nested sections alternate,
// in a fixed order. The large parts (the two ribbons, the quick-throw switcher and the information
// table) have writers of their own, and if the archive gives no section for one of them, that part
// is skipped and the rest still follows.
void write_weapon_widget(u_archive& s, const hud_weapon_widget& w)
{
    write_item_section(s, "primary_frame", w.primary_frame);
    write_item_section(s, "secondary_frame", w.secondary_frame);
    write_item_section(s, "magazine", w.magazine);
    s.w_str(0, "font_name", "stringz", str_shared(w.font_name.c_str()));
    s.w_fp32(0, "font_size", "fp32", w.font_size);
    write_colour(s, "font_color", w.font_color);
    s.w_vec2f(0, "mouse_sens", "vec2f", w.mouse_sens);
    write_item_section(s, "small_glow", w.small_glow);
    write_item_section(s, "small_glow2", w.small_glow2);
    write_item_section(s, "empty_icon", w.empty_icon);
    write_item_section(s, "active_ammo_frame_icon", w.active_ammo_frame_icon);
    s.w_vec2f(0, "active_glow_scale", "vec2f", w.active_glow_scale);
    s.w_fp32(0, "active_right_screen_border", "fp32", w.active_right_screen_border);
    s.w_fp32(0, "active_border", "fp32", w.active_border);
    s.w_vec2f(0, "active_wpn_slot_size", "vec2f", w.active_wpn_slot_size);
    s.w_fp32(0, "active_ammo_icon_height", "fp32", w.active_ammo_icon_height);
    s.w_fp32(0, "active_wpn_v_pos", "fp32", w.active_wpn_v_pos);
    s.w_u32(0, "active_fadein", "u32", w.active_fadein);
    s.w_u32(0, "active_fadeout", "u32", w.active_fadeout);
    s.w_u32(0, "active_life_time", "u32", w.active_life_time);
    s.w_u32(0, "active_short_life_time", "u32", w.active_short_life_time);
    s.w_fp32(0, "ribbon_show_speed", "fp32", w.ribbon_show_speed);
    s.w_fp32(0, "map_ribbon_show_speed", "fp32", w.map_ribbon_show_speed);
    write_colour(s, "select_color", w.select_color);
    write_colour(s, "unselect_color", w.unselect_color);
    write_colour(s, "select_att_color", w.select_att_color);
    write_colour(s, "unselect_att_color", w.unselect_att_color);
    s.w_fp32(0, "select_back_alpha", "fp32", w.select_back_alpha);
    s.w_fp32(0, "unselect_back_alpha", "fp32", w.unselect_back_alpha);
    write_track(s, "track", w.track);
    write_track(s, "track_civil", w.track_civil);
    // Each nested section is held by a pointer scoped to its if statement. It is therefore
    // released before the next key goes to the parent.
    if (u_archive_ptr section = s.do_w_section(0, "top_ribbon", "section"))
        write_weapon_ribbon(*section, w.top_ribbon);
    if (u_archive_ptr section = s.do_w_section(0, "ammo_ribbon", "section"))
        write_ammo_ribbon(*section, w.ammo_ribbon);
    if (u_archive_ptr section = s.do_w_section(0, "fastdrop_switcher", "section"))
        write_fastdrop_switcher(*section, w.fastdrop_switcher);
    s.w_str(0, "open_sound", "sound", str_shared(w.open_sound.c_str()));
    s.w_str(0, "close_sound", "sound", str_shared(w.close_sound.c_str()));
    write_item_section(s, "background_top", w.background_top);
    write_item_section(s, "background_bottom", w.background_bottom);
    s.w_str(0, "reload_key_xpad", "stringz", str_shared(w.reload_key_xpad.c_str()));
    if (u_archive_ptr section = s.do_w_section(0, "info_table", "section"))
        write_info_table(*section, w.info_table);
    write_item_section(s, "light_icon", w.light_icon);
}

void write_fastdrop_switcher(u_archive& s, const hud_fastdrop_switcher& f)
{
    // The table pairs each key with a pointer to its picture, so nothing is copied and the order
    // of the output is the order of this list. The pointers refer to `f`, which outlives the loop.
    const std::pair<const char*, const hud_ui_item*> items[] = {
        {"dpad_icon", &f.dpad_icon},
        {"dpad_icon_ps", &f.dpad_icon_ps},
        {"mouse_icon", &f.mouse_icon},
        {"dpad_icon_back", &f.dpad_icon_back},
        {"dpad_icon_ps_back", &f.dpad_icon_ps_back},
        {"mouse_icon_back", &f.mouse_icon_back},
        {"central_segment", &f.central_segment},
        {"central_glow", &f.central_glow},
        {"segment_ver", &f.segment_ver},
        {"segment_hor", &f.segment_hor}};
    for (const auto& [key, item] : items)
        write_item_section(s, key, *item);
    s.w_vec2f(0, "position", "vec2f", f.position);
    s.w_debug_info_impl(0, "switch_color_anim", "ref_coloranim");
    s.w_str(0, "switch_color_anim", "stringz", str_shared(f.switch_color_anim.c_str()));
    s.w_u32(0, "switch_blink_time", "u32", f.switch_blink_time);
    write_colour(s, "disabled_color", f.disabled_color);
    s.w_u32(0, "switch_mouse_time", "u32", f.switch_mouse_time);
    s.w_str(0, "font_name", "stringz", str_shared(f.font_name.c_str()));
    s.w_fp32(0, "font_size", "fp32", f.font_size);
    s.w_fp32(0, "offset_segment", "fp32", f.offset_segment);
    s.w_debug_info_impl(0, "disable_color_anim", "ref_coloranim");
    s.w_str(0, "disable_color_anim", "stringz", str_shared(f.disable_color_anim.c_str()));
    s.w_u32(0, "disable_blink_time", "u32", f.disable_blink_time);
    s.w_str(0, "snd_empty", "sound", str_shared(f.snd_empty.c_str()));
    // The announced count is the larger of claimed_slots and the real number of slots. With three
    // slots and a claim of 5 the array announces 5 and three rows are filled; with a claim of 0 it
    // announces 3. The count can thus exceed the filled rows but never fall short of them, so
    // next() is not called beyond it.
    auto rows = s.w_array(0, "slots", "rec_%04d", std::max<u32>(f.claimed_slots, u32(f.slots.size())));
    for (const hud_fastdrop_slot& slot : f.slots) {
        u_archive& o = **rows->next();
        o.w_u8(0, "slot_idx", "u8", slot.slot_idx);
        o.w_u8(0, "slot_id", "u8", slot.slot_id);
        o.w_u8(0, "slot_position", "u8", slot.slot_position);
        o.w_str(0, "sound", "sound", str_shared(slot.sound.c_str()));
        write_item_section(o, "icon", slot.icon);
        o.w_vec2f(0, "text_offset", "vec2f", slot.text_offset);
        o.w_vec2f(0, "icon_offset", "vec2f", slot.icon_offset);
        // The same rule for the names listed under one slot: a claim can raise the count, not
        // lower it below the names present. A slot without names gets an array of zero entries
        // unless a claim says otherwise.
        auto names = o.w_array(0, "dlcs", "rec_%04d", std::max<u32>(slot.claimed_dlcs, u32(slot.dlcs.size())));
        for (const std::string& level : slot.dlcs)
            (*names->next())->w_str(0, "name", "stringz", str_shared(level.c_str()));
    }
}

// The health and filter table. Its pictures are nested sections, while the offsets for the medkit,
// filter and gas mask are keys of the table. The carried and the missing mask have separate
// pictures, which may be the same one, as in the demo.
void write_info_table(u_archive& s, const hud_info_table& t)
{
    s.w_u32(0, "action_show_time", "u32", t.action_show_time);
    s.w_u32(0, "special_action_show_time", "u32", t.special_action_show_time);
    s.w_u32(0, "action_show_fade", "u32", t.action_show_fade);
    write_item_section(s, "health", t.health);
    write_item_section(s, "filter", t.filter);
    s.w_vec2f(0, "frame_pos", "vec2f", t.frame_pos);
    s.w_vec2f(0, "frame_size", "vec2f", t.frame_size);
    s.w_vec2f(0, "medkit_pos", "vec2f", t.medkit_pos);
    s.w_vec2f(0, "filter_pos", "vec2f", t.filter_pos);
    s.w_vec2f(0, "gasmask_pos", "vec2f", t.gasmask_pos);
    s.w_str(0, "font_name", "stringz", str_shared(t.font_name.c_str()));
    s.w_fp32(0, "font_size", "fp32", t.font_size);
    write_colour(s, "color", t.color);
    s.w_fp32(0, "text_indent", "fp32", t.text_indent);
    write_item_section(s, "gasmask", t.gasmask);
    write_item_section(s, "gasmask_empty", t.gasmask_empty);
}

void write_shells(u_archive& s, const hud_shells& h)
{
    // The frame is written as the caller gave it, window included. write_ammo_ribbon, in contrast,
    // replaces its frame's width and height with the slot's size.
    write_item_section(s, "frame", h.frame);
    s.w_vec2f(0, "slot_size", "vec2f", h.slot_size);
    write_colour(s, "font_color", h.font_color);
    s.w_str(0, "font_name", "stringz", str_shared(h.font_name.c_str()));
    s.w_u32(0, "slot_life_time", "u32", h.slot_life_time);
    s.w_u32(0, "slot_fadeout", "u32", h.slot_fadeout);
}

namespace {

// A label has one size and one colour, and each is repeated for the three fonts, text, sym and
// symt. A label whose fonts differ cannot be expressed this way; write_use_icons writes the three
// separately. The colour stays a packed u32 here and is not turned into a vector.
void write_label(u_archive& s, const hud_label& l)
{
    s.w_vec4i(0, "rect", "vec4i", l.rect);
    s.w_fp32(0, "font_text_size", "fp32", l.text_size);
    s.w_fp32(0, "font_sym_size", "fp32", l.text_size);
    s.w_fp32(0, "font_symt_size", "fp32", l.text_size);
    s.w_u32(0, "font_text_color", "u32", l.text_color);
    s.w_u32(0, "font_sym_color", "u32", l.text_color);
    s.w_u32(0, "font_symt_color", "u32", l.text_color);
    s.w_u8(0, "h_alignment", "u8", l.h_alignment);
    s.w_u8(0, "v_alignment", "u8", l.v_alignment);
    s.w_str(0, "caption", "stringz", str_shared(l.caption.c_str()));
}

// Writes one dialog layout into the archive it is given, which may be a named section or an array
// row: write_dialog uses it for both.
void write_dialog_profile(u_archive& s, const hud_dialog_profile& p)
{
    s.w_str(0, "name", "stringz", str_shared(p.name.c_str()));
    {
        // The braces around each array end the life of `rows`, so the icons' array is released
        // before the labels' array is opened in the same archive.
        auto rows = s.w_array(0, "icons", "rec_%04d", u32(p.icons.size()));
        for (const hud_ui_item& icon : p.icons)
            write_item(**rows->next(), icon);
    }
    {
        auto rows = s.w_array(0, "labels", "rec_%04d", u32(p.labels.size()));
        for (const hud_label& label : p.labels)
            write_label(**rows->next(), label);
    }
    if (u_archive_ptr confirm = s.do_w_section(0, "confirm_label", "section"))
        write_label(*confirm, p.confirm_label);
    if (u_archive_ptr cancel = s.do_w_section(0, "cancel_label", "section"))
        write_label(*cancel, p.cancel_label);
    s.w_vec4f(0, "exchange_hint", "vec4f", p.exchange_hint);
}

} // namespace

// Three fixed profiles go into named sections and any further ones into the "profiles" array, all
// in the same layout.
void write_dialog(u_archive& s, const hud_dialog& d)
{
    s.w_fp32(0, "alpha_rise_factor", "fp32", d.alpha_rise_factor);
    // The list sets the order of the three sections. std::pair deduces its types by value here, so
    // the names all become const char* in spite of their different lengths and the pairs share one
    // type, which the list needs. Only pointers to the profiles are stored.
    for (const auto& [name, profile] : {std::pair{"background_profile", &d.background_profile},
                                        std::pair{"xbox_profile", &d.xbox_profile},
                                        std::pair{"pc_profile", &d.pc_profile}})
        if (u_archive_ptr section = s.do_w_section(0, name, "section"))
            write_dialog_profile(*section, *profile);
    // As with the quick-throw slots, a claim may raise the announced count above the number of
    // profiles written but cannot lower it.
    const u32 count = std::max<u32>(d.claimed_profiles, u32(d.profiles.size()));
    auto rows = s.w_array(0, "profiles", "rec_%04d", count);
    for (const hud_dialog_profile& profile : d.profiles)
        write_dialog_profile(**rows->next(), profile);
}

// Writes the pictures and hint shown for usable objects. Unlike write_label, the hint keeps a
// separate size and colour for each of the three fonts. If its section cannot be opened, only
// those six keys are lost.
void write_use_icons(u_archive& s, const hud_use_icons& p)
{
    s.w_fp32(0, "alpha", "fp32", p.alpha);
    if (u_archive_ptr hint = s.do_w_section(0, "use_hint", "section")) {
        hint->w_fp32(0, "font_text_size", "fp32", p.text_size);
        hint->w_fp32(0, "font_sym_size", "fp32", p.sym_size);
        hint->w_fp32(0, "font_symt_size", "fp32", p.symt_size);
        hint->w_u32(0, "font_text_color", "u32", p.text_color);
        hint->w_u32(0, "font_sym_color", "u32", p.sym_color);
        hint->w_u32(0, "font_symt_color", "u32", p.symt_color);
    }
    s.w_str(0, "use_hint_text", "stringz", str_shared(p.use_hint_text.c_str()));
    s.w_vec2f(0, "wpn_size", "vec2f", p.wpn_size);
    s.w_fp32(0, "wpn_offset", "fp32", p.wpn_offset);
    s.w_fp32(0, "hint_offset", "fp32", p.hint_offset);
    {
        // The inner block keeps this `count` and `rows` apart from those of the icons below, and
        // releases the name array before the icon array is opened.
        const u32 count = std::max<u32>(p.claimed_ranger_icons, u32(p.ranger_icons.size()));
        auto rows = s.w_array(0, "ranger_icons", "rec_%04d", count);
        for (const std::string& name : p.ranger_icons)
            (*rows->next())->w_str(0, "name", "stringz", str_shared(name.c_str()));
    }
    const u32 count = std::max<u32>(p.claimed_icons, u32(p.icons.size()));
    auto rows = s.w_array(0, "icons", "rec_%04d", count);
    for (const hud_use_icon& icon : p.icons) {
        u_archive& row = **rows->next();
        // The picture lies flat in the row, and the action's name stands next to its keys. The
        // name tells the rows apart, so two rows with the same action would differ only in their
        // pictures.
        write_item(row, icon.icon);
        row.w_str(0, "action_name", "stringz", str_shared(icon.action_name.c_str()));
    }
}

namespace {

// Opens its own section, unlike most writers here that fill one already open, because the gamepad
// menu has two tables of this layout under different names. Without a section it returns and the
// menu goes on.
void write_gpad_table(u_archive& out, const char* name, const hud_gpad_info_table& t)
{
    u_archive_ptr s = out.do_w_section(0, name, "section");
    if (!s)
        return;
    s->w_vec2f(0, "position", "vec2f", t.position);
    s->w_vec2f(0, "size", "vec2f", t.size);
    s->w_vec2f(0, "text_offset", "vec2f", t.text_offset);
    s->w_fp32(0, "font_size", "fp32", t.font_size);
    write_colour(*s, "font_color", t.font_color);
    s->w_str(0, "font_name", "stringz", str_shared(t.font_name.c_str()));
    write_item_section(*s, "icon", t.icon);
    write_colour(*s, "frame_color", t.frame_color);
}

void write_anim_ref(u_archive& out, const char* key, const std::string& name)
{
    out.w_debug_info_impl(0, key, "ref_coloranim");
    out.w_str(0, key, "stringz", str_shared(name.c_str()));
}

} // namespace

// Writes the gamepad menu into an open section: ten fixed pictures, the popup's layout, the
// description label, the colours, one row per action, and the two tables. Apart from the label's
// font values and alignment, which are constants, the values come from the struct.
void write_gpad_menu(u_archive& s, const hud_gpad_menu& m)
{
    // The position in this table is the index into m.pictures, for example 2 for the d-pad and 3
    // for what lies behind it. A new picture needs a key here, a larger loop bound and room in the
    // struct's array. demo_gpad_menu fills the pictures by these numbers.
    static const char* const keys[] = {"central_segment", "central_glow",      "dpad_icon",    "dpad_icon_back",
                                       "buttons_icon",    "buttons_icon_back", "dpad_icon_ps", "dpad_icon_ps_back",
                                       "buttons_icon_ps", "buttons_icon_ps_back"};
    for (u32 i = 0; i < 10; ++i)
        write_item_section(s, keys[i], m.pictures[i]);
    if (u_archive_ptr p = s.do_w_section(0, "devices_popup", "section")) {
        p->w_vec2f(0, "base_lctrl_pos", "vec2f", m.base_lctrl_pos);
        p->w_vec2f(0, "base_rctrl_pos", "vec2f", m.base_rctrl_pos);
        p->w_fp32(0, "labels_indent", "fp32", m.labels_indent);
        p->w_u32(0, "fade_in_time", "u32", m.fade_in_time);
        p->w_u32(0, "fade_out_time", "u32", m.fade_out_time);
    }
    // The same keys as write_label, but only the rectangle and the caption come from the
    // configuration. The size of 0.025, the opaque white and the alignment of 0 are fixed, so
    // changing them in a configuration is not possible.
    if (u_archive_ptr l = s.do_w_section(0, "desc_label", "section")) {
        l->w_vec4i(0, "rect", "vec4i", m.desc_rect);
        l->w_fp32(0, "font_text_size", "fp32", 0.025f);
        l->w_fp32(0, "font_sym_size", "fp32", 0.025f);
        l->w_fp32(0, "font_symt_size", "fp32", 0.025f);
        l->w_u32(0, "font_text_color", "u32", 0xFFFFFFFF);
        l->w_u32(0, "font_sym_color", "u32", 0xFFFFFFFF);
        l->w_u32(0, "font_symt_color", "u32", 0xFFFFFFFF);
        l->w_u8(0, "h_alignment", "u8", 0);
        l->w_u8(0, "v_alignment", "u8", 0);
        l->w_str(0, "caption", "stringz", str_shared(m.desc_caption.c_str()));
    }
    write_colour(s, "color_on", m.color_on);
    write_colour(s, "color_off", m.color_off);
    write_colour(s, "color_disable", m.color_disable);
    write_colour(s, "disable_blink_color", m.disable_blink_color);
    s.w_u32(0, "disable_blink_time", "u32", m.disable_blink_time);
    write_anim_ref(s, "disable_color_anim", m.disable_color_anim);
    s.w_u32(0, "devices_draw_delay", "u32", m.devices_draw_delay);
    {
        // The block releases the row array before the tables are written to the same section.
        auto rows = s.w_array(0, "action_icons", "rec_%04d", u32(m.action_icons.size()));
        for (const hud_gpad_action_icon& icon : m.action_icons) {
            u_archive& o = **rows->next();
            // An action carries three pictures, one for each state. They are separate sections, so
            // a state can have its own drawing, though the demo uses one picture for all three.
            write_item_section(o, "icon", icon.icon);
            write_item_section(o, "off_icon", icon.off_icon);
            write_item_section(o, "disable_icon", icon.disable_icon);
            o.w_u8(0, "id", "u8", icon.id);
            o.w_str(0, "action", "stringz", str_shared(icon.action.c_str()));
            o.w_bool(0, "hide_if_wpn_active", "bool", icon.hide_if_wpn_active);
        }
    }
    write_gpad_table(s, "gas_table", m.gas_table);
    write_gpad_table(s, "health_table", m.health_table);
    write_item_section(s, "table_frame", m.table_frame);
    s.w_str(0, "open_popup_snd", "sound", str_shared(m.open_popup_snd.c_str()));
    s.w_str(0, "close_popup_snd", "sound", str_shared(m.close_popup_snd.c_str()));
    write_colour(s, "font_color", m.font_color);
    s.w_fp32(0, "font_size", "fp32", m.font_size);
    s.w_fp32(0, "text_offset", "fp32", m.text_offset);
    s.w_str(0, "font_name", "stringz", str_shared(m.font_name.c_str()));
    s.w_u32(0, "action_show_time", "u32", m.action_show_time);
    s.w_u32(0, "action_show_fade", "u32", m.action_show_fade);
    s.w_u32(0, "warning_blink_time", "u32", m.warning_blink_time);
    write_anim_ref(s, "warning_color_anim", m.warning_color_anim);
    s.w_str(0, "warning_sound", "sound", str_shared(m.warning_sound.c_str()));
}

// The rows keep the order of the vector, and draw_order is stored as a value of its own. Nothing
// here sorts by it or checks for duplicates.
void write_weapon_background(u_archive& out, const std::vector<hud_background_item>& items)
{
    auto rows = out.w_array(0, "items", "rec_%04d", u32(items.size()));
    for (const hud_background_item& item : items) {
        u_archive& row = **rows->next();
        write_item(row, item.item);
        row.w_u8(0, "tile_flag", "u8", item.tile_flag);
        row.w_u8(0, "draw_order", "u8", item.draw_order);
    }
}

// The list of sections, in the order in which hud_config_file writes them. Each name has a branch
// in write_section, and the spelling has to agree with it to the letter.
const std::vector<std::string>& hud_config_sections()
{
    // A local static is built once, on the first call, and lives to the end of the program, so the
    // returned reference stays valid.
    static const std::vector<std::string> names = {
        "ui.ui_crosshair",       "ui.ui_hitmarker",        "ui.ui_weapon",
        "ui.ui_shells",          "ui.ui_nightvision",      "ui.ui_nightvision_lowbat",
        "ui.ui_nv_light_indicator", "ui.ui_use_objects_icons", "ui.ui_hud_sounds",
        "ui.ui_milestone",       "ui.ui_mouse_cursors",    "ui.ui_dialog_mode",
        "ui.ui_arrow_icon",      "ui.ui_trade_deal",       "ui.ui_bullet_exchange",
        "ui.ui_pause_label",     "ui.ui_crosshitmark_icon", "ui.ui_attachhitmark_icon",
        "ui.ui_friendhitmark_icon", "ui.hit_effects",      "ui.game_news",
        "ui.weapon_background",  "ui.ui_popup_gpad_menu",  "ui.ui_money_icon",
    };
    return names;
}

// Builds the whole configuration. The section whose name equals config.left_out is omitted
// entirely, not written empty; a left_out that matches no name changes nothing.
bytes hud_config_file(const hud_config& config, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        for (const std::string& name : hud_config_sections()) {
            if (name != config.left_out)
                write_section(out, config, name);
            // This test is separate from the one above, so the root keys are written even when the
            // crosshair's section is the one left out. They come right after that section's place
            // in the file.
            if (name == "ui.ui_crosshair")
                write_root_keys(out, config);
        }
    });
}

// The HUD's saved state as flat keys at the archive's root, with no section. The order and the
// types are part of the layout: the two disabled fields and the floating one are signed 32-bit, so
// negative values survive, while the modes are single bytes. The flags go out together as one set
// of bits.
bytes hud_saved_record(const hud_saved& r, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        out.w_bool8_bits(0, "flags0", "bool8", r.flags0);
        out.w_s32(0, "_hud_disabled", "s32", r.hud_disabled);
        out.w_s32(0, "_hud_draw_disabled", "s32", r.hud_draw_disabled);
        out.w_s32(0, "_floating", "s32", r.floating);
        out.w_u8(0, "_ui_mode", "u8", r.ui_mode);
        out.w_u8(0, "_ui_mode_last", "u8", r.ui_mode_last);
        out.w_fp32(0, "_disp", "fp32", r.disp);
        out.w_fp32(0, "_disp_speed", "fp32", r.disp_speed);
        out.w_fp32(0, "_tgt_disp", "fp32", r.tgt_disp);
        out.w_u32(0, "_timer_hit_sound", "u32", r.timer_hit_sound);
        out.w_vec3f(0, "_last_dir_inert", "vec3f", r.last_dir_inert);
        out.w_vec3f(0, "_last_dir", "vec3f", r.last_dir);
        out.w_vec3f(0, "_last_pos", "vec3f", r.last_pos);
        out.w_fp32(0, "_off_ang", "fp32", r.off_ang);
    });
}

// Writes two independent tables into an open section: screen particles and camera tracks, each
// keyed by `id` and each with an inner array of slots. The two share no fields, so a hit id may be
// present in one table and absent from the other.
void write_hit_effects(u_archive& s, const hud_hit_effects& effects)
{
    auto particles = s.w_array(0, "hit_screen_particles", "rec_%04d", u32(effects.particles.size()));
    for (const hud_hit_particles& record : effects.particles) {
        u_archive& r = **particles->next();
        r.w_u32(0, "id", "u32", record.id);
        r.w_u8(0, "type_id", "u8", record.type_id);
        // The inner arrays pass no name pattern for their rows, unlike the outer ones with
        // "rec_%04d". Giving them one would change the row names in the output.
        auto slots = r.w_array(0, "hit_screen_particles_arr", nullptr, u32(record.slots.size()));
        for (const hud_hit_particle_slot& slot : record.slots) {
            u_archive& o = **slots->next();
            o.w_u8(0, "id", "u8", slot.id);
            // Three particle names per slot, all written even when empty, so each slot has the
            // same set of keys.
            write_particle_key(o, "particle", slot.particle);
            write_particle_key(o, "particle_m", slot.particle_m);
            write_particle_key(o, "particle_gm", slot.particle_gm);
            o.w_s32(0, "x", "s32", slot.x);
            o.w_s32(0, "y", "s32", slot.y);
        }
    }
    // Lets go of the first array before the second is opened in the same section. Without this the
    // handle would live to the end of the function, as no block surrounds it.
    particles = nullptr;
    auto tracks = s.w_array(0, "hit_camera_tracks", "rec_%04d", u32(effects.tracks.size()));
    for (const hud_hit_tracks& record : effects.tracks) {
        u_archive& r = **tracks->next();
        r.w_u32(0, "id", "u32", record.id);
        r.w_bool(0, "force_restart", "bool", record.force_restart);
        r.w_bool(0, "depend_from_hit", "bool", record.depend_from_hit);
        r.w_bool(0, "depend_from_direction", "bool", record.depend_from_direction);
        r.w_u32(0, "cooldown", "u32", record.cooldown);
        // The hit limits and the factor limits are written as given: nothing here checks that a
        // minimum lies below its maximum.
        r.w_fp32(0, "min_hit", "fp32", record.min_hit);
        r.w_fp32(0, "max_hit", "fp32", record.max_hit);
        r.w_fp32(0, "min_factor", "fp32", record.min_factor);
        r.w_fp32(0, "max_factor", "fp32", record.max_factor);
        auto slots = r.w_array(0, "hit_camera_track_arr", nullptr, u32(record.slots.size()));
        for (const hud_hit_track_slot& slot : record.slots) {
            u_archive& o = **slots->next();
            o.w_u8(0, "id", "u8", slot.id);
            o.w_fp32(0, "dmg", "fp32", slot.dmg);
            o.w_u8(0, "count", "u8", slot.count);
            o.w_str(0, "track", "stringz", str_shared(slot.track.c_str()));
        }
    }
}

namespace {

// The demo's hit effects: a bullet hit (type 0, a blood type) puts blood
// on the screen in every direction's slot, in the blood HUD particle type,
// and shakes the view with the demo's hit track, harder for stronger hits.
hud_hit_effects demo_hit_effects()
{
    hud_hit_effects e;
    // The record starts with an empty slot list, and the loop below adds eight, numbered 0 to 7.
    hud_hit_particles blood{0, 1, {}};
    // The last two values of a slot are signs: the first alternates with the slot's number, the
    // second splits the eight into halves. Slot 3 gets 1 and 1, slot 4 gets -1 and -1. Each pair
    // of signs thus occurs twice.
    for (u8 slot = 0; slot < 8; ++slot)
        blood.slots.push_back({slot, "hud\\blood_splash", "hud\\blood_splash_monster", "hud\\blood_splash_mask",
                               slot % 2 ? 1 : -1, slot < 4 ? 1 : -1});
    e.particles.push_back(blood);
    hud_hit_tracks shake;
    shake.id = 0;
    shake.depend_from_direction = true;
    shake.cooldown = 250;
    // The lower hit limit of 0.05 goes with the lower factor of 0.3, and the upper limit of 0.5
    // with the factor of 1. The four values have to be changed as two pairs to keep the shake
    // growing with the hit.
    shake.min_hit = 0.05f;
    shake.max_hit = 0.5f;
    shake.min_factor = 0.3f;
    shake.max_factor = 1;
    // All eight slots name the same track, so the direction of the hit does not change which
    // motion is named. The slots are still listed one by one, because each direction needs its own
    // entry.
    for (u8 slot = 0; slot < 8; ++slot)
        shake.slots.push_back({slot, -1, 1, "levels_tracks\\demo_hit"});
    e.tracks.push_back(shake);
    return e;
}

// The demo's hit feedback: the three hit marks the sun's disc at the
// screen's centre, white at no power to red at full (the cross mark) and
// green and yellow; the direction marker a narrow sun bar above the centre;
// the sound table's hit confirmations.
template <class Item>
void demo_hit_feedback(hud_config& c, const Item& item)
{
    const _vec4<s32> centre{s32(demo_hitmark_rect[0]), s32(demo_hitmark_rect[1]), s32(demo_hitmark_rect[2]),
                            s32(demo_hitmark_rect[3])};
    // Builds a mark with two borders: `low` at power 0 and `high` at power 1. The icon itself
    // starts in the low colour. Passing the same colour twice, as the attach and friend marks do,
    // gives a mark whose colour does not depend on the power.
    const auto mark = [&](u32 low, u32 high) {
        hud_hit_mark m;
        m.icon.icon = item("demo\\sun", centre, low);
        m.icon.appearance = 50;
        m.icon.show_delay = 400;
        m.icon.falloff = 300;
        m.icon.ignore_values = true;
        m.borders = {{0.0f, low, item("demo\\sun", centre, low)}, {1.0f, high, item("demo\\sun", centre, high)}};
        return m;
    };
    c.cross_hitmark = mark(demo_hitmark_low, demo_hitmark_high);
    c.attach_hitmark = mark(0xFF40FF40, 0xFF40FF40);
    c.friend_hitmark = mark(0xFFFFFF40, 0xFFFFFF40);
    // The marker's window starts at 0, 0 and gives only a size of 24 by 48; the hit marks, by
    // contrast, carry a full rectangle at the screen's centre.
    c.hitmarker.marker = item("demo\\sun", {0, 0, 24, 48}, 0xFFFF2020);
    c.hitmarker.marker.scale = 3;
    c.hitmarker.lifetime = 2000;
    c.hitmarker.position_const = 0.5f;
    c.hitmarker.dead_npc_factor = 0.5f;
    // The three events are told apart by their ids but share one sound file, so in the demo they
    // cannot be distinguished by ear.
    c.sounds = {{"hit", {"demo\\hit"}}, {"attach_hit", {"demo\\hit"}}, {"friend_hit", {"demo\\hit"}}};
    c.single_hit_sound = true;
    c.hit_sound_cooldown = 300;
}

// Makes a picture from one cell of the demo's HUD atlas. The window gives the place and size,
// `colour` the tint, and `fit` goes into the scale field, with 0 unless the caller asks for
// something else. For a cell at 128, 0 of 64 by 64 texels the texture rectangle becomes {129, 1,
// 62, 62}, so a cell must be more than 2 texels wide and high.
hud_ui_item atlas_item(const hud_atlas_cell& cell, _vec4<s32> window, u32 colour, u32 fit = 0)
{
    hud_ui_item i;
    i.texture = demo_hud_atlas;
    // A texel in from the cell's edge: filtering would bleed the next
    // cell's picture into this one's border.
    i.tex_rect = {cell.x + 1, cell.y + 1, cell.w - 2, cell.h - 2};
    i.wnd_rect = window;
    i.color = colour;
    i.scale = fit;
    return i;
}

// The demo's crosshair: four thin white bars of the atlas's magazine cell,
// 24 pixels long, 3 across.
hud_crosshair demo_crosshair()
{
    hud_crosshair c;
    // Width comes before height: `across` is the lying bar for left and right, `down` the standing
    // one for top and bottom.
    const _vec4<s32> across{0, 0, 24, 3}, down{0, 0, 3, 24};
    // Piece 0 is a small 4 by 4 dot in the centre, in addition to the four bars.
    c.pieces[0] = atlas_item(hud_atlas_magazine, {0, 0, 4, 4}, 0xFFFFFFFF, 2);
    c.pieces[1] = c.pieces[2] = atlas_item(hud_atlas_magazine, across, 0xFFFFFFFF, 2);
    c.pieces[3] = c.pieces[4] = atlas_item(hud_atlas_magazine, down, 0xFFFFFFFF, 2);
    // Only the colour for aiming at nobody is set. The enemy and friend colours keep the defaults
    // of hud_crosshair.
    c.colours[0] = demo_crosshair_colour;
    return c;
}

} // namespace

// Starts from the struct's defaults and sets what the demo needs, so fields not named here are
// still written with their default values. The references taken below (`r`, `a`, `f`, `t`) point
// into `w`, which is why filling them fills the returned widget.
hud_weapon_widget demo_weapon_widget()
{
    hud_weapon_widget w;
    w.primary_frame = atlas_item(hud_atlas_frame, {0, 0, 128, 64}, 0xFFFFFFFF);
    // A copy made now: changing the primary frame further down would not reach the secondary one
    // or the active ammunition frame.
    w.secondary_frame = w.primary_frame;
    // An upright magazine, its fill the loaded share from the left: the
    // ammunition pop-up draws it 0.8 of its height tall and as wide as its
    // own aspect makes it, beside the loaded count (a wide bar would cover
    // the count in a white block).
    w.magazine = atlas_item(hud_atlas_magazine, {0, 0, 10, 16}, 0xFFFFFFFF);
    w.font_name = "regular";
    w.font_size = 0.03f;
    // The top byte is the alpha, so the first glow is at 160 of 255 and the second at 128. Both
    // use the same atlas cell and differ in tint.
    w.small_glow = atlas_item(hud_atlas_glow, {0, 0, 64, 64}, 0xA0FFB040);
    w.small_glow2 = atlas_item(hud_atlas_glow, {0, 0, 64, 64}, 0x80FFFFFF);
    w.empty_icon = atlas_item(hud_atlas_empty, {0, 0, 32, 32}, 0xFFFFFFFF);
    w.active_ammo_frame_icon = w.primary_frame;
    w.background_top = atlas_item(hud_atlas_band, {0, 0, 1024, 512}, 0xFFFFFFFF);
    w.background_bottom = atlas_item(hud_atlas_band, {0, 0, 1024, 220}, 0xFFFFFFFF);
    // The bottom band darkens towards the bottom edge.
    w.background_bottom.flip_tc = 2;
    w.reload_key_xpad = "x_x";
    hud_weapon_ribbon& r = w.top_ribbon;
    r.base_position = {demo_weapon_ribbon_right, demo_weapon_ribbon_y};
    r.slot_size = {200, 110};
    // With the slot of 200 by 110, a scale of 0.8 gives 160 by 88 and a scale of 1.1 gives 220 by
    // 121. The gap between slots is set separately, by slots_space.
    r.min_slot_scale = 0.8f;
    r.max_slot_scale = 1.1f;
    r.min_alpha_mark = 0.5f;
    r.slots_space = 24;
    r.font_size = 0.035f;
    // The pistol's slot at the right, the rifles' left of it.
    r.slots = {{1, 0, {}}, {2, 1, {}}, {16, 2, {}}};
    hud_ammo_ribbon& a = w.ammo_ribbon;
    // The window matches slot_size. Should the two ever differ, write_ammo_ribbon stores the
    // slot's size and ignores this width and height.
    a.frame = atlas_item(hud_atlas_frame, {0, 0, 72, 56}, 0xFFFFFFFF);
    a.slot_size = {72, 56};
    a.slot_base = {0, demo_ammo_ribbon_y};
    a.font_size = 0.03f;
    a.font_position = {-6, 10};
    // The kind's picture left of the count, which ends at the frame's right.
    a.icon_offset = {-20, 0};
    a.selected_color = 0xFFFFE080;
    a.unselected_color = 0xFFA0A0A0;
    // The kinds by their items' static-data keys: the rifle cartridges and
    // the money, which no demo firearm loads (the level's box shares its
    // key 0 with the firearms and goes into them) and the demo player
    // carries from the start (demo_carried_ammo).
    const u32 keys[] = {demo_rifle_ammo_static_id, demo_money_static_id};
    // Id and index both follow the position in `keys`, giving {0, 0, rifle cartridges} and {1, 1,
    // money}. The bound comes from the array, so another kind needs only another key. The casts
    // are needed because braces do not allow a u32 to be narrowed to u8 silently.
    for (u32 i = 0; i < std::size(keys); ++i)
        a.slots.push_back({u8(i), u8(i), keys[i]});
    w.active_wpn_v_pos = demo_active_wpn_v_pos;
    w.active_wpn_slot_size = {demo_active_wpn_slot_size[0], demo_active_wpn_slot_size[1]};
    w.active_right_screen_border = demo_active_right_border;
    hud_fastdrop_switcher& f = w.fastdrop_switcher;
    f.position = {demo_quick_throw_position[0], demo_quick_throw_position[1]};
    f.central_segment = atlas_item(hud_atlas_frame, {0, 0, 64, 64}, 0xFFFFFFFF);
    f.central_glow = atlas_item(hud_atlas_glow, {0, 0, 96, 96}, 0x80FFB040);
    f.segment_ver = atlas_item(hud_atlas_band, {0, 0, 48, 24}, 0xFFFFFFFF);
    f.segment_hor = atlas_item(hud_atlas_band, {0, 0, 24, 48}, 0xFFFFFFFF);
    // Mouse and d-pad share a picture, as do their backs below. The "ps" variants are not set here
    // and keep their defaults.
    f.mouse_icon = f.dpad_icon = atlas_item(hud_atlas_dpad, {0, 0, 32, 32}, 0xFFFFFFFF);
    f.mouse_icon_back = f.dpad_icon_back = atlas_item(hud_atlas_glow, {0, 0, 40, 40}, 0xFF404040);
    f.font_name = "regular";
    // Builds one quick-throw slot. Direction 2 puts the icon 40 to the left and the text 60 to the
    // left; any other direction puts them 40 and 56 to the right. The offsets are thus not mirror
    // images for the text, only for the icon.
    const auto slot = [](u8 idx, u8 id, u8 direction, const hud_atlas_cell& cell) {
        hud_fastdrop_slot s;
        s.slot_idx = idx;
        s.slot_id = id;
        s.slot_position = direction;
        s.icon = atlas_item(cell, {0, 0, 40, 40}, 0xFFFFFFFF);
        s.icon_offset = {direction == 2 ? -40.0f : 40.0f, 0};
        s.text_offset = {direction == 2 ? -60.0f : 56.0f, 16};
        return s;
    };
    // The grenades' slot, the remote charge's and the sticky charge's.
    f.slots = {slot(0, demo_quick_throw_left_slot, 2, hud_atlas_grenade),
               slot(1, demo_quick_throw_right_slot, 3, hud_atlas_charge),
               slot(2, demo_quick_throw_other_slot, 3, hud_atlas_grenade)};
    // Has to follow the assignment of f.slots, which creates the element. Only this third slot
    // lists a level; the first two have empty lists.
    f.slots[2].dlcs = {demo_quick_throw_other_level};
    hud_info_table& t = w.info_table;
    t.health = atlas_item(hud_atlas_medkit, {0, 0, 32, 32}, 0xFFFFFFFF);
    t.filter = atlas_item(hud_atlas_filter, {0, 0, 32, 32}, 0xFFFFFFFF);
    // The table dims and reddens the mask's picture when none is carried.
    t.gasmask = t.gasmask_empty = atlas_item(hud_atlas_gasmask, {0, 0, 32, 32}, 0xFFFFFFFF);
    t.font_name = "regular";
    return w;
}

hud_shells demo_shells()
{
    hud_shells s;
    // The window is empty on purpose of layout only: the size of a shell slot is given by
    // slot_size on the next line, and the picture adds none of its own.
    s.frame = atlas_item(hud_atlas_frame, {0, 0, 0, 0}, 0xFFFFFFFF);
    s.slot_size = {demo_shell_slot_size[0], demo_shell_slot_size[1]};
    s.font_name = "regular";
    s.font_color = 0xFFFFE080;
    return s;
}

hud_money_icon demo_money_icon()
{
    hud_money_icon m;
    // The money is drawn with an ammunition cell of the atlas, in keeping with money being one of
    // the kinds in the demo's ammunition row.
    m.icon.icon = atlas_item(hud_atlas_ammo_b, {0, 0, 24, 48}, 0xFFFFFFFF);
    m.icon.font_name = "regular";
    // The size is 30 here but 0.03 in the weapon widget, so the two are not in the same unit and a
    // value cannot be copied between them.
    m.icon.font_size = 30;
    m.icon.text_color = 0xFFFFE080;
    m.background = atlas_item(hud_atlas_frame, {0, 0, 0, 0}, 0xFFFFFFFF);
    m.position = {demo_money_position[0], demo_money_position[1]};
    m.size = {120, 96};
    return m;
}

hud_use_icons demo_use_icons()
{
    hud_use_icons p;
    p.use_hint_text = demo_use_hint_key;
    p.wpn_size = {128, 64};
    p.wpn_offset = 8;
    p.hint_offset = 240;
    // Four of the five actions that get a picture below; "trade" is not among them. The names must
    // match the action names letter for letter to refer to the same action.
    p.ranger_icons = {"take", "weapon_take", "weapon_replace", "gasmask_take"};
    // The taking hand, a rifle (to take, or to take in place of the one
    // carried) and the gas mask, each in the picture's
    // aspect, at most twice as wide as the rectangle is high, centred on
    // its height.
    const auto icon = [](const char* action, const hud_atlas_cell& cell) {
        // The height of the demo rectangle is the side that the pictures are fitted to. Its width
        // is not used.
        const s32 side = s32(demo_use_icon_rect[3]);
        // Integer arithmetic, multiplying before dividing so that the ratio is not lost. With a
        // side of 64 and a cell of 192 by 48 the width would be 256, is held to 128, and the
        // height follows as 32; the picture then moves down by (64 - 32) / 2 = 16. The height must
        // be computed after the width, and a cell with a zero side would divide by zero.
        const s32 w = std::min(side * cell.w / cell.h, 2 * side), h = w * cell.h / cell.w;
        hud_use_icon i;
        i.action_name = action;
        i.icon = atlas_item(cell, {s32(demo_use_icon_rect[0]), s32(demo_use_icon_rect[1]) + (side - h) / 2, w, h},
                            0xFFFFFFFF);
        return i;
    };
    p.icons = {icon("take", hud_atlas_hand), icon("trade", hud_atlas_hand), icon("weapon_take", hud_atlas_rifle),
               icon("weapon_replace", hud_atlas_rifle), icon("gasmask_take", hud_atlas_gasmask)};
    return p;
}

// Fills the menu's pictures by index, in the order of the key table in write_gpad_menu. Even
// indices from 2 to 8 are marks, odd ones from 3 to 9 lie behind them.
hud_gpad_menu demo_gpad_menu()
{
    hud_gpad_menu m;
    m.pictures[0] = atlas_item(hud_atlas_frame, {0, 0, 140, 140}, 0xC0FFFFFF);
    m.pictures[1] = atlas_item(hud_atlas_glow, {0, 0, 180, 180}, 0x60FFB040);
    // The d-pad's and the buttons' marks (2, 4; their pad-kind twins 6, 8),
    // each on a dark glow behind it.
    m.pictures[2] = m.pictures[6] = atlas_item(hud_atlas_dpad, {0, 0, 48, 48}, 0xFFFFFFFF);
    m.pictures[4] = m.pictures[8] = atlas_item(hud_atlas_buttons, {0, 0, 48, 48}, 0xFFFFFFFF);
    m.pictures[3] = m.pictures[5] = m.pictures[7] = m.pictures[9] =
        atlas_item(hud_atlas_glow, {0, 0, 64, 64}, 0xFF404040);
    // The two positions mirror each other about 512, the middle of a 1024 wide screen: 512 - 212 =
    // 300 and 512 + 212 = 724. Moving one side means moving the other by the same amount the
    // opposite way.
    m.base_lctrl_pos = {300, 440};
    m.base_rctrl_pos = {724, 440};
    m.labels_indent = 24;
    m.fade_in_time = m.fade_out_time = 150;
    m.color_on = demo_gpad_color_on;
    m.color_off = demo_gpad_color_off;
    m.color_disable = demo_gpad_color_disable;
    m.disable_blink_time = 600;
    m.devices_draw_delay = 100;
    // One picture serves the on, off and disabled states, so the menu's three state colours have
    // to tell them apart. The id is not set and stays at its default; the action's name identifies
    // the entry. Only the medkit asks to be hidden while a weapon is active.
    const auto icon = [](const char* action, const hud_atlas_cell& cell, _vec4<s32> window, bool hide) {
        hud_gpad_action_icon a;
        a.icon = a.off_icon = a.disable_icon = atlas_item(cell, window, 0xFFFFFFFF);
        a.action = action;
        a.hide_if_wpn_active = hide;
        return a;
    };
    // White pictures, so that an icon shows its state's colour.
    m.action_icons = {icon("medkit", hud_atlas_medkit, {0, 0, 40, 40}, true),
                      icon("gasmask", hud_atlas_gasmask, {0, 0, 40, 40}, false),
                      icon("filter", hud_atlas_filter, {0, 0, 40, 40}, false),
                      icon("nightvision", hud_atlas_goggles, {0, 0, 40, 40}, false),
                      icon("charger", hud_atlas_charger, {0, 0, 40, 40}, false),
                      icon("wpn_next", hud_atlas_next, {0, 0, 40, 40}, false)};
    m.table_frame = atlas_item(hud_atlas_frame, {0, 0, 0, 0}, 0xFFFFFFFF);
    m.font_name = "regular";
    m.font_size = 0.03f;
    m.action_show_time = 2000;
    m.action_show_fade = 250;
    m.warning_blink_time = 1000;
    return m;
}

// Gathers the demo's parts into one configuration. Sections that are not filled here, such as the
// dialog, the milestone and the weapon background, are still written by hud_config_file, with the
// defaults of their structs.
hud_config demo_hud_config()
{
    hud_config c;
    // For pictures that use a texture of their own and not a cell of the atlas: the texture
    // rectangle keeps its default, where atlas_item would set one. demo_hit_feedback takes this
    // lambda as a template parameter, as a lambda's type has no name to declare.
    const auto item = [](const char* texture, _vec4<s32> rect, u32 colour) {
        hud_ui_item i;
        i.texture = texture;
        i.wnd_rect = rect;
        i.color = colour;
        i.scale = 0;
        return i;
    };
    c.nv_background = item("demo\\ragdoll",
                           {s32(demo_indicator_rect[0]), s32(demo_indicator_rect[1]), s32(demo_indicator_rect[2]),
                            s32(demo_indicator_rect[3])},
                           0xFFFFFFFF);
    c.icon_position = {936, 52};
    // At 56 against 48, the black disc stands out by 4 on each side when the two are centred on
    // the same point, and so gives the lighted and unlighted icons a dark rim.
    c.nv_icon_background = item("demo\\sun", {0, 0, 56, 56}, 0xFF000000);
    c.nv_icon_lighted = item("demo\\sun", {0, 0, 48, 48}, 0xFFFFFFFF);
    c.nv_icon_not_lighted = item("demo\\sun", {0, 0, 48, 48}, 0xFFFF4040);
    c.pause_text_key = "$paused";
    demo_hit_feedback(c, item);
    c.hit_effects = demo_hit_effects();
    c.use_icons = demo_use_icons();
    c.game_news.font_name = "regular";
    // Large enough to read on the demo screen from the capture's view (at
    // smaller sizes its thin letters drop out there); the hints are short
    // enough (at most 25 letters of about 0.45 of the size each) to fit
    // inside the ticker's zone, the screen's 1024 design pixels less their
    // fading edges (80%), so that each is seen whole as it passes.
    c.game_news.font_size = 72;
    c.crosshair = demo_crosshair();
    // Wide enough for a scripted dispersion of half the field of view, and
    // quick to follow it.
    c.disp_limit = {0.0f, 1.5f};
    // Goes out as "disp_speed_hud" beside the limit in the crosshair's section, though neither
    // belongs to demo_crosshair.
    c.disp_speed = 8;
    c.weapon = demo_weapon_widget();
    c.money_icon = demo_money_icon();
    c.shells = demo_shells();
    c.gpad_menu = demo_gpad_menu();
    // These three belong together, as write_section puts them all in the trade deal's section. The
    // bullet exchange after them has a section of its own.
    c.trade_deal = demo_trade_base();
    c.single_bar = demo_single_bar();
    c.deal_bars = demo_trade_deal_bars();
    c.bullet_exchange = demo_bullet_exchange();
    c.cursor_icon = atlas_item(hud_atlas_cursor, {0, 0, 16, 16}, demo_cursor_colour);
    return c;
}

} // namespace vfx
