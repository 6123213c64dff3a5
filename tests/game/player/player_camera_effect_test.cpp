// A level graph's camera effect on the player: while the player is the
// level's control entity the effect's track plays on the game's camera
// manager with the effect's fade-in and strength and ends with the script's
// callback; a looped track hands the callback back at once; a single effect
// does not repeat; the detach stops the track without its callback; the
// steps move the strength; and one level holds "disable_moving" back while
// the player rides on nothing.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game/camera/camera_track.h"
#include "game/camera/camera_track_data.h"
#include "game/camera/track_doubles.h"
#include "game/player/player_static_params.h"
#include "level/camera_track_writer.h"
#include "objects/base/cplayer.h"
#include "objects/vs/iaction_play_cameraeffect.h"
#include "support/level_doubles.h"
#include "vEdiroz/game/camera_manager.h"

namespace player_camera_effect_cases {

class test_player final : public cplayer {};

// The name is a plain member, so a test can make the same level answer with another name between
// two plays. The default "000" is one that holds no effect back.
class effect_level final : public support::level_double {
public:
    const str_shared& name() const override { return level_name; }
    str_shared level_name{"000"};
};

class effect final : public vs::iaction_play_cameraeffect {
public:
    // The pointer is empty until a test sets it, and an effect without a point plays a track whose
    // weight is tied to no object.
    gtl::weak_ptr<uobject> max_value_point() const override { return point; }
    gtl::weak_ptr<uobject> point;
};

// Counts the callbacks that reach it. The count is not reset within a test, so a check sees the
// calls from all the steps before it.
class end_log {
public:
    void ended() { ++count; }
    int count = 0;
};

// A second-long track.
vfx::camera_track_record track(const std::string& name, u16 flags) { return track_test::still_track(name, 30, flags); }

class player_camera_effect : public track_test::services {
protected:
    void SetUp() override
    {
        // The base goes up first because the camera manager and the track cache are built on its
        // services, and TearDown takes it down last.
        services::SetUp();
        // An effect finds its track here by name. Of the three only "hum" is looped, and
        // "disable_moving" is the name that one level treats differently.
        tracks.emplace(vfx::anims_file({track("shake", track_relative), track("hum", track_relative | track_looped),
                                        track("disable_moving", track_relative)},
                                       0, 1, false));
        record.balance_sets.resize(6);
        player.current_params(record);
        player.health = 1;
        // This makes the player the one whose effects are played. A player the level does not
        // control gets nothing, whatever its effect says.
        level.control_entity(&player);
        g_level = &level;
        action.cameraeffect = str_shared("shake");
        // No bits set: the effect may repeat, and its strength has no distance, direction or
        // interest rule beyond the plain one.
        action.flags0 = 0;
    }
    void TearDown() override
    {
        // Tracks are stopped while the cache they came from still exists, and the global level
        // pointer is cleared before the fixture's level is destroyed. GoogleTest runs this even
        // after an ASSERT has left a test early, so nothing keeps playing into the next one.
        cameras().stop_tracks();
        tracks.reset();
        g_level = nullptr;
        services::TearDown();
    }

    camera_manager& cameras() { return *game.cameras; }
    ccamera_track* playing(const char* name)
    {
        // Null means that no track of that name is playing, so the tests use this both to reach a
        // track and to see that it is gone.
        icamera_track* found = cameras().find_track(str_shared(name));
        return found ? found->dcast_ccamera_track() : nullptr;
    }
    // Each call builds a new callback from the same object, method and argument, so two of them
    // compare equal. The check of on_end_cb() relies on that.
    serializable_vs_callback callback() { return serializable_callback::bind<&end_log::ended>(&ends, 0); }
    void play() { player.vs_play_cameraeffect(&action, callback()); }

