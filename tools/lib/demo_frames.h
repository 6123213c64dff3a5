#pragma once
// Engine frames for the demo programs that drive the real engine in their
// own process (tools/demo_save, tools/demo_walk), which run without the
// renderer's level frame and loading screen: a frame also ends the
// loader's pause, as the loading screen's end would.
//
// Tools code: the thread that initialised the engine.

namespace vfx {

void demo_frame();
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

} // namespace vfx
