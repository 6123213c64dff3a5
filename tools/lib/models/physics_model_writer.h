#pragma once
// The physics-model file ".pbi33x", written byte by byte from its layout
// (not through the engine's records, so the two are held against each
// other), in either byte order: the prefix (byte-order byte, feature word
// 7135, six zero dwords), then the full form (header {0, 0, "PhysX_SDK"},
// fourteen counts, the items) or a single record. For tests, fuzz seeds
// and the demo content.

#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "physics/px/px_math.h"

namespace uskeleton {
class skeleton_value;
}

namespace vfx {

struct pm_shape {
    // The file's shape type: 0 plane, 1 sphere, 2 box, 3 capsule, 5 convex,
    // 6 triangle mesh (4, 7 and above: a header and the type only).
    u32 type = 2;
    px::vec3 position;
    u32 group = 0;
    u32 material = 0;
    float mass = 0;
    float density = 0;
    float skin_width = 0.01f;
    float radius = 0.5f;
    float half_height = 0.5f;
    px::vec3 half_extents{0.5f, 0.5f, 0.5f};
    // Position of the convex or triangle mesh in the collection.
    u32 mesh = 0;
    u32 mesh_flags = 0;
};

struct pm_actor {
    std::string name;
    px::vec3 position;
    bool body = true;
    float mass = 1;
    float density = 0;
    u32 body_flags = 0;
    std::vector<pm_shape> shapes;
    // The body's centre of mass in the actor's frame (its mass pose).
    px::vec3 mass_position;
};

struct pm_limit_plane {
    px::vec3 normal;
    float d = 0;
    px::vec3 point;
};

struct pm_joint {
    // 0 prismatic ... 9 six degrees of freedom (above 9: the header and
    // the type only).
    u32 kind = 9;
    u32 actor0 = 0xFFFFFFFF;
    u32 actor1 = 0xFFFFFFFF;
    px::vec3 anchor0, anchor1;
    u32 joint_flags = 0;
    // The revolute, spherical, distance and pulley flags.
    u32 kind_flags = 0;
    std::vector<pm_limit_plane> planes;
    // Six degrees of freedom: motions (0 locked, 1 limited, 2 free), the
    // swing and twist limits, the projection mode and D6 flags as written.
    u32 motion[6] = {0, 0, 0, 1, 1, 1};
    float swing_limit = 0.5f;
    float twist_low = -0.25f;
    float twist_high = 0.25f;
    u32 projection_mode = 0;
    u32 d6_flags = 0;
};

struct pm_material {
    u16 index = 0;
    float dynamic_friction = 0.5f;
    float static_friction = 0.6f;
    float restitution = 0.1f;
    bool spring = false;
};

// A convex or triangle mesh: points, 16-bit indices (three a triangle)
// and our cooked blob.
struct pm_mesh {
    std::vector<px::vec3> points;
    std::vector<u16> triangles;
    bytes cooked;
    // Points written as doubles (stride 24), as a triangle mesh may hold them.
    bool double_points = false;
};

struct pm_model {
    // The collection writer names models by position ("Model_%d").
    std::string name = "Model_0";
    std::vector<pm_material> materials;
    std::vector<pm_actor> actors;
    std::vector<pm_joint> joints;
};

// A scene record; its contents model ("<name>_contents"), what the game
// instantiates, holds an instance of each model named here (positions in
// the model list), at the model's own pose.
struct pm_scene {
    std::string name = "Scene_0";
    px::vec3 gravity{0, -9.81f, 0};
    std::vector<u32> instances;
};

struct physics_model {
    bool big_endian = false;
    // The feature word: 7135 unless a test asks for another.
    u32 features = 7135;
    std::vector<pm_mesh> convexes;
    std::vector<pm_mesh> triangle_meshes;
    // Template records.
    std::vector<pm_material> materials;
    std::vector<pm_actor> actors;
    std::vector<pm_joint> joints;
    std::vector<pm_model> models;
    std::vector<pm_scene> scenes;
};

// The full form, whatever the item count.
bytes physics_model_file(const physics_model& model);
// A single-record file of the one item the model holds (a template
// material, actor, joint, convex or triangle mesh, or a model); joints
// and shapes
// (an actor's first shape, as a template shape) follow the file header
// with their own.
bytes physics_model_single(const physics_model& model);

// A bone of the demo ragdoll's skeleton: its name, its parent's position
// in the list (the root names itself) and its model-space bind position,
// where its actor stands.
struct pm_bone {
    std::string name;
    u32 parent = 0;
    px::vec3 position;
};
std::vector<pm_bone> demo_ragdoll_bones();
// The skeleton of those bones, for the engine: names, ids, children, bind
// positions and matrices, the name index; its physics model the demo
// ragdoll's. False when a list cannot grow.
bool demo_ragdoll_skeleton(uskeleton::skeleton_value& out);

// The demo's models: a crate (one dynamic box actor, the single form) and
// a ragdoll (a convex mesh, and a model of two materials, 15 bone-named
// actors and 14 six-degrees-of-freedom joints, which the one scene's
// contents instance).
physics_model demo_crate_physics();
// One actor of `mass` with one box of half sizes `half` at `position`.
physics_model single_box_physics(float mass, const px::vec3& half, const px::vec3& position);
// The full form of one model, instanced by the one scene, whose one actor
// "<bone>_physical" of `mass` carries one box of half sizes `half` at
// `position`: the shell finds the actor's bone by its name, so the body
// weighs `mass` (a template actor names no bone, and the shell falls back
// to the render model's volume).
physics_model bone_box_physics(const std::string& bone, float mass, const px::vec3& half, const px::vec3& position);
physics_model demo_ragdoll_physics();
// The same ragdoll over any bones: an actor a bone at its position (the
// first a small hull, the others capsules), each joined to its parent's.
physics_model ragdoll_physics(const std::vector<pm_bone>& bones);
inline constexpr const char* demo_ragdoll_model = "demo_ragdoll";
// The demo's breakable statue: the ragdoll's actors without joints, which
// group into one element of 15 bones that breaks along the skeleton; their
// shapes stone blocks laid as a wall five rows high whose base lies at
// the model's origin.
physics_model demo_statue_physics();
inline constexpr const char* demo_statue_model = "demo_statue";

} // namespace vfx
