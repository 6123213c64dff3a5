/*
 * Turns a level's triangles and two-way links into one Detour tile, written as bytes behind a
 * small header. The build input is first converted to Recast's cell units, then run through
 * Recast's stages in a fixed order, each reading what the one before produced. The resulting
 * polygons are flagged, joined with the links and handed to Detour to serialise. Recast's objects
 * live for one build, and the output is touched after Detour has succeeded, so a failed build
 * appends nothing.
 */
#include "ai/nav/nav_build.h"

#include "ai/nav/nav_kit.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <cmath>
#include <cstring>

namespace nav {

namespace {

// Bytes go out in the machine's own order, so writer and reader must share it.
void append_u32(std::vector<u8>& out, u32 value)
{
    const u8* bytes = reinterpret_cast<const u8*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

// Recast's objects of one build, freed together.
struct recast_build {
    // False turns off the context's logging and timers.
    rcContext context{false};
    rcHeightfield* heights = rcAllocHeightfield();
    rcCompactHeightfield* compact = rcAllocCompactHeightfield();
    rcContourSet* contours = rcAllocContourSet();
    rcPolyMesh* polygons = rcAllocPolyMesh();
    rcPolyMeshDetail* detail = rcAllocPolyMeshDetail();

    ~recast_build()
    {
        rcFreeHeightField(heights);
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(polygons);
        rcFreePolyMeshDetail(detail);
    }
};

// Sizes in metres become cell counts. Height rounds up and climb rounds down, so rounding never
// admits a lower passage or a higher step: with the defaults 1.8 / 0.05 gives 36 cells and 0.4 /
// 0.05 gives 8.
rcConfig config_for(const build_input& input)
{
    rcConfig cfg{};
    cfg.cs = input.cell_size;
    cfg.ch = input.cell_height;
    cfg.walkableSlopeAngle = input.walkable_slope;
    cfg.walkableHeight = int(std::ceil(input.walkable_height / cfg.ch));
    cfg.walkableClimb = int(std::floor(input.walkable_climb / cfg.ch));
    // Each agent shape keeps its own distance from the walls (nav_kit.h).
    cfg.walkableRadius = 0;
    // Twelve metres expressed in cells, 120 at the default cell size.
    cfg.maxEdgeLen = int(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 4;
    // Region areas are counted in cells: at 0.1 m, 400 cells are 4 square metres.
    cfg.mergeRegionArea = 400;
    // Detour's own limit per polygon; it refuses a mesh built with more.
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;
    const int vertex_count = int(input.vertices.size() / 3);
    // The bounds come from the vertices alone; links do not widen them.
    rcCalcBounds(input.vertices.data(), vertex_count, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    return cfg;
}

bool build_polygons(const build_input& input, const rcConfig& cfg, recast_build& b)
{
    const int vertex_count = int(input.vertices.size() / 3);
    const int triangle_count = int(input.triangles.size() / 3);
    const float* verts = input.vertices.data();
    const int* tris = input.triangles.data();
    if (!rcCreateHeightfield(&b.context, *b.heights, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return false;
    // Zero is Recast's null area. The marking call sets the triangles that pass the slope test and
    // leaves the others as they are.
    std::vector<u8> areas(size_t(triangle_count), 0);
    rcMarkWalkableTriangles(&b.context, cfg.walkableSlopeAngle, verts, vertex_count, tris, triangle_count,
                            areas.data());
    // Triangles are taken in either winding: a floor wound downwards is
    // still a floor.
    std::vector<int> flipped(input.triangles.size());
    for (int t = 0; t < triangle_count; ++t) {
        // Swapping the second and third vertex turns the normal over.
        flipped[size_t(t) * 3] = tris[t * 3];
        flipped[size_t(t) * 3 + 1] = tris[t * 3 + 2];
        flipped[size_t(t) * 3 + 2] = tris[t * 3 + 1];
    }
    std::vector<u8> flipped_areas(size_t(triangle_count), 0);
    rcMarkWalkableTriangles(&b.context, cfg.walkableSlopeAngle, verts, vertex_count, flipped.data(),
                            triangle_count, flipped_areas.data());
    // At most one winding of a triangle can face up, so the OR yields either the walkable area or
    // zero.
    for (size_t t = 0; t < areas.size(); ++t)
        areas[t] = areas[t] | flipped_areas[t];
    if (!rcRasterizeTriangles(&b.context, verts, vertex_count, tris, areas.data(), triangle_count, *b.heights,
                              cfg.walkableClimb))
        return false;
    // The filters work on the solid spans and must run before the compact field is built, since
    // that keeps just the spans still walkable.
    rcFilterLowHangingWalkableObstacles(&b.context, cfg.walkableClimb, *b.heights);
    rcFilterLedgeSpans(&b.context, cfg.walkableHeight, cfg.walkableClimb, *b.heights);
    rcFilterWalkableLowHeightSpans(&b.context, cfg.walkableHeight, *b.heights);
    // The chain stops at the first stage that fails. The distance field has to precede the
    // regions, which are grown from it.
    if (!rcBuildCompactHeightfield(&b.context, cfg.walkableHeight, cfg.walkableClimb, *b.heights, *b.compact) ||
        !rcBuildDistanceField(&b.context, *b.compact) ||
        !rcBuildRegions(&b.context, *b.compact, 0, cfg.minRegionArea, cfg.mergeRegionArea) ||
        !rcBuildContours(&b.context, *b.compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *b.contours) ||
        !rcBuildPolyMesh(&b.context, *b.contours, cfg.maxVertsPerPoly, *b.polygons) ||
        !rcBuildPolyMeshDetail(&b.context, *b.polygons, *b.compact, cfg.detailSampleDist, cfg.detailSampleMaxError,
                               *b.detail))
        return false;
    // Recast can succeed with an empty mesh; that counts as no ground.
    return b.polygons->npolys > 0;
}

} // namespace

bool build_mesh_block(const build_input& input, std::vector<u8>& out)
{
    // At least three vertices and one triangle.
    if (input.vertices.size() < 9 || input.triangles.size() < 3)
        return false;
    const rcConfig cfg = config_for(input);
    recast_build b;
    if (!build_polygons(input, cfg, b))
        return false;
    rcPolyMesh& pm = *b.polygons;
    // Recast leaves the flags at zero, and Detour's query filter passes no polygon without a flag
    // it includes, so walkable ground needs a bit set. Links get the same bit below.
    for (int i = 0; i < pm.npolys; ++i)
        pm.flags[i] = pm.areas[i] == RC_WALKABLE_AREA ? 1 : 0;

    const size_t links = input.links.size();
    std::vector<float> link_verts(links * 6);
    std::vector<float> link_radii(links);
    std::vector<unsigned short> link_flags(links, 1);
    std::vector<u8> link_areas(links, RC_WALKABLE_AREA);
    std::vector<u8> link_dirs(links, DT_OFFMESH_CON_BIDIR);
    std::vector<unsigned int> link_ids(links);
    // Six floats per link, start then end. The user id keeps the link's place in the input, even
    // if Detour leaves out one that starts outside the tile.
    for (size_t i = 0; i < links; ++i) {
        std::memcpy(&link_verts[i * 6], input.links[i].from, sizeof(float) * 3);
        std::memcpy(&link_verts[i * 6 + 3], input.links[i].to, sizeof(float) * 3);
        link_radii[i] = input.links[i].radius;
        link_ids[i] = unsigned(i);
    }

    // The parameters merely point into the Recast objects and link arrays, which must outlive the
    // create call.
    dtNavMeshCreateParams params{};
    params.verts = pm.verts;
    params.vertCount = pm.nverts;
    params.polys = pm.polys;
    params.polyAreas = pm.areas;
    params.polyFlags = pm.flags;
    params.polyCount = pm.npolys;
    params.nvp = pm.nvp;
    params.detailMeshes = b.detail->meshes;
    params.detailVerts = b.detail->verts;
    params.detailVertsCount = b.detail->nverts;
    params.detailTris = b.detail->tris;
    params.detailTriCount = b.detail->ntris;
    params.offMeshConVerts = link_verts.data();
    params.offMeshConRad = link_radii.data();
    params.offMeshConFlags = link_flags.data();
    params.offMeshConAreas = link_areas.data();
    params.offMeshConDir = link_dirs.data();
    params.offMeshConUserID = link_ids.data();
    params.offMeshConCount = int(links);
    // These are in metres, unlike the cell counts in the Recast configuration.
    params.walkableHeight = input.walkable_height;
    params.walkableRadius = 0.0f;
    params.walkableClimb = input.walkable_climb;
    // The polygon vertices are stored as cell offsets from these bounds, so the mesh's own must be
    // used.
    rcVcopy(params.bmin, pm.bmin);
    rcVcopy(params.bmax, pm.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size))
        return false;
    // The length counts Detour's data alone, not the two header words: a tile of 1000 bytes
    // appends 1008.
    append_u32(out, u32(size));
    append_u32(out, mesh_block_version);
    out.insert(out.end(), data, data + size);
    // Detour allocated the buffer, so its own free must release it.
    dtFree(data);
    return true;
}

void write_preprocess_block(std::vector<u8>& out)
{
    // Same header as the mesh block, with length 0 and no data after the version.
    append_u32(out, 0);
    append_u32(out, preprocess_block_version);
}

} // namespace nav
