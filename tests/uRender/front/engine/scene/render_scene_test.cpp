// The renderer in the real engine on the headless device, in a process of
// its own: its start-up steps, loading frames while the demo level "000"
// loads and game frames once it runs, the deferred shader reloads done once
// on the next frame with a level, the game's frame end, which needs the
// renderer's report as its fourth party, the demo props drawn where they
// stand, a wall of 300 crates drawn instanced, a cloth drawn once its cloth
// shell feeds it, the pool mirroring the prop, wall marks drawn, limited and
// aged, the analysis' list of drawn objects, the moving ragdoll's motion
// blur, the level's floor and wall from an eye at any height a jump
// reaches and the sky without a step where its box's faces meet.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "animation/skeleton/cskeleton.h"
#include "game/world/waterzone.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "physics/cloth/cloth_shell.h"
#include "physics/world/nx_world.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/effects/r_water.h"
#include "uRender/effects/wall_marks.h"
#include "uRender/front/crender.h"
#include "uRender/front/render_analysis.h"
#include "uRender/lights/gi_solver.h"
#include "uRender/lights/light_server.h"
#include "uRender/models/instancer.h"
#include "uRender/models/model_base.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/rendered_objects.h"
#include "models/physics_writers.h"
#include "graphics/texture_writers.h"
#include "level/level_writer.h"
#include "demo/demo_effects.h"
#include "uRender/front/engine/render_engine_setup.h"

using namespace render_engine_setup;

namespace {

TEST_F(render_engine, start_up_logs_the_renderers_seven_steps_in_order)
{
    ASSERT_TRUE(rimpl.created()) << "the headless device starts";
    const std::vector<std::string> all = support::loader_steps(s_log->copy());
    const std::vector<std::string> expected = {"init_configuration", "backend-init", "color-anim", "particles-load",
                                               "stable-load",        "fonts-load",   "backend-start"};
    auto first = std::find(all.begin(), all.end(), expected.front());
    ASSERT_NE(first, all.end());
    ASSERT_GE(size_t(all.end() - first), expected.size());
    EXPECT_EQ(std::vector<std::string>(first, first + ptrdiff_t(expected.size())), expected);
}

TEST_F(render_engine, the_languages_fonts_load_at_start_up_and_every_caller_shares_one)
{
    ASSERT_TRUE(rimpl.created());
    for (const char* name : {"console", "regular", "typewriter", "symbols", "menu"})
        EXPECT_EQ(count_of((std::string("* font: ") + name).c_str()), 1) << name;
    gtl::intrusive_ptr<urender::font> regular = g_render->create_font(str_shared("regular"));
    ASSERT_NE(regular, nullptr);
    EXPECT_EQ(regular.get(), g_render->create_font(str_shared("regular")).get());
    g_render->reload_fonts();
    EXPECT_EQ(regular.get(), g_render->create_font(str_shared("regular")).get()) << "a reload keeps the renderer";
    EXPECT_EQ(g_render->create_font_ext(str_shared("regular"), str_shared("xx")), nullptr)
        << "a language without a font file: an empty handle";
    g_render->unload_fonts_ext();
}

TEST_F(render_engine, the_level_loads_under_loading_frames_and_runs_under_game_frames)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    const u32 loading = rimpl.loading_frames_drawn();
    EXPECT_GT(loading, 0u) << "the loader drew while the map loaded";
    r_flags |= r_flags_no_sector;
    const u32 drawn = rimpl.frames_drawn();
    support::frames(5);
    EXPECT_EQ(urender::g_presentation_mode, 0u);
    EXPECT_EQ(rimpl.loading_frames_drawn(), loading);
    EXPECT_EQ(rimpl.frames_drawn(), drawn + 5);
    r_flags &= ~r_flags_no_sector;
}

TEST_F(render_engine, a_shader_reload_and_a_mega_update_each_run_once_on_the_next_frame_with_a_level)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    r_flags |= r_flags_no_sector;
    for (const char* line : {"r_shaders_reload 1", "r_mega_update"}) {
        const int before = count_of("Shaders reloaded");
        console()->execute("%s", line);
        support::frames(3);
        EXPECT_EQ(count_of("Shaders reloaded"), before + 1) << line;
    }
    r_flags &= ~r_flags_no_sector;
}

TEST_F(render_engine, each_game_frame_ends_with_all_four_reports_the_renderers_among_them)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    r_flags |= r_flags_no_sector;
    const cgame& game = *static_cast<cgame*>(g_game);
    for (int i = 0; i < 5; ++i) {
        support::frame();
        EXPECT_EQ(game.frame_end_count(), 4) << "frame " << i;
    }
    r_flags &= ~r_flags_no_sector;
    support::frame();
    EXPECT_EQ(game.frame_end_count(), 4) << "a frame without a sector still reports";
    EXPECT_TRUE(support::level_running());
}

