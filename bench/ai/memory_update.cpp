// The memory update of one squad against a plain loop copying the same
// records into the same candidate lists, in the same run: 32 NPCs share
// full lists (32 seen objects, 32 threats, and as many heard and felt),
// and each NPC's memory_manager::update walks them (under their locks,
// through its staging copy), offers every valid record to its enemy,
// threat and object memories, prunes and chooses; the peer copies each
// record into the same three lists with add and nothing more. Each
// iteration times both in the thread's processor time; the counter "ratio"
// is ours over the peer's least times (aim: 2).
//
// The enemy and threat choice of 32 NPCs with 8 candidates each (8 seen
// hostile bodies, 8 heard point threats) against a plain loop taking the
// minimum of the same evaluations: ours refreshes each candidate from the
// senses, tests its usefulness, evaluates and applies the inertia and the
// threat state; counter "ratio" (aim: 2).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ai/memory/memory_manager.h"
#include "ai/memory/memory_managers.h"
#include "objects/base/uobject.h"
#include "support/ai/owning_memory.h"
#include "thread_clock.h"

namespace {

using bench::thread_time;
using memory_test::owning_memory;

// npcs cannot pass 32 while each NPC takes its own bit through 1u << i: NPC 31 already holds the
// top bit, and a shift by 32 is undefined.
constexpr u32 npcs = 32, records = 32;

// Writes the records in place and shares the same objects between lists, so two lists filled from
// one vector name the same bodies in the same order. The vector must hold at least `records`
// entries, as it is indexed without a check.
template <class T>
void fill(memory_space::objects<T>& list, const std::vector<gtl::intrusive_ptr<uobject>>& objects, u32 now)
{
    for (u32 i = 0; i < records; ++i) {
        T& r = list.records[i];
        r.object = objects[i].get();
        r.real_pos = r.feel_pos = {float(i), 0, 0};
        r.first_time = r.level_time = now;
        // The stamp is read once before the timed loop and the records are not written again, so
        // this margin has to outlast the whole run.
        r.valid_time = now + 100000;
        // All bits set, so whichever single bit an NPC was given by mask(), the record carries it.
        r.squad_mask = r.owner_mask = 0xFFFFFFFF;
        r.life_state = 1;
    }
    list.count = records;
}

// Offers one sense's two lists to one NPC: the objects go to the enemy memory and again to the
// object memory, the threats to the threat memory. With 32 records a list that is 96 adds a call;
// three senses make 288 for an NPC and 9216 for 32 NPCs in each iteration. The flag is a member
// pointer, so the same body serves sight, sound and hits.
template <class T>
void plain_copy(owning_memory& npc, const memory_space::objects<T>& objects, const memory_space::objects<T>& threats,
                bool memory_space::memory_object::*flag)
{
    for (const T& r : objects) {
        memory_space::memory_info info;
        // Assigns through a base reference, so only the memory_object part of the record is
        // copied; fields that the sense's own record type adds are left behind.
        static_cast<memory_space::memory_object&>(info) = r;
        // Must follow the copy: the flag lives in the memory_object part, which the assignment
        // above overwrites.
        info.*flag = true;
        (void)npc.enemy.add(r.object, info, r.valid_time);
    }
    // Threats are keyed by the record itself rather than by its object, unlike the other two
    // loops.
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
    // Declared ahead of the squad and the peers, and so destroyed after them: the bodies and seen
    // objects outlive the memories that were given their raw pointers.
    std::vector<gtl::intrusive_ptr<uobject>> bodies, seen;
    for (u32 i = 0; i < npcs; ++i)
        bodies.push_back(new uobject);
    for (u32 i = 0; i < records; ++i)
        seen.push_back(new uobject);
    std::vector<std::unique_ptr<owning_memory>> squad;
    for (u32 i = 0; i < npcs; ++i) {
        squad.push_back(std::make_unique<owning_memory>());
        // The first NPC owns the lists; each later one is joined to them before it is constructed
        // and masked.
        if (i > 0)
            squad.back()->share_lists(*squad[0]);
        squad.back()->construct(bodies[i].get());
        squad.back()->mask(1u << i);
    }
    owning_memory& first = *squad[0];
    // Filling through the first NPC is enough, because the others share its lists.
    fill(first.visual.own_visibles, seen, now);
    fill(first.visual.own_threats, seen, now);
    fill(first.sounds, seen, now);
    fill(first.sound_threats, seen, now);
    fill(first.hits, seen, now);
    fill(first.hit_threats, seen, now);
    // The peers are neither constructed, masked nor joined to the shared lists; they serve just as
    // targets for add. They live across iterations, so from the second one on the same keys are
    // offered again.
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
        // Only our side is reported as the iteration's time; the peer's shows up solely through
        // the ratio.
        state.SetIterationTime(ours);
    }
    state.counters["ratio"] = times.ratio();
    state.counters["candidates"] = double(first.enemy.size());
}

// ---- the enemy and threat choice --------------------------------------------------

constexpr u32 choice_candidates = 8;

// Every object regards every other as its enemy.
class hostile : public uobject {
public:
    // The argument is ignored, so the object itself or null gets the same answer.
    bool is_enemy(const uobject*) const override { return true; }
};

