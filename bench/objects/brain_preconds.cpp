// The brains' memory stage. memory_stage: 64 brains' update_mem (the
// stage of the memory job) on views that each took once at a safe point,
// with the player remembered out of sight (the records age, the enemy
// rules run, no line is cast), against a plain loop that computes the same
// bits from the same 64 memory records and positions (the memory list
// cleared; the sight bits from the record's sight flags; the player's sight
// and loss; the enemy's distance, off-map and hidden bits; the attack
// rules' facing dot, closeness and line of fire), in the same iteration;
// the counter "ratio" is ours over the loop (least times of alternate
// runs). memory_jobs: the memory jobs of the 64 brains, views taken at the
// safe point, run on the task pool, against the same jobs run inline on the
// flushing thread (perception_world::serial), both in wall time (the pool's
// workers share the work out); the counter "ratio" is the pool's over the
// inline time.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ai/brain/base_brain_unit.h"
#include "ai/memory/perception_world.h"
#include "ai/tasks/do_nothing_task.h"
#include "bench_level.h"
#include "core/threading/taskpool.h"
#include "objects/base/base_npc.h"
#include "objects/spawning/uobject_t.h"
#include "thread_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

constexpr int brain_count = 64;
constexpr u32 step_ms = 200;

struct frame_clock final : timing_host {
    u64 counter() override { return now; }
    u64 frequency() override { return 1000; }

    u64 now = 1;
};

class npc_body : public base_npc {};
using body_type = uobject_t<npc_body, 0, 25>;

class bench_brain final : public base_brain_unit {
public:
    void add_tasks() override { tasks.add_task(&idle); }
    class do_nothing_task idle{true};
};

gtl::intrusive_ptr<body_type> make_body(u32 friend_type, float x, float z)
{
    gtl::intrusive_ptr<body_type> body(new body_type);
    body->health = 100;
    body->friend_type = friend_type;
    body->xform.c = {x, 0, z, 1};
    return body;
}

// 64 brains in a row facing +z, each of which saw the player ahead once
// and then lost it behind: every view holds the player out of sight.
class brains {
public:
    brains()
    {
        engine.timing().set_host(&m_clock);
        engine.timing().initialize();
        m_level.frames = 5;
        g_level = &m_level;
        m_level.player_object = m_player.get();
        for (int i = 0; i < brain_count; ++i) {
            m_bodies.push_back(make_body(2, float(i) * 0.5f, 0));
            m_brains.push_back(std::make_unique<bench_brain>());
            m_brains.back()->construct(m_bodies.back().get(), nullptr);
        }
        m_player->xform.c = {16, 0, 20, 1};
        jobs_on_pool();
        m_player->xform.c = {16, 0, -60, 1};
        jobs_on_pool();
    }
    ~brains()
    {
        for (auto& brain : m_brains)
            brain->destroy();
        m_brains.clear();
        m_bodies.clear();
        g_level = nullptr;
        engine.timing().set_host(nullptr);
        engine.timing().initialize();
    }
    brains(const brains&) = delete;
    brains& operator=(const brains&) = delete;

    void frame(int)
    {
        for (auto& brain : m_brains)
            brain->update_mem(step_ms);
    }
    void jobs_on_pool()
    {
        for (auto& brain : m_brains) {
            brain->mem_update_step = step_ms;
            brain->commit_update_mem();
        }
        perception_world::instance().flush();
        for (auto& brain : m_brains)
            while (brain->memory_job_in_flight())
                engine.pool().help();
    }
    const bench_brain& brain(int i) const { return *m_brains[i]; }

private:
    frame_clock m_clock;
    bench::bench_level m_level;
    gtl::intrusive_ptr<body_type> m_player = make_body(1, 0, 0);
    std::vector<gtl::intrusive_ptr<body_type>> m_bodies;
    std::vector<std::unique_ptr<bench_brain>> m_brains;
};

