// The player's arms in the real engine on the packed demo content: their
// hud item is borrowed while the player looks through its eyes and posed
// where the arms record's "hud" pose puts it, which the presented frame
// (read back after the game-UI pass) shows in its lower right; with
// "hud_inertion" 2 a turn of the camera leaves the pose on the camera, with
// 1 it lags and comes back; a third-person camera gives the item back at
// the next serial step and the frame shows none; a world object attached
// to the arms' locator follows it; a save of the player's hands during the
// arms' "_time_" motion loads with the arms borrowed again; the survival
// watch plays its hands on channels of its own while shown; the hands show
// the survival mode's watch by the network core's flag; the rifle's
// left-hand motions raise the arms' left hand and their idle lowers it; the
// shield's action raises the shield into that hand and puts it down.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/math/matrix4.h"
#include "demo/devices/demo_lighter.h"
#include "formats/content_writers.h"
#include "game/hud/chudmanager.h"
#include "game/hud/items/chud_item_registry.h"
#include "game/items/inventory_owner.h"
#include "game/items/inventory_player.h"
#include "game/items/left_hand/shield.h"
#include "game/items/player_items.h"
#include "game/npc/base_npc_cameras.h"
#include "game_data/weapon_data_writer.h"
#include "graphics/shader_cache_writer.h"
#include "level/entity_list_writer.h"
#include "level/level_writer.h"
#include "models/arms_writer.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "support/presented_pixels.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// A plain world object the test hangs on the arms' locator.
constexpr u16 prop_id = 790;
constexpr const char* prop_name = "hud_prop";

// The frames draw the check configuration's (a quarter of the pixels, no
// sun), where a frame without the arms differs from itself in nothing. The
// arms are found as the pixels a frame with the HUD's items changes against
// the same frame without them, read with the sun on: under the ambient alone
// the arms and the hall's floor behind them are both the ambient times their
// colours, some 15 of 255, and most of the arms' pixels would differ from
// the floor's by less than the few levels asked.
bool write_content_and_shaders(const std::string& root)
{
    return support::write_packed_demo_content_with(root, {vfx::script_holder_entity(prop_id, prop_name, {0, 0, 6})}) &&
           vfx::write_demo_shaders(root) && support::write_check_config(root);
}

using vec3 = _vec3<float>;

float distance(const vec3& a, const vec3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

vec3 xyz(const _vector& v)
{
    return {v.x, v.y, v.z};
}

// The pixels one frame changes against another (by more than `least_change`
// in the sum of red, green and blue), counted in the frame's lower right
// quarter (where the demo arms' pose puts them) and elsewhere (where a
// prompt fading in may change a few), and the left and top edges of those
// in the lower right: the first column and row holding `least_edge` of them,
// in design units (1024 x 768), so that a stray pixel moves no edge and the
// frame's right and bottom borders, which cut the arms, move neither.
struct hud_pixels {
    static constexpr int least_change = 12;
    static constexpr u32 least_edge = 8;
    u32 lower_right = 0, elsewhere = 0;
    float left = 1024, top = 768;

    static hud_pixels between(const support::presented_pixels& a, const support::presented_pixels& b)
    {
        hud_pixels found;
        if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size())
            return found;
        std::vector<u32> columns(a.width), rows(a.height);
        for (u32 py = 0; py < a.height; ++py)
            for (u32 px = 0; px < a.width; ++px) {
                const u8* p = a.at(float(px), float(py));
                const u8* q = b.at(float(px), float(py));
                if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) <= least_change)
                    continue;
                if (2 * px < a.width || 2 * py < a.height) {
                    ++found.elsewhere;
                    continue;
                }
                ++found.lower_right;
                ++columns[px];
                ++rows[py];
            }
        const auto first = [](const std::vector<u32>& counts) {
            u32 i = 0;
            while (i < counts.size() && counts[i] < least_edge)
                ++i;
            return i;
        };
        found.left = float(first(columns)) * 1024.0f / float(a.width);
        found.top = float(first(rows)) * 768.0f / float(a.height);
        return found;
    }
};

