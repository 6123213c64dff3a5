// Ten thousand body cameras turned in one frame: for each, update_pitch and
// update_yaw under soft limits with a limit blend running, then update (the
// view frame from the angles and a rotation offset). The peer does the same
// work plainly: the blend of the limits, the wrap, the soft-band slowdown
// and the clamps in a flat loop, and glm building the same rotations (the
// offset's three turns and the angles' three). "ratio" is our least time
// over the peer's, taken alternately in one run (thread_clock.h).
//
// A thousand bodies' camera sets riding a script's attachment and back:
// each set attaches its view to a point, follows it for four frames, lets
// it go keeping the view's heading and comes back over four more (the
// blends, the arrival checks and their callbacks, the eye and the head
// turn). The peer is the landed camera alone doing the same frames (the
// active camera's update at the eye over the feet) with the blend, the
// arrival test and the heading in a plain loop; "ratio" is the sets' time
// over the peer's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "game/cameras/ccamera_base.h"
#include "game/npc/base_npc_cameras.h"
#include "objects/base/base_npc.h"
#include "objects/spawning/uobject_t.h"
#include "thread_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

constexpr u32 camera_count = 10000;
constexpr float two_pi = 2 * std::numbers::pi_v<float>;
constexpr float pi = std::numbers::pi_v<float>;

struct body_view {
    float pitch = 0, yaw = 0, pending_pitch = 0, pending_yaw = 0;
};

struct scene {
    ccamera_base::static_params params;
    std::vector<std::unique_ptr<ccamera_base>> cameras;
    std::vector<body_view> ours, peer;
    std::vector<glm::vec3> peer_direction, peer_normal;
};

body_view start_view(u32 i)
{
    return {0.4f * std::sin(float(i)), 0.9f * std::cos(float(i)), 0.01f * float(i % 7) - 0.03f,
            0.02f * float(i % 5) - 0.04f};
}

scene& the_scene()
{
    static scene* s = [] {
        engine.timing().initialize();
        scene* out = new scene;
        out->params.lim_yaw = {-1, 1};
        out->params.lim_pitch = {-0.5f, 0.5f};
        out->params.yaw_limited = out->params.pitch_limited = true;
        out->params.limit_factor = 2;
        for (u32 i = 0; i < camera_count; ++i) {
            auto camera = std::make_unique<ccamera_base>(gtl::weak_ptr<uobject>());
            camera->params = &out->params;
            camera->on_load_static_data();
            // A blend that runs for the whole benchmark (the clock stands).
            camera->set_limits({-1.5f, 1.5f}, {-1, 1}, {-0.75f, 0.75f}, {-0.5f, 0.5f}, 2, 1000);
            out->cameras.push_back(std::move(camera));
            out->ours.push_back(start_view(i));
            out->peer.push_back(start_view(i));
        }
        out->peer_direction.resize(camera_count);
        out->peer_normal.resize(camera_count);
        return out;
    }();
    return *s;
}

float ours(scene& s)
{
    const _vec3<float> offset = {0.05f, 0.1f, 0.02f};
    float sum = 0;
    for (u32 i = 0; i < camera_count; ++i) {
        ccamera_base& camera = *s.cameras[i];
        body_view& v = s.ours[i];
        camera.update_pitch(v.pitch, v.pending_pitch, 0, 0.25f);
        camera.update_yaw(v.yaw, v.pending_yaw, 0, 0.25f);
        _vec3<float> angles = {v.pitch, v.yaw, 0};
        camera.update(angles, {0, 1.7f, 0}, offset);
        sum += camera._direction.x;
        // Keep the motion going from frame to frame.
        v.pending_pitch += 0.001f;
        v.pending_yaw -= 0.001f;
    }
    return sum;
}

// ---- the peer --------------------------------------------------------------

float wrap(float v)
{
    float f = v / two_pi - std::trunc(v / two_pi);
    if (f < 0)
        f += 1;
    const float w = two_pi * f;
    return w - pi >= 0 ? w - two_pi : w;
}

