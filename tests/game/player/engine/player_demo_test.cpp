// The demo level's placed player in the real engine: it becomes the level's
// player, a human the HUD is shown for, hears the events of a camera track
// the game plays, looks through its first-eye camera as the level's view,
// stands at its eye height (lower crouched), has a pickup view the HUD
// can block and a view cache of the frame, moves by its command word
// alone given a body, reports its body's velocity, and keeps the game
// difficulty and its worn gas mask through a save and its load.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "core/math/matrix4.h"
#include "animation/skeleton/cskeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "objects/base/attachment.h"
#include "core/math/urandom.h"
#include "core/u_core.h"
#include "demo/demo_player_walk.h"
#include "demo/demo_sight.h"
#include "models/arms_writer.h"
#include "models/soldier_writer.h"
#include "core/math/frustum.h"
#include "game/hud/chudmanager.h"
#include "demo/devices/demo_devices.h"
#include "game/items/device_actions.h"
#include "game/items/gasmask.h"
#include "game/items/inventory_player.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/weapons/weapon.h"
#include "game/weapons/weapon_ammo.h"
#include "core/archive/serializable_callback.h"
#include "objects/entities/entities_core.h"
#include "formats/package_writer.h"
#include "level/level_writer.h"
#include "game/npc/base_npc_cameras.h"
#include "game/items/player_items.h"
#include "game/world/lamp.h"
#include "game/player/player_cameras.h"
#include "game/player/player_static_params.h"
#include "network/net_core.h"
#include "core/math/constants.h"
#include "game/player/player_static_params.h"
#include "objects/base/cplayer.h"
#include "physics/world/hit_info.h"
#include "u_character/mov_control.h"
#include "objects/scheduler/entity_scheduler.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/log_capture.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

cplayer* level_player()
{
    uobject* object = g_level ? g_level->player() : nullptr;
    return object ? object->dcast_cplayer() : nullptr;
}

// No case reads pixels: the frames draw the check configuration's. The
// second level, which "nextlevel" carries the player to, holds a crate of
// its own under the torch's player id.
bool write_content(const std::string& root)
{
    const std::string tree = root + "tree";
    constexpr float crate_at[3] = {0, 0.25f, 3}, crate_size[3] = {0.5f, 0.5f, 0.5f};
    vfx::package_writer writer(root);
    return support::write_demo_tree(tree) &&
           vfx::write_demo_yard_level(tree, {vfx::crate_prop(vfx::demo_torch_id, "yard_crate", crate_at, crate_size)}) &&
           writer.write_folder(tree) && support::write_check_config(root);
}

class player_demo : public support::demo_engine<&write_content> {
protected:
    static void SetUpTestSuite()
    {
        demo_engine::SetUpTestSuite();
        ASSERT_TRUE(support::end_start_up_profile_load()) << "the start-up profile never loaded";
        ASSERT_TRUE(support::start_demo_level(8)) << "the demo level did not start";
    }
};

TEST_F(player_demo, the_placed_player_is_the_level_player_and_a_human)
{
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr) << "the level has a player";
    EXPECT_EQ(player->name(), str_shared("demo_player"));
    EXPECT_EQ(player->dcast_human(), static_cast<human*>(player));
    EXPECT_TRUE(player->hud_visible()) << "the living level player is shown with the HUD";
}

// The demo arms' view model has its root bone and the locator "pt_watch"
// up from the forearm and on along it (on top of the wrist), which the
// content models at its pose in hud space: a thrown object starts at the
// named point, and at the skeleton's default point (the root) for a name
// the arms lack.
TEST_F(player_demo, the_arms_place_a_thrown_object_at_their_point_or_their_default_one)
{
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr);
    player_arms& arms = player->items().arms();
    _matrix at_watch, fallback;
    ASSERT_TRUE(arms.throwing_xform(str_shared("pt_watch"), at_watch));
    ASSERT_TRUE(arms.throwing_xform(str_shared("no_such_point"), fallback));
    const float dx = at_watch.c.x - fallback.c.x, dy = at_watch.c.y - fallback.c.y, dz = at_watch.c.z - fallback.c.z;
    const vfx::arms_pose pose = vfx::demo_arms_pose();
    float watch[3];
    for (u32 c = 0; c < 3; ++c)
        watch[c] = pose.rows[3][c] + vfx::demo_arms_watch_up * pose.rows[1][c] +
                   vfx::demo_arms_watch_along * pose.rows[2][c];
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz),
                std::sqrt(watch[0] * watch[0] + watch[1] * watch[1] + watch[2] * watch[2]), 1e-3f);
    EXPECT_EQ(fallback.i.w, 0.0f);
    EXPECT_EQ(fallback.c.w, 1.0f);
}

// The level player, its cameras and the statue that the camera cases look
// at (null where one is missing).
struct statue_view {
    cplayer* player = nullptr;
    base_npc_cameras* set = nullptr;
    uobject* statue = nullptr;
};

statue_view statue_view_of_the_level()
{
    cplayer* player = level_player();
    return {player, player ? player->cameras() : nullptr, a_find_entity(vfx::demo_statue_id).get()};
}

// A script's lock turns the view onto the statue through the locked
// camera with the action's limits; another object's unlock changes
// nothing, the statue's gives the first eye back with its class limits.
TEST_F(player_demo, a_script_locks_the_view_and_only_its_target_unlocks_it)
{
    const statue_view view = statue_view_of_the_level();
    ASSERT_TRUE(view.player && view.set && view.statue);
    cplayer* player = view.player;
    base_npc_cameras* set = view.set;
    uobject* statue = view.statue;
    cplayer::camera_lock_action lock;
    lock.inertion = 3;
    lock.noinput_return_delay = 500;
    lock.noinput_return_angle = 0.1f;
    lock.limit_yaw = {-0.5f, 0.5f};
    lock.limit_pitch = {-0.3f, 0.3f};
    player->vs_camera_lock(statue, lock, serializable_callback());
    EXPECT_EQ(set->active_kind(), u32(base_npc_cameras::locked));
    EXPECT_EQ(player->view_target.target.get(), statue);
    EXPECT_TRUE(player->lock_bits & cplayer::lock_locked);
    EXPECT_FLOAT_EQ(player->lock_speed, 3);
    EXPECT_EQ(player->view_target.noinput_delay, 500u);
    EXPECT_FLOAT_EQ(set->camera(base_npc_cameras::locked)->blended_limits().yaw.y, 0.5f);
    support::frames(2);

    player->vs_camera_unlock(player, lock);
    EXPECT_EQ(player->view_target.target.get(), statue) << "another object's unlock does nothing";
    player->vs_camera_unlock(statue, lock);
    EXPECT_EQ(player->view_target.target.get(), nullptr);
    EXPECT_EQ(player->lock_bits, 0);
    EXPECT_EQ(set->active_kind(), u32(base_npc_cameras::first_eye));
    support::frames(2);
}

