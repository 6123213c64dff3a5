// The hud item registry and its items without the renderer: registration
// order, the release list, the serial copy, the frame's pose with inertia,
// the container's borrowing and giving back, and the arms' record.

#include <gtest/gtest.h>

#include <cmath>

#include "models/arms_writer.h"
#include "level/camera_track_writer.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "game/hud/items/chud_item_arms.h"
#include "game/hud/items/chud_item_registry.h"
#include "network/net_core.h"
#include "core/math/urandom.h"
#include "game/cameras/ccamera_track_game.h"
#include "objects/base/object_doubles.h"
#include "formats/content_writers.h"
#include "support/log_capture.h"
#include "support/plain_game.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/icamera_track.h"

namespace {

// Counts its draws: hud_render adds `extra` entries of its own.
class counted_item final : public chud_item {
public:
    // The null model leaves the item without a skeleton or a sequence player. Later tests count on
    // that: animation calls pass such an item over and its remaining time reads 0.
    counted_item() : chud_item(gtl::intrusive_ptr<urender::model>()) {}
    void hud_render(hud_renderstate& state) override
    {
        // The result of add_extra is dropped on purpose, so the loop keeps asking after the list
        // is full. With `extra` at 20 the limit then shows in the state's counters and not in this
        // loop.
        for (u32 i = 0; i < extra; ++i)
            (void)state.add_extra(nullptr, matrix_43T{});
    }
    u32 extra = 0;
};

// Lends one item, or none while `lend` is off.
class one_item_container final : public chud_item_container {
public:
    // Hands out a plain pointer while `held` keeps the reference, so the item outlives its return
    // and a test can still look at it.
    chud_item* do_create_hud_item() override { return lend ? &item : nullptr; }

    // Must stand before `item`: members are initialised in declaration order, and the reference
    // below binds to what this pointer holds.
    gtl::intrusive_ptr<counted_item> held{new counted_item};
    // Counts the call and releases nothing, which lets a test tell one giving back from two.
    void do_destroy_hud_item() override { ++given_back; }
    const str_shared& debug_name() const override { return name; }

    counted_item& item = *held;
    bool lend = true;
    u32 given_back = 0;
    // debug_name returns a reference, so the name has to be a member that lives as long as the
    // container.
    str_shared name{"test_container"};
};

// Gives each test a fresh registry behind the global pointer and three items without models.
// Containers and items reach the registry through that global, so it must be set before one is
// shown or initialised.
class hud_items : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_hud_items = &registry;
        // The inertia settings are global and several tests change them. Without this reset a mode
        // or clamp left by one test would decide the poses of the next.
        g_hud_inertia = hud_inertia_settings();
    }
    // The registry is a member of the fixture and dies right after this, so the global must not
    // keep pointing at it.
    void TearDown() override { g_hud_items = nullptr; }

    chud_item_registry registry;
    // Owns the items the tests register by address. The references below bind to its elements, so
    // it has to be declared ahead of them.
    gtl::intrusive_ptr<counted_item> held[3] = {new counted_item, new counted_item, new counted_item};
    counted_item& a = *held[0];
    counted_item& b = *held[1];
    counted_item& c = *held[2];
};

TEST_F(hud_items, registration_keeps_one_entry_per_item_and_marks_every_change)
{
    // Adding `a` a second time moves it to the end: the list goes [a], [a, b], then [b, a]. An
    // item is thus never listed twice, but a repeated add does change the order.
    registry.add_item(&a);
    registry.add_item(&b);
    registry.add_item(&a);
    ASSERT_EQ(registry.items().size(), 2u);
    EXPECT_EQ(registry.items()[0], &b);
    EXPECT_EQ(registry.items()[1], &a);

    // The copy is taken even though the argument says the items cannot be drawn; that argument
    // governs the render states, not the list.
    registry.serial_copy(false);
    EXPECT_EQ(registry.render_copy().size(), 2u);
    // Removing an item that is not there still refreshes the copy.
    registry.remove_item(&c);
    // Removal fills the hole with the last entry. Here [b, a] becomes [b, a, c] with this add, and
    // taking out b moves c to the front, giving [c, a]. Code that relies on the order after a
    // removal would break.
    registry.add_item(&c);
    registry.remove_item(&b);
    registry.serial_copy(false);
    ASSERT_EQ(registry.render_copy().size(), 2u);
    EXPECT_EQ(registry.render_copy()[0], &c);
    EXPECT_EQ(registry.render_copy()[1], &a);
}

TEST_F(hud_items, a_destroyed_item_lives_until_the_serial_copy)
{
    // No owning pointer is kept here, so the registry's references alone keep the item alive. The
    // weak pointer watches the object without prolonging its life.
    auto* item = new counted_item;
    gtl::weak_ptr<chud_item> watch(item);
    registry.add_item(item);
    // Made the main item first, so that the test shows this pointer being cleared too and not left
    // on an item about to go.
    registry.main_item(item);
    registry.remove_item(item);
    // Puts the item on the release list in place of deleting it. The render copy may still name
    // the item until the serial step, which is why it has to survive until then.
    registry.destroy_item(item);
    EXPECT_EQ(registry.main_item(), nullptr);
    EXPECT_EQ(registry.release_count(), 1u);
    EXPECT_NE(watch.get(), nullptr);
    // Emptying the release list drops the last reference, and the weak pointer turns null at this
    // very call.
    registry.serial_copy(true);
    EXPECT_EQ(registry.release_count(), 0u);
    EXPECT_EQ(watch.get(), nullptr);
}

