// A frame's passes with empty item lists (render_scene: every target bound
// in the frame's order, the clears, the sky box, the combiner, bloom,
// resolve and interface quads), recorded and replayed on the OpenGL device,
// against raw OpenGL replaying the same commands: the same targets bound
// (one framebuffer each, made beforehand) with their viewports, the same
// clears, and the same draws (the sky box's indices, a full-screen
// triangle for each quad) with the same programs and blend, depth, stencil
// and culling state, but without their textures and constants, on the
// headless context (SDL_VIDEODRIVER=offscreen). Each side ends with glFinish
// and is timed by wall-clock time, alternately, after one untimed run of
// each (which compiles the driver's variants of the programs); "vs_raw" is
// the least time of ours over the least of raw OpenGL. The aim is 1.3 or
// less. "samples" and "raw_samples" count the fragments each side let
// through its tests in one run: equal, both drew the same; "gl_errors"
// counts the OpenGL errors either raised in that run: 0.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "formats/content_writers.h"
#include "core/math/frustum.h"
#include "graphics/shader_cache_writer.h"
#include "../../tests/support/gl_leaks.h"
#include "renderer_bench.h"
#include "thread_clock.h"
#include "uRender/backend/buffers/ogl_buffer.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/backend_base.h"
#include "uRender/backend/device/gl_api.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/device/pformat.h"
#include "uRender/backend/device/render_states.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/textures/ogl_tex.h"
#include "uRender/front/crender.h"
#include "uRender/gather/gather_context.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/window/window.h"

using namespace gl;

namespace {

// A technique's state as the OpenGL values raw OpenGL sets before a draw.
struct raw_state {
    GLuint program = 0;
    GLboolean colour_mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
    bool blend = false;
    GLenum blend_factors[4] = {};
    bool depth_test = true;
    GLboolean depth_write = GL_TRUE;
    GLenum depth_func = GL_LEQUAL;
    bool stencil_test = false;
    GLint stencil_ref = 0;
    GLuint read_mask = 255, write_mask = 255;
    GLenum stencil_funcs[2] = {};    // front, back; 0 leaves it
    GLenum stencil_ops[2][3] = {};   // front, back: fail, depth fail, pass; 0 leaves them
    GLenum cull = 0;                 // 0 off, else the faces culled
};

raw_state raw_state_of(const urender::technique_record& technique)
{
    raw_state state;
    state.program = technique.program;
    auto& blends = backend_OGL.blends();
    if (technique.blend_state < blends.size()) {
        const urender::blend_record& blend = blends[technique.blend_state];
        for (u32 i = 0; i < 4; ++i)
            state.colour_mask[i] = (blend.write_masks >> (i < 3 ? 2 - i : 3)) & 1 ? GL_TRUE : GL_FALSE;
        state.blend = blend.enable[0] != 0;
        const u32 factors[4] = {0, 1, 3, 4};
        for (u32 i = 0; i < 4; ++i)
            state.blend_factors[i] = urender::gl_blend_factor(blend.factors[factors[i]]);
    }
    using ds = urender::depth_stencil_record;
    auto& depth_stencils = backend_OGL.depth_stencils();
    if (technique.depth_stencil_state < depth_stencils.size()) {
        const u8* b = depth_stencils[technique.depth_stencil_state].bytes;
        state.depth_test = b[ds::depth_test] != 0;
        state.depth_write = b[ds::depth_write] ? GL_TRUE : GL_FALSE;
        state.depth_func = GL_NEVER + b[ds::depth_func];
        state.stencil_test = b[ds::stencil_test] != 0;
        state.stencil_ref = technique.stencil_ref;
        state.read_mask = b[ds::read_mask];
        state.write_mask = b[ds::write_mask];
        const u32 funcs[2] = {ds::front_func, ds::back_func}, ops[2] = {ds::front_ops, ds::back_ops};
        for (u32 side = 0; side < 2; ++side) {
            if (b[funcs[side]] != ds::leave)
                state.stencil_funcs[side] = GL_NEVER + b[funcs[side]];
            if (b[ops[side]] != ds::leave)
                for (u32 i = 0; i < 3; ++i)
                    state.stencil_ops[side][i] = urender::gl_stencil_op(b[ops[side] + (i == 0 ? 0 : 3 - i)]);
        }
    }
    if (technique.cull_mode >= 1 && technique.cull_mode <= 3)
        state.cull = technique.cull_mode == 1 ? GL_BACK : technique.cull_mode == 2 ? GL_FRONT : GL_FRONT_AND_BACK;
    return state;
}

// One command of the frame as raw OpenGL replays it.
struct raw_command {
    enum kind_t : u8 { bind, viewport, clear_colour, clear_depth_stencil, draw_triangle, draw_mesh };
    kind_t kind = bind;
    // bind: the attachments and the viewport of their size
    GLuint colours[3] = {};
    GLuint depth = 0;
    GLenum depth_attachment = GL_DEPTH_STENCIL_ATTACHMENT;  // a shadow map's has no stencil
    GLuint framebuffer = 0;  // made by build_raw; 0: the back buffer
    // viewport
    GLint x = 0, y = 0;
    GLsizei width = 0, height = 0;
    float near_depth = 0, far_depth = 1;
    // clears
    float values[4] = {};
    u8 stencil = 0;
    // draws
    raw_state state;
    GLuint vertex_buffer = 0, index_buffer = 0;
    u32 first_index = 0, triangles = 0, base_vertex = 0;
    _matrix wvp;              // a mesh's world-view-projection
    GLuint vertex_array = 0;  // a mesh's, made by build_raw
};

// Writes down the commands of a recorded frame.
class frame_recorder final : public urender::cbackend_base {
public:
    std::vector<raw_command> commands;

