// The material and particle rules over texture descriptions written by the
// texture writers, with the substitutions of the tests' engine
// configuration.

#include <string>

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "uRender/backend/shaders/shader_manager.h"
#include "uRender/backend/shaders/uber_shader.h"
#include "uRender/backend/textures/texture_server_fixture.h"

namespace {

// Runs the rules that turn a shader name and a texture list into an effect definition and a
// "slot=texture" string, and compares both with tables. The rules look up companion textures in
// the texture descriptions, so the fixture writes those first, mounts them, loads them and then
// reads the substitutions. A case calls the rules with fixed 260-byte buffers and checks the text
// and the log. The specialisation is global state and is reset in teardown. The define_list cases
// at the end need no content and test the list on its own.
class uber_rules_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        describe("bumped", [](vfx::texture_description& d) { d.bump_name = "bumped_nm"; });
        describe("bumped_nm", [](vfx::texture_description& d) { d.type = 5; });
        describe("plain", [](vfx::texture_description&) {});
        // Has the terrain type but three detail names, so the terrain rule accepts it and still
        // logs that there must be 4. plain, with its default type, draws the other terrain
        // message.
        describe("ground", [](vfx::texture_description& d) {
            d.type = 4;
            d.bump_name = "ground_nm";
            d.detail_name = "d0,d1,d2";
        });
        describe("smoke", [](vfx::texture_description& d) { d.detail_name = "smoke_det"; });
        describe("smoke_det", [](vfx::texture_description&) {});
        describe("dust", [](vfx::texture_description&) {});
        describe("spark", [](vfx::texture_description& d) { d.aux0_name = "spark_aux"; });
        describe("spark_aux", [](vfx::texture_description&) {});
        m_content.add("content\\config.bin", texture_test::engine_config());
        // Mounting comes after the last add and before load_all, which reads the descriptions from
        // the mounted content.
        m_content.mount();
        g_texture_manager->load_all();
        gres_shader()->load_subst();
    }
    void TearDown() override
    {
        g_texture_manager->clear();
        // A case that fails while "level" is set would otherwise pass it on to the next one.
        uber_specialize(nullptr);
    }

    // Starts from a default description and lets fill change only the fields that matter to the
    // texture. The name has no extension, the form in which companions refer to it.
    template <class Fill>
    void describe(const std::string& name, Fill fill)
    {
        vfx::texture_description d;
        fill(d);
        m_content.add("content\\textures\\" + name + ".bin", vfx::description_file(d));
    }

    texture_test::texture_content m_content;
};

// One row of input and expected output, used by both the material and the particle table. The
// particle rules take no specialisation, so it is null there.
struct material_case {
    const char* shader;
    const char* textures;
    const char* specialisation;
    const char* effect;
    const char* texture_string;
    const char* logged;  // a line that must be logged, or null
};

