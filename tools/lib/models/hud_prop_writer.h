#pragma once
// The demo's HUD prop: the skeletal model "demo_hud_prop", one bone and a
// 6 cm box on it about the model's origin in the sun's plain light texture
// ("demo\sun"), so that it stands out against the level wherever it hangs
// in front of the view (the level hangs it on the HUD,
// tools/lib/level/level_writer.h).
//
// Tools code: plain values in, bytes out; single-threaded.

#include <filesystem>

#include "core/types.h"

namespace vfx {

inline constexpr const char* demo_hud_prop_model = "demo_hud_prop";
inline constexpr u32 demo_hud_prop_skeleton_crc = 0xD0A7B10Bu;

// Its skeleton, model and mesh in the tree's "content\meshes"; false, with
// a line on standard error, when a file could not be written.
bool write_demo_hud_prop(const std::filesystem::path& tree);

} // namespace vfx
