#pragma once
// Writers of the bullet server's parameter record ("bullet_manager" of
// "content\config.bin"), plain or tagged (every field after its key and
// type), whole or damaged: only its first `fields` fields are written; and
// of the explosives' records: a blast description (explosive_data), the
// explosive parameters, and a placed explosion's level and saved data.

#include <string>

#include "content_writers.h"
#include "core/types.h"

class u_archive;

namespace vfx {

struct bullet_manager_record {
    float gravity_const = 9.8f;
    float cancel_on_death = 2.0f;
    float tracer_radius = 0.5f;
    float min_offset = 0.1f;
    float collision_energy_min = 1.0f;
    float collision_energy_max = 100.0f;
    std::string death_wallmark_material = "flesh";
    std::string whine_sounds = "bullets\\whine_1,bullets\\whine_2";
    // The eight fields in file order; fewer make a record cut short.
    u32 fields = 8;
};

bytes bullet_manager_bytes(const bullet_manager_record& record, bool tagged);

// The chunk id of the record in the configuration file.
u32 bullet_manager_chunk_id();

// ---- explosives ----
struct explosive_data_record {
    float blast_radius_min = 2, blast_radius_max = 6;
    float blast_hit_min = 10, blast_hit_max = 100;
    float blast_up_throw_factor = 0, blast_hit_impulse_factor = 4;
    u8 blast_hit_type = 7, blast_raycast_type = 0;
    u32 delay = 0;
    u32 flame_time = 1000, flame_interval = 100;
    u32 frags_num = 12;
    float frags_radius = 20, frag_hit = 5, frag_hit_impulse = 1, frag_speed = 300;
    u8 hit_frag = 5;
    float light_color[4] = {1, 0.6f, 0.3f, 2};
    float light_range = 8;
    u32 light_time_max = 500;
    u32 explode_duration_max = 0;
    // The 25 keys in file order (the cartridge section counts as one);
    // fewer make a record cut short.
    u32 fields = 25;
};
void write_explosive_data(u_archive& out, const explosive_data_record& record);
bytes explosive_data_bytes(const explosive_data_record& record, bool tagged);

struct explosive_params_record {
    u32 sound_explode_ai_type = 3;
    std::string coloranim, water_coloranim;
    bool hide_on_explosion = true;
    float light_deviation = 0.5f, wallmark_size = 1;
    std::string sound_explode, sound_explode_echo, water_sound, water_surface_sound;
    std::string explode_particles = "explosions\\blast", water_particles, water_surface_particles;
    u16 light_type_explosive = 1;
    bool mul_by_ao = false;
    float dangerous_radius_coef = 1.5f;
};
void write_explosive_params(u_archive& out, const explosive_params_record& record);
bytes explosive_params_bytes(const explosive_params_record& record, bool tagged);

// An explosion's own level data after the object's fields: the blast and
// "label".
void write_explosion_level_part(u_archive& out, const explosive_data_record& blast, const std::string& label);

// The explosive part's saved state; "_weapon_clsid" is a class name up to
// version 25.
struct explosive_state_record {
    u16 source = 0xFFFF;
    u8 flags0 = 0;
    u8 in_water_state = 0;
    u16 water_zone = 0xFFFF;
    s32 light_time = 0;
    u32 explode_time_age = 0xFFFFFFFF;
    float expl_normal[3] = {0, 1, 0};
    u32 weapon_clsid = 0xFFFFFFFF;
    std::string weapon_class;
};
void write_explosive_state(u_archive& out, const explosive_state_record& record, u16 version);
bytes explosive_state_bytes(const explosive_state_record& record, u16 version, bool tagged);

} // namespace vfx
