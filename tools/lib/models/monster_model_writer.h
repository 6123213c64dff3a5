#pragma once
// The demo monster's model "demo_monster": the demo body's meshes, hit
// preset and physics model on a skeleton of its own, the demo skeleton
// with the locator "throw_weapon_locator" (before the spine, at chest
// height), the animation parameters "passive", "turn_on_place" and "mode"
// after the body's, and the motion folder "demo_monster": "idle", "walk",
// "run", "attack_0", "attack_1", "attack_throw", whose "grenade" tag at
// half its cycle is where a monster throws what it carries, the two
// bites the ziruvers alternate, "melee_attack_0" and "melee_attack_1", and
// the watchman's: its parameters "state", "turn_yaw" and "dist", the
// "jump_avoid" tag of "run", "roar", "fear", "jumpback", "avoid" and
// "get_reinforcements" with its "summon_wath" tag, and its special deaths
// "die_hard_upper_body", "die_hard_lower_body", "die_howl", "die_running"
// and "die_walking" (the skeleton's bones carry body parts for them: lower
// trunk, upper trunk, head, left leg, right leg). Its physics
// model "demo_monster" is one box the body's height on the head bone, so
// that bullets meet its collision form (and every hit lands on the head).
//
// Tools code: plain values in, files out.

#include <filesystem>
#include <vector>

#include "models/model_writer.h"
#include "models/motion_writer.h"
#include "models/physics_model_writer.h"
#include "models/sequence_writer.h"
#include "models/skeleton_writer.h"

namespace vfx {

inline constexpr const char* demo_monster_model_name = "demo_monster";
inline constexpr const char* demo_monster_throw_locator = "throw_weapon_locator";
inline constexpr float demo_monster_grenade_time = 0.5f;

inline constexpr const char* demo_monster_hit_bone = "head";

skeleton_file demo_monster_skeleton();
physics_model demo_monster_physics();
model_file demo_monster_model();
// The motion with the "grenade" tag.
motion_file demo_monster_throw_motion();
// The demo motion (looped or not) with the given time tags.
motion_file demo_monster_tagged_motion(bool looped, std::vector<motion_tag> tags);

// "content/meshes/demo_monster.skeleton.bin", ".model" and the motions in
// "content/motions/demo_monster/" below the tree. False, with a line on
// standard error, when a file cannot be written.
bool write_demo_monster_model(const std::filesystem::path& tree);

// The large biomass's model "demo_biomass": the demo body's meshes on a
// skeleton with the aim parameters "attack_dist" and "attack_yaw", and the
// motions "idle" (looped), "attack" with the tag "hit_left" and
// "attack_center" with "hit_right", each tag at half the motion.
// Its sequences (demo_biomass_sequences) are named after the motions.
inline constexpr const char* demo_biomass_model_name = "demo_biomass";
inline constexpr const char* demo_biomass_hit_left = "hit_left";
inline constexpr const char* demo_biomass_hit_right = "hit_right";
sequence_set demo_biomass_sequences();
// "content/meshes/demo_biomass.skeleton.bin", ".model" and the motions in
// "content/motions/demo_biomass/".
bool write_demo_biomass_model(const std::filesystem::path& tree);

} // namespace vfx