class hud_items_engine : public support::demo_engine<&write_content_and_shaders> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(support::frames_until(support::level_shown, 20000));
        hud = g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
        ASSERT_NE(hud, nullptr);
        player = g_level->player() ? g_level->player()->dcast_cplayer() : nullptr;
        ASSERT_NE(player, nullptr) << "the demo level places its player";
        saved_inertia = g_hud_inertia;
        look(0);
        ASSERT_TRUE(support::frames_until([&] { return registered(); }, 200)) << "the arms borrow their hud item";
    }
    void TearDown() override
    {
        g_hud_inertia = saved_inertia;
        if (player->cameras())
            player->cameras()->cam_set(base_npc_cameras::first_eye, FLT_MAX, 0);
        demo_engine::TearDown();
    }

    player_arms& arms() { return player->items().arms(); }
    chud_item* item() { return arms().hud_item(); }
    bool registered()
    {
        chud_item* shown = item();
        for (chud_item* entry : hud->hud_items().items())
            if (entry == shown)
                return shown != nullptr;
        return false;
    }
    bool drawn()
    {
        for (const chud_item* entry : hud->hud_items().render_copy())
            if (entry->render_active)
                return true;
        return false;
    }
    void look(float yaw)
    {
        g_game->cameras->stop_tracks();
        player->head_angles(0, yaw, 0);
    }
    // Where the item's "hud" pose puts it for the frame's camera.
    vec3 on_camera()
    {
        const engine_camera& camera = engine.camera();
        const _vector& h = item()->hud_offset.c;
        return {camera.position.x + camera.right.x * h.x + camera.up.x * h.y + camera.direction.x * h.z,
                camera.position.y + camera.right.y * h.x + camera.up.y * h.y + camera.direction.y * h.z,
                camera.position.z + camera.right.z * h.x + camera.up.z * h.y + camera.direction.z * h.z};
    }
    float off_camera() { return distance(xyz(item()->transform.c), on_camera()); }
    // The pixels the HUD's items change: those of a frame with them that
    // differ from the same frame without them (bit 0 of the HUD's flags).
    hud_pixels changed_by_hud()
    {
        support::presented_frames_scope hook;
        if (!support::capture_presented())
            return {};
        const support::presented_pixels with = support::presented;
        igame_hud::flags &= ~1u;
        support::frames(3);
        const bool captured = support::capture_presented();
        igame_hud::flags |= 1u;
        return captured ? hud_pixels::between(with, support::presented) : hud_pixels{};
    }
    // The same, with the pose's translation moved by (dx, dy) in hud space
    // for the frames drawn.
    hud_pixels changed_by_hud_moved(float dx, float dy)
    {
        _matrix& offset = item()->hud_offset;
        const _matrix kept = offset;
        offset.c.x += dx;
        offset.c.y += dy;
        support::frames(2);
        const hud_pixels found = changed_by_hud();
        offset = kept;
        return found;
    }

    chudmanager* hud = nullptr;
    cplayer* player = nullptr;
    hud_inertia_settings saved_inertia;
};

