// The ray front against Bullet's ray test, in the same run:
//   pick       10,000 ray_pick calls (options 0x60000: the level's static
//              form first, then the spatial database's objects) over 64
//              terrain pieces of 2,048 triangles and 2,000 props of 100
//              triangles, vs btCollisionWorld::rayTest with a closest-hit
//              callback over the same shapes in one Bullet world
//   occlusion  1,000 lights casting 10 nearby occlusion rays each through
//              ray_test with one cache per light; the counter "cache_hits"
//              is the share of rays the cached triangle answered
// Each iteration times both in the thread's processor time; the counter
// "vs_floor" is the ratio of the least times (aim: 1.3).

#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "physics/forms/cform_nxmesh_static.h"
#include "physics/world/nx_world.h"
#include "physics/world/ray_front.h"
#include "spatial/spatial_db.h"
#include "models/physics_writers.h"
#include "static_world.h"
#include "thread_clock.h"
#include "objects/base/uobject.h"

namespace {

using bench::thread_time;

constexpr u32 pieces_per_side = 8;
// Eight pieces of 16 make a level 128 on a side. With 32 cells to a piece, a cell is 0.5 wide.
constexpr float piece_size = 16;
constexpr u32 piece_cells = 32; // 32 x 32 x 2 = 2,048 triangles
constexpr u32 prop_count = 2000;
constexpr u32 rays = 10000;

struct mesh_arrays {
    std::vector<px::vec3> vertices;
    std::vector<u32> indices;
};

// A grid of `cx` x `cz` cells of `cell` metres whose corner is `at`, its
// height rippled so that rays meet different triangles.
mesh_arrays grid(px::vec3 at, u32 cx, u32 cz, float cell)
{
    mesh_arrays m;
    // Both loops include the far edge, because n cells need n + 1 vertices: a piece of 32 by 32
    // cells has 33 * 33 = 1,089.
    for (u32 z = 0; z <= cz; ++z)
        for (u32 x = 0; x <= cx; ++x)
            m.vertices.push_back(at + px::vec3{float(x) * cell, 0.1f * float((x + z) % 3), float(z) * cell});
    for (u32 z = 0; z < cz; ++z)
        for (u32 x = 0; x < cx; ++x) {
            // Vertices lie row by row, cx + 1 to a row. With cx = 32, the cell at x = 1, z = 2 has
            // a = 67, b = 68, c = 100 and d = 101. Its two triangles share the edge b to c and
            // both wind so that they face up, towards the falling rays.
            const u32 a = z * (cx + 1) + x, b = a + 1, c = a + cx + 1, d = c + 1;
            m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
        }
    return m;
}

nx_trimesh* cooked(const mesh_arrays& m)
{
    const vfx::bytes blob = vfx::cooked_triangle_mesh(m.vertices, m.indices, false);
    return nx_trimesh::create_from_data_buffer(blob.data(), u32(blob.size()), "bench", 0, 1);
}

// The Bullet copy of one mesh: arrays and tree.
struct bullet_mesh {
    // Bullet's index array keeps pointers and does not copy, so it is set up on this object's own
    // copy of the mesh rather than on the argument. That copy is declared first and so is
    // destroyed last, and its vectors must not be resized once the shape exists.
    explicit bullet_mesh(const mesh_arrays& m) : source(m)
    {
        arrays = std::make_unique<btTriangleIndexVertexArray>(
            int(source.indices.size() / 3), reinterpret_cast<int*>(source.indices.data()), 3 * sizeof(u32),
            int(source.vertices.size()), &source.vertices[0].x, int(sizeof(px::vec3)));
        shape = std::make_unique<btBvhTriangleMeshShape>(arrays.get(), true);
    }
    mesh_arrays source;
    std::unique_ptr<btTriangleIndexVertexArray> arrays;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
};

using bench::world_first;

// The base is constructed before every member and destroyed after them, so what it sets up is
// there for the whole life of the props and the Bullet objects.
struct scene : world_first {
    scene()
    {
        build_level();
        build_props();
    }
    ~scene()
    {
        // All props are removed first and one commit follows for the lot. The Bullet objects must
        // leave their world here, because the members are destroyed in reverse order and they
        // would be freed before it.
        for (gtl::intrusive_ptr<uobject>& prop : props)
            bench::remove_static_prop(*prop);
        g_spatial_space->commit();
        for (auto& object : bt_objects)
            bt_world.removeCollisionObject(object.get());
    }

    void build_level()
    {
        gtl::intrusive_ptr<cnx_mesh_data> data = new cnx_mesh_data(str_shared("bench_level"));
        for (u32 z = 0; z < pieces_per_side; ++z)
            for (u32 x = 0; x < pieces_per_side; ++x) {
                // The piece's place is written into its vertices, which is why the Bullet object
                // below has an identity transform. All 64 pieces go into one mesh data object and
                // become one static form.
                const mesh_arrays m = grid({float(x) * piece_size, 0, float(z) * piece_size}, piece_cells,
                                           piece_cells, piece_size / piece_cells);
                (void)data->add_mesh(cooked(m));
                add_bullet(*bt_meshes.emplace_back(std::make_unique<bullet_mesh>(m)), btTransform::getIdentity());
            }
        physics_world()->get_super_static()->is_cform_nxmesh_static()->create(data, true, 0, false);
    }

