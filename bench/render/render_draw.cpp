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
//
// Two more pairs, each timed alternately in one run by the wall clock (the
// driver's threads do part of the work), "ratio" the least time of ours
// over the least of the peer's:
// - normal_list: crender::rsg_render_normal of 5,120 items (64 meshes of
//   the mesh server's buffers, 8 shaders of two techniques, 16 materials,
//   a transform each) recorded and replayed, against raw OpenGL making the
//   same program, texture and geometry changes, world uploads and draws in
//   the drawer's order (batches per chunk of 512). Aim: 1.3.
// - instances: the instancer's 256 instances of one mesh (records written
//   into the dynamic stream, one instanced draw), against 256 records
//   uploaded with glBufferSubData and one glDrawElementsInstancedBaseVertex.
//   Aim: 1.2.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../tests/support/gl_context.h"
#include "formats/content_writers.h"
#include "core/fs/os_file.h"
#include "core/math/constants.h"
#include "renderer_bench.h"
#include "graphics/shader_cache_writer.h"
#include "thread_clock.h"
#include "uRender/backend/buffers/cbuffer_manager.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/gl_api.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/backend/shaders/shader_cache.h"
#include "uRender/backend/shaders/shader_manager.h"
#include "uRender/backend/shaders/utextureset.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/textures/rtexture.h"
#include "uRender/front/crender.h"
#include "uRender/gather/render_items.h"
#include "uRender/models/instancer.h"
#include "uRender/models/mesh_server.h"
#include "uRender/models/model_std.h"

using namespace gl;

namespace {

constexpr u32 draws = 2000;
constexpr u32 meshes = 8;
constexpr u32 effects = 3;
constexpr u32 sets = 4;
constexpr u32 xyzt = 10;
constexpr u32 grid = 4;  // quads a side: 32 triangles a mesh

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
            const float x0 = -0.5f + step * float(x) + shift, y0 = -0.5f + step * float(y);
            const float corners[4][2] = {{x0, y0}, {x0 + step, y0}, {x0, y0 + step}, {x0 + step, y0 + step}};
            for (const auto& c : corners)
                vertices.insert(vertices.end(), {c[0], c[1], 0.0f, c[0] + 0.5f, c[1] + 0.5f});
        }
    return vertices;
}

// Each set: its own 2D textures for the effect's base and detail slots, and
// one cube map.
utextureset_ref make_set(u32 index, const std::vector<urender::texture_ref>& textures, const rshader_ref& shader,
                         u32 technique = 0)
{
    texture_slot slots[] = {{"t_base"}, {"t_detail"}, {"t_zbuffer"}, {"t_env"}};
    backend_OGL.effect_maphandles(shader->effect, shader->techniques[technique].record, slots, 4);
    utextureset_ref set(new utextureset);
    for (u32 i = 0; i < 4; ++i) {
        if (!slots[i].handle)
            continue;
        const std::string name = "$bench_" + std::to_string(index) + "_" + std::to_string(i);
        rtexture_ref texture(new rtexture(str_shared(name.c_str())));
        texture->set_device_texture(textures[i == 3 ? textures.size() - 1 : (index * 3 + i) % (textures.size() - 1)].get(),
                                    nullptr);
        (void)set->loaders.push_back({slots[i].handle, texture});
    }
    return set;
}

scene* build_scene()
{
    scene* s = new scene;
    s->shaders = {make_shader("test_textured"), make_shader("test_samplers"), make_shader("test_color")};
    for (u32 i = 0; i < 8; ++i) {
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
        w.c = {0.001f * float(i % 50), -0.001f * float(i % 70), 0, 1};
        s->worlds.push_back(w);
    }
    return s;
}

u32 effect_of(u32 draw)
{
    return draw * effects / draws;
}

u32 set_of(u32 draw)
{
    return (draw * effects * sets / draws) % sets;
}

void BM_backend_draws(benchmark::State& state)
{
    scene& s = *g_scene;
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
            backend_mt.dp_indexed(0, 0, grid * grid * 4, 0, grid * grid * 2);
        }
        backend_mt.kickoff(false);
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

raw_set raw_bindings(const utextureset& set, const urender::technique_record& record)
{
    raw_set out;
    for (const utexture_loader& loader : set.loaders) {
        const urender::ogl_tex* texture = loader.texture->device_texture();
        const u32 state = record.sampler_state_at(loader.location());
        const GLuint sampler = state < backend_OGL.samplers().size() ? backend_OGL.samplers()[state].object : 0;
        out.bindings.push_back({loader.location(), texture->target(), texture->name(), sampler});
    }
    return out;
}

