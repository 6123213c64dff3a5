// The static wall marks' share of the pass with 512 marks in view: each
// tested against the view frustum, aged and scored, then the four vertices
// of each listed mark filled (fill_static_vertices, the pass's fill), against a plain loop
// writing the same 2,048 level vertices from the marks' centres, as the
// ratio of the least thread times of 16 passes each (counter "ratio",
// work / reference; "share" its inverse; aim 1.5).

#include <benchmark/benchmark.h>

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
    bench::paired_times times;
    u32 drawn = 0;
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
        benchmark::DoNotOptimize(vertices.data());
        times.add(work, reference);
        state.SetIterationTime(work);
    }
    state.counters["ratio"] = times.ratio();
    state.counters["share"] = 1 / times.ratio();
    state.counters["drawn"] = drawn;
}

} // namespace

BENCHMARK(static_pass_vs_plain_loop)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK_MAIN();