    void build_props()
    {
        const mesh_arrays m = grid({-1, 0, -0.5f}, 10, 5, 0.2f); // 100 triangles
        gtl::intrusive_ptr<cnx_mesh_data> data = new cnx_mesh_data(str_shared("bench_prop"));
        (void)data->add_mesh(cooked(m));
        // A single Bullet shape serves all 2,000 props, just as they share one mesh data object.
        // The reference stays good because the mesh lives on the heap, whatever the vector does
        // later.
        bullet_mesh& shared = *bt_meshes.emplace_back(std::make_unique<bullet_mesh>(m));
        // The fixed seed gives every run the same placement, so results can be compared between
        // runs.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> across(0, pieces_per_side * piece_size), up(0.5f, 3);
        for (u32 i = 0; i < prop_count; ++i) {
            const px::vec3 at{across(random), up(random), across(random)};
            props.push_back(bench::static_prop(data, at, 1.2f));
            btTransform pose = btTransform::getIdentity();
            pose.setOrigin({at.x, at.y, at.z});
            add_bullet(shared, pose);
        }
    }

    void add_bullet(bullet_mesh& mesh, const btTransform& pose)
    {
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(mesh.shape.get());
        object->setWorldTransform(pose);
        // The world stores only the pointer; the vector below owns the object. Moving the owner
        // does not change the object's address.
        bt_world.addCollisionObject(object.get());
        bt_objects.push_back(std::move(object));
    }

    std::vector<gtl::intrusive_ptr<uobject>> props;
    // The order of these members matters: the dispatcher takes the configuration's address and the
    // world takes all three, so each must be declared before whatever uses it. Destruction in
    // reverse then takes the world down before its parts.
    btDefaultCollisionConfiguration bt_configuration;
    btCollisionDispatcher bt_dispatcher{&bt_configuration};
    btDbvtBroadphase bt_broadphase;
    btCollisionWorld bt_world{&bt_dispatcher, &bt_broadphase, &bt_configuration};
    std::vector<std::unique_ptr<bullet_mesh>> bt_meshes;
    std::vector<std::unique_ptr<btCollisionObject>> bt_objects;
};

std::vector<uspatial::ray_defs> random_rays(u32 count, u32 seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> across(0, pieces_per_side * piece_size), tilt(-0.3f, 0.3f);
    std::vector<uspatial::ray_defs> out(count);
    for (uspatial::ray_defs& ray : out) {
        // Rays start at y = 20, above every prop, and fall. A tilt of 0.3 moves a ray at most 6
        // sideways on the way to the ground, so one that starts near the level's edge can miss.
        // The longest path down is about 21.7, well within the range of 100.
        const px::vec3 dir = px::normalized(px::vec3{tilt(random), -1, tilt(random)});
        ray.origin = {across(random), 20, across(random)};
        ray.dir = {dir.x, dir.y, dir.z};
        ray.range = 100;
        ray.options = 0x60000;
    }
    return out;
}

void BM_pick(benchmark::State& state)
{
    scene world;
    const std::vector<uspatial::ray_defs> list = random_rays(rays, 11);
    bench::paired_times times;
    u32 hits = 0;
    for (auto _ : state) {
        const double ours = thread_time([&] {
            // Reset in every iteration, so the hit share describes one pass over the list and does
            // not grow with the number of iterations.
            hits = 0;
            for (const uspatial::ray_defs& ray : list) {
                uspatial::rq_result result;
                hits += uspatial::ray_pick(ray, nullptr, result, gtl::weak_ptr<uobject>());
            }
        });
        const double floor = thread_time([&] {
            for (const uspatial::ray_defs& ray : list) {
                const btVector3 from{ray.origin.x, ray.origin.y, ray.origin.z};
                // Bullet wants the two end points, so the far one is worked out from direction and
                // range.
                const btVector3 to = from + btVector3{ray.dir.x, ray.dir.y, ray.dir.z} * ray.range;
                btCollisionWorld::ClosestRayResultCallback closest(from, to);
                world.bt_world.rayTest(from, to, closest);
                benchmark::DoNotOptimize(closest.m_closestHitFraction);
            }
        });
        times.add(ours, floor);
        // The benchmark uses manual time, so only this side is reported as its time; the Bullet
        // side shows up in the ratio alone.
        state.SetIterationTime(ours);
    }
    state.counters["vs_floor"] = times.ratio();
    state.counters["hit_share"] = double(hits) / rays;
}

void BM_occlusion(benchmark::State& state)
{
    scene world;
    const std::vector<uspatial::ray_defs> lights = random_rays(1000, 13);
    std::mt19937 random(17);
    std::uniform_real_distribution<float> jitter(-0.01f, 0.01f);
    u32 cached = 0, cast = 0;
    for (auto _ : state) {
        const double ours = thread_time([&] {
            for (const uspatial::ray_defs& light : lights) {
                // A new cache for each light in each pass, so a triangle found for one light never
                // answers for another.
                uspatial::ray_cache cache;
                for (int i = 0; i < 10; ++i) {
                    // Every ray starts again from the light itself, so the jitter does not add up.
                    // At most 0.01 on each axis is small beside a level cell of 0.5, so the ten
                    // rays tend to meet the same triangle, the case a cache is for.
                    uspatial::ray_defs ray = light;
                    ray.origin.x += jitter(random);
                    ray.origin.z += jitter(random);
                    ray.query_flags = uspatial::ray_defs::flag_first_hit;
                    float distance;
                    // Asked before the ray test is given the cache, so the count shows what the
                    // earlier rays of this light left there. This extra check is inside the
                    // measured time.
                    cached += uspatial::cached_triangle_hit(ray, cache, distance);
                    ++cast;
                    benchmark::DoNotOptimize(uspatial::ray_test(ray, &cache, gtl::weak_ptr<uobject>()));
                }
            }
        });
        state.SetIterationTime(ours);
    }
    // Both counts run over all iterations, so the share covers every ray cast; the test avoids
    // dividing by zero when none was.
    state.counters["cache_hits"] = cast ? double(cached) / cast : 0;
}

} // namespace

BENCHMARK(BM_pick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_occlusion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
