// Skeleton instances updating their bones.
//
// skeleton_update: 200 instances of a 64-bone skeleton, each playing two
// motions on the direct player; per frame every instance's mt_update
// (motion keys decoded, blended and applied to the bones, parents first)
// and commit_renderstate (m2b followed by each bone's model transform),
// against a flat loop that decodes the same keys, blends them the same way
// and makes the same local, parent and m2b products with glm, both in the
// same iteration. Aim: a ratio of 1.2.
//
// skeleton_mix/normal, /partitioned, /additive: the same 200 instances,
// each playing the first motion in full and a second at half weight, over
// every bone (normal), over the upper half of the chain (partitioned), or
// additive; per frame every player's update_tracks and calculate_bones (the
// blends sampled, sorted, mixed by their running weight sum or added by
// the weighted rotation power, and the bones placed parents first),
// against a flat loop that samples the same keys, mixes them by the same
// rules and makes the same local and parent products with glm. Aim: a
// ratio of 1.2.
//
// bone_reads: the same 200 instances posed once; per iteration every
// bone of every instance asked of attp_transform, as a ray through a
// skeleton collision form asks it from another thread (the skeleton lock
// tried, taken and given back around each bone's copy), against the plain
// copy of the same bones' model transforms. Aim: a ratio of 6.
//
// "ratio" is our time over the peer's, both taken in the same iteration.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "animation/manager/skeleton_manager_impl.h"
#include "animation/motion/motion.h"
#include "animation/player/direct_player.h"
#include "animation/skeleton/cskeleton.h"
#include "animation/skeleton/model_value.h"
#include "core/fs/reader.h"
#include "core/math/quat_math.h"
#include "bench_skeleton.h"
#include "engine_clock.h"
#include "models/motion_writer.h"
#include "models/skeleton_writer.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr u32 instance_count = 200;
constexpr u32 bone_count = 64;
constexpr u32 knots = 31;
constexpr u32 frame_ms = 16;

uskeleton::motion* make_motion(u32 seed, u16 flags)
{
    const vfx::bytes bytes = vfx::motion_file_bytes(vfx::keyed_motion(0xBE4C, bone_count, knots, seed, 0.02f, flags));
    vfs::reader_base in(bytes.data(), s32(bytes.size()));
    return uskeleton::motion::create(in, "bench", nullptr, false);
}

// A 64-bone chain with two resident motions, and a model over it.
gtl::intrusive_ptr<uskeleton::model_value> bench_model()
{
    vfx::skeleton_file file;
    file.crc = 0xBE4C;
    file.bones = vfx::bone_chain(bone_count);
    // The partition "upper": the second half of the chain.
    vfx::skeleton_partition upper{"upper", std::vector<u8>(bone_count, 0)};
    for (u32 b = bone_count / 2; b < bone_count; ++b)
        upper.infl[b] = 255;
    file.partitions = {upper};
    gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton = bench::skeleton_of(file, bone_count);
    if (!skeleton)
        return nullptr;
    const u16 additive = uskeleton::motion::flag_looped | uskeleton::motion::flag_additive;
    const char* names[3] = {"a", "b", "added"};
    for (u32 m = 0; m < 3; ++m)
        if (!skeleton->motions->motions.push_back(
                {make_motion(m * 17, m == 2 ? additive : uskeleton::motion::flag_looped), str_shared(names[m])}))
            return nullptr;
    gtl::intrusive_ptr<uskeleton::model_value> model(new uskeleton::model_value);
    model->name = "bench";
    model->skeleton = skeleton;
    return model;
}

float smoothstep(float x)
{
    return x * x * (3.0f - 2.0f * x);
}

// The peer: the same keys blended the same way, products by glm.
struct flat_pose {
    std::vector<glm::mat4> model = std::vector<glm::mat4>(bone_count);
    std::vector<glm::mat4> render = std::vector<glm::mat4>(bone_count);
};

glm::mat4 glm_of(const matrix_43T& m)
{
    glm::mat4 out(1.0f);
    for (u32 c = 0; c < 3; ++c)
        for (u32 r = 0; r < 4; ++r)
            out[int(r)][int(c)] = m.m[c][r];
    return out;
}

