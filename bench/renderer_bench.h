#pragma once
// What the benchmarks that run the whole renderer share: the renderer made
// on the headless context (SDL_VIDEODRIVER=offscreen) over shader caches
// written into a temporary bundle folder, and the raw OpenGL peers' shader
// compilation.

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

} // namespace bench
