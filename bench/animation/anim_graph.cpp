// The animation graph's hot paths, each against a peer in the same run; the
// ratio of the least processor times of the two is the counter "ratio".
//
//   anim_records      10,000 mixed records (leaves, static motions and
//                     holders of sources) made by the graph's start, packed
//                     into one arena by the next step's pre-update and
//                     deleted by its stop, against a memcpy of the same
//                     bytes into one block; aim 2 or less. The step also
//                     updates every record, which neither peer does.
//                     "ratio_heap" is the same work against the least
//                     that packing asks of any control: one heap block
//                     per record made and filled, a new arena, each
//                     record copied into it and its block freed, the
//                     arena freed
//   anim_choose       the random chooser's choice among 12 sources without
//                     movement (scores drawn, Shell-sorted, the first
//                     connected taken), against the same draws and scores
//                     ordered by std::stable_sort; aim 1.5 or less
//   anim_condition    a condition with four parameter tests evaluated,
//                     against a plain loop of the same four comparisons
//                     over the same values; aim 2 or less. That loop
//                     knows the bounds' kinds; "ratio_checked" is the same
//                     work against a loop that reads the tests' variants
//                     and checks what every test must: its operator, the
//                     parameter index, the bounds' kinds
//   anim_param_blend  the parameter blender's pair of sources and weights
//                     (do_process_param) over 16 keys of a periodic
//                     parameter, against the same wrap, std::lower_bound
//                     and interpolation written out; aim 1.2 or less
//   anim_blend_space  the multi blender's weights (process_data) over 24
//                     triangles of a 5 by 4 grid of blend points, for
//                     points inside and around it, against a plain loop of
//                     the same barycentric and edge arithmetic over the
//                     corners laid out beforehand; aim 1.2 or less
//   anim_path_search  a state's path search from the first of 33 blocks to
//                     a named transition into the last, over 64
//                     transitions (steps of one and of two blocks), into
//                     the thread's spare path as a runner searches, against
//                     a breadth-first search of the same transition graph
//                     held in std::vector that also records each
//                     transition's parent and chain cost and writes the
//                     path found, one node per transition; aim 1.5 or less
//   anim_step         a whole step of 256 runners sharing one script (a
//                     state of three motions, idle, walk and turn, and two
//                     forced transitions into walk and turn): pre-update,
//                     update, root movement and the pose's commands, against
//                     a plain loop doing the same time, amount and weight
//                     arithmetic and commands per runner; aim 3 or less.
//                     That loop makes no root movement; "ratio_moving" is
//                     the same work against the loop that also blends the
//                     two motions' root movement keys and writes the
//                     runner's move ideal, the least a running transition
//                     must do for it

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <algorithm>

#include "../../tests/support/anim_standins.h"
#include "animation/graph/as_blender_math.h"
#include "animation/graph/blenders/as_blender.h"
#include "animation/graph/blenders/as_multi_blender.h"
#include "animation/graph/graph_runner.h"
#include "animation/graph/motions/as_static_motion.h"
#include "animation/graph/redirectors/as_chooser.h"
#include "animation/graph/states/as_state.h"
#include "animation/graph/transitions/as_condition.h"
#include "animation/graph/transitions/as_transition.h"
#include "animation/motion/motions_value.h"
#include "bench_skeleton.h"
#include "models/motion_writer.h"
#include "core/fs/reader.h"
#include "core/math/urandom.h"
#include "thread_clock.h"

namespace {

constexpr u8 groups = 100;
constexpr u8 per_group = 99;

// A holder of 100 holders of 99 sources each: leaves and static motions in
// turn, 10,101 records in all.
std::unique_ptr<as::state> mixed_graph()
{
    anim_standins::ensure_registry();
    vfx::anim_state script;
    const s16 top = script.graph.add(anim_standins::holder_block(groups));
    for (u8 g = 0; g < groups; ++g) {
        const s16 group = script.graph.add(anim_standins::holder_block(per_group));
        script.graph.link(top, g, group, 0);
        for (u8 i = 0; i < per_group; ++i) {
            const s16 source = script.graph.add(i % 2 ? vfx::static_motion_block({"idle", 0, -1, 0, 0, 1, 0x04})
                                                      : anim_standins::leaf_block());
            script.graph.link(group, i, source, 0);
        }
    }
    script.parent_link = u32(top);
    const vfx::bytes chunk = vfx::anim_script(script);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(chunk.data(), s32(chunk.size())));
    return std::unique_ptr<as::state>(as::load_script_chunk(reader, {}, "bench"));
}

