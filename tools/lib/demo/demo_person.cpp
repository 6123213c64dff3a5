/*
 * Queues made-up SDL input events through one push, which prints SDL's error when the queue
 * refuses one.
 */
#include "demo/demo_person.h"

#include <cstdio>

#include "demo/demo_frames.h"

namespace vfx {

namespace {

void push(SDL_Event& event)
{
    // SDL copies the event into its queue, so the callers may pass a local.
    if (SDL_PushEvent(&event) < 0)
        std::printf("demo: SDL took no input event: %s\n", SDL_GetError());
}

} // namespace

void person_key(SDL_Scancode scancode, bool down)
{
    // Fields left unset stay zero, the keycode in keysym.sym too: a reader must go by the
    // scancode.
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    push(event);
}

void person_button(u8 button, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    push(event);
}

void person_motion(int dx, int dy)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    push(event);
}

void person_tap(SDL_Scancode scancode, int frames)
{
    person_key(scancode, true);
    for (int i = 0; i < frames; ++i)
        demo_frame();
    person_key(scancode, false);
    // The release is only queued by now; this frame gives the input layer the chance to read it.
    demo_frame();
}

} // namespace vfx
