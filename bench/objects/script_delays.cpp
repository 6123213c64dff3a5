// Script delays on the engine's timer queue: 1,000 repeating delays whose
// 10 ms period runs out every 16 ms frame, so that each frame fires every
// one of them and queues it again, through the real queue and the delays'
// own stop-and-start; against the same number of std::function entries
// re-added to a std::multimap keyed by due time. Both advance the engine
// clock the same way. The items counted are fired timers.

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "vEdiroz/engine/cengine.h"
#include "vs_blocks/logic/vs_delay.h"

namespace {

constexpr u32 timer_count = 1000;
constexpr u32 period_ms = 10;
constexpr u32 frame_ms = 16;

struct frame_clock final : timing_host {
    u64 counter() override { return now; }
    u64 frequency() override { return 1000; }

    u64 now = 1;
};

// The engine's timing on a clock moved one frame per step.
class frames {
public:
    frames()
    {
        engine.timing().set_host(&m_clock);
        engine.timing().initialize();
    }
    ~frames()
    {
        engine.timing().queue().clear();
        engine.timing().set_host(nullptr);
        engine.timing().initialize();
    }
    frames(const frames&) = delete;
    frames& operator=(const frames&) = delete;

    u32 next()
    {
        m_clock.now += frame_ms;
        engine.timing().update();
        return engine.timing().engine_time();
    }

private:
    frame_clock m_clock;
};

void delay_ex_on_timer_queue(benchmark::State& state)
{
    frames clock;
    std::vector<std::unique_ptr<vs::delay_ex>> delays;
    delays.reserve(timer_count);
    for (u32 i = 0; i < timer_count; ++i) {
        delays.push_back(std::make_unique<vs::delay_ex>());
        delays.back()->min = period_ms;
        delays.back()->start();
    }
    timer_queue& queue = engine.timing().queue();
    for (auto _ : state)
        queue.execute(clock.next());
    state.SetItemsProcessed(state.iterations() * timer_count);
    if (queue.size() != timer_count)
        state.SkipWithError("the delays did not all repeat");
}
BENCHMARK(delay_ex_on_timer_queue)->Unit(benchmark::kMicrosecond);

void function_multimap(benchmark::State& state)
{
    frames clock;
    std::multimap<u32, std::function<void()>> due;
    u64 fired = 0;
    struct repeating {
        std::multimap<u32, std::function<void()>>* due;
        u64* fired;
        void operator()() const
        {
            ++*fired;
            const repeating again = *this;
            due->emplace(engine.timing().engine_time() + period_ms, again);
        }
    };
    for (u32 i = 0; i < timer_count; ++i)
        due.emplace(engine.timing().engine_time() + period_ms, repeating{&due, &fired});
    for (auto _ : state) {
        const u32 now = clock.next();
        while (!due.empty() && due.begin()->first < now) {
            const std::function<void()> callback = std::move(due.begin()->second);
            due.erase(due.begin());
            callback();
        }
    }
    state.SetItemsProcessed(state.iterations() * timer_count);
    if (fired != u64(state.iterations()) * timer_count)
        state.SkipWithError("the entries did not all repeat");
}
BENCHMARK(function_multimap)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
