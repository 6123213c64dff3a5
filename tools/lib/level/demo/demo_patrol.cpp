/*
 * Makes the guard's patrol points and marker, and the graph part that sends an NPC over them. The
 * signal starts a walk to the marker, and only that walk's "success" starts the patrol. The graph
 * names the marker and the first point by id, so the entities from demo_patrol_entities must be in
 * the same level.
 */
#include "level/demo/demo_patrol.h"

#include <string>

#include "level/npc_script_writer.h"
#include "level/patrol_writer.h"

namespace vfx {

namespace {

// The last point's pose turned so that its forward axis is
// demo_patrol_last_facing (about the vertical).
void face_last(entity_fields& point)
{
    const float* k = demo_patrol_last_facing;
    // The side axis is up cross forward: k = {-1, 0, 0} gives i = {0, 0, 1}. This needs a level
    // forward axis of length 1, or the pose would be skewed or scaled.
    const float i[3] = {k[2], 0, -k[0]};
    for (int axis = 0; axis < 3; ++axis) {
        point.object.pose[0][axis] = i[axis];
        point.object.pose[2][axis] = k[axis];
    }
}

} // namespace

std::vector<entity_fields> demo_patrol_entities()
{
    std::vector<patrol_path_point> path;
    for (u32 i = 0; i < 3; ++i)
        path.push_back({{demo_patrol_points[i][0], demo_patrol_points[i][1], demo_patrol_points[i][2]},
                        {demo_patrol_waits_ms[i][0], demo_patrol_waits_ms[i][1]}});
    std::vector<entity_fields> points = walked_patrol_path(demo_patrol_first_id, "demo_patrol_", path);
    // Must come before the marker is appended, because back() is the last patrol point only until
    // then.
    face_last(points.back());
    points.push_back(ai_point_entity(demo_patrol_marker_id, "demo_patrol_marker", demo_patrol_marker, {}));
    return points;
}

void add_demo_patrol(script_graph& graph, u16 npc_id)
{
    constexpr s16 event = 0, activate = 0;
    // The goto block's outputs, then the play-path block's.
    constexpr s16 point = 0, goto_npc = 1, success = 2;
    constexpr s16 walk_npc = 0, finish = 1, start_point = 3;
    const s16 heard = graph.add(signal_trigger_block(true, demo_patrol_signal));
    const s16 go = graph.add(goto_target_block({.movement_type = 2}));
    play_patrol_path_record walk_record;
    walk_record.state.movement_type = "walk";
    walk_record.state.flags = 2; // exact rotation at the end
    const s16 walk = graph.add(play_patrol_path_block(walk_record));
    graph.link(heard, event, go, activate);
    // In output order, as the engine saves the graph.
    graph.link(go, point, graph.add(entity_ref_block(demo_patrol_marker_id)), 0);
    graph.link(go, goto_npc, graph.add(entity_ref_block(npc_id)), 0);
    graph.link(go, success, graph.add(console_action_block("actions/console echo", demo_patrol_marker_reached)), 0);
    // The patrol hangs on "success" beside the echo, so a walk that doesn't reach the marker
    // starts no patrol.
    graph.link(go, success, walk, activate);
    graph.link(walk, walk_npc, graph.add(entity_ref_block(npc_id)), 0);
    graph.link(walk, finish, graph.add(console_action_block("actions/console echo", demo_patrol_done)), 0);
    // Only the first point is linked here; the later ones follow from the links between the
    // points.
    graph.link(walk, start_point, graph.add(entity_ref_block(demo_patrol_first_id)), 0);
}

} // namespace vfx
