#pragma once
// The records of the NPC command blocks (after "posx" and "posy"):
//   goto_target_block   "actions/goto_target": "target_range",
//                       "not_going_range", the movement type ("movement_type"
//                       at graph version 0, else "goto_movement_type"),
//                       "arrival_type", "flags" (bit 0 lock the cover, bit 1
//                       turn first)
//   fallback_block      "actions/fallback": "min_radius", "max_radius"
//   play_path_block     "actions/play path": "start_point" (entity link),
//                       "start_from_nearest"
//   check_movement_block "actions/npc/check_movement": "dist", "angle",
//                       "check_npc"
//
// Tools code: plain values in, records out; single-threaded.

#include "core/types.h"
#include "level/script_writer.h"

namespace vfx {

struct goto_target_record {
    float target_range = -1.0f;
    float not_going_range = -1.0f;
    u8 movement_type = 255;
    u8 arrival_type = 255;
    u8 flags = 0;
    // The name of the movement field: version 0 graphs.
    bool version0 = false;
};
script_block goto_target_block(const goto_target_record& record);
script_block fallback_block(u32 min_radius, u32 max_radius);
script_block play_path_block(u16 start_point, bool start_from_nearest);
script_block check_movement_block(float dist, float angle, bool check_npc);

} // namespace vfx
