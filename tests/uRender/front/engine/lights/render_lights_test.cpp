// The renderer's lights in the real engine on the headless device, in a
// process of its own: dynamic lights in the combined image, shadowed spots
// and the shadow-map atlas, the sun's shadow and its cascades, the GI hook,
// a lightning stroke in the forward pass and a lens flare that shows in view
// and fades out behind a crate.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/effects/env_lightning.h"
#include "uRender/effects/flares_renderer.h"
#include "uRender/effects/lightning.h"
#include "uRender/front/crender.h"
#include "uRender/front/scene_inputs.h"
#include "uRender/lights/gi_solver.h"
#include "uRender/lights/light_proxy.h"
#include "uRender/lights/light_server.h"
#include "uRender/models/model_base.h"
#include "demo/demo_effects.h"
#include "uRender/front/engine/render_engine_setup.h"

using namespace render_engine_setup;

namespace {
int brightness_at(const _vector& point)
{
    u8 rgba[4] = {};
    if (!colour_at(point, rgba, urender::rtx_server_pc::tmp0))
        return -1;
    return std::max({int(rgba[0]), int(rgba[1]), int(rgba[2])});
}

// A lit test's scene: no sector switch, no sun (only the test's lights are
// accumulated), the camera down the row; all as they were afterwards.
struct lights_only_scene {
    lights_only_scene() : sun(r_flags & 0x1), saved(engine.camera())
    {
        r_flags = (r_flags | r_flags_no_sector) & ~0x1u;
        look_down_the_row(engine.camera());
    }
    ~lights_only_scene()
    {
        engine.camera() = saved;
        r_flags = (r_flags & ~r_flags_no_sector) | sun;
    }
    const u32 sun;
    const engine_camera saved;
};

// An enabled light of `type` from the renderer interface.
gtl::intrusive_ptr<urender::light_proxy> enabled_light(u32 type, const _vec3<float>& at, float range)
{
    gtl::intrusive_ptr<urender::light_proxy> light = g_render->create_light();
    if (!light)
        return light;
    light->notify_change(true);
    light->data.flags = (light->data.flags & ~urender::light_flags::type_mask) | type | urender::light_flags::enabled;
    light->data.position = at;
    light->data.range = range;
    light->data.color = {1, 1, 1, 1};
    return light;
}

TEST_F(render_engine, a_light_from_create_light_brightens_the_floor_under_it_and_not_beside_it)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    lights_only_scene scene;
    const _vector under = {0, 0, 5, 1};
    const _vector beside = {2.5f, 0, 5, 1};
    support::frames(2);
    const int dark_under = brightness_at(under);
    const int dark_beside = brightness_at(beside);
    ASSERT_GE(dark_under, 0) << "the floor under the light is in view";
    ASSERT_GE(dark_beside, 0);

    gtl::intrusive_ptr<urender::light_proxy> light = enabled_light(urender::light_omni_normal, {0, 1.2f, 5}, 2);
    ASSERT_TRUE(light);
    EXPECT_TRUE(support::frames_until([&] { return brightness_at(under) > dark_under + 40; }, 20))
        << "the floor under the light is lit: " << dark_under << " -> " << brightness_at(under);
    EXPECT_NEAR(brightness_at(beside), dark_beside, 3) << "the floor beyond its range stays as it was";
    EXPECT_TRUE(rimpl.lights()->unshadowed().empty()) << "the frame's list was drawn and emptied";

    light->notify_change(true);
    light->data.flags &= ~urender::light_flags::enabled;
    EXPECT_TRUE(support::frames_until([&] { return std::abs(brightness_at(under) - dark_under) <= 3; }, 20))
        << "switched off, its light is gone";
    light.reset();
    support::frames(1);
}

// The commit a frame makes hands a light moved into the camera's view to
// a pool job, which leaves the level of detail due after the frame's
// gather; one moved out of view waits for the gather.
TEST_F(render_engine, a_light_moved_in_view_gets_its_level_of_detail_from_a_pool_job_at_its_commit)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    lights_only_scene scene;
    support::frames(2);
    gtl::intrusive_ptr<urender::light_proxy> seen = enabled_light(urender::light_omni_normal, {0, 1.2f, 5}, 2);
    gtl::intrusive_ptr<urender::light_proxy> aside = enabled_light(urender::light_omni_normal, {500, 1.2f, 5}, 2);
    ASSERT_TRUE(seen && aside);
    rimpl.lights()->commit();
    ASSERT_TRUE(seen->render_light && aside->render_light);
    rimpl.lights()->lod_wait();
    EXPECT_GT(seen->render_light->lod_frame.load(), engine.frame()) << "due after this frame's gather";
    EXPECT_GT(seen->render_light->lod.load(), 0);
    EXPECT_EQ(aside->render_light->lod_frame.load(), 0u) << "out of view: left to the gather";
    seen.reset();
    aside.reset();
    support::frames(1);
}