// Gives fixed answers, reports no current enemy and ignores change notices. It keeps no state of
// its own, so one instance can serve all the NPCs.
class still_brain final : public memory_brain {
public:
    gtl::weak_ptr<uobject> current_enemy() const override { return {}; }
    bool graph_valid() const override { return true; }
    bool on_ai_map() const override { return true; }
    bool can_turn_body() const override { return true; }
    float max_heading() const override { return 4; }
    float max_pitch() const override { return 4; }
    bool free_state_allowed() const override { return true; }
    bool ground_valid(const ground::pos&) const override { return true; }
    bool not_on_map(const uobject&) const override { return false; }
    bool region_reachable(u16) override { return true; }
    bool melee() const override { return false; }
    void on_enemy_changed(const uobject*, const uobject*) override {}
    void on_threat_changed(const memory_space::object_data*, const memory_space::object_data*) override {}
};

using choosing_memory = memory_test::owning_memory_of<base_enemy_memory_manager, base_threat_memory_manager>;

// Fills both lists of the first NPC with candidates at differing distances. Seen foes run from (5,
// 0, 10) to (12, 0, 10), about 11.2 to 15.6 from the origin; heard points run from (0, 0, -10) to
// (21, 0, -10), about 10 to 23.3.
void fill_choice(choosing_memory& first, const std::vector<gtl::intrusive_ptr<uobject>>& foes, u32 now)
{
    for (u32 i = 0; i < choice_candidates; ++i) {
        memory_space::visible_object& seen = first.visual.own_visibles.records[i];
        seen.object = foes[i].get();
        seen.feel_pos = seen.real_pos = {float(i) + 5, 0, 10};
        seen.first_time = seen.level_time = now;
        seen.valid_time = now + 100000;
        seen.squad_mask = seen.owner_mask = seen.los_mask = seen.visible_mask = 0xFFFFFFFF;
        seen.life_state = 1;
        // No object is set on the heard records, so only their positions tell them apart as
        // threats.
        memory_space::sound_object& heard = first.sound_threats.records[i];
        heard.feel_pos = heard.real_pos = {float(i) * 3, 0, -10};
        heard.first_time = heard.level_time = now;
        heard.valid_time = now + 100000;
        heard.squad_mask = heard.owner_mask = heard.disturb_mask = 0xFFFFFFFF;
        heard.type = 2;
    }
    first.visual.own_visibles.count = first.sound_threats.count = choice_candidates;
}

// Runs once per NPC before the timed loop, so the cost of add stays out of both measurements.
void offer_choice(choosing_memory& npc, const choosing_memory& first)
{
    for (const memory_space::visible_object& r : first.visual.own_visibles) {
        memory_space::memory_info info;
        static_cast<memory_space::memory_object&>(info) = r;
        info.visual = true;
        (void)npc.enemy.add(r.object, info, r.valid_time);
    }
    for (const memory_space::sound_object& r : first.sound_threats) {
        memory_space::memory_info info;
        static_cast<memory_space::memory_object&>(info) = r;
        info.sound = true;
        (void)npc.threat.add(r, info, r.valid_time);
    }
}

template <class List>
float least_evaluation(const List& list)
{
    // The largest finite float, which is also the result for an empty list.
    float best = 3.4028235e38f;
    for (u32 i = 0; i < list.size(); ++i) {
        const float v = list.evaluate(list.at(i).key, list.at(i).info);
        // A NaN evaluation fails the comparison and leaves the best value as it was.
        best = v < best ? v : best;
    }
    return best;
}

void BM_enemy_threat_choice(benchmark::State& state)
{
    const u32 now = memory_now();
    // Must outlive the squad, whose memories hold plain pointers to it; being declared first, it
    // is destroyed last.
    still_brain brain;
    std::vector<gtl::intrusive_ptr<uobject>> bodies, foes;
    for (u32 i = 0; i < npcs; ++i)
        bodies.push_back(new hostile);
    for (u32 i = 0; i < choice_candidates; ++i)
        foes.push_back(new hostile);
    std::vector<std::unique_ptr<choosing_memory>> squad;
    for (u32 i = 0; i < npcs; ++i) {
        squad.push_back(std::make_unique<choosing_memory>());
        if (i > 0)
            squad.back()->share_lists(*squad[0]);
        // Both memories get their brain before construct and before the first update.
        squad.back()->enemy.brain = &brain;
        squad.back()->threat.brain = &brain;
        squad.back()->construct(bodies[i].get());
        squad.back()->mask(1u << i);
    }
    fill_choice(*squad[0], foes, now);
    for (std::unique_ptr<choosing_memory>& npc : squad)
        offer_choice(*npc, *squad[0]);
    bench::paired_times times;
    float sink = 0;
    for (auto _ : state) {
        const double ours = thread_time([&] {
            for (std::unique_ptr<choosing_memory>& npc : squad) {
                npc->enemy.update(10);
                npc->threat.update(10);
            }
        });
        // Evaluates the very lists our side has just updated in this iteration, so both sides work
        // on the same candidates, and it changes none of them.
        const double plain = thread_time([&] {
            for (std::unique_ptr<choosing_memory>& npc : squad)
                sink += least_evaluation(npc->enemy) + least_evaluation(npc->threat);
        });
        times.add(ours, plain);
        state.SetIterationTime(ours);
    }
    // Uses the sum, without which the compiler could drop the peer's loop as dead code.
    benchmark::DoNotOptimize(sink);
    state.counters["ratio"] = times.ratio();
    // Read after the last iteration, these show how many candidates were still held, and so
    // whether the choice had anything to work on.
    state.counters["enemies"] = double(squad[0]->enemy.size());
    state.counters["threats"] = double(squad[0]->threat.size());
}

} // namespace

// UseManualTime makes the library take the values from SetIterationTime; the fixed 200 iterations
// replace its own search for a count, so the least times come from 200 pairs.
BENCHMARK(BM_enemy_threat_choice)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_memory_update)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

BENCHMARK_MAIN();
