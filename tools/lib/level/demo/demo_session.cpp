#include "level/demo/demo_session.h"

#include "level/demo/demo_magnet.h"
#include "level/level_writer.h"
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
constexpr s16 target = 0, finish = 0, skipped = 0;

void add_crate_physics(script_graph& graph, s16 level_start)
{
    const s16 freeze = graph.add(change_physics_block(1, 255));
    link_in_save_order(graph, level_start, 0, freeze, activate);
    graph.link(freeze, target, graph.add(entity_ref_block(demo_hover_crate_id)), 0);
    const s16 drop = graph.add(change_physics_block(2, 255));
    graph.link(graph.add(signal_trigger_block(true, demo_drop_crate_signal)), event, drop, activate);
    graph.link(drop, target, graph.add(entity_ref_block(demo_hover_crate_id)), 0);
}

void add_saves(script_graph& graph)
{
    const s16 save = graph.add(quick_save_block(demo_quick_save_name));
    graph.link(graph.add(signal_trigger_block(true, demo_quick_save_signal)), event, save, activate);
    graph.link(save, finish, graph.add(console_action_block("actions/console echo", demo_quick_saved_line)), 0);
    const s16 load = graph.add(quick_load_block(demo_quick_save_name));
    graph.link(graph.add(signal_trigger_block(true, demo_quick_load_signal)), event, load, activate);
}

} // namespace

void add_demo_session(script_graph& graph, s16 level_start)
{
    add_saves(graph);
    const s16 scene = graph.add({"actions/engine/cut_scene", {}});
    graph.link(graph.add(signal_trigger_block(true, demo_cut_scene_signal)), event, scene, activate_input);
    graph.link(scene, skipped, graph.add(console_action_block("actions/console echo", demo_cut_scene_skipped_line)),
               0);
    add_crate_physics(graph, level_start);
    const s16 hud = graph.add(play_hud_particles_block(demo_hud_particles_effect, 0, 0x05));
    graph.link(graph.add(signal_trigger_block(true, demo_hud_particles_signal)), event, hud, activate);
}

} // namespace vfx
