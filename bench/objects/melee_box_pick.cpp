// A melee strike's box pick against plain rays, in the same run: 2,000
// level strikes of 1.7 m, 0.5 m above a floor, among 2,000 static boxes of
// 2 x 1 x 0.2 m, each swept as the AI brain sweeps it
// (melee::box_pick: five rays through the box, the first hit's owner, no
// capsule), against five plain ray_pick calls of the spatial database per
// strike from the box's middle and four corners. Each iteration times both
// in the thread's processor time; the counter "ratio" is ours over the
// rays' (least times). The items counted are strikes.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "ai/brain/melee_box_pick.h"
#include "core/math/urandom.h"
#include "models/physics_writers.h"
#include "objects/base/uobject.h"
#include "physics/forms/cform_nxmesh_static.h"
#include "physics/world/ray_front.h"
#include "static_world.h"
#include "thread_clock.h"

namespace {

using bench::thread_time;

constexpr float floor_size = 128;
constexpr u32 prop_count = 2000;
constexpr u32 strikes = 2000;
constexpr float reach = 1.7f;
constexpr float half_box = 0.35f;

nx_trimesh* cooked_box(const px::vec3& center, const px::vec3& half)
{
    const vfx::bytes blob = vfx::cooked_box(center, half);
    return nx_trimesh::create_from_data_buffer(blob.data(), u32(blob.size()), "bench", 0, 1);
}

// The floor as the level's static form; the boxes filed in the database,
// collidable, standing on it.
struct scene : bench::world_first {
    scene()
    {
        gtl::intrusive_ptr<cnx_mesh_data> level = new cnx_mesh_data(str_shared("bench_floor"));
        const float half_floor = floor_size / 2;
        (void)level->add_mesh(cooked_box({half_floor, -0.05f, half_floor}, {half_floor, 0.05f, half_floor}));
        physics_world()->get_super_static()->is_cform_nxmesh_static()->create(level, true, 0, false);
        gtl::intrusive_ptr<cnx_mesh_data> data = new cnx_mesh_data(str_shared("bench_prop"));
        (void)data->add_mesh(cooked_box({0, 0, 0}, {1, 0.5f, 0.1f}));
        std::mt19937 random(7);
        std::uniform_real_distribution<float> across(0, floor_size);
        for (u32 i = 0; i < prop_count; ++i) {
            gtl::intrusive_ptr<uobject> prop = bench::static_prop(data, {across(random), 0.5f, across(random)}, 1.2f);
            // Rays ask the form of a collidable object only.
            prop->bounding_box = {{-1, -0.5f, -0.1f, 1}, {1, 0.5f, 0.1f, 1}};
            prop->set_object_flag(object_flag::collidable, true);
            // static_prop's registration is the object's, which files the
            // sphere of a prop without a model (0.5 m): filed again with
            // the box's own, as a level's prop has its model's.
            prop->uspatial::entity::spatial_unregister(0);
            uspatial::entity& entry = *prop;
            entry.center = {prop->xform.c.x, prop->xform.c.y, prop->xform.c.z};
            entry.radius = 1.2f;
            prop->spatial_entity::spatial_register();
            props.push_back(prop);
        }
        g_spatial_space->commit();
    }
    ~scene()
    {
        for (gtl::intrusive_ptr<uobject>& prop : props)
            bench::remove_static_prop(*prop);
        g_spatial_space->commit();
    }
    std::vector<gtl::intrusive_ptr<uobject>> props;
};

std::vector<uspatial::ray_defs> strike_rays(u32 seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> across(2, floor_size - 2), turn(-3.14159f, 3.14159f);
    std::vector<uspatial::ray_defs> out(strikes);
    for (uspatial::ray_defs& ray : out) {
        const float yaw = turn(random);
        const float dx = std::sin(yaw), dy = 0.0f, dz = std::cos(yaw);
        const float l = std::sqrt(dx * dx + dy * dy + dz * dz);
        ray.origin = {across(random), 0.5f, across(random)};
        ray.dir = {dx / l, dy / l, dz / l};
        ray.range = reach;
        ray.options = uspatial::ray_defs::option_dynamic_forms | uspatial::ray_defs::option_static_forms;
        ray.query_flags = uspatial::ray_defs::flag_entry_only;
    }
    return out;
}

// The box's middle and four corners across each strike, as the plain
// rays' origins.
std::vector<uspatial::ray_defs> plain_rays(const std::vector<uspatial::ray_defs>& list)
{
    std::vector<uspatial::ray_defs> out;
    out.reserve(list.size() * 5);
    const float corners[5][2] = {{0, 0}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
    for (const uspatial::ray_defs& ray : list) {
        const float nx = ray.dir.z, nz = -ray.dir.x;
        for (const auto& c : corners) {
            uspatial::ray_defs one = ray;
            one.origin = {ray.origin.x + nx * c[0] * half_box, ray.origin.y + c[1] * half_box,
                          ray.origin.z + nz * c[0] * half_box};
            out.push_back(one);
        }
    }
    return out;
}

void melee_box_pick_vs_rays(benchmark::State& state)
{
    scene world;
    const std::vector<uspatial::ray_defs> list = strike_rays(11);
    const std::vector<uspatial::ray_defs> rays = plain_rays(list);
    _aabb3 box;
    box.min = {-half_box, -half_box, -half_box, 0};
    box.max = {half_box, half_box, half_box, 0};
    urandom::simple random;
    bench::paired_times times;
    u32 hits = 0, plain_hits = 0;
    for (auto _ : state) {
        const double ours = thread_time([&] {
            hits = 0;
            for (const uspatial::ray_defs& ray : list) {
                uspatial::rq_result result;
                uobject* hit = nullptr;
                hits += melee::box_pick(ray, box, {0, 0, 1}, 0, nullptr, result, gtl::weak_ptr<uobject>(), random,
                                        melee::capsule_target{}, hit);
                benchmark::DoNotOptimize(hit);
            }
        });
        const double plain = thread_time([&] {
            plain_hits = 0;
            for (const uspatial::ray_defs& ray : rays) {
                uspatial::rq_result result;
                plain_hits += uspatial::ray_pick(ray, nullptr, result, gtl::weak_ptr<uobject>());
            }
        });
        times.add(ours, plain);
        state.SetIterationTime(ours);
    }
    state.counters["ratio"] = times.ratio();
    state.counters["hit_share"] = double(hits) / strikes;
    state.counters["plain_hit_share"] = double(plain_hits) / double(rays.size());
    state.SetItemsProcessed(state.iterations() * strikes);
}

} // namespace

BENCHMARK(melee_box_pick_vs_rays)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
