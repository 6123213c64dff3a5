// The spatial database against Bullet's dynamic AABB tree (btDbvt) over the
// same 10,000 spheres (Bullet files each as its bounding box): 1,000 box
// queries against btDbvt::collideTV, 1,000 collect-mode rays against
// btDbvt::rayTest, and 1,000 moves and a commit against 1,000
// btDbvt::update calls. Each counter "vs_bullet" is the database's least
// processor time over Bullet's, taken alternately in the same run; the aim
// is 1.25 or less.

#include <benchmark/benchmark.h>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "spatial/spatial_db.h"
#include "thread_clock.h"

namespace {

constexpr u32 entity_count = 10000;
// This also sets the number of moves: moves_and_commit indexes things[i * 7], so the highest index
// is 999 * 7 = 6993, which has to stay below entity_count.
constexpr u32 query_count = 1000;

class thing final : public uspatial::entity {
public:
    explicit thing(uSpatialDB& db) : entity(&db) {}
};

// The box reaches r to each side of the centre on every axis: a centre x of 10 with radius 2
// covers 8 to 12.
btDbvtVolume volume_of(const _vec3<float>& c, float r)
{
    return btDbvtVolume::FromCR(btVector3(c.x, c.y, c.z), r);
}

struct counter : btDbvt::ICollide {
    void Process(const btDbvtNode*) override { ++count; }
    u32 count = 0;
};

struct counted {
    bool take(uspatial::entity*)
    {
        ++count;
        return false;
    }
    u32 count = 0;
};

// The same world twice: the database and Bullet's tree, with the queries
// and the moves both are asked.
struct worlds {
    // One pass fills both structures, so things[i] and leaves[i] stand for the same sphere;
    // moves_and_commit depends on that pairing. The fixed seed repeats the same draws on each run.
    worlds()
    {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> place(-1000, 1000), size(0.5f, 5), unit(-1, 1);
        for (u32 i = 0; i < entity_count; ++i) {
            things.push_back(std::make_unique<thing>(db));
            thing& t = *things.back();
            t.center = {place(random), place(random) / 8, place(random)};
            t.radius = size(random);
            t.spatial_register();
            leaves.push_back(tree.insert(volume_of(t.center, t.radius), &t));
        }
        for (u32 i = 0; i < query_count; ++i) {
            // The second vector holds half extents, so each query box measures 60 by 20 by 60.
            boxes.push_back({{place(random), place(random) / 8, place(random)}, {30, 10, 30}});
            _vec3<float> d = {unit(random), unit(random) / 8, unit(random)};
            // Unit directions make the ray length a world distance for both sides, since Bullet's
            // end point is computed as origin plus direction times length.
            const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            rays.push_back({{place(random), 0, place(random)}, {d.x / n, d.y / n, d.z / n}});
            // Steps stay within 20 units on x and z and 2.5 on y (1000 / 50 and 1000 / 400).
            moves.push_back({place(random) / 50, place(random) / 400, place(random) / 50});
        }
    }

    struct box {
        _vec3<float> centre, half;
    };
    struct ray {
        _vec3<float> origin, dir;
    };

    // Declared before things because members are destroyed in reverse order: the entities, built
    // with a reference to this database, go first.
    uSpatialDB db;
    btDbvt tree;
    std::vector<std::unique_ptr<thing>> things;
    std::vector<btDbvtNode*> leaves;
    std::vector<box> boxes;
    std::vector<ray> rays;
    std::vector<_vec3<float>> moves;
};

// Built on the first call and then shared, so position changes made by one benchmark remain for
// whatever runs after it. Callers fetch it ahead of their timing loop, which keeps construction
// out of the samples.
worlds& shared_worlds()
{
    static worlds w;
    return w;
}

void report(benchmark::State& state, const bench::paired_times& times)
{
    state.counters["vs_bullet"] = times.ratio();
    state.counters["nodes"] = shared_worlds().db.nodes();
}

void box_queries(benchmark::State& state)
{
    worlds& w = shared_worlds();
    bench::paired_times times;
    for (auto _ : state) {
        counted ours;
        // The delegate holds the address of ours, so ours must outlive the queries; a new one each
        // iteration restarts the count at zero.
        const auto receiver = fastdelegate::MakeDelegate<&counted::take>(&ours);
        const double db_time = bench::thread_time([&] {
            for (const worlds::box& b : w.boxes)
                w.db.q_box(receiver, 0, 0, b.centre, b.half);
        });
        counter theirs;
        const double bullet_time = bench::thread_time([&] {
            for (const worlds::box& b : w.boxes) {
                const btVector3 c(b.centre.x, b.centre.y, b.centre.z), h(b.half.x, b.half.y, b.half.z);
                w.tree.collideTV(w.tree.m_root, btDbvtVolume::FromCE(c, h), theirs);
            }
        });
        // Using both counts keeps the compiler from discarding the queries as dead work.
        benchmark::DoNotOptimize(ours.count + theirs.count);
        times.add(db_time, bullet_time);
    }
    report(state, times);
}
BENCHMARK(box_queries)->Unit(benchmark::kMillisecond);

void collect_rays(benchmark::State& state)
{
    worlds& w = shared_worlds();
    constexpr float length = 400;
    bench::paired_times times;
    for (auto _ : state) {
        counted ours;
        const auto receiver = fastdelegate::MakeDelegate<&counted::take>(&ours);
        const double db_time = bench::thread_time([&] {
            for (const worlds::ray& r : w.rays)
                w.db.q_ray(receiver, 0, 0, r.origin, r.dir, length);
        });
        counter theirs;
        const double bullet_time = bench::thread_time([&] {
            for (const worlds::ray& r : w.rays) {
                const btVector3 from(r.origin.x, r.origin.y, r.origin.z);
                // Bullet takes an end point instead of a length; this conversion falls inside its
                // timed section.
                const btVector3 to = from + btVector3(r.dir.x, r.dir.y, r.dir.z) * length;
                btDbvt::rayTest(w.tree.m_root, from, to, theirs);
            }
        });
        benchmark::DoNotOptimize(ours.count + theirs.count);
        times.add(db_time, bullet_time);
    }
    report(state, times);
}
BENCHMARK(collect_rays)->Unit(benchmark::kMillisecond);

void moves_and_commit(benchmark::State& state)
{
    worlds& w = shared_worlds();
    bench::paired_times times;
    float sign = 1;
    for (auto _ : state) {
        const double db_time = bench::thread_time([&] {
            for (u32 i = 0; i < query_count; ++i) {
                // The stride of 7 picks distinct spheres (0, 7, 14 and so on), so none moves twice
                // in one iteration.
                thing& t = *w.things[i * 7];
                t.center = {t.center.x + sign * w.moves[i].x, t.center.y + sign * w.moves[i].y,
                            t.center.z + sign * w.moves[i].z};
                t.spatial_move();
            }
            w.db.commit();
        });
        const double bullet_time = bench::thread_time([&] {
            for (u32 i = 0; i < query_count; ++i) {
                // These centres were already moved by the timed section above, so the database
                // must go first; in the other order Bullet would be given the previous positions.
                const thing& t = *w.things[i * 7];
                btDbvtVolume moved = volume_of(t.center, t.radius);
                w.tree.update(w.leaves[i * 7], moved);
            }
        });
        // Flipped only after both sides have moved. The next iteration undoes the step, apart from
        // rounding: x goes from 100 to 112 and back to 100, so the spheres don't drift away
        // however many iterations run.
        sign = -sign;
        times.add(db_time, bullet_time);
    }
    report(state, times);
}
BENCHMARK(moves_and_commit)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