void flat_update(flat_pose& pose, const uskeleton::skeleton_value& skeleton, const std::vector<glm::mat4>& m2b,
                 const uskeleton::blend* const* blends)
{
    uskeleton::bone_key keys[cskeleton::max_bones];
    uskeleton::bone_key sampled[cskeleton::max_bones];
    for (u32 b = 0; b < bone_count; ++b)
        keys[b] = {skeleton.bones[b].q, skeleton.bones[b].t, {}};
    for (u32 i = 0; i < 2; ++i) {
        const uskeleton::blend& blend = *blends[i];
        uskeleton::calc_motion(sampled, blend.time, *skeleton.motions->motions[blend.motion].first);
        const float w = smoothstep(blend.amount) * blend.weight;
        for (u32 b = 0; b < bone_count; ++b) {
            const float sign = quat_dot(keys[b].q, sampled[b].q) < 0 ? -1.0f : 1.0f;
            keys[b].q = quat_normalised(quat_blend(keys[b].q, 1 - w, sampled[b].q, w * sign));
            keys[b].t = {keys[b].t.x + (sampled[b].t.x - keys[b].t.x) * w,
                         keys[b].t.y + (sampled[b].t.y - keys[b].t.y) * w,
                         keys[b].t.z + (sampled[b].t.z - keys[b].t.z) * w, 0};
        }
    }
    for (u32 b = 0; b < bone_count; ++b) {
        const _quat& q = keys[b].q;
        // Row vectors: the transpose of glm's column-vector rotation.
        glm::mat4 local = glm::transpose(glm::mat4_cast(glm::quat(q.w, q.x, q.y, q.z)));
        local[3] = glm::vec4(keys[b].t.x, keys[b].t.y, keys[b].t.z, 1);
        const u16 parent = skeleton.bones[b].parent_id;
        pose.model[b] = parent < bone_count ? pose.model[parent] * local : local;
    }
    for (u32 b = 0; b < bone_count; ++b)
        pose.render[b] = pose.model[b] * m2b[b];
}

// `instance_count` instances of the model, each playing the first motion
// in full over every bone and the motion `second` at half weight over the
// partition `part`.
std::vector<std::unique_ptr<cskeleton>> playing_instances(const gtl::intrusive_ptr<uskeleton::model_value>& model,
                                                          u16 part, u32 second)
{
    std::vector<std::unique_ptr<cskeleton>> instances;
    for (u32 i = 0; i < instance_count; ++i) {
        auto& instance = instances.emplace_back(new cskeleton);
        instance->model = model;
        instance->construct();
        instance->create_animated(nullptr);
        direct_player& player = *static_cast<direct_player*>(instance->is_animated());
        player.i_play_motion(1, 0xFFFF, 0, 1000, 1000, 1, 1, 0, 0, {}, nullptr, 1, 1, 0);
        player.i_play_motion(2, part, second, 1000, 1000, 1, 1, 0, 0, {}, nullptr, 1, 1, 0);
        player.motion_at(1)->weight = 0.5f;
    }
    return instances;
}

// Per iteration a frame of the clock, `ours` then `peer(i, blends)` for
// every instance, each timed; the ratio of the two sums.
template <class Ours, class Peer>
void timed_frames(benchmark::State& state, std::vector<std::unique_ptr<cskeleton>>& instances, Ours&& ours_step,
                  Peer&& peer_step)
{
    bench::engine_clock clock;
    double ours = 0;
    double peer = 0;
    for (auto _ : state) {
        clock.advance(frame_ms);
        const auto a = clock_type::now();
        for (auto& instance : instances)
            ours_step(*instance);
        const auto b = clock_type::now();
        for (u32 i = 0; i < instance_count; ++i) {
            const direct_player& player = *static_cast<direct_player*>(instances[i]->is_animated());
            const uskeleton::blend* blends[2] = {player.motion_at(0), player.motion_at(1)};
            peer_step(i, blends);
        }
        const auto c = clock_type::now();
        ours += std::chrono::duration<double>(b - a).count();
        peer += std::chrono::duration<double>(c - b).count();
    }
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
}

void skeleton_update(benchmark::State& state)
{
    const gtl::intrusive_ptr<uskeleton::model_value> model = bench_model();
    if (!model) {
        state.SkipWithError("the bench skeleton did not load");
        return;
    }
    std::vector<flat_pose> flat(instance_count);
    std::vector<glm::mat4> m2b;
    for (u32 b = 0; b < bone_count; ++b)
        m2b.push_back(glm_of(model->skeleton->bones[b].m2b));
    std::vector<std::unique_ptr<cskeleton>> instances = playing_instances(model, 0xFFFF, 1);
    timed_frames(
        state, instances,
        [](cskeleton& instance) {
            instance.mt_update();
            instance.commit_renderstate();
        },
        [&](u32 i, const uskeleton::blend* const* blends) {
            flat_update(flat[i], *model->skeleton, m2b, blends);
            benchmark::DoNotOptimize(flat[i].render.data());
        });
    instances.clear();
}
BENCHMARK(skeleton_update)->Unit(benchmark::kMillisecond);

enum mix_kind : u32 { mix_normal, mix_partitioned, mix_additive };

_quat nearer(const _quat& q, const _quat& to)
{
    return quat_dot(q, to) < 0 ? _quat{-q.x, -q.y, -q.z, -q.w} : q;
}

