#include "level/demo/demo_map_texts.h"

#include "demo/devices/demo_map.h"

namespace vfx {

void add_demo_map_texts(script_graph& graph, s16 level_start)
{
    constexpr s16 activate = 0, deactivate = 1, started = 0;
    const s16 removed = graph.add(map_text_block(demo_map_removed, 0, 2, false));
    const s16 objective = graph.add(map_text_block(demo_map_objective, 1, 1, true));
    // The links run in their order: both texts go on before one comes off.
    link_in_save_order(graph, level_start, started, removed, activate);
    link_in_save_order(graph, level_start, started, objective, activate);
    link_in_save_order(graph, level_start, started, removed, deactivate);
}

} // namespace vfx
