#pragma once
// What the benchmarks that run the whole renderer share: the renderer made
// on the headless context (SDL_VIDEODRIVER=offscreen) over shader caches
// written into a temporary bundle folder, the raw OpenGL peers' shader
// compilation, and what both sides of a comparison must agree on: the
// fragments they let through and no OpenGL error.

#include <cstdlib>
#include <filesystem>

#include <SDL2/SDL.h>

#include "core/fs/os_file.h"
#include "uRender/backend/gl_api.h"
#include "uRender/front/crender.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/window/window.h"

namespace bench {

// Opens a 256 x 144 window and creates the renderer over the caches that
// `write_caches` writes into a temporary folder (removed again once the
// renderer has read them). False without an OpenGL device or caches. The
// window stays open to the end of the process: the driver's libraries stay
// loaded, so their blocks are told apart from leaks by name.
inline bool start_renderer(bool (*write_caches)(const std::filesystem::path&))
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    char pattern[] = "/tmp/vediroz_bench_XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern) ? pattern : "/tmp";
    vfs::set_bundle_folder((folder.string() + "/").c_str());
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    engine.window().initialize(256, 144, true, nullptr, nullptr);
    const bool started = write_caches(folder) && rimpl.create();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return started;
}

// One stage of a raw peer's program (its log is not read: the sources are
// the benchmark's own).
inline GLuint compile_shader(GLenum stage, const char* text)
{
    const GLuint shader = gl::glCreateShader(stage);
    gl::glShaderSource(shader, 1, &text, nullptr);
    gl::glCompileShader(shader);
    return shader;
}

// A raw peer's vertex stage: positions (location 0) times the
// world-view-projection given as the four rows of `wvp`, as _matrix
// holds them.
inline constexpr const char* wvp_vertex_source =
    "#version 400 core\nlayout(location = 0) in vec3 p;\n"
    "uniform vec4 wvp[4];\n"
    "void main() { gl_Position = vec4(p, 1.0) * transpose(mat4(wvp[0], wvp[1], wvp[2], wvp[3])); }\n";

// The device draws through the one vertex array it bound at its start: a
// raw peer that binds its own keeps one of these over its calls, which
// puts the device's back (unbound, every draw of the device fails with
// GL_INVALID_OPERATION and draws nothing).
struct vertex_array_kept {
    vertex_array_kept() { gl::glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound); }
    ~vertex_array_kept() { gl::glBindVertexArray(GLuint(bound)); }
    vertex_array_kept(const vertex_array_kept&) = delete;
    vertex_array_kept& operator=(const vertex_array_kept&) = delete;
    GLint bound = 0;
};

// What one call of a side's `draw` did: the fragments that passed its
// depth and stencil tests (an occlusion query) and the OpenGL errors it
// raised. Both sides of a comparison report these; equal fragments and no
// errors show that they drew the same and that neither failed.
struct drawn {
    GLint samples = 0;
    u32 errors = 0;
};

// Errors raised since the last call (each flag once).
inline u32 gl_errors()
{
    u32 errors = 0;
    while (gl::glGetError() != GL_NO_ERROR && errors < 16)
        ++errors;
    return errors;
}

template <class F>
drawn drawn_by(F draw)
{
    gl_errors();
    GLuint query = 0;
    gl::glGenQueries(1, &query);
    gl::glBeginQuery(GL_SAMPLES_PASSED, query);
    draw();
    gl::glEndQuery(GL_SAMPLES_PASSED);
    drawn result;
    gl::glGetQueryObjectiv(query, GL_QUERY_RESULT, &result.samples);
    gl::glDeleteQueries(1, &query);
    result.errors = gl_errors();
    return result;
}

} // namespace bench
