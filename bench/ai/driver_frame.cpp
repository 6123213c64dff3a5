// The locomotion driver's frame step for 64 NPCs: ai_animation::update of
// 16 ms, 32 standing (no goal: the animation-driven frame, which stops the
// motor and clears the smoothed speed) and 32 turning toward a target that
// moves on by 0.3 rad each frame (the base motor's update_yaw: the two yaw
// wraps, the wrapped difference limited by the turning speed, the body's
// rotation rows written). The peer is a plain loop over the same 64 bodies
// doing the same wraps, the same clamp and the same row writes and
// clearing the same three numbers. Both run in the same iteration; the
// counter "ratio" is ours over the loop (least times of alternate runs).
// The bodies have no skeleton, so neither side writes a graph parameter.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/motors/ai_motor.h"
#include "bench_level.h"
#include "objects/base/base_npc.h"
#include "objects/spawning/uobject_t.h"
#include "thread_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

constexpr int npc_count = 64;
constexpr u32 frame_ms = 16;
constexpr float turn_rate = 1.5707964f;
constexpr float pi = 3.14159265f, two_pi = 6.2831853f;

using body_type = uobject_t<base_npc, 0, 25>;

struct frame_clock final : timing_host {
    u64 counter() override { return now; }
    u64 frequency() override { return 1000; }
    u64 now = 1;
};

// The plain loop's body: its rotation rows, smoothed speed and target.
struct plain_body {
    _vector right = {1, 0, 0, 0}, up = {0, 1, 0, 0}, forward = {0, 0, 1, 0};
    float avg = 0, total = 0;
    u32 time = 0;
    float target = 0;
    bool turning = false;
};

float plain_quantized(float yaw)
{
    float w = float(u16(s32(yaw * 10430.378f))) * 9.58738e-5f;
    return w >= pi ? w - two_pi : w;
}

float plain_fraction(float yaw)
{
    float t = yaw / two_pi;
    t -= float(s64(t));
    if (t < 0)
        t += 1;
    const float w = t * two_pi;
    return w >= pi ? w - two_pi : w;
}

float plain_difference(float a, float b)
{
    float d = a - b;
    if (d - pi > 0)
        d -= two_pi;
    if (pi + d <= 0)
        d += two_pi;
    return d;
}

void plain_turn(plain_body& b, float dt)
{
    const float cur = plain_fraction(std::atan2(b.forward.x, b.forward.z));
    float next = b.target;
    if (b.target != cur) {
        const float limit = turn_rate * dt;
        float turn = plain_difference(b.target, cur);
        turn = turn > limit ? limit : (turn < -limit ? -limit : turn);
        next = plain_quantized(cur + turn);
    }
    if (next == cur)
        return;
    const float s = std::sin(next), c = std::cos(next);
    b.right = {c, 0, -s, 0};
    b.up = {0, 1, 0, 0};
    b.forward = {s, 0, c, 0};
}

class drivers {
public:
    drivers()
    {
        engine.timing().set_host(&m_clock);
        engine.timing().initialize();
        m_level.frames = 5;
        g_level = &m_level;
        for (int i = 0; i < npc_count; ++i) {
            gtl::intrusive_ptr<body_type> body(new body_type);
            body->health = 100;
            auto brain = std::make_unique<base_brain_unit>();
            brain->construct(body.get(), nullptr);
            brain->animation.yaw_speed = turn_rate;
            m_bodies.push_back(body);
            m_brains.push_back(std::move(brain));
            m_plain.push_back({});
            m_plain.back().turning = i % 2 == 1;
        }
    }
    ~drivers()
    {
        for (auto& brain : m_brains)
            brain->destroy();
        m_brains.clear();
        m_bodies.clear();
        g_level = nullptr;
        engine.timing().set_host(nullptr);
        engine.timing().initialize();
    }
    drivers(const drivers&) = delete;
    drivers& operator=(const drivers&) = delete;

    void advance()
    {
        m_clock.now += frame_ms;
        engine.timing().update();
        m_target = plain_fraction(m_target + 0.3f);
    }
    void ours()
    {
        for (int i = 0; i < npc_count; ++i) {
            ai_animation& driver = m_brains[size_t(i)]->animation;
            if (i % 2 == 1) {
                driver.set_target_yaw(m_target, "bench");
                driver.updated_yaw = true;
            }
            driver.update(frame_ms);
        }
    }
    void plain()
    {
        for (plain_body& b : m_plain) {
            b.avg = 0;
            b.total = 0;
            b.time = 0;
            if (b.turning) {
                b.target = m_target;
                plain_turn(b, float(frame_ms) / 1000.0f);
            }
        }
    }
    float checksum() const
    {
        float sum = 0;
        for (const auto& body : m_bodies)
            sum += body->xform.k.x;
        for (const plain_body& b : m_plain)
            sum += b.forward.x;
        return sum;
    }

private:
    frame_clock m_clock;
    bench::bench_level m_level;
    std::vector<gtl::intrusive_ptr<body_type>> m_bodies;
    std::vector<std::unique_ptr<base_brain_unit>> m_brains;
    std::vector<plain_body> m_plain;
    float m_target = 0;
};

void driver_frame(benchmark::State& state)
{
    drivers world;
    bench::paired_times times;
    for (auto _ : state) {
        world.advance();
        const double ours = bench::wall_time([&] { world.ours(); });
        const double theirs = bench::wall_time([&] { world.plain(); });
        times.add(ours, theirs);
    }
    benchmark::DoNotOptimize(world.checksum());
    state.counters["ratio"] = times.ratio();
    state.SetItemsProcessed(state.iterations() * npc_count);
}
BENCHMARK(driver_frame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
