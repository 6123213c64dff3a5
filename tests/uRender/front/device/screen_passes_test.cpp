// The screen passes on the real device: the targets a scene binds, in
// order (seen by a recording device double), a known "$clr" reaching the
// back buffer through the combiner's resolve, the post-process grading a
// known colour by the colour-grading volume, and the combiner's cache of
// variants. The shader cache holds only the effects drawn here.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/gl_api.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/shaders/shader_cache.h"
#include "uRender/backend/shaders/shader_fixture.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/textures/ogl_tex.h"
#include "uRender/backend/textures/texture_server.h"
#include "renderer_device.h"
#include "uRender/front/crender.h"
#include "uRender/gather/gather_context.h"
#include "uRender/lights/light_server.h"
#include "uRender/targets/rtx_server_pc.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/window/window.h"
#include "graphics/texture_writers.h"

namespace {

using namespace gl;

// Records each set-render-targets as "c0,c1,c2|depth" in target names.
class recording_device final : public urender::cbackend_base {
public:
    explicit recording_device(const urender::rtx_server_pc& targets) : m_targets(targets) {}

    std::vector<std::string> binds;

    void set_rtargets(urender::ogl_tex* c0, urender::ogl_tex* c1, urender::ogl_tex* c2,
                      urender::ogl_tex* depth) override
    {
        binds.push_back(name(c0) + "," + name(c1) + "," + name(c2) + "|" + name(depth));
    }

private:
    std::string name(urender::ogl_tex* texture) const
    {
        if (!texture)
            return "-";
        for (u32 i = 0; i < urender::rtx_server_pc::target_count; ++i) {
            const rtexture* target = m_targets.get(urender::rtx_server_pc::target(i));
            if (target && target->render_target() == texture)
                return urender::rtx_server_pc::target_names[i];
        }
        return "depth";
    }

