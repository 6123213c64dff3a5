// The script-running task's step, which runs for every NPC at each brain
// update: 64 brains each given a five-part script whose parts complete in
// their start (the task's own lock and callback parts) and stepped to its
// end with scripted_task::update, against a plain loop calling the same
// handlers (the task's part_start) through a switch over the same part
// records. The counter "ratio" is ours over the peer's (least times of the
// runs).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ai/brain/base_brain_unit.h"
#include "ai/scripts/ai_script.h"
#include "ai/tasks/base_task_manager.h"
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

} // namespace

BENCHMARK_MAIN();
