// The ladder: the link test by the view (along the line to the ladder and
// toward its face, the top face by the exit side), switching it off, the
// jump and the weapon keys, the bottom and top exits with their waits, the
// hysteresis of a player who got on at the top, the events its listeners
// hear, and its saved state.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "core/archive/archive_fixtures.h"
#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "game/world/ladder.h"
#include "level/station_writer.h"
#include "objects/base/cplayer.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vs_blocks/trigger_world.h"

namespace ladder_cases {

using ladder_object = uobject_t<ladder, 0, 25>;
using events = std::vector<int>;

class test_player : public cplayer {
public:
    // A living player is the default, because the bottom exit does not let go of one whose health
    // is 0.
    test_player() { health = 100; }
};

class heard_events final : public ladder_listener {
public:
    // The sender is ignored, so the list holds just the event codes in the order they were heard.
    void ladder_event(uobject*, u8 event) override { seen.push_back(event); }
    events seen;
};

// A ladder at the origin facing +z, its bounds 3 m high; the player south
// of it looking north along the line to it.
class ladders : public trigger_test::trigger_world {
protected:
    void SetUp() override
    {
        trigger_world::SetUp();
        // The global points at this fixture's own level, so TearDown has to clear it before the
        // level is destroyed.
        g_level = &level;
        level.player_object = player.get();
        EXPECT_TRUE(registry->e_register(steps.get(), 700));
        // The ids are how a saved record names its player: the saved-state test writes 700 to name
        // the ladder instead of this player.
        EXPECT_TRUE(registry->e_register(player.get(), 710));
        steps->bb_min = {-0.4f, 0, -0.3f};
        steps->bb_max = {0.4f, 3, 0.3f};
        steps->bb_set = true;
        // These two shape the top exit: how far its second point lies beyond the box, and how many
        // seconds each of its two moves adds.
        steps->detach_distance = 0.5f;
        steps->detach_speed = 0.25f;
        steps->add_listener(heard);
        stand_at(0, -1);
        look(0, 1);
    }
    void TearDown() override
    {
        // The listener is declared after the ladder and so is destroyed before it; it has to come
        // off the list first.
        steps->remove_listener(heard);
        level.player_object = nullptr;
        g_level = nullptr;
        trigger_world::TearDown();
    }
    // Moves the player and the camera together, with the camera 1.6 above the feet. The view
    // direction stays as it was, so a test that changes sides calls look as well.
    void stand_at(float y, float z)
    {
        player->xform.c = {0, y, z, 1};
        engine.camera().position = {0, y + 1.6f, z, 1};
    }
    void look(float x, float z) { engine.camera().direction = {x, 0, z, 0}; }
    // Updates until the automatic moves are over.
    void wait_moves()
    {
        // An update of 100 is 100 ms and takes 0.1 s off the move time. The limit of 100 rounds
        // ends the loop even if that time never runs down.
        for (int i = 0; i < 100 && steps->automove_dt > 0.001f; ++i)
            steps->update_state(100);
    }
    // Sets the height directly and runs exactly one update, so each call counts as one step
    // wherever a test depends on the number of updates.
    void climb_to(float y)
    {
        player->xform.c.y = y;
        steps->update_state(100);
    }