TEST_F(hud_items, the_serial_copy_refills_render_states_only_when_drawable)
{
    // The item has to be active as well; the argument of serial_copy is the other half of the
    // condition tested here.
    a.active = true;
    a.extra = 20;
    registry.add_item(&a);
    registry.serial_copy(false);
    EXPECT_FALSE(a.render_active);
    registry.serial_copy(true);
    EXPECT_TRUE(a.render_active);
    // Fifteen entries at most, the two lists paired.
    EXPECT_EQ(a.render_state.model_count, hud_renderstate::max_extra);
    // The entries were added with a null model, yet they count in both lists, so the index of a
    // transform still matches the index of its model.
    EXPECT_EQ(a.render_state.transform_count, hud_renderstate::max_extra);
    // A refill starts from an empty state. The count falls from the maximum to 2; were the old
    // entries kept, it would stay at the maximum.
    a.extra = 2;
    registry.serial_copy(true);
    EXPECT_EQ(a.render_state.model_count, 2u);
}

TEST_F(hud_items, the_pose_follows_inertia_by_mode)
{
    a.hud_offset.c = {0.2f, -0.2f, 0.3f, 1};
    registry.add_item(&a);
    hud_camera camera;
    // A step of 0.03 seconds. The camera copied from this one keeps it, so the frame steps below
    // advance the inertia by equal amounts.
    camera.dt = 0.03f;
    registry.frame_step(camera);

    // Turn the camera to the right: mode 2 keeps the item on the camera.
    hud_camera turned = camera;
    // Both vectors have length 1 and are perpendicular: 0.36 + 0.64 = 1, and 0.6 * 0.8 - 0.8 * 0.6
    // = 0. A skewed pair would distort the pose and hide what the inertia does.
    turned.direction = {0.6f, 0, 0.8f};
    turned.right = {0.8f, 0, -0.6f};
    // The mode is read from the global settings during frame_step, so a change counts from the
    // next step on.
    g_hud_inertia.inertion = 2;
    registry.frame_step(turned);
    EXPECT_FLOAT_EQ(a.hud_pose.c.x, 0.2f);
    EXPECT_FLOAT_EQ(a.hud_pose.c.z, 0.3f);

    // Mode 1 lags behind the turn, then returns as the direction catches up.
    registry.frame_step(camera);
    // The step just before brought the camera back to its old heading under mode 2. The turn that
    // follows therefore opens a full gap for mode 1 to lag behind.
    g_hud_inertia.inertion = 1;
    registry.frame_step(turned);
    // The turn is level, so the lag can show in x, in z or in both; adding the two distances
    // catches it whichever way it falls.
    const float lag = std::fabs(a.hud_pose.c.x - 0.2f) + std::fabs(a.hud_pose.c.z - 0.3f);
    EXPECT_GT(lag, 1e-4f);
    // 200 steps of 0.03 seconds make 6 seconds with the camera held still, time enough for the lag
    // to close.
    for (int i = 0; i < 200; ++i)
        registry.frame_step(turned);
    // The item approaches its place step by step, so a small remainder is allowed here, where mode
    // 2 above had to match as exactly as floats do.
    EXPECT_NEAR(a.hud_pose.c.x, 0.2f, 1e-3f);
    EXPECT_NEAR(a.hud_pose.c.z, 0.3f, 1e-3f);

    // Mode 0 tracks the direction without moving the item.
    g_hud_inertia.inertion = 0;
    // This is a turn back from the heading held before, the same change that made mode 1 lag, yet
    // the item has its place again within the single step.
    registry.frame_step(camera);
    EXPECT_FLOAT_EQ(a.hud_pose.c.x, 0.2f);
}

// The camera manager's hud transform (its tracks' sway) moves every item
// that hangs on none: the pose is that transform over the item's own.
TEST_F(hud_items, the_camera_managers_hud_transform_moves_the_items)
{
    a.hud_offset.c = {0.2f, -0.2f, 0.3f, 1};
    registry.add_item(&a);
    hud_camera camera;
    // Mode 2 adds no lag, so any change of the pose below comes from the hud transform alone.
    g_hud_inertia.inertion = 2;
    registry.frame_step(camera);
    EXPECT_FLOAT_EQ(a.hud_pose.c.x, 0.2f);
    // With no turn in either matrix the places simply add: 0.2 + 0.05 = 0.25, -0.2 + 0.1 = -0.1
    // and 0.3 + 0 = 0.3.
    camera.hud_transform.c = {0.05f, 0.1f, 0, 1};
    registry.frame_step(camera);
    EXPECT_FLOAT_EQ(a.hud_pose.c.x, 0.25f);
    EXPECT_FLOAT_EQ(a.hud_pose.c.y, -0.1f);
    EXPECT_FLOAT_EQ(a.hud_pose.c.z, 0.3f);
    // It comes first, in the model's own space: a turn turns the item's
    // rows about its own origin and leaves its place.
    camera.hud_transform = m4f_identity;
    // Rows i and k now describe a quarter turn about the vertical axis, and the identity above has
    // removed the earlier shift.
    camera.hud_transform.i = {0, 0, -1, 0};
    camera.hud_transform.k = {1, 0, 0, 0};
    registry.frame_step(camera);
    EXPECT_NEAR(a.hud_pose.i.z, -1.0f, 1e-6f);
    EXPECT_NEAR(a.hud_pose.k.x, 1.0f, 1e-6f);
    // The place shows the order of the product. Applied the other way round, the turn would carry
    // the offset (0.2, -0.2, 0.3) to (0.3, -0.2, -0.2).
    EXPECT_NEAR(a.hud_pose.c.x, 0.2f, 1e-6f);
    EXPECT_NEAR(a.hud_pose.c.z, 0.3f, 1e-6f);
}