// Counts the calls of a camera callback.
struct alignas(8) attach_ends {
    void heard() { ++count; }
    int count = 0;
};

// A script rides the view on a point of the statue: the active and the
// locked camera ride it, starting where the body is, and the end callback
// comes once the view is there; a detach lets both go and calls its own
// once there; a second detach (nothing attached) calls its callback at
// once; taking the callbacks out of the queue leaves a pending one uncalled.
TEST_F(player_demo, a_script_attaches_the_view_to_the_statue_and_detaches_it)
{
    const statue_view view = statue_view_of_the_level();
    ASSERT_TRUE(view.player && view.set && view.statue);
    cplayer* player = view.player;
    base_npc_cameras* set = view.set;
    uobject* statue = view.statue;
    const uskeleton::skeleton* control = statue->skeleton();
    const uskeleton::skeleton_value* bones = control && control->model ? control->model->skeleton.get() : nullptr;
    ASSERT_NE(bones, nullptr);
    const str_shared point = attp_name(*bones, 1);
    ASSERT_GT(point.size(), 0u);
    attach_ends ends;
    const serializable_callback on_end = serializable_callback::bind<&attach_ends::heard>(&ends, 0);
    // In frames of 33 ms: the blends end by game time.
    const support::fixed_frame_time steps(33);

    player->vs_camera_attach(statue, str_shared("no_such_point"), nullptr, 2, false, 0, on_end, false, nullptr, 1);
    EXPECT_EQ(set->camera(set->active_kind())->_att_entity.get(), nullptr) << "no point of that name";
    player->vs_camera_attach(statue, point, nullptr, 2, true, 3, on_end, true, nullptr, 1);
    ccamera_base* active = set->camera(set->active_kind());
    EXPECT_EQ(active->_att_entity.get(), statue);
    EXPECT_EQ(active->_att_attp_id, bones->attp_id(point));
    EXPECT_EQ(set->camera(base_npc_cameras::locked)->_att_entity.get(), statue) << "the locked camera rides too";
    EXPECT_FLOAT_EQ(active->_use_rotation_target, 1);
    EXPECT_TRUE(set->attach_exclusive());
    _matrix at;
    ASSERT_TRUE(attp_world_matrix(statue, active->_att_attp_id, at));
    const _matrix start = matrix4::mul(active->_att_offset, at);
    EXPECT_NEAR(start.c.x, player->xform.c.x, 1e-3f) << "the attached view starts where the body is";
    EXPECT_NEAR(start.c.z, player->xform.c.z, 1e-3f);
    EXPECT_EQ(ends.count, 0);
    EXPECT_TRUE(support::frames_until([&] { return ends.count == 1; }, 2000)) << "the end came with the blend's";

    EXPECT_FLOAT_EQ(set->cam_change_attach(false, 5), 5);
    EXPECT_FLOAT_EQ(active->_use_rotation_target, 0);
    player->vs_camera_detach(1000, false, on_end, nullptr);
    EXPECT_EQ(active->_att_entity.get(), nullptr);
    EXPECT_EQ(set->camera(base_npc_cameras::locked)->_att_entity.get(), nullptr);
    EXPECT_FALSE(set->attach_exclusive());
    EXPECT_TRUE(support::frames_until([&] { return ends.count == 2; }, 2000));
    support::log_capture log;
    player->vs_camera_detach(1000, false, on_end, nullptr);
    EXPECT_EQ(ends.count, 3) << "nothing attached: at once";
    EXPECT_TRUE(log.has("![G]call cam_unset_attach without call cam_set_attach"));

    player->vs_camera_attach(statue, point, nullptr, 0.5f, false, 0, on_end, false, nullptr, 1);
    player->vs_camera_remove_cbs();
    support::frames(60);
    EXPECT_EQ(ends.count, 3) << "taken out of the queue";
    // The detach blends back to the eye over 2 s: it ends within this case,
    // so that no later case starts inside it.
    player->vs_camera_detach(2000, false, serializable_callback(), nullptr);
    support::frames(70);
}

TEST_F(player_demo, the_player_hears_the_event_of_a_track_the_game_plays)
{
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr);
    player->last_track_event = str_shared();
    // In frames of 33 ms: the flight reaches its event by game time.
    const support::fixed_frame_time steps(33);
    // The benchmark flight's one event is at its half (5 s of 10).
    ASSERT_NE(g_game->cameras->play_track(str_shared("levels_tracks\\000_benchmark"), false, 0.45f, {}, 0, 0),
              nullptr);
    const bool heard =
        support::frames_until([&] { return player->last_track_event == str_shared("benchmark_half"); }, 20000);
    g_game->cameras->stop_tracks();
    EXPECT_TRUE(heard) << "heard: '" << player->last_track_event.c_str() << "'";
}

// The demo player's standing eye: 0.92 of its 1.8 m standing box over its
// feet; crouched, of its 1.2 m box.
constexpr float standing_eye = 0.92f * 1.8f;
constexpr float crouching_eye = 0.92f * 1.2f;