    support::frame_level level;
    gtl::intrusive_ptr<ladder_object> steps = new ladder_object;
    gtl::intrusive_ptr<uobject_t<test_player, 0, 25>> player = new uobject_t<test_player, 0, 25>;
    heard_events heard;
};

TEST_F(ladders, the_view_must_point_at_the_ladder_from_its_face)
{
    struct view_case {
        const char* what;
        float from_z, look_x, look_z;
        u8 side;
        float y;
        bool links;
    };
    // The first three cases are at the foot, where the player must look along the line from the -z
    // side. Near the top, at 2.9 of 3, detach_side picks the direction: side 0 accepts a look
    // toward -z from z = 1, side 1 a look toward +z from z = -1. The last case has the position
    // and view of the one before it and differs only in the side.
    const view_case cases[] = {
        {"from the face along the line", -1, 0, 1, 0, 0, true},
        {"from behind along the line", 1, 0, -1, 0, 0, false},
        {"off the line", -1, 1, 0, 0, 0, false},
        {"at the top, facing back by side 0", 1, 0, -1, 0, 2.9f, true},
        {"at the top by side 1 from the face side", -1, 0, 1, 1, 2.9f, true},
        {"at the top by side 0 from the face side", -1, 0, 1, 0, 2.9f, false},
    };
    for (const view_case& c : cases) {
        steps->detach_side = c.side;
        stand_at(c.y, c.from_z);
        look(c.look_x, c.look_z);
        EXPECT_EQ(steps->player_to_ladder(*player), c.links) << c.what;
        // Lets go after a case that linked, so that the next one starts with a free player.
        if (steps->linked_player())
            steps->unlink(*player);
    }
}

TEST_F(ladders, a_disabled_ladder_never_links_and_disabling_lets_go_at_once)
{
    // Neither this call nor turning the ladder on again adds an event; the list below starts with
    // got_on.
    steps->enabled(false);
    EXPECT_FALSE(steps->player_to_ladder(*player));
    steps->vs_turn_ladder(true);
    ASSERT_TRUE(steps->player_to_ladder(*player));
    EXPECT_EQ(player->ladder.get(), steps.get());
    steps->vs_turn_ladder(false);
    EXPECT_EQ(steps->linked_player(), nullptr);
    EXPECT_EQ(player->ladder.get(), nullptr);
    // Letting go is told before its reason: got_off, then switched_off.
    EXPECT_EQ(heard.seen, (events{ladder::got_on, ladder::got_off, ladder::switched_off}));
}

TEST_F(ladders, getting_on_below_moves_up_a_little_and_the_keys_are_sorted)
{
    ASSERT_TRUE(steps->player_to_ladder(*player));
    EXPECT_FALSE(steps->linked_top);
    // The player starts at height 0, so the entry move lifts the target by 0.3.
    EXPECT_NEAR(player->automove_pos.y, 0.3f, 1e-5f);
    EXPECT_NEAR(steps->automove_dt, 0.005f, 1e-6f);
    struct key_case {
        int action;
        u32 flags;
        bool taken;
    };
    // Action 11 with flag 2 is the released jump: the ladder takes the key, yet the link state
    // stays got_on. For 1 and 35 the call returns false and the key is not taken.
    const key_case cases[] = {{11, 2, true}, {24, 1, true}, {28, 1, true}, {65, 1, true}, {1, 1, false}, {35, 1, false}};
    for (const key_case& c : cases)
        EXPECT_EQ(steps->action(c.action, c.flags, 0), c.taken) << c.action;
    EXPECT_EQ(steps->def_link_state, ladder::got_on) << "a released jump does nothing";
}

TEST_F(ladders, a_jump_during_the_entry_move_lets_go_once_the_move_is_over)
{
    ASSERT_TRUE(steps->player_to_ladder(*player));
    // Lengthens the entry move so that one 0.1 s update cannot finish it; about 0.4 s is left when
    // the link is checked.
    steps->automove_dt = 0.5f;
    EXPECT_TRUE(steps->action(11, 1, 0));
    steps->update_state(100);
    EXPECT_EQ(steps->linked_player(), player.get()) << "the move runs on";
    wait_moves();
    // The loop ends as soon as the move time is used up; this further update makes sure the
    // waiting jump has been acted on.
    steps->update_state(100);
    EXPECT_EQ(steps->linked_player(), nullptr);
    EXPECT_EQ(heard.seen, (events{ladder::got_on, ladder::got_off, ladder::jump_exit}));
}

TEST_F(ladders, the_bottom_exit_waits_two_updates_and_not_for_the_dead)
{
    stand_at(1, -1);
    ASSERT_TRUE(steps->player_to_ladder(*player));
    wait_moves();
    // Each call is one update with the player a little lower. The first two fall in the wait, the
    // third finds the player dead, and the fourth, at 0.30, lets go.
    climb_to(0.45f);
    climb_to(0.40f);
    EXPECT_EQ(steps->linked_player(), player.get()) << "the two updates after the entry move skip the test";
    player->health = 0;
    climb_to(0.35f);
    EXPECT_EQ(steps->linked_player(), player.get()) << "a dead player does not step off";
    player->health = 100;
    climb_to(0.30f);
    EXPECT_EQ(steps->linked_player(), nullptr);
    EXPECT_EQ(heard.seen, (events{ladder::got_on, ladder::got_off, ladder::bottom_exit}));
}

TEST_F(ladders, climbing_past_the_exit_height_pops_out_over_the_side)
{
    ASSERT_TRUE(steps->player_to_ladder(*player));
    wait_moves();
    for (const float y : {0.5f, 1.0f, 1.5f, 2.0f})
        climb_to(y);
    EXPECT_EQ(heard.seen, (events{ladder::got_on, ladder::automoved})) << "the entry move is complete";
    // This one step passes the exit height and starts the exit. The entry move took 0.005 s of a
    // 0.1 s update, so 0.095 s was overrun; two moves of 0.25 s add 0.5, which leaves 0.405.
    climb_to(2.7f);
    EXPECT_EQ(steps->def_link_state, ladder::top_exit);
    // Two moves of the detach speed, less what the last update took past
    // the entry move.
    EXPECT_NEAR(steps->automove_dt, 0.5f - 0.095f, 1e-5f);
    // The first point lies at the edge of the box, z = 0.3, and the second a detach_distance
    // further, at 0.3 + 0.5 = 0.8. Its height is 0.13 above the top of the box.
    ASSERT_EQ(player->automove_points.size(), 2u) << "both queued behind the entry move";
    EXPECT_NEAR(player->automove_points[0].pos.z, 0.3f, 1e-5f) << "side 0 leaves along +z";
    EXPECT_NEAR(player->automove_points[1].pos.z, 0.8f, 1e-5f);
    EXPECT_NEAR(player->automove_points[1].pos.y, 3.13f, 1e-5f);
    wait_moves();
    // The state has been top_exit since the climb, but the player stays linked until the queued
    // moves are over; got_off and top_exit are heard only then.
    steps->update_state(100);
    EXPECT_EQ(steps->linked_player(), nullptr);
    EXPECT_EQ(heard.seen, (events{ladder::got_on, ladder::automoved, ladder::got_off, ladder::top_exit}));
}

TEST_F(ladders, on_at_the_top_it_goes_down_and_does_not_pop_out_until_below_the_lower_height)
{
    // The offset sets the two exit heights apart: a player who got on at the top is held to the
    // higher one until he has been below the lower.
    steps->threshold_offset = 0.5f;
    stand_at(2.8f, 1);
    look(0, -1);
    ASSERT_TRUE(steps->player_to_ladder(*player));
    EXPECT_TRUE(steps->linked_top);
    EXPECT_NEAR(player->automove_pos.y, 3 - 0.4f - 2, 1e-5f);
    // The way down from the top takes a full second, against 0.005 s for getting on below, so
    // wait_moves needs about ten updates here.
    EXPECT_NEAR(steps->automove_dt, 1, 1e-6f);
    wait_moves();
    climb_to(2.2f);
    climb_to(2.3f);
    EXPECT_EQ(steps->def_link_state, ladder::got_on) << "up to the higher exit height it stays";
    // Going below the lower height clears linked_top. After that 2.2, a height at which the player
    // stayed on a moment ago, is enough to let him out.
    climb_to(1.9f);
    EXPECT_FALSE(steps->linked_top);
    climb_to(2.2f);
    EXPECT_EQ(steps->def_link_state, ladder::top_exit) << "past the lower height once below it";
}

// The player's own update runs on a pool worker beside the ladder's on the
// game thread: under its update lock it climbs, sets its health and reads
// its ladder link (as its movement does). The ladder's update reads the
// player and lets it go over the top under that lock too (the thread
// sanitizer sees any step of either outside it).
TEST_F(ladders, lets_the_player_out_over_the_top_while_its_update_climbs_on_another_thread)
{
    stand_at(1, -1);
    ASSERT_TRUE(steps->player_to_ladder(*player));
    wait_moves();
    std::atomic<bool> done{false};
    // A plain int will do: only the climber writes it, and the test reads it after the join.
    int linked_seen = 0;
    std::thread climber([&] {
        float y = 1.0f;
        while (!done) {
            // The lock is held for one round and released at its end, which gives the ladder's
            // update its turn between rounds.
            const gtl::intrusive_base::owner_lock hold(*player);
            // Rises by 0.001 a round and stops at 2.9, below the top of the box at 3 but past the
            // exit height, so the exit stays within reach however the threads interleave.
            y = std::min(y + 0.001f, 2.9f);
            player->xform.c.y = y;
            player->health = 100;
            linked_seen += player->ladder.get() ? 1 : 0;
        }
    });
    // The limit ends the test with a failed check rather than a hang if the player is never let
    // out.
    for (int i = 0; i < 1000000 && steps->linked_player(); ++i)
        steps->update_state(16);
    done = true;
    climber.join();
    EXPECT_EQ(steps->linked_player(), nullptr) << "out over the top";
    EXPECT_EQ(player->ladder.get(), nullptr);
    EXPECT_GT(linked_seen, 0);
    // The last two events are taken by iterator below, so the list must be long enough first. What
    // comes between the first event and those two is left open, since it depends on timing.
    ASSERT_GE(heard.seen.size(), 3u);
    EXPECT_EQ(heard.seen.front(), ladder::got_on);
    EXPECT_EQ(events(heard.seen.end() - 2, heard.seen.end()), (events{ladder::got_off, ladder::top_exit}));
}

TEST_F(ladders, without_a_player_no_events_and_no_waits)
{
    // One update of 0.1 s would leave 2.9 of these 3 seconds; with nobody linked the whole wait is
    // dropped to 0 instead.
    steps->automove_dt = 3;
    steps->update_state(100);
    EXPECT_EQ(steps->automove_dt, 0);
    EXPECT_TRUE(heard.seen.empty());
}

TEST_F(ladders, leaving_a_ladder_zone_clears_it_whichever_ladder_it_names)
{
    // This pointer keeps the other ladder alive to the end of the test, so the weak link can only
    // be empty because it was cleared, not because its target died.
    gtl::intrusive_ptr<ladder_object> other = new ladder_object;
    player->ladder_zone = gtl::weak_ptr<uobject>(static_cast<uobject*>(other.get()));
    steps->from_ladder_zone(*player);
    EXPECT_EQ(player->ladder_zone.get(), nullptr);
}

TEST_F(ladders, the_saved_state_loads_back_and_takes_only_a_player)
{
    ASSERT_TRUE(steps->player_to_ladder(*player));
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { steps->save_active(out); });
    gtl::intrusive_ptr<ladder_object> loaded = new ladder_object;
    archive_test::reading in(saved);
    // The new ladder was given no player and no bounds here, so what the checks find came from the
    // saved bytes.
    loaded->load_active(*in, 0);
    EXPECT_EQ(loaded->linked_player(), player.get());
    EXPECT_NEAR(loaded->automove_dt, steps->automove_dt, 1e-6f);
    EXPECT_EQ(loaded->bb_max.y, 3);
    vfx::ladder_state_record record;
    record.player = 700;  // the ladder itself: no player
    record.automove_dt = std::numeric_limits<float>::quiet_NaN();
    // The restrictor's part first: no form written.
    const vfx::bytes written = vfx::archive_bytes(0, [&](u_archive& out) {
        steps->uobject_restrictor::save_active(out);
        vfx::write_ladder_state_part(out, record);
    });
    archive_test::reading read(written);
    // Loads over a ladder that already has the player from the first load, so the bad id must
    // clear the old link, not just fail to set a new one.
    loaded->load_active(*read, 0);
    EXPECT_EQ(loaded->linked_player(), nullptr);
    EXPECT_EQ(loaded->automove_dt, 0) << "a move time that is no number would keep it waiting";
}