TEST_F(render_engine, the_demo_props_are_gathered_drawn_instanced_and_show_their_colour_where_they_stand)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    r_flags |= r_flags_no_sector;
    // From eye height at the row of crates.
    engine_camera& camera = engine.camera();
    const engine_camera saved = camera;
    camera.position = {0, 1, 0, 1};
    camera.view_matrix = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 1}};
    camera.aspect = 16.0f / 9.0f;
    camera.projection = urender::perspective(60.0f, camera.aspect, r_near_plane, camera.far_distance);
    camera.view_projection = urender::mul(camera.view_matrix, camera.projection);
    const u32 draws = rimpl.instancing().draws();
    ASSERT_TRUE(support::frames_until([draws] { return rimpl.instancing().draws() > draws + 1; }, 20))
        << "the props, not bound to sectors, go out as instanced draws";
    const u32 crate = vfx::demo_crate_colour;
    int seen = 0;
    for (const char* name : {"demo_prop", "demo_row_0", "demo_row_1", "demo_row_2", "demo_row_3"}) {
        uobject* prop = g_entities->e_find(str_shared(name)).get();
        ASSERT_NE(prop, nullptr) << name;
        // The middle of its metre box on its base, scaled as placed (the
        // scaled prop's own box and sphere grow by its scale at each of its
        // updates, so its centre() is no point of it).
        _vector middle = prop->xform.c;
        middle.y += 0.5f * prop->scale.y;
        u8 rgba[4] = {};
        if (!colour_at(middle, rgba))
            continue;
        ++seen;
        EXPECT_NEAR(rgba[0], (crate >> 16) & 0xFF, 3) << name;
        EXPECT_NEAR(rgba[1], (crate >> 8) & 0xFF, 3) << name;
        EXPECT_NEAR(rgba[2], crate & 0xFF, 3) << name;
    }
    EXPECT_GE(seen, 4) << "the row stands in view";
    camera = saved;
    r_flags &= ~r_flags_no_sector;
}

// Whether the albedo is one of the level's surfaces: the floor's tiles and
// grout, the walls' bricks and mortar are all at least as red as blue; the
// sky behind a missing piece is far bluer than red.
bool level_surface(const u8 (&rgba)[4])
{
    return rgba[0] + 8 >= rgba[2];
}

// The level's floor and wall from an eye standing on the floor and from
// eyes where a jump or a fall carries it: each piece is culled by its
// model's sphere as the file gives it, so a sphere that does not hold the
// piece loses the floor and walls from every eye high enough. The eye
// stands aside of the row and of the demo effect's body over the origin,
// so that nothing of the scene comes between it and the two points.
TEST_F(render_engine, the_level_floor_and_wall_show_from_a_jumping_or_falling_eye)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    engine_camera& camera = engine.camera();
    const engine_camera saved = camera;
    const _vector floor = {5, 0, 14, 1}, wall = {5, 2, 19.9f, 1};
    for (const float height : {1.65f, 2.0f, 2.7f, 4.0f}) {
        look_along(camera, 0, 0, {2, height, 0, 1});
        support::frames(3);
        u8 floor_seen[4] = {}, wall_seen[4] = {};
        ASSERT_TRUE(colour_at(floor, floor_seen) && colour_at(wall, wall_seen)) << "eye at " << height;
        EXPECT_TRUE(level_surface(floor_seen)) << "the floor, eye at " << height << ": " << int(floor_seen[0]) << " "
                                               << int(floor_seen[1]) << " " << int(floor_seen[2]);
        EXPECT_TRUE(level_surface(wall_seen)) << "the wall, eye at " << height << ": " << int(wall_seen[0]) << " "
                                              << int(wall_seen[1]) << " " << int(wall_seen[2]);
    }
    camera = saved;
}

bool shows_colour(const _vector& point, u32 argb)
{
    u8 rgba[4] = {};
    return colour_at(point, rgba) && std::abs(rgba[0] - int((argb >> 16) & 0xFF)) <= 3 &&
           std::abs(rgba[1] - int((argb >> 8) & 0xFF)) <= 3 && std::abs(rgba[2] - int(argb & 0xFF)) <= 3;
}

// The instancer fills a group to 256 before it starts the next, so the two
// draws are 256 and 44 (the drawing tests check the split itself).
TEST_F(render_engine, a_wall_of_300_crates_goes_out_in_two_instanced_draws_in_each_pass)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    r_flags |= r_flags_no_sector;
    const u32 flags = r_flags;
    r_flags &= ~1u;  // no sun: only the view's own passes draw the wall
    engine_camera& camera = engine.camera();
    const engine_camera saved = camera;
    camera.position = {0, crate_wall_eye_height, 0, 1};
    camera.view_matrix = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, -crate_wall_eye_height, 0, 1}};
    camera.fov = 60;
    camera.aspect = 16.0f / 9.0f;
    camera.projection = urender::perspective(camera.fov, camera.aspect, r_near_plane, camera.far_distance);
    camera.view_projection = urender::mul(camera.view_matrix, camera.projection);
    support::frames(2);
    const urender::instancer& batches = rimpl.instancing();
    const u32 draws = batches.draws(), instances = batches.instances();
    support::frame();
    const u32 drawn = batches.draws() - draws;
    ASSERT_GT(drawn, 0u);
    EXPECT_EQ(drawn % 2, 0u) << "two draws for the wall in each pass";
    EXPECT_EQ(batches.instances() - instances, drawn / 2 * 300) << "every crate of the wall in each pass";
    uobject* middle = g_entities->e_find(str_shared("crate_wall_150")).get();
    ASSERT_NE(middle, nullptr);
    EXPECT_TRUE(shows_colour(middle->center(), vfx::demo_crate_colour));
    camera = saved;
    r_flags = flags & ~r_flags_no_sector;
}

