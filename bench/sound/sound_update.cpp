// One sound update with 200 looped positional sounds and 64 voices, the
// sounds spread over a 20 by 10 m floor around the listener: the buses, the
// listener, every emitter's step (time, culling, volume, priority), the
// priority sort and the walk that drops the ended ones, the voices' step
// and the HDR window. Without a device the voices stay idle and every
// emitter runs virtually, so what is timed is the update's own work.
// Against a plain loop that reads the same 200 emitters' priorities into
// an array and sorts it with std::sort. Counter "vs_plain_sort". The
// engine's clock moves on between the timed steps, so every emitter has a
// step to take; each iteration times both sides alternately by the
// thread's processor time (thread_clock.h), and the counter is the least
// times' ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/threading/thread.h"
#include "sound/manager/sound_manager_impl.h"
#include "sound/sound_metadata_writer.h"
#include "thread_clock.h"
#include "vEdiroz/engine/cengine.h"

namespace {

constexpr u32 sound_count = 200;

vfx::bytes hum_file()
{
    vfx::sound_metadata meta = vfx::sound_metadata::with_presets();
    meta.definitions.push_back(vfx::sound_definition::looped("hum", 44100, 3));
    return vfx::sound_metadata_bytes(meta, 0);
}

void update_200_emitters_64_voices(benchmark::State& state)
{
    sound_manager sounds;
    usound::configuration config{64, 1, 1, 0.001f};
    sounds._initialize(&config);
    const vfx::bytes file = hum_file();
    sounds.load(*create_u_archive_stream(
                    gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(file.data(), s32(file.size())))),
                nullptr);
    sounds.running(true);
    engine.timing().initialize();
    std::vector<usound::sound> handles(sound_count);
    for (u32 i = 0; i < sound_count; ++i) {
        sounds.create(handles[i], str_shared("hum"));
        usound::play_params params;
        params.flags = usound::play_flag::looped;
        params.priority = 1.0f + float(i % 7);
        params.position = {float(i % 20) - 10.0f, 0.0f, float(i / 20) - 5.0f};
        sounds.play(handles[i], params);
    }
    const _vec3<float> at = {0, 1.7f, 0}, ahead = {0, 0, 1}, up = {0, 1, 0};
    threading::yield(1);
    engine.timing().update();
    sounds.update(at, ahead, up);
    if (sounds.emitters().size() != sound_count) {
        state.SkipWithError("the sounds did not become emitters");
        return;
    }
    std::vector<float> priorities(sound_count);
    bench::paired_times times;
    for (auto _ : state) {
        threading::yield(0);
        engine.timing().update();
        const double ours = bench::thread_time([&] { sounds.update(at, ahead, up); });
        const double peer = bench::thread_time([&] {
            for (u32 i = 0; i < sound_count; ++i)
                priorities[i] = sounds.emitters()[i]->priority();
            std::sort(priorities.begin(), priorities.end(), std::greater<float>());
        });
        benchmark::DoNotOptimize(priorities.data());
        times.add(ours, peer);
    }
    state.SetItemsProcessed(s64(state.iterations()) * sound_count);
    state.counters["vs_plain_sort"] = times.ratio();
    for (usound::sound& handle : handles)
        handle.destroy();
    sounds._destroy();
}

} // namespace

BENCHMARK(update_200_emitters_64_voices)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
