#pragma once
// Driving the real engine frame by frame in this process (after
// vediroz_initialize), for the tools and tests that run it on demo
// content. Each frame also does what the parts not built yet will do in
// it: the renderer's frame commits the streaming server's finished items
// (the packing of a save among them) and counts a warm-up frame down, and
// the loading screen's end lifts the loader's pause.
//
//   console()->execute_deferred("map 000");
//   if (!vfx::frames_until([] { return g_level != nullptr; }, 20000)) ...

#include <SDL2/SDL.h>

#include "core/fs/streaming.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/entrypoint.h"

namespace vfx {

inline void frame()
{
    vediroz_frame();
    if (g_streamer)
        g_streamer->commit(2);
    if (engine.warmup[0] > 0)
        --engine.warmup[0];
    if (engine.state() != cengine::state_running)
        return;
    for (const str_shared& reason : engine.pause_stack()) {
        if (reason == str_shared("loader")) {
            engine.pop_pause(reason);
            return;
        }
    }
}

inline void frames(int count)
{
    for (int i = 0; i < count; ++i)
        frame();
}

// Runs frames until `done` answers true; false after `limit` frames. A
// millisecond between frames lets the streaming threads work.
template <class Done>
bool frames_until(Done done, int limit)
{
    for (int count = 0; count < limit; ++count) {
        if (done())
            return true;
        frame();
        SDL_Delay(1);
    }
    return done();
}

} // namespace vfx