// Moves every bone of the skeleton by dx along x and commits the skinning
// transforms, as an animation update would.
// How far the ragdoll tests move the bones along x: past the 0.6 m skin's
// width, and short of the row's metre-high crate at x = 1 on the way from the
// eye down the row, so that the moved skin shows in the gap between crates.
constexpr float bone_shift = 0.6f;

void shift_bones(cskeleton& skeleton, float dx)
{
    for (u32 b = 0; b < skeleton.bone_count(); ++b)
        skeleton.bones()[b].model.m[0][3] += dx;
    skeleton.commit_renderstate();
}

// The target a computation with `free` of the 26 rays free stores.
u32 dao_target(u32 free)
{
    return u32(urender::light_server::dao_target_of(free, rimpl.lights()->dao_base()));
}

TEST_F(render_engine, a_drawn_crate_gets_its_ambient_occlusion_from_rays_and_its_value_in_use_follows)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    r_flags |= r_flags_no_sector;
    engine_camera& camera = engine.camera();
    const engine_camera saved = camera;
    look_down_the_row(camera);
    uobject* crate = g_entities->e_find(str_shared("demo_row_1")).get();
    ASSERT_NE(crate, nullptr);
    const auto field = [crate](u64 bits, u32 shift) { return u32((crate->render_word0.load() & bits) >> shift); };
    ASSERT_TRUE(crate->render_word0.load() & renderable::dao_dynamic) << "the demo's props are marked dynamic";
    // Dark and asked again, as a script would set it, so that the test sees
    // one computation whatever the frames before it did.
    crate->render_word0.fetch_and(~(renderable::dao_current_bits | renderable::dao_target_bits));
    crate->render_word0.fetch_or(renderable::dao_request);
    ASSERT_TRUE(support::frames_until([crate] { return !(crate->render_word0.load() & renderable::dao_request); }, 60))
        << "drawn, queued and computed by a job";
    const u32 target = field(renderable::dao_target_bits, renderable::dao_target_shift);
    EXPECT_GT(target, dao_target(0)) << "the sky above the hall is open";
    EXPECT_LT(target, dao_target(26)) << "the floor, the walls and the row stop the low rays";
    const u32 before = field(renderable::dao_current_bits, renderable::dao_current_shift);
    ASSERT_TRUE(support::frames_until(
        [&field, before] { return field(renderable::dao_current_bits, renderable::dao_current_shift) > before; }, 60))
        << "the value in use rises toward the computed one";
    camera = saved;
    r_flags &= ~r_flags_no_sector;
}

TEST_F(render_engine, the_demo_ragdoll_shows_its_skins_and_a_moved_bone_moves_its_pixels_and_box)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    r_flags |= r_flags_no_sector;
    uobject* body = g_entities->e_find(str_shared("demo_ragdoll")).get();
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(body->model);
    ASSERT_NE(body->model->control(), nullptr) << "a skeletal render model with its control";
    cskeleton* skeleton = body->model->control()->is_cskeleton();
    ASSERT_NE(skeleton, nullptr);
    engine_camera& camera = engine.camera();
    const engine_camera saved = camera;
    look_down_the_row(camera);
    const float* at = vfx::demo_ragdoll_position;
    const _vector chest = {at[0], at[1] + 0.8f, at[2], 1};
    const _vector beside = {at[0] + bone_shift, at[1] + 0.8f, at[2], 1};
    const u32 green = vfx::demo_ragdoll_colour;
    EXPECT_TRUE(support::frames_until([&] { return shows_colour(chest, green); }, 20)) << "the skins are drawn";
    EXPECT_FALSE(shows_colour(beside, green));
    shift_bones(*skeleton, bone_shift);
    EXPECT_TRUE(support::frames_until([&] { return shows_colour(beside, green) && !shows_colour(chest, green); }, 20))
        << "the skinned pixels follow the bones";
    body->update_once();
    EXPECT_TRUE(support::frames_until([&] { return body->model->bounding_box.min.x > bone_shift - 0.5f; }, 20))
        << "the box, rebuilt from the bones by the mesh server's jobs after the object's update, moved with them";
    shift_bones(*skeleton, -bone_shift);
    camera = saved;
    r_flags &= ~r_flags_no_sector;
}

// Whether the engine's rendered-object list holds the object now.
bool listed_as_rendered(const uobject* object)
{
    u_vector<gtl::intrusive_base*> drawn;
    engine.rendered().copy(drawn);
    return std::find(drawn.begin(), drawn.end(), object) != drawn.end();
}

