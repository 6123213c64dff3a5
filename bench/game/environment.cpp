// The environment's per-frame work, as ratios of the least thread times of
// 64 frames each, work / peer:
// - "mixer" (aim 1.0): a frame's blend of two presets (cenv_mixer::update),
//   the serial step's whole copy of the mixer and the renderer's state
//   filled from the copy (env_fill_scene), against a plain scalar loop that
//   blends the same floats, copies them and copies them once more;
// - "strokes" (aim 1.5): the lightning's frame of 64 free strokes
//   (cenv_effect_lightning::on_frame: progress, centre, colour, light)
//   against a plain loop over the same 64 transforms working out each
//   stroke's progress, centre and light.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "game/world/environment/environment.h"
#include "thread_clock.h"
#include "uRender/effects/env_lightning.h"
#include "vEdiroz/engine/cengine.h"

namespace {

constexpr int frames_per_sample = 64;
constexpr int strokes = 64;
// The floats a frame blends: 21 plain values and 8 colours of 4, the sky
// rotation and two direction pairs, 2 fog distances and 2 directions of 3.
constexpr int blended_floats = 21 + 8 * 4 + 1 + 4 + 2 + 6;

env_handle_def::ptr preset(const char* name, float shade)
{
    env_handle_def::ptr made(new env_handle_def);
    made->name = str_shared(name);
    made->sky_texture = str_shared(name);
    made->sky_color = {shade, shade, shade, 1};
    made->fog_distance = 100 + 300 * shade;
    made->sun_dir = {-30 - 20 * shade, 60 + 100 * shade};
    made->flares_dir = made->sun_dir;
    made->sky_rotation = 6 * shade;
    return made;
}

void mixer_frame_vs_plain_loop(benchmark::State& state)
{
    cenv_mixer mixer;
    mixer.append(preset("day", 0.9f), 0, true, serializable_callback(), 0);
    mixer.append(preset("night", 0.1f), 1000, false, serializable_callback(), 0);
    mixer.update(0, {0, 0, 0, 1}, 100);
    cenv_mixer copy;
    urender::environment_state scene;
    std::vector<float> from(blended_floats), to(blended_floats), blended(blended_floats), copied(blended_floats),
        filled(blended_floats);
    for (int i = 0; i < blended_floats; ++i)
        from[size_t(i)] = float(i), to[size_t(i)] = float(2 * i + 1);
    bench::paired_times times;
    u32 now = 1;
    for (auto _ : state) {
        const double work = bench::thread_time([&] {
            for (int frame = 0; frame < frames_per_sample; ++frame) {
                mixer.update(++now % 900000, {0, 1, 0, 1}, 100);
                copy = mixer;
                env_fill_scene(copy, 1, scene);
            }
        });
        const double reference = bench::thread_time([&] {
            for (int frame = 0; frame < frames_per_sample; ++frame) {
                const float f = float(++now % 1000) / 1000;
                for (int i = 0; i < blended_floats; ++i)
                    blended[size_t(i)] = from[size_t(i)] + (to[size_t(i)] - from[size_t(i)]) * f;
                copied = blended;
                filled = copied;
            }
        });
        benchmark::DoNotOptimize(scene);
        benchmark::DoNotOptimize(filled.data());
        times.add(work, reference);
        state.SetIterationTime(work);
    }
    state.counters["ratio"] = times.ratio();
}

// The plain loop's stroke: a transform and a life.
struct plain_stroke {
    _matrix xform;
    u32 start, end;
    float length, phase;
    _vector center;
};

void strokes_frame_vs_plain_loop(benchmark::State& state)
{
    cenv_effect_lightning effect;
    std::vector<plain_stroke> plain;
    const u32 t0 = engine.timing().engine_time();
    for (int i = 0; i < strokes; ++i) {
        const _matrix xform = {{1, 0, 0, 0}, {0, 10, 0, 0}, {0, 0, 1, 0}, {float(i), 20, 5, 1}};
        // Lives far longer than the samples: every frame ages every stroke.
        (void)effect.append_lightning(nullptr, nullptr, xform, 1e6f);
        plain.push_back({xform, t0, t0 + 1000000000u, 10, 0, {}});
    }
    lightning_light light;
    float rgb[3] = {};
    bench::paired_times times;
    u32 now = t0;
    for (auto _ : state) {
        const double work = bench::thread_time([&] {
            for (int frame = 0; frame < frames_per_sample; ++frame)
                effect.on_frame(++now, {0, 1, 0, 1}, light);
        });
        const double reference = bench::thread_time([&] {
            for (int frame = 0; frame < frames_per_sample; ++frame) {
                ++now;
                float best = -0.001f;
                for (plain_stroke& s : plain) {
                    s.phase = float(u64(now - s.start) * 4096 / (s.end - s.start)) / 4096;
                    const float n = std::sqrt(s.xform.j.x * s.xform.j.x + s.xform.j.y * s.xform.j.y +
                                              s.xform.j.z * s.xform.j.z);
                    const float k = 0.5f * s.length / n;
                    s.center = {s.xform.c.x - s.xform.j.x * k, s.xform.c.y - s.xform.j.y * k,
                                s.xform.c.z - s.xform.j.z * k, 1};
                    if (s.phase > best) {
                        best = s.phase;
                        rgb[0] += 1, rgb[1] += 1, rgb[2] += 1;
                        const float dx = -s.center.x, dy = 1 - s.center.y, dz = -s.center.z;
                        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
                        light.direction = {dx / d, dy / d, dz / d, 0};
                    }
                }
            }
        });
        benchmark::DoNotOptimize(light);
        benchmark::DoNotOptimize(rgb);
        times.add(work, reference);
        state.SetIterationTime(work);
    }
    if (effect.stroke_count() != u32(strokes))
        state.SkipWithError("strokes ended during the run");
    state.counters["ratio"] = times.ratio();
}

} // namespace

BENCHMARK(mixer_frame_vs_plain_loop)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(strokes_frame_vs_plain_loop)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK_MAIN();
