#pragma once
// The demo level's looks logic "demo_looks" (a script holder, id
// demo_looks_id) and what its graph changes at level start:
//
//   - the texture "demo\crate" shows "demo\wall" (the crates' rust look):
//     its "finish" echoes demo_crate_rust_line, and demo_crate_rust_ms
//     later a second block gives the crate texture its own surface back,
//     echoing demo_crate_back_line;
//   - the colour grading blends from the level's cube to the demo's dusk
//     cube (graphics/texture_writers.h) over demo_dusk_blend_ms;
//   - the demo pool rises by demo_water_rise over demo_water_rise_ms, its
//     "finish" echoing demo_water_line (demo_save starts the same block
//     again to save the game while the water moves);
//   - the achievement demo_achievement, whose goal is demo_achievement_border,
//     takes that many "add" signals: the last completes it, echoing
//     demo_achievement_line, and the platform service stores it in the
//     user data folder.
//
// Tools code: plain values in, records out; single-threaded.

#include "graphics/texture_writers.h"
#include "level/entity_list_writer.h"
#include "level/script_writer.h"

namespace vfx {

inline constexpr u16 demo_looks_id = 3120;
inline constexpr const char* demo_looks_name = "demo_looks";
inline constexpr const char* demo_crate_texture = "demo\\crate";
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

script_graph demo_looks_graph();
entity_fields demo_looks_entity();
// The index of the water move in the looks graph.
s16 demo_water_rise_block();

} // namespace vfx