// In single play the placed player is the view entity (the demo's puppet
// keeps the control it takes) and its first-eye camera gives the engine's
// view each frame: turned a quarter to the right, then back, the view
// follows from the player's eyes, which stand at its standing eye height
// over its feet; an exclusive track takes the view over.
TEST_F(player_demo, the_players_first_eye_camera_gives_the_engines_view)
{
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(g_level->viewed_entity(), static_cast<uobject*>(player));
    EXPECT_NE(g_level->controlled_entity(), static_cast<uobject*>(player)) << "the puppet keeps the control";
    ASSERT_NE(player->cameras(), nullptr) << "the viewed player has its camera set";
    g_game->cameras->stop_tracks();
    // Looking up or down turns the view about the eye, which stays over
    // the feet (the body's frame pitches with the view).
    struct turn {
        float pitch, yaw;
        _vec3<float> ahead;
    };
    const float up = -1.1f, down = 1.1f;
    const turn turns[] = {{0, 1.5707964f, {1, 0, 0}},
                          {up, 0, {0, std::sin(-up), std::cos(up)}},
                          {down, 1.5707964f, {std::cos(down), -std::sin(down), 0}},
                          {0, 0, {0, 0, 1}}};
    // Ten frames of 33 ms after each turn, however long a loaded machine's
    // frames (a span of wall time held one frame or two there).
    const support::fixed_frame_time steps(33);
    for (const turn& t : turns) {
        SCOPED_TRACE(testing::Message() << "pitch " << t.pitch << ", yaw " << t.yaw);
        player->head_angles(t.pitch, t.yaw, 0);
        support::frames(10);
        const engine_camera& view = engine.camera();
        const _vector feet = player->xform.c;
        EXPECT_NEAR(view.position.x, feet.x, 1e-3f) << "yaw " << t.yaw;
        EXPECT_NEAR(view.position.y, feet.y + standing_eye, 1e-3f);
        EXPECT_NEAR(view.position.z, feet.z, 1e-3f);
        EXPECT_NEAR(view.direction.x, t.ahead.x, 1e-3f) << "yaw " << t.yaw;
        EXPECT_NEAR(view.direction.y, t.ahead.y, 1e-3f);
        EXPECT_NEAR(view.direction.z, t.ahead.z, 1e-3f);
        EXPECT_NEAR(player->xform.k.y, t.ahead.y, 1e-3f) << "the body's frame looks along the view";
        // The torch's two queries answer the same view.
        const gtl::weak_ptr<uobject> named(player);
        const _vector dir = player_dir(named);
        EXPECT_NEAR(dir.x, t.ahead.x, 1e-3f) << "yaw " << t.yaw;
        EXPECT_NEAR(dir.z, t.ahead.z, 1e-3f);
        _vector at = {};
        ASSERT_TRUE(player_camera_pos(named, at));
        EXPECT_NEAR(at.y, feet.y + standing_eye, 1e-3f);
    }
    _vector ignored = {};
    EXPECT_FALSE(player_camera_pos(gtl::weak_ptr<uobject>(g_level->controlled_entity()), ignored))
        << "the puppet is no player";
    const _vector none = player_dir(gtl::weak_ptr<uobject>(g_level->controlled_entity()));
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.z, 0.0f);
    // The benchmark flight owns the view while it plays.
    ASSERT_NE(g_game->cameras->play_track(str_shared("levels_tracks\\000_benchmark"), false, 0.2f, {}, 0, 0),
              nullptr);
    player->head_angles(0, 1.5707964f, 0);
    support::frames_for(std::chrono::milliseconds(100));
    EXPECT_GT(std::fabs(engine.camera().direction.x - 1), 1e-3f) << "the track's view, not the player's";
    g_game->cameras->stop_tracks();
    player->head_angles(0, 0, 0);
}

// The walk's legs (tools/lib/demo/demo_player_walk.h): each command word gives
// its state bits and its speed, the player goes on along +x while it moves,
// and sprinting costs stamina.
TEST_F(player_demo, the_pickup_looks_through_the_first_eye_unless_the_hud_blocks_it)
{
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr);
    chudmanager* hud = g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    ASSERT_NE(hud, nullptr);
    support::frames_for(std::chrono::milliseconds(50));
    frustum view;
    _vec3<float> origin, direction;
    EXPECT_TRUE(player->pickup_make_frustum(view, origin, direction)) << "the viewed living player has one";
    hud->sight.pickup_block = true;
    EXPECT_FALSE(player->pickup_make_frustum(view, origin, direction)) << "blocked by the HUD";
    hud->sight.pickup_block = false;
    // The body's view cache refreshes once a frame: its aim is the
    // transform's, its head the standing eye of a body without locators.
    player->update_cache();
    float pitch = 0, yaw = 0, roll = 0;
    _matrix::get_angles_xyz(pitch, yaw, roll, player->xform.i, player->xform.j, player->xform.k);
    EXPECT_NEAR(player->cached_angles().y, yaw, 1e-5f) << "the transform's heading";
    const _matrix head = player->cached_head_matrix();
    player->head_angles(0.25f, 2, 0);
    player->update_cache();
    EXPECT_EQ(player->cached_head_matrix().c.y, head.c.y) << "within the frame it stays";
    player->head_angles(0, 0, 0);
}

TEST_F(player_demo, the_player_moves_by_its_command_word)
{
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr);
    // In frames of 33 ms: each leg lasts its game time.
    const support::fixed_frame_time steps(33);
    const vfx::demo_player_report report = vfx::demo_player_walk(*player, support::frame);
    ASSERT_TRUE(report.built) << "the player's body was built";
    namespace ps = player_state;
    const struct {
        u32 bits;
        float speed;
        bool moves;
    } legs[5] = {
        {ps::forward | ps::walk, 4 * 1.25f, true},      // walk_accel × the console's scale
        {ps::forward, 4 * 1.25f * 1.5f, true},          // × run_coef
        {ps::forward | ps::sprint, 4 * 1.25f * 1.5f * 2, true},  // × sprint_koef
        {ps::jump, -1, false},
        {ps::crouch, -1, false},
    };
    float x = report.start_x;
    for (u32 i = 0; i < 5; ++i) {
        const vfx::demo_player_leg& leg = report.legs[i];
        EXPECT_EQ(leg.states_seen & legs[i].bits, legs[i].bits) << leg.name;
        if (legs[i].speed > 0) {
            EXPECT_NEAR(leg.speed, legs[i].speed, 0.05f) << leg.name;
        }
        if (legs[i].moves) {
            EXPECT_GT(leg.x, x + 0.3f) << leg.name;
        }
        x = leg.x;
    }
    EXPECT_LT(report.legs[2].stamina, report.legs[1].stamina) << "sprinting costs stamina";
    EXPECT_EQ(report.legs[3].states_seen & ps::sprint, 0u) << "a jump command alone does not sprint";
}

