/*
 * Turns typed records into the fields of the game's type tables, and builds a demo set of those
 * tables. Each public writer appends one record to the archive it is given; records_table calls it
 * once per element through type_table, and add_demo_type_tables stores the resulting bytes as
 * chunks of the config file. Field order is the format, so a writer's calls and the demo's
 * positional initializers both depend on keeping their order. Short lists of bit names, values and
 * presets are padded to a fixed number of fields, which keeps later fields at their expected
 * places.
 */
#include "formats/type_record_writers.h"

#include <iterator>

#include "core/archive/u_archive.h"
#include "core/fs/storage.h"
#include "core/strings/str_shared.h"
#include "game_data/hud_config_writer.h"
#include "game_data/weapon_data_writer.h"
#include "graphics/texture_writers.h"
#include "objects/spawning/clsid.h"

namespace vfx {

namespace {

// The position of a name is its index in behaviour_type_record::values and its place in the file,
// so a name cannot be moved without moving the values too.
constexpr const char* behaviour_keys[] = {
    "enemy_is_in_cover",
    "enemy_is_in_cover_distance",
    "friendly_cover_is_too_close",
    "member_cover_distance",
    "cover_is_close_than_effective_dist",
    "cover_is_further_than_effective_dist",
    "cover_to_effective_dist_penalty",
    "direction_of_fire_is_closed",
    "direction_of_fire_is_closed_effective",
    "line_of_fire_is_invalid",
    "line_of_fire_is_invalid_effective",
    "cover_direction_penalty",
    "cover_direction_border_nopenalty",
    "cover_to_enemy_dist_penalty",
    "no_direct_path_penalty",
    "cover_is_close_than_move_dist",
    "cover_is_further_than_move_dist",
    "self_to_cover_move_penalty",
    "walk_through_enemy_dot",
    "walk_through_enemy_penalty",
    "min_effective_dist",
    "max_effective_dist",
    "min_cover_dist",
    "max_cover_dist",
    "max_schema",
};
// Counted from zero: entry 12 is "cover_direction_border_nopenalty", the only value written with
// w_angle. It has to follow that name if the list changes.
constexpr u32 behaviour_angle_index = 12;
// Stops the build when the number of names and values differ, which would let the write loop run
// past the names. It does not notice a changed order.
static_assert(std::size(behaviour_keys) == std::tuple_size_v<decltype(behaviour_type_record::values)>);

// The type argument is the tag given to w_str with the text; strings tagged "stringz", "choose" or
// "particles, str_shared" all take this same path.
void put_string(u_archive& out, const char* key, const char* type, const std::string& text)
{
    out.w_str(0, key, type, str_shared(text.c_str()));
}

// Starts a record with its name and id through the writer that user_data_table uses, so both kinds
// of table share one head layout.
void put_head(u_archive& out, const std::string& name, u32 id)
{
    write_user_data(out, {name, id});
}

// A bool field holding any byte: the tag "bool", then the byte as given.
void put_flag(u_archive& out, const char* key, u8 byte)
{
    // The two calls together make up one field: the tag has to come before the byte it describes,
    // and neither may be dropped or moved alone.
    out.w_debug_info_impl(0, key, "bool");
    out.storage()->w_fixed(byte);
}

// Adds the number without padding, so ("bit", 5) gives "bit5", unlike the "rec_%04d" names of
// array records.
std::string numbered(const char* prefix, u32 index)
{
    return prefix + std::to_string(index);
}

// Writes 32 strings whatever the size of the list. With three names, bit0 to bit2 carry them and
// bit3 to bit31 are empty; names after the 32nd are ignored.
void put_bit_names(u_archive& out, const std::vector<std::string>& names)
{
    for (u32 bit = 0; bit < 32; ++bit)
        put_string(out, numbered("bit", bit).c_str(), "stringz", bit < names.size() ? names[bit] : std::string());
}

} // namespace

void write_sound_type(u_archive& out, const sound_type_record& record)
{
    put_head(out, record.name, record.id);
    out.w_fp32(0, "range", "fp32", record.range);
    out.w_u32(0, "feel2real", "u32", record.feel2real);
    out.w_u8(0, "type", "u8", record.type);
}

void write_hit_type(u_archive& out, const hit_type_record& record)
{
    put_head(out, record.name, record.id);
    put_flag(out, "blood", record.blood);
}

void write_inner_shape_type(u_archive& out, const inner_shape_type_record& record)
{
    put_head(out, record.name, record.id);
    out.w_fp32(0, "radius", "fp32", record.radius);
}

void write_shape_type(u_archive& out, const shape_type_record& record)
{
    put_head(out, record.name, record.id);
    out.w_u32(0, "inner_type", "u32", record.inner_type);
}

void write_behaviour_type(u_archive& out, const behaviour_type_record& record)
{
    put_head(out, record.name, record.id);
    for (u32 i = 0; i < record.values.size(); ++i) {
        // Both branches take one float from the same array; the angle differs in the call and in
        // its tag, "angle, fp32".
        if (i == behaviour_angle_index)
            out.w_angle(0, behaviour_keys[i], "angle, fp32", record.values[i]);
        else
            out.w_fp32(0, behaviour_keys[i], "fp32", record.values[i]);
    }
}

void write_damage_handle(u_archive& out, const damage_handle_record& record)
{
    put_head(out, record.name, record.id);
    out.w_fp32(0, "crit_damage", "fp32", record.crit_damage);
    out.w_fp32(0, "hit_damage", "fp32", record.hit_damage);
    out.w_u32(0, "crit_cooldown", "u32", record.crit_cooldown);
    out.w_u32(0, "hit_cooldown", "u32", record.hit_cooldown);
    out.w_u32(0, "dead_hit_cooldown", "u32", record.dead_hit_cooldown);
    // The clamp angles are in degrees and go out as plain floats. They do not use w_angle, which
    // this file keeps for the behaviour angle held in radians.
    out.w_fp32(0, "clamp_angle_min", "fp32", record.clamp_angle_min);
    out.w_fp32(0, "clamp_angle_max", "fp32", record.clamp_angle_max);
    out.w_fp32(0, "clamp_angle_speed", "fp32", record.clamp_angle_speed);
    out.w_fp32(0, "overpower", "fp32", record.overpower);
    out.w_u32(0, "long_crit_cooldown", "u32", record.long_crit_cooldown);
    put_flag(out, "play_crit_as_delta", record.play_crit_as_delta);
    put_flag(out, "hit_delta_while_crit", record.hit_delta_while_crit);
    put_flag(out, "taran_allowed", record.taran_allowed);
}

void write_achievement_type(u_archive& out, const achievement_type_record& record)
{
    put_head(out, record.name, record.id);
    out.w_u32(0, "trophy_id", "u32", record.trophy_id);
}

void write_achievement_icon(u_archive& out, const achievement_icon_record& record)
{
    put_head(out, record.name, record.id);
    // The section is a temporary that stays alive until write_ui_item_record returns, so the
    // icon's fields go inside "icon" and not beside it.
    write_ui_item_record(*out.do_w_section(0, "icon", "section"), record.icon);
}

void write_hud_particles_type(u_archive& out, const hud_particles_type_record& record)
{
    put_head(out, record.name, record.id);
    put_flag(out, "controlled", record.controlled);
    put_string(out, "wipe_particles", "particles, str_shared", record.wipe_particles);
}

// The record's length depends on its flags. Each flag is written ahead of its optional fields, so
// a reader knows whether they follow. The demo's "kills" has both flags 0 and ends right after
// "tokenized".
void write_net_prop(u_archive& out, const net_prop_record& record)
{
    put_head(out, record.name, record.id);
    out.w_s32(0, "min_value", "s32", record.min_value);
    out.w_s32(0, "def_value", "s32", record.def_value);
    out.w_s32(0, "max_value", "s32", record.max_value);
    put_flag(out, "persistent", record.persistent);
    put_flag(out, "bitwise", record.bitwise);
    // Any byte other than 0 counts as set, and the names come before the "tokenized" flag. When
    // the flag is 0, bit_names is not written even if it is filled.
    if (record.bitwise)
        put_bit_names(out, record.bit_names);
    put_flag(out, "tokenized", record.tokenized);
    // Ten values are written, with -1 for those not given. The demo's "team" has {0, 1}, so value0
    // is 0, value1 is 1 and value2 to value9 are -1. Values after the tenth are ignored.
    if (record.tokenized)
        for (u32 i = 0; i < 10; ++i)
            out.w_s32(0, numbered("value", i).c_str(), "s32", i < record.values.size() ? record.values[i] : -1);
}

void write_player_prop(u_archive& out, const player_prop_record& record)
{
    put_string(out, "name", "stringz", record.name);
    // Unlike in write_net_prop, no flag guards the names, so the 32 strings are part of every
    // record.
    put_bit_names(out, record.bit_names);
}

void write_class_icon(u_archive& out, const class_icon_record& record)
{
    put_head(out, record.name, record.id);
    write_ui_item_record(*out.do_w_section(0, "icon", "section"), record.icon);
    put_string(out, "screen_name", "stringz", record.screen_name);
}

void write_weapon_info(u_archive& out, const weapon_info_record& record)
{
    put_head(out, record.name, record.id);
    write_ui_item_record(*out.do_w_section(0, "icon", "section"), record.icon);
    write_ui_item_record(*out.do_w_section(0, "bw_icon", "section"), record.bw_icon);
    // A second field with the key "id", apart from the one in the head. The demo's pistol writes 1
    // in the head and 101 here, so only the position tells the two apart, even with tags.
    out.w_u32(0, "id", "u32", record.second_id);
    put_string(out, "description", "choose", record.description);
    put_string(out, "long_description", "choose", record.long_description);
    out.w_u32(0, "cost", "u32", record.cost);
    out.w_u32(0, "mp_cost", "u32", record.mp_cost);
    out.w_u8(0, "attach_group", "u8", record.attach_group);
    out.w_u32(0, "attach_prop", "u32", record.attach_prop);
}

void write_weapon_attach(u_archive& out, const weapon_attach_record& record)
{
    out.w_u32(0, "wpn_id", "u32", record.wpn_id);
    auto rows = out.w_array(0, "attaches", "rec_%04d", u32(record.attaches.size()));
    for (const auto& [att_id, mask] : record.attaches) {
        // next() moves on to another record, so it is called once per pair and the reference is
        // kept for both fields. Calling it for each field would spread a pair over two records.
        u_archive& row = **rows->next();
        row.w_u32(0, "att_id", "u32", att_id);
        row.w_u32(0, "mask", "u32", mask);
    }
}

void write_trade_preset(u_archive& out, const trade_preset_record& record)
{
    out.w_u8(0, "weapon_group", "u8", record.weapon_group);
    out.w_u8(0, "weapon_id", "u8", record.weapon_id);
    // The field names count from 1 while the vector counts from 0: presets[0] becomes "preset1"
    // and the last field is "preset32". A list {0, 1} gives preset1 = 0, preset2 = 1 and 0 for the
    // other thirty.
    for (u32 i = 0; i < 32; ++i)
        out.w_u16(0, numbered("preset", i + 1).c_str(), "u16", i < record.presets.size() ? record.presets[i] : 0);
}

void write_diary_level(u_archive& out, const diary_level_record& record)
{
    put_head(out, record.name, record.id);
    put_string(out, "title", "choose", record.title);
    put_string(out, "chapter_title", "choose", record.chapter_title);
    put_string(out, "text", "choose", record.text);
    // The notes come last, as an array nested in the level's record. Its size is written even when
    // there are no notes, so the array is present in every level.
    auto rows = out.w_array(0, "entries", "rec_%04d", u32(record.entries.size()));
    for (const auto& [id, text] : record.entries) {
        u_archive& row = **rows->next();
        row.w_u32(0, "id", "u32", id);
        put_string(row, "text", "choose", text);
    }
}

namespace {

// An item's key in the icon table: its class and static-data key, as the
// game's items name their user-interface type.
u32 item_ui_type(const char* class_name, u32 static_id)
{
    // The product wraps at 32 bits, which is well defined for unsigned values. Static id 0 adds
    // 0x9E3779B9 and static id 1 adds 0x3C6EF372, the low 32 bits of the doubled constant. As the
    // constant is odd, two different static ids of one class cannot give the same key.
    return class_id_of(class_name) + 0x9E3779B9u * (static_id + 1);
}

// The pictures of the demo's ammunition (the ammunition row's kinds, the
// pick-up counters): the level's box and the rifle cartridges brass, the
// money silver with its gold tip, from the demo's HUD atlas.
std::vector<weapon_info_record> demo_item_icons()
{
    const auto picture = [](const hud_atlas_cell& cell) {
        ui_item_record icon;
        icon.texture = demo_hud_atlas;
        // A texel in from the cell's edge, as the HUD's own atlas pictures.
        icon.texture_rect = {cell.x + 1, cell.y + 1, cell.w - 2, cell.h - 2};
        // The window size is the same for every picture built here, whatever the size of its atlas
        // cell.
        icon.window_rect = {0, 0, 24, 48};
        return icon;
    };
    const ui_item_record cartridges = picture(hud_atlas_ammo_a), money = picture(hud_atlas_ammo_b);
    // Each record passes one picture twice, as icon and as bw_icon, so these items have no
    // separate "bw" texture. The generic and the rifle ammunition also share the cartridge picture
    // and differ in id and text keys.
    return {{"demo_ammo", item_ui_type("AMMO", 0), cartridges, cartridges, 0, "demo_ammo", "demo_ammo", 0, 0, 0, 0},
            {"demo_rifle_ammo", item_ui_type("AMMO", demo_rifle_ammo_static_id), cartridges, cartridges, 0,
             "demo_rifle_ammo", "demo_rifle_ammo", 0, 0, 0, 0},
            {"demo_money", item_ui_type("AMMO", demo_money_static_id), money, money, 0, "demo_money", "demo_money", 0,
             0, 0, 0}};
}

// What the trader pays for the demo's firearms and attachments (the price
// before the player's "weapon_price"): the carried rifle's record (the
// player's rifles), the abzac, the revolver (which the demo trader sells),
// the scope and the laser sight.
std::vector<weapon_info_record> demo_firearm_prices()
{
    // Fills in what the firearm records have in common: default icons, the same number for cost
    // and mp_cost, and text keys made from the name. "demo_scope" gets "demo_scope_desc" and
    // "demo_scope_long".
    const auto priced = [](const char* name, const char* class_name, u32 static_id, u32 cost) {
        return weapon_info_record{name, item_ui_type(class_name, static_id), {}, {}, 0, std::string(name) + "_desc",
                                  std::string(name) + "_long", cost, cost, 0, 0};
    };
    // The ids are computed from class name and static id, so both arguments must be those of the
    // item being priced; the record's name plays no part in the key.
    return {priced("demo_rifle", "WEAPON_AK_74", demo_carried_ak74_static_id, demo_rifle_price),
            priced("demo_abzac", "WEAPON_ABZAC", 0, 160),
            priced("demo_revolver", "WEAPON_REVOLVER", 0, demo_revolver_price),
            priced("demo_scope", "WEAPON_ITEM", demo_scope_static_id, 60),
            priced("demo_laser", "WEAPON_ITEM_LASER", demo_laser_static_id, 40)};
}

// Weapons 1 to 3: a pistol, a rifle and a shotgun; then the items' icons
// and the firearms' prices.
std::vector<weapon_info_record> demo_weapon_infos()
{
    ui_item_record icon;
    icon.texture = "ui_weapons";
    icon.texture_rect = {0, 0, 128, 64};
    icon.window_rect = {0, 0, 128, 64};
    // Copied after the rectangles are set, so both icons have the same layout and differ only in
    // texture.
    ui_item_record bw = icon;
    bw.texture = "ui_weapons_bw";
    // The three weapons use small fixed ids, 1 to 3, where the records added below use keys from
    // item_ui_type. The finished list has eleven records: three weapons, three ammunition items
    // and five prices.
    std::vector<weapon_info_record> records = {
        {"pistol", 1, icon, bw, 101, "wpn_pistol_desc", "wpn_pistol_long", 100, 50, 0, 10},
        {"rifle", 2, icon, bw, 102, "wpn_rifle_desc", "wpn_rifle_long", 250, 120, 1, 11},
        {"shotgun", 3, icon, bw, 103, "wpn_shotgun_desc", "wpn_shotgun_long", 180, 90, 1, 12}};
    // The loop keeps the returned temporary vector alive until it ends, so its records can be
    // moved out instead of copied.
    for (weapon_info_record& record : demo_item_icons())
        records.push_back(std::move(record));
    for (weapon_info_record& record : demo_firearm_prices())
        records.push_back(std::move(record));
    return records;
}

// Both editions' diaries: two levels, the first with two notes (network
// properties 1 and 2), the second with one (property 1).
std::vector<diary_level_record> demo_diary(const std::string& edition)
{
    // Only the level names depend on the edition: "Oska" gives "Oska\000" and "Oska\l02_market".
    // The title, chapter and note keys are the same for both diaries.
    return {{edition + "\\000", 0, "diary_000_title", "diary_000_chapter", "diary_000_text",
             {{1, "diary_000_note_1"}, {2, "diary_000_note_2"}}},
            {edition + "\\l02_market", 1, "diary_l02_title", "diary_l02_chapter", "diary_l02_text",
             {{1, "diary_l02_note_1"}}}};
}

std::vector<sound_type_record> demo_sound_types()
{
    static const char* const names[] = {"step",        "step_run",    "jump",         "land",
                                        "crouch",      "door",        "glass",        "metal",
                                        "wood",        "body_fall",   "reload",       "weapon_empty",
                                        "shot_silent", "shot_pistol", "shot_rifle",   "shot_shotgun",
                                        "shot_heavy",  "ricochet",    "bullet_fly",   "voice",
                                        "explosion",   "grenade",     "alarm",        "monster"};
    std::vector<sound_type_record> records;
    // The id equals the position in the table, and the other numbers are derived from it to vary
    // between records. "step" at 0 gets range 5, feel2real 0 and type 0; "monster" at 23 gets
    // range 120, feel2real 3 and type 2.
    for (u32 i = 0; i < std::size(names); ++i)
        records.push_back({names[i], i, 5.0f + 5.0f * float(i), i % 4, u8(i % 3)});
    // Sound types are found by position: the player's bullets passing by
    // are type 38 (the bullet server's fly-by noise).
    constexpr u32 bullet_flyby = 38;
    // Fills the gap with placeholders so that "bullet_flyby" lands at index 38. The 24 names above
    // take 0 to 23, so this adds 24 to 37. The name list may hold at most 38 entries, or the index
    // and the id would no longer agree.
    for (u32 i = u32(records.size()); i < bullet_flyby; ++i)
        records.push_back({"unused_" + std::to_string(i), i, 5.0f, 0, 0});
    records.push_back({"bullet_flyby", bullet_flyby, 30.0f, 0, 0});
    return records;
}

std::vector<behaviour_type_record> demo_behaviour_types()
{
    behaviour_type_record careful{"careful", 0, {}};
    // Gives every value a usable default first; the lines below replace single entries.
    careful.values.fill(1.0f);
    // 45 degrees in radians; the value for "bold" below is 60 degrees.
    careful.values[behaviour_angle_index] = 0.7853982f;
    // Taken after "careful" is complete, so "bold" inherits its values. Apart from name and id it
    // changes two entries: index 0, "enemy_is_in_cover", and the angle. The other 23 stay at 1.
    behaviour_type_record bold = careful;
    bold.name = "bold";
    bold.id = 1;
    bold.values[0] = 0.25f;
    bold.values[behaviour_angle_index] = 1.0471976f;
    return {careful, bold};
}

} // namespace

namespace {

// Takes the caller's add function instead of the config, so these tables are stored under the same
// path rule as the rest.
template <class Add>
void add_demo_weapon_tables(const Add& add)
{
    ui_item_record icon;
    icon.texture = "ui_classes";
    icon.texture_rect = {0, 0, 64, 64};
    icon.window_rect = {0, 0, 64, 64};
    // The record type is spelled out because it cannot be deduced from a braced list. Calls that
    // pass a finished vector, such as the next one, leave it out.
    add("class_icons", records_table<class_icon_record>(
                           "class_icons", {{"stalker", 1, icon, "class_stalker"}, {"ranger", 2, icon, "class_ranger"}},
                           write_class_icon));
    add("weapon_icons", records_table("weapon_icons", demo_weapon_infos(), write_weapon_info));
    // Each entry is a weapon id and its {att_id, mask} pairs. Weapon 2 gets two attachments with
    // masks 0x1 and 0x2, weapon 3 gets one with mask 0x4. There is no entry for weapon 1.
    add("weapon_attaches", records_table<weapon_attach_record>(
                               "weapon_attaches", {{2, {{1, 0x1}, {2, 0x2}}}, {3, {{1, 0x4}}}}, write_weapon_attach));
    // Each entry is weapon_group, weapon_id and the first presets. {1, 3, {1, 0, 1}} sets preset1
    // and preset3 to 1 and leaves the others 0.
    add("trade_presets", records_table<trade_preset_record>(
                             "trade_presets", {{0, 1, {1, 1}}, {1, 2, {0, 1}}, {1, 3, {1, 0, 1}}}, write_trade_preset));
    // Here the chunk and the array inside it have different names: the edition appears in the
    // chunk's path, while the table in both diaries is "levels".
    add("diary_Oska", records_table("levels", demo_diary("Oska"), write_diary_level));
    add("diary_Tuvo", records_table("levels", demo_diary("Tuvo"), write_diary_level));
}

} // namespace

void add_demo_type_tables(chunk_file& config)
{
    // Builds the chunk id from the table's path, so "sound_type" is stored under the id of
    // "content\scripts\sound_type.bin". The name given to add and the one given to records_table
    // are separate arguments and have to be kept in step by hand.
    const auto add = [&](const char* table, const bytes& data) {
        config.chunk(config_chunk_id(std::string("content\\scripts\\") + table + ".bin"), data);
    };
    add("sound_type", records_table("sound_type", demo_sound_types(), write_sound_type));
    add("ehit_type", records_table<hit_type_record>(
                         "ehit_type", {{"bullet", 0, 1}, {"explosion", 1, 1}, {"fall", 2, 0}, {"melee", 3, 1}},
                         write_hit_type));
    add("interest_type", user_data_table("interest_type", {{"look", 0}, {"search", 1}, {"guard", 2}}));
    add("inner_shape_type",
        records_table<inner_shape_type_record>("inner_shape_type", {{"human", 0, 0.4f}, {"large", 1, 1.2f}},
                                               write_inner_shape_type));
    // The last number is inner_type, using the ids of the table above: "human" takes 0, while
    // "monster" and "vehicle" both take 1, "large".
    add("shape_type", records_table<shape_type_record>(
                          "shape_type", {{"human", 0, 0}, {"monster", 1, 1}, {"vehicle", 2, 1}}, write_shape_type));
    add("behaviour_type", records_table("behaviour_type", demo_behaviour_types(), write_behaviour_type));
    // After name and id come min, def and max, then persistent, bitwise with its names, and
    // tokenized with its values. "notes" is the bitwise example and "team" the tokenized one.
    add("net_props", records_table<net_prop_record>(
                         "net_props",
                         {{"kills", 0, 0, 0, 100000, 1, 0, {}, 0, {}},
                          {"notes", 1, 0, 0, 0, 1, 1, {"note_a", "note_b", "note_c"}, 0, {}},
                          {"team", 2, 0, 0, 1, 0, 0, {}, 1, {0, 1}},
                          // The user's own, kept in the profile; the table's
                          // last id is never restored, so "rank" follows it.
                          {"score", 3, 0, 0, 100000, 1, 0, {}, 0, {}},
                          {"rank", 4, 0, 0, 100, 0, 0, {}, 0, {}}},
                         write_net_prop));
    add("player_props", records_table<player_prop_record>(
                            "player_props", {{"upgrades", {"armor", "night_vision"}}, {"perks", {"fast_reload"}}},
                            write_player_prop));
    // The last three numbers are the flags play_crit_as_delta, hit_delta_while_crit and
    // taran_allowed. The two presets set them the opposite way round, so both states of each flag
    // occur.
    add("damage_handle_presets",
        records_table<damage_handle_record>(
            "damage_handle_presets",
            {{"human", 0, 60.0f, 5.0f, 3000, 500, 1000, -45.0f, 45.0f, 2.0f, 1.0f, 6000, 1, 0, 0},
             {"heavy", 1, 150.0f, 20.0f, 6000, 1000, 2000, -30.0f, 30.0f, 1.0f, 2.0f, 12000, 0, 1, 1}},
            write_damage_handle));
    add("ammo_type", user_data_table("ammo_type", {{"pistol", 0}, {"rifle", 1}, {"shotgun", 2}, {"money", 3}}));
    add("zone_type", user_data_table("zone_type", {{"common", 0}, {"radiation", 1}, {"fire", 2}}));
    add("hud_particles_type",
        records_table<hud_particles_type_record>(
            "hud_particles_type", {{"rain", 0, 0, "hud_rain_wipe"}, {"blood", 1, 1, "hud_blood_wipe"}},
            write_hud_particles_type));
    // One icon serves both achievements; the records differ only in name and id.
    ui_item_record icon;
    icon.texture = "ui_achievements";
    icon.texture_rect = {0, 0, 64, 64};
    icon.window_rect = {0, 0, 64, 64};
    add("achievements_icons", records_table<achievement_icon_record>(
                                  "achievements_icons", {{"first_blood", 0, icon}, {"explorer", 1, icon}},
                                  write_achievement_icon));
    add("dlc_tokens", user_data_table("dlc_tokens", {{"base", 0}, {"tower_pack", 1}}));
    // Here the last number is trophy_id, which runs one ahead of the id: "first_blood" has id 0
    // and trophy 1.
    add("achievement_types", records_table<achievement_type_record>(
                                 "achievement_types", {{"first_blood", 0, 1}, {"explorer", 1, 2}, {"demo_border", 2, 3}},
                                 write_achievement_type));
    add("location_types", user_data_table("location_types", {{"station", 0}, {"tunnel", 1}, {"surface", 2}}));
    add("action_types", user_data_table("action_types", {{"walk", 0}, {"fight", 1}, {"talk", 2}}));
    add_demo_weapon_tables(add);
}

} // namespace vfx
