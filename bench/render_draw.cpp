// A frame of 2,000 draws (8 meshes, 3 effects, 4 texture sets, a world
// matrix per draw) recorded into the command stream and replayed on the
// OpenGL device, against raw OpenGL making the same state changes, uploads
// and draws in the same run, on the headless context
// (SDL_VIDEODRIVER=offscreen). Each iteration ends with glFinish.
//
// Draws come sorted as a renderer sends them: by effect, then texture set;
// the mesh and the world matrix change every draw. The device uploads every
// block a program reads once it has been written (blocks stay dirty), the
// raw path only the world transforms; the aim is within 1.5 times.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/support/gl_context.h"
#include "content_writers.h"
#include "core/fs/os_file.h"
#include "core/math/constants.h"
#include "shader_cache_writer.h"
#include "uRender/backend/backend_OGL.h"
#include "uRender/backend/backend_layer.h"
#include "uRender/backend/cbuffer_manager.h"
#include "uRender/backend/gl_api.h"
#include "uRender/backend/matrix4.h"
#include "uRender/backend/rshader.h"
#include "uRender/backend/rtexture.h"
#include "uRender/backend/shader_cache.h"
#include "uRender/backend/shader_manager.h"
#include "uRender/backend/utextureset.h"

using namespace gl;

namespace {

constexpr u32 draws = 2000;
constexpr u32 meshes = 8;
constexpr u32 effects = 3;
constexpr u32 sets = 4;
// The vertex declaration index, given to both st_geometry and apply_declaration so that the two
// paths read the vertices alike.
constexpr u32 xyzt = 10;
constexpr u32 grid = 4;  // quads a side: 32 triangles a mesh

// What both benchmarks draw from, built once. The order in textures matters: the eight 2D textures
// come first and the cube map last, which is how make_set picks them.
struct scene {
    std::vector<rshader_ref> shaders;
    std::vector<utextureset_ref> texture_sets;
    std::vector<urender::buffer_ref> vbs;
    std::vector<urender::texture_ref> textures;
    urender::texture_ref target;
    std::vector<_matrix> worlds;
};

scene* g_scene = nullptr;

// The effect template of the shader manager (no textures of its own).
rshader_ref make_shader(const char* effect)
{
    return rshader_ref(gres_shader()->_cache_effect(effect));
}

// A grid of quads over the clip square, offset per mesh (XYZT, quad order of
// the shared quad index buffer).
std::vector<float> mesh_vertices(u32 mesh)
{
    std::vector<float> vertices;
    const float step = 1.0f / grid, shift = 0.01f * float(mesh);
    for (u32 y = 0; y < grid; ++y)
        for (u32 x = 0; x < grid; ++x) {
            // With a step of 0.25 the quads of mesh 0 span -0.5 to 0.5; mesh 7 is shifted right by
            // 0.07. Texture coordinates are the position plus 0.5, so they shift with the mesh. A
            // mesh has 16 * 4 = 64 vertices of 5 floats.
            const float x0 = -0.5f + step * float(x) + shift, y0 = -0.5f + step * float(y);
            const float corners[4][2] = {{x0, y0}, {x0 + step, y0}, {x0, y0 + step}, {x0 + step, y0 + step}};
            for (const auto& c : corners)
                vertices.insert(vertices.end(), {c[0], c[1], 0.0f, c[0] + 0.5f, c[1] + 0.5f});
        }
    return vertices;
}

// Each set: its own 2D textures for the effect's base and detail slots, and
// one cube map.
utextureset_ref make_set(u32 index, const std::vector<urender::texture_ref>& textures, const rshader_ref& shader)
{
    texture_slot slots[] = {{"t_base"}, {"t_detail"}, {"t_zbuffer"}, {"t_env"}};
    // Looks up the handles of the four names in this effect; a slot left without a handle is
    // skipped below.
    backend_OGL.effect_maphandles(shader->effect, shader->techniques[0].record, slots, 4);
    utextureset_ref set(new utextureset);
    for (u32 i = 0; i < 4; ++i) {
        if (!slots[i].handle)
            continue;
        const std::string name = "$bench_" + std::to_string(index) + "_" + std::to_string(i);
        rtexture_ref texture(new rtexture(str_shared(name.c_str())));
        // Slot 3 takes the cube map at the end of the list. The others step through the eight 2D
        // textures and wrap: set 2 gets 6, 7 and 0.
        texture->set_device_texture(textures[i == 3 ? textures.size() - 1 : (index * 3 + i) % (textures.size() - 1)].get(),
                                    nullptr);
        (void)set->loaders.push_back({slots[i].handle, texture});
    }
    return set;
}

scene* build_scene()
{
    scene* s = new scene;
    // effect_of indexes this list, so its order is the draw order. The texture sets below take
    // their handles from the first two effects in turn.
    s->shaders = {make_shader("test_textured"), make_shader("test_samplers"), make_shader("test_color")};
    for (u32 i = 0; i < 8; ++i) {
        // One flat colour a texture. The largest product, 7 * 0x1F3D5B, stays below 24 bits, so
        // the alpha byte remains 0xFF.
        std::vector<u32> texels(16 * 16, 0xFF000000u | (i * 0x1F3D5Bu));
        s->textures.push_back(backend_OGL.create_mutable_texture(2, {16, 16, 1, false}, texels.data()));
    }
    s->textures.push_back(backend_OGL.create_mutable_texture(2, {4, 4, urender::texture_dims::cube, false}, nullptr));
    for (u32 i = 0; i < sets; ++i)
        s->texture_sets.push_back(make_set(i, s->textures, s->shaders[i % 2]));
    for (u32 m = 0; m < meshes; ++m) {
        const std::vector<float> vertices = mesh_vertices(m);
        s->vbs.push_back(backend_OGL.create_immutable_vb(u32(vertices.size() * 4), vertices.data(), 0));
    }
    s->target = backend_OGL.create_renderable_tex(2, {64, 64, 1, false}).texture;
    for (u32 i = 0; i < draws; ++i) {
        _matrix w = m4f_identity;
        // Small offsets with periods of 50 and 70, so two draws in a row never share a world
        // matrix.
        w.c = {0.001f * float(i % 50), -0.001f * float(i % 70), 0, 1};
        s->worlds.push_back(w);
    }
    return s;
}

u32 effect_of(u32 draw)
{
    // Multiplies before dividing, as draw / draws alone would be 0. Draws 0 to 666 give effect 0,
    // 667 to 1333 effect 1 and the rest effect 2.
    return draw * effects / draws;
}

u32 set_of(u32 draw)
{
    // Splits the frame into 12 runs of about 167 draws: draw 167 gives set 1, draw 666 set 3, and
    // draw 667 starts the next effect at set 0 again.
    return (draw * effects * sets / draws) % sets;
}

void BM_backend_draws(benchmark::State& state)
{
    scene& s = *g_scene;
    // The target, view and projection are set before the loop, so their calls are not repeated for
    // each frame.
    backend_OGL.set_rtargets(s.target.get(), nullptr, nullptr, nullptr);
    backend_mt.set_v(m4f_identity);
    backend_mt.set_p(m4f_identity);
    backend_mt.cvar_set_vector(20, {0.5f, 0.5f, 0.5f, 1});
    for (auto _ : state) {
        for (u32 i = 0; i < draws; ++i) {
            backend_mt.set_w(s.worlds[i]);
            backend_mt.set_effect(s.shaders[effect_of(i)].get(), 0);
            backend_mt.set_textures(s.texture_sets[set_of(i)].get(), 1.0f);
            backend_mt.st_geometry(xyzt, s.vbs[i % meshes].get(), backend_OGL.quad_ib());
            // 64 vertices and 32 triangles, the same mesh that the raw path draws as 96 indices.
            backend_mt.dp_indexed(0, 0, grid * grid * 4, 0, grid * grid * 2);
        }
        backend_mt.kickoff(false);
        // Waits until OpenGL has finished the frame; without it the time could leave out work
        // still queued.
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * draws);
}
BENCHMARK(BM_backend_draws)->Unit(benchmark::kMillisecond);

// ---- the same frame in raw OpenGL --------------------------------------------------

struct raw_set {
    struct binding {
        GLint location;
        GLenum target;
        GLuint texture;
        GLuint sampler;
    };
    std::vector<binding> bindings;
};

// Resolves a set's locations, texture names and samplers for one effect ahead of time, so that the
// timed raw loop makes no such lookups. A sampler state outside the device's list gives 0, which
// the loop takes as no sampler to bind.
raw_set raw_bindings(const scene& s, u32 index, const urender::technique_record& record)
{
    raw_set out;
    for (const utexture_loader& loader : s.texture_sets[index]->loaders) {
        const urender::ogl_tex* texture = loader.texture->device_texture();
        const u32 state = record.sampler_state_at(loader.location());
        const GLuint sampler = state < backend_OGL.samplers().size() ? backend_OGL.samplers()[state].object : 0;
        out.bindings.push_back({loader.location(), texture->target(), texture->name(), sampler});
    }
    return out;
}

void BM_raw_draws(benchmark::State& state)
{
    scene& s = *g_scene;
    backend_OGL.set_rtargets(s.target.get(), nullptr, nullptr, nullptr);
    std::vector<raw_set> bindings[effects];
    for (u32 e = 0; e < effects; ++e)
        for (u32 i = 0; i < sets; ++i)
            bindings[e].push_back(raw_bindings(s, i, *s.shaders[e]->techniques[0].record));
    GLuint matrices = 0;
    glGenBuffers(1, &matrices);
    // Rows of four floats in block 0. The loop writes rows 0 to 12, so the block must have at
    // least 13, and uploads the whole block for each draw.
    const u32 block_rows = g_cbuffers.block_size(0);
    std::vector<_vector> rows(block_rows);
    for (auto _ : state) {
        // Values that match no program or set, so the first draw of every frame binds everything.
        u32 program = ~0u, set = ~0u;
        for (u32 i = 0; i < draws; ++i) {
            const urender::technique_record& record = *s.shaders[effect_of(i)]->techniques[0].record;
            if (record.program != program) {
                program = record.program;
                glDisable(GL_DEPTH_TEST);
                glDisable(GL_BLEND);
                glDisable(GL_CULL_FACE);
                glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                glUseProgram(program);
                // Sampler uniforms belong to the program, so a new program needs its units
                // assigned even if the set index stays the same.
                set = ~0u;
            }
            if (set_of(i) != set) {
                set = set_of(i);
                GLint unit = 0;
                for (const raw_set::binding& b : bindings[effect_of(i)][set].bindings) {
                    glUniform1i(b.location, unit);
                    glActiveTexture(GL_TEXTURE0 + GLenum(unit));
                    glBindTexture(b.target, b.texture);
                    if (b.sampler && b.target == GL_TEXTURE_2D)
                        glBindSampler(GLuint(unit), b.sampler);
                    ++unit;
                }
            }
            // The world transforms of block 0, as the shaders read them.
            const _matrix& w = s.worlds[i];
            const _matrix iw = urender::inverse(w);
            const _matrix* transforms[4] = {&w, &iw, &w, &w};
            const u32 first_rows[4] = {0, 3, 6, 9};
            for (u32 t = 0; t < 4; ++t) {
                const float* m = &transforms[t]->i.x;
                // Transposes: each row gathers one component of i, j, k and c, so the translation
                // lands in the fourth column. For draw 1 the first row is {1, 0, 0, 0.001}. The
                // first three transforms keep three rows, the last all four.
                for (u32 k = 0; k < (t == 3 ? 4u : 3u); ++k)
                    rows[first_rows[t] + k] = {m[k], m[4 + k], m[8 + k], m[12 + k]};
            }
            // This also binds the buffer to the general GL_UNIFORM_BUFFER target, which
            // glBufferData then fills.
            glBindBufferBase(GL_UNIFORM_BUFFER, 0, matrices);
            glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(16 * block_rows), rows.data(), GL_DYNAMIC_DRAW);
            // Bound before the declaration is applied, because OpenGL attribute pointers refer to
            // the array buffer bound when they are set.
            glBindBuffer(GL_ARRAY_BUFFER, s.vbs[i % meshes]->name());
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, backend_OGL.quad_ib()->name());
            backend_OGL.apply_declaration(xyzt);
            glDrawElementsBaseVertex(GL_TRIANGLES, grid * grid * 6, GL_UNSIGNED_SHORT, nullptr, 0);
        }
        glFinish();
    }
    glDeleteBuffers(1, &matrices);
    // The raw calls changed bindings without the device's knowledge; marking its state dirty makes
    // a later device benchmark bind again instead of relying on what it set last.
    backend_OGL.raise_dirty(urender::cbackend_OGL::dirty_technique | urender::cbackend_OGL::dirty_textures |
                            urender::cbackend_OGL::dirty_geometry);
    state.SetItemsProcessed(state.iterations() * draws);
}
BENCHMARK(BM_raw_draws)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps a value already set by the user. It has to come before the context
    // is created.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    support::gl_context& context = support::gl_context::shared();
    if (!context.ready() || !backend_OGL.hw_start()) {
        std::fprintf(stderr, "bench_render_draw: no OpenGL device: %s\n", context.failure().c_str());
        return 1;
    }
    char pattern[] = "/tmp/vediroz_bench_XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern) ? pattern : "/tmp";
    vfs::set_bundle_folder((folder.string() + "/").c_str());
    // The shader manager reads the cache when it is first used.
    const bool loaded = vfx::write_file(folder / "shaders_0.ogl", vfx::shader_cache_file(vfx::engine_shader_cache(0))) &&
                        gres_shader() && urender::g_shader_cache.blob_count() != 0;
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (!loaded) {
        std::fprintf(stderr, "bench_render_draw: the shader cache did not load\n");
        return 1;
    }
    // Needs both the running device, for textures and buffers, and the loaded cache, for the
    // effects.
    g_scene = build_scene();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The scene holds references to shaders, textures and buffers, so it goes before the cache is
    // released and the device stopped; the context closes after both.
    delete g_scene;
    urender::g_shader_cache.release();
    backend_OGL.hw_stop();
    context.close();
    SDL_Quit();
    return 0;
}
