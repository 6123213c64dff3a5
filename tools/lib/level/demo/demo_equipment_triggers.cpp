/*
 * Wires equipment and weapon triggers to console echoes in the script graph the caller passes in.
 * Blocks are joined by the indices that add returns, so a block must be in the graph before a link
 * can name it. One function builds a chain in which a trigger's output also activates the next
 * trigger; the other two add triggers that stand alone.
 */
#include "level/demo/demo_equipment_triggers.h"

#include "level/player_trigger_writer.h"

namespace vfx {

namespace {

s16 echo_of(script_graph& graph, const char* text)
{
    return graph.add(console_action_block("actions/console echo", text));
}

} // namespace

void add_demo_equipment_triggers(script_graph& graph)
{
    constexpr s16 activate = 0, event = 0, begin = 2, above_min = 1;
    const s16 mask = graph.add(wear_trigger_block("triggers/gasmask", true, true));
    // The first flag is false, so this trigger stays off until the mask's link activates it;
    // battery and filters wait in the same way.
    const s16 vision = graph.add(wear_trigger_block("triggers/nightvision", false, true));
    const s16 battery = graph.add(charger_trigger_block(false, demo_charger_border, 1.0f));
    const s16 filters = graph.add(out_of_filters_trigger_block(false, demo_filters_border, true));
    // Links in the order of the outputs, as a graph saves them.
    const s16 begin_echo = echo_of(graph, demo_gasmask_begin_line);
    // Output 0 goes before output 2, so the begin echo is linked last of the mask's three although
    // its block was added first.
    graph.link(mask, event, echo_of(graph, demo_gasmask_on_line), activate);
    graph.link(mask, event, vision, activate);
    graph.link(mask, begin, begin_echo, activate);
    graph.link(vision, event, echo_of(graph, demo_nightvision_line), activate);
    graph.link(vision, event, battery, activate);
    graph.link(battery, above_min, echo_of(graph, demo_charger_line), activate);
    graph.link(battery, above_min, filters, activate);
    graph.link(filters, event, echo_of(graph, demo_filters_line), activate);
}

void add_demo_nightvision_echo(script_graph& graph)
{
    constexpr s16 activate = 0, event = 0;
    // Separate from the chain's trigger, so it echoes even when the gas mask was never put on.
    const s16 vision = graph.add(wear_trigger_block("triggers/nightvision", true, true));
    graph.link(vision, event, echo_of(graph, demo_nightvision_worn_line), activate);
}

void add_demo_weapon_triggers(script_graph& graph)
{
    constexpr s16 activate = 0, event = 0;
    const s16 fired = graph.add(is_fire_trigger_block({.dynamite = true}));
    graph.link(fired, event, echo_of(graph, demo_player_fired_line), activate);
    const s16 low = graph.add(low_ammo_trigger_block(true, false));
    graph.link(low, event, echo_of(graph, demo_low_ammo_line), activate);
}

} // namespace vfx
