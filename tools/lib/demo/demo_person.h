#pragma once
// A person at the demo program's keyboard and mouse: SDL key, button and
// motion events pushed into SDL's queue, which the engine's input layer
// reads at its next frame and hands through the level's input to the
// player, as it does a person's. The demo programs that take pictures
// drive the player so, never by calling into the player, its weapons or
// the HUD.
//
// Tools code: the thread that initialised the engine.

#include <SDL2/SDL.h>

#include "core/types.h"

namespace vfx {

// A key pressed or released (its scancode, as the default key list binds
// them).
void person_key(SDL_Scancode scancode, bool down);
// A mouse button (SDL_BUTTON_LEFT ...) pressed or released.
void person_button(u8 button, bool down);
// The mouse moved by (dx, dy) pixels (up the screen is negative dy).
void person_motion(int dx, int dy);

// Holds the key down for `frames` engine frames (demo_frame), then lets
// it go and runs one more frame.
void person_tap(SDL_Scancode scancode, int frames);

} // namespace vfx
