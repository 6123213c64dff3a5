// The lightning strokes: their parameters, ageing, colour, light and
// placing on the environment side, the bolt found in a stroke model, the
// glows' quads and projection, and the recorded pass (one bolt effect for
// every stroke, the glow shader by the glow shaders, nothing for an empty
// list or a stroke without bolt).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/math/urandom.h"
#include "uRender/backend/device/device_double.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/effects/lightning.h"
#include "uRender/front/crender.h"
#include "uRender/front/env_effects.h"
#include "uRender/front/server.h"
#include "uRender/models/model_hierrarhy.h"
#include "uRender/models/model_std.h"
#include "vEdiroz/engine/cengine.h"
#include "level/environment_writers.h"
#include "core/math/coloranim.h"
#include "game/world/environment/environment.h"
#include "objects/base/uobject.h"
#include "support/log_capture.h"

namespace {

using urender::effect_vertex;

// Models made here and deleted by their last release.
class bolt_double final : public urender::model_std {
public:
    // Allocate it with new: mem_deallocate() deletes the object itself, so one on the stack would
    // be deleted wrongly.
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
    // Effect and texture are joined with a bar, as in "effects\flare|t_base=demo\top", and the
    // other arguments are dropped. `textures` must not be null, since it is appended to a
    // std::string.
    urender::shader_ptr create_shader(const char* effect, const char* textures, const char* defines, u32 index,
                                      const char* tag) override
    {
        (void)defines, (void)index, (void)tag;
        // `made` keeps a reference to each shader, so the raw addresses that tests register as
        // names in the recorder stay valid for the whole test.
        made.push_back(new rshader(str_shared((std::string(effect) + "|" + textures).c_str())));
        return made.back();
    }
    env_effect_base* create_env_effect(u32 kind) override { return rimpl.create_env_effect(kind); }
    std::vector<urender::shader_ptr> made;
};

class lightning_test : public testing::Test {
protected:
    // m_previous is set by its member initialiser, which runs before this body, so it holds the
    // old renderer and not m_server.
    lightning_test() { g_render = &m_server; }
    // The body runs before the members are destroyed, so g_render stops pointing at m_server while
    // that still exists.
    ~lightning_test() override { g_render = m_previous; }

    // A stroke model `height` high whose bolt draws with `shader`; without
    // a bolt when asked.
    gtl::intrusive_ptr<urender::model> stroke_model(const urender::shader_ptr& shader, bool with_bolt = true,
                                                    float height = 1)
    {
        stroke_model_double* model = new stroke_model_double;
        // The box hangs from y = 0 down to -height, so a transform's translation is the top of the
        // stroke. Height 0 gives the flat box for the case that must be refused.
        model->bounding_box = {{-0.05f, -height, -0.05f, 1}, {0.05f, 0, 0.05f, 1}};
        if (with_bolt) {
            // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and
            // this function returns a model.
            EXPECT_TRUE(model->add_child(urender::base_ptr(new bolt_double(shader))));
        }
        return gtl::intrusive_ptr<urender::model>(model);
    }

    // Loads the lightning parameters from their file.
    static void load(cenv_effect_lightning& effect, const vfx::lightning_parameters& params)
    {
        // The reader gets a bare pointer into `file`, which is declared first and so is destroyed
        // after the reader and the archive.
        const vfx::bytes file = vfx::environment_lightning_file(params);
        gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(file.data(), s32(file.size())));
        u_archive_ptr in = create_u_archive_stream(reader);
        // A failure here leaves only this helper. The calling test goes on with whatever
        // parameters the effect had.
        ASSERT_TRUE(in);
        effect.load(*in);
    }

    // A vertical free stroke from `top` down `length` metres (for a model
    // one unit high).
    static _matrix standing(const _vector& top, float length)
    {
        // The rows are the x, y and z axes and then the position. With the model's box from -1 to
        // 0, top y = 20 and length 10 span y 20 to 10, with the centre at 15.
        return {{1, 0, 0, 0}, {0, length, 0, 0}, {0, 0, 1, 0}, {top.x, top.y, top.z, 1}};
    }

