#pragma once
// Writer of a level's navigation map: the kit's mesh built by Recast from
// floor triangles, with a preprocess block for every agent shape slot, as
// the graph's ".bin" file reads it. Fixtures of the tests and the demo's
// navigation files.

#include "ai/ground/ground_records.h"
#include "ai/nav/nav_build.h"
#include "ai/nav/nav_kit.h"
#include "core/types.h"

#include <filesystem>
#include <vector>

namespace nav_map {

// The kit's memory from the C heap and its errors dropped, for tests and
// fuzz targets that run the kit without the engine.
struct heap_allocator final : nav::pe_allocator {
    void* redistr(void* pointer, size_t size, size_t alignment) override;
};
struct quiet_errors final : nav::pe_error_handler {
    int handle(const char*, const char*, const char* const*) override { return 0; }
};

// A flat rectangle of floor (two triangles) from (x0, z0) to (x1, z1) at
// height y, metres.
void add_floor(nav::build_input& input, float x0, float z0, float x1, float z1, float y = 0.0f);
// A 10 m square of floor about the origin.
nav::build_input square_room();
// A 10 m square of flat floor about the origin parted by a wall 0.4 m
// thick along x = 0 from z = -5 to z = 3; the two halves meet through the
// 2 m gap at z 3..5.
nav::build_input floor_with_wall();
// Two 4 m rooms, the second 2 m east of the first (x -4..0 and 2..6, z -2..2),
// joined by one off-mesh connection from (-0.5, 0, 0) to (2.5, 0, 0).
nav::build_input two_rooms();
// Ground sloping along x from height y0 at x0 to y1 at x1.
void add_ramp(nav::build_input& input, float x0, float z0, float x1, float z1, float y0, float y1);
// A floor (x -6..0 at height 0), a ramp up to 1.5 m (x 0..6) and a landing
// (x 6..10), all 6 m wide about z 0.
nav::build_input ramp_room();

// The kit's mesh block alone; empty when Recast finds no ground.
std::vector<u8> mesh_block(const nav::build_input& input);

// The mesh file: its tag, the mesh, `shape_slots` slots of preprocess and
// `obstacle_blocks` blocks of obstacle preprocess. Empty when Recast finds
// no ground.
std::vector<u8> mesh_file(const nav::build_input& input, u32 shape_slots, u32 obstacle_blocks = 0);

// The obstacles and connections files as construct_obstacles and
// construct_connections write them (their first, machine-order copy).
std::vector<u8> obstacles_file(const std::vector<uai::named_shape>& shapes, const std::vector<uai::obstacle>& names);
std::vector<u8> connections_file(const std::vector<uai::connection>& records);
// A fixed obstacle: a box of half sizes (hx, hz) metres about (x, z).
uai::named_shape box_obstacle(const char* name, float x, float z, float hx, float hz, u8 id);
uai::obstacle obstacle_name(const char* name);

// The demo level's navigation map: the hall's floor (40 m square about the
// origin) and the side room's (x 20..32, z -6..6), parted at the wall x = 20
// and joined by one connection through its door; a crate obstacle at the
// row of crates; a slot for each of the demo's two inner shape types.
nav::build_input demo_hall();
inline constexpr u32 demo_shape_slots = 2;
// Where tools/demo_ai stands its guard (a body given the brain's navigation
// base, of shape type 0), the crate it places as a scripted box obstacle
// (half sizes x, y, z) between the guard and the door, and the hall's side
// of the door (x, y, z metres).
inline constexpr float demo_guard_position[3] = {12, 0, 0};
inline constexpr float demo_scripted_crate[3] = {16, 0, 0};
inline constexpr float demo_scripted_crate_half[3] = {0.5f, 0.5f, 1.5f};
inline constexpr float demo_door_point[3] = {19, 0, 0};
// The obstacle id of the door's connection ("door", no shape of its own).
inline constexpr s32 demo_door_obstacle = 1;
// The middle of the hall's fixed crate obstacle ("crate", 1 m square).
inline constexpr float demo_crate_obstacle[3] = {-3, 0, 8};
// Writes "nav_map.bin", "nav_map.obstacles.pc" and "nav_map.connections.pc"
// into the level folder.
bool write_demo_nav_map(const std::filesystem::path& folder);
// The cell of the demo hall's mesh under a point (x, y, z metres, within
// 0.2 m across and 1 m up or down), as the level's navigation graph finds
// it; -1 off the mesh. Starts the kit for the question when none runs.
s32 demo_cell_at(const float (&at)[3]);

// One input of the navigation map fuzz target: the mesh file's and the
// obstacles file's lengths (u32 each), then the three files in order.
std::vector<u8> fuzz_input(const std::vector<u8>& mesh, const std::vector<u8>& obstacles,
                           const std::vector<u8>& connections);
// Its seeds: a whole two-room map, an obstacles file of version 4, counts
// past the data, 70,000 records, a mesh tag off by one, a truncated kit
// block.
std::vector<std::vector<u8>> fuzz_seeds();

// The tag that opens a mesh file, and the ones before preprocess blocks.
u32 mesh_file_tag();
u32 mesh_preprocess_tag();
u32 os_preprocess_tag();

} // namespace nav_map
