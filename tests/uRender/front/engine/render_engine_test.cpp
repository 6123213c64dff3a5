// The renderer in the real engine on the headless device, in a process of
// its own: its start-up steps, loading frames while the demo level "000"
// loads and game frames once it runs, the deferred shader reloads done once
// on the next frame with a level, the game's frame end, which needs the
// renderer's report as its fourth party, the demo props drawn where they
// stand, a wall of 300 crates drawn instanced, a cloth drawn once its cloth
// shell feeds it, the sun sprite and a lightning stroke drawn by the
// forward pass, the pool mirroring the prop, wall marks drawn, limited and
// aged, dynamic lights in the combined image, a lens flare that shows in
// view and fades out behind a crate, the analysis' list of drawn objects
// and the moving ragdoll's motion blur.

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
#include "game/cgame/cgame.h"
#include "game/world/environment/environment.h"
#include "game/world/waterzone.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "physics/cloth/cloth_shell.h"
#include "physics/world/nx_world.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/log_capture.h"
#include "support/packed_demo_content.h"
#include "support/target_pixels.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/gl_api.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/textures/ogl_tex.h"
#include "uRender/effects/env_lightning.h"
#include "uRender/effects/flares_renderer.h"
#include "uRender/effects/lightning.h"
#include "uRender/effects/r_water.h"
#include "uRender/effects/wall_marks.h"
#include "uRender/front/crender.h"
#include "uRender/front/frame_math.h"
#include "uRender/front/render_analysis.h"
#include "uRender/front/render_settings.h"
#include "uRender/front/scene_inputs.h"
#include "uRender/gather/gather_context.h"
#include "uRender/lights/gi_solver.h"
#include "uRender/lights/light_proxy.h"
#include "uRender/lights/light_server.h"
#include "uRender/models/instancer.h"
#include "uRender/models/model_base.h"
#include "uRender/targets/crt_server.h"
#include "uRender/targets/rtx_server_pc.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/rendered_objects.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/level/igame_level.h"
#include "graphics/shader_cache_writer.h"
#include "level/level_writer.h"
#include "models/physics_writers.h"
#include "graphics/texture_writers.h"
#include "level/entity_list_writer.h"
#include "demo/demo_effects.h"

namespace {

// The game's environment: the game object always makes a cenvironment.
cenvironment& game_environment() { return static_cast<cenvironment&>(*g_environment); }

// A prop of the demo's soft-body model above the row of crates, in view of
// the crates' camera: drawn only once a cloth shell feeds it.
constexpr u16 test_cloth_id = 300;
constexpr float test_cloth_position[3] = {0, 2.5f, 8};

vfx::entity_fields test_cloth()
{
    vfx::entity_fields cloth = vfx::static_prop_entity(test_cloth_id, "test_cloth", "demo\\cloth",
                                                       test_cloth_position, {.flags = 0x05});
    cloth.object.oflags |= vfx::oflag::fixed_sector;
    return cloth;
}

// A wall of 20 x 15 demo crates far below the level's floor, in view of
// nothing the other cases look at.
constexpr u32 crate_wall_columns = 20;
constexpr u32 crate_wall_rows = 15;
constexpr u16 crate_wall_first_id = 2000;
constexpr float crate_wall_depth = 40;
constexpr float crate_wall_eye_height = -70;

std::vector<vfx::entity_fields> crate_wall()
{
    std::vector<vfx::entity_fields> crates;
    for (u32 row = 0; row < crate_wall_rows; ++row)
        for (u32 column = 0; column < crate_wall_columns; ++column) {
            const u32 index = row * crate_wall_columns + column;
            const float at[3] = {1.5f * (float(column) - 9.5f), crate_wall_eye_height + 1.5f * (float(row) - 7.0f),
                                 crate_wall_depth};
            crates.push_back(vfx::static_prop_entity(u16(crate_wall_first_id + index),
                                                     "crate_wall_" + std::to_string(index), "demo\\crate", at,
                                                     {.flags = 0x05}));
            crates.back().object.oflags |= vfx::oflag::fixed_sector;
        }
    return crates;
}

// The demo content with the shader caches beside it, where the device reads
// them, as scripts/run.sh lays it out. The level has no player: these tests
// place the engine's camera themselves, and a player's first-eye camera
// would write the view every frame.
bool write_content_and_shaders(const std::string& root)
{
    std::vector<vfx::entity_fields> extra = crate_wall();
    extra.push_back(test_cloth());
    return support::write_packed_demo_content_with(root, extra, vfx::demo_player::left_out) &&
           vfx::write_demo_shaders(root);
}

using demo_with_shaders = support::demo_engine<&write_content_and_shaders>;

// The log from before the engine starts, so that its start-up is seen.
class render_engine : public demo_with_shaders {
protected:
    static void SetUpTestSuite()
    {
        s_log = new support::log_capture;
        demo_with_shaders::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        demo_with_shaders::TearDownTestSuite();
        delete s_log;
        s_log = nullptr;
    }

    // The level starts with a camera track, which places the view every
    // frame while it plays; these tests place the camera themselves, so the
    // track goes once the level runs (on a fast machine it is still playing).
    void SetUp() override
    {
        if (support::frames_until(support::level_running, 20000))
            g_game->cameras->stop_tracks();
    }

    // The lines holding `text` so far.
    static int count_of(const char* text) { return s_log->count(text); }

    static inline support::log_capture* s_log = nullptr;
};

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

// The colour the last frame wrote into the target ("$clr" unless named).
bool colour_at(const _vector& point, u8 (&rgba)[4],
               urender::rtx_server_pc::target target = urender::rtx_server_pc::clr)
{
    return support::read_pixel_at(point, target, GL_UNSIGNED_BYTE, rgba);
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

// Points the engine's camera from eye height at the origin along +z, the
// way the row of crates and the ragdoll behind it stand.
void look_down_the_row(engine_camera& camera)
{
    camera.position = {0, 1, 0, 1};
    camera.view_matrix = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 1}};
    camera.fov = 60;
    camera.aspect = 16.0f / 9.0f;
    camera.projection = urender::perspective(camera.fov, camera.aspect, r_near_plane, camera.far_distance);
    camera.view_projection = urender::mul(camera.view_matrix, camera.projection);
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
// the surface) less the floor's ambient (the combiner gives a surface
// facing up the ambient whole). NaN off the screen or on a dark texel.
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
// omni light alone, with a known ambient. The floor in the crate's shadow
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
// no ambient the two faces of one colour stand in that ratio. The points
// lie beside the planks' grooves of the crate's bump texture.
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
