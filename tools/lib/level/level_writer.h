#pragma once
// A level's files, as its folder "content\maps\<name>\" holds them:
//
//   "level"      the description: a chunk file; chunk 11 holds the u32
//                occlusion stamp (a level without it has none)
//   "level.bin"  a "levl" file (magic, raw size, one LZ4 packet) whose data
//                is a tagged archive: the level's "startup" record, then the
//                spawn list (the entity-list parameters and the array
//                "entities")
//
//   vfx::level_files files{.occlusion_stamp = 7};
//   files.spawn_data = vfx::level_bin_data(vfx::level_startup(), {vfx::static_prop_entity(...)});
//   vfx::write_level(tree, "Oska\\000", files);
//
// Spawn lists come either field by field (entity_list_writer.h) or from the
// objects a real registry made, saved with its own e_save
// (registry_spawn_list), which tests use to hold the two against each
// other.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/content_writers.h"
#include "level/entity_list_writer.h"
#include "level/script_writer.h"

class entities_core;

namespace vfx {

inline constexpr u32 level_magic = 0x6C76656C;  // "levl"
inline constexpr u32 occlusion_stamp_chunk = 11;

// The description's chunks: chunk 11 with the stamp when there is one, then
// the others in order.
bytes level_description(std::optional<u32> occlusion_stamp, const std::vector<std::pair<u32, bytes>>& chunks = {});

// A "levl" file of the data: packed as one LZ4 packet, or raw (the layout
// older writers used) when `packed` is false.
bytes level_file(const bytes& data, bool packed = true);

// The archive of "level.bin": the "startup" record that `startup` writes
// (none when it is empty), then the spawn list of the entities.
bytes level_bin_data(const std::function<void(u_archive&)>& startup, const std::vector<entity_fields>& entities);

// The same with the spawn list the registry saves (e_save) of the objects it
// holds.
bytes registry_spawn_list(entities_core& registry, const std::function<void(u_archive&)>& startup = {});

struct level_files {
    std::optional<u32> occlusion_stamp = std::nullopt;
    // The data of "level.bin"; no file when empty.
    bytes spawn_data = {};
    // The data of "level.add.bin"; no file when empty.
    bytes add_data = {};
    // Further chunks of the description "level" (the render data's).
    std::vector<std::pair<u32, bytes>> chunks = {};
};

// The folder <tree>/content/maps/<name>/ of a level (a '\' in the name
// separates folders).
std::filesystem::path level_folder(const std::filesystem::path& tree, const std::string& name);

// Writes the level's files under <tree>/content/maps/<name>/ (a '\' in the
// name separates folders). False, with a line on standard error, when a file
// cannot be written.
bool write_level(const std::filesystem::path& tree, const std::string& name, const level_files& files);

// The demo's level "Oska\\000" (the menu level the program starts on): a
// static prop, a typed zone, an effect object showing the demo body that
// walks one step cycle from the start, an active animated-script entity,
// which the level hands the player's control to, the demo ragdoll, a
// breakable statue and the procedural body on its step (before the puppet
// in the list), and the swing door (demo_swing_door.h). Its kinds' static data and the shared script
// "demo_door" go into the configuration file.
// Script graphs of reference blocks: "demo_logic" carries the level's own
// graph, "demo_lamp" (attached to it) another, "demo_door" instances the
// shared script, and the proxy "demo_group", which lists the door, carries
// the script's blocks as a graph of its own.
inline constexpr const char* demo_level_name = "Oska\\000";
// The camera track the demo level starts with (camera_track_writer.h).
inline constexpr const char* demo_start_track = "levels_tracks\\000_start";
inline constexpr u16 demo_logic_id = 5, demo_lamp_id = 6, demo_door_id = 7, demo_group_id = 8;
// The level graph's velocity check of the root walker (below): after
// demo_check_wait_ms, and again after each such wait while it moves faster
// than demo_rest_speed (m/s).
inline constexpr u32 demo_check_wait_ms = 300;
inline constexpr float demo_rest_speed = 0.05f;
// At level start the level graph allows hints, echoes "demo: hints on" and
// shows the hint demo_hint_key in demo_hint_rect (design units: x, y,
// width, height): in the sky at the upper left, under the statistics
// overlay's corner, left of the frame's checked sky band and above the
// demo screen.
inline constexpr const char* demo_hint_key = "demo_screen_hint";
inline constexpr float demo_hint_rect[4] = {40, 48, 260, 120};
// The demo zone (zone type 1) and the demo effect, which scripts name. The
// level's graph hears the zones of the demo zone's type with a
// player-and-NPC trigger whose "Target NPC" is the simple NPC: its entries
// echo "demo: npc entered", its exits "demo: npc left" (tools/demo_walk
// moves it in and out); and it hears hits on the simple NPC, echoing "demo:
// npc hit".
inline constexpr u16 demo_zone_id = 2, demo_effect_id = 3;
// The kill-zone trigger's echo for a kill by the player with both inside
// the demo zone.
inline constexpr const char* demo_kill_in_in_line = "demo: killer inside, victim inside";
// The HUD prop "demo_hud_prop" (an effect object showing the compass
// of tools/lib/models/hud_prop_writer.h, id demo_hud_prop_id) is worn
// while the level's player stands in the demo zone: the demo zone's
// player-and-NPC trigger hangs it at the HUD point demo_hud_point (the demo
// arms' locator on the back of the hand, clear of the wrist
// timer's "pt_watch"), with no offset, when the player enters, and takes
// it down ("deactivate") when the player leaves, after which a move puts it
// back where it waits out of sight, demo_hud_prop_rest under the floor
// below the demo zone. The HUD attach's "finish" echoes
// demo_hud_attached_line. demo_hud_attach_block() is that block's index in
// the level graph.
inline constexpr u16 demo_hud_prop_id = 248;
inline constexpr const char* demo_hud_prop_name = "demo_hud_prop";
inline constexpr const char* demo_hud_point = "pt_compass";
inline constexpr const char* demo_hud_attached_line = "demo: hud attached";
s16 demo_hud_attach_block();
inline constexpr float demo_zone_position[3] = {4, 0, 0};
inline constexpr float demo_hud_prop_rest[3] = {demo_zone_position[0], -1, demo_zone_position[2]};
// The vortex ("FORCE_FIELD") of the demo level: a vertical capsule volume
// at demo_vortex_position; its graph switches it on at level start and
// retunes its tangential speed (p3) from the first value to the second
// after demo_vortex_retune_ms.
inline constexpr u16 demo_vortex_id = 9;
inline constexpr float demo_vortex_position[3] = {-24, 0, 24};
inline constexpr float demo_vortex_speed[2] = {4, 2};
inline constexpr u32 demo_vortex_retune_ms = 3000;
// The root walker: a second effect object showing the demo body, which
// plays "walk_root" once at start, so that its root mover carries it
// forward (+z) by the extracted root key, about 1.4 m, and it stays there.
inline constexpr u16 demo_root_walker_id = 170;
inline constexpr float demo_root_walker_position[3] = {-2, 0, -5};
entity_fields demo_root_walker_entity();
// The demo zone's form: a box of half size 1 about its origin (4, 0, 0),
// half under the floor, so that a body resting on it lies 1 m up.
restrictor_fields demo_zone_fields();
// The walk zone "demo_walk_zone" (a plain zone, id 160): a box across the
// first metres of the demo walk's step leg (demo_walk.h), a static zone
// that the demo player walks into (demo_player_walk.h). The level's graph
// hears it with a player trigger of one reaction, which echoes "demo:
// entered" once, and an NPC trigger, whose graph path would log "Signal:
// demo - npc entered" and stays silent.
inline constexpr u16 demo_walk_zone_id = 160;
inline constexpr float demo_walk_zone_position[3] = {-1.8f, 0, -3};
entity_fields demo_walk_zone_entity();
// The quiet zone "demo_quiet_zone" (a plain zone, id 161): a box of half
// size demo_quiet_zone_half about demo_quiet_zone_position, clear of the
// hall's other things. The level's graph hears the level player enter and
// leave it: entering activates a civil-mode action that allows no slot
// (the weapon in the hands is put away), leaving deactivates it (the
// weapon comes back); the action's "finish", passed through a switch of
// two outputs, echoes "demo: civil on" when the hands comply and "demo:
// civil off" when the mode ends.
inline constexpr u16 demo_quiet_zone_id = 161;
inline constexpr float demo_quiet_zone_position[3] = {-12, 0, 6};
inline constexpr float demo_quiet_zone_half = 1.5f;
entity_fields demo_quiet_zone_entity();
// The pool "demo_pool" ("O_WATERZONE", id 11): a water zone whose surface,
// the top of its box (demo_pool_half_size about demo_pool_position), lies
// 1 cm above the floor in front of the demo prop (x 11..19, z 10..14),
// and mirrors it.
inline constexpr u16 demo_pool_id = 11;
inline constexpr float demo_pool_position[3] = {15, -0.49f, 12};
inline constexpr float demo_pool_half_size[3] = {4, 0.5f, 2};
entity_fields demo_pool_entity();
// The procedural body "demo_proc_body" ("ANIMSCRIPT", id 0) showing the
// model "proc_body" (skeleton_writer.h: proc_body_demo_files) across the
// level's 0.2 m step (physics_writers.h: demo_step_centre), active: its
// graph moves it and ground IK keeps it on the floor. Its id comes before
// the puppet's, which loads after it, from the level and from saves, and
// so takes the player's control.
inline constexpr u16 demo_proc_body_id = 0;
inline constexpr float demo_proc_body_position[3] = {6, 0, 6};
entity_fields demo_proc_body_entity();
// The row of four crates "demo_row_0" to "demo_row_3" (ids 120 to 123), from
// demo_row_position along x.
inline constexpr u16 demo_row_first_id = 120;
inline constexpr float demo_row_position[3] = {-3, 0, 8};
inline constexpr float demo_row_spacing = 2;
// The ragdoll "demo_ragdoll" ("RAGDOLL", id 130) showing the skeletal model
// of that name, standing at demo_ragdoll_position, not bound to sectors.
inline constexpr u16 demo_ragdoll_id = 130;
inline constexpr float demo_ragdoll_position[3] = {0, 0, 12};
entity_fields demo_ragdoll_entity();
// The simple NPC "demo_simple" ("SIMPLE", id 196) showing the demo body,
// standing in the hall 5 m ahead of the player's start and 2.5 m to the
// side (+x), clear of the player's walk along +z, of the demo enemy's
// friend type (hostile to the player); its brain does nothing until a
// script is handed to it (tools/demo_walk). A cover it has jumped from
// stays closed to others for demo_simple_jump_reuse_ms.
inline constexpr u16 demo_simple_id = 196;
inline constexpr float demo_simple_position[3] = {-3.5f, 0, 3};
inline constexpr u32 demo_simple_jump_reuse_ms = 1500;
entity_fields demo_simple_entity();
// The two soldiers ("NPC", tools/lib/models/soldier_writer.h, a full
// health of 1, their skeletons' collision forms answering bullets):
// "demo_soldier_a", of no side (friend type 0), stands right of the row of
// crates, out of reach of the demo's throws (at the west wall) and its
// blast, facing the player's side;
// "demo_soldier_b", of the demo enemy's friend type, stands by the far
// wall facing along it (+x), the rifle
// "demo_soldier_b_ak74" (a copy of the player's carried rifle's record) in
// its hands as its child, of its own class record
// (demo_round_static_id: it walks its round). The level's logic graph echoes
// demo_soldier_a_died when soldier A dies.
inline constexpr u16 demo_soldier_a_id = 197, demo_soldier_b_id = 198, demo_soldier_b_rifle_id = 199;
inline constexpr float demo_soldier_a_position[3] = {5.5f, 0, 4};
inline constexpr float demo_soldier_b_position[3] = {3, 0, 17};
inline constexpr const char* demo_soldier_a_died = "demo: demo_soldier_a died";
// demo_soldier_a_walk_ms after the level's start the logic graph's
// goto-target block sends soldier A, while it lives, walking into its far
// cover (cover_files::demo_far_cover, locked as it goes) and
// echoes demo_soldier_a_reached when it stands there.
inline constexpr u32 demo_soldier_a_walk_ms = 5000;
inline constexpr const char* demo_soldier_a_reached = "demo: soldier a reached the cover";
// Echoed instead when the block reports that the walk failed.
inline constexpr const char* demo_soldier_a_not_reached = "demo: soldier a did not reach the cover";
// At level start the logic graph's play-motion block (its index
// demo_soldier_gesture_block(); tools/demo_combat activates it again)
// plays this on soldier B through its locomotion layer (switch bit 0):
// the soldiers' "hit" motion once on their "upper" partition, which holds
// its last pose until the block is deactivated demo_soldier_gesture_ms
// after the start.
inline const play_motion_record demo_soldier_gesture = {"hit", "upper", 0, 0, 2, 1};
inline constexpr u32 demo_soldier_gesture_ms = 1500;
s16 demo_soldier_gesture_block();
std::vector<entity_fields> demo_soldier_entities();
// The soldier "demo_soldier" ("HUMAN", the soldiers' model and brain
// settings, of the demo enemy's friend type) stands in the hall's
// south-east quarter facing the south wall (-z), the rifle
// "demo_soldier_ak74" (soldier B's rifle record) in its active slot;
// network synchronised (tools/demo_net_level walks it and fires its rifle
// on the host, and the joiner's copy follows).
// tools/demo_walk gives the level's cover manager two covers beside it
// (demo_soldier_covers: the nearer first) and sends it into the nearer.
inline constexpr u16 demo_soldier_id = 3020, demo_soldier_rifle_id = 3021;
inline constexpr float demo_soldier_position[3] = {10, 0, -12};
inline constexpr float demo_soldier_covers[2][3] = {{10.5f, 0, -14.5f}, {7, 0, -17}};
std::vector<entity_fields> demo_human_soldier_entities();
// The breakable statue "demo_statue" ("O_ENTITY", id 140) showing the
// skeletal model of that name at demo_statue_position: a physics entity
// whose shell, one element of the ragdoll's 15 bones, breaks along the
// skeleton once the wound impulse gathered on it passes
// demo_statue_threshold.
inline constexpr u16 demo_statue_id = 140;
inline constexpr float demo_statue_position[3] = {8, 0, 12};
inline constexpr float demo_statue_threshold = 40;
entity_fields demo_statue_entity();
// A static crate prop (the crate model, a metre on each side, its base at
// its origin) of `size` metres along x, y and z, answering rays with its
// collision meshes, fixed in sector 0.
entity_fields crate_prop(u16 id, const char* name, const float (&at)[3], const float (&size)[3]);
// The low shelf "demo_low_shelf" (a static crate prop, id 185) drawn where
// the level's collision has its slab (physics_writers.h).
inline constexpr u16 demo_low_shelf_id = 185;
entity_fields demo_low_shelf_entity();
// The course's step, ramp and wall (physics_writers.h: demo_course_step
// ...) drawn where the level's collision has them: static crate props
// "demo_course_step", "demo_course_ramp" (a slab whose top is the ramp)
// and "demo_course_wall", ids 186 to 188.
inline constexpr u16 demo_course_first_id = 186;
std::vector<entity_fields> demo_course_entities();
// The player "demo_player" ("PLAYER", id 190) beside the puppet: it loads
// after the puppet, which keeps the player's control; the player becomes
// the level's player.
inline constexpr u16 demo_player_id = 190;
inline constexpr float demo_player_position[3] = {-6, 0, -2};
entity_fields demo_player_entity();
// The player's torch "demo_torch" ("TORCH", id 191): a lamp under the
// player, which its "players_torch" link names.
inline constexpr u16 demo_torch_id = 191;
entity_fields demo_torch_entity();
// The animated entity "demo_anim_entity" ("O_ANIM_ENTITY", id 200) and the
// animated object "demo_anim_object" ("ANIM_OBJECT", id 201), both showing
// the demo body, side by side behind the player's start. The object plays
// "idle" as its current sequence from the level's start (its start-up
// animation); the demo's tools start the entity's plan and the object's
// channels (demo_animations.h).
inline constexpr u16 demo_anim_entity_id = 200, demo_anim_object_id = 201;
inline constexpr float demo_anim_entity_position[3] = {-8, 0, -6};
inline constexpr float demo_anim_object_position[3] = {-10, 0, -6};
entity_fields demo_anim_entity();
entity_fields demo_anim_object();
void add_demo_level_static_data(chunk_file& config);
script_graph demo_logic_graph();
script_graph demo_lamp_graph();
script_graph demo_door_script();
// Every object of the demo level, its lying items rested on the floor.
std::vector<entity_fields> demo_level_entities();
// Rests the items lying loose among `entities` (no parent) on the floor:
// an item's place is the floor's point under it, and its origin goes up by
// as far as its model, turned by its pose, reaches below the origin, which
// the box of the model's mesh says (a firearm's magazine, an arrow's
// shaft). Objects of other models stay where they are.
void rest_on_floor(std::vector<entity_fields>& entities);
// The object with the script graph that `graph` makes as its own.
entity_fields with_graph(entity_fields fields, script_graph (*graph)());
// Whether the demo level places its player. A level without one has no
// first-eye camera writing the view each frame: for tests that place the
// engine's camera themselves.
enum class demo_player { placed, left_out };
// The demo level; `extra` objects follow the demo's own.
bool write_demo_level(const std::filesystem::path& tree, const std::vector<entity_fields>& extra = {},
                      demo_player player = demo_player::placed);
// The demo level "000" replaced by the two rooms of two_room_level (render
// data, "level.portals" with its sound block, a collision floor per room
// whose material names its sector) holding only `entities`.
bool write_two_room_demo_level(const std::filesystem::path& tree, const std::vector<entity_fields>& entities);
// The same two rooms as the level `name`.
bool write_two_room_level(const std::filesystem::path& tree, const std::string& name,
                          const std::vector<entity_fields>& entities);

// ---- the second demo level, which the demo player is carried to ----------------------
// "l02_demo_yard": the two rooms of two_room_level with a player of
// its own, "yard_player", which the carried demo player takes the place of
// (tools/demo_save goes there with "nextlevel"), the demo hall's
// navigation map, three harpy perches linked in a ring
// (cover_files::yard_level), the yard's monsters
// (level/demo/demo_harpy.h) and its woman on her patrol path and dark
// child (demo/npc/demo_yard_walkers.h). Lower case: the console
// lowers the level name that "nextlevel" and "change_map" are given.
inline constexpr const char* demo_yard_level_name = "l02_demo_yard";
inline constexpr u16 demo_yard_player_id = 640;
inline constexpr float demo_yard_player_position[3] = {-4, 0, 1};
// `extra` objects follow the yard's player.
bool write_demo_yard_level(const std::filesystem::path& tree, const std::vector<entity_fields>& extra = {});

// ---- the demo level as a level of the game ----------------------------------------
// "l01_demo": the finished demo level "000" copied whole under a name that
// is not the menu level's ("000" is: a player's start opens the main menu
// over it, and there the pause keys open nothing). Over this one Escape
// opens the main menu's page, which pauses the game, as over any level
// played. Written last, once the demo level's files are all there.
inline constexpr const char* demo_game_level_name = "l01_demo";
bool write_demo_game_level(const std::filesystem::path& tree);

} // namespace vfx