// The program with the state the device's techniques set.
void raw_program(GLuint program)
{
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(program);
}

void raw_bind(const raw_set& set)
{
    GLint unit = 0;
    for (const raw_set::binding& b : set.bindings) {
        glUniform1i(b.location, unit);
        glActiveTexture(GL_TEXTURE0 + GLenum(unit));
        glBindTexture(b.target, b.texture);
        if (b.sampler && b.target == GL_TEXTURE_2D)
            glBindSampler(GLuint(unit), b.sampler);
        ++unit;
    }
}

// The uniform buffer of block 0 (the world transforms) the raw paths write.
struct raw_world_block {
    GLuint buffer = 0;
    std::vector<_vector> rows = std::vector<_vector>(g_cbuffers.block_size(0));

    raw_world_block() { glGenBuffers(1, &buffer); }
    ~raw_world_block() { glDeleteBuffers(1, &buffer); }
    raw_world_block(const raw_world_block&) = delete;
    raw_world_block& operator=(const raw_world_block&) = delete;

    // The world transforms of block 0, as the shaders read them.
    void upload(const _matrix& w)
    {
        const _matrix iw = urender::inverse(w);
        const _matrix* transforms[4] = {&w, &iw, &w, &w};
        const u32 first_rows[4] = {0, 3, 6, 9};
        for (u32 t = 0; t < 4; ++t) {
            const float* m = &transforms[t]->i.x;
            for (u32 k = 0; k < (t == 3 ? 4u : 3u); ++k)
                rows[first_rows[t] + k] = {m[k], m[4 + k], m[8 + k], m[12 + k]};
        }
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, buffer);
        glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(16 * rows.size()), rows.data(), GL_DYNAMIC_DRAW);
    }
};

// The raw paths leave the device's cached state behind.
void raw_done()
{
    backend_OGL.raise_dirty(urender::cbackend_OGL::dirty_technique | urender::cbackend_OGL::dirty_textures |
                            urender::cbackend_OGL::dirty_geometry);
}

// The fragments each side of a pair drew in one run ("samples",
// "raw_samples": equal) and the OpenGL errors they raised ("gl_errors": 0).
template <class Ours, class Raw>
void count_drawn(benchmark::State& state, const Ours& ours, const Raw& raw)
{
    const bench::drawn our_drawn = bench::drawn_by(ours);
    const bench::drawn raw_drawn = bench::drawn_by(raw);
    state.counters["samples"] = double(our_drawn.samples);
    state.counters["raw_samples"] = double(raw_drawn.samples);
    state.counters["gl_errors"] = double(our_drawn.errors + raw_drawn.errors);
}

void BM_raw_draws(benchmark::State& state)
{
    scene& s = *g_scene;
    backend_OGL.set_rtargets(s.target.get(), nullptr, nullptr, nullptr);
    std::vector<raw_set> bindings[effects];
    for (u32 e = 0; e < effects; ++e)
        for (u32 i = 0; i < sets; ++i)
            bindings[e].push_back(raw_bindings(*s.texture_sets[i], *s.shaders[e]->techniques[0].record));
    raw_world_block world;
    for (auto _ : state) {
        u32 program = ~0u, set = ~0u;
        for (u32 i = 0; i < draws; ++i) {
            const urender::technique_record& record = *s.shaders[effect_of(i)]->techniques[0].record;
            if (record.program != program) {
                program = record.program;
                raw_program(program);
                set = ~0u;
            }
            if (set_of(i) != set) {
                set = set_of(i);
                raw_bind(bindings[effect_of(i)][set]);
            }
            world.upload(s.worlds[i]);
            glBindBuffer(GL_ARRAY_BUFFER, s.vbs[i % meshes]->name());
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, backend_OGL.quad_ib()->name());
            backend_OGL.apply_declaration(xyzt);
            glDrawElementsBaseVertex(GL_TRIANGLES, grid * grid * 6, GL_UNSIGNED_SHORT, nullptr, 0);
        }
        glFinish();
    }
    raw_done();
    state.SetItemsProcessed(state.iterations() * draws);
}
BENCHMARK(BM_raw_draws)->Unit(benchmark::kMillisecond);

// ---- the material-sorted drawing of a list ------------------------------------------