TEST_F(render_engine, a_shadowed_spot_over_a_crate_leaves_the_crates_shadow_on_the_floor)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    lights_only_scene scene;
    uobject* crate = g_entities->e_find(str_shared("demo_row_1")).get();
    ASSERT_NE(crate, nullptr);
    const _vector c = crate->center();
    // The crate is a metre wide: a light 1 m above its top shades the floor
    // in front of it out to `edge` from its centre.
    const float top = c.y + 0.5f;
    const float height = top + 1;
    const float edge = 0.5f * height / (height - top);
    const _vector shaded = {c.x, 0, c.z - 0.5f * (0.5f + edge), 1};
    const _vector lit = {c.x, 0, c.z - edge - 0.8f, 1};
    support::frames(2);
    const int dark_shaded = brightness_at(shaded);
    const int dark_lit = brightness_at(lit);
    ASSERT_GE(dark_shaded, 0);
    ASSERT_GE(dark_lit, 0);

    gtl::intrusive_ptr<urender::light_proxy> light =
        enabled_light(urender::light_spot_shadowed, {c.x, height, c.z}, 6);
    ASSERT_TRUE(light);
    light->data.direction = {0, -1, 0};
    light->data.axis = {1, 0, 0};
    light->data.cone = 2.4f;
    EXPECT_TRUE(support::frames_until([&] { return brightness_at(lit) > dark_lit + 40; }, 20))
        << "the open floor is lit: " << dark_lit << " -> " << brightness_at(lit);
    EXPECT_LE(brightness_at(shaded), dark_shaded + 10)
        << "the crate's shadow: " << dark_shaded << " -> " << brightness_at(shaded);
    light->notify_change();
    light->data.flags = (light->data.flags & ~urender::light_flags::type_mask) | urender::light_spot_normal;
    EXPECT_TRUE(support::frames_until([&] { return brightness_at(shaded) > dark_shaded + 40; }, 20))
        << "the same light without shadows reaches the spot";
    light.reset();
    support::frames(1);
}

// Each variant a light's shader name can carry is in the demo's shader
// caches: a spot pointing down with three colours, a projected texture,
// ambient occlusion or all of them lights the floor under it.
TEST_F(render_engine, every_light_shader_variant_lights_the_floor)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    lights_only_scene scene;
    const _vector under = {0, 0, 5, 1};
    support::frames(2);
    const int dark = brightness_at(under);
    ASSERT_GE(dark, 0);
    struct variant {
        u32 flags;
        const char* texture;
        const char* name;
    };
    const variant variants[] = {
        {urender::light_flags::tric, "", "accum_local/spot_normal=1/tric=1"},
        {0, "demo\\crate", "accum_local/spot_normal=1/enable_lmap=1"},
        {urender::light_flags::mul_by_ao, "", "accum_local/spot_normal=1/mul_by_ao=1"},
        {urender::light_flags::tric | urender::light_flags::mul_by_ao, "demo\\crate",
         "accum_local/spot_normal=1/tric=1/enable_lmap=1/mul_by_ao=1"},
    };
    for (const variant& v : variants) {
        SCOPED_TRACE(v.name);
        gtl::intrusive_ptr<urender::light_proxy> light = enabled_light(urender::light_spot_normal, {0, 1.2f, 5}, 3);
        ASSERT_TRUE(light);
        light->data.flags |= v.flags;
        light->data.texture = str_shared(v.texture);
        light->data.direction = {0, -1, 0};
        light->data.axis = {1, 0, 0};
        light->data.cone = 2.4f;
        light->data.color_middle = {1, 1, 1};
        light->data.color_back = {1, 1, 1};
        char name[256], textures[256];
        urender::rlight::shader_names(light->data, urender::light_spot_normal, name, sizeof name, textures,
                                      sizeof textures);
        EXPECT_STREQ(name, v.name);
        EXPECT_TRUE(support::frames_until([&] { return brightness_at(under) > dark + 20; }, 20))
            << "lit: " << dark << " -> " << brightness_at(under);
        light.reset();
        EXPECT_TRUE(support::frames_until([&] { return std::abs(brightness_at(under) - dark) <= 3; }, 20));
    }
}

