#include "level/demo/demo_map_texts.h"

#include "demo/devices/demo_map.h"

namespace vfx {

void add_demo_map_texts(script_graph& graph)
{
    constexpr s16 activate = 0, deactivate = 1, is_fire = 1;
    const s16 milestone = graph.add(trigger_block("triggers/is milestone", true));
    const s16 removed = graph.add(map_text_block(demo_map_removed, 0, 2, false));
    const s16 objective = graph.add(map_text_block(demo_map_objective, 1, 1, true));
    // The links run in their order: both texts go on before one comes off.
    graph.link(milestone, is_fire, removed, activate);
    graph.link(milestone, is_fire, objective, activate);
    graph.link(milestone, is_fire, removed, deactivate);
    graph.link(milestone, is_fire, milestone, deactivate);
}

} // namespace vfx