constexpr u32 list_items = 5120;
constexpr u32 list_chunk = 512;
constexpr u32 list_meshes = 64;
constexpr u32 list_shaders = 8;
constexpr u32 list_techniques = 2;  // a texture set each: 16 materials
constexpr u32 mesh_quads = grid * grid;
constexpr u32 mesh_vertices_count = 4 * mesh_quads;
constexpr u32 static_format = 2;
constexpr u32 instanced_format = 7;
constexpr u32 instances = 256;

// A static mesh in the mesh server's shared buffers.
class bench_mesh final : public urender::model_std {
public:
    bench_mesh(const rshader_ref& shader, u32 index)
    {
        m_shader = shader;
        urender::model_mesh* mesh = urender::model_mesh::allocate();
        mesh->first_vertex = index * mesh_vertices_count;
        mesh->vertex_count = mesh_vertices_count;
        mesh->first_index = 0;
        mesh->triangle_count = 2 * mesh_quads;
        mesh->vertex_format = static_format;
        m_mesh = mesh;
        bounding_sphere = {{0, 0, 0}, 1};
    }
    bench_mesh(const bench_mesh&) = delete;
    void mem_deallocate() override {}
};

// The meshes' grids as 32-byte static vertices (position, then the texture
// coordinates at byte 24) and one grid's indices, in the mesh server.
void fill_mesh_buffers()
{
    urender::mesh_server& server = urender::meshes();
    server._construct(list_meshes * mesh_vertices_count * urender::mesh_server::vertex_size, 6 * mesh_quads * 2);
    auto* vertices = static_cast<u8*>(server.vertex_buffer()->lock());
    for (u32 m = 0; m < list_meshes; ++m) {
        const std::vector<float> xyzt = mesh_vertices(m);
        for (u32 v = 0; v < mesh_vertices_count; ++v) {
            float out[8] = {xyzt[5 * v], xyzt[5 * v + 1], xyzt[5 * v + 2], 0, 0, 0, xyzt[5 * v + 3], xyzt[5 * v + 4]};
            std::memcpy(vertices + size_t(m * mesh_vertices_count + v) * urender::mesh_server::vertex_size, out,
                        sizeof out);
        }
    }
    server.vertex_buffer()->unlock(0, list_meshes * mesh_vertices_count * urender::mesh_server::vertex_size);
    auto* indices = static_cast<u16*>(server.index_buffer()->lock());
    for (u32 q = 0; q < mesh_quads; ++q) {
        const u16 v = u16(4 * q);
        const u16 quad[6] = {v, u16(v + 1), u16(v + 2), u16(v + 2), u16(v + 1), u16(v + 3)};
        std::memcpy(indices + 6 * q, quad, sizeof quad);
    }
    server.index_buffer()->unlock(0, mesh_quads * 6 * 2);
}

struct list_scene {
    std::vector<rshader_ref> shaders;
    u8 techniques[list_techniques] = {};
    std::vector<std::unique_ptr<bench_mesh>> models;
    std::vector<matrix_43T> transforms;
    std::vector<_matrix> worlds;
    std::vector<r_item_std> items;
    // The items in the order the drawer draws them: per chunk, batches in
    // the order of their first item, items in list order.
    std::vector<u32> order;
    rshader_ref instanced;
    std::unique_ptr<bench_mesh> instanced_model;
};

list_scene* g_list = nullptr;

// Eight shaders over the deferred model effect, each of its "normal" and
// "simple" techniques with a texture set of its own.
void make_list_shaders(list_scene& l, const scene& s)
{
    const rshader_ref model_effect = make_shader("deffer_model");
    const str_shared names[list_techniques] = {str_shared("normal"), str_shared("simple")};
    for (u32 t = 0; t < list_techniques; ++t)
        l.techniques[t] = u8(model_effect->choose_technique(&names[t]));
    for (u32 i = 0; i < list_shaders; ++i) {
        rshader_ref shader(new rshader(str_shared(("bench_list_" + std::to_string(i)).c_str())));
        shader->assign(*model_effect);
        shader->name_crc = 0x1000 + i;
        for (u32 t = 0; t < list_techniques; ++t) {
            utechnique& technique = shader->techniques[l.techniques[t]];
            technique.textures = make_set(list_techniques * i + t, s.textures, shader, l.techniques[t]);
            technique.textures_id = list_techniques * i + t;
        }
        l.shaders.push_back(shader);
    }
}

