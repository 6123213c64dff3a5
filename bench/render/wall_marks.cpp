// The static wall marks' share of the pass with 512 marks in view: each
// tested against the view frustum, aged and scored, then the four vertices
// of each listed mark filled (fill_static_vertices, the pass's fill), as
// ratios of the least thread times of 16 passes each, work / peer, against
// two plain loops:
// - "ratio" (aim 1.5; "share" its inverse): a loop writing the same 2,048
//   level vertices from the marks' centres, an axis-aligned square each,
//   with one colour and fixed texture coordinates; it does none of the
//   cull, the ageing, the score, the turned square, the packed normal and
//   life or the atlas cell that the pass must do;
// - "ratio_same_work": a plain one-mark-at-a-time loop doing all of that
//   work over a copy of the records and writing the same vertices.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "thread_clock.h"
#include "uRender/backend/matrix4.h"
#include "uRender/effects/wall_marks.h"
#include "uRender/front/frame_math.h"

namespace {

constexpr u32 marks = 512;
// Passes timed together: one pass takes a few tens of microseconds, too
// short for the thread clock of a virtual machine, which now and then
// reads no time at all for it.
constexpr u32 passes_per_sample = 16;

const _vector eye = {0, 10, -20, 1};

// A view from above and behind the marks, looking down at them.
frustum view_of_the_floor()
{
    const float s = 0.70710678f;
    const _matrix world = {{1, 0, 0, 0}, {0, s, s, 0}, {0, -s, s, 0}, eye};
    const _matrix vp = urender::mul(urender::inverse(world), urender::perspective(90.0f, 1.0f, 0.1f, 200.0f));
    frustum view;
    view.do_construct_from_matrix44(vp, 0x1F);
    view._finalize();
    return view;
}

// 512 marks of 0.2 m on the floor, a grid of 32 by 16 half a metre apart.
void add_marks(urender::wmark_server& server)
{
    const gtl::weak_ptr<uobject> floor;
    for (u32 i = 0; i < marks; ++i) {
        const _vector at = {float(i % 32) * 0.5f - 8, 0, float(i / 32) * 0.5f, 1};
        server.add_bulletmark(u16(i & 3), at, {0, 1, 0, 0}, 0.2f, false, floor, 0xFFFF, 0.26f, {0, 0, 0, 0});
    }
}

// The same work written plainly, one mark and one channel at a time, over
// a copy of the records: the planes' sphere test, the ageing, the score,
// then the turned square, the packed normal and life and the atlas cell.
u32 same_work(std::vector<urender::wmark_server::bmark>& records, const frustum& sight,
              const urender::wmark_view& view, float cell_width, float cell_height, vformat::v_level* out)
{
    const auto byte = [](float value) { return u32(std::clamp(255.0f * value + 0.5f, 0.0f, 255.0f)); };
    const auto unit = [](float value) { return s16(std::clamp(value * 32767.0f, 0.0f, 32767.0f)); };
    const float crowding = 1.0f + 2.0f * float(records.size()) / float(urender::r_wmark_limit);
    u32 written = 0;
    for (urender::wmark_server::bmark& m : records) {
        bool in_sight = true;
        for (u32 p = 0; p < sight.count; ++p) {
            const _plane& plane = sight.planes[p].plane;
            in_sight = in_sight && !(m.radius < plane.n.x * m.centre.x + plane.n.y * m.centre.y +
                                                    plane.n.z * m.centre.z + plane.d);
        }
        m.life -= view.dt * (in_sight ? urender::r_wmark_fade_visible : urender::r_wmark_fade_hidden) * crowding;
        if (m.life < 0 || !in_sight)
            continue;
        const float dx = m.centre.x - view.eye.x, dy = m.centre.y - view.eye.y, dz = m.centre.z - view.eye.z;
        const float distance_sq = dx * dx + dy * dy + dz * dz, distance = std::sqrt(distance_sq);
        const float score = -(m.radius * m.radius / distance_sq) *
                            ((dx * m.normal.x + dy * m.normal.y + dz * m.normal.z) / distance) *
                            (m.life / urender::r_wmark_lifetime);
        if (score < view.threshold || written == marks)
            continue;
        const _vector& t = m.tangent;
        const _vector& n = m.normal;
        float bx = t.y * n.z - t.z * n.y, by = t.z * n.x - t.x * n.z, bz = t.x * n.y - t.y * n.x;
        const float length = std::sqrt(bx * bx + by * by + bz * bz);
        bx /= length, by /= length, bz /= length;
        const float r = m.radius;
        const u32 colour = byte(m.life / urender::r_wmark_lifetime) << 24 | byte(0.5f * n.x + 0.5f) << 16 |
                           byte(0.5f * n.y + 0.5f) << 8 | byte(0.5f * n.z + 0.5f);
        const float s = float(m.frame & 0xFF) * cell_width, v = float(m.frame >> 8) * cell_height;
        const s16 u0 = unit(s), u1 = unit(s + cell_width), v0 = unit(v), v1 = unit(v + cell_height);
        const float side[4][2] = {{-r, -r}, {r, -r}, {-r, r}, {r, r}};
        const s16 uv[4][2] = {{u0, v1}, {u0, v0}, {u1, v1}, {u1, v0}};
        for (u32 k = 0; k < 4; ++k)
            *out++ = {m.centre.x + side[k][0] * t.x + side[k][1] * bx, m.centre.y + side[k][0] * t.y + side[k][1] * by,
                      m.centre.z + side[k][0] * t.z + side[k][1] * bz, colour, u32(s32(m.extra.x)), 0, uv[k][0],
                      uv[k][1], {0, 0}};
        ++written;
    }
    return written;
}

// The plain reference: the four corners of an axis-aligned square around
// each centre, written with fixed texture coordinates.
void plain_vertices(const std::vector<_vec3<float>>& centres, vformat::v_level* out)
{
    const float r = 0.1f;
    for (const _vec3<float>& c : centres) {
        const float corners[4][2] = {{-r, -r}, {r, -r}, {-r, r}, {r, r}};
        for (u32 k = 0; k < 4; ++k)
            *out++ = {c.x + corners[k][0], c.y, c.z + corners[k][1], 0xFF80FF80u, 0, 0, s16(k & 1 ? 32767 : 0),
                      s16(k & 2 ? 32767 : 0), {0, 0}};
    }
}

void static_pass_vs_plain_loop(benchmark::State& state)
{
    urender::wmark_server server;
    add_marks(server);
    const frustum sight = view_of_the_floor();
    urender::wmark_view view;
    view.eye = eye;
    view.dt = 1e-6f;
    std::vector<u16> listed(marks);
    std::vector<vformat::v_level> vertices(4 * marks);
    std::vector<_vec3<float>> centres;
    for (u32 i = 0; i < server.static_count(); ++i)
        centres.push_back(server.static_mark(i).centre);
    std::vector<urender::wmark_server::bmark> records;
    for (u32 i = 0; i < server.static_count(); ++i)
        records.push_back(server.static_mark(i));
    bench::paired_times times, same;
    u32 drawn = 0, plain_drawn = 0;
    for (auto _ : state) {
        const double work = bench::thread_time([&] {
            for (u32 pass = 0; pass < passes_per_sample; ++pass) {
                drawn = server.cull_static(view, sight, listed.data(), marks);
                server.fill_static_vertices(vertices.data(), listed.data(), drawn);
                benchmark::DoNotOptimize(vertices.data());
            }
        });
        const double reference = bench::thread_time([&] {
            for (u32 pass = 0; pass < passes_per_sample; ++pass) {
                plain_vertices(centres, vertices.data());
                benchmark::DoNotOptimize(vertices.data());
            }
        });
        const double same_reference = bench::thread_time([&] {
            for (u32 pass = 0; pass < passes_per_sample; ++pass) {
                plain_drawn = same_work(records, sight, view, server.cell_width(), server.cell_height(),
                                        vertices.data());
                benchmark::DoNotOptimize(vertices.data());
            }
        });
        benchmark::DoNotOptimize(vertices.data());
        times.add(work, reference);
        same.add(work, same_reference);
        state.SetIterationTime(work);
    }
    state.counters["ratio"] = times.ratio();
    state.counters["share"] = 1 / times.ratio();
    state.counters["ratio_same_work"] = same.ratio();
    state.counters["drawn"] = drawn;
    if (plain_drawn != drawn)
        state.SkipWithError("the plain loop draws other marks than the pass");
}

} // namespace

BENCHMARK(static_pass_vs_plain_loop)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK_MAIN();