void anim_records(benchmark::State& state)
{
    const std::unique_ptr<as::state> graph = mixed_graph();
    if (!graph) {
        state.SkipWithError("the graph did not load");
        return;
    }
    graph_runner runner(graph->start_block(), nullptr, nullptr);
    runner.start();
    (void)runner.commit_started({}, 0);
    const u32 total = runner.arena().runtime_total;
    runner.stop();
    std::vector<u8> source(total, 0x5A), target(total);
    // The records' rounded sizes in the order the start makes them.
    std::vector<u32> sizes;
    constexpr u32 holder_size = as::runtime_data::rounded_size(sizeof(anim_standins::holder_record));
    sizes.push_back(holder_size);
    for (u8 g = 0; g < groups; ++g) {
        sizes.push_back(holder_size);
        for (u8 i = 0; i < per_group; ++i)
            sizes.push_back(as::runtime_data::rounded_size(
                u32(i % 2 ? sizeof(as::motion_runtime_data) : sizeof(anim_standins::leaf_record))));
    }
    u64 counted = 0;
    for (u32 size : sizes)
        counted += size;
    if (counted != total) {
        state.SkipWithError("the records' sizes do not add up to the run-time total");
        return;
    }
    std::vector<void*> blocks(sizes.size());
    bench::paired_times times, heap_times;
    for (auto _ : state) {
        const double work = bench::thread_time([&] {
            runner.start();
            benchmark::DoNotOptimize(runner.step(runner.time() + 16));
            runner.stop();
        });
        const double reference = bench::thread_time([&] {
            std::memcpy(target.data(), source.data(), total);
            benchmark::ClobberMemory();
        });
        const double heap_reference = bench::thread_time([&] {
            for (size_t k = 0; k < sizes.size(); ++k) {
                blocks[k] = std::malloc(sizes[k]);
                std::memset(blocks[k], 0, sizes[k]);
            }
            u8* arena = static_cast<u8*>(std::malloc(total));
            u8* cursor = arena;
            for (size_t k = 0; k < sizes.size(); ++k) {
                std::memcpy(cursor, blocks[k], sizes[k]);
                std::free(blocks[k]);
                cursor += sizes[k];
            }
            benchmark::DoNotOptimize(arena);
            benchmark::ClobberMemory();
            std::free(arena);
        });
        times.add(work, reference);
        heap_times.add(work, heap_reference);
    }
    state.counters["records"] = 1.0 + groups + groups * per_group;
    state.counters["ratio"] = times.ratio();
    state.counters["ratio_heap"] = heap_times.ratio();
}

BENCHMARK(anim_records)->Unit(benchmark::kMicrosecond);

constexpr u32 chooser_sources = 12;
constexpr u32 choices_per_round = 1000;