TEST_F(hud_items, the_turn_lag_follows_the_yaw_within_its_clamp)
{
    registry.add_item(&a);
    hud_camera camera;
    camera.dt = 0.03f;
    registry.frame_step(camera);
    // A turn toward the camera's old right makes the previous direction
    // lie to the left of the new right axis: a negative yaw.
    hud_camera turned = camera;
    // Nearly a unit vector, 0.01 + 0.990025. For a previous direction of (0, 0, 1) the product
    // with the new right axis is -0.1, which is where the negative sign of the yaw comes from.
    turned.direction = {0.1f, 0, 0.995f};
    turned.right = {0.995f, 0, -0.1f};
    // The second case uses a speed of 100 so that the raw value far exceeds its clamp of 0.05. The
    // third uses a power of 2, which would lose the sign if it were applied to the yaw directly.
    struct turn_case {
        const char* name;
        float pow, speed, clamp;
    } cases[] = {{"linear", 1, 0.4f, 1}, {"clamped", 1, 100, 0.05f}, {"squared", 2, 0.4f, 1}};
    for (const turn_case& t : cases) {
        SCOPED_TRACE(t.name);
        g_hud_inertia.turn_pow = t.pow;
        g_hud_inertia.turn_speed = t.speed;
        g_hud_inertia.turn_clamp = t.clamp;
        // Goes back to the old heading first, so that each case measures the same turn. Two steps
        // with the turned camera in a row would have no change of direction to measure.
        registry.frame_step(camera);
        registry.frame_step(turned);
        // Holds for the squared case too, so the sign must be carried past the power. The lower
        // bound is the case's own clamp, for example -0.05 in the second one.
        EXPECT_LT(registry.inertia().turn, 0);
        EXPECT_GE(registry.inertia().turn, -t.clamp);
    }
    // Without turn lag the value keeps its last one.
    const float kept = registry.inertia().turn;
    // The step that follows turns the camera back, a change that would move the value were the lag
    // still computed. An unchanged value therefore means the step was skipped, not that it came to
    // the same result.
    g_hud_inertia.inertion_anim = 0;
    registry.frame_step(camera);
    EXPECT_FLOAT_EQ(registry.inertia().turn, kept);
}

TEST_F(hud_items, an_inertia_direction_that_drifts_far_snaps_back)
{
    registry.add_item(&a);
    chud_item_registry::inertia_state drifted;
    // A direction has a length of about 1, so 30 along x is a state far outside what following a
    // camera leaves behind. It is written straight into the registry because no short run of steps
    // would get there.
    drifted.inertia_dir = {30, 0, 1};
    registry.inertia(drifted);
    hud_camera camera;
    camera.dt = 0.03f;
    registry.frame_step(camera);
    EXPECT_FLOAT_EQ(registry.inertia().inertia_dir.z, 1.0f);
}

TEST_F(hud_items, a_pose_without_rows_keeps_the_last_world_transform)
{
    _matrix pose = m4f_identity;
    pose.c = {0, 0, 1, 1};
    // A proper pose goes first, giving the item a world transform that is worth keeping and can be
    // compared afterwards.
    a.update_hud(pose, 0);
    const _matrix before = a.transform;
    // Value initialisation leaves the rows zero; the place is then set to 5 so that taking over
    // this pose by mistake would show in the result.
    _matrix empty{};
    empty.c = {5, 5, 5, 1};
    a.update_hud(empty, 0);
    EXPECT_FLOAT_EQ(a.transform.k.z, before.k.z);
    EXPECT_FLOAT_EQ(a.transform.c.z, before.c.z);
    // A zero row has no length to divide by, and normalising it would give NaN. Once in the
    // transform, NaN would spread to whatever is computed from it.
    EXPECT_FALSE(std::isnan(a.transform.i.x));
}

TEST_F(hud_items, attached_items_take_no_camera_pose_and_unknown_locators_fail)
{
    registry.add_item(&a);
    // Asking to be attached is enough to take the item out of the camera's posing, even though no
    // item here offers the locator and the attachment cannot succeed.
    b.request_attach(str_shared("pt_watch"));
    registry.add_item(&b);
    // Sevens lie far from any place the default camera and offset would give, so a pose written by
    // the frame step could not pass unnoticed.
    b.hud_pose.c = {7, 7, 7, 1};
    hud_camera camera;
    registry.frame_step(camera);
    // No model knows the locator: the attached item keeps its pose.
    EXPECT_FLOAT_EQ(b.hud_pose.c.x, 7);
    _matrix out = m4f_identity;
    // The lookup reports failure through its result, so a caller has to test that before using the
    // matrix. The attach below fails the same way, for an empty object as well.
    EXPECT_FALSE(registry.calc_attach_matrix(out, str_shared("pt_watch"), m43f_identity));
    EXPECT_FALSE(registry.attach(gtl::weak_ptr<uobject>(), str_shared("pt_watch"), m43f_identity));
}