TEST_F(hud_items_engine, the_arms_show_where_their_hud_pose_puts_them)
{
    // The demo's arms are modelled where their pose puts them in hud space,
    // so their record's pose is the identity. The frames run on a fixed
    // clock, three seconds of it first: the arms come up with the rifle's
    // show motion and then sway with its idle one, and pictures a few frames
    // apart, taken while they moved, told their motion more than their pose.
    support::fixed_frame_time steps(10);
    support::frames(300);
    const vfx::arms_pose pose = vfx::demo_arms_hud_pose;
    EXPECT_FLOAT_EQ(item()->hud_offset.c.x, pose.rows[3][0]) << "init takes the record's \"hud\" pose";
    EXPECT_FLOAT_EQ(item()->hud_offset.c.z, pose.rows[3][2]);
    EXPECT_FLOAT_EQ(item()->hud_offset.k.z, pose.rows[2][2]);
    g_hud_inertia.inertion = 2;
    support::frames(3);
    EXPECT_LT(off_camera(), 1e-3f);
    EXPECT_TRUE(drawn());
    console()->execute("r_sun 1");
    const hud_pixels posed = changed_by_hud();
    const hud_pixels left = changed_by_hud_moved(-0.05f, 0);
    const hud_pixels up = changed_by_hud_moved(0, 0.05f);
    console()->execute("r_sun 0");
    // The arms cover some 50,000 of the lower right's 196,608 pixels; a
    // prompt fading in elsewhere, a few thousand.
    EXPECT_GT(posed.lower_right, 20000u) << "the frame's lower right shows the arms";
    EXPECT_LT(posed.elsewhere * 4, posed.lower_right) << "and nothing else shows much";
    // 0.05 of hud space moves them some 120 to 150 units.
    EXPECT_LT(left.left, posed.left - 40) << "a pose moved left draws them further left";
    EXPECT_NEAR(left.top, posed.top, 20);
    EXPECT_LT(up.top, posed.top - 40) << "and moved up, higher";
    EXPECT_NEAR(up.left, posed.left, 20);
}

TEST_F(hud_items_engine, with_inertia_off_a_turn_leaves_the_arms_on_the_camera_with_inertia_on_they_lag_and_return)
{
    g_hud_inertia.inertion = 2;
    support::frames(3);
    look(0.4f);
    support::frames(1);
    EXPECT_LT(off_camera(), 1e-3f) << "mode 2: on the camera at once";

    g_hud_inertia.inertion = 1;
    look(0);
    ASSERT_TRUE(support::frames_until([&] { return off_camera() < 1e-3f; }, 2000)) << "settled";
    look(0.4f);
    support::frames(1);
    const float lag = off_camera();
    EXPECT_GT(lag, 1e-3f) << "mode 1: the turn leaves the arms behind";
    EXPECT_TRUE(support::frames_until([&] { return off_camera() < lag / 10; }, 2000)) << "and they come back";
}

TEST_F(hud_items_engine, a_world_object_hung_on_the_arms_locator_follows_it)
{
    uobject* prop = g_entities->e_find(prop_id).get();
    ASSERT_NE(prop, nullptr);
    g_hud_inertia.inertion = 2;
    ASSERT_TRUE(hud->hud_items().attach(gtl::weak_ptr<uobject>(prop), str_shared("pt_watch"), m43f_identity));
    const auto placed = [&] {
        _matrix at;
        if (!hud->hud_items().calc_attach_matrix(at, str_shared("pt_watch"), m43f_identity))
            return false;
        _matrix view;
        make_hud_view_proj(view);
        xform44p(view, at.c);
        return distance(xyz(prop->xform.c), xyz(at.c)) < 1e-3f;
    };
    support::frames(3);
    EXPECT_TRUE(placed()) << "at the locator";
    const vec3 before = xyz(prop->xform.c);
    look(0.5f);
    support::frames(3);
    EXPECT_TRUE(placed()) << "still at the locator after the turn";
    EXPECT_GT(distance(xyz(prop->xform.c), before), 0.01f) << "having moved with the arms";
    EXPECT_TRUE(hud->hud_items().detach(gtl::weak_ptr<uobject>(prop)));
}