    // The frame asks the device what it can do (the motion blur pass is
    // drawn only where it can): the recorder answers as the device.
    bool lmblur_support() override { return backend_OGL.lmblur_support(); }
    float pixel_offset() override { return backend_OGL.pixel_offset(); }

    void set_rtargets(urender::ogl_tex* c0, urender::ogl_tex* c1, urender::ogl_tex* c2,
                      urender::ogl_tex* depth) override
    {
        raw_command bind;
        bind.kind = raw_command::bind;
        urender::ogl_tex* colours[3] = {c0, c1, c2};
        for (u32 i = 0; i < 3; ++i)
            bind.colours[i] = name(colours[i]);
        bind.depth = name(depth);
        // Square depth targets are shadow maps, made without stencil.
        if (depth && (depth->format() != pformat::depth24_stencil8 || depth->width() == depth->height()))
            bind.depth_attachment = GL_DEPTH_ATTACHMENT;
        // The device's viewport after a bind: the back buffer's (the frame
        // binds it with no targets) or the targets' size.
        const urender::ogl_tex* size = depth ? depth : c0;
        bind.width = GLsizei(size ? size->width() : engine.window().width());
        bind.height = GLsizei(size ? size->height() : engine.window().height());
        commands.push_back(bind);
    }
    void set_viewport(s32 x, s32 y, s32 width, s32 height, float near_depth, float far_depth) override
    {
        raw_command viewport;
        viewport.kind = raw_command::viewport;
        viewport.x = x;
        viewport.y = y;
        viewport.width = width;
        viewport.height = height;
        viewport.near_depth = near_depth;
        viewport.far_depth = far_depth;
        commands.push_back(viewport);
    }
    void clear_rtv(const _vector& colour) override
    {
        raw_command clear;
        clear.kind = raw_command::clear_colour;
        const float values[4] = {colour.x, colour.y, colour.z, colour.w};
        std::copy(values, values + 4, clear.values);
        commands.push_back(clear);
    }
    void clear_dsv(float depth, u8 stencil) override
    {
        raw_command clear;
        clear.kind = raw_command::clear_depth_stencil;
        clear.values[0] = depth;
        clear.stencil = stencil;
        commands.push_back(clear);
    }
    void set_effect(rshader* shader, s32 technique) override
    {
        m_technique = nullptr;
        if (shader && technique >= 0 && u32(technique) < shader->techniques.size())
            m_technique = shader->techniques[u32(technique)].record;
    }
    void set_geometry(u32, urender::ogl_buffer* vb, urender::ogl_buffer* ib) override
    {
        m_vertex_buffer = vb ? vb->name() : 0;
        m_index_buffer = ib ? ib->name() : 0;
    }
    // The frame's quads are full-screen triangles from the dynamic stream.
    void draw_nonindexed(u32, u32, u32) override { note_draw(raw_command::draw_triangle); }
    void draw_indexed(u32, u32 base_vertex, u32, u32 first_index, u32 triangles) override
    {
        raw_command& draw = note_draw(raw_command::draw_mesh);
        draw.vertex_buffer = m_vertex_buffer;
        draw.index_buffer = m_index_buffer;
        draw.wvp = wvp();
        draw.first_index = first_index;
        draw.triangles = triangles;
        draw.base_vertex = base_vertex;
    }

private:
    raw_command& note_draw(raw_command::kind_t kind)
    {
        raw_command draw;
        draw.kind = kind;
        if (m_technique)
            draw.state = raw_state_of(*m_technique);
        commands.push_back(draw);
        return commands.back();
    }

