#include "level/demo/demo_props.h"

#include "formats/static_data_writer.h"
#include "game_data/weapon_data_writer.h"
#include "level/demo/demo_magnet.h"
#include "level/level_writer.h"
#include "objects/spawning/clsid.h"

namespace vfx {

namespace {

// Pins of an action: input "activate", "deactivate"; outputs "target",
// "finish", then the block's own.
constexpr s16 run_pin = 0, stop_pin = 1, target_pin = 0, finish_pin = 1;

// An echo of `line` on the output of `source`.
void echo_on(script_graph& graph, s16 source, s16 output, const char* line)
{
    graph.link(source, output, graph.add(console_action_block("actions/console echo", line)), 0);
}

// `action` on the object `id`, run by `source`'s first output on `input`.
s16 run_on(script_graph& graph, s16 source, s16 input, script_block action, u16 id)
{
    const s16 made = graph.add(std::move(action));
    link_in_save_order(graph, source, 0, made, input);
    graph.link(made, target_pin, graph.add(entity_ref_block(id)), 0);
    return made;
}

entity_fields crate(u16 id, const char* name, float dx, float dz)
{
    const float at[3] = {demo_props_position[0] + dx, 0, demo_props_position[2] + dz};
    return gameplay_entity(id, name, demo_cargo_model, at, {.add_physics_flags = 0x01});
}

// The simple NPC to the nearer cover with its health capped, on one
// signal; the cap lifted on another.
void add_npc_cover_and_cap(script_graph& graph)
{
    const s16 heard = graph.add(signal_trigger_block(true, demo_npc_cover_signal));
    move_cover_record record;
    record.max_distance = demo_npc_cover_reach;
    const s16 move = run_on(graph, heard, run_pin, move_cover_block(record), demo_simple_id);
    graph.link(move, 2, graph.add(nearest_evaluator_block(demo_npc_cover_reach, 1, 0, 0)), 0);  // "dest"
    echo_on(graph, move, finish_pin, demo_moved_line);
    echo_on(graph, move, 3, demo_no_cover_line);  // "failed"
    const s16 cap = run_on(graph, heard, run_pin, cap_health_block(demo_npc_cap, -1, false, false), demo_simple_id);
    echo_on(graph, cap, finish_pin, demo_capped_line);
    echo_on(graph, cap, 2, demo_uncapped_line);  // "finish detach"
    link_in_save_order(graph, graph.add(signal_trigger_block(true, demo_npc_uncap_signal)), 0, cap, stop_pin);
}

} // namespace

script_graph demo_props_graph()
{
    script_graph graph;
    const s16 start = graph.add(level_start_block(true, 0));
    const s16 scale = run_on(graph, start, run_pin, scale_block({2, 1, 1}), demo_prop_scaled_id);
    echo_on(graph, scale, finish_pin, demo_scaled_line);
    run_on(graph, start, run_pin, set_useful_block(0x3), demo_prop_takeable_id);  // useful, needs loot
    const s16 heard = graph.add(signal_trigger_block(true, demo_view_signal));
    const s16 view = run_on(graph, heard, run_pin, plain_block("actions/action_move2camera"), demo_prop_viewed_id);
    echo_on(graph, view, finish_pin, demo_viewed_line);
    add_npc_cover_and_cap(graph);
    return graph;
}

std::vector<entity_fields> demo_props_entities()
{
    const entity_fields viewed = gameplay_entity(demo_prop_viewed_id, "demo_prop_viewed", demo_cargo_model,
                                                 demo_prop_viewed_position, {.no_collision = true});
    // A physics shell with the collision form that follows it (physics
    // flags 0x01 and 0x40), so that bullets meet it.
    const entity_fields pushed = gameplay_entity(demo_crate_1_id, demo_crate_1_name, demo_cargo_model,
                                                 demo_crate_1_position, {.physics_flags = 0x41});
    // The takeable crate's loot: a box of rifle cartridges inside it, taken
    // with its holder.
    const float* place = demo_prop_takeable_position;
    entity_fields takeable = crate(demo_prop_takeable_id, "demo_prop_takeable", place[0] - demo_props_position[0],
                                   place[2] - demo_props_position[2]);
    takeable.spawn.static_id = demo_takeable_static_id;
    // The collision form of its skeleton: the pickup's rays see an object
    // by its form.
    takeable.entity.physics_flags = 0x40;
    const float* at = takeable.object.pose[3];
    entity_fields loot =
        ammo_entity(demo_prop_loot_id, "demo_prop_loot", {at[0], at[1], at[2]}, {.box_value = demo_prop_loot_count});
    loot.spawn.parent_id = demo_prop_takeable_id;
    return {with_graph(crate(demo_prop_scaled_id, "demo_prop_scaled", 0, 0), demo_props_graph),
            takeable,
            loot,
            viewed,
            pushed};
}

void add_demo_props_static_data(chunk_file& config)
{
    const u32 id = class_id_of("O_ENTITY");
    config.chunk(static_data_chunk_id(id, id, demo_takeable_static_id),
                 entity_static_data_record({.caption = "demo_takeable_crate",
                                            .collideable = true,
                                            .usage_distance = demo_takeable_usage_distance},
                                           {}));
}

} // namespace vfx
