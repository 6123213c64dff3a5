#pragma once
// The demo level's looks logic "demo_looks" (a script holder, id
// demo_looks_id), its crate "demo_looks_crate" (a static prop, id
// demo_looks_crate_id, a metre box showing demo_looks_texture, which no
// other model of the level shows) by the magnet's corner, and what the
// graph changes at level start:
//
//   - the crate's texture shows demo_rust_texture (the crates' rust look):
//     its "finish" echoes demo_crate_rust_line, and demo_crate_rust_ms
//     later a second block gives the texture its own surface back,
//     echoing demo_crate_back_line;
//   - the colour grading blends from the level's cube to the demo's dusk
//     cube (graphics/texture_writers.h) over demo_dusk_blend_ms;
//   - its pool "demo_looks_pool" (a water zone, id demo_looks_pool_id,
//     beside the crate) rises by demo_water_rise over demo_water_rise_ms,
//     its "finish" echoing demo_water_line (demo_save starts the same block
//     again to save the game while the water moves);
//   - the achievement demo_achievement, whose goal is demo_achievement_border,
//     takes that many "add" signals: the last completes it, echoing
//     demo_achievement_line, and the platform service stores it in the
//     user data folder.
//
// Tools code: plain values in, records out; single-threaded.

#include <filesystem>
#include <vector>

#include "graphics/texture_writers.h"
#include "level/entity_list_writer.h"
#include "level/script_writer.h"

namespace vfx {

inline constexpr u16 demo_looks_id = 3120, demo_looks_crate_id = 3121, demo_looks_pool_id = 3122;
inline constexpr const char* demo_looks_name = "demo_looks";
inline constexpr const char* demo_looks_crate_model = "demo_looks_crate";
inline constexpr float demo_looks_crate_position[3] = {12, 0, -16};
// The pool's box: its surface a hand below the floor, as the demo pool's.
inline constexpr float demo_looks_pool_position[3] = {10, -0.49f, -18};
inline constexpr float demo_looks_pool_half_size[3] = {1, 0.5f, 1};
inline constexpr const char* demo_looks_texture = "demo\\ground";
inline constexpr const char* demo_rust_texture = "demo\\wall";
inline constexpr u32 demo_crate_rust_ms = 500;
inline constexpr const char* demo_crate_rust_line = "demo: crate rust";
inline constexpr const char* demo_crate_back_line = "demo: crate texture back";
inline constexpr u32 demo_dusk_blend_ms = 1000;
inline constexpr float demo_water_rise = 0.5f;
inline constexpr u32 demo_water_rise_ms = 2000;
inline constexpr const char* demo_water_line = "demo: water risen";
inline constexpr const char* demo_achievement = "demo_border";
inline constexpr s32 demo_achievement_border = 3;
inline constexpr const char* demo_achievement_line = "demo: achievement completed";

// The crate's model files under `tree`.
bool write_demo_looks_crate(const std::filesystem::path& tree);
script_graph demo_looks_graph();
// The logic, its crate and its pool.
std::vector<entity_fields> demo_looks_entities();
// The index of the water move in the looks graph.
s16 demo_water_rise_block();

} // namespace vfx