// Crouching lowers the view to the crouching box's eye height over a few
// frames, not at once; standing up brings it back.
TEST_F(player_demo, crouching_lowers_the_eye_over_a_few_frames_and_standing_raises_it)
{
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr);
    g_game->cameras->stop_tracks();
    mov_control* control = player->physics_body()->controller();
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(support::frames_until([&] { return control->is_initialized(); }, 20000)) << "the body was built";
    // The control stays with the puppet: the player's update is asked for
    // in every frame.
    const auto step = [player] {
        g_entity_scheduler.run_once(centityscheduler::object_ref(player));
        support::frame();
    };
    const auto eye_height = [player] { return engine.camera().position.y - player->xform.c.y; };
    const auto steps_until = [&](float height) {
        for (int i = 0; i < 300; ++i, step())
            if (std::fabs(eye_height() - height) < 2e-3f)
                return true;
        return false;
    };
    ASSERT_TRUE(steps_until(standing_eye)) << "standing, the eye is at " << eye_height();
    player->state_target = player_state::crouch;
    step();
    step();
    EXPECT_GT(eye_height(), crouching_eye + 0.05f) << "not at once";
    EXPECT_LT(eye_height(), standing_eye - 1e-3f) << "on its way down";
    EXPECT_TRUE(steps_until(crouching_eye)) << "crouched, the eye is at " << eye_height();
    player->state_target = 0;
    EXPECT_TRUE(steps_until(standing_eye)) << "stood up, the eye is at " << eye_height();
}

// A monster's slowing blow: half speed at once for 2,000 ms of engine time,
// then back to the defaults over 300 ms.
TEST_F(player_demo, a_timed_half_speed_factor_ends_by_its_timer)
{
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr);
    // In frames of 33 ms: the timer and the blend run on game time.
    const support::fixed_frame_time steps(33);
    player->vs_actor_movement_set(0.5f, 0, 2000, 300);
    EXPECT_FLOAT_EQ(player->speed_current.factors[0], 0.5f);
    const u32 start = engine.timing().engine_time();
    support::frames(3);
    EXPECT_FLOAT_EQ(player->speed_target.factors[0], 0.5f) << "held while the timer runs";
    ASSERT_TRUE(support::frames_until([&] { return engine.timing().engine_time() - start > 2000; }, 20000));
    support::frames(2);
    EXPECT_FLOAT_EQ(player->speed_target.factors[0], 1.0f) << "the timer put the defaults back";
    ASSERT_TRUE(support::frames_until([&] { return player->speed_current.factors[0] >= 1.0f; }, 20000))
        << "the blend reaches the defaults";
}

// ---- the frame end to end: the player's own rules in the real level ----

// One engine frame with the player's update asked for: the level's control
// stays with the puppet.
void step(cplayer& player)
{
    g_entity_scheduler.run_once(centityscheduler::object_ref(&player));
    support::frame();
}

u32 engine_ms() { return engine.timing().engine_time(); }

// The player stands still at `at`, facing along +x (yaw pi/2) or +z
// (yaw 0), with its commands cleared and its stamina full.
void place(cplayer& player, const _vec3<float>& at, float yaw)
{
    _matrix facing = m4f_identity;
    facing.i = {std::cos(yaw), 0, -std::sin(yaw), 0};
    facing.k = {std::sin(yaw), 0, std::cos(yaw), 0};
    facing.c = {at.x, at.y, at.z, 1};
    player.state_target = 0;
    player.force_transform(facing, 0);
    player.head_angles(0, yaw, 0);
    player.stamina = 1;
    player.health = 1;
    for (int i = 0; i < 300 && (player.move_speed > 1e-3f || player.state_real != 0); ++i)
        step(player);
}

constexpr float pi = 3.14159265f;

// The level's player once its body is built, standing still with no
// camera track playing; null (with a failure) otherwise.
cplayer* ready_player()
{
    cplayer* p = level_player();
    EXPECT_NE(p, nullptr);
    if (!p)
        return nullptr;
    g_game->cameras->stop_tracks();
    mov_control* control = p->physics_body()->controller();
    const bool built = control && support::frames_until([&] { return control->is_initialized(); }, 20000);
    EXPECT_TRUE(built) << "the body was built";
    return built ? p : nullptr;
}

// Forward for 2 s eases up through the class's acceleration to the running
// speed: walk_accel x run_coef x the console's speed scale of 1.25.
TEST_F(player_demo, forward_for_two_seconds_reaches_the_running_speed_through_the_acceleration)
{
    // In frames of 33 ms: the run lasts 2 s of game time, and the speed
    // reaches running in some 12 of them.
    const support::fixed_frame_time steps(33);
    cplayer* p = ready_player();
    ASSERT_NE(p, nullptr);
    place(*p, {-16, 0.05f, -12}, pi / 2);
    const cplayer::static_params& c = *p->player_params();
    const float running = c.walk_accel * c.run_coef * 1.25f;
    p->state_target = player_state::forward;
    const u32 start = engine_ms();
    u32 last = start;
    float speed = 0, first = -1, fastest_rise = 0;
    for (int i = 0; i < 2000 && engine_ms() - start < 2000; ++i) {
        step(*p);
        const float dt = float(engine_ms() - last) / 1000.0f;
        last = engine_ms();
        if (first < 0 && p->move_speed > 0)
            first = p->move_speed;
        if (dt > 0)
            fastest_rise = std::max(fastest_rise, (p->move_speed - speed) / dt);
        speed = p->move_speed;
    }
    EXPECT_NEAR(speed, running, 0.02f) << "walk_accel " << c.walk_accel << " x run_coef " << c.run_coef;
    EXPECT_GT(first, 0.0f);
    EXPECT_LT(first, running * 0.5f) << "not at once";
    EXPECT_LE(fastest_rise, c.movement_acceleration * 1.05f) << "never faster than the acceleration";
    EXPECT_GT(p->xform.c.x, -16 + 8.0f) << "it ran along +x";
}

// The player's velocity is its body's, as a throw from its hands inherits
// it: standing, none, even one frame after it was set down 5 cm from where
// the frame before placed it (the object's spatial record is refreshed only
// after a move of 10 cm, so a difference over it would read 3 m/s there and
// slow a throw along the other way to half); running along +x, the speed
// it runs at.
TEST_F(player_demo, the_players_velocity_is_its_bodys_none_standing_and_its_speed_running)
{
    const support::fixed_frame_time steps(16);
    cplayer* p = ready_player();
    ASSERT_NE(p, nullptr);
    place(*p, {-16, 0, -12}, pi / 2);
    _matrix at = p->xform;
    at.c.x -= 0.2f;
    p->force_transform(at, 0);
    step(*p);
    at.c.x += 0.05f;
    p->force_transform(at, 0);
    step(*p);
    const _vec3<float> standing = p->lin_vel();
    EXPECT_LT(std::hypot(standing.x, standing.z), 0.1f) << "standing, set down 5 cm aside: " << standing.x << " "
                                                         << standing.z << " m/s";

    p->state_target = player_state::forward;
    for (int i = 0; i < 90; ++i)
        step(*p);
    const _vec3<float> running = p->lin_vel();
    p->state_target = 0;
    ASSERT_GT(p->move_speed, 1.0f) << "it runs";
    EXPECT_NEAR(running.x, p->move_speed, 0.1f * p->move_speed) << "along +x at its speed";
    EXPECT_NEAR(running.z, 0.0f, 0.1f * p->move_speed);
}