TEST_F(hud_items, a_shown_item_is_registered_and_given_back_through_the_serial_step)
{
    support::plain_game game;
    // destroy_hud_item queues its work on the game's serial callbacks, so a game has to be in
    // place before the container is used.
    g_game = &game;
    {
        // Lives in a block of its own, so that it can be destroyed while its second request still
        // waits in the game's queue.
        one_item_container container;
        // Lent only: not shown, not registered.
        ASSERT_EQ(container.create_hud_item(0), &container.item);
        EXPECT_TRUE(registry.items().empty());
        // The same item comes back on the second call, now shown: the argument 1 activates and
        // registers it, where 0 merely borrowed it.
        ASSERT_EQ(container.create_hud_item(1), &container.item);
        EXPECT_TRUE(container.item.active);
        ASSERT_EQ(registry.items().size(), 1u);

        // Queues the giving back and changes nothing yet. The item stays registered until the
        // serial callbacks run, when the drawing side is not reading it.
        container.destroy_hud_item();
        EXPECT_EQ(registry.items().size(), 1u);
        game.serial_callbacks.process();
        EXPECT_TRUE(registry.items().empty());
        EXPECT_FALSE(container.item.active);
        EXPECT_EQ(container.given_back, 1u);
        EXPECT_EQ(container.hud_item(), nullptr);
        // The registry keeps the item on its release list after the container has let it go, so
        // the container's reference is not the last one.
        EXPECT_EQ(registry.release_count(), 1u);
        registry.serial_copy(false);

        // Shown again, then queued and destroyed: the queue forgets it.
        (void)container.create_hud_item(1);
        // Queues a second giving back, after which the block ends and the container is gone. Its
        // destructor has to withdraw the entry, or the process call below would reach a destroyed
        // object.
        container.destroy_hud_item();
    }
    game.serial_callbacks.process();
    EXPECT_TRUE(registry.items().empty());
    g_game = nullptr;
}

TEST_F(hud_items, a_container_with_nothing_to_lend_stays_without_an_item)
{
    one_item_container container;
    container.lend = false;
    EXPECT_EQ(container.create_hud_item(1), nullptr);
    EXPECT_TRUE(registry.items().empty());
    // A refusal is not remembered. The next request asks the container again and succeeds.
    container.lend = true;
    EXPECT_EQ(container.create_hud_item(1), &container.item);
    // Takes the item back at once, without the serial queue; this test sets up no game that could
    // run one.
    container.unload_dynamic();
    EXPECT_TRUE(registry.items().empty());
}

// Serves as the engine's factory and ignores both keys, so whatever class is asked for, a game
// camera track comes back. Its partner below must undo exactly this pair of new and _construct.
iconstructable* made_track(const u32*, const u32*)
{
    return (new ccamera_track_game)->_construct();
}

// _destruct has to run on the living object, before the memory is freed.
void destroy_track(iconstructable* object)
{
    object->_destruct();
    delete object;
}

// A game whose camera manager knows the tracks "t_a", "t_b", "v_0" and
// "weapons\x_time_in".
class hud_item_tracks : public hud_items {
protected:
    void SetUp() override
    {
        hud_items::SetUp();
        // The engine's factory hooks are global, so the old ones are kept for TearDown to put
        // back.
        previous_create = std::exchange(engine.factory_create, &made_track);
        previous_destroy = std::exchange(engine.factory_destroy, &destroy_track);
        // Tracks cached by another test would still be found by name, so the cache is emptied
        // before the four known ones are loaded.
        camera_manager::clear_cache();
        std::vector<vfx::camera_track_record> records;
        for (const char* name : {"t_a", "t_b", "v_0", "weapons\\x_time_in"}) {
            vfx::camera_track_record record;
            record.name = name;
            record.time_end = 45;
            record.envelopes.resize(38);
            records.push_back(record);
        }
        const vfx::bytes tracks = vfx::anims_file(records, 0, 1);
        camera_manager::load_tracks(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(tracks.data(), s32(tracks.size()))), "test");
        g_game = &game;
    }
    // Order matters: the tracks made by made_track are stopped and the cache emptied while
    // destroy_track is still installed. The old hooks return after that, and the base fixture is
    // taken down last.
    void TearDown() override
    {
        game.cameras->stop_tracks();
        camera_manager::clear_cache();
        g_game = nullptr;
        engine.factory_create = previous_create;
        engine.factory_destroy = previous_destroy;
        hud_items::TearDown();
    }
    // Asks the camera manager directly and names no item, which makes it an independent check on
    // the functions that take one.
    bool playing(const char* name) { return game.cameras->find_track(str_shared(name)) != nullptr; }

    support::plain_game game;
    decltype(engine.factory_create) previous_create = nullptr;
    decltype(engine.factory_destroy) previous_destroy = nullptr;
};

TEST_F(hud_item_tracks, groups_replace_and_clear_their_tracks)
{
    ASSERT_NE(play_camera_track(a, str_shared("t_a"), true, 0x01, 0, -1, -1), nullptr);
    EXPECT_TRUE(playing("t_a"));
    // Unlike the check above it, this one is asked on behalf of an item, so it covers the link
    // between the item and its track as well as the track itself.
    EXPECT_TRUE(playing_camera_track(a, str_shared("t_a")));
    // Group 0x04 clears groups 0x01, 0x02, 0x08 and 0x10.
    ASSERT_NE(play_camera_track(a, str_shared("t_b"), true, 0x04, 0, -1, -1), nullptr);
    EXPECT_FALSE(playing("t_a"));
    EXPECT_TRUE(playing("t_b"));
    // The unsigned suffix picks the lookup by group, the string the lookup by name; both must lead
    // to the same track.
    EXPECT_EQ(find_camera_track(0x04u), find_camera_track(str_shared("t_b")));

    stop_camera_tracks(a, 0x04);
    EXPECT_FALSE(playing("t_b"));
    EXPECT_FALSE(playing_camera_track(a, str_shared("t_b")));
    // An unknown name and an empty one both give null and start nothing, so callers have to test
    // the result before using the track.
    EXPECT_EQ(play_camera_track(a, str_shared("unknown"), true, 0, 0, -1, -1), nullptr);
    EXPECT_EQ(play_camera_track(a, str_shared(), true, 0, 0, -1, -1), nullptr);
}

