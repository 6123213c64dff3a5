// The start-up benchmark's peer (bench/shell/startup.cpp): what every OpenGL
// program pays before it draws, with nothing of the engine. It makes the
// window and context the program makes (SDL's video, a 1024 x 768 OpenGL
// window with the program's attributes, a 3.2 core-profile context), clears
// and swaps one frame, prints "peer: swapped in <seconds> sec" with the
// time since main began, and ends. Run headless like the program.

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr unsigned gl_color_buffer_bit = 0x4000;

void set_attributes()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

} // namespace

int main()
{
    const auto start = std::chrono::steady_clock::now();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "peer: SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    set_attributes();
    SDL_Window* window = SDL_CreateWindow("peer", 0, 0, 1024, 768, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "peer: no window or context: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(0);
    using clear_colour = void (*)(float, float, float, float);
    using clear = void (*)(unsigned);
    auto set_colour = reinterpret_cast<clear_colour>(SDL_GL_GetProcAddress("glClearColor"));
    auto clear_buffer = reinterpret_cast<clear>(SDL_GL_GetProcAddress("glClear"));
    if (set_colour && clear_buffer) {
        set_colour(0.0f, 0.0f, 0.0f, 1.0f);
        clear_buffer(gl_color_buffer_bit);
    }
    SDL_GL_SwapWindow(window);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "peer: swapped in %f sec\n", took.count());
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
