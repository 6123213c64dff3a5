// The script-running task's step, which runs for every NPC at each brain
// update: 64 brains each given a five-part script whose parts complete in
// their start (the task's own lock and callback parts) and stepped to its
// end with scripted_task::update, against a plain loop calling the same
// handlers (the task's part_start) through a switch over the same part
// records. The counter "ratio" is ours over the peer's (least times of the
// runs).
//
// Then 32 followers choosing their script against one leader at each
// update (follow_task::update_task_preconds, then select_script), the
// leader stepping along a line so that their bands change, against a
// plain loop of the same distance tests (the three bands' ground-plane
// radius and height allowance, the sight test either way, and the
// distance that chooses the script).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ai/brain/base_brain_unit.h"
#include "ai/scripts/ai_script.h"
#include "ai/tasks/base_task_manager.h"
#include "ai/tasks/follow_task.h"
#include "ai/tasks/scripted_task.h"
#include "objects/kinds/centity.h"
#include "objects/spawning/uobject_t.h"
#include "thread_clock.h"

namespace {

using body_type = uobject_t<centity, 0, 25>;
constexpr u32 npc_count = 64, rounds = 64;

class plain_brain final : public base_brain_unit {};

struct npc {
    gtl::intrusive_ptr<body_type> body{new body_type};
    plain_brain brain;
    scripted_task task;
};

std::vector<std::unique_ptr<npc>> make_npcs()
{
    std::vector<std::unique_ptr<npc>> npcs;
    for (u32 i = 0; i < npc_count; ++i) {
        auto made = std::make_unique<npc>();
        made->body->health = 100;
        made->brain.construct(made->body.get(), nullptr);
        (void)made->brain.tasks.add_task(&made->task);
        npcs.push_back(std::move(made));
    }
    return npcs;
}

void five_instant_parts(ai_script& script)
{
    for (ai::parts code : {ai::part_lock_task, ai::part_unlock_task, ai::part_set_path_completed_callback,
                           ai::part_lock_task, ai::part_unlock_task})
        (void)script.parts.add(code);
}

void plain_step(scripted_task& task, const ai_script& script)
{
    for (const ai_script_part& part : script.parts) {
        switch (part.code) {
        case ai::part_lock_task:
        case ai::part_unlock_task:
        case ai::part_set_path_completed_callback:
            (void)task.part_start(part);
            break;
        default:
            (void)task.part_run(part);
            break;
        }
    }
}

void step_script(benchmark::State& state)
{
    std::vector<std::unique_ptr<npc>> npcs = make_npcs();
    ai_script script;
    five_instant_parts(script);
    bench::paired_times times;
    for (auto _ : state) {
        const double mine = bench::thread_time([&] {
            for (u32 r = 0; r < rounds; ++r)
                for (auto& n : npcs) {
                    n->task.cur_scr(&script);
                    n->task.update(20);
                }
        });
        const double theirs = bench::thread_time([&] {
            for (u32 r = 0; r < rounds; ++r)
                for (auto& n : npcs)
                    plain_step(n->task, script);
        });
        benchmark::DoNotOptimize(npcs.front()->task.locked());
        times.add(mine, theirs);
    }
    state.counters["ratio"] = times.ratio();
}
BENCHMARK(step_script)->Unit(benchmark::kMicrosecond);

constexpr u32 follower_count = 32;

class follow_brain final : public base_brain_unit {
public:
    class follow_task* follow_task() override { return &task; }
    class follow_task task;
};

struct follower {
    gtl::intrusive_ptr<body_type> body{new body_type};
    follow_brain brain;
};

// Followers in a row 1 m apart, each ordered to follow `leader` with
// fixed bands (follow 4, near 2, far 12 m).
std::vector<std::unique_ptr<follower>> make_followers(body_type& leader)
{
    follow_goal order;
    order.leader = u_link(&leader);
    order.follow_distance_min = order.follow_distance_max = 4;
    order.near_distance_min = order.near_distance_max = 2;
    order.far_distance_min = order.far_distance_max = 12;
    std::vector<std::unique_ptr<follower>> made;
    for (u32 i = 0; i < follower_count; ++i) {
        auto one = std::make_unique<follower>();
        one->body->health = 100;
        one->body->xform.c = {float(i), 0, 0, 1};
        one->brain.construct(one->body.get(), nullptr);
        (void)one->brain.tasks.add_task(&one->brain.task);
        (void)one->brain.task.goal(order, nullptr);
        made.push_back(std::move(one));
    }
    return made;
}

// The band test of the task done plainly: within `radius` in the ground
// plane, the height allowance growing from 1 m to 2 m at half the radius.
bool plain_in_band(const _vector& a, const _vector& b, float radius)
{
    const float x = a.x - b.x, z = a.z - b.z, h2 = x * x + z * z;
    const float r2 = (radius + 0.001f) * (radius + 0.001f);
    const float t = std::clamp(h2 / (r2 * 0.25f), 0.0f, 1.0f);
    return std::fabs(a.y - b.y) < 1.0f + t && h2 <= r2;
}

u32 plain_choice(const follower& f, const body_type& leader)
{
    const _vector& a = f.body->xform.c;
    const _vector& b = leader.xform.c;
    const u32 bits = u32(plain_in_band(a, b, 13.5f)) | u32(plain_in_band(a, b, 5.5f)) << 1 |
                     u32(plain_in_band(a, b, 3.5f)) << 2;
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    const bool seen = f.body->test_visible(&leader, 0) || leader.test_visible(f.body.get(), 0);
    return bits + u32(seen) + u32(std::sqrt(x * x + y * y + z * z) > 2.0f);
}

void followers_choose(benchmark::State& state)
{
    gtl::intrusive_ptr<body_type> leader{new body_type};
    leader->health = 100;
    std::vector<std::unique_ptr<follower>> followers = make_followers(*leader);
    bench::paired_times times;
    u32 chosen = 0, step = 0;
    for (auto _ : state) {
        leader->xform.c = {float(step++ % 40), 0, 3, 1};
        const double mine = bench::thread_time([&] {
            for (u32 r = 0; r < rounds; ++r)
                for (auto& f : followers) {
                    f->brain.task.update_task_preconds(20);
                    chosen += u32(f->brain.task.select_script());
                }
        });
        const double theirs = bench::thread_time([&] {
            for (u32 r = 0; r < rounds; ++r)
                for (auto& f : followers)
                    chosen += plain_choice(*f, *leader);
        });
        benchmark::DoNotOptimize(chosen);
        times.add(mine, theirs);
    }
    if (!followers.front()->brain.task.has_order())
        state.SkipWithError("the followers lost their leader");
    state.counters["ratio"] = times.ratio();
}
BENCHMARK(followers_choose)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