void anim_choose(benchmark::State& state)
{
    anim_standins::leaf leaves[chooser_sources];
    as::base_random_chooser chooser;
    (void)chooser.sources.resize(chooser_sources);
    chooser.probs.clear();
    for (u32 i = 0; i < chooser_sources; ++i) {
        chooser.sources[i].block = &leaves[i];
        (void)chooser.probs.push_back(0.05f + 0.01f * float(i));
    }
    chooser.reset_last_chosen();
    chooser.fade = 0;
    as::arena_state arena;
    as::update_context context(arena);
    struct scored {
        u32 index;
        float score;
    };
    bench::paired_times times;
    u32 sink = 0;
    for (auto _ : state) {
        const double work = bench::thread_time([&] {
            as::base_random_chooser::runtime_data run;
            for (u32 k = 0; k < choices_per_round; ++k) {
                as::block_data* chosen = nullptr;
                uskeleton::motion_key key;
                ground::pos pos;
                run.chosen_mask = 0;
                sink += u32(chooser.choose_local_mov(run, chosen, key, pos, nullptr, k + 1, context, str_shared()));
            }
        });
        const double reference = bench::thread_time([&] {
            for (u32 k = 0; k < choices_per_round; ++k) {
                scored entries[chooser_sources];
                for (u32 i = 0; i < chooser_sources; ++i)
                    entries[i] = {i, urandom::game.unit() * chooser.probs[i]};
                std::stable_sort(entries, entries + chooser_sources,
                                 [](const scored& a, const scored& b) { return a.score > b.score; });
                for (const scored& each : entries)
                    if (chooser.sources[each.index].block) {
                        sink += each.index;
                        break;
                    }
            }
        });
        times.add(work, reference);
    }
    benchmark::DoNotOptimize(sink);
    state.counters["ratio"] = times.ratio();
}

BENCHMARK(anim_choose)->Unit(benchmark::kMicrosecond);

constexpr u32 evaluations_per_round = 10000;

void anim_condition(benchmark::State& state)
{
    gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton(new uskeleton::skeleton_value);
    (void)skeleton->params.resize(4);
    skeleton->params[0].loop = 6.283185f;
    scripted_control::params values;
    (void)values.resize(4);
    values[0] = uskeleton::variant::number(7.5f);
    values[1] = uskeleton::variant::number(0.5f);
    values[2] = uskeleton::variant::uint16(4);
    values[3] = uskeleton::variant::number(2.0f);
    as::condition condition;
    const float lows[4] = {1.0f, 0.0f, 3.0f, 1.5f};
    const float highs[4] = {2.0f, 1.0f, 5.0f, 2.5f};
    for (u16 i = 0; i < 4; ++i) {
        as::param_condition test;
        test.param = i;
        test.op = as::param_condition::op_range;
        test.value0 = i == 2 ? uskeleton::variant::uint16(u16(lows[i])) : uskeleton::variant::number(lows[i]);
        test.value1 = i == 2 ? uskeleton::variant::uint16(u16(highs[i])) : uskeleton::variant::number(highs[i]);
        (void)condition.param_conds.push_back(test);
    }
    as::arena_state arena;
    as::update_context context(arena);
    context.params = &values;
    context.skeleton_data = skeleton.get();
    anim_standins::leaf source;
    const as::event_names none;
    bench::paired_times times, checked_times;
    u32 passed = 0;
    for (auto _ : state) {
        const double work = bench::thread_time([&] {
            for (u32 k = 0; k < evaluations_per_round; ++k) {
                u32 time = 0;
                passed += condition.evaluate(0, k, k + 16, time, nullptr, &source, nullptr, nullptr, none, context);
            }
        });
        const double reference = bench::thread_time([&] {
            for (u32 k = 0; k < evaluations_per_round; ++k) {
                bool all = true;
                for (u32 i = 0; i < 4 && all; ++i) {
                    const uskeleton::variant& p = values[i];
                    if (p.kind() == uskeleton::variant_u16) {
                        all = p.as_u16() >= u16(lows[i]) && p.as_u16() <= u16(highs[i]);
                        continue;
                    }
                    const float x = p.fp32(), period = skeleton->params[i].loop;
                    all = (x >= lows[i] && x < highs[i]) ||
                          (period > 0 && ((x - period >= lows[i] && x - period < highs[i]) ||
                                          (x + period >= lows[i] && x + period < highs[i])));
                }
                passed += all;
                benchmark::ClobberMemory();
            }
        });
        const double checked = bench::thread_time([&] {
            for (u32 k = 0; k < evaluations_per_round; ++k) {
                bool all = true;
                for (const as::param_condition& test : condition.param_conds) {
                    if (test.param == as::block_data::no_param || test.op == as::param_condition::no_op)
                        continue;
                    // A missing value is empty, which no range of these bounds takes.
                    if (test.op != as::param_condition::op_range || test.param >= values.size()) {
                        all = false;
                        break;
                    }
                    const uskeleton::variant& p = values[test.param];
                    const u8 k0 = test.value0.kind(), k1 = test.value1.kind();
                    if (p.kind() == uskeleton::variant_u16) {
                        all = (k0 == uskeleton::variant_u16 || k1 == uskeleton::variant_u16) &&
                              (k0 != uskeleton::variant_u16 || test.value0.as_u16() <= p.as_u16()) &&
                              (k1 != uskeleton::variant_u16 || p.as_u16() <= test.value1.as_u16());
                    } else {
                        const float low = k0 == uskeleton::variant_fp32 ? test.value0.fp32() : -INFINITY;
                        const float high = k1 == uskeleton::variant_fp32 ? test.value1.fp32() : INFINITY;
                        const float x = p.fp32();
                        const float period =
                            test.param < skeleton->params.size() ? skeleton->params[test.param].loop : 0.0f;
                        all = (k0 == uskeleton::variant_fp32 || k1 == uskeleton::variant_fp32) &&
                              ((x >= low && x < high) || (period > 0 && ((x - period >= low && x - period < high) ||
                                                             (x + period >= low && x + period < high))));
                    }
                    if (!all)
                        break;
                }
                passed += all;
                benchmark::ClobberMemory();
            }
        });
        times.add(work, reference);
        checked_times.add(work, checked);
    }
    benchmark::DoNotOptimize(passed);
    state.counters["ratio"] = times.ratio();
    state.counters["ratio_checked"] = checked_times.ratio();
}

