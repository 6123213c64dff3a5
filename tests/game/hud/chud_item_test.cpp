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
#include "support/plain_game.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/icamera_track.h"

namespace {

// Counts its draws: hud_render adds `extra` entries of its own.
class counted_item final : public chud_item {
public:
    counted_item() : chud_item(gtl::intrusive_ptr<urender::model>()) {}
    void hud_render(hud_renderstate& state) override
    {
        for (u32 i = 0; i < extra; ++i)
            (void)state.add_extra(nullptr, matrix_43T{});
    }
    u32 extra = 0;
};

// Lends one item, or none while `lend` is off.
class one_item_container final : public chud_item_container {
public:
    chud_item* do_create_hud_item() override { return lend ? &item : nullptr; }

    gtl::intrusive_ptr<counted_item> held{new counted_item};
    void do_destroy_hud_item() override { ++given_back; }
    const str_shared& debug_name() const override { return name; }

    counted_item& item = *held;
    bool lend = true;
    u32 given_back = 0;
    str_shared name{"test_container"};
};

class hud_items : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_hud_items = &registry;
        g_hud_inertia = hud_inertia_settings();
    }
    void TearDown() override { g_hud_items = nullptr; }

    chud_item_registry registry;
    gtl::intrusive_ptr<counted_item> held[3] = {new counted_item, new counted_item, new counted_item};
    counted_item& a = *held[0];
    counted_item& b = *held[1];
    counted_item& c = *held[2];
};

TEST_F(hud_items, registration_keeps_one_entry_per_item_and_marks_every_change)
{
    registry.add_item(&a);
    registry.add_item(&b);
    registry.add_item(&a);
    ASSERT_EQ(registry.items().size(), 2u);
    EXPECT_EQ(registry.items()[0], &b);
    EXPECT_EQ(registry.items()[1], &a);

    registry.serial_copy(false);
    EXPECT_EQ(registry.render_copy().size(), 2u);
    // Removing an item that is not there still refreshes the copy.
    registry.remove_item(&c);
    registry.add_item(&c);
    registry.remove_item(&b);
    registry.serial_copy(false);
    ASSERT_EQ(registry.render_copy().size(), 2u);
    EXPECT_EQ(registry.render_copy()[0], &c);
    EXPECT_EQ(registry.render_copy()[1], &a);
}

TEST_F(hud_items, a_destroyed_item_lives_until_the_serial_copy)
{
    auto* item = new counted_item;
    gtl::weak_ptr<chud_item> watch(item);
    registry.add_item(item);
    registry.main_item(item);
    registry.remove_item(item);
    registry.destroy_item(item);
    EXPECT_EQ(registry.main_item(), nullptr);
    EXPECT_EQ(registry.release_count(), 1u);
    EXPECT_NE(watch.get(), nullptr);
    registry.serial_copy(true);
    EXPECT_EQ(registry.release_count(), 0u);
    EXPECT_EQ(watch.get(), nullptr);
}

TEST_F(hud_items, the_serial_copy_refills_render_states_only_when_drawable)
{
    a.active = true;
    a.extra = 20;
    registry.add_item(&a);
    registry.serial_copy(false);
    EXPECT_FALSE(a.render_active);
    registry.serial_copy(true);
    EXPECT_TRUE(a.render_active);
    // Fifteen entries at most, the two lists paired.
    EXPECT_EQ(a.render_state.model_count, hud_renderstate::max_extra);
    EXPECT_EQ(a.render_state.transform_count, hud_renderstate::max_extra);
    a.extra = 2;
    registry.serial_copy(true);
    EXPECT_EQ(a.render_state.model_count, 2u);
}