TEST_F(render_engine, the_analysis_lists_a_drawn_prop_that_asks_to_be_reported_and_only_while_it_asks)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    r_flags |= r_flags_no_sector;
    engine_camera& camera = engine.camera();
    const engine_camera saved = camera;
    look_down_the_row(camera);
    uobject* crate = g_entities->e_find(str_shared("demo_row_1")).get();
    ASSERT_NE(crate, nullptr);
    support::frame();
    EXPECT_FALSE(listed_as_rendered(crate)) << "a prop that does not ask is not listed";
    crate->report_drawn = 1;
    EXPECT_TRUE(support::frames_until([crate] { return listed_as_rendered(crate); }, 20));
    crate->report_drawn = 0;
    EXPECT_TRUE(support::frames_until([crate] { return !listed_as_rendered(crate); }, 20))
        << "the list is the frame's";
    camera = saved;
    r_flags &= ~r_flags_no_sector;
}

// The motion-blur velocity (x, y) the last frame left in "$acc" at the point.
bool velocity_at(const _vector& point, float (&velocity)[2])
{
    float rgba[4] = {};
    if (!support::read_pixel_at(point, urender::rtx_server_pc::acc, GL_FLOAT, rgba))
        return false;
    velocity[0] = rgba[0];
    velocity[1] = rgba[1];
    return true;
}

TEST_F(render_engine, the_moving_ragdolls_skins_write_their_screen_movement_into_the_motion_blur_target)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    ASSERT_EQ(rimpl.options().quality_level, 3u) << "the per-object motion blur runs at quality 3";
    ASSERT_NE(rimpl.options().blur_level, 0u);
    r_flags |= r_flags_no_sector;
    uobject* body = g_entities->e_find(str_shared("demo_ragdoll")).get();
    ASSERT_NE(body, nullptr);
    // Only scheduled objects are blurred: the demo's ragdoll lies still and
    // unscheduled, and is marked as a moving one would be (its own updates
    // would pose the bones the test moves).
    const bool was_registered = body->sched_registered.exchange(true);
    cskeleton* skeleton = body->model->control()->is_cskeleton();
    ASSERT_NE(skeleton, nullptr);
    engine_camera& camera = engine.camera();
    const engine_camera saved = camera;
    look_down_the_row(camera);
    // Every skin within 25 m, moving or not; the palette moves them.
    const float saved_threshold = urender::r_lmb_treshold;
    urender::r_lmb_treshold = 0;
    const float* at = vfx::demo_ragdoll_position;
    float shifted = 0;
    float still[2] = {1, 1};
    ASSERT_TRUE(support::frames_until([&] { return velocity_at({at[0], at[1] + 0.8f, at[2], 1}, still); }, 20));
    EXPECT_NEAR(still[0], 0, 1e-3f) << "a still skin under a still camera moves nowhere";
    float moving[2] = {0, 0};
    // 0.1 m a frame to the right: about 0.01 of the screen's half width at
    // 12 m, halved by the blur scale.
    EXPECT_TRUE(support::frames_until(
        [&] {
            const bool read = velocity_at({at[0] + shifted, at[1] + 0.8f, at[2], 1}, moving);
            shift_bones(*skeleton, 0.1f);
            shifted += 0.1f;
            return read && moving[0] > 0.002f;
        },
        12))
        << "the skin's pixels carry its movement to the right";
    EXPECT_NEAR(moving[1], 0, 1e-3f);
    shift_bones(*skeleton, -shifted);
    body->sched_registered = was_registered;
    urender::r_lmb_treshold = saved_threshold;
    camera = saved;
    r_flags &= ~r_flags_no_sector;
}

TEST_F(render_engine, a_cloth_fed_by_its_shell_draws_once_its_buffers_arrive_a_frame_later)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    r_flags |= r_flags_no_sector;
    engine_camera& camera = engine.camera();
    const engine_camera saved = camera;
    look_down_the_row(camera);

    const _vector at = {test_cloth_position[0], test_cloth_position[1], test_cloth_position[2], 1};
    const u32 colour = vfx::demo_crate_colour;
    support::frames(2);
    u8 before[4] = {};
    ASSERT_TRUE(colour_at(at, before));
    EXPECT_FALSE(before[0] == ((colour >> 16) & 0xFF) && before[1] == ((colour >> 8) & 0xFF))
        << "nothing is drawn there without a shell";

    uobject* cloth = g_entities->e_find(str_shared("test_cloth")).get();
    ASSERT_NE(cloth, nullptr);
    ASSERT_TRUE(cloth->model);
    urender::soft_data* soft = cloth->model->s_control();
    ASSERT_NE(soft, nullptr) << "the prop's model is a soft body";
    shell_create_params params;
    params.owner = cloth;
    params.type = cphysics_shell::st_cloth;
    cphysics_shell* shell = cphysics_shell::create_mt_safe(params, nullptr, 0);
    ASSERT_NE(shell, nullptr);
    u32 indices = 0, vertices = 0;
    ASSERT_TRUE(physics_world()->cloth_params("demo\\cloth", indices, vertices));
    EXPECT_FALSE(init_smodel(cloth->model.get(), indices, vertices)) << "new size classes wait for a frame";
    ASSERT_TRUE(support::frames_until([&] { return init_smodel(cloth->model.get(), indices, vertices); }, 5))
        << "the buffers never arrived";
    ASSERT_TRUE(support::frames_until([soft] { return soft->filled(); }, 10)) << "the cloth was never drawn";
    support::frames(1);
    u8 rgba[4] = {};
    ASSERT_TRUE(colour_at(at, rgba));
    EXPECT_NEAR(rgba[0], (colour >> 16) & 0xFF, 3);
    EXPECT_NEAR(rgba[1], (colour >> 8) & 0xFF, 3);
    EXPECT_NEAR(rgba[2], colour & 0xFF, 3);

    cphysics_shell::destroy(shell, 0);
    camera = saved;
    r_flags &= ~r_flags_no_sector;
}