BENCHMARK(anim_condition)->Unit(benchmark::kMicrosecond);

constexpr u32 param_values_per_round = 10000;

void anim_param_blend(benchmark::State& state)
{
    // A yaw from -180 to 180 with a period of 360; 16 keys from -170 on.
    gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton(new uskeleton::skeleton_value);
    (void)skeleton->params.resize(1);
    skeleton->params[0] = {str_shared("yaw"), -180.0f, 180.0f, 360.0f};
    as::blender_block blender;
    (void)blender.sources.resize(16);
    (void)blender.keys.resize(16);
    for (u32 i = 0; i < 16; ++i)
        blender.keys[i] = -170.0f + 22.5f * float(i);
    blender.param_id = 0;
    as::calc_context context;
    context.skeleton_data = skeleton.get();
    std::vector<float> values(param_values_per_round);
    for (u32 k = 0; k < param_values_per_round; ++k)
        values[k] = -540.0f + 1080.0f * float((k * 7919u) % param_values_per_round) / float(param_values_per_round);
    // The peer searches the same count the block holds, known only at run
    // time as the block knows it.
    const float* keys = blender.keys.data();
    const u32 n = blender.keys.size();
    bench::paired_times times;
    float sink = 0;
    for (auto _ : state) {
        const double work = bench::thread_time([&] {
            for (float x : values) {
                as::param_pair out;
                (void)blender.do_process_param(context, x, out);
                sink += out.weight_b + float(out.index_a);
                benchmark::ClobberMemory();
            }
        });
        const double reference = bench::thread_time([&] {
            for (float x : values) {
                const uskeleton::param& p = skeleton->params[0];
                const float off = p.loop - (0.5f * p.loop + 0.5f * (p.b + p.e));
                float d = (x + off) / p.loop;
                if (d < 0.0f || d > 1.0f) {
                    d -= std::trunc(d);
                    x = (d < 0.0f ? d + 1.0f : d) * p.loop - off;
                }
                if (keys[0] > x && keys[n - 1] >= x + p.loop)
                    x += p.loop;
                else if (x > keys[n - 1] && x - p.loop >= keys[0])
                    x -= p.loop;
                const u32 j = u32(std::lower_bound(keys, keys + n, x) - keys);
                const u32 a = j == 0 ? 0 : (j == n ? n - 2 : j - 1);
                const float t = j == 0 ? 0.0f : (j == n ? 1.0f : (x - keys[j - 1]) / (keys[j] - keys[j - 1]));
                sink += t + float(a);
                benchmark::ClobberMemory();
            }
        });
        times.add(work, reference);
    }
    benchmark::DoNotOptimize(sink);
    state.counters["ratio"] = times.ratio();
}