TEST_F(hud_items, the_pose_follows_inertia_by_mode)
{
    a.hud_offset.c = {0.2f, -0.2f, 0.3f, 1};
    registry.add_item(&a);
    hud_camera camera;
    camera.dt = 0.03f;
    registry.frame_step(camera);

    // Turn the camera to the right: mode 2 keeps the item on the camera.
    hud_camera turned = camera;
    turned.direction = {0.6f, 0, 0.8f};
    turned.right = {0.8f, 0, -0.6f};
    g_hud_inertia.inertion = 2;
    registry.frame_step(turned);
    EXPECT_FLOAT_EQ(a.hud_pose.c.x, 0.2f);
    EXPECT_FLOAT_EQ(a.hud_pose.c.z, 0.3f);

    // Mode 1 lags behind the turn, then returns as the direction catches up.
    registry.frame_step(camera);
    g_hud_inertia.inertion = 1;
    registry.frame_step(turned);
    const float lag = std::fabs(a.hud_pose.c.x - 0.2f) + std::fabs(a.hud_pose.c.z - 0.3f);
    EXPECT_GT(lag, 1e-4f);
    for (int i = 0; i < 200; ++i)
        registry.frame_step(turned);
    EXPECT_NEAR(a.hud_pose.c.x, 0.2f, 1e-3f);
    EXPECT_NEAR(a.hud_pose.c.z, 0.3f, 1e-3f);

    // Mode 0 tracks the direction without moving the item.
    g_hud_inertia.inertion = 0;
    registry.frame_step(camera);
    EXPECT_FLOAT_EQ(a.hud_pose.c.x, 0.2f);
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
    turned.direction = {0.1f, 0, 0.995f};
    turned.right = {0.995f, 0, -0.1f};
    struct turn_case {
        const char* name;
        float pow, speed, clamp;
    } cases[] = {{"linear", 1, 0.4f, 1}, {"clamped", 1, 100, 0.05f}, {"squared", 2, 0.4f, 1}};
    for (const turn_case& t : cases) {
        SCOPED_TRACE(t.name);
        g_hud_inertia.turn_pow = t.pow;
        g_hud_inertia.turn_speed = t.speed;
        g_hud_inertia.turn_clamp = t.clamp;
        registry.frame_step(camera);
        registry.frame_step(turned);
        EXPECT_LT(registry.inertia().turn, 0);
        EXPECT_GE(registry.inertia().turn, -t.clamp);
    }
    // Without turn lag the value keeps its last one.
    const float kept = registry.inertia().turn;
    g_hud_inertia.inertion_anim = 0;
    registry.frame_step(camera);
    EXPECT_FLOAT_EQ(registry.inertia().turn, kept);
}

TEST_F(hud_items, an_inertia_direction_that_drifts_far_snaps_back)
{
    registry.add_item(&a);
    chud_item_registry::inertia_state drifted;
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
    a.update_hud(pose, 0);
    const _matrix before = a.transform;
    _matrix empty{};
    empty.c = {5, 5, 5, 1};
    a.update_hud(empty, 0);
    EXPECT_FLOAT_EQ(a.transform.k.z, before.k.z);
    EXPECT_FLOAT_EQ(a.transform.c.z, before.c.z);
    EXPECT_FALSE(std::isnan(a.transform.i.x));
}

TEST_F(hud_items, attached_items_take_no_camera_pose_and_unknown_locators_fail)
{
    registry.add_item(&a);
    b.request_attach(str_shared("pt_watch"));
    registry.add_item(&b);
    b.hud_pose.c = {7, 7, 7, 1};
    hud_camera camera;
    registry.frame_step(camera);
    // No model knows the locator: the attached item keeps its pose.
    EXPECT_FLOAT_EQ(b.hud_pose.c.x, 7);
    _matrix out = m4f_identity;
    EXPECT_FALSE(registry.calc_attach_matrix(out, str_shared("pt_watch"), m43f_identity));
    EXPECT_FALSE(registry.attach(gtl::weak_ptr<uobject>(), str_shared("pt_watch"), m43f_identity));
}