TEST_F(render_engine, the_sun_sprite_shows_in_the_forward_pass_where_the_sun_stands_and_only_with_a_texture)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    ASSERT_NE(g_environment, nullptr);
    r_flags |= r_flags_no_sector;
    engine_camera& camera = engine.camera();
    const engine_camera saved = camera;
    look_down_the_row(camera);
    // Up, ahead and to the left, clear of the row of crates and of what
    // stands above it: the demo preset's sun is put there (its light
    // travels the other way) and shown at once.
    const str_shared name("demo_evening");
    env_handle_def& preset = *game_environment().library().find(name);
    const env_handle_desc kept = preset;
    const float length = std::sqrt(0.4f * 0.4f + 0.45f * 0.45f + 1.0f);
    const float toward[3] = {-0.4f / length, 0.45f / length, 1 / length};
    const float degrees = 180 / 3.14159265f;
    preset.sun_dir = {std::asin(-toward[1]) * degrees, std::atan2(toward[0], -toward[2]) * degrees};
    preset.flares_dir = preset.sun_dir;
    preset.sun_sprite_color = {1, 1, 1, 1};
    preset.sun_sprite_radius = 0.05f;
    const urender::shader_ptr sun_shader = preset.sun_shader;
    preset.sun_shader = nullptr;
    g_environment->set_desc(name, 0, true, serializable_callback());
    const float dist = camera.far_distance * 0.85f * 0.99f;
    const _vector sun = {camera.position.x + toward[0] * dist, camera.position.y + toward[1] * dist,
                         camera.position.z + toward[2] * dist, 1};
    auto sun_pixel = [&sun](u8 (&rgba)[4]) { return colour_at(sun, rgba, urender::rtx_server_pc::tmp0); };
    support::frames(2);
    u8 sky[4] = {};
    ASSERT_TRUE(sun_pixel(sky)) << "the sun stands in view";
    preset.sun_shader = sun_shader;
    g_environment->set_desc(name, 0, true, serializable_callback());
    const bool shown = support::frames_until([&] {
        u8 rgba[4] = {};
        return sun_pixel(rgba) && rgba[0] >= 250 && rgba[1] >= 250 && rgba[2] >= 250;
    }, 20);
    EXPECT_TRUE(shown) << "the white disc is added over the sky " << int(sky[0]) << " " << int(sky[1]) << " "
                       << int(sky[2]);
    preset.sun_shader = nullptr;
    g_environment->set_desc(name, 0, true, serializable_callback());
    support::frames(2);
    u8 after[4] = {};
    ASSERT_TRUE(sun_pixel(after));
    EXPECT_NEAR(after[0], sky[0], 3) << "without a texture the sun is gone";
    EXPECT_NEAR(after[2], sky[2], 3);
    static_cast<env_handle_desc&>(preset) = kept;
    g_environment->set_desc(name, 0, true, serializable_callback());
    support::frames(1);
    camera = saved;
    r_flags &= ~r_flags_no_sector;
}

// The sky box shows its sides up to its top rim (45 degrees up at a side's
// middle, 35 at a corner) and its top above, and two sides meet at each
// corner: along a path across a rim or a corner the sky's colour in the
// geometry buffer changes from one degree to the next by no more than the
// compressed cube's quantisation (5, 6 and 5 bits: up to 8 + 4 + 8 levels),
// never by a step between faces.
TEST_F(render_engine, the_sky_shows_no_step_where_the_sky_box_faces_meet)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    engine_camera& camera = engine.camera();
    const engine_camera saved = camera;
    struct path {
        const char* across;
        float yaw[2], elevation[2]; // degrees
    };
    const path paths[] = {
        {"the rim at a side's middle", {0, 0}, {25, 65}},
        {"the rim at a corner", {45, 45}, {20, 60}},
        {"the rim between", {20, 20}, {25, 65}},
        {"the corner between two sides", {25, 65}, {30, 30}},
    };
    const float radians = 3.14159265f / 180;
    for (const path& p : paths) {
        look_along(camera, 0.5f * (p.yaw[0] + p.yaw[1]) * radians, 0.5f * (p.elevation[0] + p.elevation[1]) * radians);
        support::frames(2);
        int largest = 0, previous[3] = {-1, -1, -1};
        for (int i = 0; i <= 40; ++i) {
            const float t = float(i) / 40;
            const float yaw = (p.yaw[0] + t * (p.yaw[1] - p.yaw[0])) * radians;
            const float up = (p.elevation[0] + t * (p.elevation[1] - p.elevation[0])) * radians;
            const _vector at = {50 * std::sin(yaw) * std::cos(up), 1 + 50 * std::sin(up),
                                50 * std::cos(yaw) * std::cos(up), 1};
            u8 rgba[4] = {};
            ASSERT_TRUE(colour_at(at, rgba)) << p.across << ": in view";
            if (previous[0] >= 0)
                largest = std::max(largest, std::abs(rgba[0] - previous[0]) + std::abs(rgba[1] - previous[1]) +
                                                std::abs(rgba[2] - previous[2]));
            previous[0] = rgba[0], previous[1] = rgba[1], previous[2] = rgba[2];
        }
        EXPECT_LE(largest, 30) << p.across << ": the largest change between neighbouring samples";
    }
    camera = saved;
}

