#pragma once
// The Detour side of a kit mesh, shared by the kit's sources: the one tile
// of the mesh, its query object and the geometry helpers over it. Only the
// kit's sources include it.

#include "ai/nav/nav_kit.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <new>
#include <vector>

namespace nav {

struct iMesh::detour {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    const dtMeshTile* tile = nullptr;
    dtPolyRef base = 0;
    dtQueryFilter filter;
    // For each ground polygon, the one height of its polygon and detail
    // vertices when they all share it, else NaN; filled with the mesh,
    // read only after.
    std::vector<float> level_heights;

    u32 poly_count() const { return u32(tile->header->polyCount); }
    // Polygons at or past this index are off-mesh connections.
    u32 ground_count() const { return u32(tile->header->offMeshBase); }
    dtPolyRef ref(u32 index) const { return base | dtPolyRef(index); }
    u32 index(dtPolyRef r) const { return u32(r & ~base); }
    const dtPoly& poly(u32 index) const { return tile->polys[index]; }
    const float* vertex(u32 v) const { return &tile->verts[v * 3]; }
    void find_level_heights();
    // Whether (x, z) (Detour's axes, metres) lies in a ground polygon:
    // Detour's crossing test read straight from the vertex table, without
    // copying the polygon's vertices out first.
    bool holds(u32 index, float x, float z) const
    {
        const dtPoly& p = poly(index);
        bool inside = false;
        for (u32 i = 0, j = p.vertCount - 1u; i < p.vertCount; j = i++) {
            const float* vi = vertex(p.verts[i]);
            const float* vj = vertex(p.verts[j]);
            if (((vi[2] > z) != (vj[2] > z)) && (x < (vj[0] - vi[0]) * (z - vi[2]) / (vj[2] - vi[2]) + vi[0]))
                inside = !inside;
        }
        return inside;
    }
};

// Kit millimetres (x, y world z, height) to Detour's metres and back.
inline void to_detour(s32 x, s32 y, float height, float out[3])
{
    out[0] = float(x) * 0.001f;
    out[1] = height * 0.001f;
    out[2] = float(y) * 0.001f;
}

inline s32 to_mm(float metres)
{
    return s32(metres * 1000.0f);
}

// The shape's radius in metres (0 for no shape).
inline float shape_radius(const iShape* shape)
{
    return shape ? float(shape->radius()) * 0.001f : 0.0f;
}

// The kit's allocator (nav_kit.cpp).
void* kit_alloc(size_t size, size_t alignment);
void kit_free(void* pointer, size_t alignment);

template <class T>
T* make()
{
    return new (kit_alloc(sizeof(T), alignof(T))) T();
}

template <class T>
void unmake(T* object)
{
    object->~T();
    kit_free(object, alignof(T));
}

// Hands an error to the kit's error handler.
void report(const char* type, const char* description);

// Whether Detour may take `data` of `size` bytes as a tile: every count of
// its header within the block and every index it stores within its table.
// Detour itself checks the magic and version only.
bool tile_data_sound(const u8* data, size_t size);

} // namespace nav