// The demo's watch, a drawn object, hung on the arms' locator is drawn with
// the hud models (the registry's copy for the draw holds its model at its
// world transform) and not in the world; detached, or taken down with the
// owner that hung it, it is drawn in the world again and leaves the copy.
TEST_F(hud_items_engine, a_hung_object_is_drawn_with_the_hud_models_until_it_leaves_the_hud)
{
    uobject* watch = g_entities->e_find(vfx::demo_hud_prop_id).get();
    ASSERT_NE(watch, nullptr);
    ASSERT_NE(watch->model, nullptr);
    ASSERT_NE(watch->object_flags & object_flag::visible, 0u) << "drawn in the world before it hangs";
    const int owner = 0;
    g_hud_inertia.inertion = 2;
    const std::pair<const char*, std::function<void()>> ways_off[] = {
        {"detach", [&] { EXPECT_TRUE(hud->hud_items().detach(gtl::weak_ptr<uobject>(watch))); }},
        {"its owner's take-down", [&] { hud->hud_items().detach_owned(&owner); }},
    };
    for (const auto& [way, take_off] : ways_off) {
        SCOPED_TRACE(way);
        ASSERT_TRUE(hud->hud_items().attach(gtl::weak_ptr<uobject>(watch), str_shared("pt_watch"), m43f_identity, &owner));
        EXPECT_EQ(watch->object_flags & object_flag::visible, 0u) << "not drawn in the world while it hangs";
        support::frames(3);
        const auto& copy = hud->hud_items().attached_render_copy();
        ASSERT_EQ(copy.size(), 1u) << "drawn with the hud models";
        EXPECT_EQ(copy[0].model.get(), watch->model.get());
        // The copy is the last serial step's, as the arms' own is: a
        // frame's movement of the arms behind the object at most.
        EXPECT_LT(distance(xyz(matrix4::from_43T(copy[0].transform).c), xyz(watch->xform.c)), 0.01f)
            << "where the locator put it";
        take_off();
        EXPECT_NE(watch->object_flags & object_flag::visible, 0u) << "drawn in the world again";
        support::frames(1);
        EXPECT_TRUE(hud->hud_items().attached_render_copy().empty());
    }
}

TEST_F(hud_items_engine, the_arms_time_motion_plays_its_marked_camera_track_and_is_timed)
{
    const u32 before = engine.timing().engine_time();
    EXPECT_EQ(arms().hud_params()->time_motions[chud_item_container::static_params::time_in],
              str_shared("arms_time_in"));
    arms().switch2_time_in(false, 5);
    EXPECT_EQ(arms().hud_anim_name(), str_shared("arms_time_in")) << "the record's draw motion";
    EXPECT_TRUE(arms().anim_running());
    EXPECT_GT(arms().anim_end_time(), before) << "timed by its sequence";
    EXPECT_NE(find_camera_track(str_shared(chud_item::time_track)), nullptr) << "\"weapons\\arms_time_in\" plays";
    EXPECT_TRUE(support::frames_until([&] { return !arms().anim_running(); }, 400)) << "and ends";
    (void)arms().hud_anim_play(true, str_shared("idle"), true, -1);
}

// A save of the arms' container with its borrowed item during the arms'
// "_time_" motion, in the game's record form (the form the player's
// watches keep in the player's saved state); loaded over arms given back
// since, the arms borrow their item again, its time track is marked again,
// the motion's end is kept and the motion plays on to it.
// The arms' left hand: down below the view while the arms idle, raised by
// each of the rifle's left-hand motions (which the HUD plays on the arms as
// it plays them on the rifle) until its grip holds the lighter's place at
// the view's lower left, and down again with the idle.
TEST_F(hud_items_engine, the_left_hand_comes_up_with_the_rifles_left_hand_motions_and_goes_down_with_the_idle)
{
    uskeleton::skeleton* control = item()->hud_model ? item()->hud_model->control() : nullptr;
    const uskeleton::skeleton_value* skeleton = control && control->model ? control->model->skeleton.get() : nullptr;
    ASSERT_NE(skeleton, nullptr);
    const u16 grip = skeleton->attp_id(str_shared(vfx::demo_arms_left_hand_locator));
    ASSERT_NE(grip, 0xFFFF) << "the arms know the left hand's locator";
    // The arms are modelled in hud space: their model's space is it.
    const auto grip_at = [&] { return xyz(matrix4::from_43T(control->attp_transform(grip, 0)).c); };
    const vec3 raised = {vfx::demo_arms_left_hand_point[0], vfx::demo_arms_left_hand_point[1],
                         vfx::demo_arms_left_hand_point[2]};
    const auto down = [&] { return grip_at().y < raised.y - 0.25f; };
    (void)arms().hud_anim_play(true, str_shared("idle"), true, -1);
    EXPECT_TRUE(support::frames_until(down, 200)) << "idle, the left hand is below the view";
    for (const char* motion : {vfx::demo_lighter_motion, vfx::demo_shield_motion}) {
        SCOPED_TRACE(motion);
        (void)arms().hud_anim_play(true, str_shared(motion), true, -1);
        EXPECT_TRUE(support::frames_until([&] { return distance(grip_at(), raised) < 2e-3f; }, 200))
            << "raised to the lighter's place";
        support::frames(10);
        EXPECT_LT(distance(grip_at(), raised), 2e-3f) << "and held there";
        (void)arms().hud_anim_play(true, str_shared("idle"), true, -1);
        EXPECT_TRUE(support::frames_until(down, 200)) << "down again with the idle";
    }
}

