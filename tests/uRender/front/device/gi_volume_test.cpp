// The global-illumination volumes on the real device: a reflective map lit
// only in one corner (a green floor facing up, seen by a sun looking
// straight down) fills the cells above that corner and nothing far from
// it, and the merge carries each ring volume into the merged one, reading
// an older volume where the box has moved since. The combiner server
// initialises its solver only while "r_gi" is on. A deferred model's
// "shadow_rsm" technique writes the reflective map: its colour times the
// sun's into "$rsmf" and its normal, turned toward the sun, into "$rsmn".
// The combiners that use global illumination add the merged volume's light
// inside its box and nothing outside. The sun renderer's hook gathers only
// once the combiner has initialised the solver.

#include <gtest/gtest.h>

#include <vector>

#include "renderer_device.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/gl_api.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/device/pformat.h"
#include "uRender/backend/shaders/shader_cache.h"
#include "uRender/backend/shaders/shader_fixture.h"
#include "uRender/backend/shaders/shader_manager.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/stream/backend_replay.h"
#include "uRender/backend/textures/texture_server.h"
#include "uRender/lights/gi_solver.h"
#include "uRender/targets/rtx_server_pc.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"

namespace {

using namespace gl;
using urender::gi_solver;

constexpr u32 atlas = 2048;
constexpr u32 corner = 256;
// The floor's stored depth: y = 0 through the sun matrix below.
constexpr float floor_depth = 0.75f;

// The sun looking straight down on x, z in [-24, 24], y from 20 (depth 0)
// to -20 (depth 1): clip x = x / 24, clip y = z / 24.
_matrix sun_matrix()
{
    _matrix m = urender::identity();
    m.i = {1.0f / 24, 0, 0, 0};
    m.j = {0, 0, -1.0f / 40, 0};
    m.k = {0, 1.0f / 24, 0, 0};
    m.c = {0, 0, 0.5f, 1};
    return m;
}

// A volume's texels: 32 x 16 x 32 RGBA floats, x fastest.
struct volume_texels {
    std::vector<float> texels = std::vector<float>(32 * 16 * 32 * 4);
    float at(u32 x, u32 y, u32 z, u32 channel) const { return texels[((z * 16 + y) * 32 + x) * 4 + channel]; }
};

volume_texels read_volume(const rtexture_ref& texture)
{
    volume_texels out;
    glBindTexture(GL_TEXTURE_3D, texture->render_target()->name());
    glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_FLOAT, out.texels.data());
    backend_OGL.raise_dirty(urender::cbackend_OGL::dirty_textures);
    return out;
}

// Cascade 1's square of the atlas (x from 1024, rows from 0) all empty but
// its far corner: clip x and y from 0.5 to 1 (world x, z from 12 to 24),
// the upside-down rows 0 to 255.
void write_reflective_map(urender::crt_server& combiner)
{
    backend_OGL.set_rtargets(combiner.rsmf()->render_target(), combiner.rsmn()->render_target(), nullptr,
                             combiner.smd()->render_target());
    backend_OGL.clear_rtv({0, 0, 0, 0});
    backend_OGL.clear_dsv(1.0f, 0);
    backend_OGL.set_rtargets(nullptr, nullptr, nullptr, nullptr);
    const std::vector<u32> green(corner * corner, 0xFF00FF00u);
    std::vector<float> up(corner * corner * 4, 0.0f);
    for (u32 i = 0; i < corner * corner; ++i)
        up[i * 4 + 1] = 1.0f;
    const std::vector<float> depth(corner * corner, floor_depth);
    const s32 x = s32(atlas - corner);
    glBindTexture(GL_TEXTURE_2D, combiner.rsmf()->render_target()->name());
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, 0, corner, corner, GL_BGRA, GL_UNSIGNED_BYTE, green.data());
    glBindTexture(GL_TEXTURE_2D, combiner.rsmn()->render_target()->name());
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, 0, corner, corner, GL_RGBA, GL_FLOAT, up.data());
    glBindTexture(GL_TEXTURE_2D, combiner.smd()->render_target()->name());
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, 0, corner, corner, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    backend_OGL.raise_dirty(urender::cbackend_OGL::dirty_textures);
}

