/*
 * Wires level signals to the save, load, cut-scene, physics and HUD particle blocks, and builds
 * the crate that the physics blocks act on. The helpers append to the caller's graph, so
 * level_start must be a block of that same graph. The graph names the crate by its id alone, so
 * entity and graph must keep sharing it.
 */
#include "level/demo/demo_session.h"

#include "level/demo/demo_magnet.h"
#include "level/level_writer.h"
#include "level/script_writer.h"
#include "level/session_action_writer.h"

namespace vfx {

entity_fields demo_hover_crate_entity()
{
    return gameplay_entity(demo_hover_crate_id, demo_hover_crate_name, demo_cargo_model, demo_hover_crate_position,
                           {.physics_flags = 0x01});
}

namespace {

// Inputs and outputs in the blocks' enumeration order.
constexpr s16 event = 0, activate = 0, activate_input = 2;
// All three are output 0, each on a different kind of block; the name tells which pin a link
// means.
constexpr s16 target = 0, finish = 0, skipped = 0;

// The graph saves its links by source and output: they go in that order.
void link(script_graph& graph, s16 source, s16 output, s16 block, s16 input)
{
    link_in_save_order(graph, source, output, block, input);
}

// Each call adds a new trigger block, so asking twice for one signal gives two triggers.
s16 heard(script_graph& graph, const char* signal)
{
    return graph.add(signal_trigger_block(true, signal));
}

void add_crate_physics(script_graph& graph, s16 level_start)
{
    const s16 freeze = graph.add(change_physics_block(1, 255));
    link(graph, level_start, 0, freeze, activate);
    link(graph, freeze, target, graph.add(entity_ref_block(demo_hover_crate_id)), 0);
    const s16 drop = graph.add(change_physics_block(2, 255));
    link(graph, heard(graph, demo_drop_crate_signal), event, drop, activate);
    link(graph, drop, target, graph.add(entity_ref_block(demo_hover_crate_id)), 0);
}

void add_saves(script_graph& graph)
{
    const s16 save = graph.add(quick_save_block(demo_quick_save_name));
    link(graph, heard(graph, demo_quick_save_signal), event, save, activate);
    link(graph, save, finish, graph.add(echo_block(demo_quick_saved_line)), 0);
    // Uses the same name as the save block, so it loads what that one wrote; its end echoes
    // nothing.
    const s16 load = graph.add(quick_load_block(demo_quick_save_name));
    link(graph, heard(graph, demo_quick_load_signal), event, load, activate);
}

} // namespace

void add_demo_session(script_graph& graph, s16 level_start)
{
    add_saves(graph);
    const s16 scene = graph.add({"actions/engine/cut_scene", {}});
    // Enters by input 2, not by input 0 as the other blocks here do.
    link(graph, heard(graph, demo_cut_scene_signal), event, scene, activate_input);
    link(graph, scene, skipped, graph.add(echo_block(demo_cut_scene_skipped_line)), 0);
    add_crate_physics(graph, level_start);
    const s16 hud = graph.add(play_hud_particles_block(demo_hud_particles_effect, 0, 0x05));
    link(graph, heard(graph, demo_hud_particles_signal), event, hud, activate);
}

} // namespace vfx