TEST_F(hud_items_engine, a_save_during_the_time_motion_loads_with_the_arms_borrowed_the_track_marked_and_the_end_kept)
{
    arms().switch2_time_in(false, 5);
    ASSERT_TRUE(arms().anim_running());
    // The sequence starts (and its track with it) as the planner reaches it.
    ASSERT_TRUE(support::frames_until(
        [&] { return find_camera_track(str_shared(chud_item::time_track)) != nullptr || !arms().anim_running(); }, 20));
    ASSERT_NE(find_camera_track(str_shared(chud_item::time_track)), nullptr);
    ASSERT_TRUE(arms().anim_running()) << "saved during the motion";
    const u32 end = arms().anim_end_time();
    const s32 tag = arms().hud_anim_tag();
    const vfx::bytes saved = vfx::archive_bytes(0x30, [&](u_archive& out) { arms().save_active(out); });

    arms().on_serial_destroy_hud_item();
    g_game->cameras->stop_tracks();
    ASSERT_EQ(item(), nullptr);
    ASSERT_EQ(find_camera_track(str_shared(chud_item::time_track)), nullptr);

    const gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(saved.data(), s32(saved.size())));
    u_archive_ptr in = create_u_archive_stream(reader);
    ASSERT_TRUE(in);
    arms().load_active(*in, 30);
    EXPECT_FALSE(in->failed());
    ASSERT_NE(item(), nullptr) << "borrowed again by the load";
    EXPECT_TRUE(registered());
    EXPECT_TRUE(item()->active);
    EXPECT_EQ(arms().hud_anim_name(), str_shared("arms_time_in"));
    EXPECT_EQ(arms().hud_anim_tag(), tag);
    EXPECT_TRUE(arms().anim_running());
    EXPECT_EQ(arms().anim_end_time(), end) << "loaded at the game time of the save";
    EXPECT_NE(find_camera_track(str_shared(chud_item::time_track)), nullptr) << "the time track marked again";
    EXPECT_TRUE(support::frames_until([&] { return !arms().anim_running(); }, 400)) << "and the motion ends";
    (void)arms().hud_anim_play(true, str_shared("idle"), true, -1);
}

// The demo player's survival watch, shown, plays its hands' and dial's
// sequences each on a channel of its own, which its parameters drive;
// given back, it lets the four channels go.
TEST_F(hud_items_engine, the_shown_survival_watch_plays_its_hands_and_dial_on_channels_of_their_own)
{
    player_items& items = player->items();
    player_timer_Oska& watch = items.timer_Oska();
    ASSERT_NE(watch.hud_params(), nullptr) << "the demo player's analog watch has its model";
    const bool survival = net_core::net_survival_mode();
    net_core::net_survival_mode(true);
    watch.worn = true;
    items.timer().worn = false;
    chud_item_container::create_player_hands();
    ASSERT_NE(watch.hud_item(), nullptr);
    player_timer_Oska_hud_item* shown = watch.hands();
    for (u32 i = 0; i < analog_parameters::count; ++i) {
        SCOPED_TRACE(analog_parameters::names[i]);
        const int channel = shown->hand_channel(i);
        ASSERT_NE(channel, -1);
        EXPECT_EQ(shown->channel_seq(u32(channel)), shown->find_seq(str_shared(analog_parameters::names[i])));
    }
    watch.chud_item_container::unload_dynamic();
    for (u32 i = 0; i < analog_parameters::count; ++i)
        EXPECT_EQ(shown->hand_channel(i), -1) << "given back: " << analog_parameters::names[i];

    net_core::net_survival_mode(survival);
    watch.worn = survival;
    items.timer().worn = !survival;
    EXPECT_TRUE(support::frames_until([&] { return watch.hud_item() == nullptr || survival; }, 100));
}