    // Milliseconds. Tests read it once beside their appends and pass on_frame() sums such as t0 +
    // 333. The exact phases they expect need a stroke's start to equal t0, so the clock must not
    // advance between the two.
    static u32 now() { return engine.timing().engine_time(); }

    shader_server m_server;
    urender::server* const m_previous = g_render;
};

// The game side's effect with its strokes in view.
// Its object strokes find their objects as the game's do.
class strokes_in_view final : public cenv_effect_lightning {
public:
    strokes_in_view() { set_object_position(&world_object_position); }
    // A reference into the live list. on_frame() drops ended strokes, which shifts the later ones
    // down, so index again after a frame and don't hold on to an element.
    const u_vector<lightning>& strokes() const { return m_strokes; }
};

float length3(const _vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

TEST(lightning_times, seconds_become_whole_milliseconds_and_bad_times_are_bounded)
{
    // Fractions are cut and not rounded: 0.0009 s is 0.9 ms and gives 0. Negative and NaN times
    // give 0, and times too long stop at 0x7FFFFFFF. The bounds have to apply before the cast, as
    // converting an out-of-range float to an integer is undefined in C++.
    const struct {
        float seconds;
        u32 ms;
    } cases[] = {
        {1.5f, 1500},
        {0.0009f, 0},
        {0, 0},
        {-5, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {1e12f, 0x7FFFFFFFu},
        {std::numeric_limits<float>::infinity(), 0x7FFFFFFFu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(env_milliseconds(c.seconds), c.ms) << c.seconds;
}

TEST_F(lightning_test, the_parameters_load_from_their_section_and_save_back_the_same)
{
    strokes_in_view effect;
    vfx::lightning_parameters params;
    params.top_texture = "demo\\top";
    // An empty name means no texture for the centre glow, so no shader may be made for it, while
    // both variants for the top glow must exist.
    params.center_texture = "";
    params.top_radius = {0.2f, 0.3f};
    params.sky_factor = 0.25f;
    // The same values are read from a file without and with debug info. The second round loads
    // into an effect that is already filled, so load() has to replace what is there.
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        const vfx::bytes file = vfx::environment_lightning_file(params, options);
        gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(file.data(), s32(file.size())));
        u_archive_ptr in = create_u_archive_stream(reader);
        ASSERT_TRUE(in);
        effect.load(*in);
        EXPECT_EQ(effect.params().top_texture, str_shared("demo\\top")) << int(options);
        EXPECT_FLOAT_EQ(effect.params().top_radius.y, 0.3f);
        EXPECT_FLOAT_EQ(effect.params().sky_factor, 0.25f);
        EXPECT_NE(effect.glow_shader(true, false), nullptr);
        EXPECT_NE(effect.glow_shader(true, true), nullptr);
        EXPECT_EQ(effect.glow_shader(false, false), nullptr) << "no centre texture, no centre glows";
    }
    // Saved in place into a section of its own, the file comes back.
    const vfx::bytes saved = vfx::archive_bytes(0, [&effect](u_archive& out) {
        const u_archive::ptr section = out.do_w_section(0, "lightning", "section");
        effect.save(*section);
    });
    // Comparing bytes also checks the order and form of the fields, which reading the values back
    // would not show.
    EXPECT_EQ(saved, vfx::environment_lightning_file(params));

    // Capturing starts after the good loads, so an error in the log can come only from the file
    // cut in half below.
    support::log_capture log;
    const vfx::bytes cut(saved.begin(), saved.begin() + saved.size() / 2);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(cut.data(), s32(cut.size())));
    u_archive_ptr in = create_u_archive_stream(reader);
    ASSERT_TRUE(in);
    effect.load(*in);
    EXPECT_TRUE(log.has_error());
    EXPECT_FLOAT_EQ(effect.params().sky_factor, 0.25f) << "a damaged file keeps what was loaded";
}

TEST_F(lightning_test, a_free_stroke_is_as_long_as_its_model_along_its_transform_and_ages_in_4096ths)
{
    strokes_in_view effect;
    const u32 t0 = now();
    ASSERT_TRUE(effect.append_lightning(stroke_model(nullptr, true, 2), nullptr, standing({1, 10, 2, 1}, 4), 1.0f));
    // 0.4 ms is cut to a life of 0 ms. The append still succeeds, and the first on_frame() removes
    // the stroke, before a life of zero could serve as the divisor of its progress.
    ASSERT_TRUE(effect.append_lightning(stroke_model(nullptr), nullptr, standing({1, 10, 2, 1}, 8), 0.0004f))
        << "shorter than a millisecond";
    // 1200000 ms x 4096 is 4915200000, above the 4294967295 that 32 bits hold. A wrapped product
    // would give a phase near 0.1 instead of 0.8, so the step needs 64 bits.
    ASSERT_TRUE(effect.append_lightning(stroke_model(nullptr), nullptr, standing({1, 10, 2, 1}, 8), 1500.0f))
        << "25 minutes: past the 32 bits of 4096 x the milliseconds";
    const lightning& first = effect.strokes()[0];
    EXPECT_FLOAT_EQ(first.length, 8) << "model height 2 times the y row's 4";
    EXPECT_FLOAT_EQ(first.center.y, 6) << "half way down";
    lightning_light light;
    effect.on_frame(t0 + 333, {0, 0, 0, 1}, light);
    ASSERT_EQ(effect.stroke_count(), 2u) << "the stroke of no length is gone before it is seen";
    // 333 x 4096 / 1000 is cut to 1363 steps, a phase of 0.33276 and not 0.333.
    EXPECT_FLOAT_EQ(effect.strokes()[0].phase, float(333 * 4096 / 1000) / 4096) << "whole 4096ths";
    // The first stroke lived 1000 ms and is gone by now, so the long one has moved to index 0.
    effect.on_frame(t0 + 1200000, {0, 0, 0, 1}, light);
    ASSERT_EQ(effect.stroke_count(), 1u);
    EXPECT_NEAR(effect.strokes()[0].phase, 0.8f, 1e-3f) << "20 of 25 minutes, not wrapped";
}

TEST_F(lightning_test, of_two_free_strokes_only_one_ahead_lights_and_the_light_ends_with_the_last_stroke)
{
    strokes_in_view effect;
    vfx::lightning_parameters params;
    params.sky_factor = 0.5f, params.sun_factor = 1, params.hemi_factor = 0.25f, params.fog_factor = 2;
    load(effect, params);
    lightning_light light;
    // Set by hand to show that on_frame() with an empty list doesn't touch the flag. It is cleared
    // only when strokes run out during the call, as the end of this test checks.
    light.active = true;
    effect.on_frame(now(), {0, 0, 0, 1}, light);
    EXPECT_TRUE(light.active) << "no strokes: the light is left as it was";

    const u32 t0 = now();
    // Lives of 1 s and 4 s put the strokes at phases 0.5 and 0.125 after 500 ms. The one further
    // on comes first in the list, and the second is not ahead of it, so it adds nothing. With both
    // added, the sky would get 1 and not 0.5.
    ASSERT_TRUE(effect.append_lightning(stroke_model(nullptr), nullptr, standing({0, 20, 10, 1}, 10), 1));
    ASSERT_TRUE(effect.append_lightning(stroke_model(nullptr), nullptr, standing({30, 20, 0, 1}, 10), 4));
    effect.on_frame(t0 + 500, {0, 0, 0, 1}, light);
    ASSERT_TRUE(light.active);
    EXPECT_FLOAT_EQ(light.sky[0], 0.5f) << "one white stroke counted: the later one has less progress";
    EXPECT_FLOAT_EQ(light.sun[1], 1);
    EXPECT_FLOAT_EQ(light.hemi[2], 0.25f);
    EXPECT_FLOAT_EQ(light.fog[0], 2);
    // From the first stroke's centre (0, 15, 10) to the camera.
    EXPECT_NEAR(light.direction.y, -15 / std::sqrt(325.0f), 1e-5f);
    EXPECT_NEAR(light.direction.z, -10 / std::sqrt(325.0f), 1e-5f);

    // Now only the second stroke is left, with its centre at (30, 15, 0). The direction to the
    // camera at the origin is (-30, -15, 0) over the root of 1125.
    effect.on_frame(t0 + 2000, {0, 0, 0, 1}, light);
    EXPECT_TRUE(light.active) << "the second lights alone once the first is gone";
    EXPECT_NEAR(light.direction.x, -30 / std::sqrt(900.0f + 225), 1e-5f);
    // The elapsed time equals the 4000 ms life exactly: a stroke ends on reaching its life, not
    // one frame after passing it.
    effect.on_frame(t0 + 4000, {0, 0, 0, 1}, light);
    EXPECT_FALSE(light.active) << "cleared in the frame the last stroke ends";
    EXPECT_EQ(effect.stroke_count(), 0u);
}

TEST_F(lightning_test, the_colour_is_the_animation_at_progress_times_its_length_less_one_squared)
{
    coloranim fade;
    // Length 11 less one, squared, is 100, so a stroke's life covers 100 ms of curve time and the
    // fade repeats about nine times.
    fade.length = 11;
    ASSERT_TRUE(fade.keys.push_back({0, {1, 1, 1, 1}}));
    ASSERT_TRUE(fade.keys.push_back({10, {0, 0, 0, 1}}));
    coloranim long_fade;
    // A length chosen to overflow: 69999 squared is 4899860001, which is more than 32 bits hold
    // even before the progress is applied.
    long_fade.length = 70000;
    ASSERT_TRUE(long_fade.keys.push_back({0, {0, 0, 0, 1}}));
    ASSERT_TRUE(long_fade.keys.push_back({69999, {1, 1, 1, 1}}));
    strokes_in_view effect;
    const u32 t0 = now();
    // A life of 4096 ms makes each millisecond one step of 4096, so the offsets given to
    // on_frame() below are the step counts themselves.
    ASSERT_TRUE(effect.append_lightning(stroke_model(nullptr), &fade, standing({0, 20, 0, 1}, 10), 4.096f));
    ASSERT_TRUE(effect.append_lightning(stroke_model(nullptr), &long_fade, standing({0, 20, 0, 1}, 10), 4.096f));
    lightning_light light;
    // 256 steps: 100 x 256 / 4096 = 6 ms of the short curve (not 0.6).
    effect.on_frame(t0 + 256, {0, 0, 0, 1}, light);
    // 6.25 is cut to 6, and six tenths of the way from white to black leaves 0.4.
    EXPECT_NEAR(effect.strokes()[0].color.x, 0.4f, 1e-6f);
    // 4000 steps: 69999^2 x 4000 / 4096 ms passes 32 bits; reduced by the
    // curve's length first.
    effect.on_frame(t0 + 4000, {0, 0, 0, 1}, light);
    // The product is 4785019532, and its remainder by 70000 is 29532, for a colour near 0.42.
    // Wrapped to 32 bits first, it would leave 52236 and a colour near 0.75.
    const u64 time = u64(69999) * 69999 * 4000 / 4096 % 70000;
    EXPECT_NEAR(effect.strokes()[1].color.x, float(time) / 69999, 1e-4f);
}

TEST_F(lightning_test, an_object_stroke_follows_its_objects_and_keeps_its_roll_when_the_second_goes)
{
    support::log_capture log;
    strokes_in_view effect;
    gtl::intrusive_ptr<uobject> first(new uobject), second(new uobject);
    first->xform.c = {0, 10, 0, 1};
    second->xform.c = {0, 10, 6, 1};
    // Weak pointers don't keep the objects alive, so clearing `second` further down really ends it
    // while the stroke still refers to it.
    const gtl::weak_ptr<uobject> a(first.get()), b(second.get());
    EXPECT_FALSE(effect.append_lightning(stroke_model(nullptr, true, 0), nullptr, 1, 5, a, b));
    EXPECT_TRUE(log.has_error("no height")) << "a model of no height cannot be scaled to a length";
    // The length passed in is 5 and the objects are 6 apart, so the result shows which of the two
    // was used.
    ASSERT_TRUE(effect.append_lightning(stroke_model(nullptr, true, 2), nullptr, 5, 5, a, b));
    lightning_light light;
    const u32 t0 = now();
    effect.on_frame(t0 + 10, {0, 0, 0, 1}, light);
    const lightning& stroke = effect.strokes()[0];
    EXPECT_FLOAT_EQ(stroke.length, 6) << "the distance between the objects";
    // The model runs along -y, so its y axis has to point away from the second object. The model's
    // end (0, -2, 0) times this row (0, 0, -3) lands 6 along z, on the second object.
    EXPECT_NEAR(stroke.xform.j.z, -3, 1e-5f) << "down the bolt runs towards the second, scaled by 6 / 2";
    EXPECT_NEAR(length3(stroke.xform.i), 3, 1e-5f);
    EXPECT_FLOAT_EQ(stroke.center.z, 3);
    EXPECT_FALSE(light.active) << "object strokes do not light the scene";

    // A copy, because the next on_frame() may change the stroke in place.
    const _matrix axes = stroke.xform;
    second = nullptr;
    first->xform.c = {4, 10, 0, 1};
    effect.on_frame(t0 + 20, {0, 0, 0, 1}, light);
    EXPECT_FLOAT_EQ(effect.strokes()[0].xform.c.x, 4) << "it follows its first object";
    // Compared exactly: the axes have to be kept as they were, not worked out again.
    EXPECT_EQ(effect.strokes()[0].xform.j.z, axes.j.z) << "with the orientation it last had";
}

TEST_F(lightning_test, an_object_stroke_without_a_second_object_points_a_random_way_scaled_to_its_length)
{
    strokes_in_view effect;
    gtl::intrusive_ptr<uobject> first(new uobject);
    first->xform.c = {1, 2, 3, 1};
    const u32 seed = urandom::primary.seed;
    // No on_frame() runs in this test, so direction, scale, position and centre must all be set by
    // the append itself.
    ASSERT_TRUE(effect.append_lightning(stroke_model(nullptr, true, 2), nullptr, 5, 8,
                                        gtl::weak_ptr<uobject>(first.get()), gtl::weak_ptr<uobject>()));
    EXPECT_NE(urandom::primary.seed, seed) << "drawn from the presentation generator";
    const lightning& stroke = effect.strokes()[0];
    EXPECT_NEAR(length3(stroke.xform.j), 4, 1e-4f) << "length 8 over height 2";
    EXPECT_NEAR(length3(stroke.xform.i), 4, 1e-4f) << "scaled alike";
    EXPECT_FLOAT_EQ(stroke.xform.c.x, 1) << "from its first object";
    // The centre lies half the length, 8 / 2 = 4, from the first object, whichever way the random
    // direction points.
    EXPECT_NEAR(length3({stroke.center.x - 1, stroke.center.y - 2, stroke.center.z - 3, 0}), 4, 1e-4f);
}

TEST_F(lightning_test, the_renderer_draws_the_bolt_in_its_colour_times_alpha_with_its_progress)
{
    coloranim fade;
    fade.length = 11;
    ASSERT_TRUE(fade.keys.push_back({0, {1, 1, 1, 1}}));
    ASSERT_TRUE(fade.keys.push_back({10, {0, 0, 0, 1}}));
    urender::cenv_effect_lightning_r effect;
    const u32 t0 = now();
    ASSERT_TRUE(effect.append_lightning(stroke_model(nullptr), &fade, standing({0, 100, 10, 1}, 100), 4.096f));
    lightning_light light;
    // 256 of 4096 steps: the curve at 100 x 256 / 4096 = 6 ms.
    effect.on_frame(t0 + 256, {0, 0, 0, 1}, light);
    test_backend::recorder_on_double recorder;
    effect.render();
    // The calls reach the double only once the backend is kicked off, so `recorder.device.calls`
    // is read after this.
    backend_mt.kickoff(false);
    // The loop checks only calls that match, so without this flag the test would pass when the
    // constant is never set.
    bool found = false;
    for (const std::string& call : recorder.device.calls)
        if (call.rfind("cvar_set_vector 15 ", 0) == 0) {
            found = true;
            // The curve gives 0.4 with alpha 1, and 256 / 4096 is the progress 0.0625.
            EXPECT_EQ(call, "cvar_set_vector 15 0.4 0.4 0.4 0.0625") << "colour times alpha, then the progress";
        }
    EXPECT_TRUE(found);
}

TEST_F(lightning_test, the_bolt_is_the_first_child_of_a_hierarchy_and_nothing_else)
{
    EXPECT_EQ(urender::tbolt_model(nullptr), nullptr);
    const auto without = stroke_model(nullptr, false);
    EXPECT_EQ(urender::tbolt_model(without.get()), nullptr) << "no child";
    // A bolt model passed in directly is not taken for the bolt: the lookup needs a hierarchy
    // around it.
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
    // Depth after the perspective divide of a point on the view axis. With x and y zero the first
    // two rows add nothing, so only k and c count.
    auto depth = [&p](float z) { return (z * p.k.z + p.c.z) / (z * p.k.w + p.c.w); };
    EXPECT_NEAR(depth(0.1f), 0, 1e-6f);
    EXPECT_NEAR(depth(500), 1, 1e-5f);
    EXPECT_NEAR(p.j.y, 1, 1e-6f) << "tan 45° is 1";
    EXPECT_NEAR(p.i.x, 0.5f, 1e-6f) << "over the aspect";
}

TEST_F(lightning_test, glows_spread_along_the_camera_axes_ignoring_the_colours_alpha)
{
    lightning stroke;
    stroke.xform = standing({0, 10, 0, 1}, 10);
    stroke.length = 10;
    // Call it after the transform and length are set, as the centre comes from them: 10 down from
    // y = 10 puts it at y = 5.
    lightning_update_center(stroke);
    stroke.color = {1, 0.5f, 2, 0.25f};
    lightning_params params;
    // Radii are fractions of the stroke's length: 0.1 and 0.2 of 10 give half sizes 1 and 2, and
    // the centre's 0.3 and 0.4 give 3 and 4.
    params.top_radius = {0.1f, 0.2f};
    params.top_opacity = 0.5f;
    params.center_radius = {0.3f, 0.4f};
    params.center_opacity = 1;
    // Four vertices for the top glow, then four for the centre glow.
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
        // The colour is packed as ARGB. Red 1 x 0.5 gives 80, green 0.5 x 0.5 gives 40, and blue 2
        // x 0.5 gives FF. The stroke's alpha of 0.25 is not used.
        EXPECT_EQ(q[v].color, 0xFF8040FFu) << "opacity 0.5, alpha full, saturated blue";
    }
    // The centre glow at the middle, upside down against the top one.
    const float mid[4][3] = {{3, 5, 4}, {3, 5, -4}, {-3, 5, 4}, {-3, 5, -4}};
    // The corners keep the same texture coordinates while the sign of the second axis is swapped,
    // and that turns the image over.
    for (u32 v = 0; v < 4; ++v) {
        EXPECT_FLOAT_EQ(q[4 + v].x, mid[v][0]);
        EXPECT_FLOAT_EQ(q[4 + v].y, mid[v][1]);
        EXPECT_FLOAT_EQ(q[4 + v].z, mid[v][2]);
        EXPECT_EQ(q[4 + v].u, uv[v][0]);
        EXPECT_EQ(q[4 + v].v, uv[v][1]);
        // With opacity 1, blue 2 is past the range and has to stop at FF instead of spilling into
        // the green byte.
        EXPECT_EQ(q[4 + v].color, 0xFFFF80FFu);
    }
}

