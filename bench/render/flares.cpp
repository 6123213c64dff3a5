// The flares' per-frame work: 200 instances of 6 elements faded and their
// quads written (fade_instance and flare_quads), as ratios of the least
// thread times of 8 frames each, work / peer, against two plain loops
// writing the same 4,800 vertices a frame:
// - "ratio" (aim 1.5; "share" its inverse): each element's turned axes,
//   four corners moved to its depth and one packed colour, without the
//   fades, the atlas, the size rules and the flags the renderer must apply;
// - "ratio_same_work": a plain loop doing all of that too: the instance's
//   fade by angle, cull and distance, then per element the flags, the size
//   by source distance and distance, the fades to the source and of the
//   cone, the colours, the offset and the atlas cell.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "thread_clock.h"
#include "uRender/effects/flares_renderer.h"

namespace {

constexpr int instances = 200;
constexpr int elements = 6;
// Frames timed together: one takes a few tens of microseconds, short
// enough for the thread clock of a virtual machine to read no time at all
// for it now and then.
constexpr int frames_per_sample = 8;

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

// 1 for mode none, else the smoothstep from start to end, falling for mode
// out and rising otherwise.
float plain_fade(u8 mode, float start, float end, float x)
{
    if (mode == flares::fade_mode::none)
        return 1;
    const float lo = std::min(start, end), hi = std::max(start, end);
    const float a = mode == flares::fade_mode::out ? hi : lo, b = mode == flares::fade_mode::out ? lo : hi;
    const float u = (std::clamp(x, lo, hi) - a) / (b - a);
    return u * u * (3 - 2 * u);
}

// The same work written plainly: the fade of the frame, then each drawn
// element's quad with all its rules (the view looks down +z from the
// origin, as the scene's does).
u32 same_work(flares::instance& f, const flares::view& from, float dt, urender::effect_vertex* out)
{
    namespace bits = flares::element_flags;
    const flares::def& d = *f.desc;
    const float dx = f.position.x - from.eye.x, dy = f.position.y - from.eye.y, dz = f.position.z - from.eye.z;
    const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float c = dz / dist;
    float target = f.enabled && c >= d.fade_to_camera && dist <= d.cull_distance ? 1.0f : 0.0f;
    target *= plain_fade(d.distance_fade, d.distance_fade_start, d.distance_fade_end, dist);
    const float k = dt / (f.fade > target ? d.fade_in_time : d.fade_out_time);
    f.fade = std::fabs(target - f.fade) <= k ? target : f.fade + (target > f.fade ? k : -k);
    const float ax = dx / dist / c, ay = dy / dist / c, l = std::sqrt(ax * ax + ay * ay);
    const float w_cone = (f.direction.x * dx + f.direction.y * dy + f.direction.z * dz) / dist, w2 = w_cone * w_cone;
    const float cone = std::min(
        3.14159265f, 1.5707963f + w_cone * (0.892399f + w2 * (1.693204f + w2 * (-3.853735f + 2.838933f * w2))));
    const float g = 1 / (4 * dist * from.tan_half_fov);
    u32 written = 0;
    for (const flares::element& e : d.elements) {
        if (!(e.flags0 & bits::drawn))
            continue;
        const float r = l * std::fabs(e.position - 1);
        // The element's axes on the screen: the camera's right or the
        // flare's screen axis, turned by the element's rotation.
        const float cs = std::cos(e.rotation), sn = std::sin(e.rotation);
        const bool on_axis = (e.flags0 & bits::turn_from_axis) && l > 0;
        const float rx = on_axis ? ax / l : 1, ry = on_axis ? ay / l : 0;
        const float a[2] = {rx * cs - ry * sn, rx * sn + ry * cs}, b[2] = {-a[1], a[0]};
        const float scale = std::max(0.0f, 2 * r * e.size_to_src + 1);
        const float w = e.size.x * scale * ((e.flags0 & bits::width_by_distance) ? g : 1);
        const float h = e.size.y * scale * ((e.flags0 & bits::height_by_distance) ? g : 1);
        const _vec4<float> m = (e.flags0 & bits::instance_colour) ? f.color : _vec4<float>{1, 1, 1, 1};
        const float alpha = plain_fade(e.fade_to_src, e.fade_to_src_start, e.fade_to_src_end, r) *
                            plain_fade(e.cone_fade, e.cone_fade_start, e.cone_fade_end, cone) * f.fade *
                            from.opacity * m.w * e.color.w;
        if (alpha < 1.0f / 255)
            continue;
        const u32 colour = urender::pack_argb({m.x * e.color.x, m.y * e.color.y, m.z * e.color.z, alpha});
        const float cx = ax * e.position + e.offset.x * a[0] + e.offset.y * b[0];
        const float cy = ay * e.position + e.offset.x * a[1] + e.offset.y * b[1];
        const float depth = e.position * dist + 1;
        const float side[4][2] = {{1, -1}, {-1, -1}, {1, 1}, {-1, 1}};
        float corner[4][2];
        for (int i = 0; i < 4; ++i) {
            corner[i][0] = side[i][0] * w * a[0] + side[i][1] * h * b[0];
            corner[i][1] = side[i][0] * w * a[1] + side[i][1] * h * b[1];
        }
        const u32 columns = e.tf_columns ? e.tf_columns : 1, rows = e.tf_rows ? e.tf_rows : 1;
        const float x0 = float(e.tf_num % columns) / float(columns), x1 = x0 + 1 / float(columns);
        const float y0 = float(e.tf_num / columns) / float(rows), y1 = y0 + 1 / float(rows);
        const float uv[4][2] = {{x1, y1}, {x0, y1}, {x1, y0}, {x0, y0}};
        for (int i = 0; i < 4; ++i) {
            const float x = cx + corner[i][0], y = cy + corner[i][1];
            const float to = depth / std::sqrt(x * x + y * y + 1);
            out[4 * written + u32(i)] = {x * to, y * to, to, colour, uv[i][0], uv[i][1]};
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
    std::vector<flares::instance> copies = s.flares;
    bench::paired_times times, same;
    for (auto _ : state) {
        u32 written = 0, work_written = 0, same_written = 0;
        const double work = bench::thread_time([&] {
            for (int frame = 0; frame < frames_per_sample; ++frame)
                for (int i = 0; i < instances; ++i) {
                    flares::instance& f = s.flares[size_t(i)];
                    flares::fade_instance(f, s.from, 1, 0.016f);
                    work_written += flares::flare_quads(f, s.from, out.data() + size_t(i) * elements * 4, priority);
                }
        });
        const double reference = bench::thread_time([&] {
            for (int frame = 0; frame < frames_per_sample; ++frame)
                for (int i = 0; i < instances; ++i)
                    written += plain_quads(s.flares[size_t(i)], s.from, plain.data() + size_t(i) * elements * 4);
        });
        const double same_reference = bench::thread_time([&] {
            for (int frame = 0; frame < frames_per_sample; ++frame)
                for (int i = 0; i < instances; ++i)
                    same_written +=
                        same_work(copies[size_t(i)], s.from, 0.016f, plain.data() + size_t(i) * elements * 4);
        });
        benchmark::DoNotOptimize(written);
        benchmark::DoNotOptimize(work_written);
        if (same_written != work_written)
            state.SkipWithError("the plain loop writes other elements than the renderer");
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(plain.data());
        times.add(work, reference);
        same.add(work, same_reference);
        state.SetIterationTime(work);
    }
    state.counters["ratio"] = times.ratio();
    state.counters["share"] = 1 / times.ratio();
    state.counters["ratio_same_work"] = same.ratio();
}

} // namespace

BENCHMARK(fade_and_write_vs_plain_loop)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK_MAIN();
