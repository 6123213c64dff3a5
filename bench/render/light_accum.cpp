// The accumulation of 200 unshadowed omni lights (light_server::accumulate:
// the stencil mask and the lit volume of each, with its constants),
// recorded and replayed on the OpenGL device, against raw OpenGL drawing
// the same two passes of the same sphere mesh into the same target, the
// light's values set with glUniform4fv, on the headless context
// (SDL_VIDEODRIVER=offscreen). Each side ends with glFinish and is timed by
// wall-clock time, alternately; "vs_raw" is the least time of ours over the
// least of raw OpenGL. The aim is 1.3 or less. "samples" and "raw_samples"
// count the fragments each side let through its tests (an occlusion query
// over one run): equal, both drew the same masks and volumes; "gl_errors"
// counts the OpenGL errors either raised in that run: 0.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "formats/content_writers.h"
#include "graphics/shader_cache_writer.h"
#include "renderer_bench.h"
#include "thread_clock.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/gl_api.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/textures/ogl_tex.h"
#include "uRender/front/crender.h"
#include "uRender/lights/light_proxy.h"
#include "uRender/lights/light_server.h"
#include "uRender/lights/light_volumes.h"
#include "uRender/targets/rtx_server_pc.h"

using namespace gl;

namespace {

constexpr int light_count = 200;

std::vector<gtl::intrusive_ptr<urender::light_proxy>> g_lights;

// 200 omni lights in a grid over the screen: the benchmark's camera is the
// renderer's before any frame, identity matrices, so world space is clip
// space.
void make_lights()
{
    urender::light_server& server = *rimpl.lights();
    for (int i = 0; i < light_count; ++i) {
        gtl::intrusive_ptr<urender::light_proxy> light = server.create();
        urender::light_data& d = light->data;
        d.flags = (d.flags & ~urender::light_flags::type_mask) | urender::light_omni_normal |
                  urender::light_flags::enabled;
        d.position = {0.09f * float(i % 20) - 0.9f, 0.18f * float(i / 20) - 0.9f, 0.5f};
        d.range = 0.1f;
        light->dirty();
        g_lights.push_back(light);
    }
    server.commit();
}

void our_accumulation()
{
    urender::light_server& server = *rimpl.lights();
    rimpl.targets()->accum_begin();
    for (const auto& light : g_lights)
        server.accumulate(light->render_light.get());
    rimpl.targets()->accum_end();
    backend_mt.kickoff(false);
    glFinish();
}

struct raw_scene {
    GLuint framebuffer = 0, depth = 0, vertex_array = 0, vb = 0, ib = 0, program = 0;
    GLint wvp = -1, colour = -1;
    GLsizei index_count = 0;
    std::vector<_matrix> transforms;
};
raw_scene* g_raw = nullptr;

raw_scene* build_raw()
{
    const bench::vertex_array_kept kept;
    raw_scene* raw = new raw_scene;
    urender::ogl_tex* acc = rimpl.targets()->get(urender::rtx_server_pc::acc)->render_target();
    glGenTextures(1, &raw->depth);
    glBindTexture(GL_TEXTURE_2D, raw->depth);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, GLsizei(acc->width()), GLsizei(acc->height()), 0,
                 GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &raw->framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, raw->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, acc->name(), 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, raw->depth, 0);
    glClearDepth(1);
    glClearStencil(0);
    glDepthMask(GL_TRUE);
    glStencilMask(255);
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    const urender::light_volume& sphere = urender::light_volume_of(urender::light_volume_kind::sphere);
    glGenVertexArrays(1, &raw->vertex_array);
    glBindVertexArray(raw->vertex_array);
    glGenBuffers(1, &raw->vb);
    glBindBuffer(GL_ARRAY_BUFFER, raw->vb);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sphere.vertex_count * 12), sphere.vertices, GL_STATIC_DRAW);
    glGenBuffers(1, &raw->ib);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, raw->ib);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(sphere.triangle_count * 6), sphere.indices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    raw->index_count = GLsizei(sphere.triangle_count * 3);

    raw->program = glCreateProgram();
    glAttachShader(raw->program, bench::compile_shader(GL_VERTEX_SHADER, bench::wvp_vertex_source));
    glAttachShader(raw->program, bench::compile_shader(GL_FRAGMENT_SHADER, "#version 400 core\nuniform vec4 colour;\n"
                                                                           "out vec4 c;\n"
                                                                           "void main() { c = colour; }\n"));
    glLinkProgram(raw->program);
    raw->wvp = glGetUniformLocation(raw->program, "wvp");
    raw->colour = glGetUniformLocation(raw->program, "colour");
    const _matrix& view_projection = rimpl.frame_camera().view_projection;
    for (const auto& light : g_lights)
        raw->transforms.push_back(urender::mul(urender::from_43T(light->render_light->xform), view_projection));
    return raw;
}

