// Blasts run to their end against a plain loop of the same rays, in the
// same run, on one thread (pin the run to one processor: the task pool then
// has no workers and every job runs on the calling thread):
//   ours  8 ordinary blasts registered, then frames of process() with the
//         pool drained, until both lists are empty: the gather stage's box
//         query, 20 free-space probes and one ray a candidate (42
//         candidates a blast, over 200 breakable static boxes), the hits
//   peer  for each blast, as many uspatial::ray_query rays (all hits,
//         sorted) from the blast: 20 of a metre, then one to each
//         candidate's centre, with the same falloff of the power
// Each iteration times both in the thread's processor time; the counter
// "vs_peer" is the ratio of the least times (aim: 1.5).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/containers/u_hvector.h"
#include "game/throwables/explosion_manager.h"
#include "objects/kinds/uobject_static_breakable.h"
#include "physics/forms/cform_nxmesh_static.h"
#include "physics/world/nx_world.h"
#include "physics/world/physics_world.h"
#include "physics/world/ray_front.h"
#include "models/physics_writers.h"
#include "spatial/spatial_db.h"
#include "thread_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

using bench::thread_time;

constexpr u32 grid_x = 10, grid_z = 20;
constexpr float half_size = 0.3f;
constexpr u32 blast_count = 8;
constexpr float blast_radius = 2.5f;
constexpr u32 probes = 20;

// A breakable box that drops the hits it is given.
class bench_crate final : public uobject_static_breakable {
public:
    void ph_hit(const hit_info&) override { ++hits; }
    u32 hits = 0;
};

struct world_first {
    world_first()
    {
        physics_world_create();
        physics_world()->load_cur_scene(false);
        g_spatial_space = database_create();
    }
    ~world_first()
    {
        physics_world_destroy();
        database_destroy(&g_spatial_space);
    }
};

struct all_hits {
    void take(uspatial::rq_result& result) { (void)results.push_back(result); }
    u_hvector<uspatial::rq_result, 16> results;
};

struct scene : world_first {
    scene()
    {
        const vfx::bytes blob = vfx::cooked_box({0, 0, 0}, {half_size, half_size, half_size});
        gtl::intrusive_ptr<cnx_mesh_data> data = new cnx_mesh_data(str_shared("bench_blast_box"));
        (void)data->add_mesh(nx_trimesh::create_from_data_buffer(blob.data(), u32(blob.size()), "bench", 0, 1));
        for (u32 x = 0; x < grid_x; ++x)
            for (u32 z = 0; z < grid_z; ++z)
                add_box(data, {float(x), 0, float(z)});
        g_spatial_space->commit();
        for (u32 i = 0; i < blast_count; ++i)
            centres.push_back({3.5f + float(i % 2) * 2, 0, 3.0f + float(i / 2) * 4.0f});
        wave.blast_radius_min = 1;
        wave.blast_radius_max = blast_radius;
        wave.blast_hit_min = 10;
        wave.blast_hit_max = 100;
    }
    ~scene()
    {
        for (gtl::intrusive_ptr<bench_crate>& box : boxes) {
            box->uspatial::entity::spatial_unregister(0);
            box->cform->destroy(true);
            box->cform = nullptr;
        }
        g_spatial_space->commit();
    }

