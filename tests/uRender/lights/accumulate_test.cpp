// One light into the accumulation: the techniques chosen for the camera
// outside or inside the volume, and the light's constants as recorded.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "uRender/backend/device/device_double.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/front/crender.h"
#include "uRender/front/server.h"
#include "uRender/lights/light_proxy.h"
#include "uRender/lights/light_server.h"
#include "uRender/lights/lights_fixture.h"

namespace {

namespace lf = urender::light_flags;

const char* const light_techniques[] = {"mask_cw",  "mask_ccw",    "accum",  "accum_bf",
                                        "overdraw", "overdraw_bf", "forward"};

// Gives every light a shader with the light techniques, in this order.
struct light_shaders : urender::server {
    urender::shader_ptr create_shader(const char*, const char*, const char*, u32, const char*) override
    {
        gtl::intrusive_ptr<rshader> shader(new rshader(str_shared("accum_local")));
        for (const char* name : light_techniques) {
            utechnique t;
            t.name = str_shared(name);
            EXPECT_TRUE(shader->techniques.push_back(t));
        }
        return urender::shader_ptr(shader.get());
    }
};

struct accumulate_test : ::testing::Test, installed_services<light_shaders> {
    void TearDown() override { urender::g_presentation_mode = 0; }

    // An enabled light of `type` at `at`, committed.
    urender::rlight* light_at(u32 type, const _vec3<float>& at, float range)
    {
        proxy = lights.create();
        proxy->data.flags = (proxy->data.flags & ~lf::type_mask) | type | lf::enabled;
        proxy->data.position = at;
        proxy->data.range = range;
        proxy->data.color = {1, 0.5f, 0.25f, 1};
        proxy->dirty();
        lights.commit();
        return proxy->render_light.get();
    }
    // The techniques the light was drawn with, by name, in order.
    std::vector<std::string> techniques_of(urender::rlight* light)
    {
        recorder.device.clear();
        lights.accumulate(light);
        backend_mt.kickoff(false);
        std::vector<std::string> used;
        for (const std::string& call : recorder.device.calls) {
            int index = -1;
            if (std::sscanf(call.c_str(), "set_effect %*s %d", &index) == 1)
                used.push_back(light_techniques[index]);
        }
        return used;
    }
    // The recorded constant `index`, as its line.
    std::string constant(u32 index) const
    {
        const std::string prefix = "cvar_set_vector " + std::to_string(index) + " ";
        for (const std::string& call : recorder.device.calls)
            if (call.rfind(prefix, 0) == 0)
                return call.substr(prefix.size());
        return "none";
    }

    test_backend::recorder_on_double recorder;
    urender::light_server lights;
    gtl::intrusive_ptr<urender::light_proxy> proxy;
};

TEST_F(accumulate_test, a_light_ahead_is_masked_once_and_accumulated_a_camera_inside_masks_twice)
{
    // The renderer's camera sits at the origin.
    urender::rlight* far = light_at(urender::light_omni_normal, {0, 0, 20}, 2);
    EXPECT_EQ(techniques_of(far), (std::vector<std::string>{"mask_cw", "accum"}));
    urender::rlight* around = light_at(urender::light_omni_normal, {0, 0, 1}, 2);
    EXPECT_EQ(techniques_of(around), (std::vector<std::string>{"mask_cw", "mask_ccw", "accum_bf"}));
    urender::g_presentation_mode = 8;
    EXPECT_EQ(techniques_of(around), (std::vector<std::string>{"mask_cw", "mask_ccw", "overdraw_bf"}));
    EXPECT_EQ(techniques_of(far), (std::vector<std::string>{"mask_cw", "overdraw"}));
}

TEST_F(accumulate_test, the_position_carries_the_attenuation_and_the_colour_its_factor_by_type)
{
    const float lambient = urender::r_lambient;
    urender::r_lambient = 2;
    urender::rlight* light = light_at(urender::light_omni_normal, {1, 2, 10}, 10);
    light->lod.store(0.25f);
    (void)techniques_of(light);
    char expected[64];
    std::snprintf(expected, sizeof expected, "1 2 10 %g", 1 / 92.16f);
    EXPECT_EQ(constant(33), expected) << "1 / (range x 0.96)^2";
    EXPECT_EQ(constant(34).substr(0, 6), "2 1 0.") << "r_lambient, whatever the level of detail";
    EXPECT_EQ(constant(35), "32 32 32 32") << "the default s-curve";
    urender::r_lambient = lambient;

    urender::rlight* shadowed = light_at(urender::light_spot_shadowed, {0, 0, 10}, 10);
    shadowed->lod.store(0.5f);
    (void)techniques_of(shadowed);
    EXPECT_EQ(constant(34).substr(0, 11), "0.5 0.25 0.") << "the level of detail x r_lshadowed";
}

// With r_lsrgb the colours go to the power 2.2: the one colour of a plain
// light with its specular factor, which is taken before; the three colours
// of a three-colour light before their specular factors are taken, so
// those are not raised.
TEST_F(accumulate_test, srgb_raises_a_plain_lights_specular_and_not_a_three_colour_lights)
{
    const s32 lsrgb = urender::r_lsrgb;
    urender::r_lsrgb = 1;
    const auto raised = [](float c) { return std::pow(c, 2.2f); };
    urender::rlight* plain = light_at(urender::light_omni_normal, {0, 0, 20}, 2);
    (void)techniques_of(plain);
    _vector c;
    ASSERT_EQ(std::sscanf(constant(34).c_str(), "%g %g %g %g", &c.x, &c.y, &c.z, &c.w), 4);
    EXPECT_NEAR(c.y, raised(0.5f), 1e-4f);
    EXPECT_NEAR(c.w, raised(1.75f / 3), 1e-4f) << "(r + g + b) / 3, raised";

    proxy->notify_change();
    proxy->data.flags |= lf::tric;
    proxy->data.color_back = {1, 0.5f, 0.25f};
    lights.commit();
    (void)techniques_of(plain);
    float front_red = 0, back_specular = 0;
    u32 count = 0;
    for (const std::string& call : recorder.device.calls)
        (void)std::sscanf(call.c_str(), "cvar_set_array 36 %u %g %g", &count, &front_red, &back_specular);
    EXPECT_EQ(count, 3u);
    EXPECT_FLOAT_EQ(front_red, 1);
    EXPECT_NEAR(back_specular, (1 + raised(0.5f) + raised(0.25f)) / 3, 1e-4f) << "from the raised colour, not raised";
    urender::r_lsrgb = lsrgb;
}

} // namespace
