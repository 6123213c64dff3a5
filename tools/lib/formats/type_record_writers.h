#pragma once
// Writers of the records of the game's type tables, in the form the game
// reads them (beside table_writers.h, whose type_table and user_data_table
// they build on; the plain name tables "interest_type", "ammo_type",
// "zone_type", "location_types", "action_types" and "dlc_tokens" are
// user_data_table's):
//
//   config.chunk(config_chunk_id("content\\scripts\\sound_type.bin"),
//                records_table("sound_type", sounds, write_sound_type));
//
// Flag fields are written as the byte given, so that tests can store any
// byte. Options 0 gives the plain form the content uses;
// archive_def::debug_info adds the field tags.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "formats/content_writers.h"
#include "formats/table_writers.h"

namespace vfx {

template <class Record>
bytes records_table(const std::string& table, const std::vector<Record>& records,
                    void (*write)(u_archive&, const Record&), u8 options = 0)
{
    return type_table(
        table, u32(records.size()), [&](u_archive& out, u32 i) { write(out, records[i]); }, options);
}

struct sound_type_record {
    std::string name;
    u32 id;
    float range;
    u32 feel2real;
    u8 type;
};

struct hit_type_record {
    std::string name;
    u32 id;
    u8 blood;
};

struct inner_shape_type_record {
    std::string name;
    u32 id;
    float radius;
};

struct shape_type_record {
    std::string name;
    u32 id;
    u32 inner_type;
};

// The 25 values in file order; the thirteenth
// ("cover_direction_border_nopenalty") is an angle in radians.
struct behaviour_type_record {
    std::string name;
    u32 id;
    std::array<float, 25> values;
};

// The clamp angles in degrees, as the file holds them.
struct damage_handle_record {
    std::string name;
    u32 id;
    float crit_damage;
    float hit_damage;
    u32 crit_cooldown;
    u32 hit_cooldown;
    u32 dead_hit_cooldown;
    float clamp_angle_min;
    float clamp_angle_max;
    float clamp_angle_speed;
    float overpower;
    u32 long_crit_cooldown;
    u8 play_crit_as_delta;
    u8 hit_delta_while_crit;
    u8 taran_allowed;
};

struct achievement_type_record {
    std::string name;
    u32 id;
    u32 trophy_id;
};

struct achievement_icon_record {
    std::string name;
    u32 id;
    ui_item_record icon;
};

struct hud_particles_type_record {
    std::string name;
    u32 id;
    u8 controlled;
    std::string wipe_particles;
};

// With bitwise not 0 the 32 bit names follow (missing ones empty); with
// tokenized not 0 the ten values (missing ones -1).
struct net_prop_record {
    std::string name;
    u32 id;
    s32 min_value;
    s32 def_value;
    s32 max_value;
    u8 persistent;
    u8 bitwise;
    std::vector<std::string> bit_names;
    u8 tokenized;
    std::vector<s32> values;
};

// The name and 32 bit names (missing ones empty); no id.
struct player_prop_record {
    std::string name;
    std::vector<std::string> bit_names;
};

// The weapon tables: "class_icons", "weapon_icons" (the head, the icons,
// the second id, the two description choice strings, the prices, the
// attachment group and property), "weapon_attaches" and "trade_presets"
// (no head).
struct class_icon_record {
    std::string name;
    u32 id;
    ui_item_record icon;
    std::string screen_name;
};

struct weapon_info_record {
    std::string name;
    u32 id;
    ui_item_record icon;
    ui_item_record bw_icon;
    u32 second_id;
    std::string description;
    std::string long_description;
    u32 cost;
    u32 mp_cost;
    u8 attach_group;
    u32 attach_prop;
};

struct weapon_attach_record {
    u32 wpn_id;
    // {att_id, mask}
    std::vector<std::pair<u32, u32>> attaches;
};

// Missing presets are 0.
struct trade_preset_record {
    u8 weapon_group;
    u8 weapon_id;
    std::vector<u16> presets;
};

// One level of a diary table ("levels"): the head, the three choice
// strings, then the notes {id, text}.
struct diary_level_record {
    std::string name;
    u32 id;
    std::string title;
    std::string chapter_title;
    std::string text;
    std::vector<std::pair<u32, std::string>> entries;
};

void write_class_icon(u_archive& out, const class_icon_record& record);
void write_weapon_info(u_archive& out, const weapon_info_record& record);
void write_weapon_attach(u_archive& out, const weapon_attach_record& record);
void write_trade_preset(u_archive& out, const trade_preset_record& record);
void write_diary_level(u_archive& out, const diary_level_record& record);

void write_sound_type(u_archive& out, const sound_type_record& record);
void write_hit_type(u_archive& out, const hit_type_record& record);
void write_inner_shape_type(u_archive& out, const inner_shape_type_record& record);
void write_shape_type(u_archive& out, const shape_type_record& record);
void write_behaviour_type(u_archive& out, const behaviour_type_record& record);
void write_damage_handle(u_archive& out, const damage_handle_record& record);
void write_achievement_type(u_archive& out, const achievement_type_record& record);
void write_achievement_icon(u_archive& out, const achievement_icon_record& record);
void write_hud_particles_type(u_archive& out, const hud_particles_type_record& record);
void write_net_prop(u_archive& out, const net_prop_record& record);
void write_player_prop(u_archive& out, const player_prop_record& record);

// The demo's type tables, each a few records (23 sound types, so that the
// positions the AI's squad memory reads exist; the weapon, class icon,
// trade preset and both diary tables), added to `config`.
void add_demo_type_tables(chunk_file& config);

} // namespace vfx