// With "r_gi" on, cascade 1 of a sun high over the demo floor is drawn as
// a reflective map and the solver's passes run after it at replay: the
// merged volume fills with the floor's bounce, and the cells under the
// floor stay dark.
TEST_F(render_engine, with_r_gi_the_sunlit_floor_fills_the_merged_volume_above_it)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    ASSERT_NE(g_environment, nullptr);
    engine_camera& camera = engine.camera();
    const engine_camera saved = camera;
    const u32 saved_flags = r_flags;
    const s32 saved_gi = urender::r_gi;
    look_down_the_row(camera);
    urender::environment_state state = game_environment().scene();
    const float toward[3] = {0.3f, 0.9f, 0.3f};
    std::copy(toward, toward + 3, state.sun_dir);
    const float colour[4] = {2, 2, 2, 1};
    std::copy(colour, colour + 4, state.sun_color);
    state.override_active = false;
    state.valid = true;
    urender::set_scene_environment(&state);
    r_flags |= 0x1u;
    urender::r_gi = 1;
    urender::gi_solver& solver = rimpl.targets()->combiner().gi();
    // The texels of the merged green volume: 32 x 16 x 32, x fastest.
    std::vector<float> green(32 * 16 * 32 * 4);
    auto read_green = [&] {
        using namespace gl;
        glBindTexture(GL_TEXTURE_3D, solver.merged().g->render_target()->name());
        glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_FLOAT, green.data());
        backend_OGL.raise_dirty(urender::cbackend_OGL::dirty_textures);
        return *std::max_element(green.begin(), green.end()) > 0.0f;
    };
    const bool filled = support::frames_until([&] { return solver.initialized() && read_green(); }, 20);
    urender::r_gi = saved_gi;
    r_flags = saved_flags;
    urender::set_scene_environment(&game_environment().scene());
    camera = saved;
    ASSERT_TRUE(filled) << "the bounce reaches the merged volume";
    // The floor (y = 0) lies at cell row (0 - min.y) / cell; rows below it
    // face its back.
    const int floor_row = int((0 - solver.merged().min.y) / solver.cell().y);
    float above = 0, below = 0;
    for (int z = 0; z < 32; ++z)
        for (int x = 0; x < 32; ++x) {
            above = std::max(above, green[((z * 16 + floor_row + 1) * 32 + x) * 4]);
            if (floor_row >= 2)
                below = std::max(below, green[((z * 16 + floor_row - 2) * 32 + x) * 4]);
        }
    EXPECT_GT(above, 0.0f) << "above the lit floor";
    EXPECT_GT(above, 4 * below) << "under the floor only the crates' sides reach: " << above << " " << below;
}

TEST_F(render_engine, the_demo_pool_masks_its_surface_and_shows_the_prop_mirrored_in_it)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    auto* pool = static_cast<waterzone*>(g_entities->e_find(str_shared("demo_pool")).get());
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool->dcast_waterzone(), pool) << "the water zone's own kind";
    _vec3<float> corners[4];
    ASSERT_TRUE(pool->surface(corners));
    const float surface = vfx::demo_pool_position[1] + vfx::demo_pool_half_size[1];
    EXPECT_NEAR(corners[0].y, surface, 1e-4f);
    uobject* prop = g_entities->e_find(str_shared("demo_prop")).get();
    ASSERT_NE(prop, nullptr);
    const _vector& at = prop->xform.c;
    // From eye height 10 m before the prop, looking at it along +z over the
    // pool.
    engine_camera& camera = engine.camera();
    const engine_camera saved = camera;
    look_down_the_row(camera);
    camera.position = {at.x, 1, at.z - 10, 1};
    camera.view_matrix.c = {-at.x, -1, 10 - at.z, 1};
    camera.view_projection = urender::mul(camera.view_matrix, camera.projection);
    // 0.8 m up the prop's front (two fifths of its height: the mirror image
    // of a point higher up falls before the pool's near edge from this eye)
    // lies under the water below the prop's own foot on screen. The prop is
    // the crates' model scaled up.
    uobject* crate = g_entities->e_find(str_shared("demo_row_1")).get();
    ASSERT_NE(crate, nullptr);
    const _aabb3& box = static_cast<urender::model_base*>(crate->model.get())->bounding_box;
    const float scale = vfx::demo_prop_scale;
    const _vector above = {at.x, at.y + 0.4f * scale * box.max.y, at.z + scale * box.min.z + 0.05f, 1};
    const _vector mirrored = {above.x, 2 * surface - above.y, above.z, 1};
    ASSERT_GT(above.y, 0.2f) << "the prop stands above the water";
    const u32 colour = vfx::demo_crate_colour;
    EXPECT_TRUE(support::frames_until([&] {
        return urender::r_water::instance()->count() >= 1 && shows_colour(mirrored, colour);
    }, 30)) << "the prop shows under the water's surface where its mirror image lies";
    // The zone's call with nothing to draw registers nothing and, outside a
    // job, counts nothing; a level without sectors takes any other index.
    urender::r_water& water = *urender::r_water::instance();
    const u32 registered = water.count();
    g_render->add_water(0xFFFF, corners, pool->water);
    EXPECT_EQ(water.count(), registered);
    EXPECT_EQ(water.pending_jobs(), 0);
    g_render->add_water(0, corners, pool->water);
    EXPECT_EQ(water.count(), registered + 1);
    EXPECT_EQ(water.pending_jobs(), 0);
    pool->water.params.reflectgeom = false;
    support::frames(3);
    EXPECT_GE(urender::r_water::instance()->count(), 1u) << "still registered";
    pool->water.params.reflectgeom = true;
    camera = saved;
}

