// The graph runner's frame on many skeletons: the time loop and the pose.
//
//   graph_frame  100 skeletons of 64 bones, each running a graph of two
//                looped static motions under a forced transition that
//                blends from the first into the second (slow enough to
//                run all through the benchmark): per frame of 16 ms each
//                runner's update_tracks and calculate_bones (commands,
//                evaluation, bones parents first). The peer does the same
//                arithmetic in a flat glm loop: the two motions' curves
//                (sampled once per frame of motion beforehand, so that the
//                peer reads plain keys where ours unpacks its curves)
//                interpolated at each runner's time, blended by the
//                transition's weights, and the 64 model matrices built
//                parents first. Aim: a ratio of 1.5 or less. "blending" is
//                the share of frames whose graph ran the transition (1
//                when the comparison holds).
//
// "ratio" is our least processor time over the peer's, both taken in the
// same iteration.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "../../tests/support/anim_standins.h"
#include "animation/graph/graph_runner.h"
#include "animation/graph/states/as_state.h"
#include "animation/graph/transitions/as_transition.h"
#include "animation/motion/motions_value.h"
#include "animation/skeleton/cskeleton.h"
#include "models/anim_graph_writer.h"
#include "bench_skeleton.h"
#include "core/fs/reader.h"
#include "engine_clock.h"
#include "models/motion_writer.h"
#include "thread_clock.h"

namespace {

constexpr u32 skeletons = 100;
constexpr u32 bone_count = 64;
constexpr u32 knots = 31;
constexpr u32 frame_ms = 16;
// Weight per second: the blend outlasts any run of the benchmark.
constexpr float blend_speed = 0.001f;
constexpr u32 crc = 0xBE4C;

// A chain of 64 bones with two looped motions, "first" and "second".
gtl::intrusive_ptr<uskeleton::skeleton_value> chain_skeleton()
{
    vfx::skeleton_file file;
    file.crc = crc;
    file.bones = vfx::bone_chain(bone_count);
    gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton = bench::skeleton_of(file, bone_count);
    if (!skeleton || skeleton->bones.size() != bone_count)
        return nullptr;
    const char* names[2] = {"first", "second"};
    for (u16 id = 0; id < 2; ++id)
        if (!bench::add_motion(*skeleton,
                               vfx::keyed_motion(crc, bone_count, knots, id * 17u, 0.02f, uskeleton::motion::flag_looped),
                               names[id]))
            return nullptr;
    return skeleton;
}

// "first", then a forced transition into "second" at once.
std::unique_ptr<as::state> blending_graph(const gtl::intrusive_ptr<uskeleton::skeleton_value>& skeleton)
{
    anim_standins::ensure_registry();
    vfx::anim_state script;
    const s16 first = script.graph.add(vfx::static_motion_block({"first", 0, -1.0f, 0, 0, 1.0f, 0x04}));
    const s16 second = script.graph.add(vfx::static_motion_block({"second", 0, -1.0f, 0, 0, 1.0f, 0x04}));
    script.parent_link = u32(first);
    vfx::transition_settings forced;
    forced.force = true;
    forced.speed = blend_speed;
    (void)vfx::add_transition(script, forced, first, second);
    vfx::derive_transition_lists(script);
    const vfx::bytes chunk = vfx::anim_script(script);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(chunk.data(), s32(chunk.size())));
    return std::unique_ptr<as::state>(as::load_script_chunk(reader, {skeleton, nullptr}, "bench"));
}

// ---- the peer ----------------------------------------------------------------------

// A motion's keys at each of its frames, bone by bone.
struct sampled_motion {
    std::vector<glm::quat> q;
    std::vector<glm::vec3> t;
    u32 frames = 0;
    float length = 0;

    void sample(const uskeleton::motion& m)
    {
        frames = m.last_frame();
        length = float(frames) / uskeleton::motion::frames_per_second;
        for (u32 f = 0; f <= frames; ++f) {
            uskeleton::bone_key keys[128];
            uskeleton::calc_motion(keys, float(f) / uskeleton::motion::frames_per_second, m);
            for (u32 b = 0; b < bone_count; ++b) {
                q.emplace_back(keys[b].q.w, keys[b].q.x, keys[b].q.y, keys[b].q.z);
                t.emplace_back(keys[b].t.x, keys[b].t.y, keys[b].t.z);
            }
        }
    }
};