    const urender::technique_record* m_technique = nullptr;
    GLuint m_vertex_buffer = 0, m_index_buffer = 0;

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
    std::vector<raw_command> commands;
    GLuint program = 0, vertex_array = 0, triangle = 0;
    // The meshes' program: their transform set with glUniform4fv.
    GLuint mesh_program = 0;
    GLint wvp = -1;
};
raw_frame* g_raw = nullptr;

const GLenum colour_buffers[3] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2};

GLuint framebuffer_of(const raw_command& bind)
{
    if (!bind.colours[0] && !bind.depth)
        return 0;
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    GLsizei count = 0;
    for (u32 i = 0; i < 3; ++i) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, colour_buffers[i], GL_TEXTURE_2D, bind.colours[i], 0);
        count += bind.colours[i] ? 1 : 0;
    }
    glFramebufferTexture2D(GL_FRAMEBUFFER, bind.depth_attachment, GL_TEXTURE_2D, bind.depth, 0);
    if (count)
        glDrawBuffers(count, colour_buffers);
    else
        glDrawBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return framebuffer;
}

// A mesh's vertex array: its buffers and its positions (location 0), as
// the frame's one mesh, the sky box, lays them out (a position and a
// direction of four floats each).
GLuint vertex_array_of(const raw_command& draw)
{
    GLuint vertex_array = 0;
    glGenVertexArrays(1, &vertex_array);
    glBindVertexArray(vertex_array);
    glBindBuffer(GL_ARRAY_BUFFER, draw.vertex_buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, draw.index_buffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, nullptr);
    return vertex_array;
}

raw_frame* build_raw(std::vector<raw_command> commands)
{
    const bench::vertex_array_kept kept;
    raw_frame* raw = new raw_frame{std::move(commands), 0, 0, 0, 0, -1};
    for (raw_command& command : raw->commands) {
        if (command.kind == raw_command::bind)
            command.framebuffer = framebuffer_of(command);
        else if (command.kind == raw_command::draw_mesh)
            command.vertex_array = vertex_array_of(command);
    }
    glGenVertexArrays(1, &raw->vertex_array);
    glBindVertexArray(raw->vertex_array);
    const float corners[9] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
    glGenBuffers(1, &raw->triangle);
    glBindBuffer(GL_ARRAY_BUFFER, raw->triangle);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    raw->program = glCreateProgram();
    const char* vertex = "#version 400 core\nlayout(location = 0) in vec3 p;\n"
                         "void main() { gl_Position = vec4(p, 1.0); }\n";
    const char* fragment = "#version 400 core\nout vec4 c;\nvoid main() { c = vec4(0.5); }\n";
    glAttachShader(raw->program, bench::compile_shader(GL_VERTEX_SHADER, vertex));
    glAttachShader(raw->program, bench::compile_shader(GL_FRAGMENT_SHADER, fragment));
    glLinkProgram(raw->program);
    raw->mesh_program = glCreateProgram();
    glAttachShader(raw->mesh_program, bench::compile_shader(GL_VERTEX_SHADER, bench::wvp_vertex_source));
    glAttachShader(raw->mesh_program, bench::compile_shader(GL_FRAGMENT_SHADER, fragment));
    glLinkProgram(raw->mesh_program);
    raw->wvp = glGetUniformLocation(raw->mesh_program, "wvp");
    return raw;
}

