// Hit pipeline: 10,000 hits on a gameplay entity queued by ph_hit from four
// task-pool workers (2,500 each) and delivered by the registry's physics
// pass, against the same number of direct virtual hit calls on the game
// thread. Both run the entity's whole hit pipeline (listeners, scaling,
// health); items are hits, so the time per item is the time per hit. Each
// iteration of queued_and_delivered also makes the direct calls on a second
// entity: "ratio" is the least wall time of the queued hits over the least
// of the direct ones. monster_vulnerable_hits: a monster's hit rules
// against the plain NPC body's; human_npc_hits: a living human NPC's hit
// rules against the gameplay entity's (below).

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "core/threading/mutex.h"
#include "core/threading/taskpool.h"
#include "thread_clock.h"
#include "objects/entities/entities_server.h"
#include "objects/kinds/centity.h"
#include "bench_level.h"
#include "animation/motion/motion.h"
#include "animation/skeleton/skeleton.h"
#include "bench_skeleton.h"
#include "game/monsters/plain_monsters.h"
#include "game/npc/human/net_human.h"
#include "game/npc/simple_brain_unit.h"
#include "objects/base/human.h"
#include "objects/spawning/uobject_t.h"
#include "uRender/models/model.h"

using threading::taskpool;

namespace {

constexpr u32 hit_count = 10000;
constexpr u32 senders = 4;
// Counted hits that never empty the health: 10,000 x 0.05 = 500.
constexpr float start_health = 999.0f;

hit_info bullet()
{
    hit_info h;
    h.power = 0.05f;
    h.type = hit_info::type_bullet;
    return h;
}

// Queues its share of the hits, then signals when the last sender is done.
struct sender {
    void send()
    {
        const hit_info h = bullet();
        for (u32 i = 0; i < hit_count / senders; ++i)
            target->ph_hit(h);
        if (left->fetch_sub(1, std::memory_order_acq_rel) == 1)
            done->signal();
    }
    centity* target = nullptr;
    std::atomic<u32>* left = nullptr;
    threading::semaphore* done = nullptr;
};

void direct_hits(centity& target)
{
    uobject* object = &target;
    target.health = start_health;
    for (u32 i = 0; i < hit_count; ++i) {
        hit_info h = bullet();
        object->hit(h);
    }
}

void queued_and_delivered(benchmark::State& state)
{
    entities_server registry;
    g_entities = &registry;
    gtl::intrusive_ptr<centity> target(new centity);
    (void)registry.e_register(target.get(), 300);
    taskpool pool;
    // Four processors more than the workers wanted: four workers.
    pool.spawnworkers(senders + 4);
    std::atomic<u32> left{0};
    threading::semaphore done;
    sender jobs[senders];
    for (sender& job : jobs)
        job = sender{target.get(), &left, &done};
    gtl::intrusive_ptr<centity> direct_target(new centity);
    bench::paired_times times;
    for (auto _ : state) {
        const double queued = bench::wall_time([&] {
            target->health = start_health;
            left.store(senders, std::memory_order_relaxed);
            for (sender& job : jobs)
                pool.add(fastdelegate::MakeDelegate<&sender::send>(&job));
            pool.wait_signal(done);
            registry.perform_deff_actions_physics(1);
        });
        state.PauseTiming();
        times.add(queued, bench::wall_time([&] { direct_hits(*direct_target); }));
        state.ResumeTiming();
    }
    state.counters["ratio"] = times.ratio();
    benchmark::DoNotOptimize(target->health);
    benchmark::DoNotOptimize(direct_target->health);
    state.SetItemsProcessed(s64(state.iterations()) * hit_count);
    pool.exitworkers();
    while (pool.execute_nrm()) {
    }
    registry.e_destroy();
    g_entities = nullptr;
}
BENCHMARK(queued_and_delivered)->UseRealTime();

void direct_virtual_calls(benchmark::State& state)
{
    gtl::intrusive_ptr<centity> target(new centity);
    for (auto _ : state)
        direct_hits(*target);
    benchmark::DoNotOptimize(target->health);
    state.SetItemsProcessed(s64(state.iterations()) * hit_count);
}
BENCHMARK(direct_virtual_calls);

// ---- the monster's vulnerable bones ----
// A dark monster with five vulnerable motions and bones (the request and
// the bone hit the fifth of each, so every hit walks both lists) takes the
// player's bullets on the demo skeleton; its peer is the plain NPC body on
// the same skeleton taking the same bullets. "ratio" is the monster's
// least time over the body's.

class bench_bones final : public uskeleton::skeleton {};

class skeletal_model final : public urender::model {
public:
    explicit skeletal_model(const gtl::intrusive_ptr<uskeleton::model_value>& value)
        : m_bones(std::make_unique<bench_bones>())
    {
        m_bones->model = value;
    }
    const str_shared& name() const override { return m_name; }
    uskeleton::skeleton* control() override { return m_bones.get(); }

private:
    str_shared m_name{"bench_monster"};
    std::unique_ptr<bench_bones> m_bones;
};

class plain_body final : public base_npc {};

gtl::intrusive_ptr<uskeleton::model_value> demo_bones()
{
    gtl::intrusive_ptr<uskeleton::model_value> value(new uskeleton::model_value);
    value->skeleton = bench::skeleton_of(vfx::demo_body_skeleton(), vfx::demo_body_bones);
    return value;
}

constexpr const char* monster_motions[5] = {"attack_0", "attack_1", "attack_2", "walk_attack", "idle"};
constexpr const char* monster_bones[5] = {"r_foot", "l_foot", "spine", "pelvis", "head"};
constexpr u16 head_bone = 2;

void body_hits(uobject& target, const gtl::weak_ptr<uobject>& player)
{
    static_cast<centity&>(target).health = start_health;
    for (u32 i = 0; i < hit_count; ++i) {
        hit_info h = bullet();
        h.initiator = player;
        h.bone = head_bone;
        target.hit(h);
    }
}

void monster_vulnerable_hits(benchmark::State& state)
{
    const gtl::intrusive_ptr<uskeleton::model_value> bones = demo_bones();
    if (!bones->skeleton) {
        state.SkipWithError("the demo skeleton does not load");
        return;
    }
    bench::bench_level level;
    g_level = &level;
    gtl::intrusive_ptr<centity> player(new centity);
    level.controlled = player.get();
    monster::static_params record;
    for (u32 i = 0; i < 5; ++i) {
        (void)record.vulnerable_motions.push_back(str_shared(monster_motions[i]));
        (void)record.vulnerable_bones.push_back(str_shared(monster_bones[i]));
    }
    record.vulnerability_factor = 1.0001f;
    gtl::intrusive_ptr<uobject_t<dark, 0, 25>> beast(new uobject_t<dark, 0, 25>);
    gtl::intrusive_ptr<plain_body> body(new plain_body);
    beast->params = &record;
    for (base_npc* npc : {static_cast<base_npc*>(beast.get()), static_cast<base_npc*>(body.get())}) {
        npc->model = new skeletal_model(bones);
        npc->brain(std::make_unique<simple_brain_unit>());
        (void)npc->request(str_shared("idle"), false);
    }
    const gtl::weak_ptr<uobject> shooter(player.get());
    bench::paired_times times;
    for (auto _ : state)
        times.add(bench::thread_time([&] { body_hits(*beast, shooter); }),
                  bench::thread_time([&] { body_hits(*body, shooter); }));
    state.counters["ratio"] = times.ratio();
    benchmark::DoNotOptimize(beast->health);
    state.SetItemsProcessed(s64(state.iterations()) * hit_count);
    for (base_npc* npc : {static_cast<base_npc*>(beast.get()), static_cast<base_npc*>(body.get())})
        npc->brain(nullptr);
    g_level = nullptr;
}
BENCHMARK(monster_vulnerable_hits);

// ---- the human NPC's hit rules ----
// A living human NPC with its brain takes 1,000 of the player's bullets
// through base_npc::hit (which rules count, the direction class, the hit
// gesture), none deadly; its peer is the gameplay entity taking the same
// bullets in the same run. "ratio" is the human's least time over the
// entity's.
constexpr u32 npc_hit_count = 1000;

class bench_human : public net_human {};

void npc_hits(uobject& target, const gtl::weak_ptr<uobject>& player)
{
    static_cast<centity&>(target).health = start_health;
    for (u32 i = 0; i < npc_hit_count; ++i) {
        hit_info h = bullet();
        h.initiator = player;
        h.direction = 0x4000;
        target.hit(h);
    }
}

void human_npc_hits(benchmark::State& state)
{
    bench::bench_level level;
    g_level = &level;
    gtl::intrusive_ptr<centity> player(new centity);
    level.controlled = player.get();
    gtl::intrusive_ptr<uobject_t<bench_human, 0, 25>> soldier(new uobject_t<bench_human, 0, 25>);
    (void)soldier->_construct();
    gtl::intrusive_ptr<centity> entity(new centity);
    const gtl::weak_ptr<uobject> shooter(player.get());
    bench::paired_times times;
    for (auto _ : state)
        times.add(bench::thread_time([&] { npc_hits(*soldier, shooter); }),
                  bench::thread_time([&] { npc_hits(*entity, shooter); }));
    state.counters["ratio"] = times.ratio();
    benchmark::DoNotOptimize(soldier->health);
    state.SetItemsProcessed(s64(state.iterations()) * npc_hit_count);
    soldier->brain(nullptr);
    g_level = nullptr;
}
BENCHMARK(human_npc_hits);

} // namespace

BENCHMARK_MAIN();
