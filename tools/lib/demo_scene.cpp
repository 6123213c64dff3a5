/*
 * Fills a scene's environment values with fixed evening constants and creates one spot lamp
 * through the renderer. The two are independent: the first only writes to the state it is given,
 * the second needs a renderer.
 */
#include "demo_scene.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "uRender/front/server.h"
#include "uRender/lights/light.h"
#include "uRender/lights/light_proxy.h"

namespace vfx {

void set_demo_evening(urender::environment_state& scene)
{
    // The constant is only nearly of unit length (about 0.997), so it is divided out: -0.62
    // becomes about -0.622.
    const float length = std::sqrt(demo_sun_toward[0] * demo_sun_toward[0] + demo_sun_toward[1] * demo_sun_toward[1] +
                                   demo_sun_toward[2] * demo_sun_toward[2]);
    for (int i = 0; i < 3; ++i) {
        scene.sun_dir[i] = demo_sun_toward[i] / length;
        scene.flares_dir[i] = scene.sun_dir[i];
        scene.sun_color[i] = demo_sun_colour[i];
        scene.ambient[i] = demo_ambient[i];
    }
    scene.sun_color[3] = 1;
    scene.ambient[3] = 1;
    // The sky shader shows the cube last loaded ("$skybox2") by the sky
    // gradient, which the scene constants carry in the sky colour's alpha.
    scene.fog_skygradient = 1;
    scene.environment_blend = 1;
    scene.sun_shadowrange = 100;
    const str_shared sky(demo_sky);
    // Every slot holds the same sky, so blending between slots cannot bring in another one.
    std::fill(std::begin(scene.sky_texture), std::end(scene.sky_texture), sky);
    std::fill(std::begin(scene.sky_hdr_light_texture), std::end(scene.sky_hdr_light_texture), sky);
    scene.clouds_color[3] = 0;
    scene.valid = true;
}

gtl::intrusive_ptr<urender::light_proxy> add_demo_lamp(const float (&at)[3])
{
    gtl::intrusive_ptr<urender::light_proxy> lamp = g_render ? g_render->create_light() : nullptr;
    if (!lamp)
        return lamp;
    lamp->notify_change(true);
    urender::light_data& data = lamp->data;
    // The old type bits are cleared first, or they would mix with the new type; the other flags
    // stay as they were.
    data.flags = (data.flags & ~urender::light_flags::type_mask) | urender::light_spot_shadowed |
                 urender::light_flags::enabled;
    // From 2.5 above `at` and pointing straight down, a range of 5 reaches 2.5 below it.
    data.position = {at[0], at[1] + 2.5f, at[2]};
    data.direction = {0, -1, 0};
    data.axis = {1, 0, 0};
    data.cone = 1.9f;
    data.range = 5;
    data.color = {1.6f, 0.7f, 0.25f, 1};
    return lamp;
}

} // namespace vfx
