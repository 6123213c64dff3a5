#pragma once
// The engine's timing driven by a clock a test moves by hand, in
// milliseconds; installed for the scope of the object, then the host it
// replaced again.

#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace level_test {

class manual_clock final : public timing_host {
public:
    manual_clock() : m_previous(engine.timing().host())
    {
        engine.timing().set_host(this);
        engine.timing().initialize();
    }
    ~manual_clock()
    {
        engine.timing().set_host(&m_previous);
        engine.timing().initialize();
    }
    manual_clock(const manual_clock&) = delete;
    manual_clock& operator=(const manual_clock&) = delete;

    u64 counter() override { return m_now; }
    u64 frequency() override { return 1000; }

    // Moves the engine time on by `ms` (at most 200 a frame, as the timing
    // clamps each frame).
    void advance(u32 ms)
    {
        m_now += ms;
        engine.timing().update();
    }

private:
    timing_host& m_previous;
    u64 m_now = 1;
};

} // namespace level_test
