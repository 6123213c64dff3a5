// The shader manager on the headless device: a cache of the test effects
// from the cache writer, textures from the texture writers, shaders shared,
// rebuilt and reloaded, their texture sets bound by sampler name, and
// draws replayed into a 64 x 64 target and read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/shader_cache_writer.h"
#include "support/log_capture.h"
#include "uRender/backend/device/gl_api.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/shaders/shader_cache.h"
#include "uRender/backend/shaders/shader_fixture.h"
#include "uRender/backend/shaders/shader_manager.h"
#include "uRender/backend/shaders/uber_shader.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/textures/texture_server_fixture.h"

namespace {

using namespace gl;

// Asks the shared shader manager for variations by effect name and texture string, then compares
// the handles, texture sets and log lines that come back. The fixture puts a small shader cache
// into the mounted content and reloads from it before a case runs, and its teardown empties the
// manager again, so a case starts with no variations left by the one before. Texture sets are made
// on demand, which is why many cases call technique_textures before they look at links, counts or
// positions. The drawing cases record a quad through backend_mt, kick it off and read the target
// back through GL.
constexpr u32 quad_red = 0xFFFF0000, quad_green = 0xFF00FF00, quad_blue = 0xFF0000FF, quad_white = 0xFFFFFFFF;

// 8 x 8 texels in four one-colour DXT1 blocks: quad_red and quad_green above, quad_blue
// and quad_white below.
vfx::rgba_image quadrants()
{
    vfx::rgba_image image = vfx::solid_image(8, 8, 0);
    for (u32 y = 0; y < 8; ++y)
        for (u32 x = 0; x < 8; ++x) {
            // The colours change at x = 4 and y = 4, the edges of the 4 x 4 DXT1 blocks, so no
            // block mixes two colours. Channels of 0 or 255 also survive the 5:6:5 endpoints
            // exactly, which lets the drawing cases compare with ==. Texel (5, 2) is green and (5,
            // 6) is white.
            const u32 argb = y < 4 ? (x < 4 ? quad_red : quad_green) : (x < 4 ? quad_blue : quad_white);
            u8* texel = &image.pixels[(y * 8 + x) * 4];
            // The image stores bytes in R, G, B, A order while the constants are 0xAARRGGBB:
            // quad_red, 0xFFFF0000, becomes FF 00 00 FF.
            texel[0] = u8(argb >> 16), texel[1] = u8(argb >> 8), texel[2] = u8(argb), texel[3] = u8(argb >> 24);
        }
    return image;
}

// Adds a shader cache and one drawable texture to the texture server's fixture, with helpers that
// request shaders, load a texture whole and list what a technique binds.
class shader_manager_test : public texture_test::texture_server_test {
protected:
    void SetUp() override
    {
        texture_server_test::SetUp();
        // A skip inside the base SetUp returns only from that function, so it has to be tested
        // here before the shader manager is touched.
        if (IsSkipped())
            return;
        // The cache has to be in the content before shaders_reload below, which reads it. The 0 in
        // the name is the quality level.
        m_content.add_os_file("shaders_0.ogl", vfx::shader_cache_file(shader_test::drawn_effects()));
        gres_shader()->load_subst();
        gres_shader()->shaders_reload(nullptr);
        // A fatal failure in SetUp keeps the test body from running, so a cache that did not load
        // is reported once here and not as a null shader in each case.
        ASSERT_GT(urender::g_shader_cache.blob_count(), 0u);
    }
    void TearDown() override
    {
        // gtest calls TearDown after a skipped SetUp too, and then there are no shaders to clean
        // up.
        if (IsSkipped())
            return;
        // Runs before the base teardown because the texture sets refer to textures of the texture
        // server.
        gres_shader()->cleanup(true, true);
        texture_server_test::TearDown();
    }
    void add_content() override
    {
        vfx::texture_description d;
        d.width = d.height = 8;
        m_content.add("content\\textures\\quad_dxt1.bin", vfx::description_file(d));
        m_content.add("content\\textures\\quad_dxt1.dds", vfx::dds_file(quadrants(), vfx::dds_format::dxt1));
    }

    static rshader_ref shader(const char* effect, const char* textures)
    {
        // new_variation asks for a matching variation or a new one. Passing an index in its place
        // rebuilds the variation at that index, as the rebuild cases do.
        return gres_shader()->create_shader(effect, textures, nullptr, urender::new_variation, "test");
    }