BENCHMARK(anim_param_blend)->Unit(benchmark::kMicrosecond);

// The squared distance from p to the segment s..e in x and z.
float segment_distance(float px, float pz, float sx, float sz, float ex, float ez)
{
    const float ax = ex - sx, az = ez - sz;
    const float length = std::sqrt(ax * ax + az * az);
    const float tau = ((px - sx) * ax + (pz - sz) * az) / length;
    float cx = sx, cz = sz;
    if (length <= tau) {
        cx = ex;
        cz = ez;
    } else if (tau > 0.0f) {
        cx = sx + ax / length * tau;
        cz = sz + az / length * tau;
    }
    return (px - cx) * (px - cx) + (pz - cz) * (pz - cz);
}

// std::fmin as a plain loop would have it, without the call into libm that
// GCC makes for it under IEEE rules (a call that costs the peer its
// registers): the number when the other is not one.
float plain_min(float a, float b)
{
    return (b < a || a != a) ? b : a;
}

void anim_blend_space(benchmark::State& state)
{
    gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton(new uskeleton::skeleton_value);
    (void)skeleton->params.resize(2);
    skeleton->params[0] = {str_shared("side"), -2.0f, 2.0f, 0.0f};
    skeleton->params[1] = {str_shared("ahead"), -2.0f, 2.0f, 0.0f};
    as::multi_blender space;
    (void)space.param_ids.push_back(0);
    (void)space.param_ids.push_back(1);
    (void)space.sources.resize(20);
    (void)space.edit_blends().resize(20);
    for (u32 i = 0; i < 20; ++i) {
        (void)space.edit_blends()[i].push_back(float(i % 5) - 2.0f);
        (void)space.edit_blends()[i].push_back(float(i / 5) - 1.5f);
    }
    for (u32 row = 0; row < 3; ++row)
        for (u32 column = 0; column < 4; ++column) {
            const u8 a = u8(row * 5 + column), b = u8(a + 1), c = u8(a + 5), d = u8(a + 6);
            (void)space.edit_groups().push_back({{a, b, d, 255}});
            (void)space.edit_groups().push_back({{a, d, c, 255}});
        }
    // As the script loader does once the space is read.
    space.place(skeleton.get());
    // The peer's corners: three (x, z) pairs per triangle.
    std::vector<float> corners;
    for (const as::multi_blender::group& g : space.groups())
        for (u32 k = 0; k < 3; ++k) {
            corners.push_back(space.blends()[g.ind[k]][0]);
            corners.push_back(space.blends()[g.ind[k]][1]);
        }
    const u32 triangles = space.groups().size();
    std::vector<_vector> points(param_values_per_round);
    for (u32 k = 0; k < param_values_per_round; ++k)
        points[k] = {-3.0f + 6.0f * float((k * 7919u) % 1000) / 1000.0f, 0.0f,
                     -2.5f + 5.0f * float((k * 104729u) % 997) / 997.0f, 0.0f};
    // The first corner of the winning triangle and its weight b1.
    const auto peer_corner = [&](const _vector& p, s32& first) {
        float best = 1.7014117e38f, w1 = 0;
        for (u32 t = 0; t < triangles; ++t) {
            const float* c = &corners[6 * t];
            const float e1x = c[2] - c[0], e1z = c[3] - c[1], e2x = c[4] - c[0], e2z = c[5] - c[1];
            const float dx = p.x - c[0], dz = p.z - c[1];
            const float T = e1x * e2z - e1z * e2x;
            float b1 = (e2z * dx - e2x * dz) / T, b2 = (dz * e1x - dx * e1z) / T;
            const bool inside = !(0.0f > b1 || b1 > 1.0f || b1 + b2 > 1.0f || 0.0f > b2);
            float distance = 0;
            if (!inside) {
                distance = plain_min(plain_min(segment_distance(p.x, p.z, c[4], c[5], c[0], c[1]),
                                               segment_distance(p.x, p.z, c[0], c[1], c[2], c[3])),
                                     segment_distance(p.x, p.z, c[2], c[3], c[4], c[5]));
                b1 = b1 < 0.0f ? 0.0f : (b1 <= 1.0f ? b1 : 1.0f);
            }
            if (distance < best) {
                best = distance;
                first = s32(space.groups()[t].ind[0]);
                w1 = b1;
            }
            if (inside)
                break;
        }
        return w1;
    };
    bench::paired_times times;
    float sink = 0;
    for (auto _ : state) {
        const double work = bench::thread_time([&] {
            for (const _vector& p : points) {
                as::corner_weights out;
                space.process_data(skeleton.get(), p, out);
                sink += out.weight[1] + float(out.index[0]);
            }
        });
        const double reference = bench::thread_time([&] {
            for (const _vector& p : points) {
                s32 first = -1;
                const float w1 = peer_corner(p, first);
                sink += w1 + float(first);
                benchmark::ClobberMemory();
            }
        });
        times.add(work, reference);
    }
    for (const _vector& p : points) {
        as::corner_weights out;
        space.process_data(skeleton.get(), p, out);
        s32 first = -1;
        const float w1 = peer_corner(p, first);
        if (out.index[0] != first || out.weight[1] != w1) {
            state.SkipWithError("the blend space and its peer differ");
            return;
        }
    }
    benchmark::DoNotOptimize(sink);
    state.counters["ratio"] = times.ratio();
}

