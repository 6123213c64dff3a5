// One frame of the bullet server against Bullet's ray test, in the same
// run, on one thread:
//   ours  update_workload for 4,000 new bullets and their jobs (each one ray
//         query of a 15 m step through the ray front over 200 static boxes,
//         entry and exit pairing, events), then commit_events
//   peer  btCollisionWorld::rayTest with an all-hits callback over the same
//         4,000 segments and the same boxes, then a std::sort of each ray's
//         hits by distance
// Each iteration times both in the thread's processor time; the counter
// "vs_peer" is the ratio of the least times (aim: 2).

#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "animation/engine_clock.h"
#include "bench_level.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/throwables/ccartridge.h"
#include "objects/base/uobject.h"
#include "physics/forms/cnx_mesh.h"
#include "models/physics_writers.h"
#include "static_world.h"
#include "thread_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using bench::thread_time;

constexpr u32 box_count = 200;
constexpr u32 bullet_count = 4000;
constexpr float half_size = 0.5f;
constexpr float area = 60;
constexpr float speed = 300;
constexpr u32 frame_ms = 50;

using bench::bench_level;
using bench::world_first;

// The base is constructed before the members and destroyed after them, so what it sets up is there
// for the whole life of the level, the server and the boxes.
struct scene : world_first {
    scene()
    {
        const vfx::bytes blob = vfx::cooked_box({0, 0, 0}, {half_size, half_size, half_size});
        // One mesh serves all 200 boxes; they differ only in position.
        gtl::intrusive_ptr<cnx_mesh_data> data = new cnx_mesh_data(str_shared("bench_bullet_box"));
        (void)data->add_mesh(nx_trimesh::create_from_data_buffer(blob.data(), u32(blob.size()), "bench", 0, 1));
        // The fixed seed gives each run of the program the same boxes and shots, so the ratios can
        // be compared.
        std::mt19937 random(5);
        std::uniform_real_distribution<float> across(-area / 2, area / 2), ahead(5, 40);
        for (u32 i = 0; i < box_count; ++i) {
            // x spans 30 m to either side, y a tenth of that (3 m), and z lies 5 to 40 m ahead of
            // the muzzle at the origin.
            const px::vec3 at{across(random), across(random) * 0.1f, ahead(random)};
            add_box(data, at);
        }
        g_spatial_space->commit();
        level.bullets = &server;
        g_level = &level;
        std::uniform_real_distribution<float> aim(-0.7f, 0.7f);
        for (u32 i = 0; i < bullet_count; ++i) {
            const float x = aim(random), y = aim(random) * 0.1f;
            // The direction starts as (x, y, 1) and is divided by its length: x = 0.7, y = 0 gives
            // 1.22 and a z of about 0.82, so each shot goes forward.
            const float length = std::sqrt(x * x + y * y + 1);
            shots.push_back({{0, 0, 0}, {x / length, y / length, 1 / length}});
        }
        weapon.power = weapon.impulse = 1;
        weapon.speed = speed;
        weapon.fire_distance = 1000;
        weapon.fire_distance_min = weapon.fire_distance_max = 1;
        weapon.power_falloff = weapon.impulse_falloff = weapon.head_coef = 1;
        ammo.k_power = ammo.k_impulse = ammo.k_power_falloff = ammo.k_impulse_falloff = ammo.k_speed = 1;
        ammo.k_head_coef = ammo.k_fire_distance_min = ammo.k_fire_distance_max = ammo.k_fire_distance = 1;
        ammo.k_pierce = 1;
        ammo.material = 0xFFFF;
    }
    ~scene()
    {
        // g_level points at a member of this scene, so it must not outlast it.
        g_level = nullptr;
        for (gtl::intrusive_ptr<uobject>& box : boxes)
            bench::remove_static_prop(*box);
        g_spatial_space->commit();
        // The Bullet world keeps raw pointers and is destroyed after bt_objects, so each object
        // has to leave it here while both still exist.
        for (auto& object : bt_objects)
            bt_world.removeCollisionObject(object.get());
    }