    const urender::rtx_server_pc& m_targets;
};

class screen_passes : public renderer_device::renderer_test {};

TEST_F(screen_passes, a_scene_binds_the_targets_in_the_frames_order)
{
    urender::rtx_server_pc& targets = *rimpl.targets();
    recording_device recorder(targets);
    urender::cbackend_base* device = backend_mt.device();
    backend_mt.kickoff(false);
    backend_mt.set_device(&recorder);
    u16 hint = 0;
    frustum view;
    gather_context context(hint, gather_context::kind_main, nullptr, &view, urender::identity(), {0, 0, 0, 1}, 0, 0, {});
    rimpl.render_scene(context);
    backend_mt.kickoff(false);
    backend_mt.set_device(device);

    std::vector<std::string> expected = {"$clr,-,-|depth", "$clr,$nrm,-|depth"};
    if (rimpl.options().quality_level >= 2)
        expected.push_back("$ssao,-,-|-");
    // The sun's three cascades into the depth atlas "$smd".
    if (rimpl.lights()->need_sun())
        expected.insert(expected.end(), 3, "-,-,-|depth");
    // The lights' accumulation (with no shadowed light, one pass for the
    // unshadowed ones), then the sun's, into "$acc".
    const std::vector<std::string> rest = {
        "$acc,-,-|depth", "$acc,-,-|depth",
        "$tmp0,-,-|-",  "$tmp0,-,-|depth", "$nrm,-,-|depth", "$blm1,$blm2,$blm3|-", "$blmt,-,-|-",
        "$blm1,-,-|-",  "$blmt,-,-|-",     "$blm2,-,-|-",    "$blmt,-,-|-",         "$blm3,-,-|-",
        "$bx2t,-,-|-",  "$bx2,-,-|-",      "$bx4t,-,-|-",    "$bx4,-,-|-",          "$bx8t,-,-|-",
        "$bx8,-,-|-",   "$bx16t,-,-|-",    "$bx16,-,-|-",    "$blm3,-,-|-",         "$blm3,-,-|-",
        "$ssao,-,-|-",  "-,-,-|-"};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(recorder.binds, expected);
}

// The resolve of "$ssao" to the window, read back at one pixel.
std::array<u8, 4> resolved_pixel(urender::rtx_server_pc& targets)
{
    targets.post_end();
    backend_mt.kickoff(false);
    std::array<u8, 4> rgba = {};
    glReadBuffer(GL_BACK);
    glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// The post-process of "$tmp0" (no bloom) through the resolve, read back
// at one pixel.
std::array<u8, 4> post_processed(urender::rtx_server_pc& targets, const std::array<float, 4>& image)
{
    backend_mt.set_rtargets(targets.get(urender::rtx_server_pc::tmp0)->render_target(), nullptr, nullptr, nullptr);
    backend_mt.clear_color({image[0], image[1], image[2], image[3]});
    backend_mt.set_rtargets(targets.get(urender::rtx_server_pc::blm1)->render_target(), nullptr, nullptr, nullptr);
    backend_mt.clear_color({0.0f, 0.0f, 0.0f, 0.0f});
    targets.post_begin();
    const str_shared technique("combine_post");
    backend_mt.set_shader(targets.combiner().combiner(), &technique);
    backend_mt.draw_squad(0);
    return resolved_pixel(targets);
}

// The post-process writes the frame's image into "$ssao"; the resolve
// takes it from there to the window ("$clr" holds the surfaces' colour).
TEST_F(screen_passes, the_post_processed_image_reaches_the_back_buffer_through_the_resolve)
{
    shader_test::cache_folder folder;
    ASSERT_TRUE(folder.load(urender::g_shader_cache,
                            vfx::shader_cache_with(0, {"combine/pm_final=1/nogi=1", "combine/pm_normals=1"})));
    urender::rtx_server_pc targets;
    targets._construct();
    ASSERT_NE(targets.combiner().combiner(), nullptr);

    backend_mt.set_rtargets(targets.get(urender::rtx_server_pc::clr)->render_target(), nullptr, nullptr, nullptr);
    backend_mt.clear_color({1.0f, 0.0f, 0.0f, 1.0f});
    backend_mt.set_rtargets(targets.get(urender::rtx_server_pc::ssao)->render_target(), nullptr, nullptr, nullptr);
    backend_mt.clear_color({0.25f, 0.5f, 0.75f, 1.0f});
    const std::array<u8, 4> rgba = resolved_pixel(targets);
    EXPECT_NEAR(rgba[0], 64, 2);
    EXPECT_NEAR(rgba[1], 128, 2);
    EXPECT_NEAR(rgba[2], 191, 2);
}

// The volume graded from one table with the camera's neutral adjustments.
vfx::bytes graded_volume(const vfx::bytes& table)
{
    vfx::bytes volume(textures::server::colorgrade_bytes, 0);
    const textures::server::grading_inputs in{table.data(), table.data(), 1, {1.0f / 3, 1.0f / 3, 1.0f / 3},
                                              0, {1, 1, 1}, {0, 0, 0}};
    textures::server::grade(in, volume.data());
    return volume;
}

TEST_F(screen_passes, the_final_image_takes_the_colour_grade_which_starts_neutral)
{
    shader_test::cache_folder folder;
    ASSERT_TRUE(folder.load(urender::g_shader_cache,
                            vfx::shader_cache_with(0, {"combine/pm_final=1/nogi=1", "combine/pm_normals=1"})));
    urender::rtx_server_pc targets;
    targets._construct();
    ASSERT_NE(targets.combiner().combiner(), nullptr);
    urender::ogl_tex* volume = gres_texture()->colorgrade_texture();
    ASSERT_NE(volume, nullptr);
    const std::array<float, 4> image = {0.25f, 0.5f, 0.75f, 1.0f};

    // No table has loaded in this binary: the volume the device started
    // with changes nothing.
    u32 size = 0;
    const u8* start = volume->s_access(0, 0, size);
    ASSERT_EQ(size, textures::server::colorgrade_bytes);
    EXPECT_EQ(vfx::bytes(start, start + size), vfx::bytes(size, 127));
    std::array<u8, 4> rgba = post_processed(targets, image);
    EXPECT_NEAR(rgba[0], 64, 2);
    EXPECT_NEAR(rgba[1], 128, 2);
    EXPECT_NEAR(rgba[2], 191, 2);

    // A table of red +64 and blue -64 (byte 2 red, byte 0 blue): about
    // half a unit each way, so red 0.25 -> 0.75 and blue 0.75 -> 0.25.
    const vfx::bytes warm = graded_volume(vfx::colorgrade_file({-64, 0, 64}));
    backend_OGL.load_surface_from_RAM(volume, 0, 0, warm.data(), u32(warm.size()));
    rgba = post_processed(targets, image);
    EXPECT_NEAR(rgba[0], 191, 3);
    EXPECT_NEAR(rgba[1], 128, 2);
    EXPECT_NEAR(rgba[2], 64, 3);

    // A presentation mode shows the frame as it is.
    const urender::server::presentation_mode saved = urender::g_presentation_mode;
    urender::g_presentation_mode = 9;
    targets.combiner().recompile_combiner(false);
    rgba = post_processed(targets, image);
    EXPECT_NEAR(rgba[0], 64, 2);
    EXPECT_NEAR(rgba[2], 191, 2);
    urender::g_presentation_mode = saved;

    const vfx::bytes neutral = graded_volume(vfx::colorgrade_file({0, 0, 0}));
    backend_OGL.load_surface_from_RAM(volume, 0, 0, neutral.data(), u32(neutral.size()));
}

TEST_F(screen_passes, a_combiner_variant_compiles_once_and_is_found_again)
{
    shader_test::cache_folder folder;
    ASSERT_TRUE(folder.load(urender::g_shader_cache,
                            vfx::shader_cache_with(0, {"combine/pm_final=1/nogi=1", "combine/pm_normals=1"})));
    const urender::server::presentation_mode saved = urender::g_presentation_mode;
    urender::rtx_server_pc targets;
    targets._construct();
    urender::crt_server& combiner = targets.combiner();
    rshader* final_variant = combiner.combiner();
    ASSERT_NE(final_variant, nullptr);
    EXPECT_EQ(combiner.combiner_count(), 1u);

    urender::g_presentation_mode = 9;
    combiner.recompile_combiner(false);
    rshader* normals = combiner.combiner();
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(normals->name, str_shared("combine/pm_normals=1"));
    EXPECT_EQ(combiner.combiner_count(), 2u);

    urender::g_presentation_mode = 0;
    combiner.recompile_combiner(false);
    EXPECT_EQ(combiner.combiner(), final_variant);
    urender::g_presentation_mode = 9;
    combiner.recompile_combiner(false);
    EXPECT_EQ(combiner.combiner(), normals);
    EXPECT_EQ(combiner.combiner_count(), 2u);

    // A variant the cache lacks is kept as a null shader and not asked for
    // again.
    combiner.recompile_combiner_internal(false, true, false);
    EXPECT_EQ(combiner.combiner(), nullptr);
    combiner.recompile_combiner_internal(false, false, false);
    combiner.recompile_combiner_internal(false, true, false);
    EXPECT_EQ(combiner.combiner_count(), 3u);
    urender::g_presentation_mode = saved;
}

} // namespace