// Ten shadowed spots whose maps all take the largest size: nine fill the
// first 2048-texel atlas page three by three, the tenth starts the second.
TEST_F(render_engine, ten_lights_of_the_largest_shadow_map_fill_the_first_atlas_page_and_start_the_second)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    lights_only_scene scene;
    const float saved_quality = urender::r_lod_shadow_quality;
    urender::r_lod_shadow_quality = 2;
    std::vector<gtl::intrusive_ptr<urender::light_proxy>> lights;
    for (int i = 0; i < 10; ++i) {
        lights.push_back(enabled_light(urender::light_spot_shadowed, {-4 + 2.0f * float(i % 5), 3, 4 + 2.0f * float(i / 5)}, 12));
        ASSERT_TRUE(lights.back());
        lights.back()->data.direction = {0, -1, 0};
        lights.back()->data.axis = {1, 0, 0};
        lights.back()->data.cone = 3;
    }
    // All ten taken in one frame, at their places of that frame.
    const auto placed_together = [&] {
        std::set<std::pair<int, int>> first_page;
        std::set<u32> frames;
        int second_page = 0;
        for (const auto& light : lights) {
            const urender::rlight* r = light->render_light.get();
            if (!r || r->smap_size != 682)
                return false;
            frames.insert(r->added_frame.load());
            if (r->smap_page == 0)
                first_page.insert({r->smap_x, r->smap_y});
            else if (r->smap_page == 1 && r->smap_x == 0 && r->smap_y == 0)
                ++second_page;
        }
        return frames.size() == 1 && first_page.size() == 9 && second_page == 1;
    };
    EXPECT_TRUE(support::frames_until(placed_together, 20));
    std::set<std::pair<int, int>> expected;
    for (int x : {0, 682, 1364})
        for (int y : {0, 682, 1364})
            expected.insert({x, y});
    std::set<std::pair<int, int>> first_page;
    for (const auto& light : lights)
        if (light->render_light->smap_page == 0)
            first_page.insert({light->render_light->smap_x, light->render_light->smap_y});
    EXPECT_EQ(first_page, expected);
    lights.clear();
    urender::r_lod_shadow_quality = saved_quality;
    support::frames(1);
}

// A shadowed spot looking down the row of crates from its end: the first
// crate hides the others from the light. Probing one caster a frame, the
// light finds the hidden crates drew nothing into its map and drops them
// from its casters; the crate in front stays.
TEST_F(render_engine, a_caster_hidden_behind_another_leaves_the_lights_casters_after_its_probe_reads_nothing)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    lights_only_scene scene;
    const auto model_of = [](const char* name) {
        uobject* crate = g_entities->e_find(str_shared(name)).get();
        return crate ? static_cast<urender::model_base*>(crate->model.get()) : nullptr;
    };
    const urender::model_base* front = model_of("demo_row_0");
    const urender::model_base* hidden = model_of("demo_row_1");
    ASSERT_NE(front, nullptr);
    ASSERT_NE(hidden, nullptr);
    const float y = vfx::demo_row_position[1] + 0.5f, z = vfx::demo_row_position[2];
    gtl::intrusive_ptr<urender::light_proxy> light =
        enabled_light(urender::light_spot_shadowed, {vfx::demo_row_position[0] - 3, y, z}, 12);
    ASSERT_TRUE(light);
    light->data.direction = {1, 0, 0};
    light->data.axis = {0, 1, 0};
    light->data.cone = 1;
    const auto probes = [&] { return light->render_light ? &light->render_light->vis : nullptr; };
    EXPECT_TRUE(support::frames_until([&] { return probes() && probes()->occluded(hidden); }, 60))
        << "occluded casters: " << (probes() ? probes()->occluded_count() : 0);
    support::frames(8);
    EXPECT_TRUE(probes()->occluded(hidden)) << "it stays out while no probe finds it";
    EXPECT_FALSE(probes()->occluded(front)) << "the crate in front is seen by the light";
    light.reset();
    support::frames(1);
}

// The scene inputs with a sun of the test's, bright, 45 degrees up, behind
// the camera down the row and to its left, the sun switched on; the
// environment's own afterwards, with the flags and the camera as they were.
struct test_sun_scene {
    test_sun_scene() : flags(r_flags), saved(engine.camera())
    {
        r_flags |= r_flags_no_sector | 0x1u;
        look_down_the_row(engine.camera());
        state = game_environment().scene();
        const float toward[3] = {-0.5f, 0.5f, -0.70710678f};
        std::copy(toward, toward + 3, state.sun_dir);
        const float colour[4] = {2, 2, 2, 1};
        std::copy(colour, colour + 4, state.sun_color);
        state.override_active = false;
        state.valid = true;
        urender::set_scene_environment(&state);
    }
    ~test_sun_scene()
    {
        urender::set_scene_environment(&game_environment().scene());
        engine.camera() = saved;
        r_flags = flags;
    }
    urender::environment_state state;
    const u32 flags;
    const engine_camera saved;
};

