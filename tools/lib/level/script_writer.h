#pragma once
// Script graphs as graph records and shared scripts, written field by field
// (not through the engine's savers, so tests can hold one against the
// other).
//
// A graph record: the "groups" array, the "blocks" section ("version",
// "block_count", the block records), then "link_count" and the link
// records named by their decimal index. Versions 0 to 4 name a block's type
// ("clsid" stringz), later versions store its id (u32). The blocks are
// written as the array "block_%04d" (as the engine saves them) or, with
// `section_form`, as sections "block_%d" with their count.
//
//   vfx::script_graph graph;
//   graph.blocks = {{"test/relay"}, {"test/relay"}};
//   graph.links = {{0, 0, 1, 0}};
//   vfx::write_script_graph(*out, graph);
//
// A shared script is a chunk of "content\config.bin" named by
// script_chunk_id(name): an archive holding the section "script" with one
// graph record.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "core/math/vector.h"
#include "core/types.h"

class u_archive;

namespace vfx {

struct force_field_record;

struct script_block {
    // The block type name; its id is the CRC-32 of it.
    std::string type;
    // The block's settings after "posx" and "posy"; nothing when empty.
    std::function<void(u_archive&)> settings;
    // Stored instead of the name's id when set (an id nobody registered).
    bool raw_id = false;
    u32 id = 0;
};

struct script_link {
    s16 source = 0, output = 0, target = 0, input = 0;
};

struct script_group {
    std::string name;
    u32 block_container = 0;
};

struct script_graph {
    u16 version = 20;
    // Versions up to this one name a block's type (animation scripts: 1).
    u16 last_named_version = 4;
    std::vector<script_block> blocks;
    std::vector<script_link> links;
    std::vector<script_group> groups;
    bool section_form = false;