    // Declared before the player, so it is destroyed after the player that was given it.
    cplayer::static_params record;
    test_player player;
    effect_level level;
    effect action;
    end_log ends;
    // Optional, so that the cache can be made after the base services are up and destroyed before
    // they go down.
    std::optional<track_test::game_tracks> tracks;
};

TEST_F(player_camera_effect, the_track_plays_with_its_fade_in_and_strength_and_ends_with_the_callback)
{
    // The expected weight is the value held within 0.001..1: 0.5 stays, 3 becomes 1, and both 0
    // and -2 become 0.001.
    const struct {
        float value;
        float weight;
        const char* what;
    } cases[] = {
        {0.5f, 0.5f, "a value within 0..1 is the strength"},
        {3.0f, 1.0f, "a value above 1 plays at full strength"},
        {0.0f, 0.001f, "no value keeps the least strength"},
        {-2.0f, 0.001f, "nor does a negative one silence it"},
    };
    action.accrue = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        action.value = c.value;
        play();
        ccamera_track* shake = playing("shake");
        ASSERT_NE(shake, nullptr);
        // The factor has its full value at once while the amount below is still near zero: the
        // fade-in works on the amount, not on the strength.
        EXPECT_FLOAT_EQ(shake->factor(), c.weight);
        EXPECT_EQ(shake->weight_state().object.get(), nullptr);
        EXPECT_LT(shake->amount(), 0.01f) << "the track fades in over accrue";
        EXPECT_TRUE(shake->on_end_cb() == callback()) << "the track ends with the script's callback";
        // In the later rows this also shows that stop_tracks() at the end of the row before called
        // nothing back.
        EXPECT_EQ(ends.count, 0);
        // A repeated play adds a second track, so without this the next row could find the old
        // "shake" and check the wrong strength.
        cameras().stop_tracks();
    }
}

TEST_F(player_camera_effect, the_track_ending_calls_the_script_back_once)
{
    play();
    ASSERT_NE(playing("shake"), nullptr);
    // At 0.1 s a step the second-long track needs about ten frames. The bound of 120 makes a track
    // that never ends fail the check below instead of looping forever.
    for (int frame = 0; frame < 120; ++frame) {
        ccamera_track* shake = playing("shake");
        if (!shake)
            break;
        // The track is looked up anew each frame and not touched after the manager's update, which
        // may drop it once it has ended.
        shake->update(0.1f);
        cameras().update();
    }
    EXPECT_EQ(playing("shake"), nullptr) << "the second-long track ended";
    EXPECT_EQ(ends.count, 1);
}

TEST_F(player_camera_effect, only_the_control_entity_plays_a_named_effect)
{
    // It has the same parameters as the fixture's player; the difference that counts is that the
    // level's control entity is still the other one.
    test_player other;
    other.current_params(record);
    other.vs_play_cameraeffect(&action, callback());
    EXPECT_EQ(cameras().playing_count(), 0u) << "a player the level does not control";

    action.cameraeffect = str_shared();
    play();
    EXPECT_EQ(cameras().playing_count(), 0u) << "an effect without a track";

    action.cameraeffect = str_shared("unknown");
    play();
    EXPECT_EQ(cameras().playing_count(), 0u) << "a track the cache lacks";
    EXPECT_EQ(ends.count, 0) << "nothing played, nothing called back";
}

TEST_F(player_camera_effect, a_single_effect_does_not_repeat_and_a_looped_one_calls_back_at_once)
{
    play();
    play();
    EXPECT_EQ(cameras().playing_count(), 2u) << "an effect may play its track twice";
    cameras().stop_tracks();

    // Bit 0x8 marks the effect as single: the second play finds its track already playing and adds
    // none. The stop above makes the count start from zero.
    action.flags0 = 0x8;
    play();
    play();
    EXPECT_EQ(cameras().playing_count(), 1u) << "a single effect plays once";

    // The single flag is still set and "shake" still plays, yet "hum" starts: a single effect is
    // held back by its own track, not by another one.
    action.cameraeffect = str_shared("hum");
    play();
    ccamera_track* hum = playing("hum");
    ASSERT_NE(hum, nullptr);
    EXPECT_EQ(ends.count, 1) << "a looped track never ends: the script goes on at once";
    // The track keeps no callback, since the script has already had its call and a later stop or
    // end must not repeat it.
    EXPECT_TRUE(hum->on_end_cb().empty());
}

