#pragma once
// The demo shield's view model "demo_shield_hud": a small riot shield,
// one upright panel, steel blue with a pale rim (the texture
// "demo\shield"), made to hang at the demo arms' left-hand locator
// "pt_left_hand" with no offset: the model's origin is the hand's grip and
// the panel stands upright just beyond it, so the raised left hand holds
// it by its handle at the lower left of the view and the fingers show in
// front of it. Its texture is among the content's static textures.
//
// Tools code: plain values in, bytes out; single-threaded.

#include <filesystem>

#include "core/types.h"

namespace vfx {

inline constexpr const char* demo_shield_hud_model = "demo_shield_hud";
inline constexpr const char* demo_shield_texture = "demo\\shield";
// The panel's face, which a picture of the raised shield shows.
inline constexpr u32 demo_shield_colour = 0xFF3A5FB8;
// The panel in the model's (the grip's) frame: x across the view, y up,
// z away from the eye.
inline constexpr float demo_shield_centre[3] = {-0.015f, 0.005f, 0.012f};
inline constexpr float demo_shield_half[3] = {0.045f, 0.055f, 0.004f};

// Its texture, skeleton, model and mesh in the tree's "content"; false when
// a file could not be written.
bool write_demo_shield_model(const std::filesystem::path& tree);

} // namespace vfx