// The watch the hands show is the survival mode's while the network core's
// survival flag is set; a watch without a view model borrows nothing.
TEST_F(hud_items_engine, the_hands_borrow_the_survival_watch_in_survival_mode_and_the_plain_one_otherwise)
{
    player_items& items = player->items();
    const player_arms::record& record = arms().arms_record();
    player_timer::static_params digital;
    digital.hud.hud_model = record.hud.hud_model;
    digital.attach_hud_loc = str_shared("pt_watch");
    player_timer_Oska::static_params analog;
    analog.hud.hud_model = record.hud.hud_model;
    items.timer().current_params(digital);
    items.timer_Oska().current_params(analog);
    const bool survival = net_core::net_survival_mode();
    // The player wears the mode's kind (cplayer::load_survival_mode); the
    // view model a new record replaced goes back at the game's serial step.
    const auto wear = [&](bool survival_mode) {
        net_core::net_survival_mode(survival_mode);
        items.timer_Oska().worn = survival_mode;
        items.timer().worn = !survival_mode;
        player_timer_base& other = survival_mode ? static_cast<player_timer_base&>(items.timer()) : items.timer_Oska();
        return support::frames_until([&] { return other.hud_item() == nullptr; }, 100);
    };

    ASSERT_TRUE(wear(true)) << "the plain watch given back";
    chud_item_container::create_player_hands();
    EXPECT_NE(items.timer_Oska().hud_item(), nullptr) << "the survival watch";
    EXPECT_EQ(items.timer().hud_item(), nullptr);
    items.timer_Oska().chud_item_container::unload_dynamic();

    ASSERT_TRUE(wear(false)) << "the survival watch given back";
    chud_item_container::create_player_hands();
    ASSERT_NE(items.timer().hud_item(), nullptr) << "the plain watch";
    EXPECT_EQ(items.timer_Oska().hud_item(), nullptr);
    str_shared locator;
    EXPECT_TRUE(items.timer().hud_item()->need_attach(locator)) << "it hangs at the arms";
    EXPECT_EQ(locator, str_shared("pt_watch")) << "no suit locator: the record's";
    items.timer().reset_timer_loc(str_shared("suit_watch"));
    EXPECT_TRUE(items.timer().hud_item()->need_attach(locator));
    EXPECT_EQ(locator, str_shared("suit_watch")) << "a suit change moves the shown watch";
    items.timer().chud_item_container::unload_dynamic();

    (void)wear(survival);
    static const player_timer::static_params none;
    static const player_timer_Oska::static_params none_analog;
    items.timer().current_params(none);
    items.timer_Oska().current_params(none_analog);
    chud_item_container::create_player_hands();
    EXPECT_EQ(items.timer().hud_item(), nullptr) << "no view model: hidden";
    EXPECT_EQ(items.timer_Oska().hud_item(), nullptr);
    items.timer().worn = false;
    support::frames(2);
}

