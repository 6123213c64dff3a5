#include "level/demo/demo_soldier_round.h"

#include <string>

#include "level/patrol_writer.h"
#include "level/session_action_writer.h"

namespace vfx {

std::vector<entity_fields> demo_round_entities(const float (&start)[3])
{
    std::vector<entity_fields> points;
    const char* const states[2] = {"walk", "run"};
    for (u16 i = 0; i < 2; ++i) {
        patrol_point_record record;
        record.links.push_back({u16(demo_round_first_id + (1 - i)), 0.0f});
        record.min_wait_ms = record.max_wait_ms = demo_round_waits_ms[i];
        record.state.movement_type = states[i];
        const float along = demo_round_offset + (i ? demo_round_length : 0.0f);
        const float at[3] = {start[0] + along, start[1], start[2]};
        points.push_back(
            patrol_point_entity(u16(demo_round_first_id + i), "demo_round_" + std::to_string(i), at, record));
    }
    return points;
}

void add_demo_round(script_graph& graph, u16 npc_id)
{
    constexpr s16 activate = 0;
    // The play-path block's outputs: its NPC, its end, its start point.
    constexpr s16 walk_npc = 0, finish = 1, start_point = 3;
    const s16 heard = graph.add(signal_trigger_block(true, demo_round_signal));
    play_patrol_path_record round;
    round.flags0 = 1; // each point's own state
    const s16 walk = graph.add(play_patrol_path_block(round));
    // Not free (flag bit 0 clear): the body itself hangs it on the locator.
    const s16 mark = graph.add(play_particles_ex_block(demo_round_particles, 0, demo_round_locator, false, 0));
    graph.link(heard, 0, walk, activate);
    graph.link(heard, 0, mark, activate);
    // In output order, as the engine saves the graph. A walk ends at the
    // round's far point (its way back is a point met before): the end
    // starts the next round.
    graph.link(walk, walk_npc, graph.add(entity_ref_block(npc_id)), 0);
    graph.link(walk, finish, walk, activate);
    graph.link(walk, start_point, graph.add(entity_ref_block(demo_round_first_id)), 0);
    graph.link(mark, 0, graph.add(entity_ref_block(npc_id)), 0);
}

} // namespace vfx
