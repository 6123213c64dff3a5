#include "level/level_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "ai/cover_writer.h"
#include "ai/nav_map_writer.h"
#include "core/archive/u_archive.h"
#include "demo/throwables/demo_blast.h"
#include "demo/devices/demo_battery.h"
#include "demo/devices/demo_devices.h"
#include "demo/devices/demo_filters.h"
#include "demo/devices/demo_lighter.h"
#include "demo/devices/demo_map.h"
#include "demo/devices/demo_medkit.h"
#include "demo/throwables/demo_claymore.h"
#include "demo/throwables/demo_grenade.h"
#include "demo/throwables/demo_kulemet.h"
#include "demo/world/demo_refs.h"
#include "demo/throwables/demo_loot.h"
#include "demo/demo_sight.h"
#include "demo/npc/demo_soldier_look.h"
#include "demo/trade/demo_ammo_trader.h"
#include "demo/trade/demo_trade.h"
#include "demo/demo_use.h"
#include "level/demo/demo_monster.h"
#include "level/demo/demo_rat.h"
#include "level/demo/demo_squad.h"
#include "demo/monsters/demo_aqua_males.h"
#include "demo/monsters/demo_ameba.h"
#include "demo/monsters/demo_arahinds.h"
#include "demo/monsters/demo_biomass.h"
#include "demo/npc/demo_yard_walkers.h"
#include "level/demo/demo_harpy.h"
#include "level/demo/demo_ziruvers.h"
#include "level/demo/monsters/demo_librarian.h"
#include "level/demo/monsters/demo_watchmen.h"
#include "level/npc_script_writer.h"
#include "level/demo/demo_handcar.h"
#include "level/demo/demo_hurt_zone.h"
#include "level/demo/demo_ladder.h"
#include "level/station_writer.h"
#include "level/demo/demo_equipment_triggers.h"
#include "level/demo/demo_map_texts.h"
#include "level/demo/demo_open_fire.h"
#include "level/demo/demo_follow.h"
#include "level/demo/demo_patrol.h"
#include "level/demo/demo_soldier_round.h"
#include "level/demo/demo_session.h"
#include "level/demo/demo_stand.h"
#include "level/demo/demo_looks.h"
#include "level/demo/demo_magnet.h"
#include "level/demo/demo_props.h"
#include "level/demo/demo_swing_door.h"
#include "level/level_render_writer.h"
#include "level/level_state_writers.h"
#include "formats/package_writer.h"
#include "game_data/human_brain_writer.h"
#include "models/hud_prop_writer.h"
#include "models/physics_model_writer.h"
#include "models/physics_writers.h"
#include "models/screen_writer.h"
#include "models/soldier_writer.h"
#include "formats/static_data_writer.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "game_data/dagger_demo.h"
#include "game_data/pneumo_writer.h"
#include "game_data/weapon_data_writer.h"