// The sun throws a crate's shadow on the floor behind it and to its right:
// there the floor stays as dark as without the sun, a metre and a half in
// front of the crate it brightens. Each cascade was drawn and released.
TEST_F(render_engine, a_sun_from_the_scene_inputs_darkens_the_floor_in_a_crates_shadow_and_not_beside_it)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    ASSERT_NE(g_environment, nullptr);
    uobject* crate = g_entities->e_find(str_shared("demo_row_1")).get();
    ASSERT_NE(crate, nullptr);
    const _vector c = crate->center();
    test_sun_scene scene;
    // The ray from here toward the sun enters the crate 0.3 m up (its top
    // is 0.5 m above the floor), 0.2 m inside its +x face; the camera sees
    // the spot past the crate's front corner.
    const _vector shaded = {c.x + 0.6f, 0, c.z + 0.3f, 1};
    const _vector beside = {c.x, 0, c.z - 1.5f, 1};
    r_flags &= ~0x1u;
    support::frames(2);
    const int dark_shaded = brightness_at(shaded);
    const int dark_beside = brightness_at(beside);
    ASSERT_GE(dark_shaded, 0) << "the floor in the shadow is in view";
    ASSERT_GE(dark_beside, 0);

    r_flags |= 0x1u;
    ASSERT_TRUE(rimpl.lights()->need_sun()) << "a sun bright enough to draw";
    EXPECT_TRUE(support::frames_until([&] { return brightness_at(beside) > dark_beside + 40; }, 20))
        << "the open floor is lit: " << dark_beside << " -> " << brightness_at(beside);
    EXPECT_LE(brightness_at(shaded), dark_shaded + 10)
        << "the crate's shadow: " << dark_shaded << " -> " << brightness_at(shaded);
    const int lit_beside = brightness_at(beside);
    support::frames(3);
    EXPECT_NEAR(brightness_at(beside), lit_beside, 3) << "the sun's light is not added up over frames";
    for (int index = 0; index < urender::sun_renderer::cascade_count; ++index)
        EXPECT_EQ(rimpl.sun().context(index), nullptr) << "cascade " << index << " drawn and released";
}

// The light a floor point took in the last frame: the combined colour
// over the surface's own ("$tmp0" over "$clr", in the brightest channel of
// the surface) less the ambient (the cases put the sky's light out with a
// hemisphere colour of 0, so the ambient is all the environment gives).
// NaN off the screen or on a dark texel.
float floor_light_at(const _vector& point, float ambient)
{
    float combined[4] = {}, albedo[4] = {};
    if (!support::read_pixel_at(point, urender::rtx_server_pc::tmp0, GL_FLOAT, combined) ||
        !support::read_pixel_at(point, urender::rtx_server_pc::clr, GL_FLOAT, albedo))
        return std::nanf("");
    const int c = int(std::max_element(albedo, albedo + 3) - albedo);
    return albedo[c] > 0.1f ? combined[c] / albedo[c] - ambient : std::nanf("");
}

// The floor (a plane) and a crate (a box) under a known sun, then under one
// omni light alone, with a known ambient and no sky light. The floor in the crate's shadow
// gets the ambient and nothing else, the floor beside the crate the sun
// too. Under the omni light, 1 m above the floor with a range of 3 m, a
// floor point 0.8 m aside takes the Lambert term h / d of the light's
// direction (0.78) and the light's fall-off 1 - d^2 / R^2 (R: the range
// times r_latt_factor): over the point right under the light (Lambert 1),
// 0.78 x 0.80 / 0.88.
TEST_F(render_engine, the_floor_takes_the_ambient_alone_in_the_crates_shadow_and_a_local_lights_lambert_term_aside)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    ASSERT_NE(g_environment, nullptr);
    uobject* crate = g_entities->e_find(str_shared("demo_row_1")).get();
    ASSERT_NE(crate, nullptr);
    const _vector c = crate->center();
    constexpr float ambient = 0.1f;
    {
        test_sun_scene scene;
        std::fill(scene.state.ambient, scene.state.ambient + 3, ambient);
        std::fill(scene.state.hemi_color, scene.state.hemi_color + 3, 0.0f);
        const float sun[4] = {1, 1, 1, 1};
        std::copy(sun, sun + 4, scene.state.sun_color);
        support::frames(4);
        const float shaded = floor_light_at({c.x + 0.6f, 0, c.z + 0.3f, 1}, ambient);
        const float open = floor_light_at({c.x, 0, c.z - 1.5f, 1}, ambient);
        ASSERT_FALSE(std::isnan(shaded)) << "the floor in the shadow is in view";
        ASSERT_FALSE(std::isnan(open));
        EXPECT_NEAR(shaded, 0.0f, 0.03f) << "the ambient alone in the crate's shadow";
        EXPECT_GT(open, 0.2f) << "the sun on the open floor (Lambert 0.5, less what the clouds take)";
    }

    lights_only_scene scene;
    urender::environment_state state = game_environment().scene();
    std::fill(state.ambient, state.ambient + 3, ambient);
    std::fill(state.hemi_color, state.hemi_color + 3, 0.0f);
    state.valid = true;
    urender::set_scene_environment(&state);
    constexpr float height = 1, range = 3, aside = 0.8f;
    gtl::intrusive_ptr<urender::light_proxy> light =
        enabled_light(urender::light_omni_normal, {0, height, 5}, range);
    ASSERT_TRUE(light);
    light->data.color = {0.5f, 0.5f, 0.5f, 1};
    support::frames(4);
    const float under = floor_light_at({0, 0, 5, 1}, ambient);
    const float beside = floor_light_at({aside, 0, 5, 1}, ambient);
    ASSERT_GT(under, 0.1f) << "the floor under the light is lit";
    const float reach = range * urender::r_latt_factor;
    const float d2 = height * height + aside * aside;
    const float expected = height / std::sqrt(d2) * (1 - d2 / (reach * reach)) / (1 - height * height / (reach * reach));
    EXPECT_NEAR(beside / under, expected, 0.05f) << beside << " / " << under;
    light.reset();
    urender::set_scene_environment(&game_environment().scene());
    support::frames(1);
}

