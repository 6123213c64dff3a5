#pragma once
// The demo level's swing door "demo_swing_door" ("ANIM_OBJECT", id
// demo_swing_door_id), showing the model of that name (door_writer.h),
// behind the place the pictures are taken from, out of their view. Its
// graph, at level start, tells its motion control to play "open" forward
// on the partition "door"; the motion's end echoes demo_door_end_line and
// starts a play-motion block on the door, playing "open" again, whose
// "finish" echoes demo_play_motion_line.
// Told "bwd" (tools/demo_save does, to save the door on its way), the
// control plays "open" backward: the door closes.
//
// Tools code: plain values in, records out; single-threaded.

#include "level/entity_list_writer.h"
#include "level/script_writer.h"

namespace vfx {

inline constexpr u16 demo_swing_door_id = 227;
inline constexpr float demo_swing_door_position[3] = {4, 0, -8};
inline constexpr const char* demo_door_end_line = "demo: motion end";
inline constexpr const char* demo_play_motion_line = "demo: motion played";
// The graph's motion control, the block tools/demo_save finds.
inline constexpr s16 demo_door_motion_block = 2;

script_graph demo_swing_door_graph();
entity_fields demo_swing_door_entity();

} // namespace vfx
