// A world object's update as the scheduler runs it, for 1,000 roots without
// model or children that are not drawn, far from the camera (so no
// real-time requests): resting (the update only finds that nothing moved)
// and moving (each update moves the object 1 m and its spatial entry).
// Each iteration also times the least such a step must do, a loop that
// computes center() and compares it with saved_center; the counter "ratio"
// is update time / that loop's time, by the thread's processor time.
// "least_ns_per_object" and "least_ratio" take the least wall-clock times
// of the update and of the loop over the run's iterations instead of their
// totals: on a loaded machine the totals swing by half between runs, the
// least times far less. (The thread clock is too coarse for them: now and
// then it reports half of such a timing.)
// Both processor times leave out the clocks' own cost (thread_clock_cost),
// taken once per timing: about 1 ns per object, a twentieth of a resting
// update, which is not the update's.
// The "_in_cache" pair updates 100 objects ten times per timing, so that
// the objects stay in the processor's cache and the clock's own cost is
// spread: what remains is the update's code, not its memory.
// The "_model_objects_in_cache" pair is the in-cache pair for objects with
// a model (without skeleton), as most objects of a level have: the sphere
// and the box come from the model, so the update and the plain loop work
// out the centre from the transform.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "thread_clock.h"
#include "objects/spawning/uobject_t.h"
#include "uRender/models/model.h"

namespace {

constexpr u32 object_count = 1000;
constexpr u32 cached_count = 100;
constexpr u32 cached_passes = 10;

using plain = uobject_t<uobject, 1, 25>;
using plain_ptr = gtl::intrusive_ptr<plain>;

class crate_model final : public urender::model {
public:
    crate_model()
    {
        bounding_sphere = {{0, 0.5f, 0}, 0.9f};
        bounding_box = {{-0.5f, 0, -0.5f, 0}, {0.5f, 1, 0.5f, 0}};
    }
    const str_shared& name() const override { return m_name; }
    uskeleton::skeleton* control() override { return nullptr; }

private:
    str_shared m_name{"bench_crate"};
};

std::vector<plain_ptr> make_objects(u32 count, bool with_model = false)
{
    const gtl::intrusive_ptr<urender::model> model(with_model ? new crate_model : nullptr);
    std::vector<plain_ptr> objects;
    objects.reserve(count);
    for (u32 i = 0; i < count; ++i) {
        objects.emplace_back(new plain);
        objects.back()->xform.c = {200.0f + float(i), 0, 200.0f, 1};
        objects.back()->model = model;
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

// Each timing runs `passes` updates of every object; a moving object moves
// before each pass (and back in the next). With several passes the moves,
// a plain add per object, are timed with the updates.
void update_objects(benchmark::State& state, float step, u32 count = object_count, u32 passes = 1,
                    bool with_model = false)
{
    std::vector<plain_ptr> objects = make_objects(count, with_model);
    const double clock_cost = bench::thread_clock_cost();
    double update_time = 0, baseline_time = 0;
    bench::paired_times least;
    float direction = step;
    auto move = [&] {
        for (const plain_ptr& o : objects)
            o->xform.c.x += direction;
        direction = -direction;
    };
    for (auto _ : state) {
        if (passes == 1)
            move();
        double updates_wall = 0, baseline_wall = 0;
        update_time += bench::thread_time([&] {
            updates_wall = bench::wall_time([&] {
                for (u32 pass = 0; pass < passes; ++pass) {
                    if (passes > 1)
                        move();
                    for (const plain_ptr& o : objects)
                        o->scheduler_update(16);
                }
            });
        });
        state.PauseTiming();
        u32 moved = 0;
        baseline_time += bench::thread_time([&] {
            baseline_wall = bench::wall_time([&] {
                for (u32 pass = 0; pass < passes; ++pass)
                    moved += compare_centers(objects);
            });
        });
        least.add(updates_wall, baseline_wall);
        benchmark::DoNotOptimize(moved);
        state.ResumeTiming();
    }
    const double clocks = clock_cost * double(state.iterations());
    update_time = std::max(0.0, update_time - clocks);
    baseline_time = std::max(0.0, baseline_time - clocks);
    state.counters["ratio"] = baseline_time > 0 ? update_time / baseline_time : 0;
    state.counters["ns_per_object"] = benchmark::Counter(update_time * 1e9 / double(count * passes),
                                                         benchmark::Counter::kAvgIterations);
    state.counters["least_ratio"] = least.ratio();
    state.counters["least_ns_per_object"] = least.work * 1e9 / double(count * passes);
}

void BM_resting_objects(benchmark::State& state) { update_objects(state, 0); }
void BM_moving_objects(benchmark::State& state) { update_objects(state, 1); }
void BM_resting_objects_in_cache(benchmark::State& state) { update_objects(state, 0, cached_count, cached_passes); }
void BM_moving_objects_in_cache(benchmark::State& state) { update_objects(state, 1, cached_count, cached_passes); }
void BM_resting_model_objects_in_cache(benchmark::State& state)
{
    update_objects(state, 0, cached_count, cached_passes, true);
}
void BM_moving_model_objects_in_cache(benchmark::State& state)
{
    update_objects(state, 1, cached_count, cached_passes, true);
}

} // namespace

BENCHMARK(BM_resting_objects);
BENCHMARK(BM_moving_objects);
BENCHMARK(BM_resting_objects_in_cache);
BENCHMARK(BM_moving_objects_in_cache);
BENCHMARK(BM_resting_model_objects_in_cache);
BENCHMARK(BM_moving_model_objects_in_cache);
BENCHMARK_MAIN();
