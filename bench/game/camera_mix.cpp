// The camera manager's frame with eight playing relative tracks: the mix
// (each track's post-process contribution, transform, HUD, aspect,
// slow-motion, feedback and volume channels) and the commit of the view,
// projection, view projection and six frustum planes, against glm building
// the same view, projection and planes from the same eight transforms in a
// flat loop. The engine's frame delta stays 0, so the tracks' channels are
// not evaluated again: what is measured is the mix and the commit.
//
// A second pair: coloranim_calculate at a million times against a plain
// loop of std::upper_bound and linear blends of the four components over
// the same keys. "ratio"
// is our time over the peer's, both taken in the same iteration.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "core/math/coloranim.h"
#include "game/camera/camera_track.h"
#include "game/camera/camera_track_data.h"
#include "uRender/front/render_settings.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/camera_manager.h"

namespace {

constexpr u32 track_count = 8;

void constant(cenvelope& envelope, float value)
{
    st_key key;
    key.time = 0;
    key.value = value;
    (void)envelope.keys().push_back(key);
    key.time = 4;
    (void)envelope.keys().push_back(key);
}

struct scene {
    std::vector<std::unique_ptr<camera_track_data>> records;
    camera_manager cameras;
    std::vector<glm::mat4> transforms;
};

scene& the_scene()
{
    static scene* s = [] {
        scene* out = new scene;
        for (u32 i = 0; i < track_count; ++i) {
            auto record = std::make_unique<camera_track_data>();
            record->time_end = 4;
            record->flags = track_looped | track_relative;
            constant(record->envelopes[ch_position_x], 0.1f * float(i));
            constant(record->envelopes[ch_rotation_y], 0.05f * float(i));
            constant(record->envelopes[ch_fov], 1.0f);
            constant(record->envelopes[ch_color_mul_r], 0.9f);
            constant(record->envelopes[ch_slowmo], 1.0f);
            constant(record->envelopes[ch_force_feedback1], 0.1f);
            ccamera_track* track = new ccamera_track;
            track->data(*record);
            out->cameras.play_track(track, -1, 0, gtl::weak_ptr<uobject>());
            _matrix m;
            track->get_xform(m);
            out->transforms.push_back(glm::mat4(m.i.x, m.i.y, m.i.z, m.i.w, m.j.x, m.j.y, m.j.z, m.j.w, m.k.x, m.k.y,
                                                m.k.z, m.k.w, m.c.x, m.c.y, m.c.z, m.c.w));
            out->records.push_back(std::move(record));
        }
        return out;
    }();
    return *s;
}

float ours(scene& s)
{
    s.cameras.update();
    return engine.camera().view_projection.c.z;
}

// The same frame with glm: the eight transforms applied in turn to the
// player's frame, the view from the result, the projection, their
// product, and the six normalised planes.
float peer(scene& s)
{
    glm::mat4 m(1.0f);
    for (const glm::mat4& t : s.transforms)
        m = m * t;
    const glm::vec3 eye(m[3]);
    const glm::vec3 forward = glm::normalize(glm::vec3(m[2]));
    const glm::vec3 up = glm::normalize(glm::vec3(m[1]));
    const glm::mat4 view = glm::lookAtLH(eye, eye + forward, up);
    const glm::mat4 projection = glm::perspectiveLH_ZO(glm::radians(r_base_fov), 1.5f, r_near_plane, 100.0f);
    const glm::mat4 vp = projection * view;
    glm::vec4 planes[6];
    const glm::mat4 t = glm::transpose(vp);
    planes[0] = t[3] + t[0];
    planes[1] = t[3] - t[0];
    planes[2] = t[3] + t[1];
    planes[3] = t[3] - t[1];
    planes[4] = t[2];
    planes[5] = t[3] - t[2];
    float sum = 0;
    for (glm::vec4& p : planes) {
        p /= glm::length(glm::vec3(p));
        sum += p.w;
    }
    return sum;
}

template <class Ours, class Peer>
void ratio_of(benchmark::State& state, Ours our_work, Peer peer_work)
{
    using clock = std::chrono::steady_clock;
    double our_seconds = 0, peer_seconds = 0;
    for (auto _ : state) {
        const auto start = clock::now();
        benchmark::DoNotOptimize(our_work());
        const auto middle = clock::now();
        benchmark::DoNotOptimize(peer_work());
        const auto end = clock::now();
        const double mine = std::chrono::duration<double>(middle - start).count();
        our_seconds += mine;
        peer_seconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(mine);
    }
    state.counters["ratio"] = our_seconds / peer_seconds;
}

void camera_mix_ours(benchmark::State& state)
{
    scene& s = the_scene();
    for (auto _ : state)
        benchmark::DoNotOptimize(ours(s));
}

void camera_mix_glm(benchmark::State& state)
{
    scene& s = the_scene();
    for (auto _ : state)
        benchmark::DoNotOptimize(peer(s));
}

void camera_mix_ratio(benchmark::State& state)
{
    scene& s = the_scene();
    ratio_of(state, [&] { return ours(s); }, [&] { return peer(s); });
}

// ---- colour animations -------------------------------------------------------

constexpr u32 evaluations = 1000000;
constexpr u32 curve_length = 10000;

std::vector<coloranim::key> colour_keys()
{
    std::vector<coloranim::key> keys;
    for (s32 t = 0; t < s32(curve_length); t += 625)
        keys.push_back({t, {float(t % 7) / 7, float(t % 5) / 5, float(t % 3) / 3, 1}});
    return keys;
}

float colours_ours(const std::vector<coloranim::key>& keys)
{
    float sum = 0;
    for (u32 i = 0; i < evaluations; ++i) {
        const _vec4<float> c =
            coloranim_calculate(float(i) * 0.37f, curve_length, keys.data(), keys.data() + keys.size(), 0);
        sum += c.x + c.y + c.z + c.w;
    }
    return sum;
}

// The same times, wrapped the same way, blended linearly between the keys
// around them (from the last key round to the first past the end).
float colours_plain(const std::vector<coloranim::key>& keys)
{
    float sum = 0;
    const auto later = [](s32 time, const coloranim::key& k) { return time < k.time; };
    for (u32 i = 0; i < evaluations; ++i) {
        const float t = float(i) * 0.37f;
        const s32 whole = s32(t);
        const float g = float(u32(whole) % curve_length) + (t - float(whole));
        const auto next = std::upper_bound(keys.begin(), keys.end(), s32(g), later);
        const coloranim::key& a = next == keys.begin() ? keys.back() : *(next - 1);
        const coloranim::key& b = next == keys.end() ? keys.front() : *next;
        float span = float(b.time - a.time);
        float offset = g - float(a.time);
        if (span <= 0)
            span += float(curve_length);
        if (offset < 0)
            offset += float(curve_length);
        const float u = offset / span;
        const _vec4<float> c = {(1 - u) * a.value.x + u * b.value.x, (1 - u) * a.value.y + u * b.value.y,
                                (1 - u) * a.value.z + u * b.value.z, (1 - u) * a.value.w + u * b.value.w};
        sum += c.x + c.y + c.z + c.w;
    }
    return sum;
}

void coloranim_ours(benchmark::State& state)
{
    const std::vector<coloranim::key> keys = colour_keys();
    for (auto _ : state)
        benchmark::DoNotOptimize(colours_ours(keys));
    state.SetItemsProcessed(s64(state.iterations()) * evaluations);
}

void coloranim_plain_loop(benchmark::State& state)
{
    const std::vector<coloranim::key> keys = colour_keys();
    for (auto _ : state)
        benchmark::DoNotOptimize(colours_plain(keys));
    state.SetItemsProcessed(s64(state.iterations()) * evaluations);
}

void coloranim_ratio(benchmark::State& state)
{
    const std::vector<coloranim::key> keys = colour_keys();
    ratio_of(state, [&] { return colours_ours(keys); }, [&] { return colours_plain(keys); });
    state.SetItemsProcessed(s64(state.iterations()) * evaluations);
}

} // namespace

BENCHMARK(camera_mix_ours);
BENCHMARK(camera_mix_glm);
BENCHMARK(camera_mix_ratio)->UseManualTime();
BENCHMARK(coloranim_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(coloranim_plain_loop)->Unit(benchmark::kMillisecond);
BENCHMARK(coloranim_ratio)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
