// The render command stream: recording and replaying 100,000 mixed commands
// into a device that does nothing, against writing the same words into a
// std::vector<u32>. The recorder's cost over the plain vector is the price
// of blocks, kickoffs and decoding; BM_record_and_replay_vs_vector prints
// it as the counter "vs_vector".

#include <benchmark/benchmark.h>

#include <vector>

#include "uRender/backend/backend_base.h"
#include "uRender/backend/backend_layer.h"
#include "thread_clock.h"

namespace {

constexpr u32 commands = 100000;

// Every operation of the device is the base's empty one.
class empty_device final : public urender::cbackend_base {
};

struct fake_objects {
    alignas(16) char shader[16];
    alignas(16) char textures[16];
};

void record_mix(u32 i, fake_objects& objects)
{
    switch (i % 6) {
    case 0:
        backend_mt.st_geometry(3, nullptr, nullptr);
        break;
    case 1:
        backend_mt.set_effect(reinterpret_cast<rshader*>(objects.shader), 1);
        break;
    case 2:
        backend_mt.set_textures(reinterpret_cast<utextureset*>(objects.textures), 20.0f);
        break;
    case 3:
        backend_mt.cvar_set_vector(20, {1, 2, 3, float(i)});
        break;
    case 4:
        backend_mt.cvar_set_int(57, s32(i));
        break;
    default:
        backend_mt.dp_indexed(4, i, 4, 0, 2);
    }
}

// One frame's worth of commands recorded and replayed into the empty device.
class recorder_run {
public:
    recorder_run() : m_previous(backend_mt.device()) { backend_mt.set_device(&m_device); }
    ~recorder_run() { backend_mt.set_device(m_previous); }
    void operator()()
    {
        for (u32 i = 0; i < commands; ++i)
            record_mix(i, m_objects);
        backend_mt.kickoff(false);
    }

private:
    empty_device m_device;
    urender::cbackend_base* m_previous;
    fake_objects m_objects;
};

// The same words written into a vector: the peer.
void words_into(std::vector<u32>& words)
{
    words.clear();
    for (u32 i = 0; i < commands; ++i) {
        switch (i % 6) {
        case 0:
            words.insert(words.end(), {rcmd::set_geometry, 3, 0, 0, 0, 0});
            break;
        case 1:
            words.insert(words.end(), {rcmd::set_effect, 1, 2, 1});
            break;
        case 2:
            words.insert(words.end(), {rcmd::set_textures, 1, 2, 0x41A00000});
            break;
        case 3:
            words.insert(words.end(), {rcmd::set_constant_vector, 20, 1, 2, 3, i});
            break;
        case 4:
            words.insert(words.end(), {rcmd::set_constant_int, 57, i});
            break;
        default:
            words.insert(words.end(), {rcmd::draw_indexed, rcmd::draw_word(4, 2), i, 4, 0});
        }
    }
    benchmark::DoNotOptimize(words.data());
    benchmark::ClobberMemory();
}

void BM_record_and_replay(benchmark::State& state)
{
    recorder_run run;
    for (auto _ : state)
        run();
    state.SetItemsProcessed(state.iterations() * commands);
}
BENCHMARK(BM_record_and_replay);

void BM_words_into_vector(benchmark::State& state)
{
    std::vector<u32> words;
    for (auto _ : state)
        words_into(words);
    state.SetItemsProcessed(state.iterations() * commands);
}
BENCHMARK(BM_words_into_vector);

// Both in every iteration by the thread's processor time; "vs_vector" is
// the least time of record and replay over the least of the vector's (the
// aim: 2 or less). The reported time is the recorder's.
void BM_record_and_replay_vs_vector(benchmark::State& state)
{
    recorder_run run;
    std::vector<u32> words;
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = bench::thread_time([&] { run(); });
        times.add(ours, bench::thread_time([&] { words_into(words); }));
        state.SetIterationTime(ours);
    }
    state.counters["vs_vector"] = times.ratio();
    state.SetItemsProcessed(state.iterations() * commands);
}
BENCHMARK(BM_record_and_replay_vs_vector)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