    // The texture of that name loaded whole from its DDS file.
    rtexture_ref loaded(const char* name)
    {
        // Switched on only around this load. It goes back to 0 before the expectation, so a load
        // that never finishes does not leave the setting on for later cases.
        g_allow_unstreamed = 1;
        rtexture_ref texture = gres_texture()->create_texture(name);
        texture->load();
        // The device texture may be missing for some frames, so it is tested for null before its
        // width. A width of 8 is the full size of quad_dxt1, so the helper suits only textures 8
        // texels wide.
        const bool done = frames_until({}, [&] {
            return texture->device_texture() && texture->device_texture()->width() == 8;
        });
        g_allow_unstreamed = 0;
        EXPECT_TRUE(done) << name;
        return texture;
    }

    // The slot names of a technique's texture set, in loader order, as
    // "slot uniform=texture".
    static std::vector<std::string> textures_of(const rshader& shader, u32 technique)
    {
        // Holds bare surface names such as "rock". A technique without a set gives an empty list,
        // which fails a comparison instead of crashing.
        std::vector<std::string> out;
        const utextureset* set = shader.technique_textures(technique);
        if (!set)
            return out;
        for (const utexture_loader& loader : set->loaders)
            out.push_back(loader.texture->surface_name().c_str());
        return out;
    }
};

TEST_F(shader_manager_test, equal_requests_share_one_variation_and_its_texture_sets)
{
    const rshader_ref a = shader("test_textured", "quad_dxt1");
    ASSERT_TRUE(a);
    EXPECT_EQ(shader("TEST_Textured", "quad_dxt1"), a);
    EXPECT_EQ(shader("test_textured", "Quad_DXT1"), a) << "texture strings are lowered";
    EXPECT_EQ(shader("test_textured", "t_base=quad_dxt1"), a) << "the same textures, spelt out";
    EXPECT_EQ(shader("test_textured", "quad_dxt1//"), a) << "empty pieces name nothing";
    EXPECT_EQ(shader("test_textured", "t_base=quad_dxt1/t_base=rock"), a) << "the first pair of a slot binds";
    EXPECT_EQ(shader("Old_Textured", "quad_dxt1"), a) << "a substitution";
    // In lower case the name matches no substitution, and the cache has no effect called that, so
    // the result is empty.
    EXPECT_FALSE(shader("old_textured", "quad_dxt1")) << "substitutions match the name as requested";
    const rshader_ref other = shader("test_textured", "rock");
    ASSERT_TRUE(other);
    EXPECT_NE(other, a);
    EXPECT_NE(other->technique_textures(0), a->technique_textures(0));
    // The bare piece goes to t_base wherever it stands in the string, so both spellings give the
    // same pairs and the same variation.
    const rshader_ref swapped = shader("test_textured", "t_detail=rock/quad_dxt1");
    EXPECT_EQ(shader("test_textured", "quad_dxt1/t_detail=rock"), swapped) << "pairs in any order";
    EXPECT_NE(swapped, a);

    // A material through the renderer's shader service names slots the
    // effect does not sample: a variation of its own, with a's texture set.
    const urender::shader_ptr material =
        uber_shader(str_shared("test_textured"), str_shared("Quad_DXT1"), nullptr, "test");
    ASSERT_TRUE(material);
    const rshader& through_service = *static_cast<rshader*>(material.get());
    // Variations are told apart by all their pairs, texture sets only by the slots the technique
    // samples. The extra t_envmap and t_rgbnoise pairs therefore make a new variation but not a
    // new set.
    EXPECT_EQ(through_service.technique_textures(0), a->technique_textures(0));
    str_shared effect, textures;
    through_service.get_creation_params(effect, textures);
    EXPECT_STREQ(effect.c_str(), "test_textured");
    EXPECT_STREQ(textures.c_str(), "t_base=quad_dxt1/t_envmap=$env/t_rgbnoise=noise");
    a->get_creation_params(effect, textures);
    // The last request above that returned this variation was "Old_Textured" with "quad_dxt1", so
    // that string replaced "t_base=quad_dxt1/t_base=rock" from the request before it.
    EXPECT_STREQ(textures.c_str(), "quad_dxt1") << "the texture string of the last request";
    EXPECT_EQ(a->techniques.size(), rshader::technique_entries);
    EXPECT_TRUE(a->techniques[1].record);
    // The techniques array has a fixed length; entries past the effect's own techniques have no
    // record, so code that walks it must test for one.
    EXPECT_FALSE(a->techniques[2].record);
}

TEST_F(shader_manager_test, found_templates_and_texture_sets_move_one_place_to_the_front)
{
    ushader_manager& manager = *gres_shader();
    // Empties the templates and sets as well as the variations, since the checks below depend on
    // exact positions.
    manager.cleanup(true, true);
    ASSERT_TRUE(manager._cache_effect("test_color"));
    rshader* textured = manager._cache_effect("test_textured");
    ASSERT_EQ(manager.effect(1), textured);
    // A new template goes to the end, so test_textured starts at 1. Finding it again swaps it with
    // its neighbour and brings it to 0.
    EXPECT_EQ(manager._cache_effect("Test_Textured"), textured);
    EXPECT_EQ(manager.effect(0), textured);

    const rshader_ref rock = shader("test_samplers", "rock");
    const rshader_ref metal = shader("test_samplers", "metal");
    ASSERT_TRUE(rock && metal);
    // The order matters: && asks rock first, so its set is made at 0 and metal's at 1.
    ASSERT_TRUE(rock->technique_textures(0) && metal->technique_textures(0));
    ASSERT_EQ(manager.texture_set(1), metal->technique_textures(0));
    // Another request whose technique binds the same textures.
    const rshader_ref unsampled = shader("test_samplers", "metal/t_nothing=rock");
    ASSERT_TRUE(unsampled);
    EXPECT_NE(unsampled, metal);
    // This call makes the manager search its sets. It finds metal's at 1 and moves it to 0, which
    // the next line checks.
    EXPECT_EQ(unsampled->technique_textures(0), metal->technique_textures(0));
    EXPECT_EQ(manager.texture_set(0), metal->technique_textures(0));
}

TEST_F(shader_manager_test, an_effect_the_cache_does_not_hold_gives_no_shader_and_no_message)
{
    support::log_capture log;
    EXPECT_FALSE(shader("no_such_effect", "rock"));
    // A name of 300 characters must come back as null like any unknown name.
    EXPECT_FALSE(gres_shader()->_cache_effect(std::string(300, 'x').c_str()));
    EXPECT_FALSE(log.has_error());
}

TEST_F(shader_manager_test, technique_indices_name_the_techniques_by_kind)
{
    struct shader_expectation {
        const char* effect;
        u8 indices[rshader::kinds];
    };
    constexpr u8 none = rshader::no_technique;
    // Each position is a technique kind and each value an index into the shader's techniques. For
    // test_textured, kinds 1 and 2 both give technique 0; for test_color only kind 0 is present
    // and gives technique 3.
    const shader_expectation cases[] = {
        // "simple" falls back on "normal".
        {"test_textured", {none, 0, 0, none, none, none, none, none, none}},
        {"test_color", {3, none, none, none, none, none, none, none, none}},
    };
    for (const shader_expectation& c : cases) {
        const rshader_ref made = shader(c.effect, "rock");
        ASSERT_TRUE(made) << c.effect;
        EXPECT_TRUE(std::equal(std::begin(c.indices), std::end(c.indices), made->technique_index)) << c.effect;
    }
}

TEST_F(shader_manager_test, a_technique_links_when_its_texture_set_is_first_asked_for)
{
    const rshader_ref made = shader("test_textured", "quad_dxt1");
    ASSERT_TRUE(made);
    ASSERT_TRUE(made->techniques[0].record && made->techniques[1].record);
    for (u32 t : {0u, 1u})
        EXPECT_FALSE(made->techniques[t].record->linked) << "technique " << t << ": made, not linked";
    // Asking for the set is what links the technique. Technique 1 stays unlinked because each
    // technique is linked on its own request.
    const utextureset* set = made->technique_textures(0);
    ASSERT_TRUE(set);
    EXPECT_TRUE(made->techniques[0].record->linked);
    EXPECT_FALSE(made->techniques[1].record->linked) << "a technique nobody asked for";
    EXPECT_EQ(made->technique_textures(0), set) << "made once";
    EXPECT_EQ(made->technique_textures_id(0), set->identifier);
    EXPECT_FALSE(made->technique_textures(rshader::technique_entries - 1)) << "an entry without a record";
    EXPECT_FALSE(gres_shader()->effect(0)->technique_textures(0)) << "a template holds no set";

    // A rebuild in place makes the sets again from the new string.
    u32 index = 0;
    // The loop has no bound: it relies on made being listed, which holds while the manager keeps
    // the variation.
    while (gres_shader()->variation(index) != made.get())
        ++index;
    // Passing the index rebuilds that variation, so the handle in made stays valid and its next
    // set comes from "rock".
    ASSERT_TRUE(gres_shader()->create_shader("test_textured", "rock", nullptr, index, "test"));
    ASSERT_TRUE(made->technique_textures(0));
    EXPECT_EQ(textures_of(*made, 0), std::vector<std::string>{"rock"});
}

TEST_F(shader_manager_test, texture_sets_bind_slots_by_sampler_name_sorted_by_location)
{
    struct shader_expectation {
        const char* textures;
        std::vector<std::string> bound;  // sorted
    };
    const shader_expectation cases[] = {
        // t_base finds s_base, t_detail s_detail_local; t_zbuffer takes the
        // global "$base_dsv" unless the string names it; t_env is never named.
        {"quad_dxt1", {"$base_dsv", "quad_dxt1"}},
        {"quad_dxt1/t_detail=rock", {"$base_dsv", "quad_dxt1", "rock"}},
        {"t_zbuffer=rock/quad_dxt1", {"quad_dxt1", "rock"}},
        {"t_nothing=rock", {"$base_dsv"}},
    };
    for (const shader_expectation& c : cases) {
        const rshader_ref made = shader("test_samplers", c.textures);
        ASSERT_TRUE(made) << c.textures;
        const utextureset* set = made->technique_textures(0);
        ASSERT_TRUE(set) << c.textures;
        std::vector<std::string> bound = textures_of(*made, 0);
        // Strictly rising handles show both that the loaders are sorted and that no location is
        // bound twice.
        for (u32 i = 1; i < set->loaders.size(); ++i)
            EXPECT_LT(set->loaders[i - 1].handle, set->loaders[i].handle) << c.textures;
        for (const utexture_loader& loader : set->loaders)
            EXPECT_TRUE(loader.handle & 0x80000000u);
        // Loader order follows the sampler locations, which the linker picks, so the names are
        // sorted before they are compared with the table.
        std::sort(bound.begin(), bound.end());
        EXPECT_EQ(bound, c.bound) << c.textures;
        EXPECT_EQ(made->techniques[0].textures_id, set->identifier);
    }
}

TEST_F(shader_manager_test, a_set_takes_its_surface_vectors_from_the_first_texture_with_companions)
{
    const rshader_ref plain = shader("test_samplers", "rock");
    const rshader_ref detailed = shader("test_samplers", "detailed");
    ASSERT_TRUE(plain && detailed);
    const utextureset& none = *plain->technique_textures(0);
    // rock has no companion textures, so both its vectors must be zero and not left over from
    // another set.
    for (const _vector& v : none.surface)
        EXPECT_TRUE(v.x == 0 && v.y == 0 && v.z == 0 && v.w == 0);
    const rtexture_ref source = gres_texture()->create_texture("detailed");
    // The expected values are read from the texture itself, so the case checks which field lands
    // in which component: the two detail scales, parallax and intensity in the first vector,
    // displacement height in the w of the second.
    const utextureset& set = *detailed->technique_textures(0);
    EXPECT_FLOAT_EQ(set.surface[0].x, source->detail_u_scale());
    EXPECT_FLOAT_EQ(set.surface[0].y, source->detail_v_scale());
    EXPECT_FLOAT_EQ(set.surface[0].z, source->parallax_scale());
    EXPECT_FLOAT_EQ(set.surface[0].w, source->detail_intensity());
    EXPECT_FLOAT_EQ(set.surface[1].w, source->displacement_height());
}

TEST_F(shader_manager_test, a_rebuild_by_index_changes_the_variation_in_place)
{
    const rshader_ref first = shader("test_textured", "rock");
    ASSERT_TRUE(first);
    u32 index = 0;
    while (gres_shader()->variation(index) != first.get())
        ++index;
    const rshader_ref rebuilt = gres_shader()->create_shader("test_textured", "quad_dxt1", nullptr, index, "test");
    // The same handle comes back, so whoever already holds the shader sees the new textures
    // without asking again.
    EXPECT_EQ(rebuilt, first);
    EXPECT_EQ(textures_of(*first, 0), std::vector<std::string>{"quad_dxt1"});
    support::log_capture log;
    // An index past the end gives an empty result and a logged error; it does not create a
    // variation.
    EXPECT_FALSE(gres_shader()->create_shader("test_textured", "rock", nullptr, 5000, "test"));
    EXPECT_TRUE(log.has_error("no shader variation 5000"));
}

TEST_F(shader_manager_test, a_partial_cleanup_keeps_the_first_three_variations)
{
    const char* const textures[] = {"rock", "metal", "quad_dxt1", "detailed", "t00"};
    // The returned references are dropped at once, so these five are held by nobody outside the
    // manager.
    for (const char* name : textures)
        ASSERT_TRUE(shader("test_textured", name));
    const rshader_ref held = shader("test_samplers", "rock");
    ASSERT_TRUE(held->technique_textures(0));
    EXPECT_EQ(gres_shader()->variation_count(), 6u);
    gres_shader()->cleanup(false, false);
    // Six variations lose the two that are neither among the first three nor held from outside: 6
    // - 2 = 4.
    EXPECT_EQ(gres_shader()->variation_count(), 4u) << "three kept, one held";
    EXPECT_GT(gres_shader()->effect_count(), 0u) << "a partial cleanup keeps the templates";
    // With the second flag set the first three lose their protection, and only the variation still
    // held here survives.
    gres_shader()->cleanup(false, true);
    EXPECT_EQ(gres_shader()->variation_count(), 1u);
    EXPECT_EQ(gres_shader()->variation(0), held.get());
    EXPECT_EQ(gres_shader()->texture_set_count(), 1u) << "the held variation's set";
}

// Draws a full-target quad of the shader's "normal" technique into a
// 64 x 64 target and reads its pixels back (0xAARRGGBB, rows bottom up).
std::vector<u32> draw_quad(rshader* shader)
{
    const urender::render_target_pair target =
        backend_OGL.create_renderable_tex(pformat::rgba8, urender::texture_dims{64, 64, 1, false});
    EXPECT_TRUE(target.target);
    // ASSERT macros need a void function, so a failure returns an empty vector, which the size
    // check in expect_quadrants then reports.
    if (!target.target)
        return {};
    // Static, so the address given to set_shader stays valid after this function returns.
    static const str_shared normal("normal");
    backend_mt.set_rtargets(target.target.get(), nullptr, nullptr, nullptr);
    backend_mt.clear_color({0, 0, 0, 0});
    // With three identity matrices the quad's positions are already clip coordinates, and -1 to 1
    // covers the whole target.
    backend_mt.set_w(urender::identity());
    backend_mt.set_v(urender::identity());
    backend_mt.set_p(urender::identity());
    backend_mt.set_shader(shader, &normal);
    // Each vertex is x, y, z, u, v. v is 0 at the top edge (y = 1) and 1 at the bottom, so the
    // first texel row, red and green, lands at the top of the target.
    const float quad[6][5] = {{-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}, {-1, 1, 0.5f, 0, 0},
                              {-1, 1, 0.5f, 0, 0},  {1, -1, 0.5f, 1, 1}, {1, 1, 0.5f, 1, 0}};
    u32 first = 0;
    // first receives the position of these vertices in the shared buffer and has to be passed on
    // to the draw call.
    void* vertices = backend_mt.vb_lock(6, sizeof(quad[0]), first);
    EXPECT_TRUE(vertices);
    if (!vertices)
        return {};
    std::memcpy(vertices, quad, sizeof(quad));
    backend_mt.vb_unlock(6, sizeof(quad[0]));
    backend_mt.st_geometry(10, backend_mt.vs_buffer(), nullptr);
    backend_mt.dp_nonindexed(4, first, 2);
    backend_mt.set_rtargets(nullptr, nullptr, nullptr, nullptr);
    // The calls above are replayed by the kickoff, so the GL read below has to come after it.
    backend_mt.kickoff(false);

    std::vector<u8> rgba(64 * 64 * 4);
    glBindTexture(GL_TEXTURE_2D, target.texture->name());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<u32> pixels(64 * 64);
    // Packs R, G, B, A bytes into 0xAARRGGBB, the form of the quad constants: FF 00 00 FF becomes
    // 0xFFFF0000.
    for (u32 i = 0; i < pixels.size(); ++i)
        pixels[i] = u32(rgba[i * 4 + 3]) << 24 | u32(rgba[i * 4]) << 16 | u32(rgba[i * 4 + 1]) << 8 | rgba[i * 4 + 2];
    return pixels;
}

// GL returns the bottom row first, so the row is flipped: (16, 16) from the top is row 47, index
// 47 * 64 + 16 = 3024.
u32 target_pixel(const std::vector<u32>& pixels, u32 x, u32 y_from_top) { return pixels[(63 - y_from_top) * 64 + x]; }

void expect_quadrants(const std::vector<u32>& pixels)
{
    ASSERT_EQ(pixels.size(), 64u * 64u);
    // The four points are the middles of the 32 x 32 quadrants. Pixel 16 falls between texels 1
    // and 2, both inside one block, so even linear filtering gives a pure colour.
    EXPECT_EQ(target_pixel(pixels, 16, 16), quad_red);
    EXPECT_EQ(target_pixel(pixels, 48, 16), quad_green);
    EXPECT_EQ(target_pixel(pixels, 16, 48), quad_blue);
    EXPECT_EQ(target_pixel(pixels, 48, 48), quad_white);
}

TEST_F(shader_manager_test, a_reload_relinks_every_effect_and_empties_the_shaders_of_vanished_ones)
{
    const rshader_ref quad = shader("test_textured", "quad_dxt1");
    ASSERT_TRUE(quad);
    urender::effect_ref linked = quad->effect;
    gres_shader()->shaders_reload("1");
    EXPECT_TRUE(quad->effect && quad->effect != linked) << "a partial reload links anew too";
    EXPECT_TRUE(quad->techniques[0].record);

    vfx::shader_cache_def without = shader_test::drawn_effects();
    without.effects.erase(std::remove_if(without.effects.begin(), without.effects.end(),
                                         [](const vfx::cache_effect_def& e) { return e.name == "test_textured"; }),
                          without.effects.end());
    // Replaces the cache under the same name, so the next reload no longer finds test_textured.
    m_content.add_os_file("shaders_0.ogl", vfx::shader_cache_file(without));
    support::log_capture log;
    gres_shader()->shaders_reload(nullptr);
    EXPECT_TRUE(log.has_error("'test_textured' is not in the reloaded shader cache"));
    // The handle outlives its effect: the shader stays but has no effect or technique records, so
    // users must test for them.
    EXPECT_FALSE(quad->effect);
    for (const utechnique& technique : quad->techniques)
        EXPECT_FALSE(technique.record);

    m_content.add_os_file("shaders_0.ogl", vfx::shader_cache_file(shader_test::drawn_effects()));
    gres_shader()->shaders_reload(nullptr);
    EXPECT_TRUE(quad->effect);
    // The shader kept its texture string while it was empty, so the returning effect fills the
    // same handle with the same textures.
    EXPECT_EQ(textures_of(*quad, 0), std::vector<std::string>{"quad_dxt1"});
}

TEST_F(shader_manager_test, a_quad_shows_the_dxt1_texels_before_and_after_a_reload)
{
    // Loaded before the first draw, as the shader takes the texture by name and the pixels are
    // compared exactly.
    const rtexture_ref texture = loaded("quad_dxt1");
    const rshader_ref quad = shader("test_textured", "quad_dxt1");
    ASSERT_TRUE(quad);
    expect_quadrants(draw_quad(quad.get()));

    const urender::effect_ref before = quad->effect;
    support::log_capture log;
    gres_shader()->shaders_reload(nullptr);
    EXPECT_TRUE(log.has("Shaders reloaded"));
    EXPECT_NE(quad->effect, before) << "a new linked effect";
    EXPECT_EQ(shader("test_textured", "quad_dxt1"), quad) << "the same handle";
    // Drawing again shows that the relinked effect and its rebuilt texture set really work, beyond
    // the handles being right.
    expect_quadrants(draw_quad(quad.get()));
}

} // namespace
