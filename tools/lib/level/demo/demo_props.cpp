#include "level/demo/demo_props.h"

#include "level/demo/demo_magnet.h"
#include "level/level_writer.h"

namespace vfx {

namespace {

// An echo of `line` on the output of `source`.
void echo_on(script_graph& graph, s16 source, s16 output, const char* line)
{
    graph.link(source, output, graph.add(console_action_block("actions/console echo", line)), 0);
}

// Level start runs `action` on the object `id`.
s16 start_on(script_graph& graph, s16 start, script_block action, u16 id)
{
    const s16 made = graph.add(std::move(action));
    link_in_save_order(graph, start, 0, made, 0);
    graph.link(made, 0, graph.add(entity_ref_block(id)), 0);  // "target"
    return made;
}

entity_fields crate(u16 id, const char* name, float dx, float dz)
{
    const float at[3] = {demo_props_position[0] + dx, 0, demo_props_position[2] + dz};
    return gameplay_entity(id, name, demo_cargo_model, at, {.add_physics_flags = 0x01});
}

} // namespace

script_graph demo_props_graph()
{
    script_graph graph;
    const s16 start = graph.add(level_start_block(true, 0));
    const s16 scale = start_on(graph, start, scale_block({2, 1, 1}), demo_prop_scaled_id);
    echo_on(graph, scale, 1, demo_scaled_line);  // "finish"
    start_on(graph, start, set_useful_block(0x0), demo_prop_takeable_id);
    const s16 cap = start_on(graph, start, cap_health_block(demo_prop_cap, -1, false, false), demo_prop_capped_id);
    echo_on(graph, cap, 1, demo_capped_line);
    move_cover_record record;
    record.max_distance = demo_prop_cover_reach;
    const s16 move = start_on(graph, start, move_cover_block(record), demo_prop_mover_id);
    graph.link(move, 2, graph.add(nearest_evaluator_block(demo_prop_cover_reach, 1, 0, 0)), 0);  // "dest"
    echo_on(graph, move, 1, demo_moved_line);
    echo_on(graph, move, 3, demo_no_cover_line);  // "failed"
    return graph;
}

std::vector<entity_fields> demo_props_entities()
{
    entity_fields capped = crate(demo_prop_capped_id, "demo_prop_capped", 0, 2.5f);
    const entity_fields mover = gameplay_entity(demo_prop_mover_id, "demo_prop_mover", demo_cargo_model,
                                                demo_prop_mover_position, {.no_collision = true});
    return {with_graph(crate(demo_prop_scaled_id, "demo_prop_scaled", 0, 0), demo_props_graph),
            crate(demo_prop_takeable_id, "demo_prop_takeable", 2.5f, 0), capped, mover};
}

} // namespace vfx
