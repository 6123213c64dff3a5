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
//   "level"          chunk 8 the sectors: sub-chunk i holds chunk 2, the
//                    u32 index of sector i's static model
//   "level.portals"  chunk 0xFFFF the u32 format version, one chunk per
//                    portal (0: points; 1: points, u32 flag; 2: u32 count,
//                    points, name, u32 flag), chunk 0xFFFC the sound block
//
// Tools code: plain values in, bytes out; single-threaded.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "formats/content_writers.h"
#include "models/model_writer.h"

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

// Chunk 8: one sub-chunk per sector with its model index.
bytes sectors_bytes(const std::vector<u32>& model_indices);

struct portal_record {
    std::vector<std::array<float, 3>> points;
    std::string name;
    u32 flag = 0;
};

// One portal chunk's data in `version`.
bytes portal_chunk_bytes(u32 version, const portal_record& portal);
// The sound-occlusion block: `version`, the level's stamp, `sectors` x
// `sectors` pair entries, one sound portal per portal, no path records.
bytes sound_occlusion_bytes(u32 stamp, u32 sectors, const std::vector<portal_record>& portals, u32 version = 5);
// "level.portals": the version chunk (when `with_version`), the portals as
// chunks 0, 1, 2, ..., then the sound block when one is given.
bytes portals_bytes(u32 version, const std::vector<portal_record>& portals, const bytes& occlusion = {},
                    bool with_version = true);

// Two rooms side by side, joined by a door: room 0 spans x -12..0, room 1
// x 0..10, both y 0..4 and z -5..5; the door in the wall x = 0 spans y
// 0..2.5 and z -1..1, its normal along +x (room 1 in front). Each room is
// one static model (a floor quad) whose box is the room's.
inline constexpr float room_door_half_width = 1.0f, room_door_height = 2.5f;
struct two_rooms {
    std::vector<std::pair<u32, bytes>> level_chunks; // 2, 3, 8
    bytes geometry;                                   // "level.geom_pc"
    portal_record door;
};
two_rooms two_room_level();

// A floor of `size` metres square at height 0: 4 vertices, 2 triangles.
level_geometry floor_geometry(float size);

// The demo level's render data: two sectors joined by a door. Sector 0 is
// the hall, a floor of demo_floor_size metres square at height 0 (static
// model 0) within walls demo_wall_height high ("demo\wall", static model
// 2); sector 1 the side room behind the hall's +x wall, x 20..32 and
// z -6..6 (static model 1, "demo\floor_b", its walls static model 3); the
// door in the wall x = 20 spans y 0..2.5 and z -1..1, its normal along +x
// (the side room in front). Each sector draws a hierarchy of its floor and
// walls (static models 4 and 5). A piece's indices count from its first
// vertex. The description's chunks 2 (the four materials), 3 (the pieces
// and hierarchies) and 8 (the sectors); beside it the geometry as "level.geom_pc",
// the crate in the prefetch list with the layout line, one decal and
// "level.portals" with the sound block (stamp demo_occlusion_stamp),
// written into the level folder `folder`.
std::vector<std::pair<u32, bytes>> demo_level_render_chunks();
level_geometry demo_level_geometry();
portal_record demo_level_door();
bool write_demo_level_render(const std::filesystem::path& folder);
inline constexpr u32 demo_occlusion_stamp = 1;
inline constexpr float demo_side_room_x[2] = {20, 32}, demo_side_room_half_z = 6;
inline constexpr float demo_floor_size = 40.0f;
// The demo level's walls, as high as its collision's.
inline constexpr float demo_wall_height = 4.0f;
// The floors' texture repeats every so many metres (up, u along +x, v
// along -z).
inline constexpr float floor_texture_metres = 4.0f;

} // namespace vfx
