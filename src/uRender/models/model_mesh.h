#pragma once
// model_mesh: one range of the mesh server's shared vertex and index
// buffers, counted and pooled 512 records a block.
//
// A named mesh owns its range: when its last reference goes it stays in the
// mesh server's list as a hole until the next collection moves the later
// geometry down. An unnamed mesh points into another mesh's range (a piece
// of the level geometry) and goes back to the pool at once. Index values
// are relative to the first vertex (draws pass it as base vertex); its
// index data is 3 x (triangles + extra triangles) 16-bit indices, every
// vertex 32 bytes.
//
// Threads: records are taken and given back under the pool's spin lock;
// counts are atomic. The last release runs the mesh server's free step,
// which callers keep under the mesh server's loading lock.

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace urender {

class model_mesh : public gtl::intrusive_base {
public:
    // A record with count and name cleared; the other fields are the
    // caller's to set. Null when the heap refuses a new block.
    static model_mesh* allocate();
    // Drops the name and the weak-reference part, returns the record to the
    // pool and clears the pointer.
    static void deallocate(model_mesh*& mesh);

    // The death step of the counted base (g_mesh_free_wrapper).
    void on_last_release();

    u32 index_count() const { return 3 * (triangle_count + extra_triangle_count); }

    str_shared name;
    u32 first_vertex = 0;
    u32 vertex_count = 0;
    u32 first_index = 0;
    u32 triangle_count = 0;
    u16 extra_triangle_count = 0;
    u16 vertex_format = 0;
};

using mesh_ptr = gtl::intrusive_ptr<model_mesh>;

} // namespace urender
