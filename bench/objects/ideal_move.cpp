// The per-update math of a root mover that steers toward an ideal target,
// for 1,000 objects: one step toward the end key (process_ideal with flag
// 0x04, which ends in process_ideal_move_to) and one blend toward the
// target, each with every key given in the record, as the players hand
// them over. Items per second are updates.
//
// The ideal-move processor's update, for 1,000 objects, against a flat glm
// loop doing the same work in the same iteration ("ratio" is our time over
// the peer's; aim 1.3):
//   processor_update/direct  every object's direct player with four moving
//                            blends of the demo walk: calculate_movement
//                            (root keys sampled, each blend's delta from
//                            its inverse last key, the four accumulated,
//                            then the processor's update over the dominant
//                            blend, no target); the peer samples the same
//                            roots and makes the same relative keys, sort
//                            and nlerp blends with glm quaternions.
//   processor_update/graph   the graph form over a block whose movement is
//                            a turn and a stride by progress, aiming at an
//                            entity named by the graph's parameters (its
//                            rotation read from its matrix, key 3 the
//                            relative key from key 1); the peer computes
//                            the same with glm (quat_cast of the matrix).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "../animation/engine_clock.h"
#include "animation/graph/as_blender_math.h"
#include "animation/graph/as_move_ideal.h"
#include "animation/motion/motions_value.h"
#include "animation/player/direct_player.h"
#include "animation/player/ideal_move_processor.h"
#include "animation/skeleton/cskeleton.h"
#include "bench_skeleton.h"
#include "core/math/quat_math.h"
#include "models/motion_writer.h"
#include "objects/base/uobject.h"
#include "objects/motion/ideal_move.h"
#include "models/skeleton_writer.h"

