#pragma once
// A headless OpenGL context for tests: an offscreen SDL window (set
// SDL_VIDEODRIVER=offscreen; Mesa gives a 4.x core-profile context through
// EGL without any display server) with a 4.0 core-profile context current
// on the opening thread.
//
//   support::gl_context& gl = support::gl_context::shared();
//   if (!gl.ready()) GTEST_SKIP() << gl.failure();
//
// shared() opens the context once for the test binary; close() destroys it.
// A binary that draws also includes support/gl_leaks.h in one source file
// (and then leaves the context open until it exits); one that only makes
// the context may use support/sdl_video_leaks.h instead.

#include <string>

#include <SDL2/SDL.h>

namespace support {

class gl_context {
public:
    static gl_context& shared()
    {
        static gl_context context;
        return context;
    }

    bool ready() const { return m_context != nullptr; }
    // Why no context could be made.
    const std::string& failure() const { return m_failure; }
    SDL_Window* window() const { return m_window; }
    int width() const { return 64; }
    int height() const { return 64; }

    void close()
    {
        if (m_context)
            SDL_GL_DeleteContext(m_context);
        if (m_window)
            SDL_DestroyWindow(m_window);
        m_context = nullptr;
        m_window = nullptr;
    }

private:
    gl_context() { open(); }
    ~gl_context() = default;
    gl_context(const gl_context&) = delete;
    gl_context& operator=(const gl_context&) = delete;

    void open()
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return fail("SDL video");
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        m_window = SDL_CreateWindow("test", 0, 0, width(), height(), SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!m_window)
            return fail("window");
        m_context = SDL_GL_CreateContext(m_window);
        if (!m_context)
            return fail("OpenGL 4.0 core context");
        if (SDL_GL_MakeCurrent(m_window, m_context) != 0)
            return fail("making the context current");
        using get_string = const unsigned char* (*)(unsigned);
        auto version_of = reinterpret_cast<get_string>(SDL_GL_GetProcAddress("glGetString"));
        const char* version = version_of ? reinterpret_cast<const char*>(version_of(0x1F02)) : nullptr;
        if (!version || version[0] < '4') {
            close();
            m_failure = std::string("no OpenGL 4 context (version ") + (version ? version : "unknown") + ")";
        }
    }

    void fail(const char* what)
    {
        m_failure = std::string("cannot make the ") + what + ": " + SDL_GetError();
        close();
    }

    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    std::string m_failure;
};

} // namespace support
