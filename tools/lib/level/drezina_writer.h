#pragma once
// The rail handcars' data, field by field: the static parameters of both
// kinds ("DREZINA_HAND", "DREZINA_MOTO"), their level data after the
// entity's, and their saved state after the entity's (the station's part,
// then the handcar's, then the kind's).
//
//   config.chunk(vfx::static_data_chunk_id(CLSID_DREZINA_HAND, CLSID_DREZINA_HAND, 1),
//                vfx::drezina_static_data({.hand = true, .click_power_max = 1}));
//   fields.kind_data = [](u_archive& out) { vfx::write_drezina_level_part(out, {}); };

#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "level/station_writer.h"

namespace vfx {

struct drezina_static_record {
    u16 version = 1;
    // The object's: how near the player's use reaches it.
    float usage_distance = 2.5f;
    bool hand = true;
    bool slope_enabled = false;
    // The hand kind's own.
    bool pump_mouse = false;
    bool pump_keyboard = true;
    float click_power_max = 1;
    bool left_right_pump = true;
};

// The kind's parameters after the entity's.
void write_drezina_params(u_archive& out, const drezina_static_record& record);
// A whole record: the version, the object's and entity's fields, the kind's.
bytes drezina_static_data(const drezina_static_record& record, bool tagged = false);

struct drezina_level_record {
    std::string locator_forward = {};
    bool locator_reverse = false;
};

void write_drezina_level_part(u_archive& out, const drezina_level_record& record);

struct drezina_accel_record {
    float accel = 0;
    u32 remove_time = 0xFFFFFFFF;
    float speed_dir = 0;
    float speed_target = 0;
    saved_block_ref block = {};
};

struct drezina_state_record {
    // The station's part.
    u32 station_state = 81;
    bool in_use = false;
    u16 player = 0xFFFF, hands = 0xFFFF, npc = 0xFFFF;
    // The go-to.
    bool goto_active = false;
    u16 goto_target = 0xFFFF;
    float goto_path_last = 0;
    s8 goto_accel_dir = 0;
    saved_block_ref goto_owner = {};
    // The accelerations; `accel_count` is written as the count when not ~0u.
    std::vector<drezina_accel_record> accels = {};
    u32 accel_count = ~0u;
    float last_pos[4] = {0, 0, 0, 0};
    float lin_vel[4] = {0, 0, 0, 0};
    // "_accel" to "_slope_cooldown", in the saved order.
    float numbers[10] = {0, 3.4028235e38f, 0, 0, 0, 0, 3.4028235e38f, 0, 0, 0};
    s32 tuk_start_zone = -1, tuk_end_zone = -1;
    u8 flags0 = 0;
    u32 channel = 0xFFFFFFFF;
    u16 part_id = 0xFFFF;
    saved_block_ref motion_source = {};
    // The hand kind's part: eleven numbers in order ("_pump" ...), then
    // the counts; `param_count` and `channel_count` are written as counts
    // when not ~0u, with as many records as `channels` holds.
    float pump = 0;
    bool vs_brake = false;
    u32 param_count = ~0u;
    std::vector<u32> channels = {};
    u32 channel_count = ~0u;
    // The motor kind's part.
    bool accel_fwd = false, accel_bwd = false;
};

enum class drezina_kind { hand, moto };
// The station's part, the handcar's and the kind's, after the entity's,
// for an archive whose sections lie in place (as saves keep them): the
// sections "drezina", "vs_accel" and "param" are written as their fields.
void write_drezina_state_part(u_archive& out, const drezina_state_record& record, drezina_kind kind);

} // namespace vfx
