#pragma once
// Patrol records: the NPC state of a patrol point or a play-patrol-path
// block ("body_state", "anim_state", "movement_type", "weapon_state",
// "action", "target", "flags", "anim_state_approach_speed",
// "approaching_accel"), the patrol point ("PATROL_POINT": the AI point's
// four links and "ai_map", then "min_wait_time", "max_wait_time" and the
// state) and the play-patrol-path block ("actions/play patrol path": the
// play-path fields, the state, "flags0").
//
// Tools code: plain values in, records out; single-threaded.

#include <string>
#include <utility>
#include <vector>

#include "level/entity_list_writer.h"
#include "level/script_writer.h"

class u_archive;

namespace vfx {

struct patrol_state_record {
    std::string body_state{}, anim_state{}, movement_type{}, weapon_state{}, action{};
    u16 target = 0xFFFF;
    // Bit 0 precise hit, 1 exact rotation, 2 force sprint, 3 no strafing.
    u32 flags = 0;
    float approach_speed = 2.0f;
    float approaching_accel = -1.0f;
};
void write_patrol_state(u_archive& out, const patrol_state_record& state);

struct patrol_point_record {
    // (entity id, weight); up to four.
    std::vector<std::pair<u16, float>> links{};
    u32 min_wait_ms = 0;
    u32 max_wait_ms = 0;
    patrol_state_record state{};
};
entity_fields patrol_point_entity(u16 id, const std::string& name, const float (&position)[3],
                                  const patrol_point_record& point);
// A walked path of `points.size()` patrol points, ids from `first_id`,
// named "<prefix>0" and on, each linked to the next, point i waiting
// between waits_ms[i] (shortest, longest).
struct patrol_path_point {
    float position[3];
    u32 waits_ms[2];
};
std::vector<entity_fields> walked_patrol_path(u16 first_id, const std::string& prefix,
                                              const std::vector<patrol_path_point>& points);

struct play_patrol_path_record {
    u16 start_point = 0xFFFF;
    bool start_from_nearest = false;
    patrol_state_record state{};
    // Bit 0 state from the first point, 1 match the goal exactly, 2 fire
    // while moving (other bits are written as given).
    u8 flags0 = 0;
};
script_block play_patrol_path_block(const play_patrol_path_record& record);

} // namespace vfx
