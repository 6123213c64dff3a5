// The lightning strokes: their ageing and placing on the environment side,
// the bolt found in a stroke model, the glows' quads and projection, and
// the recorded pass (one bolt effect for every stroke, the glow shader by
// the glow shaders, nothing for an empty list or a stroke without bolt).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "uRender/backend/device_double.h"
#include "uRender/backend/rshader.h"
#include "uRender/effects/lightning.h"
#include "uRender/front/crender.h"
#include "uRender/front/env_effects.h"
#include "uRender/front/server.h"
#include "uRender/models/model_hierrarhy.h"
#include "uRender/models/model_std.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/environment.h"
#include "vEdiroz/objects/coloranim.h"
#include "vEdiroz/objects/uobject.h"

namespace {

using urender::effect_vertex;

// Models made here and deleted by their last release.
class bolt_double final : public urender::model_std {
public:
    explicit bolt_double(const urender::shader_ptr& shader) { m_shader = shader; }
    void mem_deallocate() override { delete this; }
};

class stroke_model_double final : public urender::model_hierrarhy {
public:
    stroke_model_double() { set_kind(urender::model_kind::hierarchy); }
    void mem_deallocate() override { delete this; }
};

// A renderer whose shaders are named after their effect and texture, and
// whose models die at once.
class shader_server final : public urender::server {
public:
    urender::shader_ptr create_shader(const char* effect, const char* textures, const char* defines, u32 index,
                                      const char* tag) override
    {
        (void)defines, (void)index, (void)tag;
        made.push_back(new rshader(str_shared((std::string(effect) + "|" + textures).c_str())));
        return made.back();
    }
    env_effect_base* create_env_effect(u32 kind) override { return rimpl.create_env_effect(kind); }
    std::vector<urender::shader_ptr> made;
};

class lightning_test : public testing::Test {
protected:
    lightning_test() { g_render = &m_server; }
    ~lightning_test() override { g_render = m_previous; }

    // A stroke model whose bolt draws with `shader`; without a bolt for null.
    gtl::intrusive_ptr<urender::model> stroke_model(const urender::shader_ptr& shader, bool with_bolt = true)
    {
        stroke_model_double* model = new stroke_model_double;
        if (with_bolt)
            EXPECT_TRUE(model->add_child(urender::base_ptr(new bolt_double(shader))));
        return gtl::intrusive_ptr<urender::model>(model);
    }

    static lightning_desc desc(const gtl::intrusive_ptr<urender::model>& model, u32 duration = 1000)
    {
        lightning_desc d;
        d.model = model;
        d.from = {0, 100, 10, 1};
        d.to = {0, 0, 10, 1};
        d.duration_ms = duration;
        return d;
    }