BENCHMARK(anim_blend_space)->Unit(benchmark::kMicrosecond);

constexpr s16 path_blocks = 33;
constexpr u32 searches_per_round = 200;

// Leaves 0 to 32; transitions from each block to the next and to the one
// after (63), and one back from the last to the first: 64. The two into
// the last block carry the request "far".
std::unique_ptr<as::state> path_graph()
{
    anim_standins::ensure_registry();
    vfx::anim_state script;
    for (s16 b = 0; b < path_blocks; ++b)
        (void)script.graph.add(anim_standins::leaf_block());
    script.parent_link = 0;
    vfx::transition_settings step;
    for (s16 b = 0; b + 1 < path_blocks; ++b) {
        step.condition.request = b + 1 == path_blocks - 1 ? "far" : "";
        (void)vfx::add_transition(script, step, b, s16(b + 1));
        if (b + 2 < path_blocks) {
            step.condition.request = b + 2 == path_blocks - 1 ? "far" : "";
            (void)vfx::add_transition(script, step, b, s16(b + 2));
        }
    }
    step.condition.request.clear();
    (void)vfx::add_transition(script, step, s16(path_blocks - 1), 0);
    vfx::derive_transition_lists(script);
    const vfx::bytes chunk = vfx::anim_script(script);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(chunk.data(), s32(chunk.size())));
    return std::unique_ptr<as::state>(as::load_script_chunk(reader, {}, "bench"));
}

// One transition's node of the plain search.
struct plain_node {
    u32 level = 0;
    int cost = 0;
    u32 parent = 0xFFFFFFFF;
};

// Backwards from the named transitions, level by level, to the first level
// holding a transition that leaves `from`, recording each transition's
// parent (the one it runs before) and chain cost; the cheapest chain found
// is written to `path` (its nodes keep their level, the others none).
// Returns that level, 0 when none.
u32 plain_search(const std::vector<u32>& pure_from, const std::vector<std::vector<u32>>& into,
                 const std::vector<int>& weights, const std::vector<u32>& named, u32 from,
                 std::vector<plain_node>& path)
{
    std::vector<plain_node> nodes(pure_from.size());
    std::vector<u32> frontier = named, next;
    for (u32 t : frontier)
        nodes[t] = {1, weights[t], 0xFFFFFFFF};
    for (u32 depth = 1; !frontier.empty(); ++depth) {
        u32 found = 0xFFFFFFFF;
        for (u32 t : frontier)
            if (pure_from[t] == from && (found == 0xFFFFFFFF || nodes[t].cost < nodes[found].cost))
                found = t;
        if (found != 0xFFFFFFFF) {
            path.assign(nodes.size(), plain_node{});
            for (u32 t = found; t != 0xFFFFFFFF; t = nodes[t].parent)
                path[t] = nodes[t];
            return depth;
        }
        next.clear();
        for (u32 t : frontier)
            for (u32 e : into[pure_from[t]])
                if (!nodes[e].level) {
                    nodes[e] = {depth + 1, nodes[t].cost + weights[e], t};
                    next.push_back(e);
                }
        frontier.swap(next);
    }
    return 0;
}