TEST_F(player_camera_effect, the_strength_follows_the_point_where_it_is_strongest)
{
    test_player point;
    point.current_params(record);
    point.health = 1;
    action.point = gtl::weak_ptr<uobject>(&point);
    // The three numbers differ, so a value that landed in the wrong field of the weight would
    // show.
    action.value = 0.75f;
    action.max_dist = 12;
    action.min_fade = 0.25f;
    // Each low bit of the flags sets one weight flag: 0x1 squared, 0x2 direction and, as the last
    // row shows with 0x7 = 1 + 2 + 4, 0x4 interest.
    const struct {
        u8 flags;
        u8 weight_flags;
        const char* what;
    } cases[] = {
        {0x0, 0, "by distance"},
        {0x1, ccamera_track::weight_t::flag_squared, "by the squared distance"},
        {0x2, ccamera_track::weight_t::flag_direction, "by direction"},
        {0x7,
         ccamera_track::weight_t::flag_direction | ccamera_track::weight_t::flag_interest |
             ccamera_track::weight_t::flag_squared,
         "by direction, as an interest, squared"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        action.flags0 = c.flags;
        play();
        ccamera_track* shake = playing("shake");
        ASSERT_NE(shake, nullptr);
        const ccamera_track::weight_t& weight = shake->weight_state();
        EXPECT_EQ(weight.object.get(), &point);
        EXPECT_FLOAT_EQ(weight.target, 0.75f);
        EXPECT_FLOAT_EQ(weight.max_distance, 12);
        EXPECT_FLOAT_EQ(weight.min_target, 0.25f);
        EXPECT_EQ(weight.flags, c.weight_flags);
        cameras().stop_tracks();
    }
}

TEST_F(player_camera_effect, the_detach_stops_the_track_without_its_callback_and_the_steps_move_its_strength)
{
    // The steps add up from the current target: 0.5 + 0.25 = 0.75, then 0.75 - 0.5 = 0.25.
    // Counting the second step from the starting 0.5 would not give 0.25. Each step also brings
    // its own speed.
    action.value = 0.5f;
    action.inc_delta = 0.25f;
    action.inc_speed = 2;
    action.dec_delta = -0.5f;
    action.dec_speed = 4;
    play();
    player.vs_play_cameraeffect_inc(&action, callback());
    ccamera_track* shake = playing("shake");
    ASSERT_NE(shake, nullptr);
    EXPECT_FLOAT_EQ(shake->weight_state().target, 0.75f);
    EXPECT_FLOAT_EQ(shake->weight_state().speed, 2);
    // The pointer taken above stays in use, because a step changes the playing track and does not
    // start another.
    player.vs_play_cameraeffect_dec(&action, callback());
    EXPECT_FLOAT_EQ(shake->weight_state().target, 0.25f) << "from the strength it was moving to";
    EXPECT_FLOAT_EQ(shake->weight_state().speed, 4);

    // With a falloff of -1 the track is gone before any frame is updated, so there is no fade-out
    // to wait for.
    action.falloff = -1;
    player.vs_play_cameraeffect_detach(&action, callback());
    EXPECT_EQ(cameras().playing_count(), 0u) << "stopped at once";
    // The callback given to play and the one given to the detach count into the same log, so zero
    // means that neither was called.
    EXPECT_EQ(ends.count, 0) << "a detached effect is not called back";

    player.vs_play_cameraeffect_inc(&action, callback());
    player.vs_play_cameraeffect_detach(&action, callback());
    EXPECT_EQ(cameras().playing_count(), 0u) << "with nothing playing the steps and the detach do nothing";
}

TEST_F(player_camera_effect, one_level_holds_disable_moving_back_until_the_player_rides)
{
    // The player rides nothing in all rows. The second row differs from the first only in the
    // single flag and the third only in the level, so each shows one condition that lifts the
    // hold.
    const struct {
        const char* level;
        u8 flags;
        bool plays;
        const char* what;
    } cases[] = {
        {"l07_tunnel_2", 0x0, false, "on foot in that level"},
        {"l07_tunnel_2", 0x8, true, "a single effect is not held back"},
        {"000", 0x0, true, "another level plays it"},
    };
    action.cameraeffect = str_shared("disable_moving");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        level.level_name = str_shared(c.level);
        action.flags0 = c.flags;
        play();
        EXPECT_EQ(playing("disable_moving") != nullptr, c.plays);
        cameras().stop_tracks();
    }
}

} // namespace player_camera_effect_cases