TEST_F(hud_item_tracks, numbered_variants_draw_from_the_game_generator)
{
    // Taken before the first call, so that the number of draws can be checked and not just the
    // outcome.
    const u32 seed = urandom::game.seed;
    EXPECT_EQ(play_camera_tracks(a, str_shared("v"), 0, true, 0, 0, -1), nullptr);
    EXPECT_EQ(urandom::game.seed, seed) << "a count of 0 draws nothing";
    ASSERT_NE(play_camera_tracks(a, str_shared("v"), 1, true, 0, 0, -1), nullptr);
    EXPECT_TRUE(playing("v_0"));
    // With a count of 1 the choice is already fixed at "v_0", yet the generator moves one step.
    // Skipping the draw as needless would shift the later numbers of the game's sequence.
    EXPECT_EQ(urandom::game.seed, urandom::simple::step(seed));
}

TEST(hud_item_speed, survival_speed_of_zero_counts_as_one)
{
    counted_item item;
    item.anim_speed = 0;
    EXPECT_FLOAT_EQ(item.force_anim_speed(), 1);
    // A global switch. It makes the item's own speed count, with 0 read as 1 so that an unset
    // speed does not freeze the animation.
    net_core::net_survival_mode(true);
    EXPECT_FLOAT_EQ(item.force_anim_speed(), 1);
    item.anim_speed = 2;
    EXPECT_FLOAT_EQ(item.force_anim_speed(), 2);
    // Outside survival mode the item's speed of 2 is ignored. The switch must also be off again
    // for the tests that follow.
    net_core::net_survival_mode(false);
    EXPECT_FLOAT_EQ(item.force_anim_speed(), 1);
}

// The arms are an always-carried item: they take no input and switch
// states as the carried items' state machine asks.
TEST(player_arms_item, takes_no_input_and_switches_as_an_operable_item)
{
    player_arms arms;
    // Used through the base class, the way the carried items' code sees it, so the virtual calls
    // are what is tested.
    player_item& item = arms;
    EXPECT_FALSE(item.action(1, 1, 0));
    EXPECT_EQ(item.current_state(), operable_item::no_state);
    // The state changes within the call, with no transition in between, and so the item is not
    // busy right after it.
    item.do_state_switch(3, 0);
    EXPECT_EQ(item.current_state(), 3);
    EXPECT_FALSE(item.busy());
    EXPECT_STREQ(arms.section_name(), "arms");
}

TEST(player_arms_record, reads_the_written_record_and_refuses_a_cut_one)
{
    const vfx::bytes full = vfx::arms_record_bytes({});
    const vfx::arms_pose pose = vfx::demo_arms_pose();
    // Succeeds when the archive opens and the record loads. A cut may fail at either step, the
    // empty input for instance before there is anything to load.
    auto read = [](const vfx::bytes& data, player_arms::record& out) {
        auto reader = gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size())));
        u_archive_ptr archive = create_u_archive_stream(reader);
        return archive && out.load(*archive);
    };
    player_arms::record record;
    ASSERT_TRUE(read(full, record));
    EXPECT_EQ(record.idle, str_shared("idle"));
    // Row 3 of the written pose is the place and row 2 the k axis, so these two checks cover both
    // a shift and a turn.
    EXPECT_FLOAT_EQ(record.item.hud.c.x, pose.rows[3][0]);
    EXPECT_FLOAT_EQ(record.item.hud.k.z, pose.rows[2][2]);

    // The last cut lacks a single byte. Since the record must then be untouched, load may hand
    // over its values only after the whole of it has been read.
    for (size_t cut : {size_t(0), size_t(3), full.size() / 2, full.size() - 1}) {
        player_arms::record kept;
        kept.idle = str_shared("kept");
        const vfx::bytes part(full.begin(), full.begin() + std::ptrdiff_t(cut));
        EXPECT_FALSE(read(part, kept)) << cut;
        EXPECT_EQ(kept.idle, str_shared("kept")) << cut;
    }
}

} // namespace

// ---- sequences, gestures, parameters and saved state ----------------------------------------------

namespace {

using object_test::test_model;
using object_test::test_skeleton;

// A hud model whose sequence player has "idle", "x_time_in" (its track is
// "weapons\x_time_in"), "y_time_out" (no track) and "loop", the parameters
// "speed" and "turn", and the part "default" second of two.
gtl::intrusive_ptr<test_model> sequenced_model(const char* name = "view")
{
    auto control = std::make_unique<test_skeleton>(std::initializer_list<const char*>{"root"},
                                                   std::initializer_list<const char*>{"pt_watch"});
    uskeleton::skeleton_value& data = *control->model->skeleton;
    // The order sets the indexes used below: "speed" is parameter 0 and "turn" parameter 1.
    for (const char* param : {"speed", "turn"})
        EXPECT_TRUE(data.params.push_back({str_shared(param)}));
    // "default" comes second so that finding it gives 1. At index 0 a failed search that falls
    // back to 0 would look the same.
    for (const char* part : {"upper", "default"})
        EXPECT_TRUE(data.partitions.push_back({str_shared(part), {}}));
    control->animated = true;
    object_test::test_sequence& sequences = control->player.sequence;
    for (const char* seq : {"idle", "x_time_in", "y_time_out"})
        sequences.add_sequence(seq, false);
    sequences.add_sequence("loop", true);
    return new test_model(name, std::move(control));
}

class sequenced_item final : public chud_item {
public:
    // The model goes to the base class and is also kept under its own type, since the base does
    // not offer the test player that sequences() reaches.
    explicit sequenced_item(const gtl::intrusive_ptr<test_model>& model) : chud_item(model), model(model) {}
    object_test::test_sequence& sequences() { return model->bones()->player.sequence; }

