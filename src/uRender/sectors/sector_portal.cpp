// One sector and one portal: reading them from the level's files, and
// linking a portal to the sectors on its two sides.

#include <cmath>

#include "core/log/log.h"
#include "uRender/front/crender.h"
#include "uRender/models/mesh_server.h"
#include "uRender/models/model_base.h"
#include "uRender/sectors/sector_server.h"
#include "uRender/sectors/sectors_local.h"

using namespace sectors_local;

namespace {

constexpr u32 sector_model_chunk = 2;
constexpr u32 point_bytes = 12;
constexpr u32 link_rings = 10;
constexpr u32 link_rays = 10;
constexpr float two_pi = 6.28318530718f;

// Rodrigues' rotation of v about the unit axis k.
_vec3<float> rotate(const _vec3<float>& v, const _vec3<float>& k, float angle)
{
    // The (1 - c) term keeps the part of v along k unchanged while the rest turns, which holds
    // only while k has unit length.
    const float c = std::cos(angle), s = std::sin(angle);
    const _vec3<float> kv = cross(k, v);
    const float along = dot(k, v) * (1 - c);
    return {v.x * c + kv.x * s + k.x * along, v.y * c + kv.y * s + k.y * along, v.z * c + kv.z * s + k.z * along};
}

// The point count a chunk of `size` bytes holds in `version`; the version-2
// count is checked against the chunk by the caller.
u32 point_count(vfs::reader_base& in, u32 version)
{
    const u32 size = u32(in.size());
    // Version 2 stores the count before the points, so this read also moves the reader to the
    // first point. Older versions derive it from the size: version 1 takes off four bytes for the
    // flag, so 52 bytes give (52 - 4) / 12 = 4 points.
    if (version >= 2)
        return in.elapsed() >= 4 ? in.r_u32() : 0;
    if (version == 1)
        return size >= 4 ? (size - 4) / point_bytes : 0;
    return size / point_bytes;
}

} // namespace

// ---- r_sector --------------------------------------------------------------------

bool r_sector::load(vfs::reader_base& in, u16 sector_id)
{
    // Set before anything can fail: the server keeps the record even when load answers false, and
    // link_montecarlo uses the id as an index.
    id = sector_id;
    if (in.chunk_find(sector_model_chunk) < sizeof(u32)) {
        rlog("! sector %u: no model index", sector_id);
        return false;
    }
    const u32 index = in.r_u32();
    const urender::mesh_server& meshes = rimpl.meshes();
    if (index >= meshes.static_model_count()) {
        rlog("! sector %u: model %u is past the level's %u models", sector_id, index, meshes.static_model_count());
        return false;
    }
    model = meshes.static_model(index);
    return true;
}

// ---- r_portal --------------------------------------------------------------------

bool r_portal::load(vfs::reader_base& in, u16 chunk_id, u32 version)
{
    id = chunk_id;
    const u32 count = point_count(in, version);
    // elapsed is asked after point_count, so in version 2 the count's own bytes are no longer in
    // it. Returning here leaves points empty, which is what usable() tests.
    if (count < 3 || count > max_points || u64(count) * point_bytes > u64(in.elapsed())) {
        rlog("! level.portals: portal %u holds %u points in %d bytes (3 to %u expected), ignored", chunk_id, count,
             in.size(), max_points);
        return false;
    }
    for (u32 i = 0; i < count; ++i) {
        const float x = in.r_float(), y = in.r_float(), z = in.r_float();
        (void)points.push_back({x, y, z, 1});
    }
    if (version >= 2)
        in.r_stringz(name, str_shared::str_type{});
    flag = version >= 1 && in.r_u32() != 0 ? 1 : 0;
    _vec3<float> centre{0, 0, 0};
    for (const _vector& p : points)
        centre = {centre.x + p.x, centre.y + p.y, centre.z + p.z};
    centre = {centre.x / float(count), centre.y / float(count), centre.z / float(count)};
    float largest = 0;
    for (const _vector& p : points) {
        const _vec3<float> d{p.x - centre.x, p.y - centre.y, p.z - centre.z};
        largest = std::fmax(largest, dot(d, d));
    }
    sphere = {centre, std::sqrt(largest)};
    _vec3<float> sum{0, 0, 0};
    // Each fan triangle adds a unit normal, so small and large triangles weigh the same and one
    // without area adds zero. Four points give the triangles 0-1-2 and 0-2-3.
    for (u32 i = 1; i + 1 < count; ++i) {
        const _vec3<float> n = normalised(cross(sub(points[i], points[0]), sub(points[i + 1], points[i])));
        sum = {sum.x + n.x, sum.y + n.y, sum.z + n.z};
    }
    const float fans = float(count - 2);
    plane.n = normalised({sum.x / fans, sum.y / fans, sum.z / fans});
    plane.d = -(plane.n.x * points[0].x + plane.n.y * points[0].y + plane.n.z * points[0].z);
    open = 0;
    front = back = nullptr;
    throughput = 1.0f;
    return true;
}

