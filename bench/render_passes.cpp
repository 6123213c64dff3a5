// A frame's passes with empty item lists (render_scene: every target bound
// in the frame's order, the combiner, bloom, resolve and interface quads),
// recorded and replayed on the OpenGL device, against raw OpenGL binding
// the same targets to one framebuffer and drawing the same full-screen
// triangles between the binds with the same programs (without their
// textures and constants), on the headless
// context (SDL_VIDEODRIVER=offscreen). Each side ends with glFinish and is
// timed by wall-clock time, alternately; "vs_raw" is the least time of ours
// over the least of raw OpenGL. The aim is 1.3 or less.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "content_writers.h"
#include "core/math/frustum.h"
#include "shader_cache_writer.h"
#include "../tests/support/gl_leaks.h"
#include "renderer_bench.h"
#include "thread_clock.h"
#include "uRender/backend/backend_OGL.h"
#include "uRender/backend/backend_base.h"
#include "uRender/backend/rshader.h"
#include "uRender/backend/backend_layer.h"
#include "uRender/backend/gl_api.h"
#include "uRender/backend/matrix4.h"
#include "uRender/backend/ogl_tex.h"
#include "uRender/front/crender.h"
#include "uRender/gather/gather_context.h"

using namespace gl;

namespace {

// One bind of the frame and the quads drawn into it.
struct bind_step {
    GLuint colours[3];
    GLuint depth;
    std::vector<GLuint> programs;  // one a quad
};

// Writes down the binds and the quads of a recorded frame.
class bind_recorder final : public urender::cbackend_base {
public:
    std::vector<bind_step> steps;

    void set_rtargets(urender::ogl_tex* c0, urender::ogl_tex* c1, urender::ogl_tex* c2,
                      urender::ogl_tex* depth) override
    {
        steps.push_back({{name(c0), name(c1), name(c2)}, name(depth), {}});
    }
    void set_effect(rshader* shader, s32 technique) override
    {
        m_program = 0;
        if (shader && technique >= 0 && u32(technique) < shader->techniques.size() &&
            shader->techniques[u32(technique)].record)
            m_program = shader->techniques[u32(technique)].record->program;
    }
    // The recorder draws its full-screen triangles from the dynamic stream.
    void draw_nonindexed(u32, u32, u32) override { note_draw(); }
    void draw_indexed(u32, u32, u32, u32, u32) override { note_draw(); }

private:
    void note_draw()
    {
        if (!steps.empty())
            steps.back().programs.push_back(m_program);
    }

    GLuint m_program = 0;

    static GLuint name(urender::ogl_tex* texture) { return texture ? texture->name() : 0; }
};

void our_passes()
{
    u16 hint = 0;
    frustum view;
    gather_context context(hint, gather_context::kind_main, nullptr, &view, urender::identity(), {0, 0, 0, 1}, 0, 0,
                           {});
    rimpl.render_scene(context);
    backend_mt.kickoff(false);
    glFinish();
}

struct raw_frame {
    std::vector<bind_step> steps;
    // One framebuffer a bind, made beforehand (0: the back buffer).
    std::vector<GLuint> framebuffers;
    GLuint program = 0, vertex_array = 0, triangle = 0;
};

const GLenum colour_buffers[3] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2};

GLuint framebuffer_of(const bind_step& step)
{
    if (!step.colours[0] && !step.depth)
        return 0;
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    GLsizei count = 0;
    for (u32 i = 0; i < 3; ++i) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, colour_buffers[i], GL_TEXTURE_2D, step.colours[i], 0);
        count += step.colours[i] ? 1 : 0;
    }
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, step.depth, 0);
    glDrawBuffers(count, colour_buffers);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return framebuffer;
}
raw_frame* g_raw = nullptr;

raw_frame* build_raw(std::vector<bind_step> steps)
{
    raw_frame* raw = new raw_frame{std::move(steps), {}, 0, 0, 0};
    for (const bind_step& step : raw->steps)
        raw->framebuffers.push_back(framebuffer_of(step));
    glGenVertexArrays(1, &raw->vertex_array);
    glBindVertexArray(raw->vertex_array);
    const float corners[9] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
    glGenBuffers(1, &raw->triangle);
    glBindBuffer(GL_ARRAY_BUFFER, raw->triangle);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    glBindVertexArray(0);
    raw->program = glCreateProgram();
    const char* vertex = "#version 400 core\nlayout(location = 0) in vec3 p;\n"
                         "void main() { gl_Position = vec4(p, 1.0); }\n";
    const char* fragment = "#version 400 core\nout vec4 c;\nvoid main() { c = vec4(0.5); }\n";
    glAttachShader(raw->program, bench::compile_shader(GL_VERTEX_SHADER, vertex));
    glAttachShader(raw->program, bench::compile_shader(GL_FRAGMENT_SHADER, fragment));
    glLinkProgram(raw->program);
    return raw;
}

void raw_passes()
{
    glBindVertexArray(g_raw->vertex_array);
    for (size_t i = 0; i < g_raw->steps.size(); ++i) {
        const bind_step& step = g_raw->steps[i];
        glBindFramebuffer(GL_FRAMEBUFFER, g_raw->framebuffers[i]);
        for (GLuint program : step.programs) {
            glUseProgram(program ? program : g_raw->program);
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
    glFinish();
    // The device caches what it bound last; raw OpenGL changed it.
    backend_OGL.raise_dirty(urender::cbackend_OGL::dirty_technique | urender::cbackend_OGL::dirty_textures |
                            urender::cbackend_OGL::dirty_geometry);
}

void BM_frame_passes_vs_raw(benchmark::State& state)
{
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = bench::wall_time(our_passes);
        times.add(ours, bench::wall_time(raw_passes));
        state.SetIterationTime(ours);
    }
    u32 quads = 0;
    for (const bind_step& step : g_raw->steps)
        quads += u32(step.programs.size());
    state.counters["binds"] = double(g_raw->steps.size());
    state.counters["quads"] = double(quads);
    state.counters["vs_raw"] = times.ratio();
}
BENCHMARK(BM_frame_passes_vs_raw)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The shader caches of every quality level with the screen passes' effects.
bool write_caches(const std::filesystem::path& folder)
{
    for (u32 quality = 0; quality < 4; ++quality) {
        const vfx::shader_cache_def cache = vfx::shader_cache_with(
            quality, {"_default", "combine/pm_final=1/nogi=1", "bloom", "ssao", "zbuffer_maps", "sun_accum",
                      "hq_screen", "occq", "sky"});
        if (!vfx::write_file(folder / ("shaders_" + std::to_string(quality) + ".ogl"), vfx::shader_cache_file(cache)))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const bool started = bench::start_renderer(write_caches);
    if (!started) {
        std::fprintf(stderr, "bench_render_passes: no OpenGL device or shader cache\n");
        return 1;
    }
    bind_recorder recorder;
    urender::cbackend_base* device = backend_mt.device();
    backend_mt.kickoff(false);
    backend_mt.set_device(&recorder);
    our_passes();
    backend_mt.set_device(device);
    g_raw = build_raw(recorder.steps);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_raw;
    // The window stays open: the driver's libraries stay loaded until the
    // process ends, so their blocks are told apart from leaks by name.
    rimpl.destroy();
    return 0;
}
