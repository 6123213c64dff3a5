#pragma once
// Engine frames for the demo programs that drive the real engine in their
// own process (tools/demo_save, tools/demo_walk), which run without the
// renderer's level frame and loading screen: a frame also ends the
// loader's pause, as the loading screen's end would.
//
// Tools code: the thread that initialised the engine.

#include <functional>
#include <vector>

#include "core/types.h"

class uobject;

namespace vfx {

// One engine frame, then end_loader_pause; it lasts at least 20 ms.
void demo_frame();
// While the engine runs, takes the loader's pause off its stack.
void end_loader_pause();
// A millisecond's rest between frames that wait on other threads.
void demo_frame_rest();

// Runs frames until `done` answers true; false after `limit` frames.
template <class Done>
bool demo_frames_until(Done done, int limit)
{
    for (int count = 0; count < limit; ++count) {
        if (done())
            return true;
        demo_frame();
        demo_frame_rest();
    }
    return done();
}

// "gamesave <name>" and, once its file in the user data folder is
// written, "gameload <name>", as a player at the console would. The game
// is held still (a pause of its own) from the request until the save is
// built; `saved` is called then, so what it reads is what was saved.
// `restored` is called once the load has restored the objects, under the
// load's own pause, before the loaded level's first game frame; then the
// loaded level runs with its player. Null when both went through, else
// what failed. An older file of the name is removed first.
const char* demo_save_and_load(const char* name, int frame_limit, const std::function<void()>& saved,
                               const std::function<void()>& restored);

// Whether a bullet that tells `told` of its end (the object a demo fires
// it for) is still on its way in the level's bullet server. A demo waits
// for its own bullets: the server's whole list stays full while any other
// shooter of the hall fires.
bool bullet_pending_for(const uobject* told);

// The window's back buffer as the frame is handed to the window: call it
// from the device's present hook, on the device's thread. RGBA rows from
// the bottom, as OpenGL reads them.
struct window_pixels {
    u32 width = 0, height = 0;
    std::vector<u8> rgba;
};
void read_window_pixels(window_pixels& out);

// The main of a demo program: argv[1] names the folder of the demo
// packages; only "!" lines of the log are shown unless the environment
// variable `show_log` is set; `run` starts the engine and answers the exit
// status; the engine and SDL are ended, `after_shutdown` (when given) turns
// the status into the final one, and the process exits (2 for a wrong
// command line).
[[noreturn]] void demo_main(int argc, char** argv, const char* usage, const char* show_log, int (*run)(),
                            int (*after_shutdown)(int status) = nullptr);

} // namespace vfx
