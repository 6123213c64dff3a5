#pragma once
// The level data and saved state of the stations, the turnable stand and
// the ladder, each written after its base's part (the entity's, the
// restrictor's):
//
//   station  "locator_forward" (stringz), "locator_reverse" (bool); saved
//            "_state" ... "_npc"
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

#include "core/math/vector.h"
#include "core/types.h"

class u_archive;

namespace vfx {

struct station_level_record {
    std::string locator_forward = "forward";
    bool locator_reverse = false;
};
void write_station_level_part(u_archive& out, const station_level_record& record);
// The station's saved state: "_state" (u32), "_in_use" (bool), "_player",
// "_hands", "_npc" (entity links, 0xFFFF for none).
struct station_state_record {
    u32 state = 0;
    bool in_use = false;
    u16 player = 0xFFFF, hands = 0xFFFF, npc = 0xFFFF;
};
void write_station_state_part(u_archive& out, const station_state_record& record);
void write_stand_level_part(u_archive& out, const station_level_record& record, float yaw);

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