    shader_server m_server;
    urender::server* const m_previous = g_render;
};

TEST_F(lightning_test, a_stroke_is_placed_top_down_with_its_centre_and_length)
{
    lightning stroke;
    ASSERT_TRUE(lightning_place(stroke, {1, 10, 2, 1}, {1, 2, 2, 1}));
    EXPECT_FLOAT_EQ(stroke.length, 8);
    EXPECT_FLOAT_EQ(stroke.center.y, 6);
    EXPECT_FLOAT_EQ(stroke.xform.c.y, 10) << "the origin is the top";
    // The bolt runs one unit down its -y axis: the lower end.
    EXPECT_FLOAT_EQ(stroke.xform.c.y - stroke.xform.j.y, 2);
    const _vector& i = stroke.xform.i;
    EXPECT_NEAR(i.x * i.x + i.y * i.y + i.z * i.z, 1, 1e-5f);
    EXPECT_NEAR(i.x * stroke.xform.j.x + i.y * stroke.xform.j.y + i.z * stroke.xform.j.z, 0, 1e-5f);
    EXPECT_FALSE(lightning_place(stroke, {1, 1, 1, 1}, {1, 1, 1, 1})) << "no direction to draw along";
}

TEST_F(lightning_test, strokes_age_to_their_end_and_light_the_scene_meanwhile)
{
    urender::cenv_effect_lightning_r effect;
    const auto model = stroke_model(nullptr);
    EXPECT_FALSE(effect.append_lightning(desc(nullptr), 0)) << "no model";
    EXPECT_FALSE(effect.append_lightning(desc(model, 0), 0)) << "no life";
    lightning_desc flat = desc(model);
    flat.to = flat.from;
    EXPECT_FALSE(effect.append_lightning(flat, 0)) << "no length";
    ASSERT_TRUE(effect.append_lightning(desc(model, 1000), 5000));
    ASSERT_TRUE(effect.append_lightning(desc(model, 400), 5000));
    _vector up = {};
    EXPECT_TRUE(effect.on_frame(4990, up)) << "added later in the frame: not started, still held";
    EXPECT_EQ(effect.stroke_count(), 2u);
    EXPECT_TRUE(effect.on_frame(5400, up));
    EXPECT_EQ(effect.stroke_count(), 1u) << "the short stroke's phase reached 1";
    EXPECT_NEAR(up.y, 1, 1e-6f) << "towards the top";
    EXPECT_FALSE(effect.on_frame(6000, up));
    EXPECT_EQ(effect.stroke_count(), 0u);
}

TEST_F(lightning_test, the_environment_lights_the_scene_while_a_stroke_lives_and_hands_its_parameters_on)
{
    cenvironment environment;
    EXPECT_EQ(environment.lightning_effect(), nullptr) << "before the first load";
    lightning_params params;
    params.top_texture = str_shared("demo\\sun");
    environment.set_lightning_params(params);
    environment.load();
    cenv_effect_lightning* effect = environment.lightning_effect();
    ASSERT_NE(effect, nullptr);
    EXPECT_NE(effect->glow_shader(true, false), nullptr) << "the parameters reach the new effect";
    EXPECT_EQ(effect->glow_shader(false, false), nullptr) << "no centre texture";
    const u32 now = engine.timing().engine_time();
    lightning_desc d = desc(stroke_model(nullptr));
    d.from = {0, 50, 0, 1};
    d.to = {30, 10, 0, 1};
    ASSERT_TRUE(effect->append_lightning(d, now));
    environment.on_frame();
    EXPECT_FALSE(environment.scene.lightning) << "the renderer's copy waits for the serial step";
    environment.on_serial();
    EXPECT_TRUE(environment.scene.lightning);
    EXPECT_NEAR(environment.scene.lightning_dir[0], -0.6f, 1e-5f);
    EXPECT_NEAR(environment.scene.lightning_dir[1], 0.8f, 1e-5f);
    environment.unload();
}

TEST_F(lightning_test, the_colour_follows_the_animation_over_the_strokes_life)
{
    coloranim fade;
    fade.length = 1000;
    ASSERT_TRUE(fade.keys.push_back({0, {1, 1, 1, 1}}));
    ASSERT_TRUE(fade.keys.push_back({1000, {0, 0, 0, 1}}));
    urender::cenv_effect_lightning_r effect;
    lightning_desc d = desc(stroke_model(nullptr), 2000);
    d.color_anim = &fade;
    ASSERT_TRUE(effect.append_lightning(d, 0));
    _vector up;
    effect.on_frame(1000, up);
    // Half the life, half the curve.
    lightning_params params;
    params.top_opacity = 1;
    effect.load_params(params);
    test_backend::recorder_on_double recorder;
    effect.render();
    backend_mt.kickoff(false);
    bool found = false;
    for (const std::string& call : recorder.device.calls)
        if (call.rfind("cvar_set_vector 15 ", 0) == 0) {
            found = true;
            EXPECT_EQ(call, "cvar_set_vector 15 0.5 0.5 0.5 0.5") << "colour times alpha, then the phase";
        }
    EXPECT_TRUE(found);
}

TEST_F(lightning_test, the_bolt_is_the_first_child_of_a_hierarchy_and_nothing_else)
{
    EXPECT_EQ(urender::tbolt_model(nullptr), nullptr);
    const auto without = stroke_model(nullptr, false);
    EXPECT_EQ(urender::tbolt_model(without.get()), nullptr) << "no child";
    const gtl::intrusive_ptr<urender::model> plain(new bolt_double(nullptr));
    EXPECT_EQ(urender::tbolt_model(plain.get()), nullptr) << "a mesh without children";
    const auto with = stroke_model(nullptr);
    const urender::model_std* bolt = urender::tbolt_model(with.get());
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(bolt, with->dcast_model_base()->child(0));
}

TEST_F(lightning_test, the_projection_puts_the_near_plane_at_depth_0_and_the_far_at_1)
{
    const _matrix p = urender::lightning_projection(90, 2, 0.1f, 500);
    auto depth = [&p](float z) { return (z * p.k.z + p.c.z) / (z * p.k.w + p.c.w); };
    EXPECT_NEAR(depth(0.1f), 0, 1e-6f);
    EXPECT_NEAR(depth(500), 1, 1e-5f);
    EXPECT_NEAR(p.j.y, 1, 1e-6f) << "tan 45° is 1";
    EXPECT_NEAR(p.i.x, 0.5f, 1e-6f) << "over the aspect";
}

TEST_F(lightning_test, glows_spread_along_the_camera_axes_ignoring_the_colours_alpha)
{
    lightning stroke;
    lightning_place(stroke, {0, 10, 0, 1}, {0, 0, 0, 1});
    stroke.color = {1, 0.5f, 2, 0.25f};
    lightning_params params;
    params.top_radius = {0.1f, 0.2f};
    params.top_opacity = 0.5f;
    params.center_radius = {0.3f, 0.4f};
    params.center_opacity = 1;
    effect_vertex q[8];
    urender::lightning_glow_quads(stroke, params, {1, 0, 0, 0}, {0, 0, 1, 0}, q);
    // Top: c + A − B, c + A + B, c − A − B, c − A + B with A = 1 along x,
    // B = 2 along z.
    const float top[4][3] = {{1, 10, -2}, {1, 10, 2}, {-1, 10, -2}, {-1, 10, 2}};
    const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (u32 v = 0; v < 4; ++v) {
        EXPECT_FLOAT_EQ(q[v].x, top[v][0]);
        EXPECT_FLOAT_EQ(q[v].y, top[v][1]);
        EXPECT_FLOAT_EQ(q[v].z, top[v][2]);
        EXPECT_EQ(q[v].u, uv[v][0]);
        EXPECT_EQ(q[v].v, uv[v][1]);
        EXPECT_EQ(q[v].color, 0xFF8040FFu) << "opacity 0.5, alpha full, saturated blue";
    }
    // The centre glow at the middle, upside down against the top one.
    const float mid[4][3] = {{3, 5, 4}, {3, 5, -4}, {-3, 5, 4}, {-3, 5, -4}};
    for (u32 v = 0; v < 4; ++v) {
        EXPECT_FLOAT_EQ(q[4 + v].x, mid[v][0]);
        EXPECT_FLOAT_EQ(q[4 + v].y, mid[v][1]);
        EXPECT_FLOAT_EQ(q[4 + v].z, mid[v][2]);
        EXPECT_EQ(q[4 + v].u, uv[v][0]);
        EXPECT_EQ(q[4 + v].v, uv[v][1]);
        EXPECT_EQ(q[4 + v].color, 0xFFFF80FFu);
    }
}

// The calls recorded by one render of `effect`.
std::vector<std::string> recorded(urender::cenv_effect_lightning_r& effect,
                                  test_backend::recorder_on_double& recorder)
{
    recorder.device.calls.clear();
    effect.render();
    backend_mt.kickoff(false);
    std::vector<std::string> calls;
    for (const std::string& call : recorder.device.calls)
        if (call.rfind("set_effect", 0) == 0 || call.rfind("draw_indexed", 0) == 0 || call.rfind("set_p", 0) == 0)
            calls.push_back(call);
    return calls;
}

TEST_F(lightning_test, every_bolt_takes_the_first_bolts_shader_and_an_unowned_strokes_glows_the_plain_flare)
{
    test_backend::recorder_on_double recorder;
    urender::cenv_effect_lightning_r effect;
    EXPECT_TRUE(recorded(effect, recorder).empty()) << "no strokes: nothing, not even the projection";

    lightning_params params;
    params.top_texture = str_shared("demo\\top");
    params.center_texture = str_shared("demo\\mid");
    effect.load_params(params);
    ASSERT_EQ(m_server.made.size(), 4u);
    const urender::shader_ptr first(new rshader(str_shared("bolt_a")));
    const urender::shader_ptr second(new rshader(str_shared("bolt_b")));
    for (auto& [shader, name] : {std::pair{first, "bolt_a"}, std::pair{second, "bolt_b"}})
        recorder.device.names.push_back({shader.get(), name});
    for (const urender::shader_ptr& made : m_server.made) {
        str_shared effect_name, textures;
        made->get_creation_params(effect_name, textures);
        recorder.device.names.push_back({made.get(), effect_name.c_str()});
    }
    ASSERT_TRUE(effect.append_lightning(desc(stroke_model(nullptr, false)), 0)) << "drawn not at all";
    ASSERT_TRUE(effect.append_lightning(desc(stroke_model(first)), 0));
    ASSERT_TRUE(effect.append_lightning(desc(stroke_model(second)), 0));
    const std::vector<std::string> calls = recorded(effect, recorder);
    const std::vector<std::string> expected = {
        "set_p",
        "set_effect bolt_a 0",
        "set_effect effects\\flare|t_base=demo\\top 0", "draw_indexed",
        "set_effect effects\\flare|t_base=demo\\mid 0", "draw_indexed",
        "set_effect effects\\flare|t_base=demo\\top 0", "draw_indexed",
        "set_effect effects\\flare|t_base=demo\\mid 0", "draw_indexed",
        "set_p",
    };
    ASSERT_EQ(calls.size(), expected.size()) << testing::PrintToString(calls);
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].rfind(expected[i], 0), 0u) << i << ": " << calls[i];
}

} // namespace

