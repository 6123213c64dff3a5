#pragma once
// Writer of a level's navigation map: the kit's mesh built by Recast from
// floor triangles, with a preprocess block for every agent shape slot, as
// the graph's ".bin" file reads it. Fixtures of the tests and the demo's
// navigation files.

#include "ai/nav/nav_build.h"
#include "core/types.h"

#include <vector>

namespace nav_map {

// A flat rectangle of floor (two triangles) from (x0, z0) to (x1, z1) at
// height y, metres.
void add_floor(nav::build_input& input, float x0, float z0, float x1, float z1, float y = 0.0f);
// A 10 m square of floor about the origin.
nav::build_input square_room();
// Two 4 m rooms, the second 2 m east of the first (x -4..0 and 2..6, z -2..2),
// joined by one off-mesh connection from (-0.5, 0, 0) to (2.5, 0, 0).
nav::build_input two_rooms();

// The kit's mesh block alone; empty when Recast finds no ground.
std::vector<u8> mesh_block(const nav::build_input& input);

// The mesh file: its tag, the mesh, `shape_slots` slots of preprocess and
// `obstacle_blocks` blocks of obstacle preprocess. Empty when Recast finds
// no ground.
std::vector<u8> mesh_file(const nav::build_input& input, u32 shape_slots, u32 obstacle_blocks = 0);

// The tag that opens a mesh file, and the ones before preprocess blocks.
u32 mesh_file_tag();
u32 mesh_preprocess_tag();
u32 os_preprocess_tag();

} // namespace nav_map