// Each face takes the sun's Lambert term of its own normal: the crate at
// x = 3 turns its front (-z) and its left side (-x) to the camera, and the
// test's sun, toward (-0.5, 0.5, -0.71), meets them at 0.71 and 0.5; with
// no ambient and no sky light the two faces of one colour stand in that
// ratio. The points lie beside the planks' grooves of the crate's bump
// texture.
TEST_F(render_engine, each_face_of_a_crate_takes_the_lambert_term_of_its_normal)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    ASSERT_NE(g_environment, nullptr);
    uobject* crate = g_entities->e_find(str_shared("demo_row_3")).get();
    ASSERT_NE(crate, nullptr);
    const _vector c = crate->center();
    test_sun_scene scene;
    const float dim[4] = {1.2f, 1.2f, 1.2f, 1};
    std::copy(dim, dim + 4, scene.state.sun_color);
    std::fill(scene.state.ambient, scene.state.ambient + 4, 0.0f);
    std::fill(scene.state.hemi_color, scene.state.hemi_color + 3, 0.0f);
    const _vector front = {c.x + 0.15f, c.y, c.z - 0.5f, 1};
    const _vector left = {c.x - 0.5f, c.y + 0.15f, c.z - 0.15f, 1};
    support::frames(4);
    u8 lit_front[4] = {}, lit_left[4] = {};
    ASSERT_TRUE(colour_at(front, lit_front, urender::rtx_server_pc::tmp0)) << "the front is in view";
    ASSERT_TRUE(colour_at(left, lit_left, urender::rtx_server_pc::tmp0)) << "the left side is in view";
    ASSERT_GT(lit_front[0], 20) << "the sun reaches the front";
    // The planks' grain tilts the normals by a few degrees.
    EXPECT_NEAR(float(lit_left[0]) / float(lit_front[0]), 0.5f / 0.70710678f, 0.1f)
        << int(lit_left[0]) << " / " << int(lit_front[0]);
}

// The floor's texture lies where its coordinates put it: u = x / 4 m,
// v = -z / 4 m over a texture of four tiles a side, whose grout lines run
// a quarter of a tile in (x = 0.27 m) and whose tiles fill the rest.
TEST_F(render_engine, the_floor_texture_lands_where_its_coordinates_put_it)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    lights_only_scene scene;
    support::frames(2);
    u8 grout[4] = {}, tile[4] = {};
    ASSERT_TRUE(colour_at({0.2656f, 0, 4, 1}, grout));
    ASSERT_TRUE(colour_at({0.75f, 0, 4, 1}, tile));
    EXPECT_LT(grout[0], 75) << "the grout line at u = 1/16";
    EXPECT_GT(tile[0], 85) << "the tile beside it";
}

// Where a world point lands in a cascade's clip space (w divided out).
_vector in_cascade_clip(const _matrix& m, const _vector& p)
{
    const _vector h = {p.x * m.i.x + p.y * m.j.x + p.z * m.k.x + m.c.x, p.x * m.i.y + p.y * m.j.y + p.z * m.k.y + m.c.y,
                       p.x * m.i.z + p.y * m.j.z + p.z * m.k.z + m.c.z, p.x * m.i.w + p.y * m.j.w + p.z * m.k.w + m.c.w};
    return {h.x / h.w, h.y / h.w, h.z / h.w, h.w};
}

bool on_cascade(const _matrix& m, const _vector& p)
{
    const _vector c = in_cascade_clip(m, p);
    return c.w > 0 && std::fabs(c.x) <= 1 && std::fabs(c.y) <= 1 && c.z >= 0 && c.z <= 1;
}

