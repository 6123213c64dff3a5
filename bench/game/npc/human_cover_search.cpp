// One human's combat-cover search, as the tactical manager's job runs it on
// a task-pool worker: the body's lock, the cover manager's walk over 2,000
// human combat covers with the human cover evaluator, and the found cover
// taken; against a plain loop scoring the same covers with the same
// evaluator. The counter "ratio" is ours over the peer's (least times of
// the runs).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ai/cover/ucover.h"
#include "ai/cover_writer.h"
#include "game/npc/human/human_brain_unit.h"
#include "game/npc/human/net_human.h"
#include "objects/base/human.h"
#include "objects/spawning/uobject_t.h"
#include "thread_clock.h"

namespace {

using body_type = uobject_t<net_human, 0, 25>;
constexpr u32 cover_count = 2000;

// The weights of a careful soldier; the body stands on a cell, off any
// navigation graph like the covers.
class searching_brain final : public human_brain_unit {
public:
    searching_brain()
    {
        for (u32 i = 0; i < 25; ++i)
            weights[i] = 0.1f + float(i % 5) * 0.2f;
        weights[12] = 0.9f, weights[18] = 0.8f, weights[20] = 5, weights[21] = 25, weights[22] = 2,
        weights[23] = 30;
    }
    const float* cover_weights() const override { return weights; }
    void cover_evaluator(const cover_search_inputs& inputs, human_cover_evaluator& target) override
    {
        human_brain_unit::cover_evaluator(inputs, target);
        target.self_node = 0;
    }
    float weights[25];
};

void threaded_search(benchmark::State& state)
{
    const cover_files::level_spec level = cover_files::row_level(cover_count, 0);
    std::vector<u16> ids(cover_count);
    for (u32 i = 0; i < cover_count; ++i)
        ids[i] = u16(i);
    const std::vector<u8> file = cover_files::level_file(level);
    const std::vector<u8> combat = cover_files::human_combat_file(level, ids, 8, 1, 0x3F);
    if (!ucover_manager->load_level_file(file.data(), u32(file.size())) ||
        !ucover_manager->load_human_combat_covers(combat.data(), u32(combat.size()))) {
        state.SkipWithError("the covers did not load");
        return;
    }
    gtl::intrusive_ptr<body_type> body{new body_type}, foe{new body_type};
    body->health = foe->health = 100;
    body->brain(std::make_unique<searching_brain>());
    body->_construct();
    foe->_construct();
    human_brain_unit& brain = *body->base_brains()->is_human_brains();
    foe->xform.c = {0, 0, 20, 1};
    brain.enemy = gtl::weak_ptr<uobject>(foe.get());
    brain.enemy_pos = {0, 0, 20};
    brain.cover_evaluator({foe.get(), brain.enemy_pos, 0}, brain.search_evaluator);
    human_cover_evaluator& plain = brain.evaluator;
    brain.cover_evaluator({foe.get(), brain.enemy_pos, 0}, plain);
    float* weights = static_cast<searching_brain&>(brain).weights;
    bench::paired_times times;
    float sum = 0;
    for (auto _ : state) {
        const double mine = bench::thread_time([&] { brain.mt_cover_find(); });
        const double peer = bench::thread_time([&] {
            float best = ucover::manager::worst_rate;
            plain.initialize();
            for (const ucover::human_combat_cover& each : ucover_manager->hccs) {
                const ucover::cover* item = ucover_manager->find(each.cover_id).get();
                float rate = best;
                if (item && plain.accessible(*item) && plain.evaluate(*item, each, weights, rate, nullptr, 0) &&
                    rate > best)
                    best = rate;
            }
            plain.finalize(nullptr);
            sum += best;
        });
        benchmark::DoNotOptimize(sum);
        times.add(mine, peer);
    }
    state.counters["ratio"] = times.ratio();
    (void)brain.clear_cover(0);
    ucover_manager->unload_dynamic();
}
BENCHMARK(threaded_search)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