    // Puts the same cube at the same place in both worlds.
    void add_box(const gtl::intrusive_ptr<cnx_mesh_data>& data, const px::vec3& at)
    {
        // The last argument is 0.9, just over the 0.866 from the cube's centre to a corner.
        boxes.push_back(bench::static_prop(data, at, half_size * 1.8f));
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(&bt_box);
        btTransform pose = btTransform::getIdentity();
        pose.setOrigin({at.x, at.y, at.z});
        object->setWorldTransform(pose);
        bt_world.addCollisionObject(object.get());
        bt_objects.push_back(std::move(object));
    }

    // The burst waiting for its first step (not timed).
    void load_bullets()
    {
        server.clear();
        for (const auto& [from, dir] : shots)
            server.add_bullet(from, dir, weapon, ammo, {}, {}, 0, 1);
        // The clock moves after the bullets are added, so the coming frame has 50 ms of flight to
        // work through.
        clock.advance(frame_ms);
    }
    void our_frame()
    {
        server.update_workload();
        threading::taskpool& pool = engine.pool();
        // This thread runs queued jobs itself until none are left, which puts their cost in its
        // measured time. The events may be committed only after that.
        while (!pool.idle())
            pool.help();
        server.commit_events();
    }

    u32 peer_frame()
    {
        u32 hits = 0;
        const float step = speed * float(frame_ms) / 1000.0f;
        for (const auto& [from, dir] : shots) {
            const btVector3 a{from.x, from.y, from.z};
            // The segment is 300 * 50 / 1000 = 15 m plus 1.001, or 16.001 m.
            const btVector3 b = a + btVector3{dir.x, dir.y, dir.z} * (step + 1.001f);
            btCollisionWorld::AllHitsRayResultCallback all(a, b);
            bt_world.rayTest(a, b, all);
            order.clear();
            for (int i = 0; i < all.m_hitFractions.size(); ++i)
                order.push_back(all.m_hitFractions[i]);
            // Hit fractions run from 0 to 1 along one segment, so their order is the order by
            // distance.
            std::sort(order.begin(), order.end());
            hits += u32(order.size());
        }
        return hits;
    }

    // Scratch for one ray's hits; clearing keeps its capacity, so later rays seldom allocate.
    std::vector<float> order;
    // Each frame 50 ms on, so each bullet steps 15 m.
    bench::engine_clock clock;
    bench_level level;
    bullet_server server;
    weapon_params weapon;
    ccartridge ammo;
    std::vector<std::pair<_vec3<float>, _vec3<float>>> shots;
    std::vector<gtl::intrusive_ptr<uobject>> boxes;
    btBoxShape bt_box{{half_size, half_size, half_size}};
    btDefaultCollisionConfiguration bt_configuration;
    btCollisionDispatcher bt_dispatcher{&bt_configuration};
    btDbvtBroadphase bt_broadphase;
    // Declared after the three parts it points to, and so destroyed before them.
    btCollisionWorld bt_world{&bt_dispatcher, &bt_broadphase, &bt_configuration};
    std::vector<std::unique_ptr<btCollisionObject>> bt_objects;
};

void BM_bullet_frame(benchmark::State& state)
{
    scene world;
    bench::paired_times times;
    u32 peer_hits = 0;
    for (auto _ : state) {
        // Reloaded in each iteration, outside both timings, so that every frame steps a full
        // burst.
        world.load_bullets();
        const double ours = thread_time([&] { world.our_frame(); });
        const double peer = thread_time([&] { peer_hits = world.peer_frame(); });
        times.add(ours, peer);
        // Only our time is reported, so the two-second minimum counts our frames alone and the
        // loop really runs longer.
        state.SetIterationTime(ours);
    }
    state.counters["vs_peer"] = times.ratio();
    state.counters["peer_hits"] = peer_hits;
}

BENCHMARK(BM_bullet_frame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
