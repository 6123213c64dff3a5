// The weapon's state in a frame.
//
// weapon_fire_point_readers: four task-pool threads each read
// current_fire_point(1) of one weapon a million times within one engine
// frame (the first read computes the fire positions, every later one finds
// them current and takes no lock), against the same four threads reading
// the same 16 bytes from a plain array as often. Wall time of the four;
// "ratio" is the least of ours over the least of the array's. Aim: 1.2.
//
// weapon_idle_update: update_state of 10,000 idle weapons without holders
// (item step, hud step, state machine, long-idle check, visibility),
// against a plain loop switching over the same state bytes. Processor
// time; "ratio" as above. Aim: 2.
//
// magazined_state_step: 1,000 magazine weapons a frame, each taking one
// action (the aim key, pressed and released in turn) and one update_fsm,
// then its update_state, against a plain loop over the same state bytes
// that looks the same state sets and machine rows up in tables. Processor
// time; "ratio" as above. Aim: 1.5.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <vector>

#include "core/threading/mutex.h"
#include "core/threading/taskpool.h"
#include "game/weapons/weapon.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "thread_clock.h"

namespace {

using threading::taskpool;

constexpr u32 readers = 4;
constexpr u32 reads = 1000000;
constexpr u32 idle_weapons = 10000;
constexpr u32 magazine_weapons = 1000;

// A weapon of no kind: no view model, so its fire positions come from its
// world transform.
class bench_weapon final : public weapon {
public:
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return str_shared::empty; }
};

class bench_magazined final : public weapon_magazined {
public:
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return str_shared::empty; }
};

struct reader_job {
    void read_weapon()
    {
        for (u32 i = 0; i < reads; ++i) {
            const _vector p = gun->current_fire_point(1);
            benchmark::DoNotOptimize(p);
        }
        finish();
    }
    void read_array()
    {
        for (u32 i = 0; i < reads; ++i) {
            const _vector p = points[0];
            benchmark::DoNotOptimize(p);
        }
        finish();
    }
    void finish()
    {
        if (left->fetch_sub(1, std::memory_order_acq_rel) == 1)
            done->signal();
    }
    bench_weapon* gun = nullptr;
    const _vector* points = nullptr;
    std::atomic<u32>* left = nullptr;
    threading::semaphore* done = nullptr;
};

void weapon_fire_point_readers(benchmark::State& state)
{
    gtl::intrusive_ptr<bench_weapon> gun(new bench_weapon);
    gun->xform.c = {1, 2, 3, 1};
    const _vector points[1] = {{1, 2, 3, 1}};
    taskpool pool;
    // Four processors more than the workers wanted: four workers.
    pool.spawnworkers(readers + 4);
    std::atomic<u32> left{0};
    threading::semaphore done;
    reader_job jobs[readers];
    for (reader_job& job : jobs)
        job = reader_job{gun.get(), points, &left, &done};
    auto run = [&](void (reader_job::*read)()) {
        left.store(readers, std::memory_order_relaxed);
        for (reader_job& job : jobs) {
            if (read == &reader_job::read_weapon)
                pool.add(fastdelegate::MakeDelegate<&reader_job::read_weapon>(&job));
            else
                pool.add(fastdelegate::MakeDelegate<&reader_job::read_array>(&job));
        }
        pool.wait_signal(done);
    };
    bench::paired_times times;
    for (auto _ : state) {
        // A new frame's first read computes; the rest find it current.
        gun->fire_deps_frame.store(-1, std::memory_order_relaxed);
        const double ours = bench::wall_time([&] { run(&reader_job::read_weapon); });
        const double plain = bench::wall_time([&] { run(&reader_job::read_array); });
        times.add(ours, plain);
    }
    if (gun->current_fire_point(1).z != points[0].z)
        state.SkipWithError("the weapon's fire point is not its position");
    state.counters["ratio"] = times.ratio();
    pool.exitworkers();
    while (pool.execute_nrm()) {
    }
}

void weapon_idle_update(benchmark::State& state)
{
    weapon_static_params record;
    std::vector<gtl::intrusive_ptr<bench_weapon>> weapons;
    std::vector<u8> states(idle_weapons, 0);
    std::vector<float> idle_times(idle_weapons, 1.0f);
    for (u32 i = 0; i < idle_weapons; ++i) {
        gtl::intrusive_ptr<bench_weapon> w(new bench_weapon);
        w->params = &record;
        w->do_hack_state(0);
        w->input_state(0, false);
        w->update_target_state();
        weapons.push_back(w);
    }
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = bench::thread_time([&] {
            for (const auto& w : weapons)
                w->update_state(16);
        });
        const double plain = bench::thread_time([&] {
            for (u32 i = 0; i < idle_weapons; ++i) {
                switch (states[i]) {
                case 0:
                case 1:
                    idle_times[i] = 0;
                    break;
                case 14:
                    break;
                default:
                    idle_times[i] += 0.016f;
                    break;
                }
            }
            benchmark::DoNotOptimize(idle_times.data());
        });
        times.add(ours, plain);
    }
    for (const auto& w : weapons)
        if (w->current_state() != 0)
            state.SkipWithError("an idle weapon left its state");
    state.counters["ratio"] = times.ratio();
}

void magazined_state_step(benchmark::State& state)
{
    weapon_magazined_static_params record;
    std::vector<gtl::intrusive_ptr<bench_magazined>> weapons;
    for (u32 i = 0; i < magazine_weapons; ++i) {
        gtl::intrusive_ptr<bench_magazined> w(new bench_magazined);
        w->params = &record;
        w->do_hack_state(0);
        w->input_state(0, false);
        w->update_target_state();
        weapons.push_back(w);
    }
    // The plain loop's machine: per state byte the input an action asks,
    // the row an update takes and the sets a frame looks at.
    std::vector<u8> current(magazine_weapons, 0), target(magazine_weapons, 0);
    u8 next_of[128] = {};
    next_of[0] = 2, next_of[2] = 0;
    std::vector<u8> crosshair(magazine_weapons, 0);
    u32 frame = 0;
    bench::paired_times times;
    for (auto _ : state) {
        const u32 key = (frame++ & 1) ? 2 : 1;
        const double ours = bench::thread_time([&] {
            for (const auto& w : weapons) {
                (void)w->action(30, key, 0);
                w->update_fsm();
                w->update_state(16);
            }
        });
        const double plain = bench::thread_time([&] {
            for (u32 i = 0; i < magazine_weapons; ++i) {
                target[i] = next_of[current[i]];
                if (target[i] != current[i] && !magazined_states::is_reloading.has(current[i]))
                    current[i] = target[i];
                crosshair[i] = magazined_states::crosshair.has(current[i]) && !magazined_states::firing.has(current[i]);
            }
            benchmark::DoNotOptimize(current.data());
            benchmark::DoNotOptimize(crosshair.data());
        });
        times.add(ours, plain);
    }
    for (const auto& w : weapons)
        if (w->current_state() != 0 && w->current_state() != 2)
            state.SkipWithError("a weapon left idle and aiming");
    state.counters["ratio"] = times.ratio();
}

} // namespace

BENCHMARK(weapon_fire_point_readers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(weapon_idle_update)->Unit(benchmark::kMicrosecond);
BENCHMARK(magazined_state_step)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
