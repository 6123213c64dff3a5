/*
 * Builds the level rows and class records for two unarmed NPCs, a patrol path and the script
 * holder that starts the walk. demo_yard_walker_entities gathers the rows, and the script graph
 * refers to the woman and to the path's first point by entity id, so the ids in the header tie the
 * rows together. The static data goes separately into a config chunk file.
 */
#include "demo/npc/demo_yard_walkers.h"

#include "formats/static_data_writer.h"
#include "level/level_writer.h"
#include "level/npc_script_writer.h"
#include "level/patrol_writer.h"
#include "level/script_writer.h"
#include "models/woman_model_writer.h"
#include "objects/spawning/clsid.h"

namespace vfx {

namespace {

constexpr u32 patrol_waits_ms[2] = {200, 400};

entity_fields walker(u16 id, const char* name, const char* visual, const float (&position)[3], const char* kind)
{
    entity_fields body = simple_npc_entity(id, name, visual, position, {}, {}, kind);
    body.object.oflags |= oflag::fixed_sector;
    return body;
}

std::vector<entity_fields> patrol_points()
{
    std::vector<patrol_path_point> path;
    // The ids from 4062 up to the script holder's 4065 leave room for three points; a fourth point
    // needs that range checked.
    for (const auto& at : demo_yard_patrol_points)
        path.push_back({{at[0], at[1], at[2]}, {patrol_waits_ms[0], patrol_waits_ms[1]}});
    return walked_patrol_path(demo_yard_patrol_first_id, "demo_yard_patrol_", path);
}

// Level start: the woman walks the path from its first point.
script_graph yard_walks_graph()
{
    // Socket numbers of the walk block: activate is an input and the rest are outputs, which is
    // why activate and walk_npc can both be 0.
    constexpr s16 activate = 0, walk_npc = 0, finish = 1, start_point = 3;
    script_graph graph;
    const s16 start = graph.add(level_start_block(true, 0));
    play_patrol_path_record record;
    record.state.movement_type = "walk";
    const s16 walk = graph.add(play_patrol_path_block(record));
    graph.link(start, 0, walk, activate);
    graph.link(walk, walk_npc, graph.add(entity_ref_block(demo_woman_id)), 0);
    graph.link(walk, finish, graph.add(console_action_block("actions/console echo", demo_yard_patrol_done)), 0);
    graph.link(walk, start_point, graph.add(entity_ref_block(demo_yard_patrol_first_id)), 0);
    return graph;
}

} // namespace

std::vector<entity_fields> demo_yard_walker_entities()
{
    std::vector<entity_fields> entities = {
        walker(demo_woman_id, demo_woman_name, demo_woman_model_name, demo_woman_position, "WOMAN"),
        walker(demo_darkchild_id, demo_darkchild_name, demo_darkchild_model_name, demo_darkchild_position,
               "DARKCHILD"),
        with_graph(script_holder_entity(demo_yard_walks_id, "demo_yard_walks", {-10, 0, 0}), yard_walks_graph)};
    // The returned vector lives until the loop ends, so its rows can be moved out.
    for (entity_fields& point : patrol_points())
        entities.push_back(std::move(point));
    return entities;
}

void add_demo_yard_walker_static_data(chunk_file& config)
{
    // The same kind strings are given to walker above; change them together.
    for (const char* kind : {"WOMAN", "DARKCHILD"}) {
        const u32 id = class_id_of(kind);
        config.chunk(static_data_chunk_id(id, id, 0),
                     npc_static_data_record({.caption = kind, .collideable = true}, {}, {}, {}));
    }
}

} // namespace vfx
