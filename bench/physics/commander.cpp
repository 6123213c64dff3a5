// The physics command queue against a plain loop, in the same run: 1,000
// queued calls (500 constant forces and 500 attractions of one satellite
// each, on shells that count what reaches them) updated once a frame,
// against a loop handing the same 1,000 forces to the world's apply_force,
// the 500 constant ones as they are and the 500 attractions computed each
// frame from where the satellite and the magnet are, as the queue does.
// One benchmark iteration is 300 frames of both; the counter "vs_loop" is
// the least wall time of ours over the least of the loop's (aim 1.2).
//
// A second pair: one attraction command over 32 satellites, its distance
// band and time factor both in play (the command's running time crosses
// the time band), against a plain loop of the same arithmetic and
// apply_force calls; "vs_loop" as above (aim 1.3).

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "physics/shells/physics_shell.h"
#include "physics/world/nx_world.h"
#include "thread_clock.h"
#include "objects/base/uobject.h"
#include "u_character/commander.h"
#include "u_character/iaction_force.h"

namespace {

constexpr u32 force_count = 500;
constexpr u32 attraction_count = 500;
constexpr int frame_count = 300;

class counting_shell final : public cphysics_shell {
public:
    void apply_fi(const _vec3<float>& f, bool, u16, const _vec3<float>*) override { sum += f.x + f.y + f.z; }
    uobject* owner_get() const override { return owner.get(); }

    gtl::intrusive_ptr<uobject> owner = new uobject;
    float sum = 0;
};

class bench_block final : public vs::iaction_attraction {
public:
    bench_block()
    {
        min_distance = 1, max_distance = 20;
        min_power = 10, max_power = 1, near_power = 10, far_power = 0;
        start_time = 0, finish_time = 1e9f;
        start_modif = finish_modif = early_modif = later_modif = 1;
    }
    u32 get_satellites_count() const override { return 0; }
    gtl::weak_ptr<uobject> get_satellite(u32) const override { return {}; }
};

struct setting {
    std::vector<std::unique_ptr<counting_shell>> shells;
    gtl::intrusive_ptr<uobject> magnet = new uobject;
    bench_block block;
    commander::commander queue;
    // What the loop applies: the force each constant call gives.
    std::vector<_vec3<float>> forces;

    setting()
    {
        physics_world_create();
        for (u32 i = 0; i < force_count + attraction_count; ++i) {
            shells.push_back(std::make_unique<counting_shell>());
            shells.back()->owner->xform.c = {float(i % 32), 0, float(i / 32), 1};
        }
        for (u32 i = 0; i < force_count; ++i) {
            const _vec3<float> force = {float(i), 1, 0};
            queue.add_call(new commander::constant_condition,
                           new commander::force_action(shells[i].get(), force, false,
                                                       commander::timed_action::forever, false));
            forces.push_back(force);
        }
        for (u32 i = force_count; i < force_count + attraction_count; ++i) {
            u_vector16<commander::attraction_satellite> one;
            (void)one.push_back({gtl::weak_ptr<cphysics_shell>(shells[i].get()), {}});
            queue.add_call(new commander::constant_condition,
                           new commander::attr_force_action(&block, gtl::weak_ptr<uobject>(magnet.get()),
                                                            std::move(one)));
        }
    }
    ~setting()
    {
        queue.clear();
        physics_world_destroy();
    }

    void our_frame(u32 frame) { queue.update(1.0f / 60, frame); }

    // The pull of the magnet on a satellite, by the block's distance rule
    // (its time rule is 1 throughout).
    _vec3<float> attraction(const counting_shell& shell) const
    {
        const _vector& at = shell.owner->xform.c;
        const _vector& to = magnet->xform.c;
        const _vec3<float> d = {to.x - at.x, to.y - at.y, to.z - at.z};
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (!(length > 0))
            return {0, 0, 0};
        const float k = commander::attr_force_action::distance_weight(block, length) / length;
        return {d.x * k, d.y * k, d.z * k};
    }

    void loop_frame()
    {
        cnxph_world* world = physics_world();
        for (u32 i = 0; i < force_count; ++i)
            world->apply_force(nullptr, shells[i].get(), 0xFFFF, forces[i], false, false);
        for (u32 i = force_count; i < force_count + attraction_count; ++i)
            world->apply_force(nullptr, shells[i].get(), 0xFFFF, attraction(*shells[i]), false, false);
    }
};

// Each iteration: frame_count frames of ours, then of the loop; "vs_loop"
// their ratio.
template <class Setting>
void ours_vs_loop(benchmark::State& state)
{
    Setting s;
    bench::paired_times times;
    u32 frame = 1;
    for (auto _ : state) {
        const u32 first = frame;
        const double our_time = bench::wall_time([&] {
            for (u32 f = first; f < first + frame_count; ++f)
                s.our_frame(f);
        });
        const double loop_time = bench::wall_time([&] {
            for (int f = 0; f < frame_count; ++f)
                s.loop_frame();
        });
        times.add(our_time, loop_time);
        frame += frame_count;
    }
    benchmark::DoNotOptimize(s.shells[0]->sum);
    state.counters["vs_loop"] = times.ratio();
}

void commander_vs_loop(benchmark::State& state) { ours_vs_loop<setting>(state); }

constexpr u32 satellite_count = 32;

// One command's 32 satellites around the magnet, 1 to 32 m away.
struct satellites_setting {
    std::vector<std::unique_ptr<counting_shell>> shells;
    gtl::intrusive_ptr<uobject> magnet = new uobject;
    bench_block block;
    commander::commander queue;
    float elapsed = 0;

    satellites_setting()
    {
        physics_world_create();
        block.start_time = 1, block.finish_time = 4;
        block.early_modif = 0, block.start_modif = 0.5f, block.finish_modif = 1, block.later_modif = 1;
        u_vector16<commander::attraction_satellite> all;
        for (u32 i = 0; i < satellite_count; ++i) {
            shells.push_back(std::make_unique<counting_shell>());
            shells.back()->owner->xform.c = {float(i + 1), 0.5f, float(i % 3), 1};
            (void)all.push_back({gtl::weak_ptr<cphysics_shell>(shells.back().get()), {}});
        }
        queue.add_call(new commander::constant_condition,
                       new commander::attr_force_action(&block, gtl::weak_ptr<uobject>(magnet.get()), std::move(all)));
    }
    ~satellites_setting()
    {
        queue.clear();
        physics_world_destroy();
    }

    void our_frame(u32 frame) { queue.update(1.0f / 60, frame); }

    // The same pull: the distance band and the time factor, then the world's
    // apply_force on each satellite.
    void loop_frame()
    {
        elapsed += 1.0f / 60;
        const float time = commander::attr_force_action::time_weight(block, elapsed);
        const _vector& to = magnet->xform.c;
        cnxph_world* world = physics_world();
        for (const auto& shell : shells) {
            const _vector& at = shell->owner->xform.c;
            const _vec3<float> d = {to.x - at.x, to.y - at.y, to.z - at.z};
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            const float k = commander::attr_force_action::distance_weight(block, length) * time / length;
            world->apply_force(nullptr, shell.get(), 0xFFFF, {d.x * k, d.y * k, d.z * k}, false, false);
        }
    }
};

void attraction_satellites_vs_loop(benchmark::State& state) { ours_vs_loop<satellites_setting>(state); }

} // namespace

BENCHMARK(attraction_satellites_vs_loop)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(commander_vs_loop)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_MAIN();
