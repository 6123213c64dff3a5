#pragma once
// Writers of the physics formats: the cooked mesh blobs of the physics
// layer (px.h) and the collision-mesh file ".nxcform33x"
// (physics/forms/cnx_mesh.h), in either byte order, for tests, fuzz seeds and
// the demo content.

#include <string>
#include <vector>

#include "models/character_scene.h"
#include "formats/content_writers.h"
#include "physics/px/px_math.h"

namespace vfx {

// Values in a file's byte order (big-endian when `big`).
struct ordered_writer {
    bytes& out;
    bool big;

    void u8v(u8 v) { out.push_back(v); }
    void u16v(u16 v);
    void u32v(u32 v);
    // The collection stream's prefix: the byte-order byte (1 little,
    // 0 big) and the SDK word 7135.
    void stream_prefix();
    // A dword length, then the text without a terminator.
    void name(const std::string& text);
};

// "VCTM" blob; `narrow` stores 16-bit indices.
bytes cooked_triangle_mesh(const std::vector<px::vec3>& vertices, const std::vector<u32>& indices, bool narrow);
// "VCCM" blob.
bytes cooked_convex_mesh(const std::vector<px::vec3>& points);
// A closed box of 12 triangles about `center`.
bytes cooked_box(const px::vec3& center, const px::vec3& half, bool narrow = false);
// A flat grid of `cells` x `cells` squares (2 triangles each) at height 0,
// `size` metres wide, centred on the origin.
bytes cooked_grid(u32 cells, float size);

struct collision_mesh_record {
    // An index into the engine material factory's id table, or names.
    bool by_index = false;
    u16 material_index = 0;
    std::string shader, textures, material;
    u16 key = 0xFFFF;
    u16 group = 0;
    bool raycast = true;
    bytes cooked;
};

struct collision_mesh_file {
    u32 version = 11;
    bool big_endian = false;
    // The level file's thresholds (8, 9, 10) instead of a model's (5, 6, 7).
    bool level = false;
    u32 reserved = 0;
    std::vector<collision_mesh_record> meshes;
};

// The file: the byte-order mark, the SDK word 7135, version, reserved
// word, mesh count and records, the optional fields as the version asks.
bytes nxcform_file(const collision_mesh_file& file);

// A soft-model file (".sftmdl331", physics/cloth/cloth_model.h) of any version
// in either byte order; the counts are the lists' sizes unless set.
struct soft_vertex {
    float position[3] = {0, 0, 0};
    float w = 0;
    float normal[3] = {0, 1, 0};
    s16 u = 0, v = 0;
};

struct soft_model_file {
    u32 version = 5;
    bool big_endian = false;
    u32 second = 0;
    s32 flags[3] = {1, 0, 1};
    float params[6] = {1, 0.5f, 0.25f, 2, 0.1f, 3};
    std::vector<u16> indices;
    std::vector<soft_vertex> vertices;
    u32 index_count = ~0u;
    u32 vertex_count = ~0u;
    u32 third_count = 0;
};

bytes soft_model_bytes(const soft_model_file& file);
// A hanging sheet of `columns` x `rows` squares (2 triangles each), `size`
// metres wide and high, its top edge at `top`, in the x-y plane.
soft_model_file soft_sheet(u32 columns, u32 rows, float size, float top);
// The demo's cloth: "content\meshes\demo\cloth.sftmdl331".
inline constexpr const char* demo_cloth_model = "demo\\cloth";

// The static pieces of a character scene (character_scene.h) as a level's
// collision meshes, one record a box or mesh; its bodies are left out.
collision_mesh_file character_scene_collision(const character_scene& scene);

// The demo's files: the level's floor and walls (two materials), with a
// course of a 0.4 m step, a 40-degree ramp and a wall by the hall's -x
// wall, a raised platform and a 0.2 m step, and a crate prop's mesh.
collision_mesh_file demo_level_collision();
// How far along x the course's pieces lie from their lanes in the
// character scene (character_scene.h): the step at x -16..-12, z -4..-2
// (0.4 m high), the ramp rising along +x from x -16 to -13 over z -1..1
// (2.52 m at its top) and the wall at x -14.2..-13.8, z 2..4; away from
// the player's start and its walks. The level draws each (level_writer.h:
// demo_course_entities).
inline constexpr float demo_course_shift = -18;
inline constexpr float demo_course_step[2][3] = {{-16, 0, -4}, {-12, 0.4f, -2}};
inline constexpr float demo_course_ramp[2][3] = {{-16, 0, -1}, {-13, 2.5172f, 1}};
inline constexpr float demo_course_wall[2][3] = {{-14.2f, 0, 2}, {-13.8f, 4, 4}};
collision_mesh_file demo_crate_collision();
// The crate prop: its render model and its collision meshes lie in the
// "demo" folder of the content's meshes.
inline constexpr const char* demo_crate_model = "demo\\crate";
// Where the demo level places its crate prop, and its scale.
inline constexpr float demo_prop_position[3] = {16, 0, 16};
inline constexpr float demo_prop_scale = 2;
// The raised platform of the demo level: its centre and half extents.
inline constexpr float demo_platform_centre[3] = {12, 0.5f, -12};
inline constexpr float demo_platform_half[3] = {2, 0.5f, 2};
// The low shelf of the demo level, in the hall's far corner: a slab whose
// underside stands between the player's crouching and standing heights,
// so that a player crouched under it cannot stand up. Where the crate
// prop that draws it stands (its box is a metre on each side, its base at
// its origin) and its scale; the level's collision has the slab.
inline constexpr float demo_low_shelf_position[3] = {-16, 1.45f, -16};
inline constexpr float demo_low_shelf_scale[3] = {3, 0.3f, 3};
// The 0.2 m step of the demo level that the procedural body
// (level_writer.h: demo_proc_body_position) stands across: its left foot
// on it, its right on the floor. Its centre and half extents.
inline constexpr float demo_step_centre[3] = {6.55f, 0.1f, 6};
inline constexpr float demo_step_half[3] = {0.5f, 0.1f, 1};

} // namespace vfx