    // Appends a block and returns its index, so that chains of blocks are
    // linked by name rather than by counted positions.
    s16 add(script_block block);
    void link(s16 source, s16 output, s16 target, s16 input);
};

// The block type id of a type name: the CRC-32 of its bytes.
u32 block_type_id(const std::string& type);

void write_script_graph(u_archive& out, const script_graph& graph);
// One block's own fields as its record holds them: "posx", "posy" (zeros),
// then its settings.
void write_block_fields(u_archive& out, const script_block& block);

// ---- reference blocks ----
// "entities/entity ref" (or "entities/entity level player") naming an
// entity id ("target", 0xFFFF for none).
script_block entity_ref_block(u16 id, bool level_player = false);
// "entities/entity player", "entities/entity player self" or
// "entities/entity self not player" with its "team".
script_block player_block(const std::string& type, u8 team);
script_block labeled_block(const std::string& label);
// The references with no settings of their own: the player's hands, knife,
// torch, heap and timer, the active weapon, the mounted gun and its hands.
extern const char* const item_ref_types[8];
script_block item_ref_block(const std::string& type);
// "entities/entity user" ("team"), "entities/entity name" ("name"),
// "entities/entity dialog's actor" ("role") and "entities/target_npc"
// ("tid").
script_block user_ref_block(u8 team);
script_block name_ref_block(const std::string& name);
script_block dialogs_actor_block(u32 role);
script_block target_npc_block(u32 tid);
// "covers/ref" naming a cover index ("target", 0xFFFF for none).
script_block cover_ref_block(u16 index);
// "covers/covers name" with its "name" (tagged "choose").
script_block cover_name_block(const std::string& name);

// ---- cover evaluators ("logic/ai/cover/..."), at their construction defaults unless set ----
// A kind that stores nothing: "dirrandom", "hide", "escape", "random".
script_block cover_evaluator_block(const std::string& kind);
// "nearest": "dist_coef", "dir_coef", "direct_path_coef", "max_distance".
script_block nearest_evaluator_block(float max_distance, float dist = 1, float dir = 1, float direct_path = 1);
struct near_enemy_evaluator_record {
    float dist_coef = 1, dir_coef = 1, back_coef = 1, fwd_coef = 1;
    bool check_enemy_accessibility = false;
    float enemy_dir_coef = 0;
};
// "near enemy" or "near player".
script_block near_enemy_evaluator_block(const std::string& kind, const near_enemy_evaluator_record& record);
struct mp_evaluator_record {
    float friend_bonus = 10, min_friend_dist = 0, max_friend_dist = 10;
    float enemy_bonus = 10, min_enemy_dist = 10, max_enemy_dist = 20;
    std::string cover_group;
    float result_deviation = 1;
    // "mp/near" only.
    float group_bonus = 10, min_group_dist = 0, max_group_dist = 10;
};
// "mp/near", "mp/far", "mp/dm" (the eight shared fields, "mp/near" its
// three group fields after them) or "mp/equidistant" ("cover_group" and
// "result_deviation" only).
script_block mp_evaluator_block(const std::string& kind, const mp_evaluator_record& record);

// ---- triggers and actions ----
// A trigger of the type with its "active" and no fields of its own (the
// game-loaded and any-input triggers, for one).
script_block trigger_block(const std::string& type, bool active);
// "triggers/startgame" with its "flags" byte.
script_block level_start_block(bool active, u8 flags);
// "triggers/nextlevel" with its "trigger_on_next_level".
script_block level_next_block(bool active, bool on_next_level);
// "actions/play sound": the sound settings in their stored order.
struct play_sound_settings {
    std::string sound;
    float volume = 1.0f;
    u8 filter = 0;
    u8 bus = 255;
    // Bit 1 looped, 2 time-scaled, 3 speech.
    u8 flags0 = 0x0D;
    u32 ai_sound_type = 0;
    float stop_interval = 0.5f;
    float fade_in = 0.0f;
    bool music = false;
};
script_block play_sound_block(const play_sound_settings& settings);
// "actions/play sound ex": the same, then "importance", "falloff", then
// "flags" (`older_layout`: "queueing", scripts of version 16 and below),
// "delay".
script_block play_sound_ex_block(const play_sound_settings& settings, u8 importance, u32 falloff, u8 flags,
                                 u32 delay, bool older_layout = false);
// "actions/engine/portal throughput" and "actions/engine/volume" with
// their settings in stored order.
script_block portal_throughput_block(const std::string& portal, float throughput, float transition_time,
                                     bool geom_culling);
script_block logical_volume_block(float volume, u32 time_ms, u8 bus);
// A trigger's save-game state: "_active", then "flags0" (bit 0 linking,
// bit 1 registered).
void write_trigger_state(u_archive& out, u8 state, u8 flags0);
// An action's save-game state: "finish_sig".
void write_action_state(u_archive& out, bool finish_sig);

// ---- flow actions ----
// "actions/engine/signal" or "actions/engine/net-signal" (`type`) with its
// "signal" and "mode" (u8); with `older_layout` (scripts of version 2 and
// below) the mode as "localus" and "relatives" bools instead.
script_block signal_action_block(const std::string& type, const std::string& signal, u8 mode,
                                 bool older_layout = false);
// "actions/activate-deactivate" with its "register" flag.
script_block scheduler_register_block(bool do_register);
// Its save-game state: "finish_sig", "_do_register".
void write_scheduler_register_state(u_archive& out, bool finish_sig, bool do_register);

// ---- console, render-setting and object-switch actions ----
// "actions/console command" or "actions/console echo" (`type`) with "cmd".
script_block console_action_block(const std::string& type, const std::string& cmd);
// "actions/console echo" logging `line`.
script_block echo_block(const std::string& line);
// "actions/player/civil mode" with "flags0" and the section "slots" of
// the slot choices named by the slot tokens: bit i of `allowed` is the
// i-th choice; `choices` of them are written (22, all; fewer for a short
// section).
script_block civil_mode_block(u8 flags0, u32 allowed, u32 choices = 22);
// "actions/map_text" with its text's "key", "type", "order" and "notify".
script_block map_text_block(const std::string& key, u8 type, u8 order, bool notify);
// "actions/milestone", the older milestone action, with "milestone".
script_block milestone_block(const std::string& milestone);
// "actions/light scale" with its "_multiplier".
script_block light_scale_block(float multiplier);
// Its save-game state: "finish_sig", "_activated".
void write_light_scale_state(u_archive& out, bool finish_sig, bool activated);
// "actions/engine/view distance" with "distance" (m) and "time" (ms).
script_block view_distance_block(float distance, u32 time_ms);
// "actions/turn light" with "onoff" (0 off, 1 on, 2 flip, 3 from the
// bool) and "on_or_off".
script_block turn_light_block(u8 onoff, bool on_or_off);
// "actions/turn ladder" with "enabled".
script_block turn_ladder_block(bool enabled);

// ---- screen texts and hints ----
// The screen-text record's fields in stored order, as level data holds
// them (floats and u32s before any cut to their widths).
struct text_hud_settings {
    _vec2<float> position{512, 384};
    _vec2<float> size{512, 128};
    _vec2<float> icon_position{512, 384};
    std::string text;
    _vec4<float> color{1, 1, 1, 1};
    u8 font_size = 26;
    u32 appearance_time = 1000;
    u32 ttl = 4000;
    u32 falloff_time = 0;
    u8 type = 0;
    std::string group_id;
    u32 icon_type = 63;
    // h_alignment, v_alignment, team_visibility, h_alignment_i,
    // v_alignment_i.
    u8 alignments[5] = {2, 2, 0, 2, 2};
    _vec4<float> nick_color{1, 1, 1, 1};
    u8 nick_font_size = 26;
    u8 nick_position = 0;
    u8 nick_space_count = 1;
    _vec2<float> icon_size{64, 64};
    u8 flags = 0x20;
};
void write_text_hud_settings(u_archive& out, const text_hud_settings& settings);
// A record whose values lie outside the widths they are kept in: times
// 1500 and 40000, positions 40000 and NaN, colours out of range, flags
// 0xFF, an icon type and alignment past their bits.
text_hud_settings odd_text_hud_settings();
// "actions/engine/text_hud_ind" with the record.
script_block text_hud_ind_block(const text_hud_settings& settings);
// "actions/hint" with "hint", "flags0" (bit 0 background, 1 always shown,
// 2 kept), "x", "y", "width", "height".
script_block hint_block(const std::string& hint, u8 flags0, const _vec4<float>& rect);
// A team marker's 24 fields, each away from its default.
struct team_marker_settings {
    std::string text = "demo_marker";
    _vec4<float> color{1, 0.5f, 0, 1};
    float text_size = 14;
    float text_offset = 1.5f;
    u16 icon_type = 40000;
    float icon_offset = -2;
    u8 icon_position = 2;
    u8 team = 1;
    u8 geometry_vis = 1;
    float visibility_dist = 80;
    u8 scalable = 0;
    std::string marker_id = "flag_a";
    u16 add_icon_type = 7;
    float add_icon_offset = 0.25f;
    float min_icon_scale = 0.5f;
    float icon_scale_dist = 60;
    u8 class_visibility = 3;
    u8 enemy_class_visibility = 0xFF;
    _vec4<float> icon_color{0, 1, 0, 0.5f};
    _vec4<float> enemy_icon_color{1, 0, 0, 1};
    u32 accrue_time = 1500;
    u32 falloff_time = 40000;
    u32 ttl = 0xFFFFFFFF;
    u8 flags0 = 0xFF;
};
// "actions/engine/team_marker" with its fields in stored order.
script_block team_marker_block(const team_marker_settings& settings);
// "actions/engine/comm_marker" with "icon_type".
script_block comm_marker_block(u8 icon_type);
// "actions/engine/mp_info" with "info_type", "draw_empty".
script_block mp_info_block(u8 info_type, bool draw_empty);
// A world text's fields in stored order; rotation in degrees.
struct text_3d_settings {
    _vec3<float> offset{0, 0, 0};
    float rotation = 0;
    std::string key;
    float size = 18;
    u8 h_alignment = 2;
    u8 v_alignment = 2;
    _vec4<float> color{1, 0, 0, 1};
    std::string bone;
    std::string font = "regular";
    u8 flags0 = 0;
};
// "actions/engine/3d_text" and "actions/engine/weapon_price" with the
// world text's fields.
script_block text_3d_block(const text_3d_settings& settings);
script_block weapon_price_block(const text_3d_settings& settings);
// "actions/engine/3d_leaderboard": the world text, then "_key",
// "_local_counting", "score_align".
script_block leaderboard_3d_block(const text_3d_settings& settings, const std::string& label, bool local_counting,
                                  u8 score_align);
// "actions/engine/show_menu" with "show_only_menu", "menu_name".
script_block show_menu_block(bool show_only_menu, const std::string& menu_name);
// "actions/engine/show_death_menu" with "hint_prefix", "hint_range".
script_block show_death_menu_block(const std::string& hint_prefix, u8 hint_range);

// ---- parameter records of the actions ----
// The force record's fields in stored order: "min_amount", "max_amount",
// "max_influence_dst", "bone", "dir", "flags0".
struct force_settings {
    float min_amount = 0;
    float max_amount = 0;
    float max_influence_dst = 50;
    std::string bone;
    float dir[3] = {0, 0, 0};
    // Bit 0 constant, 1 local, 2 impulse.
    u8 flags0 = 0;
};
void write_force_settings(u_archive& out, const force_settings& settings);
// The attraction record's twelve numbers in stored order ("min_distance"
// ... "later_modif"), then "satellite_bone".
void write_attraction_settings(u_archive& out, const float (&values)[12], const std::string& satellite_bone);
// The hit record's fields in stored order: "initiator" (an entity id,
// 0xFFFF for none), "amount", "bone", "hit_type", "flags".
void write_hit_settings(u_archive& out, u16 initiator, float amount, const std::string& bones, u8 hit_type, u8 flags);
// The explosion record's "amount" and "hit_type".
void write_explode_settings(u_archive& out, float amount, u8 hit_type);
// The camera effect's fields in stored order: "cameraeffect", then "value",
// "accrue", "falloff", "inc_delta", "inc_speed", "dec_delta", "dec_speed",
// "max_dist", "min_fade" (`values`), "flags0", "max_value_point" (an entity
// id, 0xFFFF for none).
void write_cameraeffect_settings(u_archive& out, const std::string& track, const float (&values)[9], u8 flags0,
                                 u16 max_value_point);

// "actions/play vibration" with "force_feedback_0", "force_feedback_1",
// "step_ff0", "step_ff1".
script_block vibration_block(float ff0, float ff1, float step_ff0, float step_ff1);
// "actions/play camera-effect" with the camera effect's fields (above).
script_block cameraeffect_block(const std::string& track, const float (&values)[9], u8 flags0, u16 max_value_point);

// ---- music ----
// "actions/set music scheme" ("scheme_name") or "actions/play music theme"
// ("theme_name"), by `type`.
script_block music_name_block(const std::string& type, const std::string& name);
// "actions/stop music" with "fade_out" (ms).
script_block stop_music_block(u32 fade_out_ms);
// "actions/engine/set background music" with "back_music", "accrue",
// "falloff", "volume".
script_block back_music_block(const std::string& name, float accrue, float falloff, float volume);
// "actions/engine/capture_video" with "active".
script_block capture_video_block(bool active);
// "actions/play particles" with "particles" and "particles_flags".
script_block play_particles_block(const std::string& particles, u8 flags);
// "actions/particles color" with "color".
script_block particles_color_block(const _vec4<float>& color);
// "actions/play modifier": empty preview names, "attp", "modifier".
script_block particle_modifier_block(const std::string& attp, const std::string& modifier);
// "actions/play coloranim" with the animation's "coloranim" name and "looped".
script_block play_coloranim_block(const std::string& coloranim, bool looped);
// "actions/engine/play video" with its "video_name".
script_block play_video_block(const std::string& video_name);

// ---- motion control and skeleton actions ----
// The motion control's level fields after the two empty preview names.
struct motion_control_record {
    std::string anim_fwd, anim_bwd, bone_part;
    float accel_fwd = 0, accel_bwd = 0, accel_pause = 0;
    float spd_coef = 1, spd_coef_acc = 1, spd_coef_decc = 1;
    u8 flags = 0;
};
// "actions/play motion control" (or `type`, such as "actions/gateway")
// with the record's fields.
script_block motion_control_block(const motion_control_record& record,
                                  const std::string& type = "actions/play motion control");
// "actions/play motion control ch": the same fields, then "fwd_frame".
script_block motion_control_ch_block(const motion_control_record& record, u16 fwd_frame);
// The play-motion blocks' level fields after the two empty preview names.
struct play_motion_record {
    std::string animation, bone_part = "default";
    float blend = 0, speed = 0;
    u8 force_looped = 0, flags = 0;
};
// "actions/play motion" (or `type`, such as "actions/play animation").
script_block play_motion_block(const play_motion_record& record, const std::string& type = "actions/play motion");
// The ideal move of "actions/play motion ex".
struct motion_move_record {
    std::string object_attp_id;
    u8 flags0 = 16;
    float p2p_offset = 0;
    bool stick_to_ai_map = false;
};
// "actions/play motion ex": the record, an empty preview name, the move.
script_block play_motion_ex_block(const play_motion_record& record, const motion_move_record& move);
// "actions/entity/show bone": empty preview names, "bone_name", "show".
script_block show_bone_block(const std::string& bone_name, bool show);
// "actions/skeleton smooth" with "smooth".
script_block skeleton_smooth_block(u8 smooth);

// ---- move and saved-position actions ----
// "actions/move" (or "actions/savepos", by `type`) with "flags" and
// "offset".
script_block move_block(u8 flags, const _vec3<float>& offset, const std::string& type = "actions/move");
// "actions/entity/move_restore" with "flags", "offset" and "movepos" (four
// rows of three floats: the axes, then the position).
script_block move_restore_block(u8 flags, const _vec3<float>& offset, const float (&movepos)[4][3]);
// The move restore's save data after the action state: "savedposes"
// `count` (as stored, whatever follows), then `written` records whose
// position row is (i, 0, 0).
void write_savepos_state(u_archive& out, u32 count, u32 written);

// ---- attachment, cut scenes and clones ----
// "actions/attach": the "owner" entity link (0xFFFF for none), "bone",
// "offset" (the position row as given, identity axes), "auto_offset".
script_block attach_block(u16 owner, const std::string& bone, const _vec3<float>& offset, bool auto_offset);
// "actions/detach" with its "owner" entity link.
script_block detach_block(u16 owner);
// "actions/detach_all" with "recursively".
script_block detach_all_block(bool recursively);
// "actions/attach to HUD" with "attp" and "offset" (the position row as
// given, identity axes).
script_block hud_attach_block(const std::string& attp, const _vec3<float>& offset);
// "actions/attach vs" with "name" and "vs".
script_block attach_vs_block(const std::string& name, const std::string& vs);
// "actions/engine/clone": "cover_reuse_delay", "count", "tag", then the
// "source" and "position" entity links (0xFFFF for none).
script_block clone_block(u32 cover_reuse_delay, u8 count, const std::string& tag, u16 source, u16 position);
// The clone block's save data: the entity part's list (`cached` ids), then
// "_last_cloned".
void write_clone_state(u_archive& out, const std::vector<u16>& cached, u16 last_cloned);

// ---- checks ----
// "checker/entity/velocity" with "min" and "max" (m/s) as stored.
script_block check_velocity_block(float min, float max);

// ---- delays ----
// The level fields of every delay: "min", "max", "dflags" (bit 0 ignore
// while pending, bit 1 active).
struct delay_settings {
    u32 min = 100;
    u32 max = 0;
    bool ignore_while_pending = false;
    bool active = true;
};
void write_delay_settings(u_archive& out, const delay_settings& settings);
// "logic/delay".
script_block delay_block(const delay_settings& settings);
// "logic/delay ex": then "_mul_val", "_add_val".
script_block delay_ex_block(const delay_settings& settings, u32 mul_val, u32 add_val);
// The boosted countdown's level fields after the delay's: "_add_val",
// "_draw_bar", "_start_coefficient".
struct delay_hq_settings {
    delay_settings base;
    u32 add_val = 0;
    bool draw_bar = false;
    float start_coefficient = 1.0f;
};
void write_delay_hq_settings(u_archive& out, const delay_hq_settings& settings);
// "logic/delay hq".
script_block delay_hq_block(const delay_hq_settings& settings);
// Save-game states: "active" and the "next_time" stamp as stored (the
// engine time at saving minus the due time; 0xFFFFFFFE none); the
// countdown's adds "_delay_time" and "_net_start_time"; the boosted one's
// then "_t0", "_total_time", "_boost_time", "_cur_coeff",
// "_start_coefficient". The repeating delay's "_cur_time" follows the
// delay's state as one u32.
void write_delay_state(u_archive& out, bool active, u32 next_time_stamp);
void write_delay_net_state(u_archive& out, bool active, u32 next_time_stamp, u32 delay_time, u32 net_start_time);
struct delay_hq_state {
    u32 t0 = 0;
    u32 total_time = 0;
    float boost_time = 0.0f;
    float cur_coeff = 1.0f;
    float start_coefficient = 1.0f;
};
void write_delay_hq_state(u_archive& out, const delay_hq_state& state);

// ---- lockers, conditions and counters ----
// "logic/locker_base", "logic/locker" or "logic/exposed_locker" with its
// "flags" byte (and, for the exposed locker, its "exp_name").
script_block locker_block(const std::string& type, u8 flags, const std::string& exp_name = "");
// A locker's save-game state: "added" (s32).
void write_locker_state(u_archive& out, s32 added);
// A condition ("logic/and-2", "logic/xor-3", ...) with its "auto_touch".
script_block condition_block(const std::string& type, bool auto_touch);
// A condition's save-game state: "flags0" (bit i: input i + 1 set).
void write_condition_state(u_archive& out, u8 flags0);
// "logic/counter" with its "value".
script_block counter_block(s32 value);
// "logic/counter ref" (`touch_on_step`) or "logic/adv/counter ref no
// touch" with its "value" and "reference".
script_block counter_ref_block(bool touch_on_step, s32 value, s32 reference);
// "logic/counter sel" with its "value" and "quant".
script_block counter_sel_block(s32 value, u8 quant);
// A counter's save-game state: "current_value", "initial_value".
void write_counter_state(u_archive& out, s32 current_value, s32 initial_value);

// ---- random blocks and graph path ----
// "logic/random" ("quant" outputs) or "logic/random-<n>" (its "quant" as
// stored, n or not).
script_block random_block(const std::string& type, u8 quant);
// A random chooser of the type: "quant", "prob_count" (the number of
// probabilities given), "prob<i>".
script_block random_chooser_block(const std::string& type, u8 quant, const std::vector<float>& probabilities);
struct random_ex_state {
    bool on = true;
    u8 weight = 1;
};
// An extended random block of the type: "quant", "states_count", then
// "on_<i>" and, with `weights` (graph format version 2 on), "wgt_<i>".
script_block random_ex_block(const std::string& type, u8 quant, const std::vector<random_ex_state>& states,
                             bool weights = true);
// "logic/adv/random_selector_2".
script_block random_selector_block(float probability, bool me_called = false, bool other_called = false);
struct graph_vertex {
    std::string name;
    u32 edges = 0;
};
// "actions/graph_path": the four path lengths, the "vertices" records and
// "vertices_count" (the record count when negative).
script_block graph_path_block(std::vector<u8> path_lengths, std::vector<graph_vertex> vertices, s64 count = -1);

// ---- switches and selectors ----
// A switch ("logic/switch-2" to "-5", "logic/switch_param") with its
// "quant" and "type".
script_block switch_block(const std::string& type, u8 quant, u8 mode);
// A selector ("logic/select-2" to "-5", "logic/select_param") with its
// "quant" and "same_selected_allowed".
script_block selector_block(const std::string& type, u8 quant, bool same_selected_allowed);
// The save-game state of a switch or selector: "_current".
void write_current_output(u_archive& out, u8 current);
// Adds a link where the engine's save of the graph puts it (by source
// block, then output, then in the order made), so that a chain hung on an
// earlier block saves as written.
void link_in_save_order(script_graph& graph, s16 source, s16 output, s16 target, s16 input);
// ---- entity event triggers ----
// "triggers/hit": the weapon as a u32 class id, or as the short name that
// graphs below version 8 store when `weapon_name` is set.
struct hit_trigger_settings {
    bool active = true;
    bool player = true;
    u8 hit_type = 5;
    u32 weapon_class = 0xFFFFFFFF;
    std::optional<std::string> weapon_name;
    std::string bone;
    float range_min = 0;
    float range_max = 1000000;
    bool fly_by = false;
};
script_block hit_trigger_block(const hit_trigger_settings& settings);
// "triggers/die" with its "player" and "from_fire".
script_block die_trigger_block(bool active, bool player, bool from_fire);
// "triggers/collision" with its "collisions_group".
script_block collision_trigger_block(bool active, u32 group);
// "triggers/ameba_die": the trigger's "active" and "player".
script_block ameba_die_trigger_block(bool active, bool player);
// "triggers/lamp_die": the trigger's "active", then "type_mask" (bit 0
// lamps no NPC carries, bit 1 lamps an NPC carries).
script_block lamp_die_trigger_block(bool active, u8 type_mask);
// "triggers/web_burn": the trigger's "active" and "player".
script_block web_burn_trigger_block(bool active, bool player);
// The records that blocks fresh from their factories save: one for each
// of a sample of block types across the library (actions, checks, zone,
// use, hit, collision and death triggers), every field at its
// construction default.
std::vector<script_block> default_blocks();
// ---- the player's triggers ----
// "triggers/player die" with its "bullet_kill" and "npc_type" (all ones:
// any killer). The torch trigger ("triggers/torch") is a trigger_block.
script_block player_die_trigger_block(bool active, bool bullet_kill, u32 npc_type = 0xFFFFFFFF);
// The player-state triggers without fields of their own are trigger_blocks
// of these types; "triggers/active item" stores "weapon_type" too.
extern const char* const player_state_trigger_types[8];
script_block active_item_trigger_block(bool active, u32 weapon_type = 0xFFFFFFFF);
// "triggers/gasmask" or "triggers/nightvision" with its "trigger_on_wear".
script_block wear_trigger_block(const std::string& type, bool active, bool on_wear);
// "triggers/charger" with its "min" and "max".
script_block charger_trigger_block(bool active, float min, float max);
// "triggers/out of filters" with its "border_time" and "filter"; its save
// state is the trigger's, then "_last_time" and "_filter_time".
script_block out_of_filters_trigger_block(bool active, u32 border_time, bool filter);
void write_out_of_filters_state(u_archive& out, u8 state, u32 last_time, u32 filter_time);
// A checker ("checker/gamepad", "checker/xbox_live", "checker/np/trophy",
// "checker/build_key", "checker/platform"): no fields of its own.
extern const char* const checker_types[5];
script_block checker_block(const std::string& type);
// "triggers/interest": the character and the object as entity links
// (0xFFFF none), the bone, distance, field of view and time.
struct interest_trigger_settings {
    bool active = true;
    u16 entity = 0xFFFF;
    u16 interest = 0xFFFF;
    std::string bone;
    float distance = 10;
    float fov = 60;
    u32 time = 1000;
    bool reload = false;
};
script_block interest_trigger_block(const interest_trigger_settings& settings);
// "triggers/entity/health threshold" (or "... threshold2" when `second`).
script_block health_threshold_block(bool second, bool active, float threshold, float step, bool positive);
// "triggers/velocity": its "active", the watched "entity" (0xFFFF for
// none) and the "velocity" in metres a second.
script_block velocity_trigger_block(bool active, u16 entity, float velocity);
// "triggers/entity/move" with its "range" in metres.
script_block move_trigger_block(float range);
// "triggers/use": its level data; "mp_classes" as bytes, or (graphs below
// version 20) as 32-bit values. `class_count` set stores that count in
// place of the list's.
struct use_trigger_settings {
    bool active = true;
    bool player = true;
    float usage_distance = 2.0f;
    std::string use_action;
    _vec2<float> use_offset = {0, -0.1f};
    float blink_distance = 10.0f;
    u8 flags8 = 3;
    u8 user_team = 0;
    bool in_reloading = false;
    std::vector<u32> mp_classes;
    bool wide_classes = false;
    std::optional<u32> class_count;
};
script_block use_trigger_block(const use_trigger_settings& settings);
// "triggers/use_bomb": the same record without "user_team" and
// "in_reloading" (the settings' are ignored).
script_block use_bomb_trigger_block(const use_trigger_settings& settings);
// A use trigger's save-game state: the trigger's, "allow_end", "flags".
void write_use_trigger_state(u_archive& out, u8 state, bool allow_end, u8 flags);
// ---- cover, orientation, world and network triggers ----
// "triggers/entity/orientation" with its four sector widths in radians
// (forward, backward, left, right), as given.
script_block orientation_block(float fwd, float bwd, float lft, float rgt);
// "triggers/camera-track event" with its "event".
script_block camera_track_block(bool active, const std::string& event);
// "triggers/engine/signal" with its "signal" (tagged "choose").
// The force-field action ("actions/force_field"): the record after the
// editor position.
script_block force_field_action_block(const force_field_record& record);
script_block signal_trigger_block(bool active, const std::string& signal);
// "triggers/aftercloned" with its "tag".
script_block after_cloned_block(bool active, const std::string& tag);
// "triggers/net/log_win_game" with its "team".
script_block win_game_block(u8 team);
// The take-cover trigger's save-game state: the trigger's, the cached
// targets ("_old_result_size", "_old_result_%d"), then "_cur".
void write_take_cover_state(u_archive& out, u8 state, const std::vector<u16>& cached, u16 current);

// ---- entity-event and zone triggers ----
// "triggers/anim event": its "active", the watched "entity" (0xFFFF for
// none) and the "event" name.
script_block anim_event_block(bool active, u16 entity, const std::string& event);
// "triggers/generic": its "active", "reaction_count" and "zone_link"
// (0xFFFF for none).
script_block zone_trigger_block(bool active, s32 reaction_count, u16 zone_link);
// The settings of a special zone trigger kind: "active", "reaction_count",
// "zone_type".
void write_special_zone_settings(u_archive& out, bool active, s32 reaction_count, u8 zone_type);
// A zone trigger's save-game state: the trigger's, then "count".
void write_zone_trigger_state(u_archive& out, u8 state, u8 flags0, s32 count);

// ---- zone filter, capture and headquarters triggers ----
// The filtering zone triggers on a zone link: "triggers/generic-no-player",
// "triggers/player", "triggers/npc" (the generic zone trigger's fields).
script_block zone_filter_block(const std::string& type, bool active, s32 reaction_count, u16 zone_link);
// "triggers/any player": the zone trigger's fields, then "_friend" (6:
// any) and "_team" (0: any).
script_block any_player_block(bool active, s32 reaction_count, u16 zone_link, u8 friend_type, u8 team);
// "triggers/object": the zone trigger's fields, then the "object" link.
script_block object_zone_block(bool active, s32 reaction_count, u16 zone_link, u16 object);
// "triggers/player_special": the special zone trigger's fields.
script_block player_npc_special_block(bool active, s32 reaction_count, u8 zone_type);
// "triggers/any_player_special": the special zone trigger's fields, then
// "_friend" and "_team".
script_block any_player_special_block(bool active, s32 reaction_count, u8 zone_type, u8 friend_type, u8 team);
// "triggers/ctf": the zone trigger's fields, then "prop_id".
script_block ctf_block(bool active, s32 reaction_count, u16 zone_link, u32 prop_id);
// "triggers/hq": the zone trigger's fields, then "_filters".
script_block hq_block(bool active, s32 reaction_count, u16 zone_link, u8 filters);

// A capture trigger's save-game state after the zone trigger's.
struct ctf_state {
    bool allow = false;
    u8 state = 0, flag = 0, flag_owner = 0, red = 0, green = 0;
};
void write_ctf_state(u_archive& out, u8 trigger_state, u8 flags0, s32 count, const ctf_state& state);
// A headquarters trigger's save-game state after the zone trigger's.
struct hq_state {
    u8 state = 0, red = 0, green = 0, holder = 0, filter_counter = 0;
};
void write_hq_state(u_archive& out, u8 trigger_state, u8 flags0, s32 count, const hq_state& state);

// ---- respawn timer and reporting countdown ----
// "logic/delay hud": the delay's fields, then "delta", "priority",
// "font_position", "font_size", "font_color" (four floats), "team_vis",
// "show_minutes", "respawn_time", "timer_locked", "buy_respawn",
// "cost_respawn", "buy_time", "buy_coeff", "buy_cost_coeff", "ctf_logic".
struct delay_hud_settings {
    delay_settings base;
    u32 delta = 0;
    u32 priority = 0;
    float font_position[2] = {15.0f, 730.0f};
    float font_size = 24.0f;
    float font_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    u8 team_vis = 0;
    bool show_minutes = true;
    bool respawn_time = false;
    bool timer_locked = false;
    bool buy_respawn = false;
    u32 cost_respawn = 0;
    float buy_time = 10.0f;
    u8 buy_coeff = 1;
    float buy_cost_coeff = 0.0f;
    bool ctf_logic = false;
};
script_block delay_hud_block(const delay_hud_settings& settings);
// "logic/delay hq ex": the boosted countdown's fields, "old_count", a
// "time_%d" per entry of `times`, "count", "out2timer", "delta", "team".
// Both counts are the number of times unless set otherwise.
struct delay_hq_ex_settings {
    delay_hq_settings base;
    std::vector<u32> times;
    std::optional<u32> old_count;
    std::optional<u32> count;
    bool out2timer = false;
    u32 delta = 0;
    u8 team = 0;
};
script_block delay_hq_ex_block(const delay_hq_ex_settings& settings);
// The reporting countdown's save-game fields after the boosted one's: a
// "done_%d" per record.
void write_delay_hq_ex_done(u_archive& out, const std::vector<bool>& done);

// ---- entity property, effect and placing actions ----
// A human-property block of `type` (its base registers none) with "name"
// and "value".
script_block property_block(const std::string& type, const std::string& name, s32 value);
// "actions/entity/useful for player" with "flags0" (bit 0 useful, bit 1
// require loot).
script_block set_useful_block(u8 flags0);
// "actions/entity/set dao value" with "dao_val" (as stored, whatever its
// range) and "flags" (bit 0 auto, bit 1 immediate).
script_block set_dao_block(u32 dao_val, u8 flags);
// "actions/entity/set aux value": "coloranim", "looped", the three
// "enabled_*", "color" (four floats), "blend_time".
struct aux_value_record {
    std::string coloranim;
    bool looped = true;
    bool enabled[3] = {true, true, true};
    float color[4] = {0, 0, 0, 0};
    s32 blend_time[3] = {0, 0, 0};
};
script_block set_aux_block(const aux_value_record& record);
// "actions/entity/blink" with "blink_prevent".
script_block blink_block(bool blink_prevent);
// "actions/entity/override-material" with "preset".
script_block override_material_block(const std::string& preset);
// "actions/show_hitmark" with "_hit_attach", "_hit_friend", "_hit_power".
script_block show_hitmark_block(bool attach, bool friendly, float power);
// "actions/cap_health" with the two borders and the two flags.
script_block cap_health_block(float low, float high, bool full_protection, bool exclude_collision);
// "actions/engine/scale" with "scale" as stored.
script_block scale_block(const _vec3<float>& scale);
// "actions/move2cover": the move's "flags" and "offset", then
// "min_distance", "max_distance", "cover_type", "follow_link",
// "strict_lock", "accessibility_check".
struct move_cover_record {
    u8 flags = 0;
    _vec3<float> offset{0, 0, 0};
    float min_distance = 0.0f;
    float max_distance = 5.0f;
    u8 cover_type = 255;
    u8 follow_link = 255;
    bool strict_lock = false;
    bool accessibility_check = false;
};
script_block move_cover_block(const move_cover_record& record);
// "actions/change ground holder" with "ground_holder".
script_block ground_holder_block(const std::string& name);
// The blocks of this family without settings of their own:
// "actions/entity/shadowed", "actions/stretchy_man", "actions/break_ice",
// "actions/action_move2camera", "actions/clear_user",
// "actions/arm_seige_bomb".
script_block plain_block(const std::string& type);

// The config chunk id of the shared script `name`.
u32 script_chunk_id(const std::string& name);
// The chunk's bytes: a root archive of `options` with the section "script".
bytes shared_script(const script_graph& graph, u8 options = 0);

} // namespace vfx