    gtl::intrusive_ptr<test_model> model;
};

// Lends its item and records the sequence starts it hears.
class hearing_container final : public chud_item_container {
public:
    // Keeps a plain reference, so the lent item must outlive the container.
    explicit hearing_container(chud_item& lent) : lent(lent) {}
    chud_item* do_create_hud_item() override { return &lent; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return name; }
    void on_seq_start(u32 seq) override { starts.push_back(seq); }

    chud_item& lent;
    std::vector<u32> starts;
    str_shared name{"hearing"};
};

class hud_item_sequences : public hud_item_tracks {
protected:
    void SetUp() override
    {
        // The base comes first: it sets the registry and the game that init needs. Initialising is
        // also what makes the items known to the registry, as the tests below do not call add_item
        // for them.
        hud_item_tracks::SetUp();
        for (auto& item : items)
            item->init();
    }
    void TearDown() override
    {
        // The items let go of their players while the registry and the game still exist; the base
        // fixture then removes both.
        for (auto& item : items)
            item->deinit();
        hud_item_tracks::TearDown();
    }
    // Looked up in the first item's model but used for both items. That works because
    // sequenced_model adds the same sequences in the same order to each.
    u32 seq(const char* name) { return items[0]->sequences().find_seq(str_shared(name)); }

    gtl::intrusive_ptr<sequenced_item> items[2] = {new sequenced_item(sequenced_model("arms")),
                                                  new sequenced_item(sequenced_model("weapon"))};
    sequenced_item& arms = *items[0];
    sequenced_item& weapon = *items[1];
};

TEST_F(hud_item_sequences, only_time_sequences_play_a_marked_camera_track)
{
    ASSERT_NE(arms.player(), nullptr) << "init binds the sequence player";
    hearing_container container(arms);
    // Set by hand here, where borrowing an item would do it, so that the starts are heard without
    // showing the item.
    arms.sequence_owner = &container;
    registry.anim_play(&arms, str_shared("idle"), 1, true, nullptr, true);
    EXPECT_EQ(arms.current_sequence(), seq("idle"));
    EXPECT_EQ(find_camera_track(str_shared(chud_item::time_track)), nullptr) << "no \"_time_\" in the name";

    registry.anim_play(&arms, str_shared("x_time_in"), 1, true, nullptr, true);
    // Found under the shared mark and not under the track's own name. One fixed mark is what lets
    // the next sequence stop a track whose name it does not know.
    icamera_track* marked = find_camera_track(str_shared(chud_item::time_track));
    ASSERT_NE(marked, nullptr) << "\"weapons\\x_time_in\" plays, marked";
    EXPECT_EQ(container.starts, (std::vector<u32>{seq("idle"), seq("x_time_in")})) << "the container hears each start";

    registry.anim_play(&arms, str_shared("y_time_out"), 1, true, nullptr, true);
    EXPECT_EQ(find_camera_track(str_shared(chud_item::time_track)), nullptr)
        << "a \"_time_\" sequence without a track stops the last and marks nothing";

    registry.anim_play(&arms, str_shared("x_time_in"), 1, true, nullptr, true);
    ASSERT_NE(find_camera_track(str_shared(chud_item::time_track)), nullptr);
    arms.on_deactivate();
    EXPECT_EQ(find_camera_track(str_shared(chud_item::time_track)), nullptr) << "putting the holder away stops it";
    // The container is local and goes away at the end of the test, while the item lives on in the
    // fixture.
    arms.sequence_owner = nullptr;
}

TEST_F(hud_item_sequences, anim_play_reaches_the_active_items_that_take_it_and_sets_the_main_item)
{
    counted_item bare;  // no skeleton: passed over
    bare.init();
    weapon.active = true;
    bare.active = true;
    // The last argument, false, lets other active items join in. The item named plays even though
    // it is not active itself.
    registry.anim_play(&arms, str_shared("idle"), 1, true, nullptr, false);
    EXPECT_EQ(arms.current_sequence(), seq("idle"));
    EXPECT_EQ(weapon.current_sequence(), seq("idle")) << "an active item takes it too";
    EXPECT_EQ(registry.main_item(), &arms);

    registry.anim_play(&weapon, str_shared("loop"), 1, true, nullptr, true);
    EXPECT_EQ(weapon.current_sequence(), seq("loop"));
    EXPECT_EQ(arms.current_sequence(), seq("idle")) << "exclusive: the item alone";
    EXPECT_EQ(registry.main_item(), &weapon);

    weapon.active = false;
    registry.anim_play(&arms, str_shared("x_time_in"), 1, true, nullptr, false);
    EXPECT_EQ(weapon.current_sequence(), seq("loop")) << "an inactive item is left alone";

    weapon.active = true;
    // From here on the weapon hangs on another item. It refuses motions meant for others but still
    // takes one addressed to it by name.
    weapon.request_attach(str_shared("pt_watch"));
    EXPECT_FALSE(weapon.valid_for_anim(str_shared("idle")));
    registry.anim_play(&arms, str_shared("idle"), 1, true, nullptr, false);
    EXPECT_EQ(weapon.current_sequence(), seq("loop")) << "an attached item takes nothing from another";
    registry.anim_play(&weapon, str_shared("idle"), 1, true, nullptr, false);
    EXPECT_EQ(weapon.current_sequence(), seq("idle")) << "but plays its own";
    EXPECT_EQ(registry.main_item(), &arms) << "and never becomes the main item";

    // Has a full model but was not initialised, so the registry does not know it and the call must
    // leave both it and the main item alone.
    sequenced_item stranger(sequenced_model());
    registry.anim_play(&stranger, str_shared("idle"), 1, true, nullptr, false);
    registry.anim_play(&weapon, str_shared(), 1, true, nullptr, false);
    EXPECT_EQ(stranger.current_sequence(), animated::no_sequence) << "an unregistered item plays nothing";
    EXPECT_EQ(registry.main_item(), &arms) << "nor does an empty name change the main item";
    // init made this local item known to the registry, so it has to be undone before the item
    // leaves scope.
    bare.deinit();
}

TEST_F(hud_item_sequences, gestures_open_marked_channels_and_parameters_reach_the_models_that_have_them)
{
    weapon.active = true;
    registry.anim_add_gesture(&arms, str_shared("loop"), 0, 7, 0.5f, true);
    ASSERT_EQ(arms.channels().size(), 1u);
    EXPECT_EQ(arms.channels()[0].mark, 7u);
    ASSERT_NE(arms.channel_blend(0), nullptr);
    EXPECT_FLOAT_EQ(arms.channel_blend(0)->weight, 0.5f) << "the blend's weight times the gesture's";
    EXPECT_EQ(weapon.channels().size(), 1u) << "an active item takes the gesture too";
    // A sequence the model does not have opens no channel, so the count stays at 1 from the
    // gesture before.
    registry.anim_add_gesture(&arms, str_shared("missing"), 0, 8, 1, true);
    EXPECT_EQ(arms.channels().size(), 1u);

    registry.anim_remove_gestures(7, 1000);
    EXPECT_EQ(arms.channel_blend(0), nullptr) << "removed by its mark";

    // Parameters are sent to the models by name and land at that model's index, here 1. A name no
    // model has is dropped without lengthening the list.
    registry.anim_param(str_shared("turn"), 0.75f);
    registry.anim_param(str_shared("unknown"), 2);
    ASSERT_EQ(arms.param_values.size(), 2u);
    EXPECT_FLOAT_EQ(arms.param_values[1].fp32(), 0.75f);
    EXPECT_FLOAT_EQ(weapon.param_values[1].fp32(), 0.75f);
    EXPECT_FLOAT_EQ(arms.param_values[0].fp32(), 0.0f);
}

// The HUD's turn channels reach every shown item that does not hang on
// another (the arms turn with the weapon): a channel on the turn's
// sequence, replaced by the next name and closed at once; a name no model
// has opens none.
TEST_F(hud_item_sequences, turn_channels_open_on_every_item_that_hangs_on_none)
{
    registry.add_hturn_channels(str_shared("loop"));
    for (sequenced_item* item : {&arms, &weapon}) {
        ASSERT_NE(item->turn_channel, -1);
        // turn_channel is an index into the item's channels, with -1 for none, hence the check
        // before it is cast to unsigned.
        EXPECT_EQ(item->channel_seq(u32(item->turn_channel)), int(seq("loop")));
        EXPECT_EQ(item->channels()[u32(item->turn_channel)].mark, 0xFFFFFFFFu);
        EXPECT_EQ(item->hturn, str_shared("loop"));
    }
    registry.add_hturn_channels(str_shared("idle"));
    EXPECT_EQ(arms.channel_seq(u32(arms.turn_channel)), int(seq("idle"))) << "the next name replaces the turn";
    EXPECT_EQ(arms.find_channel(seq("loop")), -1);

    registry.remove_hturn_channels();
    EXPECT_EQ(arms.turn_channel, -1);
    EXPECT_EQ(arms.find_channel(seq("idle")), -1) << "closed at once";

    weapon.request_attach(str_shared("pt_watch"));
    registry.add_hturn_channels(str_shared("loop"));
    EXPECT_NE(arms.turn_channel, -1);
    EXPECT_EQ(weapon.turn_channel, -1) << "an attached item takes no turn";
    // A name without a sequence still closes the turn in progress and empties the remembered name,
    // so nothing of "loop" is left.
    registry.add_hturn_channels(str_shared("missing"));
    EXPECT_EQ(arms.turn_channel, -1);
    EXPECT_EQ(arms.hturn, str_shared());
}

TEST_F(hud_item_sequences, the_remaining_time_is_truncated_to_milliseconds)
{
    // 0.0015 seconds are 1.5 milliseconds, and the fraction is cut, not rounded, giving 1. The
    // 0.25 below is exact in binary, so 250 comes out without loss.
    arms.sequences().remain = 0.0015f;
    EXPECT_EQ(arms.cur_seq_remain(), 1u);
    arms.sequences().remain = 0.25f;
    EXPECT_EQ(arms.cur_seq_remain(), 250u);
    counted_item unbound;
    EXPECT_EQ(unbound.cur_seq_remain(), 0u);
}

TEST_F(hud_item_sequences, a_borrowed_item_takes_the_containers_values_and_current_motion)
{
    hearing_container container(arms);
    container.hud_anim_set(str_shared("loop"), 3);
    // The fixture has already initialised the item. Undoing that shows that borrowing does it
    // again by itself.
    arms.deinit();
    ASSERT_EQ(container.create_hud_item(1), &arms);
    EXPECT_EQ(arms.listener, &container);
    EXPECT_EQ(arms.sequence_owner, &container);
    EXPECT_TRUE(arms.active);
    EXPECT_EQ(arms.current_sequence(), seq("loop")) << "the current motion starts on the item";
    container.unload_dynamic();
    EXPECT_EQ(arms.listener, nullptr);
    EXPECT_EQ(arms.sequence_owner, nullptr);
    EXPECT_FALSE(arms.active);
    EXPECT_EQ(arms.player(), nullptr) << "given back, the item lets its player go";
    // Restores the state the fixture expects, so that its deinit finds an initialised item.
    arms.init();
}

vfx::bytes item_state(chud_item& item)
{
    return vfx::archive_bytes(0, [&](u_archive& out) { item.save_active(out); });
}

// The saved item state with "_param_values" replaced by `count` values.
vfx::bytes state_with_count(chud_item& item, u32 count, u32 written)
{
    // Writes the keys in the order the item reads them, with the claimed count kept apart from the
    // number of values that follow. That is how a record can promise 70000 and hold 3.
    return vfx::archive_bytes(0, [&](u_archive& out) {
        item.animated_channeled::save_active(out);
        out.w_pose(0, "_transform", "pose", item.hud_pose);
        out.w_pose(0, "_world_transform", "pose", item.transform);
        out.w_u8(0, "flags0", "bool8", 3);
        out.w_u32(0, "_param_values", "u32", count);
        // The values run 1, 2, 3 and so on, so the first parameter reads 1 after a good load.
        for (u32 i = 0; i < written; ++i)
            uskeleton::variant::number(float(i + 1)).save(out);
    });
}

bool load_item(chud_item& item, const vfx::bytes& bytes)
{
    auto reader = gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size())));
    u_archive_ptr archive = create_u_archive_stream(reader);
    if (!archive)
        return false;
    // load_active returns nothing; whether it worked is read from the archive's failure mark
    // afterwards.
    item.load_active(*archive, 1);
    return !archive->failed();
}

