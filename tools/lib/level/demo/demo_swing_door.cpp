/*
 * Builds a door entity and the script graph that plays its motion twice in a row at level start.
 * The graph runs as a chain: the start block triggers the motion control, whose end both echoes a
 * line and activates a play-motion block. Both motion blocks link to the same self block, so they
 * act on the door that carries the graph.
 */
#include "level/demo/demo_swing_door.h"

#include "level/level_writer.h"
#include "models/door_writer.h"
#include "objects/spawning/clsid.h"

namespace vfx {

script_graph demo_swing_door_graph()
{
    script_graph graph;
    // Blocks are numbered in the order they are added: this one is 0, the start 1 and the motion
    // control 2, the index demo_door_motion_block holds. A block added ahead of the motion control
    // would shift it.
    const s16 self = graph.add({"entities/entity self", {}});
    const s16 start = graph.add(level_start_block(true, 0));
    motion_control_record open;
    open.anim_fwd = open.anim_bwd = demo_door_motion;
    open.bone_part = demo_door_partition;
    open.flags = 0x04;  // the backward motion reversed
    const s16 motion = graph.add(motion_control_block(open));
    const s16 ended = graph.add(console_action_block("actions/console echo", demo_door_end_line));
    graph.link(start, 0, motion, 0);  // "fwd"
    graph.link(motion, 0, self, 0);   // "target"
    graph.link(motion, 1, ended, 0);  // "fwd_end"
    // Then the play-motion block plays "open" once more; its end echoes
    // demo_play_motion_line.
    play_motion_record again;
    again.animation = demo_door_motion;
    again.bone_part = demo_door_partition;
    const s16 play = graph.add(play_motion_block(again));
    const s16 played = graph.add(console_action_block("actions/console echo", demo_play_motion_line));
    graph.link(motion, 1, play, 0);  // "fwd_end" -> "activate"
    graph.link(play, 0, self, 0);    // "target"
    graph.link(play, 1, played, 0);  // "finish"
    return graph;
}

entity_fields demo_swing_door_entity()
{
    entity_fields door;
    door.spawn = {.class_id = class_id_of("ANIM_OBJECT"), .id = demo_swing_door_id};
    door.object.name = "demo_swing_door";
    for (int axis = 0; axis < 3; ++axis)
        door.object.pose[3][axis] = demo_swing_door_position[axis];
    door.object.visual = demo_door_model;
    door.is_effect = true;
    return with_graph(door, demo_swing_door_graph);
}

} // namespace vfx
