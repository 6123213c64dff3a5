// The gesture motion's layering and the copy of a graph.
//
//   gesture_blocks  1,000 gesture records of eight running channels each
//                   (the demo body's "walk" and "idle" in turn, looped, at
//                   spread times) calculated into a command list each
//                   frame (the channels ordered, each channel's motion
//                   commands and IK requests, the blend of each onto the
//                   rest), against a plain loop writing the same number of
//                   16-byte operand records, with the same masks, times
//                   and weights, into a std::vector; aim 1.3 or less
//   graph_clone     a graph of 500 blocks (static, signal, parametric and
//                   gesture motions in turn) copied through its state's
//                   manager, against a memcpy of its blocks' bytes; aim 3
//                   or less
//
// "ratio" is the ratio of the least processor times of the two, timed
// alternately in one run (thread_clock.h).

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "../../tests/support/anim_standins.h"
#include "animation/graph/as_cmds.h"
#include "animation/graph/as_register.h"
#include "animation/graph/motions/as_gesture_motion.h"
#include "animation/graph/motions/as_param_motion.h"
#include "animation/graph/motions/as_signal_motion.h"
#include "animation/graph/states/as_state.h"
#include "bench_skeleton.h"
#include "core/fs/reader.h"
#include "models/anim_graph_writer.h"
#include "thread_clock.h"

namespace {

constexpr u32 gesture_records = 1000;
constexpr u32 channels = as::gesture_motion::channel_count;

void gesture_blocks(benchmark::State& state)
{
    const gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton = bench::demo_body_idle_walk();
    if (!skeleton) {
        state.SkipWithError("the skeleton did not load");
        return;
    }
    as::arena_state arena;
    as::update_context context(arena);
    context.skeleton_data = skeleton.get();
    as::gesture_motion block;
    std::vector<as::runtime_data*> records(gesture_records, nullptr);
    for (u32 i = 0; i < gesture_records; ++i) {
        block.start(records[i], 0, context, str_shared());
        for (u32 c = 0; c < channels; ++c)
            block.inner_play(records[i], (i * 37 + c * 101) % 1000, context, u16(c % 2), as::force_looped_on);
        context.delta_time = 500;
        (void)block.update(records[i], 0, 1000, context, nullptr);
    }
    as::bone_mask all;
    for (u32 b = 0; b < skeleton->bones.size() && b < 128; ++b)
        all.set(b);
    const as::calc_context calc = as::calc_of(context);
    as::cmds_t list;
    as::calc_result result;
    result.cmds = &list;
    // The peer writes as many operands as one block's list holds.
    list.clear();
    (void)block.calculate(records[0], all, calc, result);
    const u32 per_block = list.size();
    std::vector<as::command> plain;
    plain.reserve(per_block);
    const as::command mask = as::command::of_mask(all);
    bench::paired_times times;
    u32 sink = 0;
    for (auto _ : state) {
        const double work = bench::thread_time([&] {
            for (as::runtime_data* rd : records) {
                list.clear();
                sink += block.calculate(rd, all, calc, result);
                sink += list.size();
            }
        });
        const double reference = bench::thread_time([&] {
            for (u32 i = 0; i < gesture_records; ++i) {
                plain.clear();
                for (u32 k = 0; k < per_block; ++k) {
                    as::command operand = mask;
                    const float weight = float((i + k) % channels) / float(channels);
                    std::memcpy(operand.bytes + 4 * (k % 4), &weight, sizeof weight);
                    plain.push_back(operand);
                }
                sink += u32(plain.size());
                benchmark::DoNotOptimize(plain.data());
            }
        });
        times.add(work, reference);
    }
    benchmark::DoNotOptimize(sink);
    state.counters["operands"] = per_block;
    state.counters["ratio"] = times.ratio();
    for (as::runtime_data*& rd : records)
        block.stop(rd, 0, context, 1);
}

BENCHMARK(gesture_blocks)->Unit(benchmark::kMicrosecond);

constexpr u32 clone_blocks = 500;

void graph_clone(benchmark::State& state)
{
    const gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton = bench::demo_body_idle_walk();
    anim_standins::ensure_registry();
    vfx::anim_state script;
    for (u32 i = 0; i < clone_blocks; ++i) {
        switch (i % 4) {
        case 0:
            script.graph.add(vfx::static_motion_block({"walk", 0, -1.0f, 0, 0, 1.0f, 0x04}));
            break;
        case 1:
            script.graph.add(vfx::signal_motion_block({"idle", 0, -1.0f, 0, 0, 1.0f, 0x04}, {"a", "b", "c"}));
            break;
        case 2:
            script.graph.add(vfx::param_motion_block({}));
            break;
        default:
            script.graph.add(vfx::gesture_motion_block("", "wave"));
        }
    }
    script.parent_link = 0;
    const vfx::bytes chunk = vfx::anim_script(script);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(chunk.data(), s32(chunk.size())));
    std::unique_ptr<as::state> graph(as::load_script_chunk(reader, {skeleton, nullptr}, "bench"));
    const auto* maker = graph ? as_object_factory().find(u_identifier_typed<2>("state/state").value()) : nullptr;
    if (!maker) {
        state.SkipWithError("the graph did not load");
        return;
    }
    // The bytes of the blocks, each in a block of its own size.
    const u32 sizes[4] = {sizeof(as::static_motion), sizeof(as::signal_motion), sizeof(as::param_motion),
                          sizeof(as::gesture_motion)};
    std::vector<std::vector<u8>> sources(clone_blocks), targets(clone_blocks);
    for (u32 i = 0; i < clone_blocks; ++i) {
        sources[i].assign(sizes[i % 4], u8(i));
        targets[i].resize(sizes[i % 4]);
    }
    bench::paired_times times;
    for (auto _ : state) {
        const double work = bench::thread_time([&] {
            std::unique_ptr<as::block_data> copy(maker->clone_instance(graph.get()));
            benchmark::DoNotOptimize(copy.get());
        });
        const double reference = bench::thread_time([&] {
            for (u32 i = 0; i < clone_blocks; ++i)
                std::memcpy(targets[i].data(), sources[i].data(), sources[i].size());
            benchmark::ClobberMemory();
        });
        times.add(work, reference);
    }
    state.counters["blocks"] = double(graph->blocks().size());
    state.counters["ratio"] = times.ratio();
}

BENCHMARK(graph_clone)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
