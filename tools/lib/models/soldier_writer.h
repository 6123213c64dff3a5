#pragma once
// The demo soldier "demo_soldier": a skeletal model of a standing man with
// arms (pelvis, spine, neck and head, upper arms, forearms and hands,
// thighs, calves and feet, in bip01 names), a box skin a bone, a ragdoll
// over the same bones (its physics model "demo_soldier", whose actors the
// shell binds to the bones by name), the locator "loc_wpn_rifle" in the
// right hand, the partitions "upper", "default" and "legs", the parameters
// "cc_lean", "cc_kneel_yaw" and "move_yaw" of its open combat and its
// locomotion driver's look, aim and cover angles and cover pose, the shared
// action "move" played as "walk_legs", every bone shod with the demo's step
// collection, and the motions of its folder "soldier": "idle", "walk_fwd"
// (the root block carries the body 1.2 m forward a second; the left foot's step
// tag at 0.05 s, the right's at 0.53 s), "walk_legs" (the same swing of
// the legs and tags without the root's travel, for a body its brain
// moves), "turn_90" (the root block
// turns the body a quarter to the left over a second), "hit" (the spine jerks back
// and returns), "reload" (the left forearm goes down to the magazine and
// back over a second) and "die" (the spine falls forward).
//
// Tools code: plain values in, bytes out; single-threaded.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "formats/content_writers.h"
#include "models/model_writer.h"
#include "models/motion_writer.h"
#include "models/physics_model_writer.h"

namespace vfx {

inline constexpr const char* demo_soldier_model = "demo_soldier";
// The soldier's height (the top of its head) and how far its walk carries
// it a second.
inline constexpr float demo_soldier_height = 1.8f;
inline constexpr float demo_soldier_walk_speed = 1.2f;
// The step model: the soldier's body and motions under the model (and so
// skeleton and graph script) "demo_stepper", whose script is
// demo_step_script (anim_graph_writer.h), its skeleton carrying the step
// motor's graph parameters. Its step motions
// ("idle2walk_l", "walk2walk_r", "walk2idle_l" and the other feet) carry
// the body by their root block half a stride for a start or a stop and a whole stride of
// demo_step_stride metres for a walking step, over demo_step_frames
// frames at 30 a second; "cover_crouch" bends it behind a cover.
inline constexpr const char* demo_stepper_model = "demo_stepper";
inline constexpr float demo_step_stride = 0.8f;
inline constexpr u32 demo_step_frames = 19;
inline constexpr const char* demo_cover_motion = "cover_crouch";

std::vector<pm_bone> demo_soldier_bones();
model_file demo_soldier_skeletal_model();
// The mesh files "demo_soldier_lod<l>" (the whole body at each level).
std::vector<std::pair<std::string, bytes>> demo_soldier_meshes();
physics_model demo_soldier_physics();
// The motions of the folder "soldier", by name.
std::vector<std::pair<std::string, motion_file>> demo_soldier_motions();
// The model, meshes, physics model and motions under `root`'s content.
bool write_demo_soldier(const std::filesystem::path& root);

} // namespace vfx
