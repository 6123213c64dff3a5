// The bullets' tracer pass against a plain loop, in the same run, on one
// thread:
//   ours  bullet_server::render over 4,000 pending tracer bullets (half of
//         them on the camera's line of sight, the others 30 m aside), which copies the pending list
//         into the render set under the lock, runs the shooter and camera
//         tests, and hands each near tracer's scaled basis to a renderer that
//         records it
//   peer  a loop over 4,000 plain records (position, direction, shooter
//         position) doing the same two distance tests, the basis and the
//         scaled 4x3 matrix into a vector
// Each iteration times both in the thread's processor time; the counter
// "vs_peer" is the ratio of the least times (aim: 1.5).

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench_level.h"
#include "core/math/matrix4.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/throwables/ccartridge.h"
#include "graphics/naming_render.h"
#include "objects/base/uobject.h"
#include "thread_clock.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"

namespace {

using bench::thread_time;

constexpr u32 bullet_count = 4000;
// Tracers are drawn within 2 x 10 m of the point 10 m ahead of the camera.
constexpr float radius = 10;
constexpr float min_dist = 2;
constexpr float scale_xy = 0.05f;
constexpr float scale_z = 2;

// Records each tracer's transform, as a gathering would take it.
class recording_render final : public urender::server {
public:
    void add_model(gather_context&, const matrix_43T* transform, const gtl::intrusive_ptr<urender::model>&, bool,
                   bool, renderable*) override
    {
        drawn.push_back(*transform);
    }
    std::vector<matrix_43T> drawn;
};

struct plain_tracer {
    _vector pos;
    _vector dir;
    _vector shooter;
};

_vector unit(const _vector& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / length, v.y / length, v.z / length, 0};
}

struct scene {
    scene()
    {
        previous = g_render;
        g_render = &render;
        level.bullets = &server;
        g_level = &level;
        server.tracer_radius = radius;
        engine.camera().position = {0, 0, 0, 1};
        engine.camera().direction = {0, 0, 1, 0};
        shooter->xform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        weapon.speed = 300;
        weapon.tracer_scale_xy = scale_xy;
        weapon.tracer_scale_z = scale_z;
        weapon.tracer_min_dist = min_dist;
        ammo.k_speed = ammo.k_tracer_scale_xy = ammo.k_tracer_scale_z = ammo.k_tracer_min_dist = 1;
        ammo.flags = cbullet::flag_tracer;
        ammo.tracer_mesh = new vfx::named_model(str_shared("bench_tracer"));
        std::mt19937 random(7);
        std::uniform_real_distribution<float> ahead(3, 15), wobble(-0.01f, 0.01f);
        for (u32 i = 0; i < bullet_count; ++i) {
            // Every second bullet flies along the view, the others 30 m aside.
            const float x = i % 2 ? 30.0f : 0.0f;
            const _vec3<float> from = {x, 0, ahead(random)};
            const _vec3<float> along = {wobble(random), wobble(random), 1};
            server.add_bullet(from, along, weapon, ammo, {}, gtl::weak_ptr<uobject>(shooter.get()), 0, 1);
            plain.push_back({{from.x, from.y, from.z, 1}, {along.x, along.y, along.z, 0}, {0, 0, 0, 1}});
        }
    }
    ~scene()
    {
        server.clear();
        g_level = nullptr;
        g_render = previous;
        engine.camera() = engine_camera();
    }

    u32 our_pass()
    {
        render.drawn.clear();
        alignas(16) static char storage[16];
        server.render(*reinterpret_cast<gather_context*>(storage));
        return u32(render.drawn.size());
    }

    u32 peer_pass()
    {
        peer_drawn.clear();
        const _vector& eye = engine.camera().position;
        const _vector& view = engine.camera().direction;
        const _vector ahead = {eye.x + view.x * radius, eye.y + view.y * radius, eye.z + view.z * radius, 1};
        for (plain_tracer& t : plain) {
            const float sx = t.pos.x - t.shooter.x, sy = t.pos.y - t.shooter.y, sz = t.pos.z - t.shooter.z;
            if (!(sx * sx + sy * sy + sz * sz > min_dist * min_dist))
                continue;
            const float cx = t.pos.x + t.dir.x * radius - ahead.x, cy = t.pos.y + t.dir.y * radius - ahead.y,
                        cz = t.pos.z + t.dir.z * radius - ahead.z;
            if (!(cx * cx + cy * cy + cz * cz < 4 * radius * radius))
                continue;
            const _vector d = unit(t.dir);
            t.dir = d;
            const bool vertical = std::fabs(std::fabs(d.y) - 1.0f) <= 1e-5f;
            const _vector x = unit(vertical ? _vector{-d.y, d.x, 0, 0} : _vector{d.z, 0, -d.x, 0});
            const _vector y = {d.y * x.z - d.z * x.y, d.z * x.x - d.x * x.z, d.x * x.y - d.y * x.x, 0};
            const _matrix m = {{x.x * scale_xy, x.y * scale_xy, x.z * scale_xy, 0},
                               {y.x * scale_xy, y.y * scale_xy, y.z * scale_xy, 0},
                               {d.x * scale_z, d.y * scale_z, d.z * scale_z, 0},
                               {t.pos.x, t.pos.y, t.pos.z, 1}};
            peer_drawn.push_back(matrix4::to_43T(m));
        }
        return u32(peer_drawn.size());
    }

    urender::server* previous = nullptr;
    recording_render render;
    bench::bench_level level;
    bullet_server server;
    gtl::intrusive_ptr<uobject> shooter = new uobject;
    weapon_params weapon;
    ccartridge ammo;
    std::vector<plain_tracer> plain;
    std::vector<matrix_43T> peer_drawn;
};

void BM_tracer_pass(benchmark::State& state)
{
    scene world;
    bench::paired_times times;
    u32 ours_drawn = 0, peer_drawn = 0;
    for (auto _ : state) {
        const double ours = thread_time([&] { ours_drawn = world.our_pass(); });
        const double peer = thread_time([&] { peer_drawn = world.peer_pass(); });
        times.add(ours, peer);
        state.SetIterationTime(ours);
    }
    state.counters["vs_peer"] = times.ratio();
    state.counters["drawn"] = ours_drawn;
    state.counters["peer_drawn"] = peer_drawn;
}

BENCHMARK(BM_tracer_pass)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