TEST_F(hud_items, a_shown_item_is_registered_and_given_back_through_the_serial_step)
{
    support::plain_game game;
    g_game = &game;
    {
        one_item_container container;
        // Lent only: not shown, not registered.
        ASSERT_EQ(container.create_hud_item(0), &container.item);
        EXPECT_TRUE(registry.items().empty());
        ASSERT_EQ(container.create_hud_item(1), &container.item);
        EXPECT_TRUE(container.item.active);
        ASSERT_EQ(registry.items().size(), 1u);

        container.destroy_hud_item();
        EXPECT_EQ(registry.items().size(), 1u);
        game.serial_callbacks.process();
        EXPECT_TRUE(registry.items().empty());
        EXPECT_FALSE(container.item.active);
        EXPECT_EQ(container.given_back, 1u);
        EXPECT_EQ(container.hud_item(), nullptr);
        EXPECT_EQ(registry.release_count(), 1u);
        registry.serial_copy(false);

        // Shown again, then queued and destroyed: the queue forgets it.
        (void)container.create_hud_item(1);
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
    container.lend = true;
    EXPECT_EQ(container.create_hud_item(1), &container.item);
    container.unload_dynamic();
    EXPECT_TRUE(registry.items().empty());
}

iconstructable* made_track(const u32*, const u32*)
{
    return (new ccamera_track_game)->_construct();
}

void destroy_track(iconstructable* object)
{
    object->_destruct();
    delete object;
}

// A game whose camera manager knows the tracks "t_a", "t_b" and "v_0".
class hud_item_tracks : public hud_items {
protected:
    void SetUp() override
    {
        hud_items::SetUp();
        previous_create = std::exchange(engine.factory_create, &made_track);
        previous_destroy = std::exchange(engine.factory_destroy, &destroy_track);
        camera_manager::clear_cache();
        std::vector<vfx::camera_track_record> records;
        for (const char* name : {"t_a", "t_b", "v_0"}) {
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
    void TearDown() override
    {
        game.cameras->stop_tracks();
        camera_manager::clear_cache();
        g_game = nullptr;
        engine.factory_create = previous_create;
        engine.factory_destroy = previous_destroy;
        hud_items::TearDown();
    }
    bool playing(const char* name) { return game.cameras->find_track(str_shared(name)) != nullptr; }

    support::plain_game game;
    decltype(engine.factory_create) previous_create = nullptr;
    decltype(engine.factory_destroy) previous_destroy = nullptr;
};

TEST_F(hud_item_tracks, groups_replace_and_clear_their_tracks)
{
    ASSERT_NE(play_camera_track(a, str_shared("t_a"), true, 0x01, 0, -1, -1), nullptr);
    EXPECT_TRUE(playing("t_a"));
    EXPECT_TRUE(playing_camera_track(a, str_shared("t_a")));
    // Group 0x04 clears groups 0x01, 0x02, 0x08 and 0x10.
    ASSERT_NE(play_camera_track(a, str_shared("t_b"), true, 0x04, 0, -1, -1), nullptr);
    EXPECT_FALSE(playing("t_a"));
    EXPECT_TRUE(playing("t_b"));
    EXPECT_EQ(find_camera_track(0x04u), find_camera_track(str_shared("t_b")));

    stop_camera_tracks(a, 0x04);
    EXPECT_FALSE(playing("t_b"));
    EXPECT_FALSE(playing_camera_track(a, str_shared("t_b")));
    EXPECT_EQ(play_camera_track(a, str_shared("unknown"), true, 0, 0, -1, -1), nullptr);
    EXPECT_EQ(play_camera_track(a, str_shared(), true, 0, 0, -1, -1), nullptr);
}

TEST_F(hud_item_tracks, numbered_variants_draw_from_the_game_generator)
{
    const u32 seed = urandom::game.seed;
    EXPECT_EQ(play_camera_tracks(a, str_shared("v"), 0, true, 0, 0, -1), nullptr);
    EXPECT_EQ(urandom::game.seed, seed) << "a count of 0 draws nothing";
    ASSERT_NE(play_camera_tracks(a, str_shared("v"), 1, true, 0, 0, -1), nullptr);
    EXPECT_TRUE(playing("v_0"));
    EXPECT_EQ(urandom::game.seed, urandom::simple::step(seed));
}

TEST(hud_item_speed, survival_speed_of_zero_counts_as_one)
{
    counted_item item;
    item.anim_speed = 0;
    EXPECT_FLOAT_EQ(item.force_anim_speed(), 1);
    net_core::net_survival_mode(true);
    EXPECT_FLOAT_EQ(item.force_anim_speed(), 1);
    item.anim_speed = 2;
    EXPECT_FLOAT_EQ(item.force_anim_speed(), 2);
    net_core::net_survival_mode(false);
    EXPECT_FLOAT_EQ(item.force_anim_speed(), 1);
}

TEST(player_arms_record, reads_the_written_record_and_refuses_a_cut_one)
{
    const vfx::bytes full = vfx::arms_record_bytes({});
    const vfx::arms_pose pose = vfx::demo_arms_pose();
    auto read = [](const vfx::bytes& data, player_arms::record& out) {
        auto reader = gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size())));
        u_archive_ptr archive = create_u_archive_stream(reader);
        return archive && out.load(*archive);
    };
    player_arms::record record;
    ASSERT_TRUE(read(full, record));
    EXPECT_EQ(record.idle, str_shared("idle"));
    EXPECT_FLOAT_EQ(record.pose.c.x, pose.rows[3][0]);
    EXPECT_FLOAT_EQ(record.pose.k.z, pose.rows[2][2]);

    for (size_t cut : {size_t(0), size_t(3), full.size() / 2, full.size() - 1}) {
        player_arms::record kept;
        kept.idle = str_shared("kept");
        const vfx::bytes part(full.begin(), full.begin() + std::ptrdiff_t(cut));
        EXPECT_FALSE(read(part, kept)) << cut;
        EXPECT_EQ(kept.idle, str_shared("kept")) << cut;
    }
}

} // namespace
