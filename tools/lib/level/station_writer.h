#pragma once
// The level data and saved state of the stations, the turnable stand and
// the ladder, each written after its base's part (the entity's, the
// restrictor's):
//
//   station  "locator_forward" (stringz), "locator_reverse" (bool); saved
//            the mixer's state, "_state" ... "param"
//   stand    the station's, then "yaw" (fp32)
//   ladder   "threshold_offset" (fp32), "detach_side" (u8),
//            "detach_distance", "detach_speed" (fp32), "enabled",
//            "custom_movement", "custom_civil_mode" (bool), "up_angle",
//            "down_angle" ("angle, fp32")
//
// The ladder's saved state: "_player" (u16) ... "_automove_complete" (u8),
// the keys game/world/ladder.h lists.
//
// Tools code: plain values in, archive fields out; single-threaded.

#include <string>
#include <vector>

#include "core/math/vector.h"
#include "formats/static_data_writer.h"
#include "core/types.h"

class u_archive;

namespace vfx {

struct station_level_record {
    std::string locator_forward = "forward";
    bool locator_reverse = false;
};
void write_station_level_part(u_archive& out, const station_level_record& record);
// A saved block reference ("has_data", then entity, graph name, graph
// index, block index); none when `present` is clear.
struct saved_block_ref {
    bool present = false;
    u16 entity = 0xFFFF;
    std::string graph = {};
    u16 graph_index = 0;
    u16 block = 0;
};
void write_block_ref(u_archive& out, const saved_block_ref& ref);

// The station's saved state: the sequence mixer's (unbound, as
// write_mixer_state), then "_state" (u32), "_vs_control" (a block
// reference), "_player", "_hands", "_npc" (entity links, 0xFFFF for none),
// "flags0" (bit 0 locator_reverse, bit 1 in use, bit 2 refresh_user_pose),
// "_param_values" (u32, written as `param_count` when not ~0) and one
// fp32 variant "param" per value.
struct station_state_record {
    u32 state = 0;
    bool in_use = false;
    u16 player = 0xFFFF, hands = 0xFFFF, npc = 0xFFFF;
    saved_block_ref control = {};
    bool locator_reverse = false;
    bool refresh_user_pose = false;
    std::vector<float> params = {};
    u32 param_count = ~0u;
};
void write_station_state_part(u_archive& out, const station_state_record& record);
void write_stand_level_part(u_archive& out, const station_level_record& record, float yaw);

// The ladder kind's static record: the object's fields, then "threshold"
// and "ladder_speed" (fp32).
struct ladder_static_record {
    float threshold = 0.4f;
    float ladder_speed = 1.0f;
};
bytes ladder_static_data_record(const static_params_fields& object, const ladder_static_record& record);

struct ladder_level_record {
    float threshold_offset = 0;
    u8 detach_side = 0;
    float detach_distance = 0.6f;
    float detach_speed = 0.4f;
    bool enabled = true;
    bool custom_movement = false;
    bool custom_civil_mode = false;
    float up_angle = 0.3f;
    float down_angle = 0.5f;
};
void write_ladder_level_part(u_archive& out, const ladder_level_record& record);

struct ladder_state_record {
    u16 player = 0xFFFF;
    float player_height_last = 0;
    float threshold_offset = 0;
    bool linked_top = false;
    float automove_dt = 0;
    u8 def_link_state = 1;
    _vec3<float> bb_min{0, 0, 0}, bb_max{0, 0, 0};
    bool bb_set = false;
    u8 detach_side = 0;
    float detach_distance = 0;
    float detach_speed = 0;
    bool enabled = true;
    u8 automove_complete = 0;
};
void write_ladder_state_part(u_archive& out, const ladder_state_record& record);

} // namespace vfx