void r_portal::link(const urender::sector_server& server)
{
    // A side already found is kept, so further passes only work on sides that are still null.
    if (!front)
        front = link_montecarlo(server, plane.n);
    if (!back)
        back = link_montecarlo(server, {-plane.n.x, -plane.n.y, -plane.n.z});
}

r_sector* r_portal::link_montecarlo(const urender::sector_server& server, const _vec3<float>& direction) const
{
    const _vec3<float> n = normalised(direction);
    _vec3<float> axis;
    // With a normal almost straight up or down, x and z are near zero and the other branch would
    // divide by almost nothing. Both branches give a unit axis at right angles to n.
    if (std::fabs(std::fabs(n.y) - 1) < 0.00001f) {
        const float s = std::sqrt(n.x * n.x + n.y * n.y);
        axis = {-n.y / s, n.x / s, 0};
    } else {
        const float s = std::sqrt(n.x * n.x + n.z * n.z);
        axis = {n.z / s, 0, -n.x / s};
    }
    u16 counts[urender::sector_server::max_sectors];
    const float reach = std::sqrt(sphere.r);
    for (u32 ring = 1; ring <= link_rings; ++ring) {
        const float t = float(ring) / float(link_rings);
        // The square packs the rings close to the portal: ring 1 lies at 1% of reach, ring 5 at
        // 25% and ring 10 at the whole of it.
        const float step = reach * t * t;
        const _vec3<float> origin{sphere.c.x + direction.x * step, sphere.c.y + direction.y * step,
                                  sphere.c.z + direction.z * step};
        // Votes are not carried from ring to ring: the nearest ring with a hit decides alone, and
        // farther ones are not cast.
        for (u16& c : counts)
            c = 0;
        bool any = false;
        for (u32 j = 0; j < link_rays; ++j) {
            const _vec3<float> ray = rotate(axis, n, float(j) / float(link_rays) * two_pi);
            if (const r_sector* found = server.detect(origin, normalised(ray), true)) {
                ++counts[found->id];
                any = true;
            }
        }
        if (!any)
            continue;
        // The strict comparison gives a tie to the lower index: with four votes each for sectors 2
        // and 5, sector 2 is answered.
        u32 best = 0;
        for (u32 s = 1; s < server.count(); ++s)
            if (counts[s] > counts[best])
                best = s;
        return const_cast<r_sector*>(server.sector(best));
    }
    return nullptr;
}

// Both sides must be set, since neither pointer is tested here; link_portals checks them first.
void r_portal::commit()
{
    (void)grown(front->portals.push_back(id), "sector portals");
    (void)grown(back->portals.push_back(id), "sector portals");
}

r_sector* r_portal::far_side(const _vec3<float>& point) const
{
    // With normal (0, 1, 0) and d = -2, a point at y = 5 gives 3 and the answer is back. A point
    // exactly on the plane gives 0 and gets front.
    const float side = plane.n.x * point.x + plane.n.y * point.y + plane.n.z * point.z + plane.d;
    return side > 0 ? back : front;
}