// The demo player's shield in the left hand, by the inventory's shield
// action (no key of the default list takes it): with the rifle in the
// hands the rifle's shield motion raises the arms' left hand, and its end
// leaves the shield held in state 4, its own view model hung at the hand's
// grip and drawn with the HUD's models; the action again plays the rifle's
// idle, whose drop tags take the shield through state 5 to 0: the view
// model leaves the hand and the hand goes down. Frames of 10 ms, so that
// the idle's tags fall in frames of their own.
TEST_F(hud_items_engine, the_shield_comes_up_in_the_left_hand_and_goes_down_again)
{
    inventory_owner* owner = player->dcast_inventory_owner();
    ASSERT_NE(owner, nullptr);
    owner->create_inventory_player();
    // The player's inventory is an inventory_player.
    auto* items = static_cast<inventory_player*>(player->player_inventory());
    shield* guard = vfx::demo_carried_shield();
    ASSERT_NE(items, nullptr);
    ASSERT_NE(guard, nullptr) << "the demo player carries the shield";
    support::fixed_frame_time steps(10);
    console()->execute("g_player_control 1");
    ASSERT_TRUE(support::frames_until(vfx::demo_shield_ready, 2000)) << "the rifle in the hands, its left hand free";
    EXPECT_TRUE(guard->deactivated_state());

    uskeleton::skeleton* control = item()->hud_model ? item()->hud_model->control() : nullptr;
    const uskeleton::skeleton_value* skeleton = control && control->model ? control->model->skeleton.get() : nullptr;
    ASSERT_NE(skeleton, nullptr);
    const u16 grip = skeleton->attp_id(str_shared(vfx::demo_arms_left_hand_locator));
    ASSERT_NE(grip, 0xFFFF);
    const vec3 raised = {vfx::demo_arms_left_hand_point[0], vfx::demo_arms_left_hand_point[1],
                         vfx::demo_arms_left_hand_point[2]};
    const auto hand_up = [&] { return distance(xyz(matrix4::from_43T(control->attp_transform(grip, 0)).c), raised) < 2e-3f; };

    // The frames here run on the fixed clock: the demo's own waits would
    // not step it.
    (void)items->action_shield_LH(1);
    ASSERT_TRUE(support::frames_until([&] { return guard->no_hud_idle() && vfx::demo_shield_drawn(*guard); }, 400))
        << "held in state 4, its view model drawn in the left hand";
    EXPECT_EQ(guard->current_state(), device::state_no_hud_idle);
    EXPECT_TRUE(hand_up()) << "the arms' left hand raised";
    const chud_item* view = guard->hud_item();
    ASSERT_NE(view, nullptr);
    EXPECT_NE(view->hud_model.get(), item()->hud_model.get()) << "a view model of its own, not the arms'";
    support::frames(10);
    EXPECT_EQ(guard->current_state(), device::state_no_hud_idle) << "and held there";

    ASSERT_TRUE(support::frames_until(vfx::demo_shield_ready, 400));
    (void)items->action_shield_LH(1);
    bool dropping = false;
    EXPECT_TRUE(support::frames_until(
        [&] {
            dropping = dropping || guard->current_state() == shield::state_drop_prepared;
            return guard->deactivated_state();
        },
        400))
        << "put down by the action again";
    EXPECT_TRUE(dropping) << "through state 5";
    // Its view model goes back at the shield's next update.
    str_shared locator;
    EXPECT_TRUE(support::frames_until([&] { return !guard->hud_item() || !guard->hud_item()->need_attach(locator); }, 20))
        << "off the hand";
    EXPECT_TRUE(support::frames_until([&] { return !hand_up(); }, 200)) << "the hand goes down";
}

// Last: the arms are given back and borrowed again.
TEST_F(hud_items_engine, a_third_person_camera_gives_the_arms_back_at_the_serial_step_and_the_frame_shows_none)
{
    ASSERT_NE(player->cameras(), nullptr);
    player->cameras()->cam_set(base_npc_cameras::look, FLT_MAX, 0);
    EXPECT_FALSE(player->hud_visible());
    ASSERT_TRUE(support::frames_until([&] { return item() == nullptr; }, 20)) << "given back";
    EXPECT_FALSE(registered());
    support::frames(2);
    EXPECT_FALSE(drawn()) << "the render copy holds no arms";
    EXPECT_EQ(changed_by_hud().lower_right, 0u) << "and the frame shows none";

    player->cameras()->cam_set(base_npc_cameras::first_eye, FLT_MAX, 0);
    EXPECT_TRUE(support::frames_until([&] { return registered(); }, 20)) << "borrowed again through the eyes";
}

} // namespace
