// One HUD frame of six registered hud items: the frame step (inertia, turn
// lag, each item's pose and world transform) and the serial copy with each
// item's render state refilled, against a plain loop doing the same matrix
// products, normalisations and copies on plain arrays, in the same run.
// The counter "ratio" is the ratio of the least processor times; the aim
// is 1.3 or less.

#include <benchmark/benchmark.h>

#include <cmath>

#include "core/math/matrix4.h"
#include "game/hud/items/chud_item_registry.h"
#include "thread_clock.h"
#include "vEdiroz/engine/cengine.h"

namespace {

constexpr u32 item_count = 6;

// A hud item drawing two entries of its own, as a weapon with its flame
// does.
class drawn_item final : public chud_item {
public:
    drawn_item() : chud_item(gtl::intrusive_ptr<urender::model>()) {}
    void hud_render(hud_renderstate& state) override
    {
        const matrix_43T at = matrix4::to_43T(transform);
        (void)state.add_extra(nullptr, at);
        (void)state.add_extra(nullptr, at);
    }
};

using vec3 = _vec3<float>;

vec3 sub(const vec3& a, const vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot3(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec3 cross3(const vec3& a, const vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
vec3 unit(const vec3& v)
{
    const float l = std::sqrt(dot3(v, v));
    return {v.x / l, v.y / l, v.z / l};
}

// The same frame on plain arrays: the inertia step, the products, the
// world rows and the two copies an item's draw takes.
struct plain_frame {
    _matrix offsets[item_count];
    _matrix poses[item_count];
    _matrix world[item_count];
    matrix_43T drawn[item_count][2];
    vec3 inertia{0, 0, 1};

    void run(const hud_camera& camera, const _matrix& view)
    {
        const vec3 delta = sub(camera.direction, inertia);
        const float a = std::min(camera.dt, 0.045f) * 8.0f * std::pow(camera.fov_ratio, 10.0f);
        inertia = {inertia.x + delta.x * a, inertia.y + delta.y * a, inertia.z + delta.z * a};
        _matrix base = m4f_identity;
        base.c = {-delta.x * 0.1f, -delta.y * 0.1f, -delta.z * 0.1f, 1};
        for (u32 i = 0; i < item_count; ++i) {
            poses[i] = matrix4::mul(offsets[i], base);
            const vec3 d = unit(transform_direction(vec3{poses[i].k.x, poses[i].k.y, poses[i].k.z}, view));
            const vec3 u = transform_direction(vec3{poses[i].j.x, poses[i].j.y, poses[i].j.z}, view);
            const vec3 r = unit(cross3(u, d));
            const vec3 up = cross3(d, r);
            world[i].i = {r.x, r.y, r.z, 0};
            world[i].j = {up.x, up.y, up.z, 0};
            world[i].k = {d.x, d.y, d.z, 0};
            world[i].c = transform4(poses[i].c, view);
        }
        for (u32 i = 0; i < item_count; ++i)
            drawn[i][0] = drawn[i][1] = matrix4::to_43T(world[i]);
    }
};

hud_camera frame_camera(int frame)
{
    const float yaw = 0.02f * float(frame % 100);
    hud_camera camera;
    camera.direction = {std::sin(yaw), 0, std::cos(yaw)};
    camera.right = {std::cos(yaw), 0, -std::sin(yaw)};
    camera.position = {0.01f * float(frame % 50), 1.7f, 0};
    camera.dt = 1.0f / 30;
    return camera;
}

void hud_items_frame(benchmark::State& state)
{
    chud_item_registry registry;
    gtl::intrusive_ptr<drawn_item> items[item_count];
    plain_frame plain;
    for (u32 i = 0; i < item_count; ++i) {
        items[i] = new drawn_item;
        items[i]->active = true;
        items[i]->hud_offset.c = {0.1f * float(i), -0.2f, 0.3f, 1};
        plain.offsets[i] = items[i]->hud_offset;
        registry.add_item(items[i].get());
    }
    _matrix view;
    make_hud_view_proj(view);
    bench::paired_times times;
    int frame = 0;
    for (auto _ : state) {
        const hud_camera camera = frame_camera(frame++);
        const double ours = bench::thread_time([&] {
            registry.frame_step(camera);
            registry.serial_copy(true);
        });
        const double theirs = bench::thread_time([&] { plain.run(camera, view); });
        benchmark::DoNotOptimize(plain.drawn);
        benchmark::DoNotOptimize(items[0]->render_state.transforms[0]);
        times.add(ours, theirs);
    }
    state.counters["ratio"] = times.ratio();
}

BENCHMARK(hud_items_frame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