engine_camera camera_at(float x)
{
    engine_camera camera;
    camera.position = {x, 0, 0, 1};
    camera.direction = {0, 0, 1, 0};
    return camera;
}

class gi_volume : public renderer_device::renderer_test {
protected:
    void SetUp() override
    {
        renderer_device::renderer_test::SetUp();
        if (IsSkipped())
            return;
        saved_snap = urender::r_gi_snap_fwd;
        urender::r_gi_snap_fwd = 0;
        ASSERT_TRUE(folder.load(urender::g_shader_cache,
                                vfx::shader_cache_with(0, {"gi_construct/variation=0", "gi_construct/variation=1",
                                                           "gi_construct/variation=2", "gi_construct/variation=3",
                                                           "gi_merge"})));
        backend_mt.kickoff(false);
    }
    void TearDown() override { urender::r_gi_snap_fwd = saved_snap; }

    void run_frame(gi_solver& solver, float camera_x, u32 frame)
    {
        // As a replay holds the device: the shading lock, then the
        // backend's (a technique's first texture set links under them).
        replay_lock hold;
        solver.begin(camera_at(camera_x), frame);
        solver.RH_gather(backend_OGL, sun_matrix());
    }

    shader_test::cache_folder folder;
    float saved_snap = 0;
};

TEST_F(gi_volume, a_corner_lit_in_the_reflective_map_fills_the_cells_above_it_and_the_merge_carries_them)
{
    urender::crt_server& combiner = rimpl.targets()->combiner();
    write_reflective_map(combiner);
    gi_solver solver;
    solver.initialize();
    ASSERT_NE(solver.construct_shader(0), nullptr);
    ASSERT_NE(solver.merge_shader(0), nullptr);
    // The camera at x = 0.1: the box's corners are (-23.25, -11.25, -23.25)
    // and (24.75, 12.75, 24.75), cells of 1.5 m; y = 0 is at cell row 7.5.
    run_frame(solver, 0.1f, 0);
    const volume_texels red = read_volume(solver.ring(0).r);
    const volume_texels green = read_volume(solver.ring(0).g);
    // Cell 27 lies over x = z = 18, inside the lit corner; row 8 just above
    // the floor, row 12 six metres up.
    EXPECT_GT(green.at(27, 8, 27, 0), 0.01f);
    EXPECT_GT(green.at(27, 8, 27, 0), green.at(27, 12, 27, 0)) << "the bounce fades with distance";
    EXPECT_EQ(red.at(27, 8, 27, 0), 0.0f) << "the floor reflects green only";
    // Light from below: the y coefficient is negative.
    EXPECT_LT(green.at(27, 8, 27, 1), 0.0f);
    EXPECT_EQ(green.at(3, 8, 3, 0), 0.0f) << "cells far from the lit corner stay dark";
    EXPECT_EQ(green.at(27, 4, 27, 0), 0.0f) << "below the floor the floor's back faces away";

    // Only one volume built: the merged one is that volume.
    const volume_texels merged_first = read_volume(solver.merged().g);
    EXPECT_FLOAT_EQ(merged_first.at(27, 8, 27, 0), green.at(27, 8, 27, 0));

    // One cell along +x: volume 0 is read one texel further along x.
    run_frame(solver, 1.6f, 1);
    const volume_texels newest = read_volume(solver.ring(1).g);
    const volume_texels merged = read_volume(solver.merged().g);
    for (u32 x : {20u, 24u, 27u}) {
        const float expected = (newest.at(x, 8, 27, 0) + green.at(x + 1, 8, 27, 0)) / 2;
        EXPECT_NEAR(merged.at(x, 8, 27, 0), expected, 1e-3f * (1 + expected)) << x;
    }
    // The last column has no older texel beside it: the newest alone.
    EXPECT_NEAR(merged.at(31, 8, 27, 0), newest.at(31, 8, 27, 0), 1e-3f);
}

