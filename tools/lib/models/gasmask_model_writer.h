#pragma once
// The demo's gas mask: the view model "demo_gasmask_hud" and the world
// model "demo_gasmask", one skeleton of the bone "root" and the three crack
// bones "crack_1" (a scratch across the right eyepiece), "crack_2" (the
// right eyepiece cracked through) and "crack_3" (both eyepieces broken)
// under it, at the root's place. The root carries the mask: a dark rubber
// face with two pale glass eyepieces and the filter below them; each crack
// bone carries its cracks, pale lines just before the glass, which the
// mask's condition stages show one at a time. The view model stands in
// hud space (the eye at the origin looking along +z) where the mask is worn,
// about filling the view; its motions in the folder "demo_gasmask_hud",
// the root turning about the view's x axis at the eye:
// demo_gasmask_rise (the mask rises from below the view to the face),
// demo_gasmask_lower (it goes down out of the view again) and
// demo_gasmask_held (still at the face, looped). The world model is the
// same mask round its own origin. Textures "demo\gasmask_rubber",
// "demo\gasmask_lens" and "demo\gasmask_crack" (demo_gasmask_textures).
//
// Tools code: plain values in, bytes out; single-threaded.

#include <filesystem>
#include <string>
#include <vector>

#include "core/types.h"

namespace vfx {

inline constexpr const char* demo_gasmask_hud_model = "demo_gasmask_hud";
inline constexpr const char* demo_gasmask_world_model = "demo_gasmask";
inline constexpr u32 demo_gasmask_skeleton_crc = 0x6A5C0A51u;
// The skeleton's bones: the root and the three crack bones.
inline constexpr u16 demo_gasmask_bones = 4;
inline constexpr const char* demo_gasmask_crack_bones[] = {"crack_1", "crack_2", "crack_3"};
inline constexpr const char* demo_gasmask_rise = "gasmask_rise";
inline constexpr const char* demo_gasmask_lower = "gasmask_lower";
inline constexpr const char* demo_gasmask_held = "gasmask_held";
// The rubber's colour, which a picture of the rising mask shows in the
// lower half of the view.
inline constexpr u32 demo_gasmask_rubber_colour = 0xFF2F3A2C;

std::vector<std::string> demo_gasmask_textures();
// The textures, both models and the view model's motions (`rise_frames`
// and `lower_frames` long, 30 a second; the held one a second) in the
// tree's "content"; false, with a line on standard error, when a file
// could not be written.
bool write_demo_gasmask_models(const std::filesystem::path& tree, u32 rise_frames, u32 lower_frames);

} // namespace vfx