// With the near and mid cascades shrunk around the camera, the crate's
// shadow and the open floor past the crates lie in the far cascade alone,
// the floor in front of the crate in the mid one. The far cascade throws
// the shadow as its orthographic fit and as the trapezoid (a perspective
// map, read through its w), and neither cascade shadows the open floor by
// itself. The trapezoid's default depth bias is for casters far above
// their receivers: the crate stands on the floor, so it is made small.
TEST_F(render_engine, the_far_cascade_throws_the_crates_shadow_from_the_fit_and_from_the_trapezoid)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    ASSERT_NE(g_environment, nullptr);
    uobject* crate = g_entities->e_find(str_shared("demo_row_1")).get();
    ASSERT_NE(crate, nullptr);
    const _vector c = crate->center();
    test_sun_scene scene;
    // Put back however the case ends.
    struct saved_sun {
        const float near_range = urender::r_sun_near_range, mid_range = urender::r_sun_mid_range;
        const float offcenter = urender::r_sun_ortho_offcenter, tsm_bias = r_sun_tsm_bias;
        ~saved_sun()
        {
            urender::r_sun_near_range = near_range;
            urender::r_sun_mid_range = mid_range;
            urender::r_sun_ortho_offcenter = offcenter;
            r_sun_tsm_bias = tsm_bias;
        }
    } saved;
    urender::r_sun_near_range = 1;
    urender::r_sun_mid_range = 2;
    urender::r_sun_ortho_offcenter = 0;
    struct spot {
        const char* name;
        _vector at;
        int cascade;
        bool shadowed;
    };
    // Past the crates between two of them, clear of their shadows.
    const spot spots[] = {{"shaded", {c.x + 0.6f, 0, c.z + 0.3f, 1}, 2, true},
                          {"in front", {c.x, 0, c.z - 1.5f, 1}, 1, false},
                          {"past", {c.x + 1, 0, c.z + 2, 1}, 2, false}};
    r_flags &= ~0x1u;
    support::frames(2);
    int dark[3];
    for (int i = 0; i < 3; ++i) {
        dark[i] = brightness_at(spots[i].at);
        ASSERT_GE(dark[i], 0) << spots[i].name;
    }
    r_flags |= 0x1u;
    struct map {
        const char* name;
        u32 tsm;
        float bias;
    };
    for (const map& m : {map{"orthographic fit", 0, saved.tsm_bias}, map{"trapezoid", r_flags_sun_tsm, -0.0001f}}) {
        r_flags = (r_flags & ~r_flags_sun_tsm) | m.tsm;
        r_sun_tsm_bias = m.bias;
        support::frames(3);
        EXPECT_EQ(rimpl.sun().far_warped(), m.tsm != 0) << m.name;
        for (int i = 0; i < 3; ++i) {
            const spot& s = spots[i];
            for (int k = 0; k < 3; ++k)
                if (k < s.cascade) {
                    EXPECT_FALSE(on_cascade(rimpl.sun().matrix(k), s.at)) << m.name << " " << s.name << " " << k;
                }
            EXPECT_TRUE(on_cascade(rimpl.sun().matrix(s.cascade), s.at)) << m.name << " " << s.name;
            const int now = brightness_at(s.at);
            if (s.shadowed)
                EXPECT_LE(now, dark[i] + 10) << m.name << " " << s.name << ": " << dark[i] << " -> " << now;
            else
                EXPECT_GT(now, dark[i] + 40) << m.name << " " << s.name << ": " << dark[i] << " -> " << now;
        }
    }
}

// The demo crates lie wholly inside the mid cascade's volume and in the far
// cascade's gathering: with r_sun_intracull on they are drawn into the mid
// cascade only, so each frame makes fewer draws than any with it off.
TEST_F(render_engine, casters_inside_the_mid_cascade_are_left_out_of_the_far_one_while_intracull_is_on)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    ASSERT_NE(g_environment, nullptr);
    test_sun_scene scene;
    const s32 saved = urender::r_sun_intracull;
    // Every frame with it on against every frame with it off.
    auto draws_per_frame = [](u32 (*pick)(u32, u32), u32 start) {
        support::frames(1);
        u32 picked = start;
        for (int frame = 0; frame < 3; ++frame) {
            const u32 before = backend_mt.r_dips();
            support::frames(1);
            picked = pick(picked, backend_mt.r_dips() - before);
        }
        return picked;
    };
    urender::r_sun_intracull = 0;
    const u32 all = draws_per_frame([](u32 a, u32 b) { return std::min(a, b); }, ~0u);
    urender::r_sun_intracull = 1;
    const u32 culled = draws_per_frame([](u32 a, u32 b) { return std::max(a, b); }, 0);
    urender::r_sun_intracull = saved;
    EXPECT_LT(culled, all);
}

