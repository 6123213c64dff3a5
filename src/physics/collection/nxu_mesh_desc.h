#pragma once
// A physics collection's triangle mesh record: what the file carries
// (points, triangles, our cooked blob and its pmap) and the holder the
// mesh cache sets up for its shapes. Its store and read are the
// collection's (nxu_collection.cpp).

#include "core/containers/u_vector.h"
#include "physics/collection/nxu_stream.h"
#include "physics/forms/cnx_mesh.h"

// What the triangle and convex mesh records both carry; the records own
// every block.
struct nxu_mesh_arrays {
    u32 num_vertices = 0;
    u32 point_stride = 0;
    u_vector32<u8> points;
    u32 num_triangles = 0;
    u32 triangle_stride = 0;
    u_vector32<u8> triangles;
    // Only the 16-bit-index bit (2) is kept.
    u16 flags = 0;
    u_vector32<u8> cooked;
};

class NxuTriangleMeshDesc : public nxu_record, public nxu_mesh_arrays {
public:
    u32 store(NxuOutputStream& stream, const char* name) override;
    u32 read(NxuInputStream& stream, const char* name) override;

    float convex_edge_threshold = 0.001f;
    u_vector32<u8> pmap;
    // Set by the mesh cache (cnx_mesh::get_by_model) when empty.
    gtl::intrusive_ptr<nx_trimesh> mesh;
};