float soft_clamped(float angle, float& pending, glm::vec2 hard, glm::vec2 soft, float factor, float fraction,
                   float share)
{
    const float rel = wrap(angle);
    float step = fraction;
    if (rel < hard.x || rel > hard.y) {
        if (!((rel < hard.x && pending > 0) || (rel > hard.y && pending < 0)))
            step = 0, pending = 0;
    } else if (rel < soft.x || rel > soft.y) {
        const float band = ((soft.x - hard.x) + (hard.y - soft.y)) / 2;
        const float to_low = rel - hard.x, to_high = hard.y - rel;
        if (to_high > to_low && pending < 0)
            step *= float(std::pow(double(to_low / band), double(factor)));
        else if (to_low > to_high && pending > 0)
            step *= float(std::pow(double(to_high / band), double(factor)));
    }
    const float moved = rel + step * pending;
    const float result = std::clamp(moved, hard.x, hard.y) * share + moved * (1 - share);
    pending *= 1 - fraction;
    return result;
}

float peer(scene& s)
{
    const u32 now = engine.timing().engine_time();
    float sum = 0;
    for (u32 i = 0; i < camera_count; ++i) {
        const ccamera_base& camera = *s.cameras[i];
        body_view& v = s.peer[i];
        const float t = std::min(float(now - camera.limits_blend.start) /
                                     float(camera.limits_blend.finish - camera.limits_blend.start),
                                 1.0f);
        const auto mix = [t](const _vec2<float>& a, const _vec2<float>& b) {
            return glm::vec2((1 - t) * a.x + t * b.x, (1 - t) * a.y + t * b.y);
        };
        const ccamera_base::limits& a = camera.limits_from;
        const ccamera_base::limits& b = camera.limits_to;
        const float factor = (1 - t) * a.factor + t * b.factor;
        const float share = std::clamp(engine.timing().delta(), 0.0f, 1.0f);
        v.pitch = soft_clamped(v.pitch, v.pending_pitch, mix(a.pitch, b.pitch), mix(a.soft_pitch, b.soft_pitch),
                               factor, 0.25f, share);
        v.yaw = soft_clamped(v.yaw, v.pending_yaw, mix(a.yaw, b.yaw), mix(a.soft_yaw, b.soft_yaw), factor, 0.25f,
                             share);
        const glm::mat4 angles =
            glm::rotate(glm::rotate(glm::mat4(1), -v.yaw, {0, 1, 0}), -v.pitch, {1, 0, 0});
        const glm::mat4 offset = glm::rotate(
            glm::rotate(glm::rotate(glm::mat4(1), 0.02f, {0, 0, 1}), 0.05f, {1, 0, 0}), 0.1f, {0, 1, 0});
        const glm::mat4 view = angles * offset;
        s.peer_direction[i] = glm::vec3(view[2]);
        s.peer_normal[i] = glm::vec3(view[1]);
        sum += s.peer_direction[i].x;
        v.pending_pitch += 0.001f;
        v.pending_yaw -= 0.001f;
    }
    return sum;
}

void body_cameras_ours(benchmark::State& state)
{
    scene& s = the_scene();
    for (auto _ : state)
        benchmark::DoNotOptimize(ours(s));
}

void body_cameras_glm(benchmark::State& state)
{
    scene& s = the_scene();
    for (auto _ : state)
        benchmark::DoNotOptimize(peer(s));
}

void body_cameras_ratio(benchmark::State& state)
{
    scene& s = the_scene();
    bench::paired_times times;
    for (auto _ : state) {
        float a = 0, b = 0;
        const double mine = bench::thread_time([&] { a = ours(s); });
        const double theirs = bench::thread_time([&] { b = peer(s); });
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        times.add(mine, theirs);
    }
    state.counters["ratio"] = times.ratio();
}

// ---- the attached view --------------------------------------------------

constexpr u32 set_count = 1000;
constexpr float frame_seconds = 0.016f;
constexpr float blend_speed = 8;

class bench_body final : public base_npc {};
using plain_target = uobject_t<uobject, 1, 25>;

struct riding {
    std::vector<gtl::intrusive_ptr<bench_body>> bodies;
    gtl::intrusive_ptr<plain_target> target{new plain_target};
    // The peer's blend state, one a body.
    std::vector<_vec3<float>> peer_position;
    std::vector<float> peer_amount;
    int arrivals = 0;
};