// Restores the wall-mark variables a test changes.
struct wmark_settings {
    float lifetime = urender::r_wmark_lifetime;
    float fade_hidden = urender::r_wmark_fade_hidden;
    ~wmark_settings()
    {
        urender::r_wmark_lifetime = lifetime;
        urender::r_wmark_fade_hidden = fade_hidden;
    }
};

bool dark(const u8 (&rgba)[4]) { return rgba[0] < 40 && rgba[1] < 40 && rgba[2] < 40; }

TEST_F(render_engine, wall_marks_show_on_the_floor_stop_at_their_limit_and_age_away_out_of_sight)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    urender::wmark_server* marks = rimpl.wall_marks();
    ASSERT_NE(marks, nullptr) << "made with the level's render data";
    r_flags |= r_flags_no_sector;
    engine_camera& camera = engine.camera();
    const engine_camera saved = camera;
    look_down_the_row(camera);
    wmark_settings keep;
    // Short lives, so that the ageing is seen within a few dozen frames.
    urender::r_wmark_lifetime = 5;
    urender::r_wmark_fade_hidden = 2;
    const gtl::weak_ptr<uobject> floor;
    const _vector up = {0, 1, 0, 0};

    // One aligned mark ahead on the floor: its square's middle is the dark
    // hole of the atlas's first cell.
    const _vector middle = {0.25f, 2 * urender::r_wmark_geom_shift, 3.25f, 1};
    support::frames(2);
    u8 before[4] = {};
    ASSERT_TRUE(colour_at(middle, before)) << "the spot stands in view";
    ASSERT_FALSE(dark(before));
    g_render->add_bulletmark(0, {0.1f, 0, 3.1f, 1}, up, 0.5f, true, floor, 0xFFFF, 0.26f, {0, 0, 0, 0});
    ASSERT_EQ(marks->static_count(), 1u);
    EXPECT_TRUE(support::frames_until([&] {
        u8 rgba[4] = {};
        return colour_at(middle, rgba) && dark(rgba);
    }, 20)) << "the mark darkens the floor's colour";
    EXPECT_FLOAT_EQ(marks->cell_width(), 0.25f) << "a 64-texel cell of the 256-texel atlas, once its size is known";
    EXPECT_FLOAT_EQ(marks->cell_height(), 0.25f);

    // 600 hits over the floor from four threads, as bullet jobs report them.
    std::vector<std::thread> workers;
    for (u32 t = 0; t < 4; ++t)
        workers.emplace_back([t, &floor, &up] {
            for (u32 i = 0; i < 150; ++i) {
                const float x = -15.0f + float(i % 30) + 0.25f * float(t);
                const float z = 5.0f + float(i / 30) * 5.0f + 0.5f * float(t);
                g_render->add_bulletmark(0, {x, 0, z, 1}, up, 0.1f, false, floor, 0xFFFF, 0.26f, {0, 0, 0, 0});
            }
        });
    for (std::thread& worker : workers)
        worker.join();
    const u32 count = marks->static_count();
    EXPECT_LE(count, u32(urender::r_wmark_limit) + 1);
    EXPECT_GT(count, 400u) << "spread out, few overlap";

    // Turned away, every mark is out of sight: all die after the lifetime
    // over the hidden rate and the crowding, in engine time.
    _matrix behind = {{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 1, -1, 1}};
    camera.view_matrix = urender::inverse(behind);
    camera.view_projection = urender::mul(camera.view_matrix, camera.projection);
    const double start = engine.timing().game_seconds();
    ASSERT_TRUE(support::frames_until([marks] { return marks->static_count() == 0; }, 5000));
    const double spent = engine.timing().game_seconds() - start;
    const double crowding = 1 + 2.0 * double(count) / double(urender::r_wmark_limit);
    EXPECT_GE(spent, 5.0 / 2.0 / crowding - 0.01);
    EXPECT_LE(spent, 5.0 / 2.0 / crowding + 0.5) << "they age together, at the crowding of the full list";
    camera = saved;
    r_flags &= ~r_flags_no_sector;
}

