#include "level/demo/demo_magnet.h"

#include <string>

#include "level/level_writer.h"
#include "level/world_action_writer.h"
#include "models/box_model_writer.h"

namespace vfx {

namespace {

constexpr u32 cargo_skeleton_crc = 0xCA60B0C5u;
constexpr float cargo_half = 0.5f, cargo_mass = 20;

entity_fields cargo(u16 index, float dx, float dz)
{
    const float at[3] = {demo_magnet_position[0] + dx, 0, demo_magnet_position[2] + dz};
    // A physics entity: its shell is the crate's physics model.
    return gameplay_entity(u16(demo_cargo_first_id + index), "demo_cargo_" + std::to_string(index),
                           demo_cargo_model, at, {.physics_flags = 0x01});
}

// The first crate's speed checked after each wait: over the rest speed the
// echo, else another wait.
void add_pulled_check(script_graph& graph, s16 level_start)
{
    const s16 wait = graph.add(delay_block({demo_magnet_check_ms, 0, false, true}));
    const s16 check = graph.add(check_velocity_block(0, demo_cargo_rest_speed));
    const s16 crate = graph.add(entity_ref_block(demo_cargo_first_id));
    const s16 pulled = graph.add(console_action_block("actions/console echo", demo_pulled_line));
    const s16 again = graph.add(delay_block({demo_magnet_check_ms, 0, false, true}));
    link_in_save_order(graph, level_start, 0, wait, 0);
    graph.link(wait, 0, check, 0);
    graph.link(check, 2, pulled, 0);  // "over range"
    graph.link(check, 1, again, 0);   // "in range": still at rest
    graph.link(check, 3, crate, 0);   // "target"
    graph.link(again, 0, check, 0);
}

} // namespace

bool write_demo_cargo(const std::filesystem::path& tree)
{
    return write_box_model(tree / "content" / "meshes", {.name = demo_cargo_model,
                                                         .skeleton_crc = cargo_skeleton_crc,
                                                         .half = {cargo_half, cargo_half, cargo_half},
                                                         .mass = cargo_mass});
}

script_graph demo_magnet_graph()
{
    script_graph graph;
    const s16 self = graph.add({"entities/entity self", {}});
    const s16 start = graph.add(level_start_block(true, 0));
    const s16 pull = graph.add(attraction_action_block(demo_magnet_pull));
    force_settings push;
    push.min_amount = push.max_amount = demo_cargo_push;
    push.dir[1] = 1;
    push.flags0 = 0x1;  // constant
    push.max_influence_dst = demo_cargo_push_reach;
    const s16 force = graph.add(force_action_block(push));
    const s16 stop = graph.add(delay_block({demo_magnet_end_ms, 0, false, true}));
    const s16 stop_push = graph.add(delay_block({demo_cargo_push_ms, 0, false, true}));
    link_in_save_order(graph, start, 0, pull, 0);
    link_in_save_order(graph, start, 0, force, 0);
    graph.link(pull, 0, self, 0);  // "target": the magnet pulls toward itself
    for (u16 i = 0; i < 2; ++i)
        graph.link(pull, 1, graph.add(entity_ref_block(u16(demo_cargo_first_id + i))), 0);  // "satellite"
    graph.link(force, 0, graph.add(entity_ref_block(u16(demo_cargo_first_id + 2))), 0);   // "target"
    link_in_save_order(graph, start, 0, stop, 0);
    link_in_save_order(graph, start, 0, stop_push, 0);
    graph.link(stop, 0, pull, 1);  // "deactivate"
    graph.link(stop_push, 0, force, 1);
    add_pulled_check(graph, start);
    return graph;
}

std::vector<entity_fields> demo_magnet_entities()
{
    // The magnet is a crate too, which the pulled ones come to rest
    // against: an entity with a collision form and no shell.
    entity_fields magnet =
        gameplay_entity(demo_magnet_id, "demo_magnet", demo_cargo_model, demo_magnet_position, {.add_physics_flags = 0x01});
    return {with_graph(magnet, demo_magnet_graph),
            cargo(0, -demo_cargo_offset, 0), cargo(1, demo_cargo_offset, 0), cargo(2, 0, demo_cargo_offset)};
}

} // namespace vfx