    void add_box(const gtl::intrusive_ptr<cnx_mesh_data>& data, const px::vec3& at)
    {
        gtl::intrusive_ptr<bench_crate> box = new bench_crate;
        box->xform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {at.x, at.y, at.z, 1}};
        box->bounding_box = {{-half_size, -half_size, -half_size, 1}, {half_size, half_size, half_size, 1}};
        gtl::intrusive_ptr<cform_nxmesh_static> form = new cform_nxmesh_static(gtl::weak_ptr<uobject>(box.get()));
        form->set_flags(true, icform::default_group, false);
        form->create(data, false, icform::default_group, false);
        box->cform = form.get();
        box->set_object_flag(object_flag::collidable, true);
        uspatial::entity& entry = *box;
        entry.db = g_spatial_space;
        entry.center = {at.x, at.y, at.z};
        entry.radius = half_size * 1.74f;
        entry.type_flags.store(query_flag::collideable);
        box->spatial_entity::spatial_register();
        boxes.push_back(box);
    }

    // The candidates of a blast, as its gather stage finds them.
    std::vector<const bench_crate*> candidates(const _vec3<float>& c) const
    {
        std::vector<const bench_crate*> found;
        const float reach = blast_radius + half_size * 1.74f;
        for (const gtl::intrusive_ptr<bench_crate>& box : boxes)
            if (std::fabs(box->xform.c.x - c.x) <= reach && std::fabs(box->xform.c.z - c.z) <= reach)
                found.push_back(box.get());
        return found;
    }

    u32 our_blasts()
    {
        for (u32 i = 0; i < blast_count; ++i) {
            explosion_data blast;
            blast.position = {centres[i].x, centres[i].y, centres[i].z, 1};
            blast.xform.c = blast.position;
            blast.box_extent = {0.1f, 0.1f, 0.1f, 0};
            blast.wave = wave;
            blast.key = i + 1;
            manager.register_explosive(blast, 1);
        }
        u32 frames = 0;
        threading::taskpool& pool = engine.pool();
        do {
            manager.process();
            while (!pool.idle())
                pool.help();
            ++frames;
        } while (!manager.active().empty() && frames < 1000);
        return frames;
    }

    float ray(const _vec3<float>& from, const _vec3<float>& to, float range)
    {
        const _vec3<float> d = {to.x - from.x, to.y - from.y, to.z - from.z};
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        uspatial::ray_defs defs;
        defs.origin = from;
        defs.dir = {d.x / length, d.y / length, d.z / length};
        defs.range = range;
        defs.options = uspatial::ray_defs::option_dynamic_forms | uspatial::ray_defs::option_static_forms;
        defs.query_flags = 1;
        all_hits hits;
        uspatial::ray_query(defs, fastdelegate::MakeDelegate<&all_hits::take>(&hits), gtl::weak_ptr<uobject>());
        std::sort(hits.results.begin(), hits.results.end(),
                  [](const uspatial::rq_result& a, const uspatial::rq_result& b) { return a.distance < b.distance; });
        return hits.results.empty() ? 0 : hits.results[0].distance;
    }

    float peer_blasts()
    {
        float total = 0;
        const float outer = std::max(wave.blast_radius_max, wave.blast_radius_min + 0.001f);
        for (const _vec3<float>& c : centres) {
            for (u32 p = 0; p < probes; ++p) {
                const float a = float(p) * 0.314f;
                total += ray(c, {c.x + std::cos(a), c.y + 0.1f, c.z + std::sin(a)}, 1.0f);
            }
            for (const bench_crate* box : candidates(c)) {
                const _vec3<float> to = {box->xform.c.x, box->xform.c.y, box->xform.c.z};
                ray({c.x, c.y + 0.05f, c.z}, to, blast_radius);
                const float dx = to.x - c.x, dz = to.z - c.z;
                const float k = std::clamp((outer - std::sqrt(dx * dx + dz * dz)) / (outer - wave.blast_radius_min), 0.0f, 1.0f);
                total += wave.blast_hit_min + (wave.blast_hit_max - wave.blast_hit_min) * k;
            }
        }
        return total;
    }

    std::vector<_vec3<float>> centres;
    wave_data wave;
    std::vector<gtl::intrusive_ptr<bench_crate>> boxes;
    explosion_manager manager;
};

void BM_explosion_stages(benchmark::State& state)
{
    scene world;
    bench::paired_times times;
    u32 frames = 0;
    float peer_total = 0;
    for (auto _ : state) {
        const double ours = thread_time([&] { frames = world.our_blasts(); });
        const double peer = thread_time([&] { peer_total = world.peer_blasts(); });
        times.add(ours, peer);
        state.SetIterationTime(ours);
    }
    u32 hits = 0;
    for (const auto& box : world.boxes)
        hits += box->hits;
    state.counters["vs_peer"] = times.ratio();
    state.counters["frames"] = frames;
    state.counters["candidates"] = double(world.candidates(world.centres[0]).size());
    state.counters["hits_per_run"] = double(hits) / double(state.iterations());
    benchmark::DoNotOptimize(peer_total);
}

BENCHMARK(BM_explosion_stages)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
