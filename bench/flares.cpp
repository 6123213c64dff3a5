// The flares' per-frame work against a plain peer, as the ratio of the least
// thread times over the iterations (counter "ratio", work / reference;
// "share" its inverse): 200 instances of 6 elements faded and their quads
// written (fade_instance and flare_quads) against a plain loop writing the
// same 4,800 vertices: each element's turned axes, four corners moved to
// its depth and one packed colour, without the fades, the atlas and the
// flags (aim 1.5).

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "thread_clock.h"
#include "uRender/effects/flares_renderer.h"

namespace {

constexpr int instances = 200;
constexpr int elements = 6;

struct scene {
    flares::def description;
    std::vector<flares::instance> flares = std::vector<flares::instance>(instances);
    flares::view from;

    scene()
    {
        description.distance_fade = flares::fade_mode::out;
        description.distance_fade_start = 10;
        description.distance_fade_end = 200;
        for (int e = 0; e < elements; ++e) {
            flares::element element;
            element.position = 1.0f - 0.4f * float(e);
            element.flags0 = 0x1F;
            element.tf_columns = 4;
            element.tf_rows = 4;
            element.tf_num = u8(e);
            (void)description.elements.push_back(element);
        }
        std::mt19937 random(3);
        std::uniform_real_distribution<float> across(-30, 30), depth(5, 120);
        for (flares::instance& f : flares) {
            f.desc = &description;
            f.position = {across(random), across(random) * 0.3f, depth(random), 1};
            f.fade = 1;
        }
    }
};

// The peer: the plain billboard work of the same elements.
u32 plain_quads(const flares::instance& f, const flares::view& from, urender::effect_vertex* out)
{
    const float dx = f.position.x - from.eye.x, dy = f.position.y - from.eye.y, dz = f.position.z - from.eye.z;
    const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float ax = dx / dist / (dz / dist), ay = dy / dist / (dz / dist);
    u32 written = 0;
    for (const flares::element& e : f.desc->elements) {
        const float c = std::cos(e.rotation), s = std::sin(e.rotation);
        const float cx = ax * e.position, cy = ay * e.position, d = e.position * dist + 1;
        const float w = e.size.x, h = e.size.y;
        const float corner[4][2] = {{w * c + h * s, w * s - h * c}, {-w * c + h * s, -w * s - h * c},
                                    {w * c - h * s, w * s + h * c}, {-w * c - h * s, -w * s + h * c}};
        const u32 colour = urender::pack_argb({e.color.x, e.color.y, e.color.z, e.color.w * f.fade});
        for (int i = 0; i < 4; ++i) {
            const float x = cx + corner[i][0], y = cy + corner[i][1];
            const float k = d / std::sqrt(x * x + y * y + 1);
            out[4 * written + u32(i)] = {x * k, y * k, k, colour, float(i & 1), float(i >> 1)};
        }
        ++written;
    }
    return written;
}

void fade_and_write_vs_plain_loop(benchmark::State& state)
{
    static scene s;
    std::vector<urender::effect_vertex> out(size_t(instances) * elements * 4);
    std::vector<urender::effect_vertex> plain(out.size());
    float priority = 0;
    bench::paired_times times;
    for (auto _ : state) {
        u32 written = 0;
        const double work = bench::thread_time([&] {
            for (int i = 0; i < instances; ++i) {
                flares::instance& f = s.flares[size_t(i)];
                flares::fade_instance(f, s.from, 1, 0.016f);
                written += flares::flare_quads(f, s.from, out.data() + size_t(i) * elements * 4, priority);
            }
        });
        const double reference = bench::thread_time([&] {
            for (int i = 0; i < instances; ++i)
                written += plain_quads(s.flares[size_t(i)], s.from, plain.data() + size_t(i) * elements * 4);
        });
        benchmark::DoNotOptimize(written);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(plain.data());
        times.add(work, reference);
        state.SetIterationTime(work);
    }
    state.counters["ratio"] = times.ratio();
    state.counters["share"] = 1 / times.ratio();
}

} // namespace

BENCHMARK(fade_and_write_vs_plain_loop)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK_MAIN();
