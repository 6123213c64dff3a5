// The pickup job against a plain loop, in the same run:
//   job   cplayer::pickup_update_mt on this thread: the frustum query of the
//         spatial database, the aim point of each of 500 usable objects in
//         front, the NPC test and the vision tracker's pass
//   loop  the same 500 aim points (pickup_filter::filter) and scores
//         (distance over pickup_weight) over a plain array of the objects
// Each iteration times both in the thread's processor time; the counter
// "vs_loop" is the job's least time over the loop's (aim: at most 1.5).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "game/player/sight/cplayer_pickup.h"
#include "objects/base/cplayer.h"
#include "spatial/spatial_db.h"
#include "static_world.h"
#include "thread_clock.h"
#include "vEdiroz/engine/engine_camera.h"

namespace {

using bench::thread_time;

constexpr u32 candidate_count = 500;

class bench_player final : public cplayer {};

struct scene : bench::world_first {
    scene()
    {
        std::mt19937 random(11);
        // Inside the 90-degree frustum: x and y within 0.8 of the depth.
        std::uniform_real_distribution<float> side(-0.8f, 0.8f), depth(1, 9);
        for (u32 i = 0; i < candidate_count; ++i) {
            gtl::intrusive_ptr<uobject> object = new uobject;
            const float z = depth(random);
            const _vec3<float> at = {side(random) * z, side(random) * z, z};
            object->xform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {at.x, at.y, at.z, 1}};
            object->bounding_box = {{-0.2f, -0.2f, -0.2f, 1}, {0.2f, 0.2f, 0.2f, 1}};
            object->set_object_flag(object_flag::useful, true);
            uspatial::entity& entry = *object;
            entry.db = g_spatial_space;
            entry.center = at;
            entry.radius = 0.35f;
            entry.type_flags.store(query_flag::collideable);
            entry.spatial_register();
            objects.push_back(object);
        }
        g_spatial_space->commit();
        player = new bench_player;
        engine_camera view;
        view.commit_view({0, 0, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 0});
        player_pickup& p = player->pickup();
        pickup_frustum_of(view.view_matrix, 90, 0.1f, 10, p.job_view);
        p.job_view_set = true;
    }
    ~scene()
    {
        for (auto& object : objects)
            object->uspatial::entity::spatial_unregister(0);
        g_spatial_space->commit();
    }
    std::vector<gtl::intrusive_ptr<uobject>> objects;
    gtl::intrusive_ptr<bench_player> player;
};

float loop_pass(const scene& s)
{
    float sum = 0;
    for (const auto& object : s.objects) {
        pickup_filter::object found;
        if (pickup_filter::filter(*object, {0, 0, 0}, {0, 0, 1}, found))
            sum += found.distance / pickup_weight(found.cosine);
    }
    return sum;
}

void pickup_job_vs_loop(benchmark::State& state)
{
    scene s;
    double least_job = 1e9, least_loop = 1e9;
    u32 tracked = 0;
    for (auto _ : state) {
        least_job = std::min(least_job, thread_time([&] {
                                 s.player->pickup().jobs.queued();
                                 s.player->pickup_update_mt();
                             }));
        least_loop = std::min(least_loop, thread_time([&] { benchmark::DoNotOptimize(loop_pass(s)); }));
        u_vector<feel::vision::record> records;
        s.player->pickup().vision.copy_records(records);
        tracked = records.size();
    }
    if (tracked != candidate_count)
        state.SkipWithError("the job did not track every candidate");
    state.counters["vs_loop"] = least_job / least_loop;
    state.counters["tracked"] = tracked;
}

} // namespace

BENCHMARK(pickup_job_vs_loop)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK_MAIN();
