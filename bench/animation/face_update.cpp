// Speakers moving their faces.
//
// face_update: 32 speakers whose 40-bone actor plays one animation with a
// track of 30 keys on every bone; per frame every speaker's facial control
// ticks its actor instance (update with the bones computed: keys
// interpolated, turned into engine axes, made relative to the reference
// pose) and applies each bone's delta to a motion key (apply), against a
// plain loop that interpolates the same keys into the same outputs and
// applies them the same way, both in the same iteration. Aim: a ratio of
// 1.5.
//
// "ratio" is our least processor time over the peer's, the two timed
// alternately in each iteration.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "animation/face/face.h"
#include "animation/face/fx_control.h"
#include "animation/face/fx_value.h"
#include "animation/motion/motion.h"
#include "animation/skeleton/cskeleton.h"
#include "animation/skeleton/model_value.h"
#include "core/archive/archive_stream.h"
#include "core/fs/reader.h"
#include "core/math/quat_math.h"
#include "engine_clock.h"
#include "models/face_writer.h"
#include "models/skeleton_writer.h"
#include "thread_clock.h"
#include "vEdiroz/engine/cengine.h"

namespace {

constexpr u32 speaker_count = 32;
constexpr u32 bone_count = 40;
constexpr u32 key_count = 30;
constexpr u32 frame_ms = 16;
// Long enough that the speech never ends within a run; the keys spread
// over all of it.
constexpr float speech_seconds = 100000.0f;

gtl::intrusive_ptr<uskeleton::model_value> bench_model()
{
    vfx::skeleton_file file;
    file.facefx = "bench_face";
    file.bones = vfx::bone_chain(bone_count);
    const vfx::bytes bytes = vfx::skeleton_bytes(file);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
    archive_ptr in = create_archive_stream(reader);
    gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton(new uskeleton::skeleton_value);
    skeleton->name = "bench_body";
    if (!in || !skeleton->load(*in))
        return nullptr;
    gtl::intrusive_ptr<uskeleton::model_value> model(new uskeleton::model_value);
    model->skeleton = skeleton;
    return model;
}

vfx::face_actor_file bench_actor()
{
    vfx::face_actor_file file;
    vfx::face_animation talk;
    talk.name = "talk";
    talk.start = 0;
    talk.end = speech_seconds;
    for (u32 b = 0; b < bone_count; ++b) {
        file.bones.push_back({std::string("b").append(std::to_string(b)), {0, 0, float(b)}, {1, 0, 0, 0}});
        vfx::face_track track;
        track.bone = u16(b);
        for (u32 k = 0; k < key_count; ++k) {
            const float angle = 0.05f * float(b + k);
            track.keys.push_back({speech_seconds * float(k) / float(key_count - 1),
                                  {0.01f * angle, 0, float(b)},
                                  {std::cos(angle), std::sin(angle), 0, 0},
                                  {1, 1, 1},
                                  0.5f + 0.01f * float(k)});
        }
        talk.tracks.push_back(track);
    }
    file.groups = {{"speech", {talk}}};
    return file;
}

// The peer: the same keys interpolated, converted and applied, bone by bone.
void flat_update(const face::actor& actor, const fx_value& value, float time, uskeleton::bone_key* keys)
{
    const face::animation& talk = actor.group_at(0).animation_at(0);
    for (u32 t = 0; t < talk.track_count(); ++t) {
        const face::track& track = talk.track_at(t);
        // The key pair around the time, by halving.
        u32 k = 0, hi = track.key_count - 1u;
        while (hi - k > 1) {
            const u32 mid = (k + hi) / 2;
            (track.keys[mid].time <= time ? k : hi) = mid;
        }
        const face::bone_pose& a = track.keys[k].pose;
        const face::bone_pose& b = track.keys[k + 1].pose;
        const float s = (time - track.keys[k].time) / (track.keys[k + 1].time - track.keys[k].time);
        const float r = 1 - s;
        face::quat q = b.rotation;
        if (a.rotation.w * q.w + a.rotation.x * q.x + a.rotation.y * q.y + a.rotation.z * q.z < 0)
            q = {-q.w, -q.x, -q.y, -q.z};
        const _quat rot = quat_normalised({-(a.rotation.x * r + q.x * s), -(a.rotation.z * r + q.z * s),
                                           -(a.rotation.y * r + q.y * s), a.rotation.w * r + q.w * s});
        const _vector pos = {a.position.x * r + b.position.x * s, a.position.z * r + b.position.z * s,
                             a.position.y * r + b.position.y * s, 0};
        const float weight = a.weight * r + b.weight * s;
        const u16 bone = value.bone_map[track.bone];
        const fx_value::reference_pose& ref = value.reference[bone];
        const _quat delta = quat_normalised(quat_mul(rot, ref.rotation));
        uskeleton::bone_key& key = keys[bone];
        key.q = quat_normalised(quat_mul(quat_wrot(delta, weight), key.q));
        key.t = {key.t.x + weight * (pos.x + ref.position.x), key.t.y + weight * (pos.y + ref.position.y),
                 key.t.z + weight * (pos.z + ref.position.z), key.t.w};
    }
}

void face_update(benchmark::State& state)
{
    bench::engine_clock clock;
    const gtl::intrusive_ptr<uskeleton::model_value> model = bench_model();
    gtl::intrusive_ptr<fx_value> actor(new fx_value);
    const vfx::bytes file = vfx::face_actor_bytes(bench_actor());
    if (!model || !actor->load(file.data(), u32(file.size()), "bench_face", *model->skeleton)) {
        state.SkipWithError("the bench skeleton or actor did not load");
        return;
    }
    std::vector<std::unique_ptr<cskeleton>> instances;
    std::vector<std::unique_ptr<fx_control>> speakers;
    for (u32 i = 0; i < speaker_count; ++i) {
        auto& instance = instances.emplace_back(new cskeleton);
        instance->model = model;
        instance->construct();
        auto& speaker = speakers.emplace_back(new fx_control(*instance));
        if (!speaker->construct(actor) ||
            !speaker->iplay(str_shared(), "speech", "talk", 1, 0, 0, 0, 0, {}, {}, 1, 0, 0, 1)) {
            state.SkipWithError("a speaker did not start");
            return;
        }
    }
    std::vector<uskeleton::bone_key> ours_keys(bone_count), peer_keys(bone_count);
    const float start = float(engine.timing().engine_time() + frame_ms) / 1000.0f;
    bench::paired_times times;
    for (auto _ : state) {
        clock.advance(frame_ms);
        const double ours = bench::thread_time([&] {
            for (u32 i = 0; i < speaker_count; ++i) {
                std::fill(ours_keys.begin(), ours_keys.end(), uskeleton::bone_key());
                fx_control& speaker = *speakers[i];
                speaker.update(1);
                const uskeleton::bone_def* defs = instances[i]->bone_defs();
                for (u32 b = 0; b < bone_count; ++b)
                    speaker.apply(&defs[b], ours_keys[b].q, ours_keys[b].t);
            }
        });
        const float time = float(engine.timing().engine_time()) / 1000.0f - start;
        const double peer = bench::thread_time([&] {
            for (u32 i = 0; i < speaker_count; ++i) {
                std::fill(peer_keys.begin(), peer_keys.end(), uskeleton::bone_key());
                flat_update(*actor->actor(), *actor, time, peer_keys.data());
            }
        });
        benchmark::DoNotOptimize(ours_keys.data());
        benchmark::DoNotOptimize(peer_keys.data());
        times.add(ours, peer);
    }
    state.counters["ratio"] = times.ratio();
    speakers.clear();
    instances.clear();
}
BENCHMARK(face_update)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