// With "r_sun_tsm" on, the far cascade's orthographic fit gives way to the
// trapezoid, and the props its gathering holds (the caster volume reaches
// back over them toward the sun) land on its map; a sun along the view
// keeps the fit. The crop is off, so the fit is the whole matrix.
TEST_F(render_engine, the_far_cascade_warps_with_r_sun_tsm_unless_the_sun_lies_along_the_view)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    ASSERT_NE(g_environment, nullptr);
    test_sun_scene scene;
    r_flags &= ~r_flags_sun_focus;
    auto far_cascade = [](u32 tsm) {
        r_flags = (r_flags & ~r_flags_sun_tsm) | tsm;
        support::frames(1);
        return rimpl.sun().matrix(2);
    };
    const _matrix fit = far_cascade(0);
    const _matrix warped = far_cascade(r_flags_sun_tsm);
    EXPECT_NE(std::memcmp(&fit, &warped, sizeof fit), 0) << "the sun shines across the view";
    for (const char* name : {"demo_prop", "demo_row_0", "demo_row_1", "demo_row_2", "demo_row_3"}) {
        const _vector c = g_entities->e_find(str_shared(name)).get()->center();
        const _vector p = {c.x * warped.i.x + c.y * warped.j.x + c.z * warped.k.x + warped.c.x,
                           c.x * warped.i.y + c.y * warped.j.y + c.z * warped.k.y + warped.c.y,
                           c.x * warped.i.z + c.y * warped.j.z + c.z * warped.k.z + warped.c.z,
                           c.x * warped.i.w + c.y * warped.j.w + c.z * warped.k.w + warped.c.w};
        ASSERT_GT(p.w, 0) << name;
        EXPECT_LE(std::fabs(p.x / p.w), 1) << name;
        EXPECT_LE(std::fabs(p.y / p.w), 1) << name;
        EXPECT_GE(p.z / p.w, 0) << name;
        EXPECT_LE(p.z / p.w, 1) << name;
    }
    // Low behind the camera, 3 degrees off its axis.
    const float behind[3] = {0, 0.05f, -0.99875f};
    std::copy(behind, behind + 3, scene.state.sun_dir);
    const _matrix along_fit = far_cascade(0);
    const _matrix along_tsm = far_cascade(r_flags_sun_tsm);
    EXPECT_NE(std::memcmp(&along_fit, &fit, sizeof fit), 0) << "placed for the new sun";
    EXPECT_EQ(std::memcmp(&along_fit, &along_tsm, sizeof along_fit), 0);
}

// With "r_gi" on, the mid cascade is drawn as a reflective map and the
// global-illumination hook runs at replay with its matrix, once a frame;
// with it off the hook is not called.
std::atomic<int> s_gi_calls{0};
_matrix s_gi_matrix{};

void count_gi(const _matrix& cascade)
{
    s_gi_matrix = cascade;
    s_gi_calls.fetch_add(1);
}

TEST_F(render_engine, the_mid_cascade_runs_the_gi_hook_at_replay_only_while_r_gi_is_on)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    ASSERT_NE(g_environment, nullptr);
    test_sun_scene scene;
    const s32 saved_gi = urender::r_gi;
    const urender::sun_gi_function saved_hook = urender::g_sun_gi;
    urender::g_sun_gi = &count_gi;
    s_gi_calls = 0;
    urender::r_gi = 0;
    support::frames(2);
    EXPECT_EQ(s_gi_calls.load(), 0) << "a plain mid cascade";
    urender::r_gi = 1;
    support::frames(2);
    EXPECT_EQ(s_gi_calls.load(), 2) << "once a frame";
    const _matrix& mid = rimpl.sun().matrix(1);
    EXPECT_EQ(std::memcmp(&s_gi_matrix, &mid, sizeof mid), 0) << "the mid cascade's matrix";
    urender::r_gi = saved_gi;
    urender::g_sun_gi = saved_hook;
    support::frames(1);
}

bool brighter_by(const u8 (&now)[4], const u8 (&before)[4], int margin)
{
    for (int c = 0; c < 3; ++c)
        if (now[c] < std::min(255, before[c] + margin))
            return false;
    return true;
}

