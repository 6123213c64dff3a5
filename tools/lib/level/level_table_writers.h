#pragma once
// Writers of the type tables a level reads with every load (suit types,
// multiplayer classes, level weapons, user-interface weapons), in the form
// the level reads them; built on type_record_writers.h's records_table:
//
//   config.chunk(config_chunk_id("content\\scripts\\suit_type.bin"),
//                records_table("suit_type", suits, write_suit_type));
//
// Options 0 gives the plain form the content uses; archive_def::debug_info
// adds the field tags.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "formats/content_writers.h"
#include "formats/type_record_writers.h"

namespace vfx {

// Sound types by move: walk, run, crouch, sprint, jump, landing, loud
// landing.
struct suit_type_record {
    std::string name;
    u32 id = 0;
    std::string third_model = {};
    std::string survival_third_model = {};
    std::string hud_model = {};
    std::string hands_model = {};
    std::string timer_locator = {};
    float luminocity = 0;
    std::array<u32, 7> sound_types = {};
    std::array<u32, 7> survival_sound_types = {};
};

struct rank_weapon_record {
    u32 rank_id = 0;
    u32 wpn_id = 0;
    u32 bits_check = 0;
};

// `ammo` holds the section of each ammunition type: its name and
// "max_amount"; `immunities` the elements {hit type, factor} as written.
struct mp_class_record {
    suit_type_record suit;
    std::vector<std::pair<std::string, s32>> ammo = {};
    float base_speed = 0;
    float base_jump = 0;
    std::array<s32, 10> items = {};
    bool ranger_mode = false;
    std::vector<std::pair<u8, float>> immunities = {};
    std::array<u32, 8> net_props = {};
    // Primary weapon, secondary weapon, devices, perks.
    std::array<std::vector<rank_weapon_record>, 4> rank_weapons = {};
};

// With `spawns` the byte arrays "spawn_smpl" and "spawn_cmlx" follow, then
// the sections "spawn_info" and "spawn_info_ex" when asked for (each
// holding one byte: a section must hold something to be found).
struct wpn_data_record {
    u32 id = 0;
    u32 spawn_cnt = 0;
    bool spawns = false;
    bytes spawn_smpl = {};
    bytes spawn_cmlx = {};
    bool spawn_info = true;
    bool spawn_info_ex = true;
};

struct weapon_diff_record {
    u32 id = 0;
    u32 data_id = 0;
    u8 group = 0;
    std::vector<u32> classes = {};
};

void write_suit_type(u_archive& out, const suit_type_record& record);
void write_mp_class(u_archive& out, const mp_class_record& record);
void write_wpn_data(u_archive& out, const wpn_data_record& record);
void write_weapon_diff(u_archive& out, const weapon_diff_record& record);

// The demo's level tables: two suits, the single-player class table with
// one class (limits for the demo's ammunition types) and the
// user-interface weapon table; no level weapon tables and no multiplayer
// class table (single play reads neither).
void add_demo_level_tables(chunk_file& config);

} // namespace vfx
