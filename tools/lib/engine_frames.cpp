/*
 * Runs the engine's frame with the streaming commit, warm-up countdown and loader unpause that
 * follow it, and repeats this until a condition holds or the limit is reached.
 */
#include "engine_frames.h"

#include <SDL2/SDL.h>

#include "core/fs/streaming.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/entrypoint.h"

namespace vfx {

void engine_frame()
{
    vediroz_frame();
    if (g_streamer)
        g_streamer->commit(2);
    if (engine.warmup[0] > 0)
        --engine.warmup[0];
    if (engine.state() == cengine::state_running) {
        for (const str_shared& reason : engine.pause_stack()) {
            if (reason == str_shared("loader")) {
                engine.pop_pause(reason);
                break;
            }
        }
    }
}

bool engine_frames_until(const std::function<bool()>& done, int limit)
{
    for (int count = 0; count < limit; ++count) {
        if (done())
            return true;
        engine_frame();
        SDL_Delay(1);
    }
    // Asked once more, so a condition met by the last frame still counts.
    return done();
}

} // namespace vfx