TEST_F(hud_item_sequences, the_saved_state_comes_back_and_parameter_counts_are_bounded)
{
    arms.hud_pose.c = {0.1f, 0.2f, 0.3f, 1};
    arms.transform.c = {4, 5, 6, 1};
    arms.inertia = false;
    arms.active = true;
    arms.param_values[1] = uskeleton::variant::number(0.5f);
    const vfx::bytes saved = item_state(arms);
    sequenced_item loaded(sequenced_model());
    loaded.init();
    ASSERT_TRUE(load_item(loaded, saved));
    EXPECT_FLOAT_EQ(loaded.hud_pose.c.z, 0.3f);
    EXPECT_FLOAT_EQ(loaded.transform.c.y, 5);
    EXPECT_FALSE(loaded.inertia);
    EXPECT_TRUE(loaded.active);
    EXPECT_FLOAT_EQ(loaded.param_values[1].fp32(), 0.5f);

    // A count of 0 leaves the old values, 9 is read in full though the model keeps 2, and 70000 is
    // refused.
    struct count_case {
        u32 count, written;
        bool loads;
    } cases[] = {{0, 0, true}, {9, 9, true}, {70000, 3, false}};
    for (const count_case& c : cases) {
        SCOPED_TRACE(c.count);
        support::log_capture log;
        // A marker no record holds. Afterwards -1 means untouched, 1 means loaded and 0 means
        // reset by the refused count.
        loaded.param_values[0] = uskeleton::variant::number(-1);
        EXPECT_EQ(load_item(loaded, state_with_count(arms, c.count, c.written)), c.loads);
        ASSERT_EQ(loaded.param_values.size(), 2u) << "at most the model's count is kept";
        const float first = c.count == 0 ? -1.0f : c.loads ? 1.0f : 0.0f;
        EXPECT_FLOAT_EQ(loaded.param_values[0].fp32(), first);
        EXPECT_EQ(log.has("! hud item"), !c.loads);
    }
    loaded.deinit();
}

