#pragma once
// Writer of skeleton files ("content\meshes\<name>.skeleton.bin"): the
// tagged archive of one section "skeleton" that the skeleton definition
// loads (animation/skeleton/skeleton_value.h), in any archive layout (plain, or
// with field names and types for the tagged form) and any format version,
// so that every version gate is written as the engine reads it. Procedural
// bone records are written by their own save, which mirrors their load.
//
// Also the demo skeleton "demo_body" of the demo content.
//
// Tools code: plain values in, bytes out; single-threaded.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "animation/procedural/constrained_bone.h"
#include "animation/procedural/procedural_bones.h"
#include "formats/content_writers.h"
#include "core/types.h"
#include "models/motion_writer.h"

namespace vfx {

// A bone, locator or auxiliary bone. Locators also store fl (its two low
// bits the other way round from the engine's flags); bp is a bone's only.
struct skeleton_point {
    std::string name;
    std::string parent;
    float q[4] = {0, 0, 0, 1};
    float t[3] = {0, 0, 0};
    u16 bp = 0;
    u8 fl = 0;
};

struct skeleton_partition {
    std::string name;
    std::vector<u8> infl;
};

struct skeleton_ik_chain {
    std::string name;
    u16 b0 = 0, b1 = 0, b2 = 0;
    float knee_dir[3] = {0, 0, 0};
    float knee_lim = 0;
};

struct skeleton_param {
    std::string name;
    float b = 0, e = 1, loop = 0;
};

struct skeleton_collection {
    std::string name;
    std::string path;
    std::vector<std::pair<std::string, float>> mots;
};

struct skeleton_file {
    u32 version = 8;
    u32 crc = 0;
    std::string facefx = {};
    std::string motions = {};  // comma-separated motion folders
    std::vector<skeleton_point> bones = {};
    std::vector<skeleton_point> locators = {};
    std::vector<skeleton_point> aux_bones = {};  // written from version 6
    std::vector<procedural::driven_bone> driven_bones = {};    // from version 7
    std::vector<procedural::dynamic_bone> dynamic_bones = {};  // from version 8
    std::vector<skeleton_partition> partitions = {};
    std::vector<skeleton_ik_chain> ik_chains = {};
    std::vector<u16> fixed_bones = {};
    std::vector<skeleton_param> params = {};
    std::vector<skeleton_collection> collections = {};
};

// The file in the archive layout `options` (0 plain, 1 with field names).
bytes skeleton_bytes(const skeleton_file& file, u8 options = 0);

// A chain of `count` bones "b0", "b1"... each the child of the one before,
// one unit apart along y.
std::vector<skeleton_point> bone_chain(u32 count);

// The demo skeleton: a body with legs, locators with "loc_speech", an aux
// bone, partitions ("upper", "default" and "dg"), two leg IK chains, parameters and a collection over
// its motion folder "demo" (idle, walk).
skeleton_file demo_body_skeleton();

// A small body with procedural bones ("proc_body", motion folder "proc"):
// root, upper_arm, forearm, a driven forearm_twist (its twister "twist"
// measures forearm's angle X against upper_arm over 0 to 90 degrees) with
// twist_tip and twist_end below it, a dynamic tail with tail_tip, a leg
// (thigh, calf, foot) that is its IK chain "leg", and a right leg (r_thigh,
// r_calf, r_foot: bones 11 to 13) that is the chain "r_leg"; the locators
// "loc_hand" on the forearm and "loc_foot", "loc_r_foot" on the feet.
inline constexpr u32 proc_body_crc = 0x9C0B0D1Eu;
skeleton_file proc_body_skeleton();
// Its files by content path (with '\\'): the skeleton, its model
// "content\\meshes\\proc_body.model" and the twister's motion file.
std::vector<std::pair<std::string, bytes>> proc_body_files();

// A small test rig ("test_rig", motion folder "rig"), kept apart from the
// demo body whose bones many tests and saves use: bones root, arm (0.5
// above the root) and hand (0.5 along x from the arm); the locators
// "loc_hand" on the hand, never computed at first, and "loc_weapon" on the
// arm (rig_weapon_offset); auxiliary bones listed child
// first ("aux_tip" on "aux_mid" on "loc_hand", "aux_bone" on the arm) and
// a pair that hang on each other ("loop_a", "loop_b", a damaged
// description); the partitions "arm" (the arm and the hand) and "trunk"
// (the root and the arm). Attachment
// ids: bones 0 to 2, the locators 3 and 4, then the auxiliary bones from 5
// in the order below.
inline constexpr u32 test_rig_crc = 0x7E57B0D1u;
inline constexpr u16 test_rig_bones = 3;
enum test_rig_attp : u16 {
    rig_root,
    rig_arm,
    rig_hand,
    rig_loc_hand,
    rig_loc_weapon,
    rig_aux_tip,
    rig_aux_mid,
    rig_aux_bone,
    rig_loop_a,
    rig_loop_b
};
inline constexpr float rig_weapon_offset[3] = {0.2f, 0, 0.1f};
skeleton_file test_rig_skeleton();
// Its skeleton and model files by content path (with '\\'), with the
// motions given (named "content\\motions\\rig\\<name>.m2").
std::vector<std::pair<std::string, bytes>> test_rig_files(const std::vector<std::pair<std::string, motion_file>>& motions);
// A motion of the rig with the motion flags `flags` (looped 0x0002,
// root movement 0x0010, local movement 0x0020, additive 0x0040) and the time
// tags `tags`: 30 frames (one second) over the bones of `bone_mask` (bit per
// bone), the arm turning about z from 0 to rig_motion_turn radians, the
// other bones at rest.
inline constexpr float rig_motion_turn = 0.5f;
motion_file test_rig_motion(u16 flags, u32 bone_mask, std::vector<motion_tag> tags);
// A cyclic motion of the rig, 30 frames over every bone, that animates
// "loc_weapon" alone, held at rig_wield_q and rig_wield_t: on the arm for
// the first half second, on the hand from then on (keyed parent curve).
// Additive: held at rig_nudge_q and rig_nudge_t on the arm (constant
// parent curve).
inline constexpr float rig_wield_q[4] = {0, 0.19866933f, 0, 0.98006658f};  // 0.4 about y
inline constexpr float rig_wield_t[3] = {0.1f, 0.3f, 0};
inline constexpr float rig_nudge_q[4] = {0.29552021f, 0, 0, 0.95533649f};  // 0.6 about x
inline constexpr float rig_nudge_t[3] = {0, 0, 0.2f};
motion_file test_rig_locator_motion(bool additive);

// The demo's motions of the procedural body, "stand" and "stand_turned":
// the root held at proc_stand_height (turned a quarter about y in the
// second), the forearm's Euler x swinging from 0 to proc_forearm_swing
// degrees and back, over proc_stand_frames frames, cyclic; both leg chains
// locked on the ground (IK rules of kind 3, their targets the feet's
// locators) through the whole cycle.
inline constexpr u32 proc_stand_frames = 60;
inline constexpr float proc_stand_height = 0.75f;
inline constexpr float proc_forearm_swing = 60.0f;
motion_file proc_stand_motion(bool turned);
// The demo model of the procedural body: proc_body_files with the model
// showing "content\meshes\proc_body_lod0.mesh" (proc_body_mesh), that
// mesh, and the motions "stand" and "stand_turned". Its animation script
// is proc_body_script (anim_graph_writer.h).
std::vector<std::pair<std::string, bytes>> proc_body_demo_files();
// Writes them below the tree; false, with a line on standard error, when a
// file cannot be written.
bool write_demo_proc_body(const std::filesystem::path& tree);

// Constrained-bone records as an animation graph's constrained-bone block
// stores them: "bones_cnt_pre", a section "bone<i>" per record (written by
// the record's own save), then "bones_cnt"; in the archive layout
// `options`.
bytes constrained_bones_bytes(const std::vector<procedural::constrained_bone>& bones, u8 options = 0);

// "content/meshes/demo_body.skeleton.bin" and the motions "idle" and
// "walk" in "content/motions/demo/" below the tree. False, with a line on
// standard error, when a file cannot be written.
bool write_demo_skeleton(const std::filesystem::path& tree);

} // namespace vfx