// The first pair of numbers is written into the record and the second is what must be read back;
// said tells whether a log line is expected.
struct ladder_record_case {
    const char* what;
    float threshold, ladder_speed;
    float threshold_read, speed_read;
    bool said;
};

TEST(ladder_record, its_climbing_numbers_come_from_the_record_and_bad_ones_keep_the_defaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The expected defaults come from a fresh object, so the cases hold whatever those numbers
    // are.
    const ladder::static_params defaults;
    // Each number is judged by itself: a threshold that is no number keeps its default while the
    // 1.5 beside it is still taken. Zero is a valid value and is not logged.
    const ladder_record_case cases[] = {
        {"its own numbers", 0.25f, 2.5f, 0.25f, 2.5f, false},
        {"zero", 0, 0, 0, 0, false},
        {"not a number", nan, 1.5f, defaults.threshold, 1.5f, true},
        {"below zero", 0.3f, -1, 0.3f, defaults.ladder_speed, true},
        {"endless", std::numeric_limits<float>::infinity(), 1, defaults.threshold, 1, true},
    };
    for (const ladder_record_case& c : cases) {
        // A new capture for each case, so a message logged by an earlier one cannot count here.
        support::log_capture log;
        archive_test::reading in(vfx::ladder_static_data_record({.caption = "LADDER"}, {c.threshold, c.ladder_speed}));
        ladder::static_params record;
        // The version comes first in the record and is passed to load, which reads on from there.
        const u16 version = in->r_u16(0, "version");
        record.load(*in, version);
        // A bad number is replaced, not treated as a broken record, so the reader must not be
        // marked as failed.
        EXPECT_FALSE(in->failed()) << c.what;
        EXPECT_EQ(record.threshold, c.threshold_read) << c.what;
        EXPECT_EQ(record.ladder_speed, c.speed_read) << c.what;
        EXPECT_EQ(log.has("! ladder record"), c.said) << c.what;
        gtl::intrusive_ptr<ladder_object> made = new ladder_object;
        made->params = &record;
        // Copies the numbers from params into the ladder's own fields, which the next two checks
        // read.
        made->on_load_static_data();
        EXPECT_EQ(made->threshold, c.threshold_read) << c.what;
        EXPECT_EQ(made->ladder_speed, c.speed_read) << c.what;
        // The record is local to this round, so the ladder's pointer to it is dropped before the
        // round ends.
        made->params = nullptr;
    }
}

} // namespace ladder_cases