TEST_F(uber_rules_test, materials_become_definitions_and_texture_strings)
{
    // In the second row "Bumped" is lowered, its description names bumped_nm, and so the rule adds
    // use_bumpmap=1 and a t_bump pair. The new define comes out first because 0x42c9f530 is below
    // 0x72db3218. In the third row use_selflight drops both env_from_bump and the bump texture.
    const material_case cases[] = {
        {"geometry\\skin", "Wall", nullptr, "geometry\\default", "t_base=wall/t_envmap=$env/t_rgbnoise=noise",
         nullptr},
        // Defines follow the CRC-32 of their names: use_bumpmap 0x42c9f530,
        // env_from_bump 0x72db3218.
        {"deffer_model/env_from_bump=1", "Bumped", nullptr, "deffer_model/use_bumpmap=1/env_from_bump=1",
         "t_base=bumped/t_envmap=$env/t_bump=bumped_nm", nullptr},
        {"deffer_model/use_selflight=1/env_from_bump=1", "bumped", nullptr, "deffer_model/use_selflight=1",
         "t_base=bumped/t_envmap=$env", nullptr},
        {"deffer_model", "smoke", nullptr, "deffer_model/use_detail=1", "t_base=smoke/t_envmap=$env/t_detail=smoke_det",
         nullptr},
        {"deffer_model", "plain,LMAP_03", nullptr, "deffer_model/use_lmao=1",
         "t_base=plain/t_envmap=$env/t_hemi=lmap_03", nullptr},
        {"deffer_wmark", "plain,lmap_03", nullptr, "deffer_wmark", "t_base=plain/t_envmap=$env", nullptr},
        {"deffer_model", "plain,hemi_03", nullptr, "deffer_model", "t_base=plain/t_envmap=$env", "names no 'lmap'"},
        {"deffer_terrain", "ground,lmap_1", nullptr, "deffer_terrain/use_lmao=1",
         "t_base=ground/t_detail=ground_nm/t_hemi=lmap_1/t_d0=d0/t_n0=d0#nm/t_d1=d1/t_n1=d1#nm/t_d2=d2/t_n2=d2#nm",
         "must have 4 detail textures"},
        {"deffer_terrain", "plain", nullptr, "deffer_terrain", "t_base=plain/t_detail=", "'DIFFUSE TERRAIN' type"},
        // An explicit texture string wins; the defines stay as built.
        {"deffer_model", "t_base=Bumped/t_bump=x", nullptr, "deffer_model", "t_base=bumped/t_bump=x", nullptr},
        {"deffer_model/skin_shader=1/no_parr=1/use_aref=1/tree_anime=1", "plain", nullptr, "deffer_model/use_aref=1",
         "t_base=plain/t_envmap=$env", nullptr},
        // c 0x06b9df6f, zeta 0x1a3c7b13, b 0x71beeff9, a 0xe8b7be43.
        {"deffer_level/a=2/b=3/c=1/zeta=z", "plain", nullptr, "deffer_level/c=1/zeta=z/b=3/a=2",
         "t_base=plain/t_envmap=$env", nullptr},
        // The shader text is a template for the specialisation only.
        {"deffer_model%s/%n%x=1/%s=2", "plain", "_lvl", "deffer_model_lvl/%n%x=1/%s=2", "t_base=plain/t_envmap=$env",
         nullptr},
        // Substitutions match the name as requested.
        {"geometry\\Legacy", "plain", nullptr, "deffer_model/use_aref=1", "t_base=plain/t_envmap=$env", nullptr},
        {"geometry\\legacy", "plain", nullptr, "geometry\\legacy", "t_base=plain/t_envmap=$env/t_rgbnoise=noise",
         nullptr},
    };
    for (const material_case& c : cases) {
        SCOPED_TRACE(std::string(c.shader) + " + " + c.textures);
        support::log_capture log;
        char effect[260] = {};
        char textures[260] = {};
        // The size of 260 applies to both buffers, so they must be equally long.
        ASSERT_TRUE(uber_shader_params(c.shader, c.textures, c.specialisation, "test", 0, 0, effect, textures, 260));
        EXPECT_STREQ(effect, c.effect);
        EXPECT_STREQ(textures, c.texture_string);
        if (c.logged) {
            EXPECT_TRUE(log.has(c.logged));
        } else {
            // Rows without an expected line must log nothing marked "!". The streamed message is
            // evaluated only on failure, when the log has at least one line, so front() is not
            // called on an empty log.
            EXPECT_FALSE(log.has("!")) << log.lines().front();
        }
    }
}

TEST_F(uber_rules_test, the_loaders_specialisation_fills_the_template_when_the_request_names_none)
{
    char effect[260] = {};
    char textures[260] = {};
    uber_specialize("level");
    ASSERT_TRUE(uber_shader_params("deffer_model%s", "plain", nullptr, "test", 0, 0, effect, textures, 260));
    // The text goes in for %s as it is, without a separator; the "_lvl" of the material table
    // brings its own underscore.
    EXPECT_STREQ(effect, "deffer_modellevel");
    uber_specialize(nullptr);
    ASSERT_TRUE(uber_shader_params("deffer_model%s", "plain", nullptr, "test", 0, 0, effect, textures, 260));
    // With no specialisation from either side, %s becomes empty and does not stay in the name.
    EXPECT_STREQ(effect, "deffer_model");
}

TEST_F(uber_rules_test, a_definition_that_does_not_fit_is_refused_whole)
{
    const std::string long_texture(300, 'w');
    // 13 + 240 + 2 = 255 characters, which still fit in 260 bytes. The "/use_bumpmap=1" that the
    // bumped texture adds brings it to 269, so the overflow comes from a define the rules add.
    const std::string long_define = "deffer_model/" + std::string(240, 'd') + "=1";
    // Fits alone but not once extended: as a specialisation 12 + 250 = 262, as a texture "t_base="
    // and "/t_envmap=$env" make it 271.
    const std::string long_base(250, 'b');
    struct over_long {
        const char* shader;
        std::string textures;
        const char* specialisation;
    };
    const over_long cases[] = {
        {"geometry\\default", long_texture, nullptr},
        {"deffer_model", long_texture, nullptr},
        {long_define.c_str(), "bumped", nullptr},
        {"deffer_model%s", "plain", long_base.c_str()},
        {"deffer_model", long_base, nullptr},
    };
    for (const over_long& c : cases) {
        support::log_capture log;
        char effect[260] = "untouched";
        char textures[260] = {};
        EXPECT_FALSE(uber_shader_params(c.shader, c.textures.c_str(), c.specialisation, "test", 0, 0, effect,
                                        textures, 260));
        EXPECT_TRUE(log.has("!A")) << c.shader;
        // A refusal must still leave both buffers terminated within their size. Their contents are
        // not checked, so callers should go by the return value.
        EXPECT_LT(std::strlen(effect), 260u);
        EXPECT_LT(std::strlen(textures), 260u);
    }
    // The refusal carries through to the shader service, which returns an empty pointer and not a
    // shader with a shortened name.
    EXPECT_FALSE(uber_shader(str_shared("deffer_model"), str_shared(long_texture.c_str()), nullptr, "test"));
}

