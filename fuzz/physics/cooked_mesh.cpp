// Cooked mesh blobs come from collision-mesh files and physics
// collections: the input is tried as a triangle mesh and as a convex mesh.
// What the layer keeps must match the blob's counts and answer a ray.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_check.h"
#include "physics/px/px.h"
#include "fuzz_target.h"

FUZZ_TARGET(cooked_mesh)(const uint8_t* data, size_t size)
{
    static px::physics sdk;
    // A heap block of exactly the input's size, so a read past it is seen.
    std::unique_ptr<u8[]> bytes(new u8[size ? size : 1]);
    memcpy(bytes.get(), data, size);
    if (px::triangle_mesh* mesh = sdk.create_triangle_mesh_cooked(bytes.get(), u32(size))) {
        u32 triangles;
        memcpy(&triangles, bytes.get() + 12, 4);
        check(mesh->triangle_count() == triangles);
        for (u32 i = 0; i < triangles * 3; ++i)
            check(mesh->indices()[i] < mesh->vertex_count());
        px::triangle_mesh_geometry geometry;
        geometry.mesh = mesh;
        px::ray_hit hit;
        (void)px::raycast({0, 10, 0}, {0, -1, 0}, geometry, {}, 100, px::hit_flag::distance, hit);
        mesh->release();
    }
    if (px::convex_mesh* hull = sdk.create_convex_mesh_cooked(bytes.get(), u32(size))) {
        check(hull->vertex_count() >= 4);
        hull->release();
    }
    return 0;
}
