/*
 * Turns the plain pm_ records into the bytes of a physics-model file and builds the demo crate,
 * ragdoll and statue from such records. Both entry points write the prefix through one pm_writer,
 * which appends to the output in the byte order the model asks for; the full form adds a header,
 * the counts and the items, the single form one record. Nothing is patched afterwards, so each
 * size and count goes out ahead of its data and has to be worked out from the records first.
 * Records refer to each other by position in their lists, and these positions are written
 * unchecked. The builders lean on one another: the statue is the ragdoll rearranged, and the
 * ragdoll's actors and its skeleton come from the same bone list.
 */
#include "models/physics_model_writer.h"

#include <algorithm>
#include <cstring>

#include "animation/skeleton/skeleton_value.h"

#include "models/physics_writers.h"

namespace vfx {
namespace {

// Values in the file's byte order; names and byte blocks as they are.
struct pm_writer : ordered_writer {
    void byte(u8 v) { u8v(v); }
    void word(u16 v) { u16v(v); }
    void dword(u32 v) { u32v(v); }
    // The float's bits go through dword, so the file's byte order applies to floats exactly as it
    // does to integers.
    void f32(float v)
    {
        u32 bits;
        std::memcpy(&bits, &v, 4);
        dword(bits);
    }
    void vec(const px::vec3& v)
    {
        f32(v.x);
        f32(v.y);
        f32(v.z);
    }
    // A pose without rotation: the three axes, then the position.
    void pose(const px::vec3& p)
    {
        vec({1, 0, 0});
        vec({0, 1, 0});
        vec({0, 0, 1});
        vec(p);
    }
    // A fixed-width field: a longer string is cut at `size`, a shorter one padded with zeros, so
    // "null" in 256 bytes is 4 letters and 252 zeros. A string that fills the field leaves no
    // terminating zero.
    void text(const std::string& s, size_t size)
    {
        const size_t n = std::min(s.size(), size);
        out.insert(out.end(), s.begin(), s.begin() + long(n));
        out.insert(out.end(), size - n, 0);
    }
    // Takes 69 bytes: the kind, the size and 64 bytes of name. Actors, shapes, models and scenes
    // pass a size of 0; meshes, materials, joints and instances pass a computed or fixed one.
    void header(u32 kind, u32 size, const std::string& name)
    {
        byte(u8(kind));
        dword(size);
        text(name, 64);
    }
    void raw(const bytes& b) { out.insert(out.end(), b.begin(), b.end()); }
};

// The header (its size word: the blocks plus `fixed`), the fields before
// the flags, then flags 2 (16-bit indices), points, triangles and the
// cooked blob.
void write_mesh(pm_writer& w, const pm_mesh& m, u32 kind, u32 fixed, const std::string& name)
{
    // The index list must hold a multiple of three: the count is rounded down to whole triangles,
    // while the loop below writes every index, so a leftover one would shift all that follows.
    const u32 points = u32(m.points.size()), triangles = u32(m.triangles.size() / 3);
    const u32 stride = m.double_points ? 24 : 12;
    // For the ragdoll's hull, 4 points of 12 bytes and 4 triangles of 6 give 48 + 24, to which the
    // cooked blob and `fixed` are added.
    w.header(kind, u32(m.cooked.size()) + points * stride + triangles * 6 + fixed, name);
    if (kind == 8) {
        w.byte(0);
        w.dword(255);
        w.f32(0);
        w.f32(0.001f);
    }
    w.dword(2);
    w.dword(points);
    w.dword(stride);
    for (const px::vec3& p : m.points) {
        if (!m.double_points) {
            w.vec(p);
            continue;
        }
        // Each double goes out as two dwords, the low half first in either byte order; only the
        // bytes within a half follow the file's order. 1.0 becomes 0x00000000, then 0x3FF00000.
        for (const double v : {double(p.x), double(p.y), double(p.z)}) {
            u64 bits;
            std::memcpy(&bits, &v, 8);
            w.dword(u32(bits));
            w.dword(u32(bits >> 32));
        }
    }
    w.dword(triangles);
    w.dword(6);
    for (u16 index : m.triangles)
        w.word(index);
    w.dword(u32(m.cooked.size()));
    w.raw(m.cooked);
}

void write_convex(pm_writer& w, const pm_mesh& c, const std::string& name)
{
    // The 24 fixed bytes are the six dwords write_mesh puts around the arrays: flags, point count,
    // stride, triangle count, triangle stride and blob size.
    write_mesh(w, c, 9, 24, name);
}

// With an empty pmap.
void write_triangle_mesh(pm_writer& w, const pm_mesh& m, const std::string& name)
{
    write_mesh(w, m, 8, 48, name);
    w.dword(0);
}

void write_material(pm_writer& w, const pm_material& m, const std::string& name)
{
    // The 12 bytes between the two sizes are the three floats that follow the last byte when it is
    // 1.
    w.header(5, m.spring ? 57 : 45, name);
    w.word(m.index);
    w.f32(m.dynamic_friction);
    w.f32(m.static_friction);
    w.f32(m.restitution);
    w.f32(0);
    w.f32(0);
    w.dword(0);
    w.dword(0);
    w.vec({1, 0, 0});
    w.dword(0);
    w.byte(m.spring ? 1 : 0);
    if (m.spring) {
        w.f32(100);
        w.f32(10);
        w.f32(0);
    }
}

void write_shape(pm_writer& w, const pm_shape& s, const std::string& name)
{
    w.header(7, 0, name);
    w.dword(s.type);
    // These types end after the type word, so of the larger types only 5 and 6 reach the default
    // case of the switch below.
    if (s.type == 0 || s.type == 4 || s.type > 6)
        return;
    w.pose(s.position);
    w.dword(s.group);
    w.dword(s.material);
    w.f32(s.mass);
    w.f32(s.density);
    w.f32(s.skin_width);
    w.dword(0);
    w.dword(0xFFFFFFFF);
    w.text("null", 256);
    switch (s.type) {
    case 1: w.f32(s.radius); break;
    case 2: w.vec(s.half_extents); break;
    case 3:
        w.f32(s.radius);
        // The file holds the whole height where the record holds half: the ragdoll's 0.1 is
        // written as 0.2.
        w.f32(s.half_height * 2);
        w.dword(0);
        break;
    default:
        w.dword(s.mesh);
        w.dword(s.mesh_flags);
        break;
    }
}

void write_actor(pm_writer& w, const pm_actor& a, const std::string& header_name)
{
    w.header(3, 0, header_name);
    w.pose(a.position);
    // This byte tells whether the body block follows. Without a body, the density comes directly
    // after it.
    w.byte(a.body ? 1 : 0);
    if (a.body) {
        w.pose(a.mass_position);
        w.vec({});
        w.f32(a.mass);
        w.vec({});
        w.vec({});
        for (float v : {0.4f, 0.05f, 0.05f, 7.0f, 0.0f})
            w.f32(v);
        w.dword(a.body_flags);
        w.f32(0);
        w.f32(0);
        w.dword(1);
    }
    w.f32(a.density);
    w.dword(0);
    w.dword(0);
    w.dword(0);
    // A name under ten characters is written as "null", though the header keeps whatever name it
    // was given. The suffix "_physical" alone has nine, so any bone name of at least one letter
    // passes.
    w.text(a.name.size() >= 10 ? a.name : "null", 256);
    w.dword(u32(a.shapes.size()));
    for (size_t i = 0; i < a.shapes.size(); ++i)
        write_shape(w, a.shapes[i], "Shape_" + std::to_string(i));
}

void write_soft_limit(pm_writer& w, float value)
{
    w.f32(value);
    w.f32(0);
    w.f32(0);
    w.f32(0);
}

// The part of kind 9 alone. One swing limit serves both swing entries, while the twist has
// separate low and high ones; each limit is its value and three zeros, 16 bytes.
void write_d6(pm_writer& w, const pm_joint& j)
{
    for (u32 m : j.motion)
        w.dword(m);
    write_soft_limit(w, 0);
    write_soft_limit(w, j.swing_limit);
    write_soft_limit(w, j.swing_limit);
    write_soft_limit(w, j.twist_low);
    write_soft_limit(w, j.twist_high);
    for (u32 i = 0; i < 6; ++i) {
        w.dword(0);
        for (u32 k = 0; k < 3; ++k)
            w.f32(0);
    }
    w.vec({});
    for (float v : {0.0f, 0.0f, 0.0f, 1.0f})
        w.f32(v);
    w.vec({});
    w.vec({});
    w.dword(j.projection_mode);
    for (u32 k = 0; k < 3; ++k)
        w.f32(0);
    w.dword(j.d6_flags);
}

// The revolute, spherical, distance and pulley parts: 0 everywhere but the
// flags, which come after `before` values; `bools` lists the positions of
// one-byte values, `vectors` the count of trailing vectors.
void write_plain(pm_writer& w, u32 before, u32 after, u32 flags, std::initializer_list<u32> bools, u32 vectors)
{
    // Positions count the flags word too, which sits at `before`; hence the second run starts at
    // before + 1. For kind 7, `before` is 3 and the flags are at 3, so the one-byte value at 4 is
    // the first one after the flags.
    auto values = [&](u32 from, u32 count) {
        for (u32 i = from; i < from + count; ++i) {
            bool is_bool = false;
            for (u32 b : bools)
                is_bool |= b == i;
            if (is_bool)
                w.byte(0);
            else
                w.dword(0);
        }
    };
    values(0, before);
    w.dword(flags);
    values(before + 1, after);
    for (u32 i = 0; i < vectors; ++i)
        w.vec({});
}

void write_joint(pm_writer& w, const pm_joint& j, const std::string& name)
{
    // A plane takes 28 bytes (normal, distance, point). The 369 are the fields common to all
    // kinds, from the kind word to the zero byte before the planes; the part that depends on the
    // kind is not counted.
    w.header(4, u32(j.planes.size()) * 28 + 369, name);
    w.dword(j.kind);
    if (j.kind > 9)
        return;
    w.dword(j.actor0);
    w.dword(j.actor1);
    // Each actor's frame is two axes and the anchor, 36 bytes. The axes are the same for both
    // actors, so only the anchors tell the frames apart.
    for (const px::vec3& anchor : {j.anchor0, j.anchor1}) {
        w.vec({1, 0, 0});
        w.vec({0, 0, 1});
        w.vec(anchor);
    }
    w.f32(1000);
    w.f32(1000);
    w.text("null", 256);
    w.dword(j.joint_flags);
    w.dword(u32(j.planes.size()));
    w.vec({});
    w.byte(0);
    for (const pm_limit_plane& p : j.planes) {
        w.vec(p.normal);
        w.f32(p.d);
        w.vec(p.point);
    }
    switch (j.kind) {
    case 1: write_plain(w, 14, 1, j.kind_flags, {6}, 0); break;
    case 3: write_plain(w, 19, 4, j.kind_flags, {}, 0); break;
    case 6: write_plain(w, 2, 3, j.kind_flags, {}, 0); break;
    case 7: write_plain(w, 3, 3, j.kind_flags, {4}, 2); break;
    case 9: write_d6(w, j); break;
    // The other kinds up to 9 have no part of their own and end with their planes.
    default: break;
    }
}

void write_model(pm_writer& w, const pm_model& m, const std::vector<u32>& instances = {})
{
    w.header(2, 0, m.name);
    w.text(m.name, 256);
    // Nine counts, in the order the lists follow; a list added or moved below has to change place
    // here as well.
    for (size_t count : {m.materials.size(), m.actors.size(), m.joints.size(), size_t(0), size_t(0), size_t(0),
                         size_t(0), size_t(0), instances.size()})
        w.dword(u32(count));
    for (size_t i = 0; i < m.materials.size(); ++i)
        write_material(w, m.materials[i], "Material_" + std::to_string(i));
    for (const pm_actor& a : m.actors)
        write_actor(w, a, a.name);
    for (size_t i = 0; i < m.joints.size(); ++i)
        write_joint(w, m.joints[i], "Joint_" + std::to_string(i));
    for (size_t i = 0; i < instances.size(); ++i) {
        // The 52 bytes are the pose (four vectors, 48) and the dword with the model's position in
        // the file's list.
        w.header(16, 52, "Instanced Model_" + std::to_string(i));
        w.pose({0, 0, 0});
        w.dword(instances[i]);
    }
}

// Without ground or bounds planes, one step method, simulation type and
// thread setting; no limits, and bounds that hold everything.
void write_scene(pm_writer& w, const pm_scene& s)
{
    w.header(1, 0, s.name);
    w.byte(0);
    w.byte(0);
    w.vec(s.gravity);
    w.dword(0);
    w.f32(0.016f);
    w.dword(1);
    w.dword(0);
    w.byte(1);
    for (int i = 0; i < 5; ++i)
        w.dword(0);
    w.byte(1);
    w.vec({-1000, -1000, -1000});
    w.vec({1000, 1000, 1000});
    w.dword(0);
    w.dword(0);
    // The contents model has no materials, actors or joints of its own, only the instances, so its
    // first eight counts are 0.
    pm_model contents;
    contents.name = s.name + "_contents";
    write_model(w, contents, s.instances);
}

void write_prefix(pm_writer& w, const physics_model& m)
{
    // A single byte, readable before the byte order is known: 1 for little-endian, 0 for
    // big-endian. The feature word after it is already in the file's order.
    w.byte(m.big_endian ? 0 : 1);
    w.dword(m.features);
    for (int i = 0; i < 6; ++i)
        w.dword(0);
}

} // namespace

bytes physics_model_file(const physics_model& m)
{
    bytes out;
    pm_writer w{{out, m.big_endian}};
    write_prefix(w, m);
    w.header(0, 0, "PhysX_SDK");
    // Params, convexes, triangle meshes, height fields, skeletons, shapes,
    // materials, actors, joints, pair flags, effectors, cloths, models,
    // scenes (no fluid count in files of 7135).
    for (size_t count : {size_t(0), m.convexes.size(), m.triangle_meshes.size(), size_t(0), size_t(0), size_t(0),
                         m.materials.size(), m.actors.size(), m.joints.size(), size_t(0), size_t(0), size_t(0),
                         m.models.size(), m.scenes.size()})
        w.dword(u32(count));
    // From here on the items must come in the order of the counts above, since only the counts
    // tell where one list ends and the next begins.
    for (size_t i = 0; i < m.convexes.size(); ++i)
        write_convex(w, m.convexes[i], "ConvexMesh_" + std::to_string(i));
    for (size_t i = 0; i < m.triangle_meshes.size(); ++i)
        write_triangle_mesh(w, m.triangle_meshes[i], "TriangleMesh_" + std::to_string(i));
    for (size_t i = 0; i < m.materials.size(); ++i)
        write_material(w, m.materials[i], "__templateMaterial_" + std::to_string(i));
    for (size_t i = 0; i < m.actors.size(); ++i)
        write_actor(w, m.actors[i], "__templateActor_" + std::to_string(i));
    for (size_t i = 0; i < m.joints.size(); ++i)
        write_joint(w, m.joints[i], "__templateJoint_" + std::to_string(i));
    for (const pm_model& model : m.models)
        write_model(w, model);
    for (const pm_scene& scene : m.scenes)
        write_scene(w, scene);
    return out;
}

bytes physics_model_single(const physics_model& m)
{
    bytes out;
    pm_writer w{{out, m.big_endian}};
    write_prefix(w, m);
    // The first list that is not empty decides, and only its first item is written. A model
    // without any of these items gives the prefix alone, 29 bytes; scenes are not looked at.
    if (!m.convexes.empty())
        write_convex(w, m.convexes[0], "ConvexMesh_0");
    else if (!m.triangle_meshes.empty())
        write_triangle_mesh(w, m.triangle_meshes[0], "TriangleMesh_0");
    else if (!m.materials.empty())
        write_material(w, m.materials[0], "__templateMaterial_0");
    else if (!m.actors.empty() && m.actors[0].name == "shape") {
        // An actor named exactly "shape" stands for a template shape. It must have at least one
        // shape, as the first is taken without a check.
        w.header(7, 0, "__templateShape_0");
        write_shape(w, m.actors[0].shapes[0], "__templateShape_0");
    } else if (!m.actors.empty())
        write_actor(w, m.actors[0], "__templateActor_0");
    else if (!m.joints.empty()) {
        w.header(4, 0, "__templateJoint_0");
        write_joint(w, m.joints[0], "__templateJoint_0");
    } else if (!m.models.empty())
        write_model(w, m.models[0]);
    return out;
}

// The actor stays unnamed, so its name field reads "null"; the box comes from the shape's default
// type, 2.
physics_model single_box_physics(float mass, const px::vec3& half, const px::vec3& position)
{
    physics_model m;
    pm_actor body;
    body.mass = mass;
    pm_shape box;
    box.half_extents = half;
    box.position = position;
    body.shapes.push_back(box);
    m.actors.push_back(body);
    return m;
}

physics_model bone_box_physics(const std::string& bone, float mass, const px::vec3& half, const px::vec3& position)
{
    pm_actor body = single_box_physics(mass, half, position).actors[0];
    body.name = bone + "_physical";
    pm_model model;
    model.materials = {pm_material{}};
    model.actors = {body};
    physics_model file;
    file.models = {model};
    pm_scene scene;
    // The 0 is the position of the one model in `models`; without it the scene's contents would be
    // empty.
    scene.instances = {0};
    file.scenes = {scene};
    return file;
}

// On the actor's origin, like the crate's model and collision meshes.
physics_model demo_crate_physics() { return single_box_physics(20, {0.5f, 0.5f, 0.5f}, {0, 0.5f, 0}); }

// Every parent stands before its children in the list. The positions are a slanted row, not a
// figure: each bone lies 0.05 lower and 0.02 further along z than the one before, from (0, 1, 0)
// to (0, 0.3, 0.28).
std::vector<pm_bone> demo_ragdoll_bones()
{
    static const char* const names[15] = {"bip01_pelvis", "bip01_spine",    "bip01_spine1",  "bip01_neck",
                                          "bip01_head",   "bip01_l_upperarm", "bip01_l_forearm", "bip01_r_upperarm",
                                          "bip01_r_forearm", "bip01_l_thigh", "bip01_l_calf",  "bip01_l_foot",
                                          "bip01_r_thigh", "bip01_r_calf",  "bip01_r_foot"};
    // Each bone's parent (the pelvis has none).
    static const u32 parents[15] = {0, 0, 1, 2, 3, 2, 5, 2, 7, 0, 9, 10, 0, 12, 13};
    std::vector<pm_bone> bones;
    for (u32 i = 0; i < 15; ++i)
        bones.push_back({names[i], parents[i], {0, 1.0f - 0.05f * float(i), 0.02f * float(i)}});
    return bones;
}

// When it returns false, `def` is left partly filled: the name and the physics shell are set
// before the first list grows.
bool demo_ragdoll_skeleton(uskeleton::skeleton_value& def)
{
    const std::vector<pm_bone> bones = demo_ragdoll_bones();
    def.name = "demo_ragdoll";
    def.physics_shell = demo_ragdoll_model;
    // All bones must exist before the loop, which adds each bone to its parent's children by
    // index.
    if (!def.bones.resize(u32(bones.size())))
        return false;
    for (u16 i = 0; i < bones.size(); ++i) {
        uskeleton::bone_def& bone = def.bones[i];
        bone.name = str_shared(bones[i].name.c_str());
        bone.id = i;
        const px::vec3 at = bones[i].position;
        // The list holds model-space positions, the skeleton offsets from the parent. Bone 5 at
        // (0, 0.75, 0.1) under bone 2 at (0, 0.9, 0.04) gets (0, -0.15, 0.06); the root is
        // measured from the origin.
        const px::vec3 parent = i ? bones[bones[i].parent].position : px::vec3{};
        bone.t = {at.x - parent.x, at.y - parent.y, at.z - parent.z, 0};
        if ((i && !def.bones[bones[i].parent].children.push_back(u8(i))) ||
            !def.bone_index.push_back({bone.name, u16(i | uskeleton::nb_flag)}))
            return false;
    }
    // Sorted once all names are in, with the engine's own predicate, because the loop adds them in
    // bone order.
    std::sort(def.bone_index.begin(), def.bone_index.end(), uskeleton::pred_sort_nb{});
    def.root = 0;
    // Comes last, when every bone has its offset and its children, and starts at the root from the
    // identity.
    def.bones[0].calculate_m2b(def.bones.data(), def.bones.size(), m4f_identity);
    return true;
}

physics_model demo_ragdoll_physics() { return ragdoll_physics(demo_ragdoll_bones()); }

physics_model ragdoll_physics(const std::vector<pm_bone>& bones)
{
    physics_model m;
    pm_mesh hull;
    // A tetrahedron; its four triangles are wound counter-clockwise seen from outside. Only the
    // points go into the cooking, so a change to them has to keep the triangles in step by hand.
    hull.points = {{-0.15f, -0.1f, -0.1f}, {0.15f, -0.1f, -0.1f}, {0, 0.12f, -0.1f}, {0, 0, 0.15f}};
    hull.triangles = {0, 2, 1, 0, 1, 3, 1, 2, 3, 2, 0, 3};
    hull.cooked = cooked_convex_mesh(hull.points);
    m.convexes.push_back(hull);
    pm_model model;
    pm_material flesh, bone;
    bone.index = 1;
    bone.restitution = 0.3f;
    bone.spring = true;
    model.materials = {flesh, bone};
    for (u32 i = 0; i < bones.size(); ++i) {
        pm_actor a;
        a.name = bones[i].name + "_physical";
        a.position = bones[i].position;
        // Masses repeat 2, 3, 4 along the list, 45 in all for the demo's 15 bones; the two
        // materials alternate in the same way.
        a.mass = 2 + float(i % 3);
        pm_shape s;
        // The first actor uses the hull, convex 0 of the file. The capsules carry a mesh number
        // too, but write_shape leaves it out for their type.
        s.type = i == 0 ? 5 : 3;
        s.mesh = 0;
        s.radius = 0.06f;
        s.half_height = 0.1f;
        s.material = i % 2;
        a.shapes.push_back(s);
        model.actors.push_back(a);
        if (i) {
            pm_joint j;
            // Bone numbers serve as actor numbers because every bone adds exactly one actor, in
            // list order; skipping a bone would misdirect the joints.
            j.actor0 = bones[i].parent;
            j.actor1 = i;
            j.anchor1 = {0, 0.05f, 0};
            model.joints.push_back(j);
        }
    }
    m.models.push_back(model);
    pm_scene scene;
    scene.instances = {0};
    m.scenes.push_back(scene);
    return m;
}

physics_model demo_statue_physics()
{
    // Bottom row first, three blocks a row: the bones that stay with the
    // pelvis form the base, those the spine's break takes off the top.
    static const u32 slot_of_bone[15] = {0, 1, 8, 9, 10, 11, 12, 13, 14, 2, 3, 4, 5, 6, 7};
    const std::vector<pm_bone> bones = demo_ragdoll_bones();
    physics_model model = demo_ragdoll_physics();
    model.models[0].joints.clear();
    // Stone blocks a hundred times as heavy as the ragdoll's flesh, so that
    // the pieces a hit breaks off are nudged rather than thrown, laid as a
    // wall that stands on its own; a little apart, so that broken pieces do
    // not start inside one another.
    for (u32 i = 0; i < 15; ++i) {
        pm_actor& actor = model.models[0].actors[i];
        actor.mass *= 100;
        pm_shape& block = actor.shapes[0];
        block.type = 2;
        // Blocks 0.29 wide and 0.116 high on a grid of 0.3 by 0.12 leave gaps of 0.01 and 0.004;
        // the lowest row starts 0.002 above the origin.
        block.half_extents = {0.145f, 0.058f, 0.15f};
        const u32 slot = slot_of_bone[i];
        const px::vec3 at{0.3f * float(slot % 3) - 0.3f, 0.06f + 0.12f * float(slot / 3), 0};
        // The actors stay at their bones, so the block's place is given relative to its actor; a
        // plain difference is enough as poses have no rotation. Bone 2 in slot 8 (column 2, row 2)
        // belongs at (0.3, 0.3, 0) and, from (0, 0.9, 0.04), gets (0.3, -0.6, -0.04).
        block.position = {at.x - bones[i].position.x, at.y - bones[i].position.y, at.z - bones[i].position.z};
    }
    return model;
}

} // namespace vfx
