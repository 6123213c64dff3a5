#pragma once
// Writer of a level's render files, beside the level's own files:
//   "level"          chunk 2 the material map (u16 count; entries of shader,
//                    texture list and material texts, u16 sector, u8
//                    light-map flag, one spare byte), chunk 3 the static
//                    models (sub-chunks 0, 1, 2, ... each a render model
//                    file)
//   "level.pf"       the prefetch list: an optional layout line
//                    "*vertex offset,size,index offset,size", then one model
//                    name a line
//   "level.geom_pc"  chunk 9 the level vertices (32 bytes each), chunk 10
//                    the u16 indices
//   "level.decals"   a chunk of two u32, then a chunk of decal chunks, each
//                    a name chunk and a render model chunk
//
// Tools code: plain values in, bytes out; single-threaded.

#include <string>
#include <utility>
#include <vector>

#include "content_writers.h"
#include "model_writer.h"

namespace vfx {

struct level_material {
    std::string shader = "level\\default", texture = "demo\\floor", material = "concrete";
    u16 sector = 0xFFFF;
    u8 lightmap = 0;
};

bytes material_map_bytes(const std::vector<level_material>& materials);
// Chunk 3: the files under ids 0, 1, 2, ... (an empty file leaves its id out).
bytes static_models_bytes(const std::vector<bytes>& models);

struct level_geometry {
    std::vector<render_vertex> vertices;
    std::vector<u16> indices;
};

struct geometry_layout {
    u32 vertex_offset = 0, vertex_size = 0, index_offset = 0, index_size = 0;
};

// "level.geom_pc" and where its two ranges lie.
bytes geometry_bytes(const level_geometry& geometry, geometry_layout* layout = nullptr);
// "level.pf"; with a layout its first line.
std::string prefetch_text(const std::vector<std::string>& names, const geometry_layout* layout = nullptr);

struct decal {
    std::string name;
    bytes model;
};

bytes decals_bytes(const std::vector<decal>& decals);

// A floor of `size` metres square at height 0: 4 vertices, 2 triangles.
level_geometry floor_geometry(float size);

// The demo level's render data: the description's chunks 2 (one material)
// and 3 (the floor's piece as static model 0), and beside it the floor as
// "level.geom_pc", the crate in the prefetch list with the layout line, and
// one decal, written into the level folder `folder`.
std::vector<std::pair<u32, bytes>> demo_level_render_chunks();
bool write_demo_level_render(const std::filesystem::path& folder);
inline constexpr float demo_floor_size = 40.0f;

} // namespace vfx
