#pragma once
// The engine run frame by frame in this process (tools/demo_save and the
// tests that play the demo level), with what the parts not built yet will
// do in each frame: the renderer's frame commits the streaming server's
// finished items (the packing of a save among them) and counts a warm-up
// frame down, and the loading screen's end lifts the loader's pause.
//
//   vediroz_initialize();
//   console()->execute_deferred("map 000");
//   vfx::engine_frames_until([] { return g_level != nullptr; }, 20000);
//
// Main thread only, between vediroz_initialize and vediroz_destroy.

#include <functional>

namespace vfx {

// One engine frame and the stand-ins' share of it.
void engine_frame();
// Runs frames, a millisecond apart for the streaming threads, until `done`
// answers true; false when it still does not after `limit` frames.
bool engine_frames_until(const std::function<bool()>& done, int limit);

} // namespace vfx
