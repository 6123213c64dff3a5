#pragma once
// Triangle collectors: loose polygons in, an indexed triangle mesh out, for
// building a static triangle model (trimodel.h) from getv(), get_vs(),
// gett() and get_ts(). Corners within a small distance of an earlier corner
// are welded into one vertex; every triangle carries a data word, given as
// is or made of two numbers a and b as (a & 0x3FFF) | (b << 14).
//
//   collector_normal  welds by scanning every earlier vertex (quadratic: for
//                     the small portal meshes of the render sectors); at
//                     most 65,535 vertices and triangles.
//   collector_packed  welds within a 33 x 17 x 33 grid of buckets over a
//                     known box (the environment zones' meshes).
//
// Threads: a collector belongs to one thread at a time.

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/types.h"
#include "spatial/trimodel.h"

// The data word of a triangle given two numbers: a keeps its low 14 bits.
inline u32 triangle_data(u16 a, u16 b)
{
    return (u32(a) & 0x3FFF) | (u32(b) << 14);
}

class collector_normal {
public:
    // Three new vertices, no welding. A full collector refuses the face
    // with one "!" line.
    void add_face(const float* a, const float* b, const float* c, u16 da, u16 db);
    void add_face_d(const float* a, const float* b, const float* c, u32 data);
    // Each corner welded to the first earlier vertex within eps on every
    // axis (strictly); eps 0 never welds.
    void add_face_packed(const float* a, const float* b, const float* c, u16 da, u16 db, float eps);
    void add_face_packed_d(const float* a, const float* b, const float* c, u32 data, float eps);
    // Drops triangles with the data and the three vertices of an earlier
    // one, in either winding; the order of the rest is not kept.
    void remove_duplicate_t();
    // out[3i + k]: the highest-numbered other triangle sharing edge k of
    // triangle i (k = 0: corners 0-1, 1: 1-2, 2: 2-0), 0xFFFFFFFF for a
    // border; only out[0 .. count) is written.
    void calculate_adjacency(u32* out, unsigned long count) const;

    float* getv() { return reinterpret_cast<float*>(m_verts.data()); }
    u32 get_vs() const { return m_verts.size(); }
    uspatial::triangle* gett() { return m_tris.data(); }
    u32 get_ts() const { return m_tris.size(); }
    // Empties both lists and frees their storage.
    void clear();

private:
    static constexpr u32 none = 0xFFFFFFFF;

    u32 find_vertex(const float* p, float eps) const;
    bool add_welded(const float* const corners[3], u32 data, float eps);

    u_vector<_vec3<float>> m_verts;
    u_vector<uspatial::triangle> m_tris;
};

class collector_packed {
public:
    static constexpr u32 cells_x = 33, cells_y = 17, cells_z = 33;

    // Reserves room for `vertex_reserve` vertices (when not 0),
    // `triangle_reserve` triangles, and vertex_reserve / 37,026 entries in
    // every bucket.
    collector_packed(const _aabb3& box, int vertex_reserve, int triangle_reserve);

    // Each corner welded through the grid (pack).
    void add_face(const float* a, const float* b, const float* c, u16 da, u16 db);
    void add_face_d(const float* a, const float* b, const float* c, u32 data);
    // A triangle of three given vertex indices, no welding.
    void add_face_packed(u32 a, u32 b, u32 c, u16 da, u16 db);
    // The index of a vertex within 0.001 of the corner on every axis in the
    // corner's cell (moved one place toward the front of its bucket), or of
    // the corner appended as a new vertex and filed in its cell and in the
    // cells a small step above it. Corners below the box, on an axis of size
    // 0, or not finite land in cell 0 of that axis; beyond the top, in the
    // last cell. Returns 0xFFFFFFFF when the heap refuses.
    u32 pack(const float* corner);

    float* getv() { return reinterpret_cast<float*>(m_verts.data()); }
    u32 get_vs() const { return m_verts.size(); }
    uspatial::triangle* gett() { return m_tris.data(); }
    u32 get_ts() const { return m_tris.size(); }
    // Empties every list and bucket and frees their storage.
    void clear();

    static constexpr u32 none_index = 0xFFFFFFFF;

private:
    using bucket = u_vector32<u32>;

    u32 cell_of(const float* p) const;
    void add_triangle(u32 a, u32 b, u32 c, u32 data);

    u_vector32<_vec3<float>> m_verts;
    u_vector32<uspatial::triangle> m_tris;
    _vec3<float> m_min;
    _vec3<float> m_size;
    bucket m_buckets[cells_x * cells_y * cells_z];
    _vec3<float> m_step;
};

// A new, empty collector on the engine heap, or null.
collector_normal* collector_create();
// Clears the caller's pointer and frees the collector; null is allowed.
void collector_destroy(collector_normal*& collector);
collector_packed* collector_p_create(const _aabb3& box, int vertex_reserve, int triangle_reserve);
void collector_p_destroy(collector_packed*& collector);
