// The sun's shadow helpers. Ratios are of the least processor times over the
// iterations (counter "ratio", work / reference; "share" its inverse).
//
// clipped_aabb_vs_corner_loop: the far-range receivers of 5,000 boxes, half
// of them crossing the clipper's planes, clipped and projected into bounds,
// against a plain loop projecting every box's 8 corners into bounds
// (aim 4).
// compute_caster_model: the caster volume of a view slice for an oblique
// sun, built and turned into planes, per call.
// cascades_vs_raw: the three cascades of 2,000 casters each (a cube of the
// mesh server with the deferred model effect's "shadow" technique, a
// transform each), drawn by sun_renderer::draw 2, 1, 0 (recorded and
// replayed on the OpenGL device of the headless context) against raw
// OpenGL drawing the same meshes with the same transforms depth-only into
// the same atlas squares, one world-view-projection upload and one draw a
// caster. Both sides end with glFinish and are timed alternately by the
// wall clock; "ratio" is ours over raw OpenGL (aim 1.3). The gatherings
// are spawned and their lists filled outside the timing; r_sun_intracull
// is off, so both sides draw every caster into every cascade ("draws").

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "graphics/shader_cache_writer.h"
#include "renderer_bench.h"
#include "thread_clock.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/gl_api.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/backend/shaders/shader_manager.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/textures/ogl_tex.h"
#include "uRender/front/crender.h"
#include "uRender/front/frame_math.h"
#include "uRender/gather/gather_context.h"
#include "uRender/lights/light_server.h"
#include "uRender/lights/rlight.h"
#include "uRender/lights/sun_caster_volume.h"
#include "uRender/lights/sun_clipper.h"
#include "uRender/lights/sun_renderer.h"
#include "uRender/models/mesh_server.h"
#include "uRender/models/model_std.h"
#include "uRender/targets/crt_server.h"
#include "uRender/targets/rtx_server_pc.h"

using namespace gl;

