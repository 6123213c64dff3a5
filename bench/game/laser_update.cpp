// The laser sight's first-person lights placed for 64 view models
// (weapon_item_laser_hud_item::update_light: the locator's world transform,
// the angle set's sines and cosines, the direction and side axes, two cross
// products and the offset, written to both lights through their change
// protocol) against a plain loop doing the same trigonometry and matrix
// products into plain records, per view model as ours does (each view's
// angles read in the loop, its offset looked up). Aim: within 1.3x.
//
// "ratio" is the least processor time of ours over the least of the
// peer's, the two timed alternately in one run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "formats/content_writers.h"
#include "core/math/matrix4.h"
#include "game/weapons/attachments/weapon_item_laser.h"
#include "thread_clock.h"
#include "uRender/front/server.h"
#include "game_data/weapon_data_writer.h"

namespace {

constexpr u32 view_count = 64;

class light_render final : public urender::server {
public:
    gtl::intrusive_ptr<urender::light_proxy> create_light() override { return new urender::light_proxy; }
};

// What the plain loop writes for each view model.
struct plain_light {
    _vec3<float> position, direction, axis;
};

struct views {
    views()
    {
        vfx::laser_hud_fields fields;
        fields.light_pos = {{7, {0, 0, 0.5f}, {0.1f, 0, 0}}};
        fields.angles[0] = 0.1f;
        fields.angles[1] = 0.2f;
        fields.angles[2] = 0.3f;
        const vfx::bytes data = vfx::laser_hud_record(fields);
        gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(data.data(), s32(data.size())));
        u_archive_ptr in = create_u_archive_stream(reader);
        params.load(*in, gtl::intrusive_ptr<urender::model>(), 0);
        urender::server* previous = g_render;
        g_render = &render;
        for (u32 i = 0; i < view_count; ++i) {
            gtl::intrusive_ptr<weapon_item_laser_hud_item> view = new weapon_item_laser_hud_item(nullptr);
            view->params = &params;
            view->transform.c = {float(i), 1, 2, 1};
            view->init();
            view->weapon_key = 7;
            // Marked already: every later change only writes.
            view->light_near->data.flags |= urender::light_flags::dirty_queued;
            view->light_far->data.flags |= urender::light_flags::dirty_queued;
            list.push_back(view);
            transforms.push_back(view->transform);
            angles.push_back(params.laser_light_angles);
        }
        g_render = previous;
        plain.resize(view_count * 2);
    }
    light_render render;
    weapon_item_laser_hud_item::static_params params;
    std::vector<gtl::intrusive_ptr<weapon_item_laser_hud_item>> list;
    std::vector<_matrix> transforms;
    // Each view model's angle set, read per view as ours reads its record:
    // the trigonometry cannot be hoisted out of the loop.
    std::vector<_vec3<float>> angles;
    std::vector<plain_light> plain;
};

void ours(views& v)
{
    for (auto& view : v.list)
        view->update_light();
}

_vec3<float> unit(const _vec3<float>& a)
{
    const float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return l == 0 ? _vec3<float>{0, 0, 0} : _vec3<float>{a.x / l, a.y / l, a.z / l};
}

_vec3<float> cross(const _vec3<float>& a, const _vec3<float>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

_vec3<float> in_axes(const _vec3<float>& d, const _matrix& m)
{
    return {d.x * m.i.x + d.y * m.j.x + d.z * m.k.x, d.x * m.i.y + d.y * m.j.y + d.z * m.k.y,
            d.x * m.i.z + d.y * m.j.z + d.z * m.k.z};
}

void peer(views& v)
{
    for (u32 i = 0; i < view_count; ++i) {
        const _vec3<float>& angles = v.angles[i];
        const _vec3<float> offset = v.params.laser_light_offset(7);
        const _matrix m = matrix4::mul(matrix4::identity(), v.transforms[i]);
        const float sa = std::sin(angles.x), ca = std::cos(angles.x);
        const float sb = std::sin(angles.y), cb = std::cos(angles.y);
        const float sc = std::sin(angles.z), cc = std::cos(angles.z);
        const _vec3<float> d = in_axes({ca * sb, -sa, ca * cb}, m);
        const _vec3<float> s = in_axes({cb * cc + sa * sb * sc, ca * sc, sa * sc * cb - sb * cc}, m);
        const _vec3<float> up = unit(cross(d, s));
        const _vec3<float> side = unit(cross(up, d));
        const _vec3<float> shift = in_axes(offset, m);
        const plain_light light = {{m.c.x + shift.x, m.c.y + shift.y, m.c.z + shift.z}, unit(d), side};
        v.plain[2 * i] = light;
        v.plain[2 * i + 1] = light;
    }
}

void BM_laser_update_light_vs_plain_loop(benchmark::State& state)
{
    static views v;
    bench::paired_times times;
    for (auto _ : state) {
        times.add(bench::thread_time([&] {
                      ours(v);
                      benchmark::ClobberMemory();
                  }),
                  bench::thread_time([&] {
                      peer(v);
                      benchmark::ClobberMemory();
                  }));
    }
    state.counters["ratio"] = times.ratio();
}

BENCHMARK(BM_laser_update_light_vs_plain_loop)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
