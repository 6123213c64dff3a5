#pragma once
// The engine's clock moved by a benchmark: install it as the timing host,
// then advance `ticks` (milliseconds) and call engine.timing().update() per
// simulated frame.

#include "core/types.h"
#include "vEdiroz/engine/cengine.h"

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

    u64 counter() override { return ticks; }
    u64 frequency() override { return 1000; }
    // One frame of `ms` milliseconds.
    void advance(u32 ms)
    {
        ticks += ms;
        engine.timing().update();
    }

    u64 ticks = 1;
};

} // namespace bench