TEST_F(gi_volume, the_combiner_initialises_its_solver_only_while_gi_is_on)
{
    const s32 saved = urender::r_gi;
    urender::rtx_server_pc targets;
    urender::r_gi = 0;
    targets._construct();
    targets.combiner().recompile_combiner(false);
    EXPECT_FALSE(targets.combiner().gi().initialized());
    urender::r_gi = 1;
    targets.combiner().recompile_combiner(false);
    EXPECT_TRUE(targets.combiner().gi().initialized());
    urender::r_gi = saved;
}

TEST_F(gi_volume, a_model_drawn_with_shadow_rsm_writes_its_flux_and_its_normal_toward_the_sun)
{
    shader_test::cache_folder models;
    ASSERT_TRUE(models.load(urender::g_shader_cache, vfx::shader_cache_with(0, {"deffer_model"})));
    rtexture_ref base = gres_texture()->create_texture("$gi_test_grey");
    const std::vector<u32> grey(16, 0xFF808080u);
    base->allocate(pformat::rgba8, 4, 4, 1, grey.data());
    const rshader_ref shader = urender::screen_shader("deffer_model", "t_base=$gi_test_grey");
    ASSERT_NE(shader, nullptr);
    ASSERT_NE(shader->technique_index[rshader::shadow_rsm], rshader::no_technique);

    urender::crt_server& combiner = rimpl.targets()->combiner();
    // A plane at depth 0.5 facing z, lit by a sun far along -z, then +z,
    // coloured (0.2, 0.4, 0.8): the normal turns toward each.
    for (const float sun_z : {-1000.0f, 1000.0f}) {
        backend_mt.set_rtargets(combiner.rsmf()->render_target(), combiner.rsmn()->render_target(), nullptr,
                                combiner.smd()->render_target());
        backend_mt.clear_color({0, 0, 0, 0});
        backend_mt.clear_depth_stencil(1.0f, 0);
        backend_mt.set_w(urender::identity());
        backend_mt.set_v(urender::identity());
        backend_mt.set_p(urender::identity());
        backend_mt.cvar_set_vector(33, {0, 0, sun_z, 0});
        backend_mt.cvar_set_vector(34, {0.2f, 0.4f, 0.8f, 1});
        static const str_shared technique("shadow_rsm");
        backend_mt.set_shader(shader.get(), &technique);
        backend_mt.draw_squad(0.5f);
        backend_mt.kickoff(false);

        u8 flux[4] = {};
        float normal[4] = {};
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glReadPixels(1500, 300, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, flux);
        glReadBuffer(GL_COLOR_ATTACHMENT1);
        glReadPixels(1500, 300, 1, 1, GL_RGBA, GL_FLOAT, normal);
        glReadBuffer(GL_COLOR_ATTACHMENT0);  // where the other suites read
        backend_mt.set_rtargets(nullptr, nullptr, nullptr, nullptr);
        backend_mt.kickoff(false);
        EXPECT_NEAR(flux[0], 26, 2) << sun_z;
        EXPECT_NEAR(flux[1], 51, 2) << sun_z;
        EXPECT_NEAR(flux[2], 102, 2) << sun_z;
        EXPECT_NEAR(normal[0], 0.0f, 1e-3f) << sun_z;
        EXPECT_NEAR(normal[1], 0.0f, 1e-3f) << sun_z;
        EXPECT_NEAR(normal[2], sun_z < 0 ? -1.0f : 1.0f, 1e-3f) << sun_z;
    }
}

