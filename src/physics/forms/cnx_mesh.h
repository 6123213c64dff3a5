#pragma once
// Collision meshes: the cooked triangle meshes that static level geometry
// and static props collide with, their files and the world's cache.
//
// A collision-mesh file (".nxcform33x") is read through the binary
// collection stream NxuBinaryStream (format 0), in the order its first
// byte marks: that byte-order mark and an SDK word, then
// version, a reserved word, the mesh count and one record per mesh: a
// material (an index into the engine material factory's id table, or a
// shader, texture list and material name mapped through the factory, with
// a material key, a collision group and a ray-cast flag from given file
// versions on), then the cooked mesh's size and bytes (the blob of
// px::physics::create_triangle_mesh_cooked). A model's file lies in the
// level's "meshes\" folder or in "content\meshes\"; the level's own is
// "level.nxcform33x" in the level folder.
//
// Who calls it: the static-mesh forms ask the cache of the physics world
// (cnxph_world::meshes()) for a model's meshes and for the level's; the
// physics-model registry hands it a collection's cooked meshes. The world
// empties the cache when it cleans up the level's scene.
//
// Threads: every cache operation holds the mutex "cnx_mesh" for its whole
// run, file reading and cooking included, so concurrent requests for one
// model wait and then share one entry. Holders and entries are counted
// atomically and may go on any thread; a holder's mesh is released under
// the main scene's write lock.
//
// Files come from outside: names of 260 bytes or more, sizes beyond the
// bytes there and truncated files refuse the whole file (logged for a
// model; null for the level); a refused file is not cached. A record whose
// cooked blob the layer refuses is skipped.

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/types.h"

class NxuInputStream;
class NxuTriangleMeshDesc;
namespace px {
class triangle_mesh;
}
namespace urender {
class model;
}

// ".nxcform33x" for a non-zero argument, ".nxcform_xbox" for 0.
const char* generate_nxcform_ext(int flag);

// One cooked mesh.
class nx_trimesh : public gtl::intrusive_base {
public:
    static constexpr u32 material_mask = 0xFFFF;
    static constexpr u32 group_shift = 16;
    static constexpr u32 group_mask = 31;
    static constexpr u32 raycast_bit = 1u << 21;

    ~nx_trimesh();

    // Reads one record. Null when the record is skipped (its blob refused)
    // and, with `damaged` set, when the stream cannot be read as records
    // (a read past the end, a name of 260 bytes or more).
    static nx_trimesh* create_from_stream(NxuInputStream& stream, int has_material_key, const char* name,
                                          int has_group, int has_raycast_flag, bool& damaged);
    // A holder of the cooked blob, material 0xFFFF; null when refused.
    static nx_trimesh* create_from_data_buffer(const u8* bytes, u32 size, const char* name, u16 group,
                                               int raycast);

    u16 material() const { return u16(props & material_mask); }
    u32 group() const { return (props >> group_shift) & group_mask; }
    bool raycast() const { return (props & raycast_bit) != 0; }
    u32 triangle_count() const;

    // Bits 0-15 engine material, 16-20 collision group, 21 ray-cast flag.
    u32 props = 0;
    px::triangle_mesh* mesh = nullptr;
};

// The meshes of one model.
class cnx_mesh_data : public gtl::intrusive_base {
public:
    explicit cnx_mesh_data(const str_shared& name) : name(name) {}

    // Reads the mesh count and the records; false (the data then holds
    // what was read before) when the stream is damaged.
    bool create_from_stream(NxuInputStream& stream, int has_material_key, const char* name, int has_group,
                            int has_raycast_flag);
    // Appends and counts the holder's triangles; false when the list is
    // full (65,535 meshes).
    bool add_mesh(nx_trimesh* mesh);
    // With `all`, empties the list.
    void destroy(bool all);

    // A whole file from its stream: version, reserved word and meshes with
    // a model's or the level's thresholds; null when it is damaged.
    static gtl::intrusive_ptr<cnx_mesh_data> read_file(NxuInputStream& stream, const str_shared& name, bool level);

    str_shared name;
    u_vector<gtl::intrusive_ptr<nx_trimesh>> meshes;
    u32 triangles = 0;
};

// The cache of the physics world.
class cnx_mesh {
public:
    using data_ptr = gtl::intrusive_ptr<cnx_mesh_data>;

    // The meshes of the model's file; the name is cut at its last '@',
    // so "crate@lod1" and "crate" share one entry. Null (not cached, so
    // the next request tries again) when the file is missing or refused.
    data_ptr create_from_nxcform(const gtl::intrusive_ptr<urender::model>& model);
    // The level's own meshes; null without a running level, a file or a
    // mesh. Not cached.
    data_ptr create_as_super_static();
    // The entry of a physics collection, made from its cooked meshes on
    // first request; each descriptor without a holder gets its own.
    data_ptr get_by_model(const str_shared& name, u_vector<NxuTriangleMeshDesc*>& descs);
    // Drops the entry of the model's name (cut at its last '@').
    void destroy_by_model(const gtl::intrusive_ptr<urender::model>& model);
    // Drops every entry.
    void destroy();
    u32 size();

private:
    data_ptr _create_meshdata(const str_shared& name);
    s32 find(const str_shared& name) const;

    u_vector<data_ptr> m_list;
    threading::mutex m_lock{"cnx_mesh"};
};

// Gives every descriptor without a holder the mesh at its position.
void setup_tdescs(const cnx_mesh_data& meshes, u_vector<NxuTriangleMeshDesc*>& descs);
