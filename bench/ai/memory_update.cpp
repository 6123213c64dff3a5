// The memory update of one squad against a plain loop copying the same
// records into the same candidate lists, in the same run: 32 NPCs share
// full lists (32 seen objects, 32 threats, and as many heard and felt),
// and each NPC's memory_manager::update walks them (under their locks,
// through its staging copy), offers every valid record to its enemy,
// threat and object memories, prunes and chooses; the peer copies each
// record into the same three lists with add and nothing more. Each
// iteration times both in the thread's processor time; the counter "ratio"
// is ours over the peer's least times (aim: 2).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ai/memory/memory_manager.h"
#include "objects/base/uobject.h"
#include "support/owning_memory.h"
#include "thread_clock.h"

namespace {

using bench::thread_time;
using memory_test::owning_memory;

constexpr u32 npcs = 32, records = 32;

template <class T>
void fill(memory_space::objects<T>& list, const std::vector<gtl::intrusive_ptr<uobject>>& objects, u32 now)
{
    for (u32 i = 0; i < records; ++i) {
        T& r = list.records[i];
        r.object = objects[i].get();
        r.real_pos = r.feel_pos = {float(i), 0, 0};
        r.first_time = r.level_time = now;
        r.valid_time = now + 100000;
        r.squad_mask = r.owner_mask = 0xFFFFFFFF;
        r.life_state = 1;
    }
    list.count = records;
}

template <class T>
void plain_copy(owning_memory& npc, const memory_space::objects<T>& objects, const memory_space::objects<T>& threats,
                bool memory_space::memory_object::*flag)
{
    for (const T& r : objects) {
        memory_space::memory_info info;
        static_cast<memory_space::memory_object&>(info) = r;
        info.*flag = true;
        (void)npc.enemy.add(r.object, info, r.valid_time);
    }
    for (const T& r : threats) {
        memory_space::memory_info info;
        static_cast<memory_space::memory_object&>(info) = r;
        info.*flag = true;
        (void)npc.threat.add(r, info, r.valid_time);
    }
    for (const T& r : objects) {
        memory_space::memory_info info;
        static_cast<memory_space::memory_object&>(info) = r;
        info.*flag = true;
        (void)npc.object.add(r.object, info, r.valid_time);
    }
}

void BM_memory_update(benchmark::State& state)
{
    const u32 now = memory_now();
    std::vector<gtl::intrusive_ptr<uobject>> bodies, seen;
    for (u32 i = 0; i < npcs; ++i)
        bodies.push_back(new uobject);
    for (u32 i = 0; i < records; ++i)
        seen.push_back(new uobject);
    std::vector<std::unique_ptr<owning_memory>> squad;
    for (u32 i = 0; i < npcs; ++i) {
        squad.push_back(std::make_unique<owning_memory>());
        if (i > 0)
            squad.back()->share_lists(*squad[0]);
        squad.back()->construct(bodies[i].get());
        squad.back()->mask(1u << i);
    }
    owning_memory& first = *squad[0];
    fill(first.visual.own_visibles, seen, now);
    fill(first.visual.own_threats, seen, now);
    fill(first.sounds, seen, now);
    fill(first.sound_threats, seen, now);
    fill(first.hits, seen, now);
    fill(first.hit_threats, seen, now);
    std::vector<std::unique_ptr<owning_memory>> peers;
    for (u32 i = 0; i < npcs; ++i)
        peers.push_back(std::make_unique<owning_memory>());
    u_hvector<serializable_callback, 2> callbacks;
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = thread_time([&] {
            for (std::unique_ptr<owning_memory>& npc : squad)
                npc->update(10, callbacks, 0);
        });
        const double plain = thread_time([&] {
            for (std::unique_ptr<owning_memory>& npc : peers) {
                plain_copy(*npc, first.visual.own_visibles, first.visual.own_threats,
                           &memory_space::memory_object::visual);
                plain_copy(*npc, first.sounds, first.sound_threats, &memory_space::memory_object::sound);
                plain_copy(*npc, first.hits, first.hit_threats, &memory_space::memory_object::hit);
            }
        });
        times.add(ours, plain);
        state.SetIterationTime(ours);
    }
    state.counters["ratio"] = times.ratio();
    state.counters["candidates"] = double(first.enemy.size());
}

} // namespace

BENCHMARK(BM_memory_update)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

BENCHMARK_MAIN();
