/*
 * Builds five independent groups of nodes in the caller's script graph, each tying a reference to
 * the echoes or triggers that use it. Nodes are known by the index that adding them returns, and
 * links run from a node's output pin to another node's input. The torch, weapon and crate groups
 * hang echoes on the level start node, while the health and mental-state groups are given no start
 * link and echo from their trigger's own event pin.
 */
#include "demo/world/demo_refs.h"

#include "level/demo/demo_props.h"
#include "level/level_writer.h"
#include "level/npc_script_writer.h"

namespace vfx {

namespace {

// Pins of an action: input "activate"; outputs "target", "finish".
constexpr s16 activate = 0, target = 0;

s16 echo(script_graph& graph, const char* text)
{
    return graph.add(console_action_block("actions/console echo", text));
}

void add_torch_flips(script_graph& graph, s16 level_start)
{
    // Both actions use the same flip mode, so the second undoes the first and the torch ends as it
    // began.
    constexpr u8 flip = 2;
    const s16 torch = graph.add(item_ref_block("entities/entity player's torch"));
    const s16 on = graph.add(turn_light_block(flip, false));
    const s16 back = graph.add(turn_light_block(flip, false));
    const s16 named = echo(graph, "demo: torch named");
    // Queued in this order on the game's frame list: on, back, then named.
    for (const s16 step : {on, back, named}) {
        link_in_save_order(graph, level_start, 0, step, activate);
        graph.link(step, target, torch, 0);
    }
}

void add_soldier_weapon(script_graph& graph, s16 level_start)
{
    constexpr s16 npc = 0;
    // The echo reaches its object in two hops: its target pin leads to this reference, whose own
    // pin leads to soldier B.
    const s16 weapon = graph.add(item_ref_block("entities/active weapon"));
    graph.link(weapon, npc, graph.add(entity_ref_block(demo_soldier_b_id)), 0);
    const s16 named = echo(graph, "demo: soldier weapon");
    link_in_save_order(graph, level_start, 0, named, activate);
    graph.link(named, target, weapon, 0);
}

// The velocity trigger's pins: "greater", "less", "entity".
void add_crate_speed(script_graph& graph, s16 level_start)
{
    // One reference node serves both the echo's target and the trigger's entity pin, so both work
    // on the same crate.
    const s16 crate = graph.add(name_ref_block(demo_crate_1_name));
    const s16 named = echo(graph, "demo: crate named");
    link_in_save_order(graph, level_start, 0, named, activate);
    graph.link(named, target, crate, 0);
    const s16 speed = graph.add(velocity_trigger_block(true, 0xFFFF, demo_crate_speed));
    graph.link(speed, 0, echo(graph, demo_crate_moving_line), activate);
    graph.link(speed, 1, echo(graph, demo_crate_resting_line), activate);
    graph.link(speed, 2, crate, 0);
}

// The threshold's pins: "Event", "target", "step out".
void add_simple_half_health(script_graph& graph)
{
    // Pin 2, "step out", stays unlinked, so leaving the range echoes nothing.
    const s16 half = graph.add(health_threshold_block(false, true, demo_simple_half, 1.0f, false));
    graph.link(half, 0, echo(graph, demo_simple_half_line), activate);
    graph.link(half, 1, graph.add(entity_ref_block(demo_simple_id)), 0);
}

// The mental-state trigger's pins: "Event", "target", "Initiator".
void add_soldier_alert(script_graph& graph)
{
    const s16 alert = graph.add(npc_state_trigger_block(true, demo_alert_state, demo_danger_state));
    graph.link(alert, 0, echo(graph, demo_soldier_alert_line), activate);
    graph.link(alert, 1, graph.add(entity_ref_block(demo_soldier_b_id)), 0);
}

} // namespace

void add_demo_references(script_graph& graph, s16 level_start)
{
    add_torch_flips(graph, level_start);
    add_soldier_weapon(graph, level_start);
    add_crate_speed(graph, level_start);
    add_simple_half_health(graph);
    add_soldier_alert(graph);
}

} // namespace vfx
