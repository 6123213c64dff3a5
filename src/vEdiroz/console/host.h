#pragma once
// What the console window asks of the engine object.
//
// The console's keys, key repeat and drawing depend on a few facts that the
// engine object owns: its clock, the screen, the pause state, benchmark mode
// and the map loader's content wait. The engine
// installs an implementation in uconsole::g_host when it is created and
// clears it before it is destroyed. Without one (before the engine exists,
// in tools and tests that need none) the console reads a clock standing at
// 0, a screen of height 0, no pause, no benchmark and no load.
//
// Called on the main thread, from the console's key handling, on_frame,
// render, show and hide.

#include "core/types.h"

namespace uconsole {

class host {
public:
    // Milliseconds of the engine's performance-counter clock since the
    // engine started (the timing's uptime).
    virtual u32 milliseconds() const = 0;
    // Height of the drawing surface in pixels.
    virtual u32 screen_height() const = 0;
    // The engine is paused (the pause stack is not empty).
    virtual bool paused() const = 0;
    virtual bool benchmark() const = 0;
    // kESCAPE or x_b was pressed in the console: while the engine state is 1
    // (the map loader waits for a level's content), set the loader's cancel
    // request; otherwise nothing.
    virtual void escape_pressed() = 0;

protected:
    ~host() = default;
};

extern host* g_host;

} // namespace uconsole
