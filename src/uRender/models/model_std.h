#pragma once
// model_std (kind 0): the plain render model, one mesh, one shader and one
// engine material. It serves static props, the children of hierarchies and
// the pieces of the level geometry.
//
// A prop's mesh is its own range of the mesh server's shared buffers, read
// from chunks 3 (u32 vertex format, u32 vertex count, 32-byte vertices) and
// 4 (u32 index count, u16 indices), or shared by name with an earlier load
// of the same mesh. A level piece (chunk 21: u32 format, first vertex,
// vertex count, first index, index count) points into the level mesh
// "$level$" with an unnamed record that follows the level mesh when the
// mesh server compacts; the old level vertex format 4 is rewritten to 3
// with a log line.
//
// Files come from outside: counts are checked against their chunks, index
// values against the mesh's vertex count and pieces against the level mesh;
// a damaged chunk, a piece without a level mesh and a mesh that does not
// fit the buffers fail the load with a "!" line.
//
// Threads: loaded on the loading thread under the mesh server's loading
// lock; drawn on the main thread while it records the frame. update_visy
// runs in the game half of the frame (the object's own update, on the game
// thread or a worker) while the gathering reads the box: it writes under
// the bounds lock (model_base.h).

#include "uRender/models/model_base.h"

namespace urender {

class model_std : public model_base {
public:
    model_std() = default;
    model_std(const model_std& source) : model_base(source), m_loaded_box(source.m_loaded_box) {}

    bool load(const str_shared& name, const reader_ptr& reader, load_params& params) override;
    model* instance() override { return mem_allocate(this); }
    u32 get_v_count() const override { return m_mesh ? m_mesh->vertex_count : 0; }
    u32 get_f_count() const override { return m_mesh ? m_mesh->triangle_count : 0; }
    bool valid_mesh() const override { return bool(m_mesh); }
    // Scales the box the model was loaded with about the model origin by the
    // lengths of the transform's three axis rows (so calling it at every
    // frame gives the same box); null does nothing. Publishes the box and
    // sphere under the bounds lock.
    void update_visy(const _matrix* xform) override;

    // Binds the mesh's vertex format (7 when instanced) with the shared
    // buffers.
    void draw_setup_streams(int instanced) const;
    // The mesh as an indexed triangle list; in the shadow phases (2 and 3)
    // a skinned mesh with extra triangles draws only those.
    void draw(u32 phase) const;
    // The first index and triangle count draw uses in `phase`.
    void index_range(u32 phase, u32& first_index, u32& triangles) const;

    // Every one of `count` 16-bit indices (unaligned) names one of the
    // vertices.
    static bool indices_in_range(const u8* indices, u32 count, u32 vertex_count);

    // A pooled copy of `source`, or an empty model for null; null when the
    // pool cannot grow.
    static model_std* mem_allocate(const model_std* source);
    void mem_deallocate() override;

protected:
    // Publishes `box` scaled about the model origin by the lengths of the
    // transform's three axis rows (null: as it is), with the sphere around
    // it, under the bounds lock.
    void write_scaled_bounds(_aabb3 box, const _matrix* xform);

    // A named range of the shared buffers for the model's own vertices and
    // indices (3 x (triangles + extra) of them); false when it does not fit.
    bool make_mesh(u16 format, u32 vertex_count, u32 triangles, u16 extra_triangles, const void* vertices,
                   const void* indices);

private:
    bool load_own_mesh(vfs::ireader& file);
    bool load_level_piece(vfs::ireader& piece);

    // The box of the model's file, which a scaled object's box is made from.
    _aabb3 m_loaded_box = bounding_box;
};

} // namespace urender