TEST_F(uber_rules_test, particles_take_their_companion_textures_or_lose_the_defines)
{
    // dust is described but names no aux0 texture, so its define is dropped with a message.
    // "nothing" has no description at all, so its define stays as requested. In the smoke rows the
    // detail texture adds use_detail=1, and without one both pfx_smoke and mode_distort go.
    const material_case cases[] = {
        {"pfx/use_aux0_tex=1", "spark", nullptr, "pfx/use_aux0_tex=1", "t_base=spark/t_aux0=spark_aux", nullptr},
        {"pfx/use_aux0_tex=1", "dust", nullptr, "pfx", "t_base=dust", "pfx/use_aux0_tex=1(tex:): missing texture"},
        {"pfx/use_aux1_tex=1", "nothing", nullptr, "pfx/use_aux1_tex=1", "t_base=nothing", nullptr},
        {"deffer_particle", "bumped", nullptr, "deffer_particle/use_bumpmap=1", "t_base=bumped/t_bump=bumped_nm",
         nullptr},
        // pfx_smoke 0xad15444e, use_detail 0xe896300b.
        {"pfx/pfx_smoke=1", "smoke", nullptr, "pfx/pfx_smoke=1/use_detail=1", "t_base=smoke/t_detail=smoke_det",
         nullptr},
        {"pfx/pfx_smoke=1/mode_distort=2", "plain", nullptr, "pfx", "t_base=plain", "needs detail texture attached"},
        {"Old_Solid", "plain", nullptr, "solid", "t_base=plain", nullptr},
    };
    for (const material_case& c : cases) {
        SCOPED_TRACE(std::string(c.shader) + " + " + c.textures);
        support::log_capture log;
        char effect[260] = {};
        char textures[260] = {};
        ASSERT_TRUE(particle_shader_params(str_shared(c.shader), str_shared(c.textures), effect, textures, 260));
        EXPECT_STREQ(effect, c.effect);
        EXPECT_STREQ(textures, c.texture_string);
        // Only expected lines are checked here; unlike in the material loop, a row with null does
        // not demand a quiet log.
        if (c.logged) {
            EXPECT_TRUE(log.has(c.logged));
        }
    }
}

TEST(define_list, a_name_is_listed_once_with_its_first_value_and_removal_moves_the_last_pair)
{
    define_list list;
    char text[] = "effect/a=1/b=x/a=2/=v/c";
    EXPECT_STREQ(parse_effect_def(text, list), "effect");
    // Five pieces give four pairs: a=1, b=x, an empty name with v, and c with an empty value. The
    // second a is ignored, so the first value stays.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_STREQ(list[def_index(list, str_shared("a"))].second.c_str(), "1");
    EXPECT_STREQ(list[def_index(list, str_shared(""))].second.c_str(), "v");
    EXPECT_STREQ(list[def_index(list, str_shared("c"))].second.c_str(), "");
    def_remove(list, str_shared("a"));
    EXPECT_FALSE(def_exist(list, str_shared("a")));
    // Removal fills the gap with the last pair, so c moves from 3 to 0. Indices taken before a
    // removal are no longer valid.
    EXPECT_STREQ(list[0].first.c_str(), "c");
    // The index of an absent name is 0xFFFFFFFF and must be tested before it is used on the list.
    EXPECT_EQ(def_index(list, str_shared("a")), 0xFFFFFFFFu);

    define_list none;
    char bare[] = "effect";
    EXPECT_STREQ(parse_effect_def(bare, none), "effect");
    // Without a slash the whole text is the effect name and the list stays empty.
    EXPECT_TRUE(none.empty());
}

TEST(define_list, build_variation_refuses_what_does_not_fit_and_leaves_the_text)
{
    define_list list;
    def_append(list, str_shared("a"), str_shared("1"));
    def_append(list, str_shared("c"), str_shared("1"));
    char out[16] = "fx";
    ASSERT_TRUE(build_variation(list, out, sizeof(out)));
    // The pairs are added after the text already in the buffer, in the order of their names'
    // CRC-32 and not of appending: c (0x06b9df6f) comes before a (0xe8b7be43).
    EXPECT_STREQ(out, "fx/c=1/a=1");
    def_append(list, str_shared("zeta"), str_shared("1"));
    // The three pairs take 4 + 7 + 4 = 15 characters, too many for 16 bytes even after just "fx".
    // The room is judged for the whole list, so no pair is written and the earlier text stays.
    EXPECT_FALSE(build_variation(list, out, sizeof(out)));
    EXPECT_STREQ(out, "fx/c=1/a=1");
}

} // namespace