void raw_accumulation()
{
    const bench::vertex_array_kept kept;
    glBindFramebuffer(GL_FRAMEBUFFER, g_raw->framebuffer);
    glBindVertexArray(g_raw->vertex_array);
    glUseProgram(g_raw->program);
    glDisable(GL_CULL_FACE);
    glEnable(GL_STENCIL_TEST);
    const float colour[4] = {1, 1, 1, 0};
    for (const _matrix& m : g_raw->transforms) {
        glUniform4fv(g_raw->wvp, 4, &m.i.x);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glStencilFuncSeparate(GL_FRONT_AND_BACK, GL_ALWAYS, 0, 255);
        glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_DECR_WRAP, GL_KEEP);
        glStencilOpSeparate(GL_BACK, GL_KEEP, GL_INCR_WRAP, GL_KEEP);
        glDrawElementsBaseVertex(GL_TRIANGLES, g_raw->index_count, GL_UNSIGNED_SHORT, nullptr, 0);
        glDisable(GL_DEPTH_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
        glStencilFuncSeparate(GL_FRONT_AND_BACK, GL_NOTEQUAL, 0, 255);
        glStencilOpSeparate(GL_FRONT_AND_BACK, GL_KEEP, GL_KEEP, GL_ZERO);
        glUniform4fv(g_raw->colour, 1, colour);
        glDrawElementsBaseVertex(GL_TRIANGLES, g_raw->index_count, GL_UNSIGNED_SHORT, nullptr, 0);
        glDisable(GL_BLEND);
    }
    glDisable(GL_STENCIL_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glFinish();
    // The device caches what it bound last; raw OpenGL changed it.
    backend_OGL.raise_dirty(urender::cbackend_OGL::dirty_technique | urender::cbackend_OGL::dirty_textures |
                            urender::cbackend_OGL::dirty_geometry);
}

void BM_accumulate_200_lights_vs_raw(benchmark::State& state)
{
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = bench::wall_time(our_accumulation);
        times.add(ours, bench::wall_time(raw_accumulation));
        state.SetIterationTime(ours);
    }
    const u32 before = backend_mt.r_dips();
    const bench::drawn ours = bench::drawn_by(our_accumulation);
    state.counters["draws"] = double(backend_mt.r_dips() - before);
    const bench::drawn raw = bench::drawn_by(raw_accumulation);
    state.counters["samples"] = double(ours.samples);
    state.counters["raw_samples"] = double(raw.samples);
    state.counters["gl_errors"] = double(ours.errors + raw.errors);
    state.counters["lights"] = light_count;
    state.counters["vs_raw"] = times.ratio();
    state.counters["ours_us"] = times.work * 1e6;
    state.counters["raw_us"] = times.reference * 1e6;
}
BENCHMARK(BM_accumulate_200_lights_vs_raw)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The shader caches of every quality level with the lights' effects.
bool write_caches(const std::filesystem::path& folder)
{
    for (u32 quality = 0; quality < 4; ++quality) {
        std::vector<std::string> effects = {"_default"};
        for (const std::string& name : vfx::light_effect_names())
            effects.push_back(name);
        const vfx::shader_cache_def cache = vfx::shader_cache_with(quality, effects);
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
        std::fprintf(stderr, "bench_light_accum: no OpenGL device or shader cache\n");
        return 1;
    }
    make_lights();
    // Both sides start from a cleared depth and stencil.
    rimpl.targets()->accum_begin();
    backend_mt.clear_depth_stencil(1, 0);
    backend_mt.kickoff(false);
    g_raw = build_raw();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_raw;
    g_lights.clear();
    // The window stays open: the driver's libraries stay loaded until the
    // process ends, so their blocks are told apart from leaks by name.
    rimpl.destroy();
    return 0;
}