namespace {

using clock_type = std::chrono::steady_clock;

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

// ---- the processor's update ------------------------------------------------------------

constexpr u32 moving_blends = 4;

glm::quat glm_of(const _quat& q)
{
    return glm::quat(q.w, q.x, q.y, q.z);
}

// The relative key from (qa, ta) to (qb, tb): qb qa*, and qa (tb - ta) qa*.
void glm_relative(const glm::quat& qa, const glm::vec3& ta, const glm::quat& qb, const glm::vec3& tb, glm::quat& q,
                  glm::vec3& t)
{
    q = qb * glm::conjugate(qa);
    t = qa * (tb - ta);
}

struct flat_blend {
    glm::quat inverse_q = glm::quat(1, 0, 0, 0);
    glm::vec3 inverse_t = glm::vec3(0);
};

// The demo body with the root-moving walk resident under four names.
gtl::intrusive_ptr<uskeleton::model_value> walking_model()
{
    gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton =
        bench::skeleton_of(vfx::demo_body_skeleton(), vfx::demo_body_bones);
    if (!skeleton)
        return nullptr;
    skeleton->motions->crc = vfx::demo_body_crc;
    const char* names[moving_blends] = {"a", "b", "c", "d"};
    for (u32 m = 0; m < moving_blends; ++m) {
        const vfx::bytes bytes = vfx::motion_file_bytes(vfx::demo_root_motion(0x0102, 0, 0));
        vfs::reader_base in(bytes.data(), s32(bytes.size()));
        uskeleton::motion* motion = uskeleton::motion::create(in, names[m], nullptr, false);
        if (!motion || !skeleton->motions->motions.push_back({motion, str_shared(names[m])}))
            return nullptr;
    }
    gtl::intrusive_ptr<uskeleton::model_value> model(new uskeleton::model_value);
    model->name = "bench";
    model->skeleton = skeleton;
    return model;
}

// One object's four blends in the peer: the root sampled at each blend's
// time, its delta from the inverse last key, the four blended heaviest
// first, then key 3 of the dominant blend's progress.
void flat_movement(const direct_player& player, flat_blend* blends, glm::quat& out_q, glm::vec3& out_t,
                   glm::quat& key3_q, glm::vec3& key3_t)
{
    struct entry {
        glm::quat q;
        glm::vec3 t;
        float w;
    } entries[moving_blends];
    u32 dominant = 0;
    for (u32 i = 0; i < moving_blends; ++i) {
        const uskeleton::blend& b = *player.motion_at(i);
        const uskeleton::motion& m = *player.instance().model->skeleton->motions->motions[b.motion].first;
        _quat q;
        _vector t;
        as::bone_motion_blend_movement(q, t, b.time, m, true, false);
        const glm::quat gq = glm::normalize(glm_of(q));
        const glm::vec3 gt(t.x, t.y, t.z);
        glm_relative(glm::conjugate(blends[i].inverse_q), -blends[i].inverse_t, gq, gt, entries[i].q, entries[i].t);
        blends[i].inverse_q = glm::conjugate(gq);
        blends[i].inverse_t = -gt;
        entries[i].w = b.amount * b.weight;
        if (entries[i].w > entries[dominant].w)
            dominant = i;
    }
    std::sort(entries, entries + moving_blends, [](const entry& a, const entry& b) { return a.w > b.w; });
    out_q = entries[0].q;
    out_t = entries[0].t;
    float sum = entries[0].w;
    for (u32 i = 1; i < moving_blends; ++i) {
        sum += entries[i].w;
        const float c = std::clamp(entries[i].w / sum, 0.0f, 1.0f);
        const float sign = glm::dot(out_q, entries[i].q) < 0 ? -1.0f : 1.0f;
        out_q = glm::normalize(out_q * (1 - c) + entries[i].q * (c * sign));
        out_t += (entries[i].t - out_t) * c;
    }
    const uskeleton::blend& b = *player.motion_at(dominant);
    const uskeleton::motion& m = *player.instance().model->skeleton->motions->motions[b.motion].first;
    float p = b.time / b.length;
    p -= std::floor(p);
    _quat q1 = quat_identity, q;
    _vector t1 = {0, 0, 0, 0}, t;
    (void)as::bone_motion_blend_movement(q, t, float(m.frames) / 30.0f * p, 0, m);
    glm_relative(glm_of(q1), glm::vec3(t1.x, t1.y, t1.z), glm_of(q), glm::vec3(t.x, t.y, t.z), key3_q, key3_t);
}

void processor_update_direct(benchmark::State& state)
{
    const gtl::intrusive_ptr<uskeleton::model_value> model = walking_model();
    if (!model) {
        state.SkipWithError("the walk did not load");
        return;
    }
    bench::engine_clock clock;
    std::vector<std::unique_ptr<cskeleton>> instances;
    std::vector<flat_blend> flat(object_count * moving_blends);
    for (u32 i = 0; i < object_count; ++i) {
        auto& instance = instances.emplace_back(new cskeleton);
        instance->model = model;
        instance->construct();
        instance->create_animated(nullptr);
        direct_player& player = *static_cast<direct_player*>(instance->is_animated());
        for (u32 m = 0; m < moving_blends; ++m) {
            uskeleton::blend* b = player.i_play_motion(1 + m, 0xFFFF, u16(m), 1000, 1000, 1, 1, 0, 0, {}, nullptr, 1, 1, 0);
            if (!b) {
                state.SkipWithError("a blend did not start");
                return;
            }
            b->weight = 0.25f + 0.2f * float(m);
            b->time = 0.1f * float(m + i % 7);
        }
    }
    double ours = 0, peer = 0;
    glm::quat sink_q(1, 0, 0, 0), key3_q(1, 0, 0, 0);
    glm::vec3 sink_t(0), key3_t(0);
    for (auto _ : state) {
        for (auto& instance : instances) {
            direct_player& player = *static_cast<direct_player*>(instance->is_animated());
            for (u32 m = 0; m < moving_blends; ++m)
                player.motion_at(m)->time += 0.016f;
        }
        const auto a = clock_type::now();
        for (auto& instance : instances)
            static_cast<direct_player*>(instance->is_animated())->calculate_movement();
        const auto b = clock_type::now();
        for (u32 i = 0; i < object_count; ++i)
            flat_movement(*static_cast<direct_player*>(instances[i]->is_animated()), &flat[i * moving_blends], sink_q,
                          sink_t, key3_q, key3_t);
        benchmark::DoNotOptimize(sink_q);
        benchmark::DoNotOptimize(key3_t);
        const auto c = clock_type::now();
        ours += std::chrono::duration<double>(b - a).count();
        peer += std::chrono::duration<double>(c - b).count();
    }
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
    state.SetItemsProcessed(s64(state.iterations()) * object_count);
}

// A block whose movement by progress is a turn about y and a stride along
// z; its record's progress is the test's.
struct stride_record : as::runtime_data {
    float progress = 0;
};

class stride_block final : public as::block_t<as::block_data> {
public:
    bool pre_update(as::runtime_data*&, u32, u32&, u32, int*, as::pre_update_context&) override { return false; }
    bool update(as::runtime_data*&, u32, u32, as::update_context&, int*) override { return false; }
    bool weight(const as::runtime_data*, const as::calc_context&, float&) const override { return false; }
    bool progress(const as::runtime_data* rd, const as::calc_context&, float& out) const override
    {
        out = static_cast<const stride_record*>(rd)->progress;
        return true;
    }
    bool movement(const as::runtime_data*, as::update_context&, uskeleton::motion_key& key, float p) const override
    {
        key.rotation = {0, std::sin(0.4f * p), 0, std::cos(0.4f * p)};
        key.position = {0, 0, 1.4f * p, 0};
        return true;
    }
};

void processor_update_graph(benchmark::State& state)
{
    gtl::intrusive_ptr<uobject> target(new uobject);
    target->xform = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {3, 0, 4, 1}};
    as::param_values values;
    (void)values.resize(1);
    values[0].assign(gtl::weak_ptr<uobject>(target));
    as::move_ideal settings;
    settings.pos_target = settings.rot_target = 0;
    settings.switches = as::move_ideal::move_to;
    const stride_block block;
    std::vector<stride_record> records(object_count);
    std::vector<move_ideal> ideals(object_count);
    std::vector<glm::quat> peer_q(object_count);
    std::vector<glm::vec3> peer_t(object_count);
    as::arena_state arena;
    as::update_context context(arena);
    context.params = &values;
    double ours = 0, peer = 0;
    float p = 0;
    for (auto _ : state) {
        p = p > 0.99f ? 0.0f : p + 0.01f;
        for (u32 i = 0; i < object_count; ++i)
            records[i].progress = p;
        const auto a = clock_type::now();
        for (u32 i = 0; i < object_count; ++i)
            (void)ideal_move::processor::update(ideals[i], as::block_move_source(settings, {block, &records[i], context}));
        benchmark::DoNotOptimize(ideals.data());
        const auto b = clock_type::now();
        for (u32 i = 0; i < object_count; ++i) {
            const _matrix& m = target->xform;
            const glm::mat3 rows(m.i.x, m.i.y, m.i.z, m.j.x, m.j.y, m.j.z, m.k.x, m.k.y, m.k.z);
            const glm::quat aim = glm::quat_cast(glm::transpose(rows));
            const float at = records[i].progress;
            const glm::quat moved(std::cos(0.4f * at), 0, std::sin(0.4f * at), 0);
            glm_relative(glm::quat(1, 0, 0, 0), glm::vec3(0), moved, glm::vec3(0, 0, 1.4f * at), peer_q[i], peer_t[i]);
            peer_q[i] = peer_q[i] * aim;
            peer_t[i] += glm::vec3(m.c.x, m.c.y, m.c.z);
        }
        benchmark::DoNotOptimize(peer_q.data());
        benchmark::DoNotOptimize(peer_t.data());
        const auto c = clock_type::now();
        ours += std::chrono::duration<double>(b - a).count();
        peer += std::chrono::duration<double>(c - b).count();
    }
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
    state.SetItemsProcessed(s64(state.iterations()) * object_count);
}

BENCHMARK(processor_update_direct)->Name("processor_update/direct")->Unit(benchmark::kMicrosecond);
BENCHMARK(processor_update_graph)->Name("processor_update/graph")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