// A bullet mark on the demo ragdoll's chest, held in the space of its spine
// bone: refused for a bone the skeleton lacks, drawn over the skin as the
// atlas's first cell, carried along when the bones move, and gone in the
// pass after the bone is hidden.
TEST_F(render_engine, a_mark_on_the_ragdoll_follows_its_bone_and_goes_when_the_bone_is_hidden)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    urender::wmark_server* marks = rimpl.wall_marks();
    ASSERT_NE(marks, nullptr);
    uobject* body = g_entities->e_find(str_shared("demo_ragdoll")).get();
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->dcast_uobject_static(), nullptr) << "a dynamic target";
    ASSERT_TRUE(body->model && body->model->control());
    cskeleton* skeleton = body->model->control()->is_cskeleton();
    ASSERT_NE(skeleton, nullptr);
    r_flags |= r_flags_no_sector;
    engine_camera& camera = engine.camera();
    const engine_camera saved = camera;
    look_down_the_row(camera);

    // The front of the skin's box, facing the eye.
    const float* at = vfx::demo_ragdoll_position;
    const _vector front = {at[0], at[1] + 0.8f, at[2] - 0.3f, 1};
    const u32 green = vfx::demo_ragdoll_colour;
    ASSERT_TRUE(support::frames_until([&] { return shows_colour(front, green); }, 20)) << "the chest stands in view";
    constexpr u16 spine = 1;
    const _matrix to_bone = urender::inverse(urender::mul(urender::from_43T(skeleton->bones()[spine].model), body->xform));
    const _vector point = transform_point(front, to_bone);
    const _vector normal = transform_direction({0, 0, -1, 0}, to_bone);
    const gtl::weak_ptr<uobject> target(body);
    const u32 before = marks->dynamic_count(), static_before = marks->static_count();
    g_render->add_bulletmark(0, point, normal, 0.4f, false, target, u16(skeleton->bone_count()), 0.26f, {0, 0, 0, 0});
    EXPECT_EQ(marks->dynamic_count(), before) << "a bone past the skeleton is refused";
    g_render->add_bulletmark(0, point, normal, 0.4f, false, target, spine, 0.26f, {0, 0, 0, 0});
    ASSERT_EQ(marks->dynamic_count(), before + 1);
    EXPECT_EQ(marks->static_count(), static_before) << "a live dynamic target takes no static mark";
    EXPECT_TRUE(support::frames_until([&] {
        u8 rgba[4] = {};
        return colour_at(front, rgba) && dark(rgba);
    }, 20)) << "the mark's hole shows over the chest";
    shift_bones(*skeleton, bone_shift);
    // Where the skin moved to: green unless the mark went with it.
    const _vector moved = {front.x + bone_shift, front.y, front.z, 1};
    EXPECT_TRUE(support::frames_until([&] {
        u8 rgba[4] = {};
        return colour_at(moved, rgba) && dark(rgba);
    }, 20)) << "the mark moves with its bone";
    shift_bones(*skeleton, -bone_shift);

    skeleton->bone_visible(spine, 0, 0);
    support::frames(2);
    EXPECT_EQ(marks->dynamic_count(), before) << "the hidden bone's mark is gone";
    skeleton->bone_visible(spine, 1, 0);
    EXPECT_TRUE(support::frames_until([&] { return shows_colour(front, green); }, 20)) << "the chest shows again";
    camera = saved;
    r_flags &= ~r_flags_no_sector;
}

// Bullet jobs mark the ragdoll while the game thread swaps its model for a
// fresh one of the same name: each mark is made on a model the body held.
TEST_F(render_engine, marks_added_on_a_worker_meet_the_game_thread_swapping_the_targets_model)
{
    ASSERT_TRUE(support::frames_until(support::level_running, 20000));
    urender::wmark_server* marks = rimpl.wall_marks();
    ASSERT_NE(marks, nullptr);
    uobject* body = g_entities->e_find(str_shared("demo_ragdoll")).get();
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(body->model && body->model->control());
    const str_shared name = body->model->name();
    const gtl::weak_ptr<uobject> target(body);
    const u32 before = marks->dynamic_count();
    std::atomic<bool> done{false};
    std::thread bullets([&] {
        for (u32 i = 0; i < 400 && !done; ++i)
            g_render->add_bulletmark(0, {0, 1, 0, 1}, {0, 0, -1, 0}, 0.1f, false, target, 1, 0.26f, {0, 0, 0, 0});
    });
    for (int swap = 0; swap < 6; ++swap)
        body->swap_model(name);
    done = true;
    bullets.join();
    EXPECT_GE(marks->dynamic_count(), before);
    ASSERT_TRUE(body->model && body->model->control()) << "the body keeps a skeletal model";
    support::frames(2);
}

// The brightest channel of the combined image ("$tmp0": the colour lit by
// the ambient and the accumulated light) at the point; -1 off the screen.
// "$acc" itself holds the motion-blur velocities by the end of the frame.
} // namespace
