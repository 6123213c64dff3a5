// The sun's shadow helpers. Ratios are of the least processor times over the
// iterations (counter "ratio", work / reference; "share" its inverse).
//
// clipped_aabb_vs_corner_loop: the far-range receivers of 5,000 boxes, half
// of them crossing the clipper's planes, clipped and projected into bounds,
// against a plain loop projecting every box's 8 corners into bounds
// (aim 4).
// compute_caster_model: the caster volume of a view slice for an oblique
// sun, built and turned into planes, per call.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "thread_clock.h"
#include "uRender/backend/matrix4.h"
#include "uRender/front/frame_math.h"
#include "uRender/lights/sun_caster_volume.h"
#include "uRender/lights/sun_clipper.h"

namespace {

constexpr int box_count = 5000;

_aabb3 empty_bounds() { return {{1e30f, 1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f, -1e30f}}; }

// The clipper is the box [-50, 50]^3; even boxes lie inside it, odd ones
// straddle its +x face.
std::vector<_aabb3> receivers()
{
    std::vector<_aabb3> boxes;
    for (int i = 0; i < box_count; ++i) {
        const float y = float(i % 90) - 45;
        const float z = float((i / 90) % 90) - 45;
        const float x = (i & 1) ? 48.0f : float(i % 80) - 40;
        boxes.push_back({{x, y, z, 0}, {x + 4, y + 2, z + 3, 0}});
    }
    return boxes;
}

urender::sun_clipper cube_clipper()
{
    urender::sun_clipper clipper;
    const _plane planes[6] = {{{1, 0, 0}, -50}, {{-1, 0, 0}, -50}, {{0, 1, 0}, -50},
                              {{0, -1, 0}, -50}, {{0, 0, 1}, -50}, {{0, 0, -1}, -50}};
    for (const _plane& p : planes)
        clipper._add(p);
    clipper._finalize();
    return clipper;
}

void extend_by_corners(_aabb3& bounds, const _aabb3& box, const _matrix& m)
{
    for (u32 c = 0; c < 8; ++c) {
        const float x = (c & 1) ? box.max.x : box.min.x;
        const float y = (c & 2) ? box.max.y : box.min.y;
        const float z = (c & 4) ? box.max.z : box.min.z;
        const float w = x * m.i.w + y * m.j.w + z * m.k.w + m.c.w;
        const float inv = 1 / w;
        const float px = (x * m.i.x + y * m.j.x + z * m.k.x + m.c.x) * inv;
        const float py = (x * m.i.y + y * m.j.y + z * m.k.y + m.c.y) * inv;
        const float pz = (x * m.i.z + y * m.j.z + z * m.k.z + m.c.z) * inv;
        bounds.min = {std::min(bounds.min.x, px), std::min(bounds.min.y, py), std::min(bounds.min.z, pz), 1};
        bounds.max = {std::max(bounds.max.x, px), std::max(bounds.max.y, py), std::max(bounds.max.z, pz), 1};
    }
}

void clipped_aabb_vs_corner_loop(benchmark::State& state)
{
    const std::vector<_aabb3> boxes = receivers();
    const urender::sun_clipper clipper = cube_clipper();
    const _matrix cascade = urender::orthographic(60, -60, 60);
    bench::paired_times times;
    for (auto _ : state) {
        _aabb3 clipped = empty_bounds();
        _aabb3 plain = empty_bounds();
        const double work = bench::thread_time([&] {
            for (const _aabb3& box : boxes)
                clipper.clipped_aabb(clipped, box, cascade);
            benchmark::DoNotOptimize(clipped);
        });
        const double reference = bench::thread_time([&] {
            for (const _aabb3& box : boxes)
                extend_by_corners(plain, box, cascade);
            benchmark::DoNotOptimize(plain);
        });
        times.add(work, reference);
        state.SetIterationTime(work);
    }
    state.counters["ratio"] = times.ratio();
    state.counters["share"] = 1 / times.ratio();
}

// The far slice of a camera at the origin looking along +z: 16 to 300 m.
void fill_slice(urender::dumb_convex_volume& volume)
{
    static constexpr _vector corners[8] = {{-1, -1, 0, 1}, {-1, -1, 1, 1}, {-1, 1, 1, 1}, {-1, 1, 0, 1},
                                           {1, 1, 1, 1},   {1, 1, 0, 1},   {1, -1, 1, 1},  {1, -1, 0, 1}};
    static constexpr u32 faces[6][4] = {{0, 3, 5, 7}, {1, 2, 3, 0}, {6, 7, 5, 4},
                                        {4, 2, 1, 6}, {3, 2, 4, 5}, {1, 0, 7, 6}};
    const _matrix to_world = urender::inverse(urender::perspective(70, 16.0f / 9, 16, 300));
    for (const _vector& c : corners) {
        const _vector h = {c.x * to_world.i.x + c.y * to_world.j.x + c.z * to_world.k.x + to_world.c.x,
                           c.x * to_world.i.y + c.y * to_world.j.y + c.z * to_world.k.y + to_world.c.y,
                           c.x * to_world.i.z + c.y * to_world.j.z + c.z * to_world.k.z + to_world.c.z,
                           c.x * to_world.i.w + c.y * to_world.j.w + c.z * to_world.k.w + to_world.c.w};
        (void)volume.points.push_back({h.x / h.w, h.y / h.w, h.z / h.w, 1});
    }
    for (const auto& face : faces) {
        urender::dumb_convex_volume::_poly poly;
        (void)poly.indices.assign(face, face + 4);
        (void)volume.polygons.push_back(std::move(poly));
    }
}

void compute_caster_model(benchmark::State& state)
{
    for (auto _ : state) {
        urender::dumb_convex_volume volume;
        fill_slice(volume);
        r_vector<_plane> planes;
        volume.compute_caster_model(planes, {0.3f, -0.8f, 0.52f, 0});
        benchmark::DoNotOptimize(planes.data());
    }
}

} // namespace

BENCHMARK(clipped_aabb_vs_corner_loop)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(compute_caster_model)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
