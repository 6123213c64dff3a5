// The per-update math of a root mover that steers toward an ideal target,
// for 1,000 objects: one step toward the end key (process_ideal with flag
// 0x04, which ends in process_ideal_move_to) and one blend toward the
// target, each with every key given in the record, as the players hand
// them over. Items per second are updates.

#include <benchmark/benchmark.h>

#include <vector>

#include "objects/motion/ideal_move.h"

namespace {

constexpr u32 object_count = 1000;

using uskeleton::move_ideal;

uskeleton::motion_key key(float x, float z, float turn)
{
    uskeleton::motion_key k;
    k.rotation = {0, turn, 0, 1};
    k.position = {x, 0, z, 0};
    return k;
}

move_ideal record(u32 flags)
{
    move_ideal ideal;
    ideal.flags = flags | move_ideal::target_position_given | move_ideal::target_rotation_given |
                  move_ideal::start_key_given | move_ideal::current_key_given | move_ideal::end_key_given;
    ideal.start = key(0, 0, 0);
    ideal.current = key(1, 2, 0.1f);
    ideal.end = key(2, 4, 0.3f);
    ideal.target_position = {3, 0, 5, 0};
    ideal.target_rotation = {0, 0.2f, 0, 0.98f};
    ideal.window_start = 0;
    ideal.window_end = 1;
    ideal.time = 0.4f;
    return ideal;
}

void run(benchmark::State& state, u32 flags)
{
    const move_ideal ideal = record(flags);
    std::vector<_matrix> placements(object_count, _matrix{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    for (auto _ : state) {
        for (_matrix& m : placements)
            ideal_move::process_ideal(m, ideal, 0, {}, nullptr);
        benchmark::DoNotOptimize(placements.data());
    }
    state.SetItemsProcessed(state.iterations() * object_count);
}

void toward_end(benchmark::State& state)
{
    run(state, move_ideal::toward_end | move_ideal::progress_by_distance);
}

void blend_to_target(benchmark::State& state)
{
    run(state, 0);
}

BENCHMARK(toward_end);
BENCHMARK(blend_to_target);

} // namespace

BENCHMARK_MAIN();
