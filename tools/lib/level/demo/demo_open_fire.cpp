/*
 * Adds a soldier's scripted fight to a logic graph, and makes the mark he fires from. One signal
 * runs a chain in which each block's "finish" activates the next: reload, move to the mark, open
 * fire. A second signal ends the firing and sets his enemy. The hit and ammo triggers hang on
 * neither signal; they watch the crate and the soldier on their own. The mark entity must be in
 * the same level, since the move finds it by id.
 */
#include "level/demo/demo_open_fire.h"

#include "level/level_writer.h"
#include "level/npc_script_writer.h"

namespace vfx {

entity_fields demo_gunner_mark_entity()
{
    entity_fields mark = ai_point_entity(demo_gunner_mark_id, "demo_gunner_mark", demo_gunner_mark, {});
    // Facing +z, toward the crate row.
    const float i[3] = {1, 0, 0}, k[3] = {0, 0, 1};
    // Only rows 0 and 2, the x and z axes, are replaced; the up axis and the position stay as
    // ai_point_entity left them.
    for (int axis = 0; axis < 3; ++axis) {
        mark.object.pose[0][axis] = i[axis];
        mark.object.pose[2][axis] = k[axis];
    }
    return mark;
}

void add_demo_open_fire(script_graph& graph, u16 soldier_id, u16 crate_id)
{
    constexpr s16 event = 0, activate = 0, deactivate = 1;
    // Outputs: every action's "target" and "finish", then its own.
    constexpr s16 target = 0, finish = 1, move_dest = 2, fire_object = 2, enemy = 2, under = 3;
    // Outputs are numbered anew for each block, which is why 2 is the destination of the move, the
    // object of the fire block and the enemy of the set-enemy block.
    const s16 heard = graph.add(signal_trigger_block(true, demo_open_fire_signal));
    const s16 reload = graph.add(npc_reload_block(false));
    // The zero vector is not the destination: that comes from the mark linked to move_dest below.
    const s16 move = graph.add(move_block(0, {0, 0, 0}));
    const s16 fire = graph.add(open_fire_block({.min_queue_size = demo_open_fire_bursts[0],
                                                .max_queue_size = demo_open_fire_bursts[1],
                                                .min_queue_interval = demo_open_fire_pauses_ms[0],
                                                .max_queue_interval = demo_open_fire_pauses_ms[1]}));
    graph.link(heard, event, reload, activate);
    graph.link(reload, target, graph.add(entity_ref_block(soldier_id)), 0);
    graph.link(reload, finish, graph.add(console_action_block("actions/console echo", demo_rifle_reloaded)), 0);
    graph.link(reload, finish, move, activate);
    graph.link(move, target, graph.add(entity_ref_block(soldier_id)), 0);
    graph.link(move, finish, fire, activate);
    graph.link(move, move_dest, graph.add(entity_ref_block(demo_gunner_mark_id)), 0);
    graph.link(fire, target, graph.add(entity_ref_block(soldier_id)), 0);
    graph.link(fire, fire_object, graph.add(entity_ref_block(crate_id)), 0);

    hit_trigger_settings any_hit;
    any_hit.player = false;
    any_hit.hit_type = 255;
    const s16 hit = graph.add(hit_trigger_block(any_hit));
    graph.link(hit, 0, graph.add(console_action_block("actions/console echo", demo_crate_hit)), 0);
    graph.link(hit, 1, graph.add(entity_ref_block(crate_id)), 0);

    // With a band of 20, a shot that leaves 20 cartridges stays silent and one that leaves 19
    // echoes.
    const s16 low = graph.add(ammo_spend_block(true, demo_ammo_low_band, 30));
    graph.link(low, target, graph.add(entity_ref_block(soldier_id)), 0);
    graph.link(low, under, graph.add(console_action_block("actions/console echo", demo_ammo_low)), 0);

    const s16 cease = graph.add(signal_trigger_block(true, demo_cease_fire_signal));
    const s16 set_enemy = graph.add(set_enemy_block({.lock = true}));
    // Links run in their order, so the crate stops being the target before the player becomes the
    // enemy.
    graph.link(cease, event, fire, deactivate);
    graph.link(cease, event, set_enemy, activate);
    graph.link(set_enemy, target, graph.add(entity_ref_block(soldier_id)), 0);
    graph.link(set_enemy, finish, graph.add(console_action_block("actions/console echo", demo_enemy_set)), 0);
    graph.link(set_enemy, enemy, graph.add(entity_ref_block(demo_player_id, true)), 0);
}

} // namespace vfx
