// The input manager's per-frame update over SDL: an idle frame, and a frame
// with a few keys and a mouse button held (holds for each, one mouse move).

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "vEdiroz/input/input.h"

namespace {

class null_receiver final : public uinput::receiver {
public:
    void r_on_key_press(int, int, int, int) override {}
    void r_on_key_release(int, int, int, int) override {}
    // Keeps the argument observable so the compiler cannot drop the work that produced it; the
    // mouse move below does the same.
    void r_on_key_hold(int action, int, int) override { benchmark::DoNotOptimize(action); }
    void r_on_mouse_move(float dx, float, int, int) override { benchmark::DoNotOptimize(dx); }
    void r_on_pad(float, float, float, float, float, float) override {}
};

void push_key(SDL_Scancode scancode)
{
    // Zeroed, so every field not set here is 0. SDL copies the event into its queue, and the local
    // may go out of scope.
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = scancode;
    SDL_PushEvent(&event);
}

// The benchmark library may call this several times while it settles the iteration count, so each
// call sets up and tears down SDL and the manager, outside the timed loop.
void input_update(benchmark::State& state)
{
    SDL_Init(SDL_INIT_EVENTS);
    uinput::configuration config;
    config.shift_from_keys = 1;
    cinput_manager_core* input = uinput::create(&config);
    null_receiver top;
    input->capture(&top, 0);
    if (state.range(0)) {
        for (SDL_Scancode scancode : {SDL_SCANCODE_W, SDL_SCANCODE_A, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_SPACE})
            push_key(scancode);
        SDL_Event event{};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.button = SDL_BUTTON_LEFT;
        SDL_PushEvent(&event);
    }
    // The timed loop starts with an empty queue.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (auto _ : state) {
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.xrel = 1;
        SDL_PushEvent(&motion);
        benchmark::DoNotOptimize(input->update(nullptr));
        // Without this, events left in the queue would pile up over the iterations until SDL
        // refused new ones.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    // The receiver is a local object, so it is released before the manager goes.
    input->release(&top);
    g_input = input;
    uinput::destroy();
    SDL_Quit();
}
BENCHMARK(input_update)->Arg(0)->Arg(1)->ArgName("held");

} // namespace

BENCHMARK_MAIN();
