// The scene constants as they reach the device: recorded by update(),
// ambient_normal() and ambient_envlit(), replayed into a device that writes
// every call down.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "uRender/backend/buffers/sceneglobals.h"
#include "uRender/backend/device/device_double.h"
#include "uRender/front/render_settings.h"
#include "uRender/front/scene_inputs.h"
#include "uRender/lights/rlight.h"

namespace {

using test_backend::recorder_on_double;
using urender::cvar_sceneglobals;

struct vec4 {
    float x, y, z, w;
};

// Google Test builds a new fixture for each test, so the environment starts from its defaults,
// while the ambient scale, the installed environment and the sun are globals. SetUp() and
// TearDown() bracket those. The environment is installed by pointer, so tests may edit the member
// after SetUp() and TearDown() has to uninstall it before the member is destroyed.
class scene_constants : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved_ambient = r_lumscale_ambient;
        urender::set_scene_environment(&environment);
        urender::set_sun_light(nullptr);
    }
    void TearDown() override
    {
        urender::set_scene_environment(nullptr);
        urender::set_sun_light(nullptr);
        r_lumscale_ambient = m_saved_ambient;
    }

    // The replayed calls of what `record` records.
    template <class Record>
    std::vector<std::string> replayed(Record record)
    {
        // The double has to be in place before record() runs. kickoff(true) then replays the
        // recorded commands into it, and the returned log is a copy, since the device goes away
        // with this scope.
        recorder_on_double on;
        record();
        backend_mt.kickoff(true);
        return on.device.calls;
    }

    // The last vector recorded for the constant, or false.
    static bool vector_of(const std::vector<std::string>& calls, u32 index, vec4& out)
    {
        // Later matches overwrite earlier ones, so a constant recorded twice yields its final
        // value. The flag tells a missing constant from one recorded as zeros; out is left alone
        // when nothing matches.
        bool found = false;
        for (const std::string& line : calls) {
            u32 at = 0;
            vec4 v;
            // A result of 5 means the prefix and the five numbers were read; lines of other calls
            // stop at the literal text. The values passed through %g, so they carry about six
            // significant digits.
            if (std::sscanf(line.c_str(), "cvar_set_vector %u %g %g %g %g", &at, &v.x, &v.y, &v.z, &v.w) == 5 &&
                at == index) {
                out = v;
                found = true;
            }
        }
        return found;
    }

    urender::environment_state environment;
    cvar_sceneglobals globals;

private:
    float m_saved_ambient = 1;
};

TEST_F(scene_constants, without_an_environment_nothing_is_recorded)
{
    urender::set_scene_environment(nullptr);
    const auto calls = replayed([&] {
        globals.update(backend_mt);
        globals.ambient_normal(backend_mt, 0.5f);
        globals.ambient_envlit(backend_mt);
    });
    // The streamed front() is evaluated only when the expectation fails, which is when the list
    // has an element.
    EXPECT_TRUE(calls.empty()) << calls.front();
}

TEST_F(scene_constants, a_frame_records_matrices_then_twelve_vectors_and_three_arrays)
{
    const auto calls = replayed([&] { globals.update(backend_mt); });
    u32 vectors = 0, arrays = 0;
    for (const std::string& line : calls) {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test,
        // and the bool adds 0 or 1.
        vectors += line.rfind("cvar_set_vector", 0) == 0;
        arrays += line.rfind("cvar_set_array", 0) == 0;
    }
    // Guards the indexing of the first three calls below; ASSERT leaves the test on failure where
    // EXPECT would carry on.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].rfind("set_w43", 0), 0u);
    EXPECT_EQ(calls[1].rfind("set_v", 0), 0u);
    EXPECT_EQ(calls[2].rfind("set_p", 0), 0u);
    EXPECT_EQ(vectors, 12u);
    EXPECT_EQ(arrays, 3u);
}

TEST_F(scene_constants, ambient_is_scaled_and_kept_above_a_floor)
{
    // With a scale of 2 the channels 0, 0.5 and 2 are expected as 0.002, 1 and 4: the zero channel
    // is the one that shows the floor.
    environment.ambient[0] = 0, environment.ambient[1] = 0.5f, environment.ambient[2] = 2;
    environment.ambient_blend = 0.7f;
    r_lumscale_ambient = 2;
    // A w of -2 is a marker that selects update(); the other values go to ambient_normal(). A
    // negative w and NaN both fall back to ambient_blend, 0.7, while 0.3 is used as given. NaN
    // compares unequal to -2, so it takes the ambient_normal() branch too.
    struct {
        const char* name;
        float w;
        float expected_w;
    } const cases[] = {{"update", -2, 0.7f}, {"negative w", -1, 0.7f}, {"given w", 0.3f, 0.3f},
                       {"not a number", NAN, 0.7f}};
    for (const auto& c : cases) {
        const auto calls = replayed([&] {
            if (c.w == -2)
                globals.update(backend_mt);
            else
                globals.ambient_normal(backend_mt, c.w);
        });
        vec4 v{};
        ASSERT_TRUE(vector_of(calls, cvar_sceneglobals::ambient, v)) << c.name;
        EXPECT_FLOAT_EQ(v.x, 0.002f) << c.name;
        EXPECT_FLOAT_EQ(v.y, 1) << c.name;
        EXPECT_FLOAT_EQ(v.z, 4) << c.name;
        EXPECT_FLOAT_EQ(v.w, c.expected_w) << c.name;
    }
}

