#pragma once
// The engine time of a benchmark, moved by hand in milliseconds: installed
// as the timing's host for the scope of the object.

#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace bench {

class engine_clock final : public timing_host {
public:
    engine_clock()
    {
        engine.timing().set_host(this);
        engine.timing().initialize();
    }
    ~engine_clock()
    {
        engine.timing().set_host(nullptr);
        engine.timing().initialize();
    }
    engine_clock(const engine_clock&) = delete;
    engine_clock& operator=(const engine_clock&) = delete;

    u64 counter() override { return m_ticks; }
    u64 frequency() override { return 1000; }

    // One frame of `ms` later.
    void advance(u32 ms)
    {
        m_ticks += ms;
        engine.timing().update();
    }

private:
    u64 m_ticks = 1;
};

} // namespace bench
