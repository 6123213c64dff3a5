#include "level/demo/demo_follow.h"

#include "level/npc_script_writer.h"

namespace vfx {

entity_fields demo_follow_wait_entity()
{
    return ai_point_entity(demo_follow_wait_id, "demo_follow_wait", demo_follow_wait_position, {});
}

void add_demo_follow(script_graph& graph, u16 npc_id, u16 player_id)
{
    constexpr s16 event = 0;
    const s16 heard = graph.add(signal_trigger_block(true, demo_follow_signal));
    const s16 ended = graph.add(signal_trigger_block(true, demo_follow_end_signal));
    // The far band's bounds are one: the order draws its bands again every
    // 4 to 6 s, and a far distance drawn lower while the soldier closes in
    // on the player would make him "far" a second time.
    const s16 follow = graph.add(
        follow_block({.wait_point = demo_follow_wait_id, .far_min = demo_follow_far, .far_max = demo_follow_far}));
    graph.link(heard, event, follow, follow_activate);
    graph.link(ended, event, follow, follow_deactivate);
    // In output order, as the engine saves the graph.
    graph.link(follow, follow_target, graph.add(entity_ref_block(npc_id)), 0);
    graph.link(follow, follow_leader_near, graph.add(echo_block(demo_leader_near)), 0);
    graph.link(follow, follow_leader_far, graph.add(echo_block(demo_leader_far)), 0);
    graph.link(follow, follow_leader, graph.add(entity_ref_block(player_id, true)), 0);
}

} // namespace vfx