namespace {

constexpr int box_count = 5000;

_aabb3 empty_bounds() { return {{1e30f, 1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f, -1e30f}}; }

// The clipper is the box [-50, 50]^3; even boxes lie inside it, odd ones
// straddle its +x face.
std::vector<_aabb3> receivers()
{
    std::vector<_aabb3> boxes;
    for (int i = 0; i < box_count; ++i) {
        const float y = float(i % 90) - 45;
        const float z = float((i / 90) % 90) - 45;
        const float x = (i & 1) ? 48.0f : float(i % 80) - 40;
        boxes.push_back({{x, y, z, 0}, {x + 4, y + 2, z + 3, 0}});
    }
    return boxes;
}

urender::sun_clipper cube_clipper()
{
    urender::sun_clipper clipper;
    const _plane planes[6] = {{{1, 0, 0}, -50}, {{-1, 0, 0}, -50}, {{0, 1, 0}, -50},
                              {{0, -1, 0}, -50}, {{0, 0, 1}, -50}, {{0, 0, -1}, -50}};
    for (const _plane& p : planes)
        clipper._add(p);
    clipper._finalize();
    return clipper;
}

void extend_by_corners(_aabb3& bounds, const _aabb3& box, const _matrix& m)
{
    for (u32 c = 0; c < 8; ++c) {
        const float x = (c & 1) ? box.max.x : box.min.x;
        const float y = (c & 2) ? box.max.y : box.min.y;
        const float z = (c & 4) ? box.max.z : box.min.z;
        const float w = x * m.i.w + y * m.j.w + z * m.k.w + m.c.w;
        const float inv = 1 / w;
        const float px = (x * m.i.x + y * m.j.x + z * m.k.x + m.c.x) * inv;
        const float py = (x * m.i.y + y * m.j.y + z * m.k.y + m.c.y) * inv;
        const float pz = (x * m.i.z + y * m.j.z + z * m.k.z + m.c.z) * inv;
        bounds.min = {std::min(bounds.min.x, px), std::min(bounds.min.y, py), std::min(bounds.min.z, pz), 1};
        bounds.max = {std::max(bounds.max.x, px), std::max(bounds.max.y, py), std::max(bounds.max.z, pz), 1};
    }
}

void clipped_aabb_vs_corner_loop(benchmark::State& state)
{
    const std::vector<_aabb3> boxes = receivers();
    const urender::sun_clipper clipper = cube_clipper();
    const _matrix cascade = urender::orthographic(60, -60, 60);
    bench::paired_times times;
    for (auto _ : state) {
        _aabb3 clipped = empty_bounds();
        _aabb3 plain = empty_bounds();
        const double work = bench::thread_time([&] {
            for (const _aabb3& box : boxes)
                clipper.clipped_aabb(clipped, box, cascade);
            benchmark::DoNotOptimize(clipped);
        });
        const double reference = bench::thread_time([&] {
            for (const _aabb3& box : boxes)
                extend_by_corners(plain, box, cascade);
            benchmark::DoNotOptimize(plain);
        });
        times.add(work, reference);
        state.SetIterationTime(work);
    }
    state.counters["ratio"] = times.ratio();
    state.counters["share"] = 1 / times.ratio();
}

// The far slice of a camera at the origin looking along +z: 16 to 300 m.
void fill_slice(urender::dumb_convex_volume& volume)
{
    static constexpr _vector corners[8] = {{-1, -1, 0, 1}, {-1, -1, 1, 1}, {-1, 1, 1, 1}, {-1, 1, 0, 1},
                                           {1, 1, 1, 1},   {1, 1, 0, 1},   {1, -1, 1, 1},  {1, -1, 0, 1}};
    static constexpr u32 faces[6][4] = {{0, 3, 5, 7}, {1, 2, 3, 0}, {6, 7, 5, 4},
                                        {4, 2, 1, 6}, {3, 2, 4, 5}, {1, 0, 7, 6}};
    const _matrix to_world = urender::inverse(urender::perspective(70, 16.0f / 9, 16, 300));
    for (const _vector& c : corners) {
        const _vector h = {c.x * to_world.i.x + c.y * to_world.j.x + c.z * to_world.k.x + to_world.c.x,
                           c.x * to_world.i.y + c.y * to_world.j.y + c.z * to_world.k.y + to_world.c.y,
                           c.x * to_world.i.z + c.y * to_world.j.z + c.z * to_world.k.z + to_world.c.z,
                           c.x * to_world.i.w + c.y * to_world.j.w + c.z * to_world.k.w + to_world.c.w};
        (void)volume.points.push_back({h.x / h.w, h.y / h.w, h.z / h.w, 1});
    }
    for (const auto& face : faces) {
        urender::dumb_convex_volume::_poly poly;
        (void)poly.indices.assign(face, face + 4);
        (void)volume.polygons.push_back(std::move(poly));
    }
}

void compute_caster_model(benchmark::State& state)
{
    for (auto _ : state) {
        urender::dumb_convex_volume volume;
        fill_slice(volume);
        r_vector<_plane> planes;
        volume.compute_caster_model(planes, {0.3f, -0.8f, 0.52f, 0});
        benchmark::DoNotOptimize(planes.data());
    }
}

// ---- the cascades drawn ----------------------------------------------------------

constexpr u32 caster_count = 2000;
constexpr u32 cube_vertices = 8, cube_indices = 36;
constexpr u32 static_format = 2;

// A unit cube at the start of the mesh server's buffers.
class caster_cube final : public urender::model_std {
public:
    explicit caster_cube(const rshader_ref& shader)
    {
        m_shader = shader;
        urender::model_mesh* mesh = urender::model_mesh::allocate();
        mesh->first_vertex = 0;
        mesh->vertex_count = cube_vertices;
        mesh->first_index = 0;
        mesh->triangle_count = cube_indices / 3;
        mesh->vertex_format = static_format;
        m_mesh = mesh;
        bounding_box = {{-0.5f, -0.5f, -0.5f, 0}, {0.5f, 0.5f, 0.5f, 0}};
        bounding_sphere = {{0, 0, 0}, 0.87f};
    }
    caster_cube(const caster_cube&) = delete;
    void mem_deallocate() override {}
};

void write_cube()
{
    urender::mesh_server& server = rimpl.meshes();
    auto* vertices = static_cast<u8*>(server.vertex_buffer()->lock());
    for (u32 v = 0; v < cube_vertices; ++v) {
        const float corner[8] = {(v & 1) ? 0.5f : -0.5f, (v & 2) ? 0.5f : -0.5f, (v & 4) ? 0.5f : -0.5f, 0, 0, 0, 0, 0};
        std::memcpy(vertices + v * urender::mesh_server::vertex_size, corner, sizeof corner);
    }
    server.vertex_buffer()->unlock(0, cube_vertices * urender::mesh_server::vertex_size);
    static constexpr u16 faces[cube_indices] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                                2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    auto* indices = static_cast<u16*>(server.index_buffer()->lock());
    std::memcpy(indices, faces, sizeof faces);
    server.index_buffer()->unlock(0, sizeof faces);
}

struct caster_scene {
    rshader_ref shader;
    std::unique_ptr<caster_cube> cube;
    u16 technique = 0;
    std::vector<matrix_43T> transforms;
    std::vector<_matrix> worlds;
    // Raw OpenGL's side.
    GLuint framebuffer = 0, program = 0;
    GLint wvp = -1;
};
caster_scene* g_casters = nullptr;

// 2,000 cubes spread over 60 m around the camera's view, on the ground
// and up to 4 m above it.
caster_scene* build_casters()
{
    caster_scene* scene = new caster_scene;
    scene->shader = rshader_ref(gres_shader()->_cache_effect("deffer_model"));
    const str_shared shadow("shadow");
    const int technique = scene->shader->choose_technique(&shadow);
    if (technique < 0) {
        delete scene;
        return nullptr;
    }
    scene->technique = u16(technique);
    scene->cube.reset(new caster_cube(scene->shader));
    write_cube();
    for (u32 i = 0; i < caster_count; ++i) {
        const float x = float(i % 50) * 1.2f - 30, z = float(i / 50) * 1.5f;
        scene->transforms.push_back({{{1, 0, 0, x}, {0, 1, 0, float(i % 5)}, {0, 0, 1, z}}});
        scene->worlds.push_back(urender::from_43T(scene->transforms.back()));
    }
    glGenFramebuffers(1, &scene->framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, scene->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D,
                           rimpl.targets()->combiner().smd()->render_target()->name(), 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    scene->program = glCreateProgram();
    glAttachShader(scene->program, bench::compile_shader(GL_VERTEX_SHADER, bench::wvp_vertex_source));
    glAttachShader(scene->program, bench::compile_shader(GL_FRAGMENT_SHADER, "#version 400 core\nvoid main() {}\n"));
    glLinkProgram(scene->program);
    scene->wvp = glGetUniformLocation(scene->program, "wvp");
    return scene;
}

// The three gatherings spawned and done, each list holding every caster.
void spawn_with_casters(const caster_scene& scene)
{
    urender::sun_renderer& sun = rimpl.sun();
    for (int index = 2; index >= 0; --index) {
        sun.spawn(index);
        gather_context* context = sun.context(index);
        context->fetch();
        for (const matrix_43T& transform : scene.transforms) {
            r_item_std item;
            item.model = scene.cube.get();
            item.xform = &transform;
            item.technique = scene.technique;
            item.batch_key = 1;
            item.weight = 1;
            (void)context->items_normal.push_back(item);
        }
    }
}

void our_cascades()
{
    urender::sun_renderer& sun = rimpl.sun();
    sun.draw(2);
    sun.draw(1);
    sun.draw(0);
    glFinish();
}

void raw_cascades(const caster_scene& scene)
{
    const urender::mesh_server& server = rimpl.meshes();
    glBindFramebuffer(GL_FRAMEBUFFER, scene.framebuffer);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glClearDepth(1);
    glClear(GL_DEPTH_BUFFER_BIT);
    glUseProgram(scene.program);
    glBindBuffer(GL_ARRAY_BUFFER, server.vertex_buffer()->name());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, server.index_buffer()->name());
    backend_OGL.apply_declaration(static_format);
    const GLint squares[3][2] = {{0, 0}, {1024, 0}, {1024, 1024}};
    for (int index = 2; index >= 0; --index) {
        glViewport(squares[index][0], squares[index][1], 1024, 1024);
        _matrix mirrored = rimpl.sun().matrix(index);
        mirrored.i.y = -mirrored.i.y;
        mirrored.j.y = -mirrored.j.y;
        mirrored.k.y = -mirrored.k.y;
        mirrored.c.y = -mirrored.c.y;
        for (const _matrix& world : scene.worlds) {
            const _matrix m = urender::mul(world, mirrored);
            glUniform4fv(scene.wvp, 4, &m.i.x);
            glDrawElementsBaseVertex(GL_TRIANGLES, cube_indices, GL_UNSIGNED_SHORT, nullptr, 0);
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glFinish();
    // The device caches what it bound last; raw OpenGL changed it.
    backend_OGL.raise_dirty(urender::cbackend_OGL::dirty_technique | urender::cbackend_OGL::dirty_textures |
                            urender::cbackend_OGL::dirty_geometry);
}

void cascades_vs_raw(benchmark::State& state)
{
    if (!g_casters) {
        state.SkipWithError("no OpenGL device or shader cache");
        return;
    }
    bench::paired_times times;
    for (auto _ : state) {
        spawn_with_casters(*g_casters);
        const double ours = bench::wall_time(our_cascades);
        times.add(ours, bench::wall_time([] { raw_cascades(*g_casters); }));
        state.SetIterationTime(ours);
    }
    state.counters["ratio"] = times.ratio();
    spawn_with_casters(*g_casters);
    const u32 before = backend_mt.r_dips();
    const bench::drawn ours = bench::drawn_by(our_cascades);
    state.counters["draws"] = double(backend_mt.r_dips() - before);
    const bench::drawn raw = bench::drawn_by([] { raw_cascades(*g_casters); });
    state.counters["samples"] = double(ours.samples);
    state.counters["raw_samples"] = double(raw.samples);
    state.counters["gl_errors"] = double(ours.errors + raw.errors);
    state.SetItemsProcessed(state.iterations() * 3 * caster_count);
}

// The shader caches of every quality level with the deferred models.
bool write_caches(const std::filesystem::path& folder)
{
    for (u32 quality = 0; quality < 4; ++quality) {
        const vfx::shader_cache_def cache = vfx::shader_cache_with(quality, {"_default", "deffer_model"});
        if (!vfx::write_file(folder / ("shaders_" + std::to_string(quality) + ".ogl"), vfx::shader_cache_file(cache)))
            return false;
    }
    return true;
}

} // namespace

BENCHMARK(clipped_aabb_vs_corner_loop)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(compute_caster_model)->Unit(benchmark::kMicrosecond);
BENCHMARK(cascades_vs_raw)->Unit(benchmark::kMillisecond)->UseManualTime();

// The renderer on the headless context (SDL_VIDEODRIVER=offscreen), a sun
// 50 degrees up, then the benchmarks.
int main(int argc, char** argv)
{
    const bool started = bench::start_renderer(write_caches);
    if (started) {
        urender::rlight& sun = *rimpl.lights()->sun();
        sun.data.direction = {0.3f, -0.77f, 0.5f};
        sun.data.position = {-150, 385, -250};
        g_casters = build_casters();
        // Both sides draw every caster into every cascade.
        urender::r_sun_intracull = 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_casters;
    if (started)
        rimpl.destroy();
    return 0;
}