TEST_F(gi_volume, the_gi_combiners_add_the_merged_volumes_light_inside_its_box_only)
{
    shader_test::cache_folder combiners;
    ASSERT_TRUE(combiners.load(urender::g_shader_cache,
                               vfx::shader_cache_with(0, {"combine/pm_final=1", "combine/pm_acc_gi=1"})));
    gi_solver solver;
    solver.initialize();
    // Green's first coefficient 1 everywhere: irradiance 0.886 around any
    // normal; red and blue nothing.
    const std::vector<float> zero(32 * 16 * 32 * 4, 0.0f);
    std::vector<float> green(32 * 16 * 32 * 4, 0.0f);
    for (size_t i = 0; i < green.size(); i += 4)
        green[i] = 1.0f;
    auto fill = [](const rtexture_ref& texture, const std::vector<float>& texels) {
        glBindTexture(GL_TEXTURE_3D, texture->render_target()->name());
        glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA16F, 32, 16, 32, 0, GL_RGBA, GL_FLOAT, texels.data());
    };
    fill(solver.merged().r, zero);
    fill(solver.merged().g, green);
    fill(solver.merged().b, zero);
    backend_OGL.raise_dirty(urender::cbackend_OGL::dirty_textures);

    urender::rtx_server_pc& targets = *rimpl.targets();
    auto clear = [&](urender::rtx_server_pc::target which, const _vector& value) {
        backend_mt.set_rtargets(targets.get(which)->render_target(), nullptr, nullptr, nullptr);
        backend_mt.clear_color(value);
    };
    clear(urender::rtx_server_pc::pos, {0.5f, 0, 0, 0});  // every pixel at depth 0.5
    clear(urender::rtx_server_pc::clr, {1, 1, 1, 1});
    clear(urender::rtx_server_pc::acc, {0, 0, 0, 0});
    clear(urender::rtx_server_pc::tmp0, {0, 0, 0, 0});
    backend_mt.set_w(urender::identity());
    backend_mt.set_v(urender::identity());
    backend_mt.set_p(urender::identity());
    backend_mt.cvar_set_vector(9, {0, 0, 0, 0});  // no ambient
    // The box covers the left half of the view (x from -1 to 0).
    const _vector box[2] = {{-1, -1, -1, 0}, {0, 1, 1, 0}};
    backend_mt.cvar_set_array(urender::gi_solver::gi_bbox_constant, box, 2);
    static const str_shared technique("combine");
    for (const char* name : {"combine/pm_final=1", "combine/pm_acc_gi=1"}) {
        const rshader_ref combiner = urender::screen_shader(name, "t_shr=$gi_ra/t_shg=$gi_ga/t_shb=$gi_ba");
        ASSERT_NE(combiner, nullptr) << name;
        backend_mt.set_rtargets(targets.get(urender::rtx_server_pc::tmp0)->render_target(), nullptr, nullptr,
                                nullptr);
        backend_mt.set_shader(combiner.get(), &technique);
        backend_mt.draw_squad(0);
        backend_mt.kickoff(false);
        float inside[4] = {}, outside[4] = {};
        const s32 width = s32(targets.get(urender::rtx_server_pc::tmp0)->render_target()->width());
        const s32 height = s32(targets.get(urender::rtx_server_pc::tmp0)->render_target()->height());
        glReadPixels(width / 4, height / 2, 1, 1, GL_RGBA, GL_FLOAT, inside);
        glReadPixels(3 * width / 4, height / 2, 1, 1, GL_RGBA, GL_FLOAT, outside);
        EXPECT_NEAR(inside[0], 0.0f, 0.01f) << name;
        EXPECT_NEAR(inside[1], 0.886f, 0.01f) << name;
        EXPECT_NEAR(outside[1], 0.0f, 0.01f) << name;
    }
    backend_mt.set_rtargets(nullptr, nullptr, nullptr, nullptr);
    backend_mt.kickoff(false);
}

// Counts the instanced draws the hook makes.
class draw_counter final : public urender::cbackend_base {
public:
    int draws = 0;
    void draw_instanced(u32, u32, u32, u32, u32, u32, u32, u32, bool) override { ++draws; }
};

TEST_F(gi_volume, the_sun_renderers_hook_gathers_only_once_the_combiner_has_initialised_the_solver)
{
    gi_solver& solver = rimpl.targets()->combiner().gi();
    ASSERT_FALSE(solver.initialized()) << "r_gi is 0 in this binary";
    draw_counter counter;
    urender::cbackend_base* device = backend_mt.device();
    backend_mt.kickoff(false);
    backend_mt.set_device(&counter);
    urender::gi_run(sun_matrix());
    EXPECT_EQ(counter.draws, 0);
    EXPECT_FALSE(solver.initialized()) << "nothing is made under the backend lock";
    solver.initialize();
    urender::gi_run(sun_matrix());
    backend_mt.set_device(device);
    EXPECT_EQ(counter.draws, 2) << "the construct pass and the merge";
    EXPECT_EQ(solver.ring_slot(), engine.frame() % gi_solver::ring_size);
}

} // namespace