void anim_path_search(benchmark::State& state)
{
    const std::unique_ptr<as::state> graph = path_graph();
    if (!graph || graph->transitions().size() != 64) {
        state.SkipWithError("the graph did not load");
        return;
    }
    const str_shared far("far");
    const as::block_data* start = graph->start_block();
    std::vector<u32> pure_from(graph->pure_from().begin(), graph->pure_from().end());
    std::vector<std::vector<u32>> into;
    for (const as::state::trans_graph& record : graph->transition_graph())
        into.emplace_back(record.trans_idx.begin(), record.trans_idx.end());
    std::vector<int> weights;
    for (u32 i = 0; i < graph->transitions().size(); ++i)
        weights.push_back(graph->trans_at(i)->weight);
    std::vector<u32> named;
    u32 first, end;
    graph->named_run(far, first, end);
    for (u32 i = first; i < end; ++i)
        named.push_back(i);
    bench::paired_times times;
    u32 sink = 0;
    for (auto _ : state) {
        const double work = bench::thread_time([&] {
            for (u32 k = 0; k < searches_per_round; ++k) {
                // As a runner searches: into the thread's spare path.
                as::state_runtime_data::path_type& path = as::state::spare_path();
                u16 level = 0;
                (void)graph->find_named_path(start, far, path, level);
                sink += level;
            }
        });
        const double reference = bench::thread_time([&] {
            for (u32 k = 0; k < searches_per_round; ++k) {
                std::vector<plain_node> path;
                sink += plain_search(pure_from, into, weights, named, 0, path);
                benchmark::ClobberMemory();
            }
        });
        times.add(work, reference);
    }
    benchmark::DoNotOptimize(sink);
    state.counters["ratio"] = times.ratio();
}

BENCHMARK(anim_path_search)->Unit(benchmark::kMicrosecond);

constexpr u32 step_runners = 256;
constexpr u32 step_ms = 33;

// Idle, walk and turn (idle backwards), all looped; forced transitions at 4
// per second, into walk from any block and from walk into turn, each once
// its source is 80% done.
std::unique_ptr<as::state> stepping_graph(const gtl::intrusive_ptr<uskeleton::skeleton_value>& skeleton)
{
    anim_standins::ensure_registry();
    vfx::anim_state script;
    const s16 idle = script.graph.add(vfx::static_motion_block({"idle", 0, -1.0f, 0, 0, 1.0f, 0x04}));
    const s16 walk = script.graph.add(vfx::static_motion_block({"walk", 0, -1.0f, 0, 0, 1.0f, 0x04}));
    const s16 turn = script.graph.add(vfx::static_motion_block({"idle", 0, -1.0f, 0, 0, 1.0f, 0x05}));
    script.parent_link = u32(idle);
    vfx::transition_settings forced;
    forced.force = true;
    forced.speed = 4.0f;
    forced.condition.progress = 0.8f;
    (void)vfx::add_transition(script, forced, -1, walk);
    (void)vfx::add_transition(script, forced, walk, turn);
    vfx::derive_transition_lists(script);
    const vfx::bytes chunk = vfx::anim_script(script);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(chunk.data(), s32(chunk.size())));
    return std::unique_ptr<as::state>(as::load_script_chunk(reader, {skeleton, nullptr}, "bench"));
}

// What the plain loop keeps per runner: two motion times, the blend amount
// and which pair plays.
struct plain_runner {
    float first = 0, second = 0, amount = 0;
    u32 pair = 0;
};

