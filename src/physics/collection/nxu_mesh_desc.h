#pragma once
// A physics collection's triangle mesh as the mesh cache sees it: the
// cooked bytes the collection carries and the holder its shapes use.

#include "core/containers/u_vector.h"
#include "physics/cnx_mesh.h"

struct NxuTriangleMeshDesc {
    u_vector32<u8> cooked;
    // Set by the mesh cache (cnx_mesh::get_by_model) when empty.
    gtl::intrusive_ptr<nx_trimesh> mesh;
};
