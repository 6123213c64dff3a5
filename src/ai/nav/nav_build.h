#pragma once
// Content-time side of the pathfinding kit: Recast turns a level's
// triangles into the kit's mesh block, and the preprocess blocks the graph
// file carries for each agent shape are written beside it. Used by the
// level tools (tools/lib/ai/nav_map_writer); the game only reads.

#include "core/types.h"

#include <vector>

namespace nav {

// A two-way link between two points of the ground (metres, world axes).
struct off_mesh_link {
    float from[3];
    float to[3];
    float radius;
};

struct build_input {
    std::vector<float> vertices; // x, y (up), z in metres
    std::vector<int> triangles;  // three vertex indices each, either winding
    std::vector<off_mesh_link> links;
    float cell_size = 0.1f;
    float cell_height = 0.05f;
    float walkable_height = 1.8f;
    float walkable_climb = 0.4f;
    float walkable_slope = 45.0f;
};

// Appends the mesh block (its length, version and Detour's tile data) to
// `out`; false (nothing appended) when Recast finds no ground.
bool build_mesh_block(const build_input& input, std::vector<u8>& out);
// Appends an empty preprocess block of the current version: the kit works
// out each shape's preprocess from the mesh when it loads the block.
void write_preprocess_block(std::vector<u8>& out);

} // namespace nav