TEST_F(scene_constants, environment_lit_ambient_counts_the_override_fog_twice)
{
    r_lumscale_ambient = 1;
    environment.ambient[0] = environment.ambient[1] = environment.ambient[2] = 1;
    environment.fog_color[0] = 0.2f, environment.fog_color2[0] = 0.4f, environment.sun_color[0] = 0.8f;
    // Without the override x is 1 + 0.5 * (0.2 + 0.4) + 0.25 * 0.8 = 1.5. With it the override fog
    // stands in for both fog colours and the override sun for the sun: 1 + 0.5 * (1 + 1) + 0.25 *
    // 2 = 2.5.
    environment.override_fog[0] = 1, environment.override_sun[0] = 2;
    vec4 plain{}, overridden{};
    ASSERT_TRUE(vector_of(replayed([&] { globals.ambient_envlit(backend_mt); }), cvar_sceneglobals::ambient, plain));
    environment.override_active = true;
    ASSERT_TRUE(
        vector_of(replayed([&] { globals.ambient_envlit(backend_mt); }), cvar_sceneglobals::ambient, overridden));
    EXPECT_FLOAT_EQ(plain.x, 1 + 0.5f * (0.2f + 0.4f) + 0.25f * 0.8f);
    EXPECT_FLOAT_EQ(overridden.x, 1 + 1 + 0.25f * 2);
}

TEST_F(scene_constants, equal_fade_distances_switch_the_ramp_off)
{
    urender::scene_view().far_plane = 500;
    struct {
        // For 10 to 30 the ramp is y = 1 / (30 - 10) = 0.05 and x = -10 * 0.05 = -0.5. Equal
        // distances would divide by zero, so both terms are expected as 0. The reciprocal of the
        // far plane in w does not depend on the ramp.
        float start, end;
        float x, y;
    } const cases[] = {{10, 10, 0, 0}, {10, 30, -0.5f, 0.05f}};
    for (const auto& c : cases) {
        environment.fade_start = c.start;
        environment.fade_end = c.end;
        vec4 v{};
        ASSERT_TRUE(vector_of(replayed([&] { globals.update(backend_mt); }), cvar_sceneglobals::fade_params, v));
        EXPECT_FLOAT_EQ(v.x, c.x);
        EXPECT_FLOAT_EQ(v.y, c.y);
        EXPECT_FLOAT_EQ(v.w, 1.0f / 500);
    }
}

TEST_F(scene_constants, the_override_replaces_fog_sky_and_cloud_colours)
{
    // Sky colours arrive doubled, 0.2 as 0.4 and 0.7 as 1.4. The clouds take fog_color2 until the
    // override is active, then the same override fog as the fog constant. Fog w comes from the
    // camera effect and clouds w is the negated wind direction, in both passes.
    environment.fog_color[0] = 0.1f, environment.sky_color[0] = 0.2f, environment.fog_color2[0] = 0.3f;
    environment.override_fog[0] = 0.6f, environment.override_sky[0] = 0.7f;
    environment.wind_direction = 1.5f;
    urender::scene_camera().effect.w = 0.25f;
    for (bool active : {false, true}) {
        environment.override_active = active;
        const auto calls = replayed([&] { globals.update(backend_mt); });
        vec4 fog{}, sky{}, clouds{};
        ASSERT_TRUE(vector_of(calls, cvar_sceneglobals::fog_color, fog));
        ASSERT_TRUE(vector_of(calls, cvar_sceneglobals::sky_color, sky));
        ASSERT_TRUE(vector_of(calls, cvar_sceneglobals::clouds_dir, clouds));
        EXPECT_FLOAT_EQ(fog.x, active ? 0.6f : 0.1f);
        EXPECT_FLOAT_EQ(fog.w, 0.25f);
        EXPECT_FLOAT_EQ(sky.x, active ? 1.4f : 0.4f);
        EXPECT_FLOAT_EQ(clouds.x, active ? 0.6f : 0.3f);
        EXPECT_FLOAT_EQ(clouds.w, -1.5f);
    }
    // The camera is shared between tests, so the value is put back.
    urender::scene_camera().effect.w = 0;
}

TEST_F(scene_constants, the_sun_direction_turns_with_the_view_and_stays_without_a_sun)
{
    urender::rlight sun;
    sun.data.direction = {0, 0, 2};
    urender::set_sun_light(&sun);
    _matrix& view = urender::scene_view().view;
    // view is a reference into the shared scene view, hence the copy to restore from.
    const _matrix saved = view;
    // A quarter turn about y: world z becomes view x.
    view.i = {0, 0, -1, 0};
    // The direction (0, 0, 2) picks up twice this row and becomes (2, 0, 0) in view space;
    // normalised and negated it gives the expected -1 in x.
    view.k = {1, 0, 0, 0};
    vec4 lit{}, kept{};
    ASSERT_TRUE(vector_of(replayed([&] { globals.update(backend_mt); }), cvar_sceneglobals::sun_direction, lit));
    // The second update() has no light to read and must repeat the direction from the first.
    urender::set_sun_light(nullptr);
    ASSERT_TRUE(vector_of(replayed([&] { globals.update(backend_mt); }), cvar_sceneglobals::sun_direction, kept));
    view = saved;
    EXPECT_FLOAT_EQ(lit.x, -1);
    EXPECT_NEAR(lit.y, 0, 1e-6);
    EXPECT_NEAR(lit.z, 0, 1e-6);
    EXPECT_EQ(lit.w, 0);
    EXPECT_FLOAT_EQ(kept.x, lit.x);
}

} // namespace
