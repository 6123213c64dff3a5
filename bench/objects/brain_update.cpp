// The brains' frame: 64 simple NPCs' on_frame over 300 frames of 16 ms,
// their heavy updates included (100 to 499 ms apart, each a selection of
// the do-nothing task and its update), against a plain loop that keeps
// the same 64 due times on the same generator and, when one is due, asks
// the same three tasks' can_be_active in order and runs the first one's
// update. Both run in the same iteration; the counter "ratio" is ours over
// the loop (least times of alternate runs). The items counted are NPC
// frames.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ai/tasks/do_nothing_task.h"
#include "ai/tasks/patrol_path_task.h"
#include "ai/tasks/scripted_task.h"
#include "bench_level.h"
#include "game/npc/simple.h"
#include "game/npc/simple_brain_unit.h"
#include "objects/spawning/uobject_t.h"
#include "thread_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

constexpr int npc_count = 64;
constexpr int frame_count = 300;
constexpr u32 frame_ms = 16;

struct frame_clock final : timing_host {
    u64 counter() override { return now; }
    u64 frequency() override { return 1000; }

    u64 now = 1;
};

using simple_body = uobject_t<simple, 0, 25>;

// The real bodies and brains in a running level.
class brains {
public:
    brains()
    {
        engine.timing().set_host(&m_clock);
        engine.timing().initialize();
        m_level.frames = 5;
        g_level = &m_level;
        for (int i = 0; i < npc_count; ++i) {
            gtl::intrusive_ptr<simple_body> body(new simple_body);
            body->health = 100;
            body->_construct();
            m_bodies.push_back(body);
            m_brains.push_back(body->brain_link());
        }
    }
    ~brains()
    {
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
        m_clock.now += frame_ms;
        engine.timing().update();
        for (ibrain_unit* brain : m_brains)
            brain->on_frame(frame_ms);
    }

private:
    frame_clock m_clock;
    bench::bench_level m_level;
    std::vector<gtl::intrusive_ptr<simple_body>> m_bodies;
    std::vector<ibrain_unit*> m_brains;
};

// The same schedule and the same tasks, in a plain loop.
class plain_loop {
public:
    void frame(int index)
    {
        const u32 now = u32(index + 1) * frame_ms;
        for (npc& each : m_npcs) {
            if (each.due > now)
                continue;
            const u32 step = now - each.last;
            each.last = now;
            each.due = now + 100 + draw() % 400;
            base_task* const list[3] = {&each.scripted, &each.patrol, &each.idle};
            for (base_task* task : list)
                if (task->can_be_active(0, 0)) {
                    each.current = task;
                    break;
                }
            if (each.current)
                each.current->update(step);
        }
    }
    base_task* current(int index) const { return m_npcs[index].current; }

private:
    struct npc {
        scripted_task scripted;
        patrol_path_task patrol;
        do_nothing_task idle{true};
        base_task* current = nullptr;
        u32 due = 0;
        u32 last = 0;
    };
    u32 draw()
    {
        m_random = m_random * 214013u + 2531011u;
        return (m_random >> 16) & 0x7FFFu;
    }

    npc m_npcs[npc_count];
    u32 m_random = 1;
};

void simple_brains_frame(benchmark::State& state)
{
    brains ours;
    plain_loop theirs;
    bench::paired_times times;
    int frame = 0;
    for (auto _ : state)
        bench::paired_frames(times, ours, theirs, frame, frame_count);
    state.counters["ratio"] = times.ratio();
    state.SetItemsProcessed(state.iterations() * npc_count * frame_count);
    if (!theirs.current(0))
        state.SkipWithError("the plain loop chose no task");
}
BENCHMARK(simple_brains_frame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
