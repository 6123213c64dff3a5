/*
 * Builds the demo's guards, searchers and step guard as level entities, and adds the search blocks
 * to the level graph. The two builders at the top give each squad's members the same group name,
 * membership and memory; the functions below add ids and places. The search graph refers to the
 * searchers by id, so it needs the entities of demo_search_squad_entities in the same level.
 */
#include "level/demo/demo_squad.h"

#include "demo/demo_sight.h"
#include "game_data/human_brain_writer.h"
#include "level/demo/demo_follow.h"
#include "level/npc_script_writer.h"
#include "models/soldier_writer.h"

namespace vfx {

namespace {

entity_fields demo_guard(u16 id, const char* name, const float (&at)[3])
{
    entity_spawn_fields entity;
    entity.friend_type = demo_enemy_friend_type;
    npc_level_fields npc;
    npc.brain_base.group = demo_squad_name;
    npc.brain_base.in_squad = true;
    npc.brain_base.memory = true;
    return simple_npc_entity(id, name, "demo_body", at, entity, npc);
}

entity_fields demo_searcher(u16 id, const char* name, const float (&at)[3])
{
    entity_spawn_fields entity{.physics_flags = 0x40};
    entity.friend_type = demo_enemy_friend_type;
    npc_level_fields npc;
    npc.brain_base.group = demo_search_squad_name;
    npc.brain_base.in_squad = true;
    npc.brain_base.memory = true;
    // Captures nothing and makes its settings afresh when the record is written. The changes stay
    // in this local copy, so the step guard, which uses the same base settings, keeps the
    // unchanged waits.
    npc.brain = [](u_archive& out) {
        human_brain_settings settings = demo_soldier_brain_settings();
        settings.timeout_go_search = demo_search_waits_ms[0];
        settings.timeout_nervous_alert = demo_search_waits_ms[1];
        settings.timeout_nervous_alert_uber = demo_search_waits_ms[2];
        write_human_brain_settings(out, settings);
    };
    entity_fields body = human_npc_entity(id, name, demo_soldier_model, at, entity, npc, "HUMAN");
    body.object.oflags |= oflag::fixed_sector;
    // Facing -x, toward the room's door: a quarter turn about the vertical.
    body.object.pose[0][0] = 0, body.object.pose[0][2] = 1;
    // Row 2 is the body's forward axis: it goes from (0, 0, 1) to (-1, 0, 0) while row 0 becomes
    // (0, 0, 1), so the axes stay at right angles and unmirrored. The entries not written here
    // keep what the builder set.
    body.object.pose[2][0] = -1, body.object.pose[2][2] = 0;
    return body;
}

} // namespace

std::vector<entity_fields> demo_search_squad_entities()
{
    return {demo_searcher(demo_searcher_a_id, demo_searcher_a_name, demo_searcher_a_position),
            demo_searcher(demo_searcher_b_id, demo_searcher_b_name, demo_searcher_b_position)};
}

void add_demo_search(script_graph& graph)
{
    // The action's target is its output 0, but the trigger's is output 2, after begin and end.
    constexpr s16 event = 0, activate = 0, target = 0, begin = 0, end = 1, trigger_target = 2;
    const s16 heard = graph.add(signal_trigger_block(true, demo_search_signal));
    const s16 enable = graph.add(plain_npc_block("actions/alert search enable"));
    // The signal has no link to this trigger: it watches the searchers through its own target
    // references, and its begin and end outputs lead to the echoes.
    const s16 searched = graph.add(alert_search_trigger_block(true));
    graph.link(heard, event, enable, activate);
    // In output order, as the engine saves the graph.
    for (u16 id : {demo_searcher_a_id, demo_searcher_b_id})
        graph.link(enable, target, graph.add(entity_ref_block(id)), 0);
    graph.link(searched, begin, graph.add(console_action_block("actions/console echo", demo_search_begins)), 0);
    graph.link(searched, end, graph.add(console_action_block("actions/console echo", demo_search_ends)), 0);
    for (u16 id : {demo_searcher_a_id, demo_searcher_b_id})
        graph.link(searched, trigger_target, graph.add(entity_ref_block(id)), 0);
}

std::vector<entity_fields> demo_squad_entities()
{
    std::vector<entity_fields> guards = {demo_guard(demo_guard_a_id, demo_guard_a_name, demo_guard_a_position),
                                         demo_guard(demo_guard_b_id, demo_guard_b_name, demo_guard_b_position)};
    // The second faces its mate (-z): a half turn about the vertical axis.
    entity_fields& b = guards[1];
    // Both axes are negated, since negating z alone would mirror the body instead of turning it.
    // The reference b holds because the vector does not grow after it is taken.
    b.object.pose[0][0] = -1, b.object.pose[2][2] = -1;
    return guards;
}

entity_fields demo_step_guard_entity()
{
    entity_spawn_fields entity;
    // No group is set here, so this human belongs to neither squad.
    entity.friend_type = 0;
    npc_level_fields npc;
    npc.brain = [](u_archive& out) { write_human_brain_settings(out, demo_soldier_brain_settings()); };
    entity_fields body =
        human_npc_entity(demo_step_guard_id, demo_step_guard_name, demo_stepper_model, demo_step_guard_position, entity, npc);
    body.object.oflags |= oflag::fixed_sector;
    // Soldier A's class record: the human class's speeds at every gait,
    // which the step-planned motor plans its steps' speeds by.
    body.spawn.static_id = demo_follower_static_id;
    return body;
}

} // namespace vfx
