// The shooting part's frame step of 1,000 flashing shooters against a plain
// loop, in the same run, on one thread:
//   ours  cshooting_object::update_so of 1,000 shooters whose muzzle light
//         is lit (the fade, the placement from ahead of the fire point to
//         behind it, the perpendicular and right axes, colour and range by
//         k through the range clamp, each change announced to the light),
//         then the flame step (none plays) and the dispersion decay
//   peer  a loop over 1,000 plain records doing the same light arithmetic
//         and the same decay into plain light records
// Each iteration times both in the thread's processor time; the counter
// "vs_peer" is the ratio of the least times (aim: 1.5).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/math/object_math.h"
#include "game/throwables/cshooting_object.h"
#include "thread_clock.h"
#include "uRender/front/server.h"
#include "uRender/lights/light_proxy.h"

namespace {

using bench::thread_time;

constexpr u32 shooter_count = 1000;
// Long enough that no flash ends while the benchmark runs (seconds).
constexpr float flash_time = 1e6f;

class light_render final : public urender::server {
public:
    gtl::intrusive_ptr<urender::light_proxy> create_light() override
    {
        return gtl::intrusive_ptr<urender::light_proxy>(new urender::light_proxy());
    }
};

class shooter final : public cshooting_object {
public:
    explicit shooter(const _vector& aim) : m_aim(aim) {}
    _vector current_fire_point(int) override { return {1, 1.5f, 2, 1}; }
    _vector current_fire_direction(int) override { return m_aim; }
    _matrix particles_xform() override { return object_math::identity_matrix; }
    _matrix shell_xform() override { return object_math::identity_matrix; }
    _vec3<float> parent_vel() const override { return {0, 0, 0}; }
    cshooting_object* so_hud_item() override { return nullptr; }

private:
    _vector m_aim;
};

// What the peer computes of one shooter.
struct plain_flash {
    float time_left;
    float lifetime;
    _vector color;
    float range;
    _vector point;
    _vector aim;
    float dispersion;
    _vec3<float> position, direction, axis;
    _vector shown_color;
    float shown_range;
};

struct scene {
    scene()
    {
        previous = g_render;
        g_render = &render;
        params.light.light_type = 1;
        params.light.light_color = {1, 0.5f, 0.25f, 2};
        params.light.light_range = 6;
        params.light.light_time = flash_time;
        params.weapon.dispersion_min = 0.01f;
        params.weapon.dispersion_max = 0.1f;
        params.weapon.dispersion_dec = 0.05f;
        for (u32 i = 0; i < shooter_count; ++i) {
            const float turn = 0.006f * float(i);
            const _vector aim = {std::sin(turn), 0.1f, std::cos(turn), 0};
            shooters.push_back(std::make_unique<shooter>(aim));
            shooter& one = *shooters.back();
            one.on_load_static_data(params);
            one.dispersion = 0.05f;
            one.light_start();
            plain.push_back({one.light_time_left, flash_time, one.light_color, one.light_range, {1, 1.5f, 2, 1}, aim,
                             0.05f, {}, {}, {}, {}, 0});
        }
    }
    ~scene()
    {
        for (auto& one : shooters)
            one->light_destroy();
        g_render = previous;
    }

    void our_step()
    {
        for (auto& one : shooters)
            one->update_so(1);
    }

    void peer_step()
    {
        for (plain_flash& f : plain) {
            f.time_left -= 0.001f;
            if (f.time_left > 0) {
                const float k = f.time_left / f.lifetime;
                const _vector& d = f.aim;
                f.position = {f.point.x + (k - 0.5f) * d.x, f.point.y + (k - 0.5f) * d.y,
                              f.point.z + (k - 0.5f) * d.z};
                const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                f.direction = {d.x / length, d.y / length, d.z / length};
                const bool x_major = std::fabs(d.x) >= std::fabs(d.y);
                const float n = x_major ? std::sqrt(d.x * d.x + d.z * d.z) : std::sqrt(d.y * d.y + d.z * d.z);
                const _vec3<float> p =
                    x_major ? _vec3<float>{-d.z / n, 0, d.x / n} : _vec3<float>{0, d.z / n, -d.y / n};
                const _vec3<float> r = {p.y * d.z - p.z * d.y, p.z * d.x - p.x * d.z, p.x * d.y - p.y * d.x};
                const float r_length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
                if (r_length * r_length > 1.1754944e-38f)
                    f.axis = {r.x / r_length, r.y / r_length, r.z / r_length};
                f.shown_color = {f.color.x * k, f.color.y * k, f.color.z * k, f.color.w * k};
                const float range = f.range * k;
                f.shown_range = range <= 0.01f || range > 600 ? std::clamp(range, 0.01f, 100.0f) : range;
            }
            f.dispersion = std::max(std::min(f.dispersion - 0.05f / 1000.0f, 0.1f), 0.01f);
        }
    }

    urender::server* previous = nullptr;
    light_render render;
    cshooting_object::static_params params;
    std::vector<std::unique_ptr<shooter>> shooters;
    std::vector<plain_flash> plain;
};

void BM_muzzle_lights(benchmark::State& state)
{
    scene world;
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = thread_time([&] { world.our_step(); });
        const double peer = thread_time([&] { world.peer_step(); });
        times.add(ours, peer);
        state.SetIterationTime(ours);
    }
    state.counters["vs_peer"] = times.ratio();
}

BENCHMARK(BM_muzzle_lights)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