// The peer of calculate_bones: the first blend's keys in full, the second
// mixed in at `w` by the running weight sum (1 + w) or added, then the
// local and parent products with glm.
void flat_mix(std::vector<glm::mat4>& model, const uskeleton::skeleton_value& skeleton, mix_kind kind,
              const uskeleton::blend* const* blends)
{
    uskeleton::bone_key keys[cskeleton::max_bones];
    uskeleton::bone_key sampled[cskeleton::max_bones];
    uskeleton::calc_motion(keys, blends[0]->time, *skeleton.motions->motions[blends[0]->motion].first);
    uskeleton::calc_motion(sampled, blends[1]->time, *skeleton.motions->motions[blends[1]->motion].first);
    const float w = float(u16(std::floor(blends[1]->amount * blends[1]->weight * 65535.0f))) / 65535.0f;
    const float c = w / (1.0f + w);
    const uskeleton::part_def& upper = skeleton.partitions[0];
    for (u32 b = 0; b < bone_count; ++b) {
        uskeleton::bone_key& key = keys[b];
        const uskeleton::bone_key& in = sampled[b];
        if (kind == mix_additive) {
            key.q = quat_normalised(quat_mul(quat_wrot(nearer(in.q, key.q), w), key.q));
            key.t = {key.t.x + in.t.x * w, key.t.y + in.t.y * w, key.t.z + in.t.z * w, 0};
        } else if (kind == mix_normal || upper.covers(u16(b))) {
            key.q = quat_normalised(quat_blend(key.q, 1 - c, nearer(in.q, key.q), c));
            key.t = {key.t.x + (in.t.x - key.t.x) * c, key.t.y + (in.t.y - key.t.y) * c,
                     key.t.z + (in.t.z - key.t.z) * c, 0};
        }
    }
    for (u32 b = 0; b < bone_count; ++b) {
        const _quat& q = keys[b].q;
        glm::mat4 local = glm::transpose(glm::mat4_cast(glm::quat(q.w, q.x, q.y, q.z)));
        local[3] = glm::vec4(keys[b].t.x, keys[b].t.y, keys[b].t.z, 1);
        const u16 parent = skeleton.bones[b].parent_id;
        model[b] = parent < bone_count ? model[parent] * local : local;
    }
}

void skeleton_mix(benchmark::State& state, mix_kind kind)
{
    const gtl::intrusive_ptr<uskeleton::model_value> model = bench_model();
    if (!model) {
        state.SkipWithError("the bench skeleton did not load");
        return;
    }
    std::vector<std::vector<glm::mat4>> flat(instance_count, std::vector<glm::mat4>(bone_count));
    std::vector<std::unique_ptr<cskeleton>> instances =
        playing_instances(model, kind == mix_partitioned ? 0 : 0xFFFF, kind == mix_additive ? 2 : 1);
    const uskeleton::bone_mask none;
    timed_frames(
        state, instances,
        [&](cskeleton& instance) {
            direct_player& player = *static_cast<direct_player*>(instance.is_animated());
            player.update_tracks();
            player.calculate_bones(none, none);
        },
        [&](u32 i, const uskeleton::blend* const* blends) {
            flat_mix(flat[i], *model->skeleton, kind, blends);
            benchmark::DoNotOptimize(flat[i].data());
        });
    instances.clear();
}
BENCHMARK_CAPTURE(skeleton_mix, normal, mix_normal)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(skeleton_mix, partitioned, mix_partitioned)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(skeleton_mix, additive, mix_additive)->Unit(benchmark::kMillisecond);

void bone_reads(benchmark::State& state)
{
    const gtl::intrusive_ptr<uskeleton::model_value> model = bench_model();
    if (!model) {
        state.SkipWithError("the bench skeleton did not load");
        return;
    }
    std::vector<std::unique_ptr<cskeleton>> instances = playing_instances(model, 0xFFFF, 1);
    bench::engine_clock clock;
    clock.advance(frame_ms);
    for (auto& instance : instances)
        instance->serial_update("bench");
    double ours = 0;
    double peer = 0;
    for (auto _ : state) {
        float sum = 0;
        const auto a = clock_type::now();
        for (auto& instance : instances)
            for (u16 b = 0; b < bone_count; ++b)
                sum += instance->attp_transform(b, 0).m[0][3];
        const auto b = clock_type::now();
        for (auto& instance : instances)
            for (u16 bone = 0; bone < bone_count; ++bone) {
                const matrix_43T copy = instance->bones()[bone].model;
                benchmark::DoNotOptimize(copy);
                sum += copy.m[0][3];
            }
        const auto c = clock_type::now();
        benchmark::DoNotOptimize(sum);
        ours += std::chrono::duration<double>(b - a).count();
        peer += std::chrono::duration<double>(c - b).count();
    }
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
    instances.clear();
}
BENCHMARK(bone_reads)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
