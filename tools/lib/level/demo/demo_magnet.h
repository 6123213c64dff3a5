#pragma once
// The demo level's magnet "demo_magnet" (an entity showing a crate, id
// demo_magnet_id) and its three cargo crates "demo_cargo_0" to
// "demo_cargo_2" (physics entities showing the demo crate, whose shell is
// the crate's one dynamic box), in the corner at demo_magnet_position,
// behind the place the pictures are taken from. At level start the
// magnet's graph pulls the first two crates, 4 m either side of it, toward
// itself with an attraction and pushes the third, beside it, up with a
// constant force; demo_magnet_check_ms later, and every such wait after
// while the first crate is still at rest, it checks that crate's speed and
// echoes demo_pulled_line once it moves. demo_cargo_push_ms after the
// start it deactivates the force (the crate flies on about a metre up and
// falls back), demo_magnet_end_ms after the start the attraction.
//
// Tools code: plain values in, records out; single-threaded.

#include <filesystem>

#include "level/entity_list_writer.h"
#include "level/script_writer.h"

namespace vfx {

inline constexpr const char* demo_cargo_model = "demo_cargo";
inline constexpr u16 demo_magnet_id = 270, demo_cargo_first_id = 271;
inline constexpr float demo_magnet_position[3] = {14, 0, -14};
// The pulled crates stand this far either side of the magnet along x; the
// pushed one this far toward +z.
inline constexpr float demo_cargo_offset = 4;
inline constexpr u32 demo_magnet_check_ms = 200, demo_cargo_push_ms = 500, demo_magnet_end_ms = 2500;
// Faster than this (m/s), the first crate counts as moving.
inline constexpr float demo_cargo_rest_speed = 0.1f;
inline constexpr const char* demo_pulled_line = "demo: pulled";
// The attraction's twelve numbers ("min_distance" ... "later_modif"):
// 200 N at 1.5 m falling to 150 N at 8 m, none nearer or farther, the same
// whenever it runs; the crates weigh 20 kg on a floor of friction 0.5.
inline constexpr float demo_magnet_pull[12] = {1.5f, 8, 0, 200, 150, 0, 0, 1000, 1, 1, 1, 1};
// The push: a constant 300 N up, half as much again as the crate's
// weight, at full strength wherever the camera is in the room.
inline constexpr float demo_cargo_push = 300, demo_cargo_push_reach = 1000;

// The cargo model's files under `tree`: its model, skeleton, mesh and
// physics model.
bool write_demo_cargo(const std::filesystem::path& tree);
script_graph demo_magnet_graph();
std::vector<entity_fields> demo_magnet_entities();

} // namespace vfx