void order_by_batches(list_scene& l)
{
    for (u32 first = 0; first < list_items; first += list_chunk) {
        std::vector<u32> keys;
        for (u32 i = first; i < first + list_chunk; ++i)
            if (std::find(keys.begin(), keys.end(), l.items[i].batch_key) == keys.end())
                keys.push_back(l.items[i].batch_key);
        for (u32 key : keys)
            for (u32 i = first; i < first + list_chunk; ++i)
                if (l.items[i].batch_key == key)
                    l.order.push_back(i);
    }
}

list_scene* build_list_scene(const scene& s)
{
    list_scene* l = new list_scene;
    fill_mesh_buffers();
    make_list_shaders(*l, s);
    for (u32 m = 0; m < list_meshes; ++m)
        l->models.emplace_back(new bench_mesh(l->shaders[m % list_shaders], m));
    u32 random = 12345;
    auto next = [&random] { return (random = random * 1664525u + 1013904223u) >> 8; };
    l->transforms.resize(list_items);
    for (u32 i = 0; i < list_items; ++i) {
        l->transforms[i] = {{{1, 0, 0, 0.0001f * float(i % 97)}, {0, 1, 0, -0.0001f * float(i % 89)}, {0, 0, 1, 0}}};
        l->worlds.push_back(urender::from_43T(l->transforms[i]));
        r_item_std item;
        item.model = l->models[next() % list_meshes].get();
        const u32 shader = u32(std::find_if(l->shaders.begin(), l->shaders.end(),
                                            [&](const rshader_ref& r) { return r.get() == item.model->shader().get(); }) -
                               l->shaders.begin());
        const u32 t = next() % list_techniques;
        item.technique = l->techniques[t];
        item.batch_key = l->shaders[shader]->name_crc ^ (t + 1) << 16;
        item.material_id = list_techniques * shader + t;
        item.xform = &l->transforms[i];
        item.weight = 1.0f - float(i) / list_items;
        l->items.push_back(item);
    }
    order_by_batches(*l);
    l->instanced = make_shader("deffer_model/instanced=1");
    l->instanced_model.reset(new bench_mesh(l->instanced, 0));
    return l;
}

// The drawer's frame: the target, identity camera and HUD projections, the
// main phase.
void start_list_frame(const scene& s)
{
    backend_OGL.set_rtargets(s.target.get(), nullptr, nullptr, nullptr);
    urender::draw_context.camera_projection = m4f_identity;
    urender::draw_context.hud_projection = m4f_identity;
    urender::draw_context.screen_width = urender::draw_context.screen_height = 64;
    backend_mt.set_v(m4f_identity);
    rimpl.phase(0, false);
}

void raw_list(const list_scene& l, const std::vector<raw_set>& bindings, raw_world_block& world)
{
    const urender::mesh_server& server = urender::meshes();
    glViewport(0, 0, 64, 64);
    u32 key = ~0u;
    for (u32 i : l.order) {
        const r_item_std& item = l.items[i];
        if (item.batch_key != key) {
            key = item.batch_key;
            raw_program(static_cast<const rshader*>(item.model->shader().get())->techniques[item.technique].record->program);
            raw_bind(bindings[item.material_id]);
            glBindBuffer(GL_ARRAY_BUFFER, server.vertex_buffer()->name());
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, server.index_buffer()->name());
            backend_OGL.apply_declaration(static_format);
        }
        world.upload(l.worlds[i]);
        glDrawElementsBaseVertex(GL_TRIANGLES, 6 * mesh_quads, GL_UNSIGNED_SHORT, nullptr,
                                 GLint(item.model->mesh()->first_vertex));
    }
}

void normal_list_vs_raw(benchmark::State& state)
{
    const scene& s = *g_scene;
    list_scene& l = *g_list;
    start_list_frame(s);
    std::vector<raw_set> bindings;
    for (u32 m = 0; m < list_shaders * list_techniques; ++m) {
        const utechnique& t = l.shaders[m / list_techniques]->techniques[l.techniques[m % list_techniques]];
        bindings.push_back(raw_bindings(*t.textures, *t.record));
    }
    raw_world_block world;
    r_item_list list;
    const auto ours = [&] {
        rimpl.rsg_render_normal(list);
        backend_mt.kickoff(false);
        glFinish();
    };
    const auto raw = [&] {
        raw_list(l, bindings, world);
        glFinish();
        raw_done();
    };
    bench::paired_times times;
    for (auto _ : state) {
        list.clear();
        for (const r_item_std& item : l.items)
            (void)list.push_back(item);
        const double work = bench::wall_time(ours);
        times.add(work, bench::wall_time(raw));
        state.SetIterationTime(work);
    }
    state.counters["ratio"] = times.ratio();
    list.clear();
    for (const r_item_std& item : l.items)
        (void)list.push_back(item);
    count_drawn(state, ours, raw);
    state.SetItemsProcessed(state.iterations() * list_items);
}
BENCHMARK(normal_list_vs_raw)->Unit(benchmark::kMillisecond)->UseManualTime();

