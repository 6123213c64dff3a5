#pragma once
// The demo's HUD prop, a compass strapped on the back of the hand: the skeletal
// model "demo_hud_prop" of one bone, made of a brass case with the lid's
// hinge, a cream dial with a compass rose (north red) and its needle, and a
// dark leather strap across the case that bends down both sides of the
// hand. It is made to be worn at the demo arms' locator "pt_compass"
// with no offset (the level hangs it there on the HUD,
// tools/lib/level/level_writer.h): the model's origin is that point on the
// back of the hand, and its parts lie along the forearm as
// demo_arms_pose turns it (models/arms_writer.h). Its textures
// (demo_compass_textures) are among the content's static textures.
//
// Tools code: plain values in, bytes out; single-threaded.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "core/types.h"

namespace vfx {

inline constexpr const char* demo_hud_prop_model = "demo_hud_prop";
inline constexpr u32 demo_hud_prop_skeleton_crc = 0xD0A7B10Bu;
// The dial's cream and the case's brass, which a picture of the worn
// compass shows.
inline constexpr u32 demo_compass_dial_colour = 0xFFEDE4C8;
inline constexpr u32 demo_compass_case_colour = 0xFFC9A24E;
// The middle of the dial's face and the radius of its cream disc, in the
// compass's own frame (x across the hand, y up from it, z along the arm
// toward the fingers; turned into hud space by demo_arm_in_hud), where a
// picture of the worn compass is looked at.
inline constexpr std::array<float, 3> demo_compass_dial_centre = {0, 0.0101f, 0};
inline constexpr float demo_compass_dial_radius = 0.0125f;

// "demo\compass_case", "demo\compass_dial" and "demo\compass_strap".
std::vector<std::string> demo_compass_textures();
// Its textures, skeleton, model and mesh in the tree's "content"; false,
// with a line on standard error, when a file could not be written.
bool write_demo_hud_prop(const std::filesystem::path& tree);

} // namespace vfx