TEST_F(lightning_test, an_owned_strokes_glows_fade_behind_the_scene_while_the_owner_lives_and_are_plain_after)
{
    test_backend::recorder_on_double recorder;
    urender::cenv_effect_lightning_r effect;
    lightning_params params;
    params.top_texture = str_shared("demo\\top");
    params.center_texture = str_shared("demo\\mid");
    effect.load_params(params);
    for (const urender::shader_ptr& made : m_server.made) {
        str_shared effect_name, textures;
        made->get_creation_params(effect_name, textures);
        recorder.device.names.push_back({made.get(), effect_name.c_str()});
    }
    gtl::intrusive_ptr<uobject> owner(new uobject);
    owner->xform.c = {0, 100, 10, 1};
    lightning_desc d = desc(stroke_model(urender::shader_ptr(new rshader(str_shared("bolt")))));
    d.owner = owner.get();
    ASSERT_TRUE(effect.append_lightning(d, 0));
    auto glows = [&] {
        std::vector<std::string> effects;
        for (const std::string& call : recorded(effect, recorder))
            if (call.rfind("set_effect effects", 0) == 0)
                effects.push_back(call.substr(0, call.find('|')));
        return effects;
    };
    const std::vector<std::string> fading = {"set_effect effects\\flare_fade", "set_effect effects\\flare_fade"};
    const std::vector<std::string> plain = {"set_effect effects\\flare", "set_effect effects\\flare"};
    EXPECT_EQ(glows(), fading) << "top and centre glows of a living owner";
    owner = nullptr;
    EXPECT_EQ(glows(), plain) << "the owner is gone";
}