namespace vfx {

bytes level_description(std::optional<u32> occlusion_stamp, const std::vector<std::pair<u32, bytes>>& chunks)
{
    chunk_file description;
    if (occlusion_stamp) {
        bytes stamp;
        put_le32(stamp, *occlusion_stamp);
        description.chunk(occlusion_stamp_chunk, stamp);
    }
    for (const auto& [id, data] : chunks)
        description.chunk(id, data);
    return description.get();
}

bytes level_file(const bytes& data, bool packed)
{
    bytes file;
    put_le32(file, level_magic);
    put_le32(file, u32(data.size()));
    if (!packed) {
        file.insert(file.end(), data.begin(), data.end());
        return file;
    }
    const bytes packet = lz4_packet(data.data(), data.size());
    file.insert(file.end(), packet.begin(), packet.end());
    return file;
}

bytes level_bin_data(const std::function<void(u_archive&)>& startup, const std::vector<entity_fields>& entities)
{
    return archive_bytes(entity_list_options, [&](u_archive& out) {
        if (startup)
            startup(out);
        write_entity_list(out, entities);
    });
}

bytes registry_spawn_list(entities_core& registry, const std::function<void(u_archive&)>& startup)
{
    return archive_bytes(entity_list_options, [&](u_archive& out) {
        if (startup)
            startup(out);
        registry.e_save(out);
    });
}

std::filesystem::path level_folder(const std::filesystem::path& tree, const std::string& name)
{
    std::filesystem::path folder = tree / "content" / "maps";
    size_t from = 0;
    for (size_t at = name.find('\\'); at != std::string::npos; from = at + 1, at = name.find('\\', from))
        folder /= name.substr(from, at - from);
    return folder / name.substr(from);
}

bool write_level(const std::filesystem::path& tree, const std::string& name, const level_files& files)
{
    const std::filesystem::path folder = level_folder(tree, name);
    if (!write_file(folder / "level", level_description(files.occlusion_stamp, files.chunks)))
        return false;
    if (!files.spawn_data.empty() && !write_file(folder / "level.bin", level_file(files.spawn_data)))
        return false;
    return files.add_data.empty() || write_file(folder / "level.add.bin", level_file(files.add_data));
}

namespace {

// The human class's steps at calm speeds for the first `gaits` movement
// types (walk slowly .. sprint), standing at the others and while alert or
// in danger.
npc_class_fields calm_walker(u32 gaits)
{
    npc_class_fields walker = demo_human_class_fields();
    for (u32 type = 0; type < 5; ++type)
        walker.speeds[type] = {type < gaits ? walker.speeds[type].x : 0.0f, 0, 0};
    return walker;
}

} // namespace

void add_demo_level_static_data(chunk_file& config)
{
    for (const char* kind : {"STATICPROP", "O_BASEZONE", "EFFECT", "VISUALSCRIPT", "VISUALSCRIPT_REF", "PROXY",
                             "FORCE_FIELD", "O_WATERZONE", "ANIM_OBJECT", "HANDS_FOR_DREZINA", "O_AIPOINT",
                             "PATROL_POINT"}) {
        const u32 id = class_id_of(kind);
        config.chunk(static_data_chunk_id(id, id, 0), static_data_record({.caption = kind}));
    }
    const u32 ladder_id = class_id_of("LADDER");
    config.chunk(static_data_chunk_id(ladder_id, ladder_id, 0), ladder_static_data_record({.caption = "LADDER"}, {}));
    for (const char* kind : {"ANIMSCRIPT", "RAGDOLL", "O_ENTITY", "O_ANIM_ENTITY", "TORCH", "STATION_STAND"}) {
        const u32 id = class_id_of(kind);
        config.chunk(static_data_chunk_id(id, id, 0), entity_static_data_record({.caption = kind, .collideable = true}, {}));
    }
    const u32 simple_id = class_id_of("SIMPLE");
    config.chunk(static_data_chunk_id(simple_id, simple_id, 0),
                 npc_static_data_record({.caption = "SIMPLE", .collideable = true}, {}, {}, {}));
    // The soldiers stand where they are placed; soldier B's own record
    // steps as the human class and walks while calm (its round), runs only
    // in danger (to a cover), and otherwise stands while alert or in
    // danger: its open fights stand where they are.
    const u32 npc_id = class_id_of("NPC");
    config.chunk(static_data_chunk_id(npc_id, npc_id, 0),
                 npc_static_data_record({.caption = "NPC", .collideable = true}, {}, {}, {}));
    npc_class_fields round_walker = calm_walker(2);
    const npc_class_fields human = demo_human_class_fields();
    for (u32 type = 3; type < 5; ++type)
        round_walker.speeds[type].z = human.speeds[type].z;
    config.chunk(static_data_chunk_id(npc_id, npc_id, demo_round_static_id),
                 npc_static_data_record({.caption = "NPC", .collideable = true}, {}, {}, {}, round_walker));
    // Soldier A's record runs too while calm, after the player it follows
    // (level/demo/demo_follow.h); in a fight it stands.
    config.chunk(static_data_chunk_id(npc_id, npc_id, demo_follower_static_id),
                 npc_static_data_record({.caption = "NPC", .collideable = true}, {}, {}, {}, calm_walker(5)));
    const u32 human_id = class_id_of("HUMAN");
    config.chunk(static_data_chunk_id(human_id, human_id, 0),
                 npc_static_data_record({.caption = "HUMAN", .collideable = true}, {}, {}, {},
                                        demo_human_class_fields(), demo_human_brain_record()));
    add_demo_props_static_data(config);
    add_demo_monster_static_data(config);
    add_demo_rat_static_data(config);
    add_demo_ziruver_static_data(config);
    add_demo_watchman_static_data(config);
    add_demo_librarian_static_data(config);
    add_demo_yard_monster_static_data(config);
    add_demo_aqua_male_static_data(config);
    add_demo_biomass_static_data(config);
    add_demo_ameba_static_data(config);
    add_demo_arahind_static_data(config);
    add_demo_yard_walker_static_data(config);
    add_demo_weapon_static_data(config);
    add_demo_firearm_static_data(config);
    add_demo_pneumatic_static_data(config);
    add_demo_noobgun_static_data(config);
    add_demo_heat_static_data(config);
    add_demo_shotgun_static_data(config);
    add_demo_rifle_static_data(config);
    add_demo_blast_static_data(config);
    add_demo_grenade_static_data(config);
    add_demo_kulemet_static_data(config);
    add_demo_handcar_static_data(config);
    add_demo_knife_static_data(config);
    add_demo_kulemet_sequences(config);
    add_demo_stand_sequences(config);
    // The trip mine.
    add_demo_claymore_static_data(config);
    // The hand device, the gas mask and the filter stock the player wears
    // and takes off.
    add_demo_device_static_data(config);
    // The medkit the player heals with.
    add_demo_medkit_static_data(config);
    add_demo_lighter_static_data(config);
    // The map the player takes out with M.
    add_demo_map_static_data(config);
    add_demo_loot_static_data(config);
    config.chunk(script_chunk_id("demo_door"), shared_script(demo_door_script()));
}

namespace {

// A graph path of two vertices asked for its one edge when `source`'s
// output fires: it logs "Signal: <from> - <to>".
void log_edge_on(script_graph& graph, s16 source, s16 output, const char* from, const char* to)
{
    constexpr s16 path_request = 0, first_vertex = 5;
    const s16 path = graph.add(graph_path_block({1}, {{from, 0b10}, {to, 0b01}}));
    graph.link(source, output, path, first_vertex);
    graph.link(source, output, path, first_vertex + 1);
    graph.link(source, output, path, path_request);
}

// The walk zone's triggers: the level's player, once, echoing "demo:
// entered"; NPCs only.
void add_walk_zone_triggers(script_graph& graph)
{
    const s16 entered = graph.add(zone_filter_block("triggers/player", true, 1, demo_walk_zone_id));
    const s16 echo = graph.add(console_action_block("actions/console echo", "demo: entered"));
    graph.link(entered, 0, echo, 0);
    const s16 npc_entered = graph.add(zone_filter_block("triggers/npc", true, -1, demo_walk_zone_id));
    log_edge_on(graph, npc_entered, 0, "demo", "npc entered");
}

void add_quiet_zone_civil_mode(script_graph& graph)
{
    constexpr s16 enter = 0, leave = 1, activate = 0, deactivate = 1, finish = 0;
    const s16 zone = graph.add(zone_filter_block("triggers/player", true, -1, demo_quiet_zone_id));
    const s16 civil = graph.add(civil_mode_block(0, 0));
    const s16 turn = graph.add(switch_block("logic/switch-2", 2, 1));
    const s16 on = graph.add(console_action_block("actions/console echo", "demo: civil on"));
    const s16 off = graph.add(console_action_block("actions/console echo", "demo: civil off"));
    graph.link(zone, enter, civil, activate);
    graph.link(zone, leave, civil, deactivate);
    graph.link(civil, finish, turn, 0);
    graph.link(turn, 0, on, 0);
    graph.link(turn, 1, off, 0);
}

// The demo zone's player-and-NPC trigger, which hears the level's zones of
// the demo zone's type and names the simple NPC as its "Target NPC": the
// NPC's entries echo "demo: npc entered", its exits "demo: npc left", the
// level player's "demo: player in the demo zone" and "demo: player out of
// the demo zone". A hit trigger on the simple NPC echoes "demo: npc hit"
// for a hit of any type from the player.
// Soldier A's death echoes demo_soldier_a_died.
void add_soldier_death_echo(script_graph& graph)
{
    constexpr s16 event = 0, target = 1;
    const s16 died = graph.add(die_trigger_block(true, false, false));
    graph.link(died, event, graph.add(console_action_block("actions/console echo", demo_soldier_a_died)), 0);
    graph.link(died, target, graph.add(entity_ref_block(demo_soldier_a_id)), 0);
}

// Soldier A's walk into the far cover (demo_soldier_a_walk_ms): the
// goto-target block's pins "point", "target", "success", "failed".
void add_soldier_a_walk(script_graph& graph, s16 level_start)
{
    constexpr s16 point = 0, target = 1, success = 2, failed = 3, activate = 0;
    constexpr u8 lock_cover = 1;
    const s16 wait = graph.add(delay_block({demo_soldier_a_walk_ms, 0, false, true}));
    link_in_save_order(graph, level_start, 0, wait, 0);
    const s16 go = graph.add(goto_target_block({.target_range = 0, .movement_type = 2, .flags = lock_cover}));
    graph.link(wait, 0, go, activate);
    graph.link(go, point, graph.add(cover_name_block(cover_files::demo_far_cover_name)), 0);
    graph.link(go, target, graph.add(entity_ref_block(demo_soldier_a_id)), 0);
    graph.link(go, success, graph.add(console_action_block("actions/console echo", demo_soldier_a_reached)), 0);
    graph.link(go, failed, graph.add(console_action_block("actions/console echo", demo_soldier_a_not_reached)), 0);
}

s16 add_demo_zone_npc_triggers(script_graph& graph)
{
    constexpr u8 demo_zone_type = 1;
    constexpr s16 enter = 0, leave = 1, npc_enter = 2, npc_leave = 3, target_npc = 5;
    // Links in the order of the outputs, as the graph saves them.
    const s16 special = graph.add(player_npc_special_block(true, -1, demo_zone_type));
    const std::pair<s16, const char*> echoes[] = {
        {enter, "demo: player in the demo zone"},
        {leave, "demo: player out of the demo zone"},
        {npc_enter, "demo: npc entered"},
        {npc_leave, "demo: npc left"},
    };
    for (const auto& [output, text] : echoes)
        graph.link(special, output, graph.add(console_action_block("actions/console echo", text)), 0);
    graph.link(special, target_npc, graph.add(entity_ref_block(demo_simple_id)), 0);

    hit_trigger_settings any_hit;
    any_hit.hit_type = 255;
    const s16 hit = graph.add(hit_trigger_block(any_hit));
    constexpr s16 event = 0, target = 1;
    graph.link(hit, event, graph.add(console_action_block("actions/console echo", "demo: npc hit")), 0);
    graph.link(hit, target, graph.add(entity_ref_block(demo_simple_id)), 0);
    return special;
}

// The compass is worn while the player stands in the demo zone: `zone` (the
// demo zone's player-and-NPC trigger) hangs it at the HUD point
// demo_hud_point on the player's entry and takes it down on its exit; the
// HUD attach's "finish" echoes demo_hud_attached_line. Its placing after
// the exit is add_demo_hud_prop_put_away's.
void add_demo_hud_attach(script_graph& graph, s16 zone)
{
    constexpr s16 target = 0, finish = 1, entered = 0, left = 1, deactivate = 1;
    const s16 hang = graph.add(hud_attach_block(demo_hud_point, {0, 0, 0}));
    link_in_save_order(graph, zone, entered, hang, 0);
    link_in_save_order(graph, zone, left, hang, deactivate);
    graph.link(hang, target, graph.add(entity_ref_block(demo_hud_prop_id)), 0);
    graph.link(hang, finish, graph.add(console_action_block("actions/console echo", demo_hud_attached_line)), 0);
}

// After the player's exit from the demo zone the compass, which the HUD left
// where it last hung, goes back under the floor (demo_hud_prop_rest): a
// move onto the demo zone, lowered. The move's activation is queued after
// the HUD attach's deactivation (both run from the game's deferred
// callbacks in the order of the exit's links), so the HUD has forgotten
// the compass before it moves.
void add_demo_hud_prop_put_away(script_graph& graph, s16 zone)
{
    constexpr s16 left = 1, target = 0, dest = 2;
    const s16 put_away = graph.add(move_block(0, {0, demo_hud_prop_rest[1] - demo_zone_position[1], 0}));
    link_in_save_order(graph, zone, left, put_away, 0);
    graph.link(put_away, target, graph.add(entity_ref_block(demo_hud_prop_id)), 0);
    graph.link(put_away, dest, graph.add(entity_ref_block(demo_zone_id)), 0);
}

// At level start soldier B plays its hit motion once on its upper body as
// a gesture, through its locomotion layer (the play-motion block's switch
// bit 0): demo_soldier_gesture. The motion holds its last pose, so the
// block is deactivated demo_soldier_gesture_ms later, which fades it out.
void add_demo_soldier_gesture(script_graph& graph, s16 level_start)
{
    constexpr s16 target = 0, deactivate = 1;
    const s16 gesture = graph.add(play_motion_block(demo_soldier_gesture));
    link_in_save_order(graph, level_start, 0, gesture, 0);
    graph.link(gesture, target, graph.add(entity_ref_block(demo_soldier_b_id)), 0);
    const s16 upright = graph.add(delay_block({demo_soldier_gesture_ms, 0, false, true}));
    link_in_save_order(graph, level_start, 0, upright, 0);
    graph.link(upright, 0, gesture, deactivate);
}

// The kill-zone trigger on the demo zone, the level's player its killer:
// each of its four outputs echoes where killer and victim stood, such as
// demo_kill_in_in_line.
void add_demo_kill_zone(script_graph& graph)
{
    constexpr s16 target_zone = 1;
    const s16 kill = graph.add(trigger_block("triggers/zone kill", true));
    graph.link(kill, target_zone, graph.add(entity_ref_block(demo_zone_id)), 0);
    const std::pair<s16, const char*> echoes[] = {
        {2, "demo: killer outside, victim inside"},
        {3, demo_kill_in_in_line},
        {4, "demo: killer inside, victim outside"},
        {5, "demo: killer outside, victim outside"},
    };
    for (const auto& [output, text] : echoes)
        graph.link(kill, output, graph.add(console_action_block("actions/console echo", text)), 0);
}

// Level start echoes "demo: echo <name>" for the two script holders, then
// raises the signal the lamp's graph hears, and registers the logic holder
// with the entity scheduler. After a short wait the velocity check looks at
// the root walker on its way: "over range" echoes and checks again after
// the same wait, until the walker stands ("in range").
void add_demo_action_chain(script_graph& graph, s16 level_start)
{
    const s16 echo = graph.add(console_action_block("actions/console echo", "demo: echo"));
    const s16 logic = graph.add(entity_ref_block(demo_logic_id));
    const s16 lamp = graph.add(entity_ref_block(demo_lamp_id));
    const s16 ready = graph.add(signal_action_block("actions/engine/signal", "demo_logic_ready", 0));
    link_in_save_order(graph, level_start, 0, echo, 0);
    graph.link(echo, 0, logic, 0);  // "target"
    graph.link(echo, 0, lamp, 0);
    graph.link(echo, 1, ready, 0);  // "finish"
    // The holder registers itself with the entity scheduler: a saved game
    // keeps the action's "finish_sig" and its flag (tools/demo_save).
    const s16 scheduled = graph.add(scheduler_register_block(true));
    const s16 self = graph.add({"entities/entity self", {}});
    link_in_save_order(graph, level_start, 0, scheduled, 0);
    graph.link(scheduled, 0, self, 0);  // "target"

    const s16 settle = graph.add(delay_block({demo_check_wait_ms, 0, false, true}));
    const s16 check = graph.add(check_velocity_block(0, demo_rest_speed));
    const s16 body = graph.add(entity_ref_block(demo_root_walker_id));
    const s16 moving = graph.add(console_action_block("actions/console echo", "demo: over range"));
    const s16 resting = graph.add(console_action_block("actions/console echo", "demo: in range"));
    const s16 again = graph.add(delay_block({demo_check_wait_ms, 0, false, true}));
    link_in_save_order(graph, level_start, 0, settle, 0);
    graph.link(settle, 0, check, 0);
    graph.link(check, 1, resting, 0);  // "in range"
    graph.link(check, 2, moving, 0);   // "over range"
    graph.link(check, 2, again, 0);
    graph.link(check, 3, body, 0);  // "target"
    graph.link(again, 0, check, 0);
}

// Level start allows hints; their switch's "finish" echoes "demo: hints on"
// and shows the demo hint.
void add_demo_hint_chain(script_graph& graph, s16 level_start)
{
    const s16 hints = graph.add({"actions/engine/hints available", {}});
    const s16 echo = graph.add(console_action_block("actions/console echo", "demo: hints on"));
    const _vec4<float> rect{demo_hint_rect[0], demo_hint_rect[1], demo_hint_rect[2], demo_hint_rect[3]};
    const s16 hint = graph.add(hint_block(demo_hint_key, 0x1, rect));
    link_in_save_order(graph, level_start, 0, hints, 0);
    graph.link(hints, 1, echo, 0);  // "finish"
    graph.link(hints, 1, hint, 0);
}

// Level start plays the library's one-second "demo_glow" on the lamp, not
// looped: the animation ends by itself 966 ms later and "finish" echoes
// "demo: colour done".
void add_demo_colour_animation(script_graph& graph, s16 level_start)
{
    const s16 glow = graph.add(play_coloranim_block("demo_glow", false));
    const s16 lamp = graph.add(entity_ref_block(demo_lamp_id));
    const s16 done = graph.add(console_action_block("actions/console echo", "demo: colour done"));
    link_in_save_order(graph, level_start, 0, glow, 0);
    graph.link(glow, 0, lamp, 0);  // "target"
    graph.link(glow, 1, done, 0);  // "finish"
}

} // namespace

namespace {

// The index of the logic graph's one block of that type, or -1.
s16 demo_logic_block(const char* type)
{
    const script_graph graph = demo_logic_graph();
    for (size_t i = 0; i < graph.blocks.size(); ++i)
        if (graph.blocks[i].type == type)
            return s16(i);
    return -1;
}

} // namespace

s16 demo_hud_attach_block()
{
    return demo_logic_block("actions/attach to HUD");
}

s16 demo_soldier_gesture_block()
{
    return demo_logic_block("actions/play motion");
}

script_graph demo_logic_graph()
{
    script_graph graph;
    graph.add(entity_ref_block(demo_door_id));
    graph.add({"entities/entity self", {}});
    graph.add(entity_ref_block(1));
    // ---- game-flow triggers: the roots of the level's chains ----
    const s16 level_start = graph.add(level_start_block(true, 0));
    [[maybe_unused]] const s16 game_loaded = graph.add(trigger_block("triggers/gameloaded", true));
    [[maybe_unused]] const s16 any_input = graph.add(trigger_block("triggers/any_input", true));
    // ---- delays: a 300 ms wait and a 1 s period that ends itself ----
    const s16 short_wait = graph.add(delay_block({300, 0, false, true}));
    const s16 second_tick = graph.add(delay_ex_block({1000, 0, false, true}, 1, 1000));
    graph.link(level_start, 0, short_wait, 0);
    graph.link(level_start, 0, second_tick, 0);
    // "out" into its own "dec": the period falls to 0 and it fires once.
    graph.link(second_tick, 0, second_tick, 9);
    // ---- counters: the second's tick counts down from one to zero ----
    const s16 countdown = graph.add(counter_block(1));
    graph.link(second_tick, 0, countdown, 2);

    // ---- switches and selectors ----
    // When the short wait ends, the turn switch chooses the door on the
    // selector and wakes the toggle action, whose targets run through the
    // route switch and the selector: the object the selector has chosen.
    const s16 turn = graph.add(switch_block("logic/switch-2", 2, 1));
    const s16 choice = graph.add(selector_block("logic/select-2", 2, false));
    const s16 route = graph.add(switch_block("logic/switch-2", 2, 1));
    const s16 wake = graph.add({"actions/toggle", {}});
    const s16 logic_self = graph.add({"entities/entity self", {}});
    const s16 door = graph.add(entity_ref_block(demo_door_id));
    link_in_save_order(graph, short_wait, 0, turn, 0);
    graph.link(turn, 0, choice, 2);  // "sel-1": the door
    graph.link(turn, 0, wake, 0);
    graph.link(turn, 1, choice, 1);  // "sel-0": the logic object
    graph.link(choice, 0, logic_self, 0);
    graph.link(choice, 1, door, 0);
    graph.link(route, 0, choice, 0);
    graph.link(route, 1, logic_self, 0);
    graph.link(wake, 0, route, 0);  // the toggle's "target"

    // ---- random blocks and graph path ----
    // At level start a random block and a random selector, whichever
    // outputs they pick, mark vertices 0 and 1 of a three-vertex chain as
    // the route's ends and ask for a route of one edge: the graph path logs
    // "Path: 0" and "Signal: Vertex 0 - Vertex 1".
    const s16 pick = graph.add(random_block("logic/random-2", 2));
    const s16 branch = graph.add(random_selector_block(0.5f));
    const s16 path = graph.add(
        graph_path_block({1}, {{"Vertex 0", 0b010}, {"Vertex 1", 0b101}, {"Vertex 2", 0b010}}));
    constexpr s16 path_request = 0, first_vertex = 5;
    link_in_save_order(graph, level_start, 0, pick, 0);
    graph.link(pick, 0, branch, 0);
    graph.link(pick, 1, branch, 0);
    for (s16 out = 0; out < 2; ++out) {
        graph.link(branch, out, path, first_vertex);
        graph.link(branch, out, path, first_vertex + 1);
        graph.link(branch, out, path, path_request);
    }

    // ---- zone and animation-event triggers ----
    // The demo zone's trigger: each object entering counts the countdown
    // down ("-"), as the second's tick does.
    const s16 zone_entered = graph.add(zone_trigger_block(true, -1, demo_zone_id));
    graph.link(zone_entered, 0, countdown, 2);
    // The demo effect's walk steps off with its "step_left" tag, heard
    // while on: the trigger asks a graph path of two vertices for its one
    // edge, which logs "Signal: demo - step".
    const s16 stepped = graph.add(anim_event_block(true, demo_effect_id, "step_left"));
    const s16 step_path = graph.add(graph_path_block({1}, {{"demo", 0b10}, {"step", 0b01}}));
    graph.link(stepped, 0, step_path, first_vertex);
    graph.link(stepped, 0, step_path, first_vertex + 1);
    graph.link(stepped, 0, step_path, path_request);
    // The level's start track passes its tag "level_start_look": the
    // camera-track trigger asks a graph path for its one edge, which logs
    // "Signal: demo track - look".
    const s16 looked = graph.add(camera_track_block(true, "level_start_look"));
    const s16 track_path = graph.add(graph_path_block({1}, {{"demo track", 0b10}, {"look", 0b01}}));
    graph.link(looked, 0, track_path, first_vertex);
    graph.link(looked, 0, track_path, first_vertex + 1);
    graph.link(looked, 0, track_path, path_request);
    // The lamp's graph raises this one's signal.
    graph.add(signal_trigger_block(true, "demo_lamp_lit"));
    add_walk_zone_triggers(graph);
    add_demo_action_chain(graph, level_start);
    add_demo_hint_chain(graph, level_start);
    add_demo_colour_animation(graph, level_start);
    add_demo_entity_event_triggers(graph);
    // ---- the player's death and torch ----
    // Both hear the level's player (their target outputs name nothing).
    const s16 player_died = graph.add(player_die_trigger_block(true, false));
    graph.link(player_died, 0, graph.add(console_action_block("actions/console echo", "demo: player died")), 0);
    const s16 torch = graph.add(trigger_block("triggers/torch", true));
    graph.link(torch, 0, graph.add(console_action_block("actions/console echo", "demo: torch on")), 0);
    graph.link(torch, 1, graph.add(console_action_block("actions/console echo", "demo: torch off")), 0);
    const s16 zone_special = add_demo_zone_npc_triggers(graph);
    add_demo_trader(graph);
    add_soldier_death_echo(graph);
    // Appended last: the blocks before keep their places in the graph.
    add_quiet_zone_civil_mode(graph);
    add_demo_patrol(graph, demo_simple_id);
    add_demo_kill_zone(graph);
    add_demo_hud_attach(graph, zone_special);
    add_demo_soldier_gesture(graph, level_start);
    add_demo_hud_prop_put_away(graph, zone_special);
    add_demo_equipment_triggers(graph);
    add_demo_nightvision_echo(graph);
    add_demo_hurt_zone(graph);
    add_demo_map_texts(graph);
    add_demo_stall(graph);
    add_demo_weapon_triggers(graph);
    add_demo_open_fire(graph, demo_soldier_b_id, u16(demo_row_first_id + 1));
    add_demo_ammo_trader(graph);
    add_demo_session(graph, level_start);
    add_demo_references(graph, level_start);
    add_demo_round(graph, demo_soldier_b_id);
    add_soldier_a_walk(graph, level_start);
    add_demo_follow(graph, demo_soldier_a_id, demo_player_id);
    add_demo_search(graph);
    return graph;
}

script_graph demo_lamp_graph()
{
    script_graph graph;
    graph.blocks = {{"entities/entity parent", {}}, entity_ref_block(demo_group_id)};
    // The logic's graph raises this one's signal; a copy of the lamp made
    // while the level runs hears that it was cloned.
    const s16 heard = graph.add(signal_trigger_block(true, "demo_logic_ready"));
    graph.add(after_cloned_block(true, ""));
    const s16 echo = graph.add(console_action_block("actions/console echo", "demo: signal heard"));
    graph.link(heard, 0, echo, 0);
    return graph;
}

script_graph demo_door_script()
{
    script_graph graph;
    graph.blocks = {{"entities/entity self", {}}};
    return graph;
}

// The vortex's record: gentle gains, the demo's crates being light.
force_field_record demo_vortex_record(float tangential_speed)
{
    force_field_record record;
    record.type = 0;
    const float params[9] = {0.5f, 0.5f, 0.5f, tangential_speed, 0.5f, 1, 1, 1, 1};
    std::copy(std::begin(params), std::end(params), record.params);
    record.flags0 = 0x5;
    return record;
}

// Level start switches the vortex on (the toggle's "target" is the
// vortex itself) and, after a wait, the force-field action retunes it.
script_graph demo_vortex_graph()
{
    script_graph graph;
    const s16 self = graph.add({"entities/entity self", {}});
    const s16 start = graph.add(level_start_block(true, 0));
    const s16 on = graph.add({"actions/toggle", {}});
    const s16 wait = graph.add(delay_block({demo_vortex_retune_ms, 0, false, true}));
    const s16 retune = graph.add(force_field_action_block(demo_vortex_record(demo_vortex_speed[1])));
    graph.link(start, 0, on, 0);
    graph.link(on, 0, self, 0);
    graph.link(start, 0, wait, 0);
    graph.link(wait, 0, retune, 0);
    graph.link(retune, 0, self, 0);
    return graph;
}

entity_fields demo_vortex()
{
    force_field_fields fields;
    fields.record = demo_vortex_record(demo_vortex_speed[0]);
    force_field_volume capsule;
    capsule.type = 2;
    capsule.center[0] = 0, capsule.center[1] = 2, capsule.center[2] = 0;
    capsule.radius = 4;
    capsule.height = 4;
    fields.volumes = {capsule};
    return force_field_entity(demo_vortex_id, "demo_vortex",
                              {demo_vortex_position[0], demo_vortex_position[1], demo_vortex_position[2]}, fields);
}

entity_fields with_graph(entity_fields fields, script_graph (*graph)())
{
    fields.object.graph = [graph](u_archive& out) { write_script_graph(out, graph()); };
    return fields;
}

entity_fields demo_quiet_zone_entity()
{
    restrictor_fields fields;
    restrictor_shape box{.type = 1};
    box.half_size[0] = box.half_size[1] = box.half_size[2] = demo_quiet_zone_half;
    fields.shapes = {box};
    return zone_entity(demo_quiet_zone_id, "demo_quiet_zone", demo_quiet_zone_position, fields, 0);
}

entity_fields demo_walk_zone_entity()
{
    restrictor_fields fields;
    restrictor_shape box{.type = 1};
    box.half_size[0] = 0.3f;
    box.half_size[2] = 0.5f;
    fields.shapes = {box};
    return zone_entity(demo_walk_zone_id, "demo_walk_zone", demo_walk_zone_position, fields, 0);
}

restrictor_fields demo_zone_fields()
{
    restrictor_fields fields;
    fields.shapes = {restrictor_shape{.type = 1}};
    return fields;
}

// One of the row of crates beside the demo prop, drawn instanced with it:
// not bound to sectors, like the prop; network synchronised while it moves.
entity_fields row_prop(u16 index)
{
    const float at[3] = {demo_row_position[0] + demo_row_spacing * float(index), 0, demo_row_position[2]};
    entity_fields prop = static_prop_entity(u16(demo_row_first_id + index), "demo_row_" + std::to_string(index),
                                            demo_crate_model, at, {.flags = 0x05});
    prop.object.oflags |= oflag::fixed_sector;
    prop.object.sflags |= sflag::net_relevant;
    return prop;
}

entity_fields crate_prop(u16 id, const char* name, const float (&at)[3], const float (&size)[3])
{
    entity_fields crate = static_prop_entity(id, name, demo_crate_model, at, {.flags = 0x05});
    for (int axis = 0; axis < 3; ++axis)
        crate.object.pose[axis][axis] = size[axis];
    crate.object.oflags |= oflag::fixed_sector;
    return crate;
}

entity_fields demo_low_shelf_entity()
{
    return crate_prop(demo_low_shelf_id, "demo_low_shelf", demo_low_shelf_position, demo_low_shelf_scale);
}

namespace {

// A crate prop (a metre on each side, its base at its origin) posed by its
// three axes, fixed in sector 0 like the shelf.
entity_fields course_prop(u16 id, const char* name, const float (&at)[3], const float (&axes)[3][3])
{
    entity_fields prop = static_prop_entity(id, name, demo_crate_model, at, {.flags = 0x05});
    for (int axis = 0; axis < 3; ++axis)
        for (int k = 0; k < 3; ++k)
            prop.object.pose[axis][k] = axes[axis][k];
    prop.object.oflags |= oflag::fixed_sector;
    return prop;
}

// A box of the course from its two corners: its base's centre and its
// sizes along the axes.
entity_fields course_box(u16 id, const char* name, const float (&corners)[2][3])
{
    const float(&lo)[3] = corners[0];
    const float(&hi)[3] = corners[1];
    const float at[3] = {(lo[0] + hi[0]) / 2, lo[1], (lo[2] + hi[2]) / 2};
    const float axes[3][3] = {{hi[0] - lo[0], 0, 0}, {0, hi[1] - lo[1], 0}, {0, 0, hi[2] - lo[2]}};
    return course_prop(id, name, at, axes);
}

// The ramp: a slab 10 cm thick turned about z so that its top is the
// ramp's face from the low corner's edge to the high one's.
entity_fields course_ramp(u16 id)
{
    const float(&lo)[3] = demo_course_ramp[0];
    const float(&hi)[3] = demo_course_ramp[1];
    const float run = hi[0] - lo[0], rise = hi[1] - lo[1];
    const float length = std::sqrt(run * run + rise * rise);
    const float c = run / length, s = rise / length;
    constexpr float thickness = 0.1f;
    const float at[3] = {lo[0] + run / 2 + thickness * s, lo[1] + rise / 2 - thickness * c, (lo[2] + hi[2]) / 2};
    const float axes[3][3] = {{length * c, length * s, 0}, {-thickness * s, thickness * c, 0}, {0, 0, hi[2] - lo[2]}};
    return course_prop(id, "demo_course_ramp", at, axes);
}

} // namespace

std::vector<entity_fields> demo_course_entities()
{
    return {course_box(demo_course_first_id, "demo_course_step", demo_course_step),
            course_ramp(u16(demo_course_first_id + 1)),
            course_box(u16(demo_course_first_id + 2), "demo_course_wall", demo_course_wall)};
}

entity_fields demo_ragdoll_entity()
{
    // A collision form, so that bullets and thrown missiles meet the body.
    entity_fields body = ragdoll_entity(demo_ragdoll_id, "demo_ragdoll", demo_ragdoll_model, demo_ragdoll_position,
                                        {.physics_flags = 0x40});
    body.object.oflags |= oflag::fixed_sector;
    return body;
}

entity_fields demo_simple_entity()
{
    // Hostile to the player, so that its memory makes the player its enemy.
    entity_spawn_fields entity;
    entity.friend_type = demo_enemy_friend_type;
    npc_level_fields npc;
    npc.offmesh_inter_reuse_delay = demo_simple_jump_reuse_ms;
    entity_fields body =
        simple_npc_entity(demo_simple_id, "demo_simple", "demo_body", demo_simple_position, entity, npc);
    body.object.oflags |= oflag::fixed_sector;
    return body;
}

std::vector<entity_fields> demo_soldier_entities()
{
    // Its skeleton's collision form (physics flag 0x40) meets bullets.
    // A full health of 1: a few rifle bullets kill.
    entity_spawn_fields entity{.health = 1, .physics_flags = 0x40};
    entity.friend_type = demo_enemy_friend_type;
    // Their brains' combat settings: open combat without covers.
    npc_level_fields npc;
    npc.brain = [](u_archive& out) { write_human_brain_settings(out, demo_soldier_brain_settings()); };
    npc_level_fields armed = npc;
    armed.active_item = demo_soldier_b_rifle_id;
    // Soldier A takes no side (friend type 0): a walking soldier hostile to
    // the player would leave its cover to fight him, and the level keeps it
    // there as the target the demo shoots at.
    entity_spawn_fields bystander = entity;
    bystander.friend_type = 0;
    // Soldier A follows the player, whom it must see: its senses feed a
    // memory, which a brain keeps in a squad, here one of its own.
    npc_level_fields follower = npc;
    follower.brain_base.group = demo_follower_squad_name;
    follower.brain_base.in_squad = true;
    follower.brain_base.memory = true;
    std::vector<entity_fields> soldiers = {
        human_npc_entity(demo_soldier_a_id, "demo_soldier_a", demo_soldier_model, demo_soldier_a_position, bystander,
                         follower),
        human_npc_entity(demo_soldier_b_id, "demo_soldier_b", demo_soldier_model, demo_soldier_b_position, entity,
                         armed)};
    for (entity_fields& soldier : soldiers)
        soldier.object.oflags |= oflag::fixed_sector;
    // Soldier A walks into its cover on the level graph's order and runs
    // after the player it follows: of its own class record, calm at every
    // gait.
    soldiers[0].spawn.static_id = demo_follower_static_id;
    // Soldier B faces +x, along the far wall, and walks its round.
    entity_fields& b = soldiers[1];
    b.spawn.static_id = demo_round_static_id;
    b.object.pose[0][0] = 0, b.object.pose[0][2] = -1;
    b.object.pose[2][0] = 1, b.object.pose[2][2] = 0;
    entity_fields rifle = firearm_entity(demo_soldier_b_rifle_id, "demo_soldier_b_ak74", "WEAPON_AK_74",
                                         demo_soldier_b_position, demo_soldier_rifle_static_id);
    rifle.spawn.parent_id = demo_soldier_b_id;
    soldiers.push_back(std::move(rifle));
    return soldiers;
}

std::vector<entity_fields> demo_human_soldier_entities()
{
    entity_spawn_fields entity{.physics_flags = 0x40};
    entity.friend_type = demo_enemy_friend_type;
    npc_level_fields npc;
    npc.brain = [](u_archive& out) { write_human_brain_settings(out, demo_soldier_brain_settings()); };
    npc.active_item = demo_soldier_rifle_id;
    entity_fields soldier = human_npc_entity(demo_soldier_id, "demo_soldier", demo_soldier_model,
                                             demo_soldier_position, entity, npc, "HUMAN");
    soldier.object.oflags |= oflag::fixed_sector;
    soldier.object.sflags |= sflag::net_relevant;
    // Facing -z: a half turn about the vertical axis.
    soldier.object.pose[0][0] = -1, soldier.object.pose[2][2] = -1;
    entity_fields rifle = firearm_entity(demo_soldier_rifle_id, "demo_soldier_ak74", "WEAPON_AK_74",
                                         demo_soldier_position, demo_soldier_rifle_static_id);
    rifle.spawn.parent_id = demo_soldier_id;
    return {std::move(soldier), std::move(rifle)};
}

entity_fields demo_statue_entity()
{
    entity_fields statue = gameplay_entity(demo_statue_id, "demo_statue", demo_statue_model, demo_statue_position,
                                           {.physics_flags = 0x01, .break_impulse_threshold = demo_statue_threshold});
    statue.object.oflags |= oflag::fixed_sector;
    return statue;
}

entity_fields demo_proc_body_entity()
{
    anim_script_fields fields;
    fields.active = true;
    return anim_script_entity(demo_proc_body_id, "demo_proc_body", "proc_body", demo_proc_body_position, fields);
}

entity_fields demo_pool_entity()
{
    restrictor_fields box;
    box.shapes = {restrictor_shape{
        .type = 1, .half_size = {demo_pool_half_size[0], demo_pool_half_size[1], demo_pool_half_size[2]}}};
    return water_zone_entity(demo_pool_id, "demo_pool", demo_pool_position, box,
                             {.texture = "water\\water_waterbase", .mask = "noise"});
}

namespace {

// An effect-object record of the kind showing the demo body at `position`.
entity_fields demo_body_effect(const char* kind, u16 id, const char* name, const float (&position)[3])
{
    entity_fields object;
    object.spawn = {.class_id = class_id_of(kind), .id = id};
    object.object.name = name;
    for (int axis = 0; axis < 3; ++axis)
        object.object.pose[3][axis] = position[axis];
    object.object.visual = "demo_body";
    object.is_effect = true;
    return object;
}

// The HUD prop: it waits out of sight under the floor until the level's
// graph hangs it on the HUD.
entity_fields demo_hud_prop_entity()
{
    entity_fields prop;
    prop.spawn = {.class_id = class_id_of("EFFECT"), .id = demo_hud_prop_id};
    prop.object.name = demo_hud_prop_name;
    for (int axis = 0; axis < 3; ++axis)
        prop.object.pose[3][axis] = demo_hud_prop_rest[axis];
    prop.object.visual = demo_hud_prop_model;
    prop.is_effect = true;
    return prop;
}

} // namespace

entity_fields demo_root_walker_entity()
{
    entity_fields walker = demo_body_effect("EFFECT", demo_root_walker_id, "demo_root_walker",
                                            demo_root_walker_position);
    walker.effect.startup_animation = "walk_root";
    walker.effect.force_looped = 2;
    return walker;
}

entity_fields demo_anim_entity()
{
    entity_fields entity = gameplay_entity(demo_anim_entity_id, "demo_anim_entity", "demo_body",
                                           demo_anim_entity_position, {}, "O_ANIM_ENTITY");
    entity.object.oflags |= oflag::fixed_sector;
    // A network game's snapshots carry it to the joiners.
    entity.object.sflags |= sflag::net_relevant;
    return entity;
}

entity_fields demo_anim_object()
{
    entity_fields object =
        demo_body_effect("ANIM_OBJECT", demo_anim_object_id, "demo_anim_object", demo_anim_object_position);
    // A sequence's name, not a direct motion's: the object's start-up plays
    // it as its current sequence from the level's start.
    object.effect.startup_animation = "idle";
    return object;
}

std::vector<entity_fields> demo_level_entities()
{
    entity_fields effect;
    effect.spawn = {.class_id = class_id_of("EFFECT"), .id = demo_effect_id};
    effect.object.name = "demo_effect";
    effect.object.pose[3][1] = 2;
    effect.object.visual = "demo_body";
    effect.is_effect = true;
    // One step cycle, then the last frame held: an object at rest saves
    // and loads back as it was (the demo run compares the two).
    effect.effect.startup_animation = "walk";
    effect.effect.force_looped = 2;
    // The puppet shows the demo body, so the running level steps the body's
    // animation graph (its demo state) and saves and loads it. It stands
    // aside, out of the ragdoll's view.
    anim_script_fields puppet;
    puppet.active = true;
    // The crate prop, twice its model's size, answers rays with its own
    // collision meshes.
    entity_fields prop = static_prop_entity(1, "demo_prop", demo_crate_model, {demo_prop_position[0], 0,
                                                                              demo_prop_position[2]},
                                            {.flags = 0x05});
    for (int axis = 0; axis < 3; ++axis)
        prop.object.pose[axis][axis] = demo_prop_scale;
    prop.object.oflags |= oflag::fixed_sector;
    entity_fields lamp = with_graph(script_holder_entity(demo_lamp_id, "demo_lamp", {0, 2, 0}), demo_lamp_graph);
    lamp.spawn.parent_id = demo_logic_id;
    std::vector<entity_fields> entities = {
        prop,
        demo_proc_body_entity(),
        zone_entity(demo_zone_id, "demo_zone", demo_zone_position, demo_zone_fields(), 1),
        demo_walk_zone_entity(),
        demo_quiet_zone_entity(),
        demo_hurt_zone_entity(),
        effect,
        anim_script_entity(4, "demo_puppet", "demo_body", {-4, 0, -2}, puppet),
        with_graph(script_holder_entity(demo_logic_id, "demo_logic", {0, 0, 0}), demo_logic_graph),
        lamp,
        script_reference_entity(demo_door_id, "demo_door", {2, 0, 0}, "demo_door"),
        with_graph(proxy_entity(demo_group_id, "demo_group", {0, 0, 0}, {demo_door_id}), demo_door_script),
        row_prop(0), row_prop(1), row_prop(2), row_prop(3),
        demo_low_shelf_entity(),
        with_graph(demo_vortex(), demo_vortex_graph),
        demo_ragdoll_entity(),
        demo_simple_entity(),
        demo_monster_entity(),
        demo_rat_entity(),
        demo_statue_entity(),
        demo_trader_entity(),
        demo_pool_entity(),
        demo_weapon_entity(),
        demo_root_walker_entity(),
        demo_hud_prop_entity(),
        demo_blast_entity(),
        demo_blast_crate_entity(),
        demo_anim_entity(),
        demo_anim_object(),
        demo_screen_entity(),
        demo_screen_news_entity(),
        demo_swing_door_entity(),
    };
    for (entity_fields& piece : demo_course_entities())
        entities.push_back(std::move(piece));
    for (entity_fields& trade : demo_trade_entities())
        entities.push_back(std::move(trade));
    for (entity_fields& soldier : demo_soldier_entities())
        entities.push_back(std::move(soldier));
    for (entity_fields& soldier : demo_human_soldier_entities())
        entities.push_back(std::move(soldier));
    for (entity_fields& guard : demo_squad_entities())
        entities.push_back(std::move(guard));
    for (entity_fields& searcher : demo_search_squad_entities())
        entities.push_back(std::move(searcher));
    entities.push_back(demo_step_guard_entity());
    // What the soldier's "set interest" looks at.
    entities.push_back(demo_soldier_crate_entity());
    for (entity_fields& point : demo_patrol_entities())
        entities.push_back(std::move(point));
    entities.push_back(demo_follow_wait_entity());
    for (entity_fields& point : demo_round_entities(demo_soldier_b_position))
        entities.push_back(std::move(point));
    entities.push_back(demo_gunner_mark_entity());
    for (entity_fields& ziruver : demo_ziruver_entities())
        entities.push_back(std::move(ziruver));
    for (entity_fields& watchman : demo_watchman_entities())
        entities.push_back(std::move(watchman));
    entities.push_back(demo_librarian_entity());
    for (entity_fields& firearm : demo_firearm_entities())
        entities.push_back(std::move(firearm));
    for (entity_fields& pneumatic : demo_pneumatic_entities())
        entities.push_back(std::move(pneumatic));
    for (entity_fields& noobgun : demo_noobgun_entities())
        entities.push_back(std::move(noobgun));
    for (entity_fields& heat : demo_heat_entities())
        entities.push_back(std::move(heat));
    for (entity_fields& shotgun : demo_shotgun_entities())
        entities.push_back(std::move(shotgun));
    for (entity_fields& rifle : demo_rifle_entities())
        entities.push_back(std::move(rifle));
    for (entity_fields& pulled : demo_magnet_entities())
        entities.push_back(std::move(pulled));
    for (entity_fields& prop : demo_props_entities())
        entities.push_back(std::move(prop));
    for (entity_fields& mounted : demo_kulemet_entities())
        entities.push_back(std::move(mounted));
    for (entity_fields& handcar : demo_handcar_entities())
        entities.push_back(std::move(handcar));
    entities.push_back(demo_stand_entity());
    entities.push_back(demo_hover_crate_entity());
    entities.push_back(demo_ladder_entity());
    // What the player's crosshair and lean are shown on.
    entities.push_back(demo_enemy_entity());
    entities.push_back(demo_lean_pillar_entity());
    // The torch first: the player's links name objects loaded before it
    // (the torch's parent is set once the level is loaded).
    entities.push_back(demo_torch_entity());
    entities.push_back(demo_player_entity());
    for (entity_fields& carried : demo_carried_throwables(demo_player_id, demo_player_position))
        entities.push_back(std::move(carried));
    entities.push_back(demo_carried_knives(demo_player_id, demo_player_position));
    // The kinds of the HUD's ammunition row.
    for (entity_fields& carried : demo_carried_ammo(demo_player_id, demo_player_position))
        entities.push_back(std::move(carried));
    entities.push_back(demo_carried_rifle(demo_player_id, demo_player_position));
    // The trip mine the player sets down before the crates.
    entities.push_back(demo_claymore_entity(demo_carried_claymore_id, demo_carried_claymore_name,
                                            demo_player_position, demo_player_id));
    entities.push_back(
        demo_device_entity(demo_carried_device_id, demo_carried_device_name, demo_player_position, demo_player_id));
    // The second device of its record, carried outside the slots.
    entities.push_back(demo_second_device_entity(demo_player_id, demo_player_position));
    // The simple NPC's device, of the same record.
    entities.push_back(demo_npc_device_entity(demo_simple_id, demo_simple_position));
    // The gas mask in slot 4 and its filter stock in slot 8.
    entities.push_back(demo_gasmask_entity(demo_player_id, demo_player_position));
    entities.push_back(demo_filter_entity(demo_player_id, demo_player_position));
    // Two more filters on the floor before the player.
    for (entity_fields& found : demo_floor_filters(demo_player_position))
        entities.push_back(std::move(found));
    // The charger in slot 12 and the night vision in slot 5.
    entities.push_back(demo_charger_entity(demo_player_id, demo_player_position));
    entities.push_back(demo_nightvision_entity(demo_player_id, demo_player_position));
    // The medkit in slot 7, three ampoules in it.
    entities.push_back(demo_medkit_entity(demo_player_id, demo_player_position));
    // The lighter in slot 19 and the shield in slot 21, for the left hand.
    entities.push_back(demo_lighter_entity(demo_player_id, demo_player_position));
    entities.push_back(demo_shield_entity(demo_player_id, demo_player_position));
    // The map in slot 6.
    entities.push_back(demo_map_entity(demo_player_id, demo_player_position));
    for (entity_fields& loot : demo_loot_entities())
        entities.push_back(std::move(loot));
    for (entity_fields& stall : demo_stall_entities())
        entities.push_back(std::move(stall));
    for (entity_fields& trade : demo_ammo_trader_entities())
        entities.push_back(std::move(trade));
    for (entity_fields& looks : demo_looks_entities())
        entities.push_back(std::move(looks));
    rest_on_floor(entities);
    return entities;
}

namespace {

// How far below its origin the model, turned by the pose's axes, reaches:
// each axis's row carries the end of the mesh's box that lies lower.
float reach_below_origin(const render_model_file& mesh, const float (&pose)[4][3])
{
    float lowest = 0;
    for (int axis = 0; axis < 3; ++axis)
        lowest += std::min(mesh.box_min[axis] * pose[axis][1], mesh.box_max[axis] * pose[axis][1]);
    return -lowest;
}

} // namespace

void rest_on_floor(std::vector<entity_fields>& entities)
{
    const std::pair<const char*, render_model_file> item_models[] = {{"demo_weapon", demo_weapon_mesh()},
                                                                     {demo_arrow_model, demo_arrow_mesh()}};
    for (entity_fields& item : entities) {
        if (item.spawn.parent_id != entities_core::no_id)
            continue;
        for (const auto& [visual, mesh] : item_models)
            if (item.object.visual == visual)
                item.object.pose[3][1] += std::max(0.0f, reach_below_origin(mesh, item.object.pose));
    }
}

entity_fields demo_player_entity()
{
    // Rested: the stamina stands at its top while the player stands.
    entity_spawn_fields entity;
    entity.stamina = 1;
    entity.friend_type = demo_player_friend_type;
    player_dynamic_fields player;
    player.links[2] = demo_torch_id;
    player.active_item = demo_carried_ak74_id;
    // The suit shows the light the player stands in (the NPCs' vision
    // reads it as the player's luminosity).
    player.suit_luminocity = 1;
    // The level's air spends a worn mask's filter: its time counts down
    // (the wrist timer shows it).
    player.spend_filters = true;
    set_demo_player_lean(player);
    return player_entity(CLSID_PLAYER, demo_player_id, "demo_player", demo_player_position, player, entity);
}

entity_fields demo_torch_entity()
{
    entity_fields torch = gameplay_entity(demo_torch_id, "demo_torch", "", demo_player_position, {}, "TORCH");
    torch.spawn.parent_id = demo_player_id;
    return torch;
}

namespace {

// The first object of `entities` whose id an earlier one holds, or null. The
// level's load keeps one object for each id, so a test's own object that
// took a demo object's id would be missing from the level without a word.
const entity_fields* id_taken_twice(const std::vector<entity_fields>& entities)
{
    std::vector<bool> seen(0x10000, false);
    for (const entity_fields& fields : entities) {
        if (seen[fields.spawn.id])
            return &fields;
        seen[fields.spawn.id] = true;
    }
    return nullptr;
}

} // namespace

bool write_demo_level(const std::filesystem::path& tree, const std::vector<entity_fields>& extra,
                      demo_player player)
{
    std::vector<entity_fields> entities = demo_level_entities();
    if (player == demo_player::left_out)
        std::erase_if(entities, [](const entity_fields& fields) { return fields.spawn.id == demo_player_id; });
    entities.insert(entities.end(), extra.begin(), extra.end());
    if (const entity_fields* twice = id_taken_twice(entities)) {
        std::fprintf(stderr, "write_demo_level: the id %u of '%s' is taken by another object of the level\n",
                     unsigned(twice->spawn.id), twice->object.name.c_str());
        return false;
    }
    return write_level(tree, demo_level_name,
                       {.occlusion_stamp = demo_occlusion_stamp,
                        .spawn_data = level_bin_data(level_startup({.track = demo_start_track,
                                                                    // The cube the looks logic blends from.
                                                                    .color_cube = "default",
                                                                    .view_distance = 150,
                                                                    .items = {demo_scope_id, demo_laser_id, demo_noobgun_id},
                                                                    .environment = demo_environment_state()}),
                                                     entities),
                        .chunks = demo_level_render_chunks()}) &&
           write_demo_level_render(level_folder(tree, demo_level_name)) &&
           nav_map::write_demo_nav_map(level_folder(tree, demo_level_name)) &&
           cover_files::write_demo_covers(level_folder(tree, demo_level_name));
}

namespace {

collision_mesh_file two_room_collision()
{
    collision_mesh_file file;
    file.level = true;
    collision_mesh_record floor0;
    floor0.shader = "static";
    floor0.textures = "demo\\floor";
    floor0.material = "concrete";
    floor0.key = 0;
    floor0.cooked = cooked_box({-6, -0.5f, 0}, {6, 0.5f, 5});
    collision_mesh_record floor1 = floor0;
    floor1.key = 1;
    floor1.cooked = cooked_box({5, -0.5f, 0}, {5, 0.5f, 5});
    file.meshes = {floor0, floor1};
    return file;
}

} // namespace

bool write_two_room_demo_level(const std::filesystem::path& tree, const std::vector<entity_fields>& entities)
{
    return write_two_room_level(tree, demo_level_name, entities);
}

bool write_two_room_level(const std::filesystem::path& tree, const std::string& name,
                          const std::vector<entity_fields>& entities)
{
    const two_rooms rooms = two_room_level();
    const std::filesystem::path folder = level_folder(tree, name);
    const std::string pf = prefetch_text({demo_crate_model});
    return write_level(tree, name,
                       {.occlusion_stamp = 1,
                        .spawn_data = level_bin_data(level_startup({.view_distance = 150, .environment = demo_environment_state()}), entities),
                        .chunks = rooms.level_chunks}) &&
           write_file(folder / "level.geom_pc", rooms.geometry) &&
           write_file(folder / "level.pf", bytes(pf.begin(), pf.end())) &&
           write_file(folder / "level.portals",
                      portals_bytes(2, {rooms.door}, sound_occlusion_bytes(1, 2, {rooms.door}))) &&
           write_file(folder / "level.nxcform33x", nxcform_file(two_room_collision()));
}

// ---- the second demo level, which the demo player is carried to ----------------------

bool write_demo_yard_level(const std::filesystem::path& tree, const std::vector<entity_fields>& extra)
{
    entity_spawn_fields entity;
    entity.stamina = 1;
    entity.friend_type = demo_player_friend_type;
    // As the first level's player: the suit shows the light he stands in,
    // else his luminosity stays 0 and no NPC of the yard sees him beyond
    // its instant-sight distance.
    player_dynamic_fields player;
    player.suit_luminocity = 1;
    std::vector<entity_fields> entities = {
        player_entity(CLSID_PLAYER, demo_yard_player_id, "yard_player", demo_yard_player_position, player, entity)};
    for (entity_fields& monster : demo_yard_monster_entities())
        entities.push_back(std::move(monster));
    for (entity_fields& monster : demo_aqua_male_entities())
        entities.push_back(std::move(monster));
    for (entity_fields& hazard : demo_biomass_entities())
        entities.push_back(std::move(hazard));
    entities.push_back(demo_ameba_entity());
    for (entity_fields& monster : demo_arahind_entities())
        entities.push_back(std::move(monster));
    for (entity_fields& walker : demo_yard_walker_entities())
        entities.push_back(std::move(walker));
    entities.insert(entities.end(), extra.begin(), extra.end());
    const std::filesystem::path folder = level_folder(tree, demo_yard_level_name);
    return write_two_room_level(tree, demo_yard_level_name, entities) && nav_map::write_demo_nav_map(folder) &&
           cover_files::write_yard_covers(folder);
}

// ---- the demo level as a level of the game --------------------------------------------

bool write_demo_game_level(const std::filesystem::path& tree)
{
    const std::filesystem::path from = level_folder(tree, demo_level_name);
    const std::filesystem::path to = level_folder(tree, demo_game_level_name);
    std::error_code error;
    std::filesystem::remove_all(to, error);
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive, error);
    if (error)
        std::fprintf(stderr, "level_writer: '%s' not copied to '%s': %s\n", from.c_str(), to.c_str(),
                     error.message().c_str());
    return !error;
}

} // namespace vfx
