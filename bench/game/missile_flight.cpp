// The missiles' flight step against a plain loop of ray picks, in the same
// run: 256 missiles flying between 64 box props (a lane each, so that they
// fly on and every frame queries), each stepped one frame of 0.5 m
// through missile_weapon::update_xform (one ray query, the result filter
// and the sort), vs a plain loop of uspatial::ray_pick over the same 256
// segments of the same world. Each iteration is one frame of all missiles;
// the counter "vs_floor" is the ratio of the least times (aim: 1.3).

#include <benchmark/benchmark.h>

#include <vector>

#include "game/throwables/missile_weapon.h"
#include "models/physics_writers.h"
#include "objects/base/uobject.h"
#include "physics/forms/cform_nxmesh_static.h"
#include "physics/forms/cnx_mesh.h"
#include "physics/world/ray_front.h"
#include "spatial/spatial_db.h"
#include "static_world.h"
#include "thread_clock.h"

namespace {

using bench::thread_time;

constexpr u32 missile_count = 256;
constexpr u32 props_per_side = 8;
constexpr float spacing = 4;
constexpr float frame_step = 0.5f;
constexpr float lane_length = 30;

// A missile that never pins (it flies in an open lane).
class flying_missile final : public uobject, public missile_weapon {
public:
    flying_missile() : missile_weapon(static_cast<uobject&>(*this)) {}
    serializable_callback on_pin_to_static_cb() override { return {}; }
    bool get_missile_loot(const cplayer*, float&) const override { return false; }
    u32 missile_slot() const override { return 0; }
};

struct scene : bench::world_first {
    scene()
    {
        params.msl_fire_distance = 1000;
        const vfx::bytes blob = vfx::cooked_box({0, 0, 0}, {0.5f, 0.5f, 0.5f});
        gtl::intrusive_ptr<cnx_mesh_data> data = new cnx_mesh_data(str_shared("bench_box"));
        (void)data->add_mesh(nx_trimesh::create_from_data_buffer(blob.data(), u32(blob.size()), "box", 0, 1));
        for (u32 x = 0; x < props_per_side; ++x)
            for (u32 z = 0; z < props_per_side; ++z)
                props.push_back(bench::static_prop(data, {float(x) * spacing, 0, float(z) * spacing}, 0.9f));
        g_spatial_space->commit();
        // Each missile flies along z in the lane between two prop rows, at
        // a height within the boxes' so that the database finds them near.
        for (u32 i = 0; i < missile_count; ++i) {
            gtl::intrusive_ptr<flying_missile> m = new flying_missile;
            missile_weapon& missile = *m;
            missile.params(&params);
            const float x = float(i % (props_per_side - 1)) * spacing + spacing / 2;
            const float y = -0.4f + 0.8f * float(i % 16) / 16;
            const float z = float(i % 23) * 0.5f;
            m->xform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}};
            missile.throw_pos = missile.last_pos = {x, y, z - 0.5f, 1};
            missiles.push_back(m);
        }
    }
    ~scene()
    {
        for (gtl::intrusive_ptr<uobject>& prop : props)
            bench::remove_static_prop(*prop);
        g_spatial_space->commit();
    }

    // Every missile one frame further, back to its lane's start at its end.
    void advance()
    {
        for (gtl::intrusive_ptr<flying_missile>& m : missiles) {
            missile_weapon& missile = *m;
            if (m->xform.c.z > lane_length) {
                m->xform.c.z = 0;
                missile.last_pos.z = -frame_step;
            }
            missile.throw_pos = missile.last_pos;
            missile.missile_state(missile_weapon::ms_flying);
            m->xform.c.z += frame_step;
        }
    }

    missile_weapon_static_params params;
    std::vector<gtl::intrusive_ptr<uobject>> props;
    std::vector<gtl::intrusive_ptr<flying_missile>> missiles;
};

void BM_missile_flight(benchmark::State& state)
{
    scene world;
    bench::paired_times times;
    std::vector<uspatial::ray_defs> segments(missile_count);
    u32 flying = 0;
    for (auto _ : state) {
        world.advance();
        for (u32 i = 0; i < missile_count; ++i) {
            const flying_missile& m = *world.missiles[i];
            const missile_weapon& missile = m;
            uspatial::ray_defs& ray = segments[i];
            ray.origin = {missile.last_pos.x, missile.last_pos.y, missile.last_pos.z};
            ray.dir = {0, 0, 1};
            ray.range = m.xform.c.z - missile.last_pos.z;
            ray.options = uspatial::ray_defs::option_dynamic_forms | uspatial::ray_defs::option_static_forms;
            ray.query_flags = 48;
        }
        const double floor = thread_time([&] {
            for (const uspatial::ray_defs& ray : segments) {
                uspatial::rq_result result;
                benchmark::DoNotOptimize(uspatial::ray_pick(ray, nullptr, result, gtl::weak_ptr<uobject>()));
            }
        });
        const double ours = thread_time([&] {
            for (gtl::intrusive_ptr<flying_missile>& m : world.missiles) {
                missile_weapon& missile = *m;
                missile.update_xform(0.016f);
            }
        });
        flying = 0;
        for (gtl::intrusive_ptr<flying_missile>& m : world.missiles) {
            const missile_weapon& missile = *m;
            flying += missile.missile_state() == missile_weapon::ms_flying;
        }
        times.add(ours, floor);
        state.SetIterationTime(ours);
    }
    state.counters["vs_floor"] = times.ratio();
    state.counters["flying_share"] = double(flying) / missile_count;
}

} // namespace

BENCHMARK(BM_missile_flight)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