// A held jump gives one jump: in the air past fall_time it falls, lands
// softly, the landing ends, and the latch holds the next jump until the
// command is let go.
TEST_F(player_demo, a_held_jump_jumps_once_falls_lands_softly_and_latches)
{
    // In frames of 33 ms: the jump lasts 2.5 s of game time; its shortest
    // phase, the soft landing, lasts 150 ms.
    const support::fixed_frame_time steps(33);
    cplayer* p = ready_player();
    ASSERT_NE(p, nullptr);
    namespace ps = player_state;
    place(*p, {-16, 0.05f, -12}, pi / 2);
    p->state_target = ps::jump;
    int jumps = 0;
    bool was_jumping = false;
    u32 order = 0;  // 1 jumped, 2 fell, 3 landed softly, 4 the landing ended
    const u32 start = engine_ms();
    for (int i = 0; i < 2000 && engine_ms() - start < 2500; ++i) {
        step(*p);
        const u32 s = p->state_real;
        jumps += (s & ps::jump) && !was_jumping ? 1 : 0;
        was_jumping = (s & ps::jump) != 0;
        if (order == 0 && (s & ps::jump))
            order = 1;
        else if (order == 1 && (s & ps::fall))
            order = 2;
        else if (order == 2 && (s & ps::soft_landing))
            order = 3;
        else if (order == 3 && !(s & 0x3c0u))
            order = 4;
    }
    EXPECT_EQ(jumps, 1) << "a held command jumps once";
    EXPECT_EQ(order, 4u) << "jump, fall, soft landing, then on the ground";
    EXPECT_TRUE(p->jump_latch) << "held after the landing: latched";
    p->state_target = 0;
    step(*p);
    EXPECT_FALSE(p->jump_latch) << "let go";
}

// Crouched under the hall's low shelf, the player stays crouched when the
// crouch is let go: its standing box does not fit. Out from under it, it
// stands.
TEST_F(player_demo, crouched_under_the_low_shelf_it_stays_crouched)
{
    // In frames of 33 ms: the walks under the shelf take game time.
    const support::fixed_frame_time steps(33);
    cplayer* p = ready_player();
    ASSERT_NE(p, nullptr);
    namespace ps = player_state;
    mov_control* control = p->physics_body()->controller();
    // South of the shelf, facing north (+z) toward it.
    place(*p, {-16, 0.05f, -19.5f}, 0);
    p->state_target = ps::crouch;
    ASSERT_TRUE(support::frames_until(
        [&] { return step(*p), control->cur_box() == mov_control::box_crouch; }, 300));
    p->state_target = ps::crouch | ps::forward;
    ASSERT_TRUE(support::frames_until([&] { return step(*p), p->xform.c.z > -16.2f; }, 600))
        << "walked crouched under the shelf to z " << p->xform.c.z;
    p->state_target = 0;
    for (int i = 0; i < 30; ++i)
        step(*p);
    EXPECT_TRUE(p->state_real & ps::crouch) << "no room to stand at " << p->xform.c.x << " " << p->xform.c.y << " "
                                            << p->xform.c.z;
    EXPECT_EQ(control->cur_box(), mov_control::box_crouch);
    EXPECT_FALSE(control->can_standup());
    // On under the shelf and out at its far side (z -14.5): up again.
    p->state_target = ps::forward;
    ASSERT_TRUE(support::frames_until([&] { return step(*p), p->xform.c.z > -13.5f; }, 600));
    p->state_target = 0;
    for (int i = 0; i < 30; ++i)
        step(*p);
    EXPECT_FALSE(p->state_real & ps::crouch) << "stood up out from under the shelf at z " << p->xform.c.z;
    EXPECT_EQ(control->cur_box(), mov_control::box_stand);
}

// Sprinting drains the stamina until the player is tired: the sprint ends
// while the command still holds.
TEST_F(player_demo, sprinting_drains_stamina_until_tired)
{
    // In frames of 33 ms: the stamina drains by game time.
    const support::fixed_frame_time steps(33);
    cplayer* p = ready_player();
    ASSERT_NE(p, nullptr);
    namespace ps = player_state;
    place(*p, {-16, 0.05f, -12}, pi / 2);
    p->stamina = 0.1f;
    p->state_target = ps::forward | ps::sprint;
    bool sprinted = false;
    ASSERT_TRUE(support::frames_until(
        [&] {
            step(*p);
            sprinted |= (p->state_real & ps::sprint) != 0;
            return p->tired_for_sprint;
        },
        600))
        << "stamina " << p->stamina;
    EXPECT_TRUE(sprinted);
    EXPECT_LT(p->stamina, 0.01f) << "spent (running adds a little again)";
    step(*p);
    step(*p);
    EXPECT_EQ(p->state_real & ps::sprint, 0u) << "tired: no sprint";
    EXPECT_EQ(p->state_real & ps::forward, ps::forward) << "it runs on";
}

// Below the lowest band's threshold the health restores at the band's rate
// and asks for the band's camera track (for the control entity); at full
// health the track stops.
TEST_F(player_demo, a_health_band_restores_and_asks_for_its_track)
{
    // In frames of 33 ms: the placing settles by game time.
    const support::fixed_frame_time steps(33);
    cplayer* p = ready_player();
    ASSERT_NE(p, nullptr);
    place(*p, {-16, 0.05f, -12}, pi / 2);
    const cplayer::static_params& c = *p->player_params();
    const cplayer::static_params::health_set_rec* band = c.current_health_set(0.2f);
    ASSERT_NE(band, nullptr);
    ASSERT_NE(band->track.size(), 0u) << "the demo's lowest band has a track";
    uobject* controlled = g_level->controlled_entity();
    g_level->control_entity(p);
    p->health = 0.2f;
    step(*p);
    const bool asked = p->is_track_started(band->track);
    EXPECT_EQ(p->health_track, band->track);
    const float after_one = p->health;
    for (int i = 0; i < 5; ++i)
        step(*p);
    const float later = p->health;
    p->health = 1;
    step(*p);
    const bool stopped = !p->is_track_started(band->track);
    g_level->control_entity(controlled);
    EXPECT_TRUE(asked) << "the band's track plays";
    EXPECT_GT(after_one, 0.2f);
    EXPECT_GT(later, after_one) << "it goes on restoring";
    EXPECT_TRUE(stopped) << "above every band the track stops";
}

