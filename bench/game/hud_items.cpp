// One HUD frame of six registered hud items: the frame step (inertia, turn
// lag, each item's pose and world transform) and the serial copy with each
// item's render state refilled, against a plain loop doing the same matrix
// products, normalisations and copies on plain arrays, in the same run.
// The counter "ratio" is the ratio of the least processor times; the aim
// is 1.3 or less. And one step of a burning lighter's wick (the motion and
// way leans, the smoothing, one 4x4 inverse for the screen limit, the
// re-aim and two flame frames, the light's place) against a plain loop
// doing the same vector and trigonometric work; aim 1.5.

#include <benchmark/benchmark.h>

#include <cmath>

#include "core/math/matrix4.h"
#include "game/hud/items/chud_item_registry.h"
#include "game/items/left_hand/lighters_wick.h"
#include "uRender/lights/light.h"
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

class bench_wick final : public lighters_wick {
public:
    urender::model* lighter_model() const override { return nullptr; }
    _matrix lighter_transform() const override { return m4f_identity; }
};

_vector v4(float x, float y, float z, float w) { return {x, y, z, w}; }

// The wick's step on plain floats.
struct plain_wick {
    _vector last{0, 0, 0, 1}, dir{0, 1, 0, 0};
    _matrix frames[2];
    _vector light_at{0, 0, 0, 1};

    static _matrix frame_of(const _vector& v, const _vector& at)
    {
        const double h = std::atan2(double(v.x), double(v.z));
        const double q = std::atan2(-double(v.y), std::sqrt(double(v.x) * v.x + double(v.z) * v.z));
        const float sh = std::sin(float(h)), ch = std::cos(float(h)), sq = std::sin(float(q)), cq = std::cos(float(q));
        return {v4(ch, 0, -sh, 0), v4(sh * cq, -sq, ch * cq, 0), v4(-sh * sq, -cq, -ch * sq, 0), at};
    }
    void run(const lighters_wick::step_input& in, const lighters_wick::static_params& p, const _vector& way)
    {
        const float dx = last.x - in.flame.x, dz = last.z - in.flame.z, d = std::sqrt(dx * dx + dz * dz);
        const float s = std::min(d / (in.dt + 0.00001f), p.wick_dev_max_move) / p.wick_dev_max_move;
        const float t = std::tan(s * p.wick_dev_move_angle);
        const _vector move = v4(d > 0 ? t * dx / d : 0, 1, d > 0 ? t * dz / d : 0, 0);
        const float wl = std::sqrt(way.x * way.x + way.z * way.z), tw = std::tan(p.wick_dev_way_angle);
        const _vector lean = v4(tw * way.x / wl, 1, tw * way.z / wl, 0);
        _vector mean = v4((lean.x + move.x) * 0.5f, (lean.y + move.y) * 0.5f, (lean.z + move.z) * 0.5f, 0);
        const float ml = std::sqrt(mean.x * mean.x + mean.y * mean.y + mean.z * mean.z);
        mean = v4(mean.x / ml, mean.y / ml, mean.z / ml, 0);
        const float k = std::min(10 * in.dt, 1.0f);
        _vector smooth = v4(dir.x + k * (mean.x - dir.x), dir.y + k * (mean.y - dir.y), dir.z + k * (mean.z - dir.z), 0);
        const _matrix inv = matrix4::inverse({in.right, in.up, in.forward, in.flame});
        const _vector local = v4(smooth.x * inv.i.x + smooth.y * inv.j.x + smooth.z * inv.k.x,
                                 smooth.x * inv.i.y + smooth.y * inv.j.y + smooth.z * inv.k.y,
                                 smooth.x * inv.i.z + smooth.y * inv.j.z + smooth.z * inv.k.z, 0);
        const _matrix aimed = frame_of(local, in.flame);
        const float q = std::min(float(std::atan2(-double(local.y), std::sqrt(double(local.x) * local.x + double(local.z) * local.z))), -0.2617994f);
        const float h = std::atan2(aimed.j.x, aimed.j.z);
        const float x = std::sin(h) * std::cos(q), y = -std::sin(q), z = std::cos(h) * std::cos(q);
        dir = v4(in.right.x * x + in.up.x * y + in.forward.x * z, in.right.y * x + in.up.y * y + in.forward.y * z,
                 in.right.z * x + in.up.z * y + in.forward.z * z, 0);
        const float l = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
        dir = v4(dir.x / l, dir.y / l, dir.z / l, 0);
        frames[0] = frame_of(dir, in.flame);
        frames[1] = frame_of(mean, in.flame);
        last = in.flame;
        light_at = v4(in.flame.x + in.right.x * 0.1f, in.flame.y + in.up.y * 0.1f, in.flame.z, 1);
    }
};

lighters_wick::step_input wick_input(int frame)
{
    const float yaw = 0.02f * float(frame % 100);
    return {v4(std::cos(yaw), 0, -std::sin(yaw), 0), v4(0, 1, 0, 0), v4(std::sin(yaw), 0, std::cos(yaw), 0),
            v4(0.05f * float(frame % 40), 1.5f, 0.02f * float(frame % 30), 1), 1.0f / 30};
}

void wick_step(benchmark::State& state)
{
    lighters_wick::static_params record;
    record.wick_dev_way_angle = 0.5f;
    record.wick_dev_move_angle = 0.6f;
    record.wick_dev_max_move = 2;
    record.wick_light_offset = {0.1f, 0.1f, 0};
    bench_wick wick;
    wick.current_params(record);
    wick.light = new urender::light;
    wick.light->data.flags |= urender::light_flags::enabled;
    wick.way_valid = true;
    wick.way_dir = v4(1, 0, 2, 0);
    plain_wick plain;
    bench::paired_times times;
    int frame = 0;
    for (auto _ : state) {
        const lighters_wick::step_input in = wick_input(frame++);
        const double ours = bench::thread_time([&] { wick.steer(in); });
        const double theirs = bench::thread_time([&] { plain.run(in, record, wick.way_dir); });
        benchmark::DoNotOptimize(plain.frames);
        benchmark::DoNotOptimize(wick.wick_xform);
        times.add(ours, theirs);
    }
    state.counters["ratio"] = times.ratio();
}

BENCHMARK(wick_step);

} // namespace

BENCHMARK_MAIN();
