/*
 * Writes suit, class and weapon records as keyed, typed archive fields, and builds the demo's
 * tables from them. Each public writer fills the archive it is given with one record;
 * `add_demo_level_tables` hands these writers to `records_table` as callbacks and stores the
 * resulting bytes as config chunks. A class record begins with a whole suit, so `write_mp_class`
 * runs `write_suit_type` on the same archive first. Keys for the fixed-size arrays come from name
 * lists that are matched to the record arrays by position alone.
 */
#include "level/level_table_writers.h"

#include "core/archive/u_archive.h"
#include "core/strings/str_shared.h"

namespace vfx {

namespace {

// Indexed by the position in `sound_types` and `survival_sound_types`, both of seven elements.
// Reordering the names moves values to other keys, and a longer record array would read past the
// end here.
constexpr const char* moves[] = {"walk", "run", "crouch", "sprint", "jump", "landing", "loud_landing"};
// Same order as `mp_class_record::items`: element 5 is written as "knife_restrictions", element 7
// as "filter_restrictions".
constexpr const char* items[] = {"dynamite", "sdynamite", "fdynamite", "ldynamite", "arrow",
                                 "knife",    "medkit",    "filter",    "claymore",  "c4"};
constexpr const char* props[] = {"primary_wpn", "secondary_wpn", "devices", "grenade",
                                 "perks",       "unlocks",       "rank",    "unlock_store"};
// One name for each of the four lists in `rank_weapons`, in the same order.
constexpr const char* subclasses[] = {"primary_weapon", "secondary_weapon", "devices", "perks"};

// The caller chooses the type tag, so model references ("ref_model") and plain strings ("stringz")
// share this path.
void put_level_text(u_archive& out, const char* key, const char* type, const std::string& text)
{
    out.w_str(0, key, type, str_shared(text.c_str()));
}

void put_spawn_bytes(u_archive& out, const char* key, const bytes& data)
{
    out.w_u8_array(0, key, "u8_array", data.data(), u32(data.size()));
}

void put_marker_section(u_archive& out, const char* key)
{
    out.do_w_section(0, key, "section")->w_u8(0, "present", "u8", 1);
}

} // namespace

void write_suit_type(u_archive& out, const suit_type_record& record)
{
    write_user_data(out, {record.name, record.id});
    put_level_text(out, "third_model", "ref_model", record.third_model);
    put_level_text(out, "survival_third_model", "ref_model", record.survival_third_model);
    put_level_text(out, "hud_model", "ref_model", record.hud_model);
    put_level_text(out, "hands_model", "ref_model", record.hands_model);
    put_level_text(out, "timer_locator", "stringz", record.timer_locator);
    out.w_fp32(0, "luminocity", "fp32", record.luminocity);
    for (u32 m = 0; m < record.sound_types.size(); ++m)
        out.w_u32(0, ("sound_type_" + std::string(moves[m])).c_str(), "u32", record.sound_types[m]);
    // The prefix keeps these keys apart from the first set: element 0 goes to
    // "survival_sound_type_walk", not "sound_type_walk".
    for (u32 m = 0; m < record.survival_sound_types.size(); ++m)
        out.w_u32(0, ("survival_sound_type_" + std::string(moves[m])).c_str(), "u32",
                  record.survival_sound_types[m]);
}

void write_mp_class(u_archive& out, const mp_class_record& record)
{
    write_suit_type(out, record.suit);
    // Each ammunition name becomes a section directly in the class record, beside keys such as
    // "base_speed", so a name must not equal one of those keys. {"pistol", 120} gives a section
    // "pistol" with "max_amount" 120.
    for (const auto& [ammo, max_amount] : record.ammo)
        out.do_w_section(0, ammo.c_str(), "section")->w_s32(0, "max_amount", "s32", max_amount);
    out.w_fp32(0, "base_speed", "fp32", record.base_speed);
    out.w_fp32(0, "base_jump", "fp32", record.base_jump);
    for (u32 i = 0; i < record.items.size(); ++i)
        out.w_s32(0, (std::string(items[i]) + "_restrictions").c_str(), "s32", record.items[i]);
    out.w_bool(0, "ranger_mode", "bool", record.ranger_mode);
    {
        // The row count is given up front, so the loop must take exactly one `next()` per element.
        // The braces end the life of `rows` before "net_props" is opened.
        auto rows = out.w_array(0, "immunities", "rec_%04d", u32(record.immunities.size()));
        for (const auto& [hit_type, value] : record.immunities) {
            u_archive& row = **rows->next();
            row.w_u8(0, "id", "u8", hit_type);
            row.w_fp32(0, "value", "fp32", value);
        }
    }
    {
        const u_archive::ptr section = out.do_w_section(0, "net_props", "section");
        for (u32 i = 0; i < record.net_props.size(); ++i)
            section->w_u32(0, props[i], "u32", record.net_props[i]);
    }
    const u_archive::ptr ranks = out.do_w_section(0, "wpn_rank_data", "section");
    for (u32 sub = 0; sub < record.rank_weapons.size(); ++sub) {
        const std::vector<rank_weapon_record>& list = record.rank_weapons[sub];
        // An empty list still gets its array, with a count of 0, so all four subclass keys are
        // present.
        auto rows = ranks->w_array(0, subclasses[sub], "rec_%04d", u32(list.size()));
        for (const rank_weapon_record& entry : list) {
            u_archive& row = **rows->next();
            row.w_u32(0, "rank_id", "u32", entry.rank_id);
            row.w_u32(0, "wpn_id", "u32", entry.wpn_id);
            row.w_u32(0, "bits_check", "u32", entry.bits_check);
        }
    }
}

void write_wpn_data(u_archive& out, const wpn_data_record& record)
{
    out.w_u32(0, "id", "u32", record.id);
    out.w_u32(0, "spawn_cnt", "u32", record.spawn_cnt);
    // Without `spawns` the record ends after "spawn_cnt"; `spawn_info` and `spawn_info_ex`, true
    // by default, then have no effect.
    if (!record.spawns)
        return;
    put_spawn_bytes(out, "spawn_smpl", record.spawn_smpl);
    put_spawn_bytes(out, "spawn_cmlx", record.spawn_cmlx);
    if (record.spawn_info)
        put_marker_section(out, "spawn_info");
    if (record.spawn_info_ex)
        put_marker_section(out, "spawn_info_ex");
}

void write_weapon_diff(u_archive& out, const weapon_diff_record& record)
{
    out.w_u32(0, "id", "u32", record.id);
    out.w_u32(0, "data_id", "u32", record.data_id);
    out.w_u8(0, "group", "u8", record.group);
    auto rows = out.w_array(0, "classes", "rec_%04d", u32(record.classes.size()));
    // Each class id gets a row of its own with a single "id" field, so {1, 4} becomes two rows.
    for (u32 class_id : record.classes)
        (*rows->next())->w_u32(0, "id", "u32", class_id);
}

void add_demo_level_tables(chunk_file& config)
{
    // Builds the chunk's id from the full path: "suit_type" becomes content\scripts\suit_type.bin.
    const auto add = [&](const char* file, const bytes& data) {
        config.chunk(config_chunk_id(std::string("content\\scripts\\") + file + ".bin"), data);
    };
    // Initialised by position, so the order of the fields in `suit_type_record` matters here. The
    // empty last braces leave all survival sound types 0.
    const suit_type_record ranger{"ranger", 1, "", "", "", "", "timer", 0.5f, {1, 2, 3, 4, 5, 6, 7}, {}};
    const suit_type_record stalker{"stalker", 2, "", "", "", "", "timer", 0.3f, {1, 2, 3, 4, 5, 6, 0}, {}};
    add("suit_type", records_table<suit_type_record>("suit_type", {ranger, stalker}, write_suit_type));
    mp_class_record single{.suit = ranger,
                           .ammo = {{"pistol", 120}, {"rifle", 300}, {"shotgun", 60}, {"money", 100000}},
                           .base_speed = 1.0f,
                           .base_jump = 1.0f,
                           // The filter stock's limit (the eighth) in
                           // seconds, as its capacity.
                           .items = {3, 0, 0, 0, 0, 5, 3, 600, 2, 2}};
    // Only the copied suit's name changes; the class keeps ranger's id 1, the number the weapon
    // rows below list in `classes`.
    single.suit.name = "single";
    // The file name carries the "_sgl" suffix, but the table inside is named "mp_class_type".
    add("mp_class_type_sgl", records_table<mp_class_record>("mp_class_type", {single}, write_mp_class));
    add("_G.entities.ui_weapons_data",
        records_table<weapon_diff_record>("_G.entities.ui_weapons_data", {{1, 100, 0, {1}}, {2, 101, 1, {1}}},
                                          write_weapon_diff));
}

} // namespace vfx