TEST(hud_item_record, reads_its_five_keys_and_finds_the_default_part)
{
    chud_item::static_params written;
    written.hud.c = {0.25f, -0.5f, 1, 1};
    written.allow_inertion = true;
    written.tend_to_speed = 2;
    written.fov_coef_tend = 3;
    written.hud_anim_speed = 1.5f;
    const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { written.save(out); });
    auto reader = gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size())));
    u_archive_ptr archive = create_u_archive_stream(reader);
    ASSERT_NE(archive, nullptr);
    chud_item::static_params read;
    // The model is needed because the default part is not stored in the record: it is found by
    // name among the model's parts.
    read.load(*archive, sequenced_model());
    EXPECT_FALSE(archive->failed());
    EXPECT_FLOAT_EQ(read.hud.c.y, -0.5f);
    EXPECT_TRUE(read.allow_inertion);
    EXPECT_FLOAT_EQ(read.tend_to_speed, 2);
    EXPECT_FLOAT_EQ(read.fov_coef_tend, 3);
    EXPECT_FLOAT_EQ(read.hud_anim_speed, 1.5f);
    EXPECT_EQ(read.default_part, 1u);

    sequenced_item item(sequenced_model());
    // The item points at the record and does not own it, so the record has to stay alive until the
    // item is done with it.
    item.item_params = &read;
    item.on_load_static_data();
    EXPECT_FLOAT_EQ(item.anim_speed, 1.5f) << "the survival speed is the record's";
    item.init();
    EXPECT_FLOAT_EQ(item.hud_offset.c.x, 0.25f) << "init takes the record's pose";
    item.deinit();
    EXPECT_STREQ(chud_item::camera_track_name(str_shared("a_time_b")).c_str(), "weapons\\a_time_b");
}

} // namespace