void anim_step(benchmark::State& state)
{
    const gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton = bench::demo_body_idle_walk();
    const std::unique_ptr<as::state> graph = skeleton ? stepping_graph(skeleton) : nullptr;
    if (!graph) {
        state.SkipWithError("the graph did not load");
        return;
    }
    std::vector<std::unique_ptr<graph_runner>> runners;
    for (u32 i = 0; i < step_runners; ++i) {
        runners.push_back(std::make_unique<graph_runner>(graph.get(), skeleton, nullptr));
        runners.back()->start();
        runners.back()->set_time(1000 + i * 7);
    }
    as::bone_mask all;
    for (u32 b = 0; b < skeleton->bones.size() && b < 128; ++b)
        all.set(b);
    const as::calc_context calc{skeleton.get(), nullptr, nullptr, 1.0f};
    const uskeleton::motion* motions[2] = {skeleton->motions->motions[0].first, skeleton->motions->motions[1].first};
    const float lengths[2] = {float(motions[0]->last_frame()) / uskeleton::motion::frames_per_second,
                              float(motions[1]->last_frame()) / uskeleton::motion::frames_per_second};
    std::vector<plain_runner> plain(step_runners), moving_plain(step_runners);
    const uskeleton::motion_key unset_key;
    const uskeleton::move_ideal unset_ideal;
    std::vector<uskeleton::motion_key> moving_keys(step_runners), moving_seconds(step_runners);
    std::vector<uskeleton::move_ideal> moving_ideals(step_runners);
    as::cmds_t list;
    (void)list.operands.reserve(128);
    bench::paired_times times, moving_times;
    u32 sink = 0;
    u64 active = 0, steps = 0;
    for (auto _ : state) {
        const double work = bench::thread_time([&] {
            for (auto& runner : runners) {
                active += runner->step(runner->time() + step_ms);
                ++steps;
                list.clear();
                as::calc_result result;
                result.cmds = &list;
                sink += graph->calculate(runner->root_data(), all, calc, result);
            }
        });
        // One plain runner's step: times, amount and the pose's commands;
        // answers the blend weight.
        const float dt = float(step_ms) * 0.001f;
        const auto plain_step = [&](plain_runner& each) {
            const uskeleton::motion* a = motions[each.pair & 1];
            const uskeleton::motion* b = motions[(each.pair + 1) & 1];
            each.first = std::fmod(each.first + dt, lengths[each.pair & 1]);
            each.second = std::fmod(each.second + dt, lengths[(each.pair + 1) & 1]);
            each.amount += dt * 4.0f;
            if (each.amount >= 1.0f) {
                each.amount = 0.0f;
                each.first = each.second;
                ++each.pair;
            }
            const float w = each.amount;
            list.clear();
            (void)as::create_motion(list, all, a, 0, each.first, true, false, false);
            (void)as::create_motion(list, all, b, 1, each.second, true, false, false);
            sink += as::blender::blend(all, 1.0f - w, 1, 0, w, 1, 0, list);
            return w;
        };
        const double reference = bench::thread_time([&] {
            for (plain_runner& each : plain) {
                plain_step(each);
                benchmark::ClobberMemory();
            }
        });
        // The plain loop again, each runner's root movement blended too:
        // neither motion moves the root, so the keys are unset and the
        // runner's move ideal is written unset.
        const double moving = bench::thread_time([&] {
            for (u32 r = 0; r < step_runners; ++r) {
                const float w = plain_step(moving_plain[r]);
                sink += as::blender::movement(unset_key, 1.0f - w, 0, 0, unset_key, w, 0, 0, moving_keys[r]);
                sink += as::blender::movement(unset_key, 1.0f - w, 1, 0, unset_key, w, 1, 0, moving_seconds[r]);
                moving_ideals[r] = unset_ideal;
                benchmark::ClobberMemory();
            }
        });
        times.add(work, reference);
        moving_times.add(work, moving);
    }
    benchmark::DoNotOptimize(sink);
    state.counters["runners"] = step_runners;
    // The share of steps in which the graph played (1 when it runs).
    state.counters["active"] = steps ? double(active) / double(steps) : 0.0;
    state.counters["ratio"] = times.ratio();
    state.counters["ratio_moving"] = moving_times.ratio();
}

BENCHMARK(anim_step)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