// The records stream_NS writes: the transform's rows carried by the view,
// row 3 zero (no owner).
void raw_records(const list_scene& l, const _matrix& view, std::vector<vformat::v_instance_data>& out)
{
    for (u32 i = 0; i < instances; ++i) {
        const matrix_43T& t = l.transforms[i];
        vformat::v_instance_data& record = out[i];
        const float* v = &view.i.x;
        for (u32 r = 0; r < 3; ++r)
            for (u32 c = 0; c < 4; ++c)
                record.rows[r][c] = v[4 * c + 0] * t.m[r][0] + v[4 * c + 1] * t.m[r][1] + v[4 * c + 2] * t.m[r][2] +
                                    v[4 * c + 3] * t.m[r][3];
        record.rows[3][0] = record.rows[3][1] = record.rows[3][2] = record.rows[3][3] = 0;
    }
}

void instances_vs_raw(benchmark::State& state)
{
    const scene& s = *g_scene;
    list_scene& l = *g_list;
    start_list_frame(s);
    rshader* shader = l.instanced.get();
    const str_shared normal("normal");
    const u32 technique = shader->choose_technique(&normal);
    std::vector<r_item_std> items(instances);
    for (u32 i = 0; i < instances; ++i) {
        items[i].model = l.instanced_model.get();
        items[i].xform = &l.transforms[i];
    }
    const urender::mesh_server& server = urender::meshes();
    GLuint records_buffer = 0;
    glGenBuffers(1, &records_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, records_buffer);
    glBufferData(GL_ARRAY_BUFFER, instances * sizeof(vformat::v_instance_data), nullptr, GL_STREAM_DRAW);
    std::vector<vformat::v_instance_data> records(instances);
    urender::instancer batches;
    raw_world_block world;
    const auto ours = [&] {
        backend_mt.set_effect(shader, technique);
        rimpl.draw_setup(l.instanced_model.get(), 1);
        batches.begin();
        for (r_item_std& item : items)
            batches.push(item);
        batches.end();
        backend_mt.kickoff(false);
        glFinish();
    };
    const auto raw = [&] {
        raw_program(shader->techniques[technique].record->program);
        world.upload(m4f_identity);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, server.index_buffer()->name());
        glBindBuffer(GL_ARRAY_BUFFER, server.vertex_buffer()->name());
        backend_OGL.apply_declaration(instanced_format);
        raw_records(l, m4f_identity, records);
        glBindBuffer(GL_ARRAY_BUFFER, records_buffer);
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(records.size() * sizeof records[0]), records.data());
        backend_OGL.apply_instanced_declaration(instanced_format, 0);
        glDrawElementsInstancedBaseVertex(GL_TRIANGLES, 6 * mesh_quads, GL_UNSIGNED_SHORT, nullptr, instances, 0);
        glFinish();
        raw_done();
    };
    bench::paired_times times;
    for (auto _ : state) {
        const double work = bench::wall_time(ours);
        times.add(work, bench::wall_time(raw));
        state.SetIterationTime(work);
    }
    state.counters["ratio"] = times.ratio();
    count_drawn(state, ours, raw);
    glDeleteBuffers(1, &records_buffer);
    state.SetItemsProcessed(state.iterations() * instances);
}
BENCHMARK(instances_vs_raw)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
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
    const vfx::shader_cache_def cache = vfx::shader_cache_with(
        0, {"test_textured", "test_samplers", "test_color", "deffer_model", "deffer_model/instanced=1"});
    const bool loaded = vfx::write_file(folder / "shaders_0.ogl", vfx::shader_cache_file(cache)) &&
                        gres_shader() && urender::g_shader_cache.blob_count() != 0;
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (!loaded) {
        std::fprintf(stderr, "bench_render_draw: the shader cache did not load\n");
        return 1;
    }
    g_scene = build_scene();
    g_list = build_list_scene(*g_scene);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_list;
    urender::meshes()._destruct();
    delete g_scene;
    urender::g_shader_cache.release();
    backend_OGL.hw_stop();
    context.close();
    SDL_Quit();
    return 0;
}
