// Static triangle models against Bullet's BVH triangle mesh over the same
// 50,000-triangle terrain: 1,000 nearest-hit rays against
// btBvhTriangleMeshShape::performRaycast with Bullet's exact triangle
// raycast callback; 1,000 exact box queries against processAllTriangles
// with the same exact triangle-box test in the callback; and the tree build
// (ours on its build thread, waited for) against the shape's quantized BVH
// build. Each counter "vs_bullet" is the model's least processor time over
// Bullet's, taken alternately in the same run; the aim is 1.25 or less.

#include <benchmark/benchmark.h>

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "spatial/triangle_box.h"
#include "spatial/trimodel.h"
#include "thread_clock.h"

namespace {

constexpr int cells = 158;  // 158 x 158 quads: 49,928 triangles
constexpr u32 query_count = 1000;

// A bumpy terrain over [0, cells] on x and z.
struct terrain {
    terrain()
    {
        for (int i = 0; i <= cells; ++i) {
            for (int j = 0; j <= cells; ++j) {
                verts.push_back(float(i));
                verts.push_back(3 * std::sin(float(i) * 0.21f) * std::cos(float(j) * 0.17f));
                verts.push_back(float(j));
            }
        }
        for (int i = 0; i < cells; ++i) {
            for (int j = 0; j < cells; ++j) {
                const u32 a = u32(i * (cells + 1) + j), b = a + 1, c = a + cells + 2, d = a + cells + 1;
                tris.push_back({{a, b, c}, u32(i)});
                tris.push_back({{a, c, d}, u32(j)});
            }
        }
        for (const uspatial::triangle& t : tris)
            for (u32 v : t.v)
                indices.push_back(int(v));
    }

    std::vector<float> verts;
    std::vector<uspatial::triangle> tris;
    std::vector<int> indices;
};

struct models {
    models()
        : mesh(int(land.tris.size()), land.indices.data(), 3 * int(sizeof(int)), int(land.verts.size() / 3),
               land.verts.data(), 3 * int(sizeof(float))),
          shape(&mesh, true, true)
    {
        model = trimodel_create();
        model->build(land.verts.data(), int(land.verts.size() / 3), land.tris.data(), int(land.tris.size()), nullptr,
                     nullptr);
        model->wait_built();
        std::mt19937 random(5);
        std::uniform_real_distribution<float> across(0, float(cells)), tilt(-0.3f, 0.3f), size(0.5f, 3);
        for (u32 i = 0; i < query_count; ++i) {
            _vec3<float> d = {tilt(random), -1, tilt(random)};
            const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            rays.push_back({{across(random), 20, across(random)}, {d.x / n, d.y / n, d.z / n}});
            boxes.push_back({{across(random), 0, across(random)}, {size(random), size(random), size(random)}});
        }
    }
    ~models() { trimodel_destroy(model); }

    struct pair {
        _vec3<float> a, b;
    };

    terrain land;
    btTriangleIndexVertexArray mesh;
    btBvhTriangleMeshShape shape;
    MODEL* model = nullptr;
    std::vector<pair> rays, boxes;
};

models& shared_models()
{
    static models m;
    return m;
}

// Bullet's exact ray-triangle test; each hit shortens the ray.
struct nearest_hit : btTriangleRaycastCallback {
    nearest_hit(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to) {}
    btScalar reportHit(const btVector3&, btScalar fraction, int, int) override
    {
        ++hits;
        return fraction;
    }
    u32 hits = 0;
};

// The exact triangle-box test the model's box query runs, over what
// Bullet's tree hands over: Bullet has no exact one (its
// TestTriangleAgainstAabb2 compares the triangle's bounds only, less work
// than the query is asked to do).
struct box_hits : btTriangleCallback {
    box_hits(const btVector3& centre, const btVector3& half)
        : centre{centre.x(), centre.y(), centre.z()}, half{half.x(), half.y(), half.z()}
    {
    }
    void processTriangle(btVector3* triangle, int, int) override
    {
        const uspatial::v3 a = corner(triangle[0]), b = corner(triangle[1]), c = corner(triangle[2]);
        if (uspatial::triangle_meets_box(a, b, c, half))
            ++hits;
    }
    uspatial::v3 corner(const btVector3& p) const { return uspatial::v3{p.x(), p.y(), p.z()} - centre; }
    uspatial::v3 centre, half;
    u32 hits = 0;
};

void report(benchmark::State& state, const bench::paired_times& times)
{
    state.counters["vs_bullet"] = times.ratio();
}

void nearest_rays(benchmark::State& state)
{
    models& m = shared_models();
    constexpr float length = 60;
    bench::paired_times times;
    for (auto _ : state) {
        u32 ours = 0;
        uspatial::collider hits;
        hits.ray_flags = uspatial::collider::ray_nearest;
        const double model_time = bench::thread_time([&] {
            for (const models::pair& r : m.rays) {
                ray_query(&hits, m.model, r.a, r.b, length);
                ours += hits.hits.size();
            }
        });
        u32 theirs = 0;
        const double bullet_time = bench::thread_time([&] {
            for (const models::pair& r : m.rays) {
                const btVector3 from(r.a.x, r.a.y, r.a.z);
                const btVector3 to = from + btVector3(r.b.x, r.b.y, r.b.z) * length;
                nearest_hit callback(from, to);
                m.shape.performRaycast(&callback, from, to);
                theirs += callback.hits;
            }
        });
        benchmark::DoNotOptimize(ours + theirs);
        times.add(model_time, bullet_time);
    }
    report(state, times);
}
BENCHMARK(nearest_rays)->Unit(benchmark::kMillisecond);

void exact_boxes(benchmark::State& state)
{
    models& m = shared_models();
    bench::paired_times times;
    bool same = true;
    for (auto _ : state) {
        u32 ours = 0;
        uspatial::collider hits;
        hits.box_flags = uspatial::collider::box_exact;
        const double model_time = bench::thread_time([&] {
            for (const models::pair& b : m.boxes) {
                box_query(&hits, m.model, b.a, b.b);
                ours += hits.hits.size();
            }
        });
        u32 theirs = 0;
        const double bullet_time = bench::thread_time([&] {
            for (const models::pair& b : m.boxes) {
                const btVector3 c(b.a.x, b.a.y, b.a.z), h(b.b.x, b.b.y, b.b.z);
                box_hits callback(c, h);
                m.shape.processAllTriangles(&callback, c - h, c + h);
                theirs += callback.hits;
            }
        });
        benchmark::DoNotOptimize(ours + theirs);
        times.add(model_time, bullet_time);
        same = same && ours == theirs;
    }
    report(state, times);
    // Both sides found the same triangles.
    state.counters["same_hits"] = same;
}
BENCHMARK(exact_boxes)->Unit(benchmark::kMillisecond);

// Wall time for ours (the build runs on its own thread; the caller waits),
// the thread's processor time for Bullet's build on the calling thread.
void tree_build(benchmark::State& state)
{
    models& m = shared_models();
    const terrain& land = m.land;
    bench::paired_times times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        MODEL* model = trimodel_create();
        model->build(land.verts.data(), int(land.verts.size() / 3), land.tris.data(), int(land.tris.size()), nullptr,
                     nullptr);
        model->wait_built();
        const double model_time = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        trimodel_destroy(model);
        const double bullet_time = bench::thread_time([&] {
            btBvhTriangleMeshShape shape(&m.mesh, true, true);
            benchmark::DoNotOptimize(&shape);
        });
        times.add(model_time, bullet_time);
    }
    report(state, times);
}
BENCHMARK(tree_build)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
