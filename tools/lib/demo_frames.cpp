/*
 * Runs one engine frame and then lifts the loader's pause, which it does only in the running
 * state.
 */
#include "demo_frames.h"

#include <SDL2/SDL.h>

#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/entrypoint.h"

namespace vfx {

void demo_frame()
{
    vediroz_frame();
    if (engine.state() != cengine::state_running)
        return;
    for (const str_shared& reason : engine.pause_stack()) {
        if (reason == str_shared("loader")) {
            engine.pop_pause(reason);
            // Leaves the loop because the pop changes the walked stack.
            return;
        }
    }
}

void demo_frame_rest()
{
    SDL_Delay(1);
}

} // namespace vfx
