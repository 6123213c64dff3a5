// The look managers' frame: 64 NPCs, each with ten interests on its lists
// (a tactical one on the enemy's place, nine random ones about it), run
// their look update over 300 frames of 16 ms (the current interest's
// weight, the eye matrix, the aim, head and eye turning), against a plain
// loop that computes the same ten ramped weights and the same look
// angles, rate-limited, for each NPC. Both run in the same iteration; the
// counter "ratio" is ours over the loop (least times of alternate runs).
// The items counted are NPC frames.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "ai/brain/base_brain_unit.h"
#include "ai/look/ai_look_manager.h"
#include "ai/look/look_angles.h"
#include "ai/tasks/do_nothing_task.h"
#include "bench_level.h"
#include "objects/base/base_npc.h"
#include "objects/spawning/uobject_t.h"
#include "thread_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

constexpr int npc_count = 64;
constexpr int interest_count = 10;
constexpr int frame_count = 300;
constexpr u32 frame_ms = 16;

// Simulated clock: 1000 ticks a second make each tick one millisecond, and only frame() moves it,
// so the engine time does not depend on how fast the machine runs.
struct frame_clock final : timing_host {
    u64 counter() override { return now; }
    u64 frequency() override { return 1000; }

    u64 now = 1;
};

using body_type = uobject_t<base_npc, 0, 25>;

class looking_brain final : public base_brain_unit {
public:
    // The task is a member handed over by address, so it must live as long as the brain's task
    // list uses it.
    void add_tasks() override { tasks.add_task(&idle); }
    class do_nothing_task idle{true};
};

// NPCs stand 3 m apart in rows of eight. NPC 9 is at (3, 0, 3), so its spot 0 is (5, 1.5, 9), and
// each further k moves 0.5 m along x.
_vector spot(int npc, int k)
{
    return {float(npc % 8) * 3 + 2 + float(k) * 0.5f, 1.5f, float(npc / 8) * 3 + 6, 1};
}

class managers {
public:
    managers()
    {
        // The host must be in place before initialize(), and both before engine_time() is read,
        // because the interests below are stamped with that time.
        engine.timing().set_host(&m_clock);
        engine.timing().initialize();
        m_level.frames = 5;
        g_level = &m_level;
        const u32 now = engine.timing().engine_time();
        for (int i = 0; i < npc_count; ++i) {
            gtl::intrusive_ptr<body_type> body(new body_type);
            body->health = 100;
            body->xform.c = {float(i % 8) * 3, 0, float(i / 8) * 3, 1};
            // The brain is held by a plain pointer in m_brains, and the destructor has to destroy
            // and delete it.
            auto* brain = new looking_brain;
            brain->construct(body.get(), nullptr);
            brain->capabilities |= ai_look_manager::look_capability | ai_look_manager::head_capability;
            brain->preconds.set(ai::precond_in_pvs);
            ai_look_manager& look = brain->look;
            for (int k = 0; k < interest_count; ++k) {
                const ai_interest made = create_interest(k == 0 ? 0.6f : 0.3f, 600000, 2.0f, 0, "bench", 0, 0, 1, -1, now);
                (void)look.list(k == 0 ? ai_look_manager::tactical : ai_look_manager::random).add(spot(i, k), made, now);
            }
            // Picks the target by hand and puts both update times at the top of the 32-bit range,
            // far beyond the 4.8 s that 300 frames add.
            look.look_target_index = 0;
            look.light_update_time = look.heavy_update_time = 0xFFFFFFFF;
            m_bodies.push_back(body);
            m_brains.push_back(brain);
        }
    }
    ~managers()
    {
        // Brains go before the bodies they were constructed on. The global level and the timing
        // host point at members of this object, so both are reset before those members die.
        for (looking_brain* brain : m_brains) {
            brain->destroy();
            delete brain;
        }
        m_bodies.clear();
        g_level = nullptr;
        engine.timing().set_host(nullptr);
        engine.timing().initialize();
    }
    // A copy would delete the same brains twice.
    managers(const managers&) = delete;
    managers& operator=(const managers&) = delete;