riding& the_riders()
{
    static riding* r = [] {
        engine.timing().initialize();
        riding* out = new riding;
        out->target->xform.c = {3, 2, 1, 1};
        for (u32 i = 0; i < set_count; ++i) {
            gtl::intrusive_ptr<bench_body> body(new bench_body);
            body->xform.c = {float(i % 40), 0, float(i / 40), 1};
            body->init_view();
            out->bodies.push_back(body);
        }
        out->peer_position.resize(set_count);
        out->peer_amount.resize(set_count);
        return out;
    }();
    return *r;
}

void count_arrival(void* counter) { ++*static_cast<int*>(counter); }

float sets_ride(riding& r)
{
    const serializable_callback arrived(&r.arrivals, serializable_callback::mark_temporary, count_arrival);
    float sum = 0;
    for (const gtl::intrusive_ptr<bench_body>& body : r.bodies) {
        base_npc_cameras& set = *body->cameras();
        set.cam_set_attach(r.target.get(), 1, nullptr, blend_speed, false, 0, arrived, false, nullptr, 1);
        for (int frame = 0; frame < 4; ++frame)
            set.cam_update(frame_seconds);
        set.cam_unset_attach(blend_speed, true, arrived, nullptr);
        for (int frame = 0; frame < 4; ++frame)
            set.cam_update(frame_seconds);
        sum += set.position.x;
    }
    return sum;
}

// The peer's blend step: the share grows, the frame approaches, an arrival
// is counted.
void peer_follow(riding& r, u32 i, const ccamera_base& camera)
{
    float& amount = r.peer_amount[i];
    amount = std::min(amount + blend_speed * frame_seconds, 1.0f);
    _vec3<float>& p = r.peer_position[i];
    p = {p.x + (camera._position.x - p.x) * amount, p.y + (camera._position.y - p.y) * amount,
         p.z + (camera._position.z - p.z) * amount};
    const float dx = p.x - camera._position.x, dy = p.y - camera._position.y, dz = p.z - camera._position.z;
    if (dx * dx + dy * dy + dz * dz < 0.001f)
        ++r.arrivals;
}

float peer_rides(riding& r)
{
    float sum = 0;
    for (u32 i = 0; i < set_count; ++i) {
        bench_body& body = *r.bodies[i];
        ccamera_base& camera = *body.cameras()->camera(base_npc_cameras::first_eye);
        const _vec3<float> eye = {body.xform.c.x, body.xform.c.y + 1.7f, body.xform.c.z};
        camera._att_entity = r.target.get();
        camera._att_attp_id = 1;
        r.peer_amount[i] = 0;
        for (int frame = 0; frame < 8; ++frame) {
            if (frame == 4) {
                const view_heading kept = heading_of(camera._direction);
                body.head = {kept.pitch, kept.yaw, 0};
                camera._att_entity = {};
                camera._att_attp_id = 0xFFFF;
                r.peer_amount[i] = 0;
            }
            _vec3<float> angles = body.head;
            camera.update(angles, eye, {0, 0, 0});
            body.head = angles;
            peer_follow(r, i, camera);
        }
        sum += r.peer_position[i].x;
    }
    return sum;
}

void attached_sets_ours(benchmark::State& state)
{
    riding& r = the_riders();
    for (auto _ : state)
        benchmark::DoNotOptimize(sets_ride(r));
}

void attached_sets_ratio(benchmark::State& state)
{
    riding& r = the_riders();
    bench::paired_times times;
    for (auto _ : state) {
        float a = 0, b = 0;
        const double mine = bench::thread_time([&] { a = sets_ride(r); });
        const double theirs = bench::thread_time([&] { b = peer_rides(r); });
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        times.add(mine, theirs);
    }
    state.counters["ratio"] = times.ratio();
}

} // namespace

BENCHMARK(body_cameras_ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(body_cameras_glm)->Unit(benchmark::kMicrosecond);
BENCHMARK(body_cameras_ratio)->Unit(benchmark::kMicrosecond);
BENCHMARK(attached_sets_ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(attached_sets_ratio)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