// The calls recorded by one render of `effect`.
std::vector<std::string> recorded(urender::cenv_effect_lightning_r& effect,
                                  test_backend::recorder_on_double& recorder)
{
    // Dropping the earlier calls makes the result cover this one render, so the helper can be used
    // repeatedly with the same recorder.
    recorder.device.calls.clear();
    effect.render();
    backend_mt.kickoff(false);
    std::vector<std::string> calls;
    // rfind(prefix, 0) == 0 tests whether the call starts with the prefix. Other calls are left
    // out, so the lists compared hold just projection, effect and draw calls.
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

    vfx::lightning_parameters params;
    params.top_texture = "demo\\top";
    params.center_texture = "demo\\mid";
    load(effect, params);
    // Two textures, each with a plain and a fading shader.
    ASSERT_EQ(m_server.made.size(), 4u);
    const urender::shader_ptr first(new rshader(str_shared("bolt_a")));
    const urender::shader_ptr second(new rshader(str_shared("bolt_b")));
    // The double prints shaders by the names registered for their addresses, so these entries have
    // to be in place before the render whose calls are compared.
    for (auto& [shader, name] : {std::pair{first, "bolt_a"}, std::pair{second, "bolt_b"}})
        recorder.device.names.push_back({shader.get(), name});
    for (const urender::shader_ptr& made : m_server.made) {
        str_shared effect_name, textures;
        made->get_creation_params(effect_name, textures);
        recorder.device.names.push_back({made.get(), effect_name.c_str()});
    }
    const _matrix at = standing({0, 100, 10, 1}, 100);
    // The append accepts a model without a bolt, but the stroke must draw neither bolt nor glows.
    // That is why the list below has two sets of glows for three strokes.
    ASSERT_TRUE(effect.append_lightning(stroke_model(nullptr, false), nullptr, at, 1)) << "drawn not at all";
    ASSERT_TRUE(effect.append_lightning(stroke_model(first), nullptr, at, 1));
    ASSERT_TRUE(effect.append_lightning(stroke_model(second), nullptr, at, 1));
    const std::vector<std::string> calls = recorded(effect, recorder);
    // The bolts come first, under one effect, so bolt_b must not appear. The glows follow stroke
    // by stroke, top then centre, and are not grouped by shader. A projection call opens the pass
    // and another closes it.
    const std::vector<std::string> expected = {
        "set_p",
        "set_effect bolt_a 0",
        "set_effect effects\\flare|t_base=demo\\top 0", "draw_indexed",
        "set_effect effects\\flare|t_base=demo\\mid 0", "draw_indexed",
        "set_effect effects\\flare|t_base=demo\\top 0", "draw_indexed",
        "set_effect effects\\flare|t_base=demo\\mid 0", "draw_indexed",
        "set_p",
    };
    // Fatal, because the loop below indexes `expected` by the size of `calls`.
    ASSERT_EQ(calls.size(), expected.size()) << testing::PrintToString(calls);
    // Only the start of each call is compared, so arguments after the expected text may vary.
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].rfind(expected[i], 0), 0u) << i << ": " << calls[i];
}

} // namespace