    // The index is unused: time builds up in the clock from call to call. The clock moves first,
    // then the timing reads it, then the brains update.
    void frame(int)
    {
        m_clock.now += frame_ms;
        engine.timing().update();
        for (looking_brain* brain : m_brains)
            brain->look.update(frame_ms);
    }
    float head_yaw(int i) const { return m_brains[i]->animation.get_head_angles().x; }

private:
    frame_clock m_clock;
    bench::bench_level m_level;
    std::vector<gtl::intrusive_ptr<body_type>> m_bodies;
    std::vector<looking_brain*> m_brains;
};

// The same weights and angles in a plain loop.
class plain_loop {
public:
    plain_loop()
    {
        for (int i = 0; i < npc_count; ++i)
            for (int k = 0; k < interest_count; ++k)
                m_npcs[i].targets[k] = spot(i, k);
    }
    void frame(int index)
    {
        using namespace look_angles;
        // t is the elapsed share of the 600 s lifetime and r the 2 s ramp's share. At index 125, t
        // equals r, so shape is 1 - 0.2 = 0.8 and the weights are 0.48 and 0.24.
        const float t = float(index) * frame_ms / 600000.0f;
        const float r = 2.0f / 600.0f;
        const float s = float(frame_ms) / 1000.0f;
        for (int i = 0; i < npc_count; ++i) {
            npc& each = m_npcs[i];
            float best = 0;
            for (int k = 0; k < interest_count; ++k) {
                const float shape = t < 1 - r ? 1 - std::exp(t * std::log(0.2f) / r) : 1.0f;
                each.weights[k] = std::fmin(shape * (k == 0 ? 0.6f : 0.3f), 1.0f);
                best = std::fmax(best, each.weights[k]);
            }
            const _vector& p = each.targets[0];
            // The eye is taken 1.6 m above the NPC's place, so the offset is (2, -0.1, 6) for
            // every NPC.
            const float dx = p.x - float(i % 8) * 3, dy = p.y - 1.6f, dz = p.z - float(i / 8) * 3;
            const float yaw = yaw_of(dx, dz), pitch = pitch_of(dx, dy, dz);
            // Steps per 16 ms frame are about 0.1 rad for the aim, 0.4 rad times the best weight
            // for the head and 0.2 rad for the eyes. The eyes come last because they cover what
            // the head's new yaw leaves over.
            each.aim_yaw = approach(each.aim_yaw, std::fmin(yaw, 0.7f), s * two_pi);
            each.head_yaw = approach(each.head_yaw, std::fmin(yaw, 1.2f), s * 4 * two_pi * best);
            each.head_pitch = approach(each.head_pitch, pitch, s * 4 * two_pi * best);
            each.eye_yaw = approach(each.eye_yaw, std::fmin(yaw - each.head_yaw, 0.43f), s * 2 * two_pi);
        }
    }
    float head_yaw(int i) const { return m_npcs[i].head_yaw; }

private:
    struct npc {
        _vector targets[interest_count];
        float weights[interest_count] = {};
        float aim_yaw = 0, head_yaw = 0, head_pitch = 0, eye_yaw = 0;
    };
    // Angles persist between frames, so each frame continues the turn from the last.
    npc m_npcs[npc_count];
};

void look_update_64_npcs(benchmark::State& state)
{
    managers ours;
    plain_loop theirs;
    bench::paired_times times;
    int frame = 0;
    for (auto _ : state)
        bench::paired_frames(times, ours, theirs, frame, frame_count);
    state.counters["ratio"] = times.ratio();
    state.SetItemsProcessed(state.iterations() * npc_count * frame_count);
    // Guards against timing managers that do no work: NPC 1's head must have left zero yaw by the
    // end, or the run is reported as an error.
    if (std::fabs(ours.head_yaw(1)) < 1e-4f)
        state.SkipWithError("the look managers turned no head");
}
BENCHMARK(look_update_64_npcs)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
