#pragma once
// Animation scripts, written field by field: a root state's record in the
// section "skeleton" of a config.bin chunk named "content\scripts\<name>.bin"
// (script_chunk_id of script_writer.h). A state's graph (groups, "blocks", links) is the
// container form of script_writer.h with block records of the animation
// graph: "clsid" (the class name in versions 0 and 1, else its CRC-32),
// "posx", "posy", "caption", then the kind's own fields.
//
//   vfx::anim_state root;
//   const s16 walk = root.graph.add(vfx::static_motion_block({"walk"}));
//   root.parent_link = u32(walk);
//   config.chunk(vfx::script_chunk_id("demo_body"), vfx::anim_script(root));
//
// Damaged forms come from the same records: raw ids, counts and indexes are
// written as given.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "animation/procedural/constrained_bone.h"
#include "formats/content_writers.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"
#include "level/script_writer.h"

class u_archive;
namespace uskeleton {
class skeleton_value;
}

namespace vfx {

// A transition of a state between two of its blocks (add_transition).
struct transition_edge {
    s16 block = -1;
    // -1: the "from" pin is left unlinked (the transition leaves any block).
    s16 from = -1;
    s16 to = -1;
    std::string request;
};

struct anim_state {
    anim_state();

    std::string on_start;
    std::string on_stop;
    bool skip_start_stop = false;
    // Version 2, blocks as an array, unless changed.
    script_graph graph;
    u32 parent_link = 0xFFFFFFFFu;
    std::vector<u32> trans;
    std::vector<u32> pure_from;
    std::vector<std::vector<u32>> trans_graph;
    // Transitions added with add_transition, for derive_transition_lists.
    std::vector<transition_edge> edges;
    // "state/locomotion state" only: appended after the state's fields.
    bool locomotion = false;
    u32 loco_link = 0xFFFFFFFFu;
    std::string loco_group_id;
};

// The registration names of the 32 block kinds, in registration order.
const std::vector<std::string>& anim_block_kinds();

// A block that stores only the editor data ("caption" empty).
script_block anim_block(const std::string& kind);
// A nested state of the kind ("state/state", "state/detached state",
// "state/locomotion state").
script_block anim_state_block(const anim_state& state, const std::string& kind = "state/state");

struct static_motion_settings {
    std::string animation;
    u8 force_looped = 0;
    float force_speed = -1.0f;
    u8 force_first_frame = 0;
    u8 force_last_frame = 0;
    float cached_speed = -1.0f;
    // Bits 0 backwards, 1 cover, 2 looped, 3 additive, 4 root movement, 5
    // absolute, 6 start event.
    u8 flags = 0;
};
script_block static_motion_block(const static_motion_settings& settings, const std::string& kind = "source/motion");

// The cover motion's ideal-move settings after the static motion's fields:
// the target parameters by name (empty for none), the switches (bit 0 move
// to, 1 precise destination, 2 frozen targets) and the destination offset.
struct cover_settings {
    std::string pos_target, rot_target, attp_offset;
    u8 switches = 0;
    float offset_q[4] = {0, 0, 0, 1};
    float offset_t[3] = {0, 0, 0};
};
script_block cover_motion_block(const static_motion_settings& motion, const cover_settings& cover);
// The ideal-move settings as the cover and parametric motions store them.
void write_move_ideal_fields(u_archive& out, const cover_settings& move);

// ---- the motions chosen at run time ----
// "source/signal_motion": the static motion's fields, then the three
// signal names.
struct signal_names_setting {
    std::string on_start, on_stop, on_end;
};
script_block signal_motion_block(const static_motion_settings& motion, const signal_names_setting& signals);
// "source/subst_motion": the editor data and "animation".
script_block subst_motion_block(const std::string& animation);
// "source/param_motion": the base transition's fields (synchronisation,
// events), "param" (a parameter name), then the ideal-move settings.
struct param_motion_settings {
    u32 synch_type = 0;
    std::vector<std::string> events;
    std::string param;
    cover_settings move;
};
script_block param_motion_block(const param_motion_settings& settings);
// "source/gesture_motion": the editor data, "param", "request".
script_block gesture_motion_block(const std::string& param, const std::string& request);

// The random chooser's fields ("chooser/random"; the random and
// distance-grid transitions write the first two rows only). `probs` may
// hold another count than the sources: it is "source_cnt_pre".
struct chooser_settings {
    u32 sources = 2;
    bool use_movement = false;
    bool move_shape = true;
    std::vector<float> probs = {0.1f, 0.1f};
    bool choose_once = true;
    bool randomize = true;
    u16 fade = 10000;
};
void write_chooser_fields(u_archive& out, const chooser_settings& settings);
script_block chooser_block(const chooser_settings& settings);

// One tagged value of a condition: "_type0", its payload by that type
// (4 "_fp32", 6 "_str", 10 "_u16"; none for the others), "_type1" (equal
// to type0 unless set).
struct variant_setting {
    u8 type = 0;
    float number = 0;
    std::string text;
    u16 u16_value = 0;
    s32 second_type = -1;
};
inline variant_setting variant_of_type(u8 type)
{
    variant_setting out;
    out.type = type;
    return out;
}
inline variant_setting variant_number(float value)
{
    variant_setting out = variant_of_type(4);
    out.number = value;
    return out;
}
inline variant_setting variant_text(const std::string& value)
{
    variant_setting out = variant_of_type(6);
    out.text = value;
    return out;
}
inline variant_setting variant_u16(u16 value)
{
    variant_setting out = variant_of_type(10);
    out.u16_value = value;
    return out;
}
struct param_cond_setting {
    std::string param;
    variant_setting value0;
    variant_setting value1;
    u8 op = 0xFF;
};
// A transition's condition. The counts are written as given: a damaged
// count comes from pre_count or final_count (-1: the tests' number).
struct condition_settings {
    std::string request;
    std::vector<std::string> events;
    u32 max_wait_time = 10000;
    u8 flags = 0;
    float progress = -1.0f;
    float current_time = -1.0f;
    std::vector<param_cond_setting> params;
    s64 pre_count = -1;
    s64 final_count = -1;
};
void write_variant(u_archive& out, const char* name, const variant_setting& value);
void write_condition(u_archive& out, const condition_settings& settings);

// A transition's record ("state/transition", "state/transition_match_events",
// "state/param_transition", "state/random_transition",
// "state/dg_transition"): the base transition's fields, the condition, the
// signals, the speed per second as the file holds it, "force_transition",
// "weight" as s32; then "param" (a parameter name) for the parameter
// transition, the chooser's fields for the random one; the distance-grid
// transition writes its chooser's "source_cnt" and "flags0", its points per
// target ("source_transes"), the six floats and "max_distance".
struct dg_point_setting {
    float distance = 0;
    u16 from_frame = 0;
    u16 to_frame = 0;
};
struct dg_settings {
    std::vector<std::vector<dg_point_setting>> points;
    float max_weight = 5.0f;
    float plan_blend_time = 0.1f;
    float actual_blend_time = 0.1f;
    float time_mul = 2.0f;
    float pos_mul = 5.0f;
    float rot_mul = 5.0f;
    std::string max_distance;
};
void write_dg_fields(u_archive& out, const chooser_settings& chooser, const dg_settings& settings);
// The points of a distance-grid transition from the motion `from` to each
// motion of `targets` (blocks played with `motion_flags`), as the engine
// computes them (as::dg_transition::update_transes) over the skeleton, which
// carries the partition "dg" and its motions; empty lists where it finds
// none.
std::vector<std::vector<dg_point_setting>> dg_points(uskeleton::skeleton_value& skeleton, const std::string& from,
                                                     const std::vector<std::string>& targets,
                                                     const dg_settings& settings, u8 motion_flags = 0x04);
struct transition_settings {
    u32 synch_type = 0;
    std::vector<std::string> events;
    condition_settings condition;
    std::string on_eval;
    std::string on_start;
    std::string on_stop;
    float speed = 2.0f;
    bool force = false;
    s32 weight = 1;
    std::string param;
    chooser_settings chooser;
    dg_settings dg;
};
void write_transition_fields(u_archive& out, const std::string& kind, const transition_settings& settings);
script_block transition_block(const transition_settings& settings, const std::string& kind = "state/transition");

// Adds a transition block to the state, its "from" pin linked to `from`
// (unless -1) and its "to" pin to `to`; returns its index.
s16 add_transition(anim_state& state, const transition_settings& settings, s16 from, s16 to,
                   const std::string& kind = "state/transition");
// "trans", "pure_from" and "trans_graph" of the transitions added, as an
// editor derives them from the links: the transitions sorted by the CRC-32
// of their request names (ties in the order added), per transition the
// block it leaves, per block the positions of the transitions into it.
void derive_transition_lists(anim_state& state);

// The parameter blender's record ("process/blender", "process/blender_phased",
// "process/blender_match_events"): the blender fields, "param" (a
// parameter name), "blend_cnt_pre", one "param_key<i>" per key,
// "blend_cnt", "fix_param". The counts are the keys' unless given.
struct blender_settings {
    u32 synch_type = 0;
    std::vector<std::string> events;
    std::string param;
    std::vector<float> keys = {0.0f, 1.0f};
    bool fix_param = false;
    s64 pre_count = -1;
    s64 final_count = -1;
};
script_block blender_block(const blender_settings& settings, const std::string& kind = "process/blender");

// The two-input blenders' fields ("process/add", "process/gesture_blender",
// "process/replace"; the IK blender and the bone filter begin with them):
// the blender fields, "add_mode", "weight_mode".
struct double_blender_settings {
    u32 synch_type = 0;
    std::vector<std::string> events;
    bool add_mode = false;
    u8 weight_mode = 0;
};
void write_double_blender_fields(u_archive& out, const double_blender_settings& settings);
script_block double_blender_block(const double_blender_settings& settings, const std::string& kind = "process/add");

// One IK lock of the IK blender, as its record holds it.
struct ik_lock_setting {
    float pos_weight = 1.0f;
    float quat_weight = 1.0f;
    u16 chain_idx = 0xFFFF;
    std::string chain_name;
};
// "process/replace with IKs": the two-input fields, then the array
// "ik_locks_ex" of "lock_%04d" records (its count the locks' unless given).
script_block ik_blender_block(const double_blender_settings& settings, const std::vector<ik_lock_setting>& locks,
                              s64 count = -1);

// "filter/bone_filter": the two-input fields, "filtered_matters",
// "loc_add_mode", the names "bones", then "bones_ids" (8 words) and
// "locs_ids" (4 words), which the reader drops.
struct bone_filter_settings {
    double_blender_settings blend;
    bool filtered_matters = false;
    bool loc_add_mode = false;
    std::vector<std::string> bones;
    std::vector<u32> bones_ids = std::vector<u32>(8, 0);
    std::vector<u32> locs_ids = std::vector<u32>(4, 0);
};
script_block bone_filter_block(const bone_filter_settings& settings);

// The multi blender's record ("process/multi_blender"): the blender fields,
// "param_cnt_pre" and one parameter reference per name, "blend_cnt_pre"
// and per blend point one "param_key_<j>_<k>" per parameter (a missing
// coordinate written 0), "group_cnt_pre" and four "group_ind_<j>_<c>" u8
// per group, the three counts again, "fix_param". The blend count is the
// points' unless given (the points are written either way).
struct multi_blender_settings {
    u32 synch_type = 0;
    std::vector<std::string> events;
    std::vector<std::string> params;
    std::vector<std::vector<float>> points = {{}, {}};
    std::vector<std::array<u8, 4>> groups;
    bool fix_param = false;
    s64 blend_count = -1;
};
script_block multi_blender_block(const multi_blender_settings& settings);

// A root state with one block of every kind in registration order (the
// three states nested, with children and transitions of their own, the
// static motions naming `motions`), its start block and transitions set:
// the demo's script and the fixture of the end-to-end tests.
anim_state every_kind_script(const std::vector<std::string>& motions);

// A constrained-bone record of `bone` following weighted parents in
// position and in orientation (names as stored, unbound).
using weighted_bone = std::pair<float, std::string>;
procedural::constrained_bone constrained_record(const std::string& bone, const std::vector<weighted_bone>& position,
                                                const std::vector<weighted_bone>& orientation, u32 axis = 0);
// A constrained-bone block ("procedural/constrained", or the kinds it
// stands for): "bones_cnt_pre", a section "bone<i>" per record, then
// "bones_cnt" (the record count unless `final_count` is given).
script_block constrained_bone_block(const std::vector<procedural::constrained_bone>& bones,
                                    const std::string& kind = "procedural/constrained", s64 final_count = -1);

// The demo skeleton's script: every kind (every_kind_script of `motions`),
// then a chooser of three motions played once each ("idle", "walk", "idle"
// backwards: blocks 33 to 35), randomized, choosing again whenever one ends:
// block 32.
anim_state demo_body_script();
inline constexpr u32 demo_chooser_block = 32;
// Then its blenders: a parameter blender of "idle", "walk", "walk" at
// "speed" 0, 1 and 2 (block 36), an upper-body filter ("spine", "head") of
// "idle" over "walk" (block 40) and an IK blender holding both legs of
// "walk" under "idle" (block 43).
inline constexpr u32 demo_blender_block = 36;
inline constexpr u32 demo_bone_filter_block = 40;
inline constexpr u32 demo_ik_blender_block = 43;
// Last the root's start block, the demo state (block 46).
inline constexpr u32 demo_state_block = 46;
// The demo state: "idle" (looped, its start block), "walk" (looped,
// announcing its start with an event), "turn" ("idle" backwards, once) and
// "stride" ("walk" once): blocks 0 to 3;
// requests "walk" (idle to walk), "turn" (idle to turn) and "stride" (walk
// to stride) at 2 per second, "idle" (walk to idle, a parameter transition
// at its own speed of 2 per second), and a forced transition from turn back
// to idle at 4 per second once turn is 90% done. "stride" from turn is a
// path of three steps.
anim_state demo_body_state();
// After it the demo's locomotion set (block 47), group "demo_walkers": its
// start block a blend space over "move_speed" and "move_yaw_deg" (polar) of
// "idle" at the centre and eight "walk"s at speed 1 every 45 degrees from
// -180 (blend points 1 to 8; triangles of the centre and two neighbours;
// block 0, motions 1 to 9), and its entry a parameter blender of "idle" and "walk" by "speed"
// (block 10, motions 11 and 12).
inline constexpr u32 demo_walk_set_block = 47;
anim_state demo_walk_set();
// Last the demo's pose match (block 48): "walk" (looped, its start block)
// and "idle" (looped), and a distance-grid transition from walk to idle on
// the request "match" at 4 per second, its points computed over the demo
// body (demo_body_posed) with the default settings.
inline constexpr u32 demo_match_block = 48;
anim_state demo_match_state();
// The demo skeleton with its motions "idle" (0) and "walk" (1) resident, as
// the engine loads them; null when they do not load.
gtl::intrusive_ptr<uskeleton::skeleton_value> demo_body_posed();

// The script of the step model (soldier_writer.h: demo_stepper_model, a
// soldier whose walk the step-planned motor plans step by step): a root whose start block is "idle" (looped), the
// request "move" leading to the step state and "idle" back. The step
// state announces itself ("step_based_start" on entry, "step_based_stop"
// on exit) and chooses whole root-moving steps by the motor's "move_type":
// 4 starts ("idle2walk_l"), below 3.5 the feet alternate ("walk2walk_r",
// "walk2walk_l"), 4.5 to 6.5 stops ("walk2idle_l"/"walk2idle_r" after the
// left/right step) and each step's start signals its name ("walk2idle"
// for both stops); standing in the step state signals "idle2walk". Each
// step is a state of its own around a cover motion with no target and
// "move to" set, so that its move ideal carries the step's keys to the
// motor, which aims the landing. "idle2walk_r" starts from the right foot
// on move_type 5 at idle, which a turn in place asks for. The request
// "do_not_disturb" at idle plays the motion in the parameter "default"
// (a motion its owner plays by name, such as a cover motion) in a state
// that signals "cover_motion" as it starts; "idle" comes back.
inline constexpr const char* step_motion_names[] = {"idle2walk_l", "idle2walk_r", "walk2walk_l",
                                                     "walk2walk_r", "walk2idle_l", "walk2idle_r"};
anim_state demo_step_script();

// The script of the demo's procedural body (skeleton_writer.h:
// proc_body_demo_files): a root whose start block is a state of "stand"
// (looped, its start block) and "stand_turned" (looped), the request
// "turn" from the first to the second at proc_turn_speed per second.
inline constexpr float proc_turn_speed = 2.0f;
anim_state proc_body_script();

// A blender's source fields after the editor data: "synch_type", "events".
void write_blender_fields(u_archive& out, u32 synch_type, const std::vector<std::string>& events);

// A state's whole record, its editor data first.
void write_anim_state(u_archive& out, const anim_state& state);

// The chunk's bytes: an archive with the section "skeleton". Animation
// scripts keep their sections in place (inline_sections), unless `options`
// says otherwise.
bytes anim_script(const anim_state& root, u8 options = 0x10);

// ---- active data (save games) ----
// The runner's record before the root's, in order: "_update_tracks_last_time"
// as stored (an age; 0xFFFFFFFF unset, 0xFFFFFFFE zero), the movement and
// the cycle movement ("Q_valid", "Q", "T_valid", "T" each), "_move_ideal"
// (the move ideal's fields, start time as stored), "_move_absolute",
// "_movement_valid", "_cycle_length" and "has_data".
struct saved_key {
    std::array<float, 4> q{0, 0, 0, 1};
    std::array<float, 3> t{0, 0, 0};
};
struct runner_head {
    u32 stored_time = 0xFFFFFFFFu;
    saved_key movement;
    saved_key cycle;
    // The move ideal: its keys' translations (t, t, t), its target, start
    // time as stored, progress and flags.
    float ideal_t = 0;
    std::array<float, 3> ideal_target{0, 0, 0};
    u32 ideal_start = 0xFFFFFFFEu;
    float ideal_progress = 0;
    u32 ideal_flags = 0;
    bool absolute = false;
    bool movement_valid = false;
    float cycle_length = 0;
    bool has_data = false;
};
void write_runner_head(u_archive& out, const runner_head& head);
// The head of a runner that has not moved.
void write_runner_head(u_archive& out, u32 stored_time, bool has_data);
// Every block's record begins with its point-to-point move:
// "p2p_move_ideal_exists", and when true the move ideal (identity keys, the
// target, "start_time" as stored, progress and flags).
void write_p2p(u_archive& out, bool exists, float progress = 0.0f, u32 flags = 0x20);
void write_no_p2p(u_archive& out);
// A cover motion's own move after its motion record ("move_ideal": the
// move-ideal record with keys (0, 0, 0), target (3, 0, 1), the progress and
// flags given).
void write_cover_move(u_archive& out, float progress, u32 flags);
// A point-to-point move that exists, every key's translation (t, t, t):
// with a t that is not a number, a damaged record.
void write_p2p_keys(u_archive& out, float t, float progress, u32 flags);
// A motion's record after its move: the stamps "cur_time", "prev_time" and
// "mov_time" (one stored age), the time (also the previous time), the
// length (also the end), its reciprocal (0 for none), a full amount with no fades, the
// speed, state 1, the flags, the next tag `e_id` and its fire time, and
// the movement cache at rest.
void write_static_motion_state(u_archive& out, u32 stored_time, float time, float length, float speed, u8 flags,
                               u16 e_id = 0, float fire = 3.4028235e38f);
// What a dynamic motion's record holds after the motion record: the forced
// speed, last frame, the motion by name and the forced looping mode.
void write_dynamic_motion_options(u_archive& out, float force_speed, u16 last_frame, const char* motion,
                                  u8 force_looped);
// The sources of a block with sources: "sources", then per source a "valid"
// flag the caller follows with the source's record when true.
void write_sources_count(u_archive& out, u32 count);
void write_source_valid(u_archive& out, bool valid);

// A record written by the caller (a block's active data).
using record_writer = std::function<void(u_archive&)>;
// A transition's record mid-blend: no move, "outer_from" none, "valid",
// "valid0" and the source's record, "valid1" and the target's (a null
// writer: the flag false), "last_update" as stored and "amount".
void write_transition_active(u_archive& out, const record_writer& source, const record_writer& target,
                             u32 stored_last_update, float amount);
// A dynamic motion's whole record: no move, the motion record of `time`
// into a second-long play, then its options (own speed and end, the
// looping mode given).
record_writer dynamic_motion_record(const char* motion, float time = 0.25f, u8 force_looped = 1);
// The parametric motion's record: the base transition's (no move, "valid",
// each side as a dynamic motion when its writer is set, "last_update" 30
// and "amount" 0.5), then "cur_motion" and "next_motion" by name,
// "trans_frame", "trans_speed", "next_trans_speed" and its "move_ideal".
void write_param_motion_active(u_archive& out, const record_writer& source, const record_writer& target,
                               const char* cur, const char* next, u16 frame, float speed, float next_speed);
// The gesture motion's record: no move, "cur_motion" by name, "flags",
// "count" and (unless it is 0) "datas" as given, then per entry "valid"
// and the channel's record where `channels` has a writer for it.
void write_gesture_active(u_archive& out, const char* cur, u8 flags, u32 count, u32 datas,
                          const std::vector<record_writer>& channels);
// A distance-grid transition's record mid-blend: "outer_to" (the target's
// block index), the transition's record as above, then the match it
// fired at: "source_idx" (the target's list) and "trans_idx" (the point in
// it), all ones for none.
void write_dg_transition_active(u_archive& out, u32 outer_to, const record_writer& source,
                                const record_writer& target, u32 source_idx, u32 trans_idx);
// A state's record: no move, "process" (a block index as given), then for
// a block "has_data" and its record (`current`; null: false); the pending
// request ("request", three empty callbacks, "cb_on_end_for_looped",
// "transit", "level"), "path" with the count of `path` and per node
// "level", "level_hop", "weight", "valid_data" followed by `node` of that
// index when valid; an empty "cb" and "param".
struct state_path_node {
    u16 level = 0;
    u8 level_hop = 0;
    s8 weight = 127;
    bool valid_data = false;
};
struct state_active {
    u32 process = 0xFFFFFFFFu;
    record_writer current;
    std::string request;
    bool end_for_looped = false;
    bool transit = false;
    u16 level = 0;
    std::vector<state_path_node> path;
    std::function<void(u_archive&, u32)> node;
    std::string param;
};
void write_state_active(u_archive& out, const state_active& record);

// The parameter and multi blenders' records: no move, "sources" (the
// count of `sources`) and per source "valid" and its record (a null
// writer: false); "valid"; the parameter blender's "param_value", or the
// multi blender's "params_count" (the values' count unless given) and one
// "param_value<i>" per value; "param_updated".
struct blender_active {
    std::vector<record_writer> sources;
    bool valid = true;
    std::vector<float> values = {0.0f};
    s64 values_count = -1;
    bool updated = true;
};
void write_blender_active(u_archive& out, const blender_active& record);
void write_multi_blender_active(u_archive& out, const blender_active& record);
// The two-input blenders' record (the IK blender's and the bone filter's
// too): no move, "valid0" and the first input's record, "valid1" and the
// second's (a null writer: the flag false).
void write_double_blender_active(u_archive& out, const record_writer& first, const record_writer& second);

} // namespace vfx