TEST_F(lightning_test, an_owned_strokes_glows_fade_behind_the_scene_while_the_owner_lives_and_are_plain_after)
{
    test_backend::recorder_on_double recorder;
    urender::cenv_effect_lightning_r effect;
    vfx::lightning_parameters params;
    params.top_texture = "demo\\top";
    params.center_texture = "demo\\mid";
    load(effect, params);
    for (const urender::shader_ptr& made : m_server.made) {
        str_shared effect_name, textures;
        made->get_creation_params(effect_name, textures);
        recorder.device.names.push_back({made.get(), effect_name.c_str()});
    }
    gtl::intrusive_ptr<uobject> owner(new uobject);
    owner->xform.c = {0, 100, 10, 1};
    // One object and an empty second: the owner is the first, and the stroke holds it weakly.
    ASSERT_TRUE(effect.append_lightning(stroke_model(urender::shader_ptr(new rshader(str_shared("bolt")))), nullptr,
                                        1, 100, gtl::weak_ptr<uobject>(owner.get()), gtl::weak_ptr<uobject>()));
    auto glows = [&] {
        std::vector<std::string> effects;
        // The bolt's own set_effect doesn't start with "effects", so it is skipped. Cutting at the
        // bar drops the texture and leaves the effect that tells fading from plain.
        for (const std::string& call : recorded(effect, recorder))
            if (call.rfind("set_effect effects", 0) == 0)
                effects.push_back(call.substr(0, call.find('|')));
        return effects;
    };
    const std::vector<std::string> fading = {"set_effect effects\\flare_fade", "set_effect effects\\flare_fade"};
    const std::vector<std::string> plain = {"set_effect effects\\flare", "set_effect effects\\flare"};
    EXPECT_EQ(glows(), fading) << "top and centre glows of a living owner";
    // This drops the last strong reference. No on_frame() runs before the next render, so the
    // choice of shader has to be made while rendering and not stored when the stroke is added.
    owner = nullptr;
    EXPECT_EQ(glows(), plain) << "the owner is gone";
}