glm::quat nlerp(const glm::quat& a, glm::quat b, float w)
{
    if (glm::dot(a, b) < 0)
        b = -b;
    return glm::normalize(a * (1 - w) + b * w);
}

struct flat_peer {
    sampled_motion motions[2];
    std::vector<u32> parents;
    std::vector<float> times = std::vector<float>(skeletons, 0.0f);
    std::vector<float> weights = std::vector<float>(skeletons, 0.0f);
    std::vector<glm::mat4> models = std::vector<glm::mat4>(skeletons * bone_count);

    void key_at(const sampled_motion& m, float time, u32 bone, glm::quat& q, glm::vec3& t) const
    {
        const float x = std::fmod(time, m.length) * uskeleton::motion::frames_per_second;
        const u32 i = u32(x) % m.frames;
        const u32 j = (i + 1) % m.frames;
        const float f = x - std::floor(x);
        q = nlerp(m.q[i * bone_count + bone], m.q[j * bone_count + bone], f);
        t = glm::mix(m.t[i * bone_count + bone], m.t[j * bone_count + bone], f);
    }

    void frame(float dt)
    {
        for (u32 s = 0; s < skeletons; ++s) {
            times[s] += dt;
            weights[s] = std::fmin(weights[s] + dt * blend_speed, 1.0f);
            const float w = weights[s];
            glm::mat4* out = &models[s * bone_count];
            for (u32 b = 0; b < bone_count; ++b) {
                glm::quat qa, qb;
                glm::vec3 ta, tb;
                key_at(motions[0], times[s], b, qa, ta);
                key_at(motions[1], times[s], b, qb, tb);
                glm::mat4 local = glm::mat4_cast(nlerp(qa, qb, w));
                local[3] = glm::vec4(glm::mix(ta, tb, w), 1);
                out[b] = parents[b] < bone_count ? out[parents[b]] * local : local;
            }
        }
    }
};

void graph_frame(benchmark::State& state)
{
    bench::engine_clock clock;
    clock.advance(1000);
    const gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton = chain_skeleton();
    const std::unique_ptr<as::state> graph = skeleton ? blending_graph(skeleton) : nullptr;
    if (!graph) {
        state.SkipWithError("the graph did not load");
        return;
    }
    gtl::intrusive_ptr<uskeleton::model_value> model(new uskeleton::model_value);
    model->name = "bench";
    model->skeleton = skeleton;
    std::vector<std::unique_ptr<cskeleton>> instances;
    std::vector<std::unique_ptr<graph_runner>> runners;
    for (u32 i = 0; i < skeletons; ++i) {
        instances.push_back(std::make_unique<cskeleton>());
        instances.back()->model = model;
        instances.back()->construct();
        runners.push_back(std::make_unique<graph_runner>(graph.get(), skeleton, model));
        runners.back()->owner = instances.back().get();
        runners.back()->start();
    }
    flat_peer peer;
    for (u32 m = 0; m < 2; ++m)
        peer.motions[m].sample(*skeleton->motions->motions[m].first);
    for (u32 b = 0; b < bone_count; ++b)
        peer.parents.push_back(skeleton->bones[b].parent_id);

    bench::paired_times times;
    u64 blending = 0, frames = 0;
    const uskeleton::bone_mask none;
    for (auto _ : state) {
        clock.advance(frame_ms);
        const double work = bench::thread_time([&] {
            for (auto& runner : runners) {
                benchmark::DoNotOptimize(runner->update_tracks());
                runner->calculate_bones(none, none);
            }
        });
        const double reference = bench::thread_time([&] {
            peer.frame(float(frame_ms) * 0.001f);
            benchmark::DoNotOptimize(peer.models.data());
            benchmark::ClobberMemory();
        });
        times.add(work, reference);
        for (auto& runner : runners) {
            const auto* record = static_cast<const as::state_runtime_data*>(runner->root_data());
            blending += record && record->process && record->process->dcast_transition();
            ++frames;
        }
    }
    runners.clear();
    state.counters["skeletons"] = skeletons;
    state.counters["blending"] = frames ? double(blending) / double(frames) : 0.0;
    state.counters["ratio"] = times.ratio();
}

BENCHMARK(graph_frame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
