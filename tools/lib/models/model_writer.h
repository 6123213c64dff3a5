#pragma once
// Writer of the animation side of model files ("content\meshes\<name>.model",
// a chunk file): the header chunk 1 (version, kind), the skeleton name
// (20) or an embedded skeleton archive (24), level-of-detail mesh names
// (16), the default hit preset and the three per-bone material tables
// (18), physics model names (25), the default voice (31) and motion
// substitutions (34), in any version from 6 to 9 (the version-7 material
// table carries four extra bytes per entry; sets come with version 9).
// Chunks can be left out to write the damaged files a loader must refuse.
//
// Also hit-factor presets: the tagged archive a skeleton's preset is read
// from, and the name of its "content\config.bin" entry.
//
// Tools code: plain values in, bytes out; single-threaded.

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/content_writers.h"
#include "core/types.h"

namespace vfx {

struct pm_bone;
struct skeleton_file;

struct material_entry {
    u16 key = 0;
    std::string name;
};

struct material_set {
    std::string name;
    std::vector<material_entry> entries;
};

struct material_table {
    std::vector<material_entry> entries;
    std::vector<material_set> sets;  // written from version 9
};

struct model_file {
    u8 version = 9;
    u8 kind = 2;
    std::optional<std::string> skeleton_name;  // chunk 20
    bytes embedded_skeleton;                   // chunk 24 when not empty
    std::optional<std::vector<std::string>> lod_meshes;
    std::string hit_preset;  // from version 8
    material_table materials, melee_collections, step_collections;
    bool write_tables = true;  // chunk 18
    std::vector<std::string> physics_models;
    bool write_physics = true;  // chunk 25
    std::optional<std::string> voice;
    std::vector<std::pair<std::string, std::string>> substitutions;  // chunk 34 when not empty
    // The render side's chunk 15: per level (full detail first) the whole
    // mesh files nested as chunks 0, 1, 2, ...; written when not empty.
    std::vector<std::vector<bytes>> nested_meshes;
};

bytes model_bytes(const model_file& file);

// The body of chunk 18 alone (for tests that break one table).
bytes model_tables_bytes(const model_file& file);

struct hit_factor {
    std::string bone;
    float factor = 1;
};

// A preset archive ("skeleton_ref", "factors") in layout `options`.
bytes hit_preset_bytes(const std::string& skeleton_ref, const std::vector<hit_factor>& factors, u8 options = 0);
// The "content\config.bin" chunk id of preset `name`.
u32 hit_preset_chunk_id(const std::string& name);

// The demo model "demo_body" on the demo skeleton, with the preset "demo".
model_file demo_body_model();
std::vector<hit_factor> demo_hit_preset();

// ---- the render side of model files ----
// A render model (".model"/".mesh"): the 64-byte header (1), the material
// (2), the static vertices (3) and indices (4), or a piece of the level
// geometry (21), and presets (32) in the layout of their version (a second
// name from 12, items from 16, a third name from 21, flags from 23).

// The static and level vertex formats: the position, then the normal,
// tangent and binormal (each four bytes: z, y, x of 0..255 for -1..1 and
// one unused), then the texture coordinates (static: two floats; level:
// four integers, u and v in units of 1/2048 and the light map's pair).
struct render_vertex {
    float x = 0, y = 0, z = 0;
    u8 rest[20] = {};
};
static_assert(sizeof(render_vertex) == 32);

// A unit direction in the four bytes of the vertex formats.
void pack_direction(const float (&direction)[3], u8* out);
// The direction those bytes hold.
std::array<float, 3> unpack_direction(const u8* packed);
// `v` turned by `roll` radians about z (x toward y).
std::array<float, 3> rolled_about_z(const std::array<float, 3>& v, float roll);
// The surface's frame of a vertex: its normal, the direction in which u
// grows (tangent) and the one in which v grows (binormal).
void set_frame(render_vertex& v, const float (&normal)[3], const float (&tangent)[3], const float (&binormal)[3]);
void set_static_texcoord(render_vertex& v, float u, float t);
// Clamped to the integers' range (+-16).
void set_level_texcoord(render_vertex& v, float u, float t);

struct render_preset {
    std::string name, second, third;
    u32 flags = 0;  // bit 0: a modificator
    struct item {
        std::string material, texture, shader;
    };
    std::vector<item> items;
};

// A skinned vertex (vertex format 1): position in metres (stored in units
// of 12/32768), up to four (skin bone, weight) influences by decreasing
// weight, texture coordinates.
struct skin_vertex {
    float position[3] = {};
    u8 bones[4] = {};    // skin bone indices (stored as three times the index)
    u8 weights[4] = {};  // 0 ends the list
    float u = 0, v = 0;
    u8 normal[4] = {255, 128, 128, 0};  // bytes z, y, x (each byte/255 x 2 - 1), unused
    u8 tangent[4] = {128, 128, 128, 0};   // the way u grows, packed as the normal
    u8 binormal[4] = {128, 128, 128, 0};  // the way v grows
};

// One bone of a skin: its skeleton bone and the oriented box around it (a
// rotation, the centre and the half-extents, in the bone's space).
struct skin_bone {
    u8 bone = 0;
    float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float centre[3] = {};
    float half[3] = {0.1f, 0.1f, 0.1f};
};

struct level_piece {
    u32 format = 3, first_vertex = 0, vertex_count = 0, first_index = 0, index_count = 0;
};

struct render_model_file {
    u8 version = 23;
    u8 kind = 0;
    u16 material_index = 0xFFFF;
    float box_min[3] = {-1, -1, -1}, box_max[3] = {1, 1, 1};
    float sphere[4] = {0, 0, 0, 1.7320508f};
    u32 header_size = 64;  // a larger size writes a header the renderer skips
    bool write_material = true;
    // A shader with "/instanced=1" ("deffer_model/instanced=1") draws its
    // copies instanced.
    std::string texture = "demo\\crate", shader = "models\\default", game_material = "wood";
    std::string material_key;  // kinds 0 and 5
    u16 material_flags = 0;    // kind 0; 8: no mesh
    u32 vertex_format = 3;
    std::vector<render_vertex> vertices;
    std::vector<u16> indices;
    bool write_geometry = true;
    std::optional<level_piece> piece;
    std::optional<std::vector<render_preset>> presets;
    float scale_reduction = 0;  // header offset 48
    // Kind 5: chunk 5 (bones, boxes, skinned vertices) and chunk 4 in the
    // layout of the version (below 17 a u32 index count; from 17 the
    // triangle and extra triangle counts, the extra triangles last).
    std::vector<skin_bone> skin_bones;
    std::vector<skin_vertex> skin_vertices;
    u16 extra_triangles = 0;
    // Hierarchies: chunk 9's nested child files, chunk 10's static model
    // indices, the LOD files of chunks 11 and 12.
    std::vector<bytes> children;
    std::optional<std::vector<u32>> references;
    std::optional<bytes> lod1, lod2;
    // Mesh files of skeleton models: chunk 13, the skeleton data's id.
    std::optional<u32> skeleton_id;
};

bytes render_model_bytes(const render_model_file& file);
// Sets the file's sphere to the one through the corners of its box. The
// renderer culls a model without a transform (level geometry) by the
// header's sphere as it stands, so a file whose box was set must carry its
// sphere too.
void fit_sphere_to_box(render_model_file& file);
// The body of chunk 32 alone.
bytes render_presets_bytes(const std::vector<render_preset>& presets, u8 version);
// A box of 8 vertices and 12 triangles, `size` on each side, centred on 0.
render_model_file box_model(float size);
// The same box with a frame and texture coordinates of its own on each
// face: 24 vertices, each face's texture spread over it from 0 to 1, its
// tangent and binormal along the face's edges.
render_model_file faced_box_model(float size);
// The demo's crate, "content\meshes\demo\crate.model": a faced box of 1 m
// standing on its origin (y from 0 to 1), as demo_crate_collision and
// demo_crate_physics do.
// Its one preset is the modificator "rust".
render_model_file demo_crate_render_model();
// The demo's cloth, "content\meshes\demo\cloth.model": a soft-body model
// (kind 8, header and material only) whose cloth shells take their sheet
// from "content\meshes\demo\cloth.sftmdl331".
render_model_file demo_cloth_render_model();
// The demo's lightning stroke, "content\meshes\demo\stroke.model": a
// hierarchy (kind 1) whose one child is the bolt, a thin static mesh with
// the shader "effects\lightning", one unit long from its top at the origin
// down -y.
render_model_file demo_stroke_render_model();
// The demo cartridge's tracer, "content\meshes\demo\tracer.model": a
// thin bright rod one unit long on +z ending at the origin (the bullet
// draws it scaled along its flight, its head at the bullet); and its
// trail, "content\meshes\demo\trail.model", the same rod from the
// origin forward, stretched over the distance flown.
render_model_file demo_tracer_render_model();
render_model_file demo_trail_render_model();

// A skin (kind 5) of a box `size` on each side around `centre`: four
// vertices a face with the face's normal, tangent and coordinates (24), the
// 8 corners split between `bones` (the vertices on corner c, bit 0 for +x,
// 1 for +y, 2 for +z, follow bones[c % n] alone), each bone's box the
// whole box; index layout of `version`. Its material is the
// skinned "deffer_%s" ("deffer_xmodel", or "deffer_imodel" for one bone)
// with the texture "demo\ragdoll".
render_model_file skin_box_model(const std::vector<u8>& bones, float size, const float (&centre)[3], u8 version = 17);
// skin_box_model of the one bone `bone` stretched to `half` (per axis)
// around `centre`.
render_model_file stretched_skin_box(u8 bone, const float (&centre)[3], const float (&half)[3]);
// The skin's box and its first bone's box fitted round its vertices (a
// skin of one bone whose vertices were placed after it was made).
void fit_skin_box(render_model_file& skin);
// A mesh file: a hierarchy (kind 1) of the given skins for skeleton data
// `skeleton_id`.
render_model_file skin_mesh_file(const std::vector<render_model_file>& skins, u32 skeleton_id);

// The skeleton of physics bones (physics_model_writer.h), each bone's
// offset from its parent's position, with skeleton data id `crc`.
skeleton_file skeleton_of_bones(const std::vector<pm_bone>& bones, u32 crc);
// The bind positions of a skeleton's bones in model space.
std::vector<std::array<float, 3>> bind_positions(const skeleton_file& file);
// Skins whose bone boxes were given in model space, moved into their
// bones' space (the bind positions `at` off).
void boxes_in_bone_space(const std::vector<render_model_file*>& skins, const std::vector<std::array<float, 3>>& at);

// The demo's skeletal model "demo_ragdoll" on the demo skeleton: a
// three-bone skin (pelvis, spine, head) and a one-bone part (the head),
// with two lower levels of detail (a three-bone skin of 8 vertices, then
// one of 4); its mesh files "content\meshes\demo_ragdoll_lod<l>.mesh".
model_file demo_ragdoll_skeletal_model();
std::vector<std::pair<std::string, bytes>> demo_ragdoll_meshes();
// The mesh files "content\meshes\demo_body_lod<l>.mesh" of the demo body
// (demo_body_model): a torso skin on pelvis, spine and head and a legs skin
// on the thighs and calves; the lower levels one skin each.
std::vector<std::pair<std::string, bytes>> demo_body_meshes();
// The mesh file of the demo's procedural body (skeleton_writer.h:
// proc_body_demo_files): one skin on its root, legs and tail.
bytes proc_body_mesh();
// The demo's breakable statue "demo_statue": the ragdoll's skeleton and
// meshes, its physics model the statue's (physics_model_writer.h), every
// bone of the game material demo_statue_material.
inline constexpr const char* demo_statue_material = "stone";
model_file demo_statue_skeletal_model();

} // namespace vfx
