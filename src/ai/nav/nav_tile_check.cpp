/*
 * Decides whether a block of bytes can be read as a Detour navigation tile. lay_out turns the
 * block into typed table pointers and compares their total length with the block's; polys_sound
 * then holds the polygons and their detail triangles to the header's counts, and rest_sound checks
 * the coordinates, tree nodes and off-mesh connections. They run in that order and stop at the
 * first failure, because the later checks read through the pointers that lay_out has set.
 */
#include "ai/nav/nav_detour.h"

#include <cmath>
#include <cstring>

namespace nav {

namespace {

size_t align4(size_t x)
{
    return (x + 3) & ~size_t(3);
}

// The tables of a tile in Detour's order; null when a count is negative or
// the block is too short.
struct tile_tables {
    const dtMeshHeader* header;
    const float* verts;
    const dtPoly* polys;
    const dtPolyDetail* details;
    const float* detail_verts;
    const u8* detail_tris;
    const dtBVNode* nodes;
    const dtOffMeshConnection* links;
};

// The pointers are worked out before the total is compared with size, so after a false result t
// may be partly filled and its tables must not be read.
bool lay_out(const u8* data, size_t size, tile_tables& t)
{
    if (size < sizeof(dtMeshHeader))
        return false;
    t.header = reinterpret_cast<const dtMeshHeader*>(data);
    const dtMeshHeader& h = *t.header;
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION)
        return false;
    const int counts[] = {h.polyCount,   h.vertCount,      h.maxLinkCount, h.detailMeshCount, h.detailVertCount,
                          h.detailTriCount, h.bvNodeCount, h.offMeshConCount, h.offMeshBase};
    // The counts are bounded before any use: a negative one cast to size_t would become a huge
    // length and spoil the running offset.
    for (int c : counts)
        if (c < 0 || c > 0xFFFF * 8)
            return false;
    size_t at = align4(sizeof(dtMeshHeader));
    // Returns the start of the next table and moves the offset past it, rounded up to four bytes:
    // 10 bytes taken at offset 100 leave it at 112.
    auto take = [&](size_t bytes) {
        const size_t start = at;
        at += align4(bytes);
        return data + start;
    };
    t.verts = reinterpret_cast<const float*>(take(sizeof(float) * 3 * size_t(h.vertCount)));
    t.polys = reinterpret_cast<const dtPoly*>(take(sizeof(dtPoly) * size_t(h.polyCount)));
    // The link table's address is not kept, but its room must be stepped over or the tables after
    // it would start too early.
    take(sizeof(dtLink) * size_t(h.maxLinkCount));
    t.details = reinterpret_cast<const dtPolyDetail*>(take(sizeof(dtPolyDetail) * size_t(h.detailMeshCount)));
    t.detail_verts = reinterpret_cast<const float*>(take(sizeof(float) * 3 * size_t(h.detailVertCount)));
    t.detail_tris = take(4 * size_t(h.detailTriCount));
    t.nodes = reinterpret_cast<const dtBVNode*>(take(sizeof(dtBVNode) * size_t(h.bvNodeCount)));
    t.links = reinterpret_cast<const dtOffMeshConnection*>(take(sizeof(dtOffMeshConnection) * size_t(h.offMeshConCount)));
    return at <= size;
}

bool polys_sound(const tile_tables& t)
{
    const dtMeshHeader& h = *t.header;
    if (h.offMeshBase > h.polyCount || h.polyCount - h.offMeshBase != h.offMeshConCount ||
        h.detailMeshCount < h.offMeshBase || h.polyCount > 0xFFFF)
        return false;
    for (int i = 0; i < h.polyCount; ++i) {
        const dtPoly& p = t.polys[i];
        const bool off_mesh = i >= h.offMeshBase;
        if (p.vertCount < (off_mesh ? 2 : 3) || p.vertCount > DT_VERTS_PER_POLYGON ||
            (p.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) != off_mesh)
            return false;
        for (int j = 0; j < p.vertCount; ++j) {
            if (p.verts[j] >= h.vertCount)
                return false;
            // Detour stores a neighbour in the same tile as its index plus one, with 0 for none,
            // so a value equal to polyCount still names the last polygon.
            const unsigned short nei = p.neis[j];
            if (!(nei & DT_EXT_LINK) && nei > h.polyCount)
                return false;
        }
    }
    for (int i = 0; i < h.offMeshBase; ++i) {
        const dtPolyDetail& d = t.details[i];
        // Detour's nearest-point search assumes every polygon has a
        // triangle of its own.
        if (d.triCount == 0 ||size_t(d.vertBase) + d.vertCount > size_t(h.detailVertCount) ||
            size_t(d.triBase) + d.triCount > size_t(h.detailTriCount))
            return false;
        // Corner numbers below the polygon's vertCount mean its own vertices, the rest its detail
        // vertices: with 4 and 2 the valid corners are 0 to 5.
        const u32 limit = u32(t.polys[i].vertCount) + d.vertCount;
        bool boundary = false;
        for (u32 k = 0; k < d.triCount; ++k) {
            const u8* tri = &t.detail_tris[(d.triBase + k) * 4];
            for (int c = 0; c < 3; ++c)
                if (tri[c] >= limit)
                    return false;
            // ... and an edge of its outline among them.
            for (int e = 0; e < 3; ++e)
                boundary |= ((tri[3] >> (e * 2)) & DT_DETAIL_EDGE_BOUNDARY) != 0;
        }
        if (!boundary)
            return false;
    }
    return true;
}

// Detour's nearest-point searches find nothing among NaN distances and then
// read through a null pointer: every coordinate is a finite number.
bool finite(const float* values, size_t count)
{
    // The comparison is negated so that NaN, for which it is false, is refused along with large
    // values.
    for (size_t i = 0; i < count; ++i)
        if (!(std::fabs(values[i]) < 1.0e6f))
            return false;
    return true;
}

bool rest_sound(const tile_tables& t)
{
    const dtMeshHeader& h = *t.header;
    if (!finite(t.verts, size_t(h.vertCount) * 3) || !finite(t.detail_verts, size_t(h.detailVertCount) * 3) ||
        !finite(h.bmin, 3) || !finite(h.bmax, 3))
        return false;
    for (int i = 0; i < h.offMeshConCount; ++i)
        if (!finite(t.links[i].pos, 6) || !finite(&t.links[i].rad, 1))
            return false;
    for (int i = 0; i < h.bvNodeCount; ++i)
        if (t.nodes[i].i >= h.polyCount || t.nodes[i].i < -h.bvNodeCount)
            return false;
    // Connections and off-mesh polygons run in parallel: with offMeshBase 40, connection 2 must
    // name polygon 42.
    for (int i = 0; i < h.offMeshConCount; ++i)
        if (t.links[i].poly != h.offMeshBase + i)
            return false;
    return true;
}

} // namespace

bool tile_data_sound(const u8* data, size_t size)
{
    tile_tables t{};
    return lay_out(data, size, t) && polys_sound(t) && rest_sound(t);
}

} // namespace nav