// A frame of 0 ms passes straight to the human: no state, speed, factor
// or stamina changes.
TEST_F(player_demo, a_zero_frame_changes_nothing)
{
    cplayer* p = ready_player();
    ASSERT_NE(p, nullptr);
    namespace ps = player_state;
    place(*p, {-16, 0.05f, -12}, pi / 2);
    p->state_target = ps::forward;
    for (int i = 0; i < 10; ++i)
        step(*p);
    const u32 state = p->state_real;
    const float speed = p->move_speed, stamina = p->stamina, factor = p->speed_current.factors[0];
    p->speed_target.factors[0] = 0.5f;
    p->vs_speed_blend = 1;
    _matrix xform = p->xform;
    p->update_xform(0, xform);
    EXPECT_EQ(p->state_real, state);
    EXPECT_EQ(p->move_speed, speed);
    EXPECT_EQ(p->stamina, stamina);
    EXPECT_EQ(p->speed_current.factors[0], factor);
    p->speed_target.factors[0] = factor;
    p->vs_speed_blend = 0;
    place(*p, {-16, 0.05f, -12}, pi / 2);
}

// The enemy body in the hall's southwest corner under the crosshair: alive
// it is the target and shows the enemy look; dead, the crosshair shows
// none. Its collision form (its physics shell) answers a ray through its
// centre.
TEST_F(player_demo, the_crosshair_over_the_live_enemy_shows_the_enemy_look_and_over_the_dead_one_none)
{
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr);
    const vfx::demo_enemy_report report = vfx::demo_enemy_sight(*player, support::frame);
    EXPECT_TRUE(report.form_answers) << "the enemy body's form answers a ray through its centre";
    EXPECT_EQ(report.alive.target, "demo_enemy");
    EXPECT_TRUE(report.alive.enemy) << "the live enemy shows the enemy look";
    EXPECT_TRUE(report.dead.target.empty()) << report.dead.target;
    EXPECT_FALSE(report.dead.enemy) << "a dead one shows none";
}

// A firearm taken into the demo player's hands shows itself and comes to
// rest by its own frames: its showing motion has no view model to play on
// and ends at its time.
TEST_F(player_demo, a_taken_firearm_shows_itself_and_comes_to_rest)
{
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr);
    uobject* controlled = g_level->controlled_entity();
    g_level->control_entity(player);
    inventory* items = player->player_inventory();
    ASSERT_NE(items, nullptr);
    uobject* found = g_entities->e_find(str_shared("demo_pickup_ahead")).get();
    weapon* gun = found ? found->dcast_weapon() : nullptr;
    ASSERT_NE(gun, nullptr);
    if (gun->parent.get() != player)
        items->take_task(gun);
    ASSERT_EQ(gun->parent.get(), player);
    static_cast<inventory_player*>(items)->select_slot(gun->item_slot());
    ASSERT_EQ(player->active_weapon(0), gun);
    // In frames of 16 ms, the step the weapon's own update is given: the
    // showing motion ends by game time, which frames alone do not bring.
    const support::fixed_frame_time steps(16);
    int frames = 0;
    for (; frames < 120 && gun->current_state() != 0; ++frames) {
        support::frame();
        gun->update_state(16);
    }
    EXPECT_EQ(gun->current_state(), 0u) << "at rest after " << frames << " frame(s)";
    g_level->control_entity(controlled);
}

// Test triggers linked to the demo player: each notes what it hears.
struct heard_triggers final : vs::itrigger_player_die, vs::itrigger_torch, vs::itrigger_gold_spend {
    void trigger(const hit_info&) override { ++deaths; }
    void trigger(int lit) override { torch.push_back(lit); }
    void on_check(const money_spend& spend, u8) override { spends.push_back(spend); }
    int deaths = 0;
    std::vector<int> torch;
    std::vector<money_spend> spends;
};

// After the movement cases and before the save and load: the death leaves
// the body without its movement control, which the load builds again.
TEST_F(player_demo, linked_triggers_hear_the_torch_a_gold_spend_and_the_death)
{
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr);
    heard_triggers heard;
    ASSERT_TRUE(player->script_triggers.player_die.add(&heard));
    ASSERT_TRUE(player->script_triggers.torch.add(&heard));
    ASSERT_TRUE(player->script_triggers.gold_spend.add(&heard));
    ASSERT_NE(player->torch_lamp(), nullptr) << "the demo player carries its torch";
    // The level's graph hears the same lists through its player blocks.
    support::log_capture echoes;
    std::vector<int> states;
    for (int i = 0; i < 2; ++i) {
        player->switch_torch();
        states.push_back(player->torchlignt_activated() ? 1 : 0);
    }
    EXPECT_EQ(heard.torch, states) << "each switch is heard once, with the lamp's state after it";
    support::frames(2);
    const int lit = int(std::count(states.begin(), states.end(), 1));
    EXPECT_EQ(echoes.count("demo: torch on"), lit) << "the graph's torch trigger heard both switches";
    EXPECT_EQ(echoes.count("demo: torch off"), 2 - lit);

    // The money is the player's inventory's, which the player has while it
    // is the controlled body.
    uobject* controlled = g_level->controlled_entity();
    g_level->control_entity(player);
    player->money_change(u32(-50), 4);
    g_level->control_entity(controlled);
    ASSERT_EQ(heard.spends.size(), 1u);
    // The weapon trade's place holds the amount spent, minus the change.
    const s32 expected[4] = {0, 50, 0, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(heard.spends[0].values[i], expected[i]) << i;

    hit_info blow;
    blow.power = 1;
    // A killer object: the graph's die trigger hears only deaths by one.
    blow.initiator = gtl::weak_ptr<uobject>(g_level->player());
    ASSERT_TRUE(player->die(blow));
    EXPECT_EQ(heard.deaths, 1);
    support::frames(2);
    EXPECT_TRUE(echoes.has("demo: player died")) << "the graph's player die trigger heard the death";
    ASSERT_TRUE(player->resurrect());
    player->health = 1;
    support::frames(2);
}

