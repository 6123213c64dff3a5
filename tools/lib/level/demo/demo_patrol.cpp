#include "level/demo/demo_patrol.h"

#include <string>

#include "level/npc_script_writer.h"

namespace vfx {

std::vector<entity_fields> demo_patrol_entities()
{
    std::vector<entity_fields> points;
    for (u16 i = 0; i < 3; ++i) {
        std::vector<std::pair<u16, float>> links;
        if (i + 1 < 3)
            links.push_back({u16(demo_patrol_first_id + i + 1), 0.0f});
        points.push_back(ai_point_entity(u16(demo_patrol_first_id + i), "demo_patrol_" + std::to_string(i),
                                         demo_patrol_points[i], links));
    }
    return points;
}

void add_demo_patrol(script_graph& graph, u16 npc_id)
{
    constexpr s16 event = 0, activate = 0, target = 0, finish = 1, start_point = 3;
    const s16 heard = graph.add(signal_trigger_block(true, demo_patrol_signal));
    const s16 walk = graph.add(play_path_block(0xFFFF, false));
    graph.link(heard, event, walk, activate);
    graph.link(walk, target, graph.add(entity_ref_block(npc_id)), 0);
    graph.link(walk, finish, graph.add(console_action_block("actions/console echo", demo_patrol_done)), 0);
    graph.link(walk, start_point, graph.add(entity_ref_block(demo_patrol_first_id)), 0);
}

} // namespace vfx
