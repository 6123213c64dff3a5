#pragma once
// Writers of the level's own records, in the form the level reads them:
//
//   write_level_startup   the "startup" record of a level's spawn file,
//                         inside the section "startup" (the environment's
//                         own record comes first, environment_writers.h)
//   write_level_items     "weapon_items_link" and "bought_filters_count"
//   write_particle_info   one saved long-lived effect
//   write_input_state     "state" and "bindings"
//   write_player_active   the player's save-game state
//   write_simple_brain_active  a simple NPC's brain state
//
// Options of the archive decide the form; archive_def::debug_info adds the
// field tags (each name of the startup record tagged "choose").

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "ai/look_writer.h"
#include "level/camera_state_writer.h"
#include "formats/ai_script_writer.h"
#include "formats/content_writers.h"
#include "game_data/hud_container_writer.h"
#include "level/entity_list_writer.h"
#include "level/environment_writers.h"
#include "formats/static_data_writer.h"

namespace vfx {

struct level_startup_record {
    std::string track = {};
    std::string envmap = {};
    std::array<float, 4> envmap_factor = {1, 1, 1, 1};
    std::string color_cube = {};
    float dao_base = 0;
    float view_distance = 100;
    std::string next_level = {};
    std::string back_music = {};
    // Entity ids of the level's weapon items (0xFFFF for none).
    std::vector<u16> items = {};
    u8 bought_filters = 0;
    // Written first, at the head of the record.
    environment_state_record environment = {};
};

struct particle_info_record {
    // Rows of the transposed 4x3 pose.
    float pose[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    std::array<float, 3> v = {0, 0, 0};
    std::string name = {};
    u16 parent = 0xFFFF;
    std::string locator = {};
    u32 life_time = 0xFFFFFFFF;
    u32 color = 0;
};

void write_level_startup(u_archive& out, const level_startup_record& record);
// The same as a writer to hand on (level_writer.h's level_bin_data): every
// "level.bin" begins with its "startup" record.
std::function<void(u_archive&)> level_startup(const level_startup_record& record = {});
void write_level_items(u_archive& out, const std::vector<u16>& items, u8 bought_filters);
void write_particle_info(u_archive& out, const particle_info_record& record);
// `count` is written as the bindings' count (their number when ~0u).
void write_input_state(u_archive& out, s32 state, const std::vector<s32>& bindings, u32 count = ~0u);

// An NPC body's save state after the entity's: the graph request's
// "_request" (stringz), "_request_begin0", "_request_begin1",
// "_request_end" (bool); "_param_values" (u32, `param_count` as written,
// no values follow); the six AI scripts (`scripts`); "_flags" (bool8: bit 0 ai_pos pending, 1 yaw pending,
// 2 IK, 3 cameras: the shot effector's state follows, 4 immunities set);
// "_head_angles", "_body_angles", "_body_angles_unaffected",
// "_move_angles" (vec3f); "_cur_vis_frame", "_prev_vis_frame" (u32);
// "_ai_pos" (vec3f); "_anim_speed_coef" (fp32); the brain's records
// (`brain`, none when empty); the physics body's (`body`);
// "_lock_vs_entity" (u16) and, when not 0xFFFF, "_lock_vs_idx" (u16);
// "_vs_immunities" and "_vs_immunities_scr", arrays of records "id" (u8),
// "value" (fp32).
struct npc_active_fields {
    struct immunity {
        u8 id = 0;
        float value = 1;
    };
    std::string request = {};
    bool begin0 = false, begin1 = false, end = false;
    u32 param_count = 0;
    // The six saved AI scripts (missing ones are empty), whole
    // (write_ai_script_whole): `part_count` as the count (the codes' number
    // when ~0u), then a part of each code with four empty values, and two
    // clear precondition sets.
    struct script_record {
        u32 id = 0;
        std::string name = {};
        std::vector<u32> part_codes = {};
        u32 part_count = ~0u;
    };
    std::vector<script_record> scripts = {};
    u8 flags = 0x04;
    shot_effector_state effector = {};
    camera_set_state cameras = {};
    float head[3] = {0, 0, 0};
    float body_angles[3] = {0, 0, 0};
    float body_unaffected[3] = {0, 0, 0};
    float move[3] = {0, 0, 0};
    u32 cur_vis_frame = 0xFFFFFFFF, prev_vis_frame = 0xFFFFFFFF;
    float ai_pos[3] = {0, 0, 0};
    float anim_speed_coef = 1;
    std::function<void(u_archive&)> brain = {};
    npc_body_active_fields body = {};
    u16 lock_entity = 0xFFFF, lock_idx = 0;
    // Empty: ids 0-13 (0-2) at 1.0.
    std::vector<immunity> immunities = {}, immunities_scr = {};
};
void write_npc_active(u_archive& out, const npc_active_fields& fields);
// One AI script's saved state, as write_npc_active writes each of the six.
void write_ai_script(u_archive& out, const npc_active_fields::script_record& script);

// The player's save-game state after the object's (write_object_state):
// the effect's and the entity's, the body's (write_npc_active; without a
// brain writer, the player brain's "_cur_task" 0xFFFFFFFF), then, unless
// `dlc` (a level whose name holds "dlc_"), "_survival_mode" and the two
// watches' states (operable part, hud container); the three flag
// bytes, the camera target and every field to "_vs_new_fast_drop_slot".
// "rnd_ctrl_0" ... "rnd_ctrl_5" are written when flags0 bit 7 is set.
// `version` chooses the ammunition sets' form: names up to 26, static-data
// ids (CRC-32 of the name, none 0xFFFFFFFF) from 27. Timers are written as
// stored (the time left); `automove_count` as the points' count (their
// number when ~0u).
struct player_active_fields {
    struct subst {
        std::string key = {};
        std::string value = {};
    };
    effect_state_fields effect = {};
    entity_state_fields entity = {};
    npc_active_fields npc = {};
    bool dlc = false;
    u16 version = 30;
    bool survival = false;
    // After "_survival_mode" (not in a "dlc_" level): the state of the
    // plain watch, then of the survival watch, each its operable part's
    // record ("_state", "_target_state", "_input_state"; 127: none), then
    // its hud container's.
    struct operable_state {
        u8 state = 127, target = 127, input = 127;
    };
    operable_state watch_states[2] = {};
    hud_container_state watches[2] = {};
    u8 flags0 = 0;
    u8 flags1 = 0x88;
    u8 flags2 = 0;
    player_camera_target_state camera_target = {};
    float mouse_inertion_factor = 1, delta_time_smooth = 0.05f, joy_x = 0, joy_y = 0;
    u32 rnd_ctrls_deact = 0;
    float last_dir = 0;
    u16 nearest_item = 0xFFFF;
    float min_filter_time = -1;
    // The default inertia ("mouse_inertion" 0.9, no "sick_mouse").
    float mouse_inert_blend = 0, mouse_inert = 0.9f, mouse_inert_tgt = 0.9f;
    u32 rnd_ctrl[6] = {};
    float automove_pos[3] = {0, 0, 0};
    float automove_dt = 0;
    std::vector<std::pair<float, std::array<float, 3>>> automove = {};
    u32 automove_count = ~0u;
    float vs_speed_blend = 0;
    float speed_current[7] = {1, 1, 1, 1, 1, 1, 1};
    float speed_target[7] = {1, 1, 1, 1, 1, 1, 1};
    std::vector<std::string> ammo_spawns = {};
    std::vector<std::string> ammo_autoremove = {};
    std::vector<subst> ammo_subst = {};
    float landing_time = 0, jump_cooldown_time = 0, fall_time = 0;
    u32 last_collision = 0xFFFFFFFF;
    std::string particles[3] = {};
    std::string track = {};
    u32 hit_dir = 0xFFFFFFFF;
    u16 ladder = 0xFFFF, ladder_zone = 0xFFFF;
    float regen_boost_time = 0, regen_boost_factor = 0, regen_pending = 0;
    u8 regen_state = 0;
    u32 state_target = 0, state_real = 0;
    u32 sound_types[7] = {};
    u32 damaged_for_sprint_timer = 0;
    float move_x = 0, move_y = 0, movement_brake_decr = 0, movement_brake = 1;
    u32 suit_type = 0;
    u32 timer_last_shot = 0, timer_net_physics = 0, heap_timer = 0;
    float move_speed = 0, move_yaw = 0;
    u8 allowed_lean_state = 0, lean_state = 0, target_lean_state = 0, evade_state = 0;
    u32 evade_cur_command = 0;
    float current_jump_power = 1, vs_luminocity = 1;
    u32 vs_delay_time = 0;
    float vs_delay_time_boost = 1;
    // "custom_civil": each record's script block reference ("action": a
    // block of the graph `index` of the entity `entity`, or none) and its
    // "flagsc" bits.
    struct civil {
        bool has_owner = false;
        u16 entity = 0xFFFF;
        std::string name = {};
        u16 index = 0;
        u8 flags = 0;
    };
    std::vector<civil> custom_civil = {};
    u32 lb_score = 0, lb_local_score = 0;
    u16 way_point = 0xFFFF;
    u16 vs_max_filter_time = 0xFFFF, vs_slot_max_num = 0xFFFF;
    u8 fast_drop_place = 255, vs_new_fast_drop_slot = 255;
};
void write_player_active(u_archive& out, const player_active_fields& fields);

// A simple NPC's brain state, after its body's (object, effect, entity):
// "_cur_task" (its task index, 0xFFFFFFFF for none), then, in the tasks'
// order, the scripted task's "_part_stage", its playback position
// (write_ai_script_position: `script`, then "_part_idx"), two empty
// callbacks ("type" 0 each), "_partstatus" u8, "_cur_part_started_time"
// (an age; 0xFFFFFFFE the time 0) and "_locked",
// the patrol path task's record (write_patrol_task_active) and the
// do-nothing task's
// "_part_stage" and "_enabled". `tasks` false writes the base brain's
// field alone (a body that is no NPC).
// The patrol path task's record: "_part_stage", "start" (entity link),
// "movement_type", "flags" (bool8), "_action_play" (a block reference;
// empty writes none) and "_patrol_target" (entity link).
struct patrol_task_active_fields {
    u32 stage = 0;
    u16 start = 0xFFFF;
    u8 movement_type = 4;
    u8 flags = 0x20;
    // The graph's owner, its name and index and the block's index.
    bool action_play = false;
    u16 block_entity = 0xFFFF, block_graph = 0, block_index = 0xFFFF;
    std::string block_owner = {};
    u16 patrol_target = 0xFFFF;
};
void write_patrol_task_active(u_archive& out, const patrol_task_active_fields& fields);

struct simple_brain_active_fields {
    u32 cur_task = 2;
    bool tasks = true;
    u32 scripted_stage = 0;
    ai_script_ref script = {};
    u32 part_index = 0;
    u8 partstatus = 255;
    u32 started_age = 0xFFFFFFFE;
    bool locked = false;
    patrol_task_active_fields patrol = {};
    u32 idle_stage = 0;
    bool enabled = true;
    look_state::manager_fields look = {};
};
void write_simple_brain_active(u_archive& out, const simple_brain_active_fields& fields);

} // namespace vfx
