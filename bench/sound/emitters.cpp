// One sound update's emitter and voice steps for 1,000 playing one-shots:
// 900 far away (inaudible, virtual, re-measured every hundred frames or
// so), 100 near, of which 64 hold the 64 voices; against a plain loop
// computing, for every emitter, the same straight distance, the distance
// law's loudness in dB and the volume. Counter "vs_plain_gains"; each
// iteration times both sides alternately by the thread's processor time,
// and the counter is the least times' ratio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "sound/sound_host_double.h"
#include "thread_clock.h"

namespace {

constexpr u32 emitter_count = 1000;
constexpr u32 far_count = 900;
constexpr u32 voice_count = 64;

void step_1000_emitters(benchmark::State& state)
{
    sound_test::host_double host;
    host.record_starts = false;
    std::vector<std::unique_ptr<sound_target_ex>> voices;
    for (u32 v = 0; v < voice_count; ++v) {
        voices.push_back(std::make_unique<sound_target_ex>(v, sound_io{nullptr, nullptr, &host}));
        host.voices.push_back(voices.back().get());
    }
    gtl::intrusive_ptr<sound_source> source(
        new sound_source(str_shared("sfx\\hum"), sound_test::record(1, 44100 * 1000), sound_test::preset_level));
    std::vector<sound_feedback_ref> feedbacks;
    std::vector<emitter_ref> emitters;
    for (u32 i = 0; i < emitter_count; ++i) {
        usound::play_params params;
        params.flags = usound::play_flag::positioned;
        const float a = float(i) * 0.61f;
        const float r = i < far_count ? 500.0f + float(i) : 2.0f + float(i % 10) * 0.1f;
        params.position = {r * std::sin(a), 0, r * std::cos(a)};
        feedbacks.emplace_back(new play_feedback(params, source.get()));
        emitters.emplace_back(new sound_emitter(host));
        emitters.back()->start(source.get(), feedbacks.back());
    }
    auto step = [&] {
        host.now_us += 16000;
        ++host.frame_number;
        for (const emitter_ref& emitter : emitters)
            emitter->update();
        for (auto& voice : voices)
            voice->update(0.016f);
    };
    // Into the steady state: the voices playing, the far sounds scheduled.
    for (u32 i = 0; i < 300; ++i)
        step();
    const source_type& preset = host.presets[0];
    const float peak = source_file_def::decibels(source->file().rms_peak());
    std::vector<float> volumes(emitter_count);
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = bench::thread_time(step);
        const double peer = bench::thread_time([&] {
            for (u32 i = 0; i < emitter_count; ++i) {
                const _vec3<float>& p = feedbacks[i]->position();
                const float d = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
                const float r = preset.base_dist;
                const float heard = std::fmin(r / d, std::fabs(d - r) / r + 1);
                const float db = float(preset.spl()) + 20 * preset.rolloff_factor * std::log10(heard) + peak;
                volumes[i] = db < 0 ? 0.0f : feedbacks[i]->volume() * std::pow(10.0f, (db - 100) / 20);
            }
        });
        benchmark::DoNotOptimize(volumes.data());
        times.add(ours, peer);
    }
    u32 voiced = 0;
    for (auto& voice : voices)
        voiced += voice->emitter() ? 1 : 0;
    state.counters["voiced"] = voiced;
    state.counters["vs_plain_gains"] = times.ratio();
}

} // namespace

BENCHMARK(step_1000_emitters)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