// The program's network core keeps the difficulty in the local player's
// record, which the loaded player reads back; without it every load set
// the difficulty to 1.
TEST_F(player_demo, the_difficulty_survives_a_save_and_its_load)
{
    // In frames of 33 ms: the save's file comes 5 s of game time after
    // its packing.
    const support::fixed_frame_time steps(33);
    ASSERT_NE(unet, nullptr) << "the program runs with a network core";
    ASSERT_TRUE(support::frames_until(support::save_ready, 20000));
    console()->execute("g_game_difficulty 3");
    ASSERT_EQ(net_core::net_difficulty(), 3);
    // The placement's line has run: the difficulty stays as it was set.
    support::frames(3);
    ASSERT_EQ(net_core::net_difficulty(), 3);

    console()->execute("gamesave difficulty");
    ASSERT_TRUE(support::frames_until([] { return g_game->serial_state != igame::serial_save_requested; }, 200));
    const std::string file = std::string(core.edition().c_str()) + "_difficulty";
    ASSERT_TRUE(support::save_file_written(file)) << "no save file";
    console()->execute("gameload difficulty");
    ASSERT_TRUE(support::frames_until(
        [] { return g_game->serial_state == igame::serial_idle && g_level && g_level->loaded_from_save; }, 20000))
        << "the load did not finish";
    // The loaded player's placement defers its line to the main thread.
    support::frames(3);
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr) << "the loaded level has its player";
    EXPECT_EQ(player->difficulty_id(), 3);
    EXPECT_EQ(player->stored_difficulty(), 3);
    // The torch link, read before its torch loaded, still finds it: the
    // torch key works, and the loaded graph's torch trigger hears it.
    lamp* torch = player->torch_lamp();
    ASSERT_NE(torch, nullptr) << "the loaded player's torch link names its torch";
    EXPECT_EQ(torch->parent.get(), player);
    support::log_capture echoes;
    player->switch_torch();
    support::frames(2);
    EXPECT_EQ(echoes.count("demo: torch on") + echoes.count("demo: torch off"), 1);
}

// The gas mask worn through a save: the loaded game wears it again without
// its dress (no put-on, no dress motion), with the filter time it held,
// and a timer tick later the HUD is in the mask's mode.
TEST_F(player_demo, a_mask_worn_through_a_save_is_worn_after_the_load_without_its_dress)
{
    const support::fixed_frame_time steps(33);
    ASSERT_TRUE(support::frames_until(support::save_ready, 20000));
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr);
    // As in the game a person plays, the player is in control: its own
    // inventory is made then.
    console()->execute("g_player_control 1");
    ASSERT_TRUE(support::frames_until([player] { return g_level->controlled_entity() == player; }, 200));
    inventory* items = player->player_inventory();
    gasmask* mask = player->gasmask_item();
    ASSERT_NE(items, nullptr);
    ASSERT_NE(mask, nullptr) << "the demo player carries its mask";
    // Asked again only when the inventory let a request go.
    int idle = 0;
    ASSERT_TRUE(support::frames_until(
        [&] {
            if (mask->deactivated() && !items->busy(1, 0) && idle++ % 60 == 0)
                (void)device_actions::apply(*items, device_actions::gasmask, 1);
            return mask->activated_state();
        },
        2000))
        << "the mask was not put on";
    ASSERT_GT(mask->current_time, 0.0f);

    const float worn_time = mask->current_time;
    console()->execute("gamesave mask");
    ASSERT_TRUE(support::frames_until([] { return g_game->serial_state != igame::serial_save_requested; }, 200));
    ASSERT_TRUE(support::save_file_written(std::string(core.edition().c_str()) + "_mask")) << "no save file";
    support::log_capture log;
    console()->execute("gameload mask");
    ASSERT_TRUE(support::frames_until(
        [] { return g_game->serial_state == igame::serial_idle && g_level && g_level->loaded_from_save; }, 20000))
        << "the load did not finish";
    // The control goes to the loaded player at the next serial step.
    ASSERT_TRUE(support::frames_until(
        [] { return level_player() && g_level->controlled_entity() == level_player(); }, 200))
        << "the loaded game's player is not in control";
    support::frames(3);
    player = level_player();
    mask = player->gasmask_item();
    ASSERT_NE(mask, nullptr) << "the loaded player carries its mask";
    EXPECT_TRUE(mask->activated_state()) << "worn again; state " << unsigned(mask->current_state());
    EXPECT_NEAR(mask->current_time, worn_time, 1.0f) << "the time it held at the save";
    EXPECT_EQ(mask->total_time, float(vfx::demo_gasmask_capacity));
    EXPECT_EQ(log.count("put on with"), 0) << "no dress after the load";
    const chudmanager* hud = g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    ASSERT_NE(hud, nullptr);
    EXPECT_TRUE(hud->gas_mask()) << "the quiet activation's tick put the HUD in the mask's mode";

    items = player->player_inventory();
    ASSERT_NE(items, nullptr);
    (void)device_actions::apply(*items, device_actions::gasmask, 1);
    EXPECT_TRUE(support::frames_until([&] { return mask->deactivated(); }, 2000)) << "taken off again";
    console()->execute("g_player_control 0");
}

// A hit on the demo player a second into the ramp after a load does the
// ramp's share of its power: the ramp grows from nothing over the class's
// "after_load_damage_restore_timeout" (a script's hit, so that no
// difficulty scales it).
TEST_F(player_demo, a_hit_a_second_after_a_load_does_the_ramps_share)
{
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr);
    const cplayer::static_params* record = player->player_params();
    ASSERT_NE(record, nullptr);
    const u32 ramp = record->after_load_damage_restore_timeout;
    ASSERT_GT(ramp, 1000u);
    const float kept_health = player->health;
    const u32 kept_end = player->after_load_damage_restore;
    player->health = 1;
    player->after_load_damage_restore = engine.timing().engine_time() + ramp - 1000;
    hit_info h;
    h.power = 0.5f;
    h.flags = hit_info::scripted;
    EXPECT_TRUE(player->hit(h));
    EXPECT_NEAR(1 - player->health, 0.5f * 1000.0f / float(ramp), 1e-4f);
    player->health = kept_health;
    player->after_load_damage_restore = kept_end;
}