// The same bits from the same records, in a plain loop.
class plain_loop {
public:
    explicit plain_loop(const brains& from)
    {
        for (int i = 0; i < brain_count; ++i) {
            const bench_brain& brain = from.brain(i);
            const perception_view& view = brain.view();
            m_rows[i].record = brain.memory.memory_object(view.at(view.player)->identity);
            m_rows[i].self = view.self.center;
            m_rows[i].own = view.self.position;
            m_rows[i].foe = view.at(view.player)->position;
            m_rows[i].foe_center = view.at(view.player)->center;
        }
        for (const ai::precond* bit = ai::memory_preconds; *bit != ai::precond_invalid; ++bit)
            m_mask.set(*bit);
    }
    void frame(int)
    {
        for (row& r : m_rows) {
            const ai::preconds before = r.bits;
            for (u32 w = 0; w < ai::preconds::word_count; ++w)
                r.bits.words[w] &= ~m_mask.words[w];
            if (!r.record.remembered())
                continue;
            if (r.seen)
                r.bits.set(ai::precond_see_player);
            if (before.test(ai::precond_see_player) && !r.bits.test(ai::precond_see_player))
                r.bits.set(ai::precond_lost_player);
            if (r.seen) {
                r.bits.set(ai::precond_see_enemy);
                r.bits.set(ai::precond_see_enemy_strict);
                r.bits.set(ai::precond_have_enemy_los);
            }
            const _vec3<float>& p = r.record.real_pos;
            const float dx = p.x - r.self.x, dy = p.y - r.self.y, dz = p.z - r.self.z;
            const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
            r.bits.reset(ai::precond_enemy_too_far);
            r.bits.reset(ai::precond_enemy_too_close);
            if (dist >= 300)
                r.bits.set(ai::precond_enemy_too_far);
            if (dist <= 1.5f)
                r.bits.set(ai::precond_enemy_too_close);
            r.bits.set(ai::precond_enemy_not_on_map);
            const float hx = p.x - r.foe.x, hz = p.z - r.foe.z;
            const float ox = p.x - r.own.x, oz = p.z - r.own.z;
            if (hx * hx + hz * hz > 2 && ox * ox + oz * oz < 2)
                r.bits.set(ai::precond_enemy_hidden);
            // The attack rules: the facing dot, the closeness, the line.
            const float ax = p.x - r.own.x, ay = p.y - r.own.y, az = p.z - r.own.z;
            const float al = std::sqrt(ax * ax + ay * ay + az * az);
            r.dot = al > 0 ? az / al : 0;
            const float cx = r.foe.x - r.own.x, cy = r.foe.y - r.own.y, cz = r.foe.z - r.own.z;
            const float cl = std::sqrt(cx * cx + cy * cy + cz * cz);
            if (cl >= 0.001f && cl < 1 && cz / cl > 0)
                r.bits.set(ai::precond_enemy_is_really_close);
            if (r.bits.test(ai::precond_enemy_is_really_close) || r.bits.test(ai::precond_see_enemy))
                r.bits.set(ai::precond_weapon_has_los);
        }
    }
    u32 count() const { return m_rows[0].bits.count(); }

private:
    struct row {
        memory_space::memory_info record;
        _vec3<float> self, own, foe, foe_center;
        bool seen = false;
        float dot = 0;
        ai::preconds bits;
    };
    row m_rows[brain_count];
    ai::preconds m_mask;
};

void memory_stage(benchmark::State& state)
{
    brains ours;
    plain_loop theirs(ours);
    bench::paired_times times;
    int frame = 0;
    for (auto _ : state)
        bench::paired_frames(times, ours, theirs, frame, 100);
    state.counters["ratio"] = times.ratio();
    state.SetItemsProcessed(state.iterations() * brain_count * 100);
    if (ours.brain(0).enemy.get() == nullptr || theirs.count() == 0)
        state.SkipWithError("no enemy remembered");
}
BENCHMARK(memory_stage)->Unit(benchmark::kMillisecond);

// The 64 memory jobs on the pool or inline.
class job_runs {
public:
    job_runs(brains& all, bool inline_run) : m_all(all), m_inline(inline_run) {}
    void frame(int)
    {
        perception_world::instance().serial = m_inline;
        m_all.jobs_on_pool();
        perception_world::instance().serial = false;
    }

private:
    brains& m_all;
    bool m_inline;
};

void memory_jobs(benchmark::State& state)
{
    brains ours;
    job_runs pool(ours, false), inline_run(ours, true);
    bench::paired_times times;
    int frame = 0;
    for (auto _ : state)
        bench::paired_frames(times, pool, inline_run, frame, 20);
    state.counters["ratio"] = times.ratio();
    state.SetItemsProcessed(state.iterations() * brain_count * 20);
}
BENCHMARK(memory_jobs)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
