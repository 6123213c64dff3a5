/*
 * Builds the demo's level-start changes of looks and the entities they act on. One start block
 * feeds four chains from its first output: crate texture, colour grading, water and achievement,
 * and none waits for another. The texture blocks reach the crate by its texture name, the water
 * move reaches the pool by its entity id, so the graph, the model file and the entity list must
 * share these constants.
 */
#include "level/demo/demo_looks.h"

#include "level/level_writer.h"
#include "level/script_writer.h"
#include "level/world_action_writer.h"
#include "models/box_model_writer.h"

namespace vfx {

namespace {

// The crate rusts, and demo_crate_rust_ms later looks as it did.
void add_crate_rust(script_graph& graph, s16 start)
{
    // The second name picks the texture to change, the first the surface it shows, so the block
    // that restores it passes the same name twice.
    const s16 rust = graph.add(object_texture_block(demo_rust_texture, demo_looks_texture));
    const s16 wait = graph.add(delay_block({demo_crate_rust_ms, 0, false, true}));
    const s16 back = graph.add(object_texture_block(demo_looks_texture, demo_looks_texture));
    link_in_save_order(graph, start, 0, rust, 0);
    graph.link(rust, 0, graph.add(echo_block(demo_crate_rust_line)), 0);  // "finish"
    // Hung on "finish", the 500 ms count from the texture change and not from level start.
    graph.link(rust, 0, wait, 0);
    graph.link(wait, 0, back, 0);
    graph.link(back, 0, graph.add(echo_block(demo_crate_back_line)), 0);
}

void add_water_rise(script_graph& graph, s16 start)
{
    const s16 rise = graph.add(water_move_block({0, demo_water_rise, 0}, demo_water_rise_ms));
    link_in_save_order(graph, start, 0, rise, 0);
    graph.link(rise, 0, graph.add(entity_ref_block(demo_looks_pool_id)), 0);  // "target"
    graph.link(rise, 1, graph.add(echo_block(demo_water_line)), 0);  // "finish"
}

// Level start signals "add" once per link: the last completes it.
void add_achievement(script_graph& graph, s16 start)
{
    const s16 counter = graph.add(achievement_block(false, demo_achievement, demo_achievement_border));
    // With a border of 3, one start event arrives as three signals. A larger border brings its own
    // links, so the achievement still completes at level start.
    for (s32 i = 0; i < demo_achievement_border; ++i)
        link_in_save_order(graph, start, 0, counter, 0);  // "add"
    graph.link(counter, 0, graph.add(echo_block(demo_achievement_line)), 0);  // "completed"
}

entity_fields looks_pool()
{
    restrictor_fields box;
    const float (&h)[3] = demo_looks_pool_half_size;
    box.shapes = {restrictor_shape{.type = 1, .half_size = {h[0], h[1], h[2]}}};
    return water_zone_entity(demo_looks_pool_id, "demo_looks_pool", demo_looks_pool_position, box,
                             {.texture = "water\\water_waterbase", .mask = "noise"});
}

} // namespace

script_graph demo_looks_graph()
{
    script_graph graph;
    const s16 start = graph.add(level_start_block(true, 0));
    add_crate_rust(graph, start);
    const s16 dusk = graph.add(play_cc_block(demo_dusk_cube, demo_dusk_blend_ms, false));
    link_in_save_order(graph, start, 0, dusk, 0);
    add_water_rise(graph, start);
    add_achievement(graph, start);
    return graph;
}

// Builds the graph afresh and searches it by block type, so blocks added ahead of the move don't
// break the result. The first match wins; -1 means the graph has no water move.
s16 demo_water_rise_block()
{
    const script_graph graph = demo_looks_graph();
    for (size_t i = 0; i < graph.blocks.size(); ++i)
        if (graph.blocks[i].type == "actions/water_move")
            return s16(i);
    return -1;
}

bool write_demo_looks_crate(const std::filesystem::path& tree)
{
    return write_box_model(tree / "content" / "meshes",
                           {.name = demo_looks_crate_model, .skeleton_crc = 0x100C5C4Au, .texture = demo_looks_texture});
}

std::vector<entity_fields> demo_looks_entities()
{
    return {with_graph(script_holder_entity(demo_looks_id, demo_looks_name, {0, 0, 0}), demo_looks_graph),
            static_prop_entity(demo_looks_crate_id, "demo_looks_crate", demo_looks_crate_model,
                               demo_looks_crate_position, {}),
            looks_pool()};
}

} // namespace vfx