void apply(const raw_state& state, GLuint program)
{
    glUseProgram(program);
    glColorMask(state.colour_mask[0], state.colour_mask[1], state.colour_mask[2], state.colour_mask[3]);
    if (state.blend) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(state.blend_factors[0], state.blend_factors[1], state.blend_factors[2],
                            state.blend_factors[3]);
    } else {
        glDisable(GL_BLEND);
    }
    if (state.depth_test) {
        glEnable(GL_DEPTH_TEST);
        glDepthMask(state.depth_write);
        glDepthFunc(state.depth_func);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    if (state.stencil_test) {
        glEnable(GL_STENCIL_TEST);
        const GLenum faces[2] = {GL_FRONT, GL_BACK};
        for (u32 side = 0; side < 2; ++side) {
            if (state.stencil_funcs[side])
                glStencilFuncSeparate(faces[side], state.stencil_funcs[side], state.stencil_ref, state.read_mask);
            if (state.stencil_ops[side][0]) {
                glStencilMask(state.write_mask);
                glStencilOpSeparate(faces[side], state.stencil_ops[side][0], state.stencil_ops[side][1],
                                    state.stencil_ops[side][2]);
            }
        }
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    if (state.cull) {
        glEnable(GL_CULL_FACE);
        glCullFace(state.cull);
    } else {
        glDisable(GL_CULL_FACE);
    }
}

void replay(const raw_command& command)
{
    switch (command.kind) {
    case raw_command::bind:
        glBindFramebuffer(GL_FRAMEBUFFER, command.framebuffer);
        glViewport(0, 0, command.width, command.height);
        break;
    case raw_command::viewport:
        glViewport(command.x, command.y, command.width, command.height);
        glDepthRange(command.near_depth, command.far_depth);
        break;
    case raw_command::clear_colour:
        glClearColor(command.values[0], command.values[1], command.values[2], command.values[3]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT);
        break;
    case raw_command::clear_depth_stencil:
        glClearDepth(command.values[0]);
        glClearStencil(command.stencil);
        glDepthMask(GL_TRUE);
        glStencilMask(255);
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        break;
    case raw_command::draw_triangle:
        apply(command.state, command.state.program ? command.state.program : g_raw->program);
        glBindVertexArray(g_raw->vertex_array);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        break;
    case raw_command::draw_mesh:
        apply(command.state, g_raw->mesh_program);
        glUniform4fv(g_raw->wvp, 4, &command.wvp.i.x);
        glBindVertexArray(command.vertex_array);
        glDrawElementsBaseVertex(GL_TRIANGLES, GLsizei(3 * command.triangles), GL_UNSIGNED_SHORT,
                                 reinterpret_cast<const void*>(uintptr_t(2 * command.first_index)),
                                 GLint(command.base_vertex));
        break;
    }
}

void raw_passes()
{
    const bench::vertex_array_kept kept;
    for (const raw_command& command : g_raw->commands)
        replay(command);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glFinish();
    // The device caches what it bound last; raw OpenGL changed it.
    backend_OGL.raise_dirty(urender::cbackend_OGL::dirty_technique | urender::cbackend_OGL::dirty_textures |
                            urender::cbackend_OGL::dirty_geometry);
}

void BM_frame_passes_vs_raw(benchmark::State& state)
{
    // Also the untimed first run of each side.
    const bench::drawn ours = bench::drawn_by(our_passes);
    const bench::drawn raw = bench::drawn_by(raw_passes);
    bench::paired_times times;
    for (auto _ : state) {
        const double our_time = bench::wall_time(our_passes);
        times.add(our_time, bench::wall_time(raw_passes));
        state.SetIterationTime(our_time);
    }
    u32 binds = 0, draws = 0;
    for (const raw_command& command : g_raw->commands) {
        binds += command.kind == raw_command::bind ? 1 : 0;
        draws += command.kind == raw_command::draw_triangle || command.kind == raw_command::draw_mesh ? 1 : 0;
    }
    state.counters["binds"] = double(binds);
    state.counters["draws"] = double(draws);
    state.counters["samples"] = double(ours.samples);
    state.counters["raw_samples"] = double(raw.samples);
    state.counters["gl_errors"] = double(ours.errors + raw.errors);
    state.counters["vs_raw"] = times.ratio();
    state.counters["ours_us"] = times.work * 1e6;
    state.counters["raw_us"] = times.reference * 1e6;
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
    // The first frame settles what later frames repeat (the quality's
    // shader cache, the targets); the second is written down.
    our_passes();
    frame_recorder recorder;
    urender::cbackend_base* device = backend_mt.device();
    backend_mt.set_device(&recorder);
    our_passes();
    backend_mt.set_device(device);
    g_raw = build_raw(std::move(recorder.commands));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_raw;
    // The window stays open: the driver's libraries stay loaded until the
    // process ends, so their blocks are told apart from leaks by name.
    rimpl.destroy();
    return 0;
}