// A bullet at the player's eyes, from a shooter that is no player (the
// level's firearm, as an NPC aims at the eyes of an enemy he sees): once
// the player wears a body (the demo soldier's; the level's player has
// none), it meets that body's collision form and hurts him, unless his own
// fly-by draw falls below the balance set's "bullets" (0.6 on the easiest
// set), which lets it by. Each case sets the draw by the generator's seed;
// the draw taken shows the bullet reached the player. Last of the cases:
// the player keeps the body.
u32 seed_drawing(bool at_least, float share)
{
    for (u32 seed = 1;; ++seed) {
        const float draw = float(urandom::simple::draw_of(urandom::simple::step(seed))) / 32767.0f;
        if ((draw >= share) == at_least)
            return seed;
    }
}

TEST_F(player_demo, a_bullet_at_the_players_eyes_hurts_him_unless_his_fly_by_draw_lets_it_by)
{
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->cform.get(), nullptr) << "no body, no collision form";
    player->replace_model(str_shared(vfx::demo_soldier_model));
    ASSERT_NE(player->cform.get(), nullptr) << "the body's collision form";
    uobject* found = g_entities->e_find(str_shared("demo_abzac")).get();
    weapon* gun = found ? found->dcast_weapon() : nullptr;
    found = g_entities->e_find(str_shared("demo_ammo")).get();
    weapon_ammo* ammo = found ? found->dcast_weapon_ammo() : nullptr;
    ASSERT_TRUE(gun && ammo && g_level->bullets);
    const float share = float(player->player_params()->balance_set(player->difficulty_id()).bullets) / 128.0f;
    ASSERT_GT(share, 0.0f);
    ASSERT_LT(share, 1.0f);
    const float kept_health = player->health;
    // Past the damage ramp of the suite's earlier load.
    const u32 kept_ramp_end = player->after_load_damage_restore;
    player->after_load_damage_restore = 0;
    // The hall's southeast quarter: nothing stands within 4 m of the line.
    const _vec3<float> stand = {12, 0, -12};
    vfx::place_player(*player, stand, {stand.x, stand.y, stand.z - 1});
    // The worn body's collision form follows the placement over some
    // frames: after three, a bullet run alone passed where the body was.
    support::frames(30);
    weapon_params params;
    gun->on_get_shot_params(params);
    const struct {
        const char* name;
        bool hits;
    } cases[] = {{"a draw at the share or above", true}, {"a draw below the share", false}};
    // The hall's soldiers fight the player meanwhile: a shot of theirs that
    // reached him drew as well (the seed went on more than one step), and
    // the case is fired again.
    constexpr int tries = 4;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool alone = false;
        for (int attempt = 0; attempt < tries && !alone; ++attempt) {
            player->health = 1;
            const u32 seed = seed_drawing(c.hits, share);
            player->flyby_random.seed = seed;
            // Where an NPC sees the player's eyes: at the first eye's height.
            const float eye = base_npc_cameras::eye_height(*player);
            ASSERT_GT(eye, 1.0f);
            const _vec3<float> from = {stand.x, stand.y + eye, stand.z - 4};
            gun->fire_bullet(from, {0, 0, 1}, 0, ammo->cartridge(), params, gtl::weak_ptr<uobject>(gun),
                             gtl::weak_ptr<uobject>(gun), false, true, false);
            EXPECT_TRUE(support::frames_until([] { return g_level->bullets->pending_count() == 0; }, 200));
            support::frames(2);
            ASSERT_NE(player->flyby_random.seed, seed) << "the bullet reached the player and drew";
            alone = player->flyby_random.seed == urandom::simple::step(seed);
        }
        ASSERT_TRUE(alone) << "other shots reached the player in all " << tries << " tries";
        if (c.hits)
            EXPECT_LT(player->health, 1.0f);
        else
            EXPECT_FLOAT_EQ(player->health, 1.0f);
    }
    player->health = kept_health;
    player->after_load_damage_restore = kept_ramp_end;
}


// "nextlevel" carries the demo player with its torch, map, devices and
// weapons to the yard, whose own crate holds the torch's player id: the
// torch comes along under a free one, its link following it, and the
// active state of every object after it is read by its own object (a
// skipped torch once handed its state to the next object, down to the
// player map, which read a texts' count of 0x80000000).
TEST_F(player_demo, nextlevel_carries_the_player_whole_to_a_level_holding_one_of_its_player_ids)
{
    const support::fixed_frame_time steps(33);
    ASSERT_TRUE(support::frames_until(support::save_ready, 20000));
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->linked(cplayer::torch), g_entities->e_find(str_shared("demo_torch")).get());
    const str_shared demo_level = g_level->name();
    g_level->control_entity(player);
    support::log_capture log;
    console()->execute("nextlevel %s", vfx::demo_yard_level_name);
    const str_shared yard(vfx::demo_yard_level_name);
    ASSERT_TRUE(support::frames_until([&] { return g_level && g_level->name() == yard && support::level_running(); },
                                      20000));
    support::frames(3);
    EXPECT_TRUE(log.has("! entities: player id 191 is taken, the carried record takes"));
    for (const char* fault : {"is skipped", "is not read", "! archive:", "player map:"})
        EXPECT_FALSE(log.has(fault)) << fault;
    player = level_player();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->name(), str_shared("demo_player"));
    const uobject* torch = g_entities->e_find(str_shared("demo_torch")).get();
    ASSERT_NE(torch, nullptr) << "the torch came along";
    EXPECT_EQ(torch->parent.get(), player);
    EXPECT_NE(torch->id, vfx::demo_torch_id);
    EXPECT_EQ(player->linked(cplayer::torch), torch);
    EXPECT_EQ(g_entities->e_find(str_shared("yard_crate")).get()->id, vfx::demo_torch_id);
    for (const char* carried : {"demo_map_0", "demo_gasmask_0", "demo_medkit_0", "demo_carried_ak74"}) {
        const uobject* object = g_entities->e_find(str_shared(carried)).get();
        ASSERT_NE(object, nullptr) << carried;
        EXPECT_EQ(object->parent.get(), player) << carried;
    }
    // The cases above play on the demo level.
    console()->execute_deferred("change_map 000");
    EXPECT_TRUE(support::frames_until(
        [&] { return g_level && g_level->name() == demo_level && support::level_running(); }, 20000));
}

} // namespace
