// A world object's update as the scheduler runs it, for 1,000 roots without
// model or children that are not drawn, far from the camera (so no
// real-time requests): resting (the update only finds that nothing moved)
// and moving (each update moves the object 1 m and its spatial entry).
// Each iteration also times the least such a step must do, a loop that
// computes center() and compares it with saved_center; the counter "ratio"
// is update time / that loop's time, by the thread's processor time.

#include <benchmark/benchmark.h>

#include <vector>

#include "thread_clock.h"
#include "objects/spawning/uobject_t.h"

namespace {

constexpr u32 object_count = 1000;

using plain = uobject_t<uobject, 1, 25>;
using plain_ptr = gtl::intrusive_ptr<plain>;

std::vector<plain_ptr> make_objects()
{
    std::vector<plain_ptr> objects;
    objects.reserve(object_count);
    for (u32 i = 0; i < object_count; ++i) {
        objects.emplace_back(new plain);
        objects.back()->xform.c = {200.0f + float(i), 0, 200.0f, 1};
        // The first update records where the object is.
        objects.back()->scheduler_update(16);
    }
    return objects;
}

u32 compare_centers(const std::vector<plain_ptr>& objects)
{
    u32 moved = 0;
    for (const plain_ptr& o : objects) {
        const _vector c = o->center();
        moved += c.x != o->saved_center.x || c.y != o->saved_center.y || c.z != o->saved_center.z;
    }
    return moved;
}

void update_objects(benchmark::State& state, float step)
{
    std::vector<plain_ptr> objects = make_objects();
    double update_time = 0, baseline_time = 0;
    float direction = step;
    for (auto _ : state) {
        for (const plain_ptr& o : objects)
            o->xform.c.x += direction;
        direction = -direction;
        update_time += bench::thread_time([&] {
            for (const plain_ptr& o : objects)
                o->scheduler_update(16);
        });
        state.PauseTiming();
        u32 moved = 0;
        baseline_time += bench::thread_time([&] { moved = compare_centers(objects); });
        benchmark::DoNotOptimize(moved);
        state.ResumeTiming();
    }
    state.counters["ratio"] = baseline_time > 0 ? update_time / baseline_time : 0;
    state.counters["ns_per_object"] =
        benchmark::Counter(update_time * 1e9 / double(object_count), benchmark::Counter::kAvgIterations);
}

void BM_resting_objects(benchmark::State& state) { update_objects(state, 0); }
void BM_moving_objects(benchmark::State& state) { update_objects(state, 1); }

} // namespace

BENCHMARK(BM_resting_objects);
BENCHMARK(BM_moving_objects);
BENCHMARK_MAIN();