TEST_F(render_engine, a_lightning_stroke_shows_in_the_forward_pass_and_goes_when_its_life_is_over)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    ASSERT_NE(g_environment, nullptr);
    cenv_effect_lightning* lightning = game_environment().lightning_effect();
    ASSERT_NE(lightning, nullptr) << "made at the environment's load";
    gtl::intrusive_ptr<urender::model> stroke_model = g_render->model_create(str_shared("demo\\stroke"), nullptr, 1);
    ASSERT_NE(stroke_model, nullptr);
    ASSERT_NE(urender::tbolt_model(stroke_model.get()), nullptr) << "the demo stroke is a hierarchy with its bolt";
    r_flags |= r_flags_no_sector;
    engine_camera& camera = engine.camera();
    const engine_camera saved = camera;
    look_down_the_row(camera);

    // A stroke from 4 m down to the floor, right of the row of crates; the
    // pixel a metre below its top is the bolt's alone, clear of the glows.
    // It lives longer than the ten frames waited for it can take in engine
    // time (the timing clamps a frame to 200 ms).
    const _vector top = {5, 4, 10, 1}, lower = {5, 0, 10, 1}, on_bolt = {5, 3, 10, 1};
    support::frames(2);
    u8 before[4] = {};
    ASSERT_TRUE(colour_at(on_bolt, before, urender::rtx_server_pc::tmp0)) << "the spot stands in view";
    ASSERT_TRUE(vfx::strike_demo_lightning(top, lower, 2.5f));
    u8 lit[4] = {};
    EXPECT_TRUE(support::frames_until([&] {
        return colour_at(on_bolt, lit, urender::rtx_server_pc::tmp0) && brighter_by(lit, before, 120);
    }, 10)) << "the white bolt is added over " << int(before[0]) << " " << int(before[1]) << " " << int(before[2])
            << ", read " << int(lit[0]) << " " << int(lit[1]) << " " << int(lit[2]);
    // The renderer's copy of the game frame's lightning follows at the next
    // serial step.
    EXPECT_TRUE(support::frames_until([] { return game_environment().scene().lightning; }, 2)) << "the stroke lights the scene";

    ASSERT_TRUE(support::frames_until([lightning] { return lightning->stroke_count() == 0; }, 5000))
        << "the stroke ages out in engine time";
    support::frames(2);
    u8 after[4] = {};
    ASSERT_TRUE(colour_at(on_bolt, after, urender::rtx_server_pc::tmp0));
    EXPECT_NEAR(after[0], before[0], 3) << "the bolt is gone";
    EXPECT_NEAR(after[1], before[1], 3);
    EXPECT_NEAR(after[2], before[2], 3);
    EXPECT_FALSE(game_environment().scene().lightning);
    camera = saved;
    r_flags &= ~r_flags_no_sector;
}

TEST_F(render_engine, a_flare_shows_in_view_and_fades_to_nothing_within_its_fade_time_behind_a_crate)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    flares::manager* manager = g_game->flares;
    ASSERT_NE(manager, nullptr) << "made by the game at start-up";
    ASSERT_NE(manager->find_def(str_shared("demo_flare")), nullptr) << "read from the content's flares file";
    r_flags |= r_flags_no_sector;
    engine_camera& camera = engine.camera();
    const engine_camera saved = camera;
    look_down_the_row(camera);
    flares::instance_ptr flare = manager->create(str_shared("demo_flare"));
    ASSERT_NE(flare, nullptr);

    // In the open, right of the row: it fades in fully, its disc added to
    // the quarter-size target the flares draw into.
    const _vector open = {4.5f, 2, 10, 1};
    auto flare_pixel = [&open](u8 (&rgba)[4]) { return colour_at(open, rgba, urender::rtx_server_pc::blm3); };
    u8 before[4] = {};
    support::frames(2);
    ASSERT_TRUE(flare_pixel(before));
    flare->position = open;
    EXPECT_TRUE(support::frames_until([&flare] { return flare->fade > 0.99f; }, 200))
        << "fade " << flare->fade << ", visibility " << flare->visibility;
    support::frames(1);
    u8 shown[4] = {};
    ASSERT_TRUE(flare_pixel(shown));
    EXPECT_TRUE(brighter_by(shown, before, 150)) << int(before[0]) << " -> " << int(shown[0]) << " " << int(shown[1])
                                                 << " " << int(shown[2]);

    // Straight behind a crate of the row, seen from the eye: the software
    // visibility finds it hidden and it fades to 0 within its fade time.
    const uobject* crate = g_entities->e_find(str_shared("demo_row_1")).get();
    ASSERT_NE(crate, nullptr);
    const _vector c = crate->center(), eye = camera.position;
    const _vector hidden = {eye.x + (c.x - eye.x) * 1.5f, eye.y + (c.y - eye.y) * 1.5f, eye.z + (c.z - eye.z) * 1.5f, 1};
    u8 crate_before[4] = {};
    ASSERT_TRUE(colour_at(hidden, crate_before, urender::rtx_server_pc::blm3));
    flare->position = hidden;
    const double start = engine.timing().game_seconds();
    ASSERT_TRUE(support::frames_until([&flare] { return flare->fade == 0; }, 200))
        << "fade " << flare->fade << ", visibility " << flare->visibility;
    // A frame or two pass before the depth image of the new view is read.
    const double spent = engine.timing().game_seconds() - start;
    EXPECT_LE(spent, flare->desc->fade_in_time + 0.5);
    EXPECT_EQ(flare->visibility, 0.0f);
    support::frames(1);
    u8 crate_after[4] = {};
    ASSERT_TRUE(colour_at(hidden, crate_after, urender::rtx_server_pc::blm3));
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(crate_after[ch], crate_before[ch], 3) << "nothing is added over the crate";

    flare = nullptr;
    camera = saved;
    r_flags &= ~r_flags_no_sector;
}

} // namespace

