// The level's sound events: an event the sound system reports in one sound
// step reaches its hearers at the next, with the loudness and distance of
// the straight path, the sector graph and the sound zones; events wait
// until due; at most 64 hearers per event; dead hearers hear nothing; end
// callbacks run and the listener update starts at the view.

#include <gtest/gtest.h>

#include <vector>

#include "game/world/level_environment.h"
#include "sound_doubles.h"
#include "game/level/level_sound_events.h"
#include "objects/entities/registry_fixture.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using namespace sound_test;
using hearer_ptr = gtl::intrusive_ptr<hearer>;

// Runs the level's sound event code against doubles: each test reports events to a queued sound
// manager, lets the level take one or more sound steps, and reads what the hearers noted down. The
// fixture puts its own sound manager, spatial database, game and level into the globals before
// each test and takes them out afterwards. An event needs two steps to be heard, since the first
// finds its hearers and stores notices and the second delivers them. Hearers must be in the
// spatial database, or be carried by an object that is, before the step that finds them.
class level_sounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_sound = g_sound;
        previous_database = g_spatial_space;
        g_sound = &sounds;
        g_spatial_space = &database;
        g_game = &game;
        g_level = &level;
        // The index is the sound type: type 0 carries 10 m, while types 1 and 2 lie outside the
        // accepted limits on purpose. Type 7, used below, has no entry.
        game.ranges = {10, 0, 1000};
    }
    void TearDown() override
    {
        // The globals point at members of this fixture, so they are cleared or restored before
        // those members are destroyed.
        g_level = nullptr;
        g_game = nullptr;
        g_sound = previous_sound;
        g_spatial_space = previous_database;
    }

    // The caller holds the reference that keeps the hearer alive; dropping it takes the hearer out
    // of the test.
    hearer_ptr make_hearer(float x, float y = 0, float z = 0)
    {
        hearer_ptr made(new hearer);
        place(*made, x, y, z);
        made->spatial_register();
        return made;
    }
    // One sound step, then the workers run its jobs.
    void step()
    {
        level.sound_wait();
        // Draining here makes the step's jobs finish before the test looks at notices or hearers,
        // so results don't depend on thread timing.
        registry_test::drain_pool();
    }
    // The event goes through two steps: registered by the first, heard at
    // the second.
    void hear(const usound::event& event)
    {
        sounds.report(event);
        step();
        step();
    }

    queued_sounds sounds;
    uSpatialDB database;
    ranged_game game;
    support::level_double level;
    usound::manager* previous_sound = nullptr;
    uSpatialDB* previous_database = nullptr;
};

TEST_F(level_sounds, an_event_is_heard_at_the_start_of_the_next_step)
{
    auto near = make_hearer(4), far = make_hearer(12);
    sounds.report(point_event(0, {0, 0, 0}));
    step();
    EXPECT_TRUE(near->heard_list.empty());
    EXPECT_EQ(level.sound_events->notices_waiting(), 1u);
    // No drain this time: the notice is delivered inside the call itself, not by a pool job.
    level.sound_wait();
    ASSERT_EQ(near->heard_list.size(), 1u);
    // Loudness falls linearly with distance: 1 - 4 / 10 = 0.6. The hearer at 12 m is past the 10 m
    // range and gets no notice at all, which is why one was waiting above.
    EXPECT_NEAR(near->heard_list[0].loudness, 0.6f, 1e-3f);
    EXPECT_NEAR(near->heard_list[0].distance, 4.0f, 1e-3f);
    EXPECT_TRUE(far->heard_list.empty());
    EXPECT_EQ(level.sound_events->notices_waiting(), 0u);
}

TEST_F(level_sounds, the_range_of_the_sound_type_is_kept_within_0_1_and_256_metres)
{
    struct row {
        const char* what;
        u32 type;
        float x;
        bool heard;
    };
    const row rows[] = {
        {"range 0 is heard within 0.1 m", 1, 0.05f, true},
        {"range 0, beyond 0.1 m", 1, 0.2f, false},
        {"range 1000 is heard within 256 m", 2, 250, true},
        {"range 1000, beyond 256 m", 2, 257, false},
        {"exactly at the range", 0, 10.001f, false},
        {"a type the table lacks: 0.1 m", 7, 0.05f, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The hearer lives for one row only, so a listener of an earlier row can't take part in a
        // later one.
        auto listener = make_hearer(r.x);
        hear(point_event(r.type, {0, 0, 0}));
        EXPECT_EQ(listener->heard_list.size(), r.heard ? 1u : 0u);
    }
}

TEST_F(level_sounds, a_segment_is_heard_from_its_nearest_point)
{
    auto beside = make_hearer(5, 3, 0), beyond = make_hearer(13, 0, 0);
    usound::event event = point_event(0, {0, 0, 0});
    // With a second end point the source is the segment from x = 0 to x = 10. The hearer at (5, 3)
    // is nearest to (5, 0), 3 m away. The one at x = 13 is nearest to the far end, also 3 m,
    // though it is out of range of the first point.
    event.p1 = {10, 0, 0};
    hear(event);
    ASSERT_EQ(beside->heard_list.size(), 1u);
    EXPECT_NEAR(beside->heard_list[0].distance, 3.0f, 1e-3f);
    ASSERT_EQ(beyond->heard_list.size(), 1u);
    EXPECT_NEAR(beyond->heard_list[0].distance, 3.0f, 2e-3f);
}

TEST_F(level_sounds, sectors_and_sound_zones_change_the_loudness)
{
    auto listener = make_hearer(2);
    listener->sector = 3;
    sounds.sector_distance = 8;
    usound::event through = point_event(0, {0, 0, 0});
    through.sector = 9;
    hear(through);
    ASSERT_EQ(listener->heard_list.size(), 1u);
    // The sector graph's 8 m replaces the straight 2 m, so loudness is 1 - 8 / 10 = 0.2 instead of
    // 0.8.
    EXPECT_NEAR(listener->heard_list[0].loudness, 0.2f, 1e-4f);
    EXPECT_FLOAT_EQ(listener->heard_list[0].distance, 8.0f);
    // The path is asked for from the hearer's sector to the event's, in that order.
    EXPECT_EQ(sounds.sector_paths, (std::vector<std::pair<u16, u16>>{{3, 9}}));

    // Flagged to use the listener's sector, with nobody controlled: straight.
    usound::event flagged = through;
    flagged.use_listener_sector = 1;
    hear(flagged);
    ASSERT_EQ(listener->heard_list.size(), 2u);
    EXPECT_NEAR(listener->heard_list[1].distance, 2.0f, 1e-3f);
    // Still the one query from before: the flagged event never consulted the sector graph.
    EXPECT_EQ(sounds.sector_paths.size(), 1u);

    // A zone around the hearer halves it; a silencing one stops it.
    level_environment::sound zones;
    level_environment::sound::zone zone;
    // The box spans x from 1 to 3, so it holds the hearer at 2 but not the source at 0. The
    // straight loudness 0.8 times 0.5 gives the 0.4 expected below.
    zone.box = {{1, -1, -1, 0}, {3, 1, 1, 0}};
    zone.suppression = 0.5f;
    ASSERT_TRUE(zones.zones.push_back(zone));
    level.sound_events->zones = &zones;
    listener->sector = 0xFFFF;
    hear(point_event(0, {0, 0, 0}));
    ASSERT_EQ(listener->heard_list.size(), 3u);
    EXPECT_NEAR(listener->heard_list[2].loudness, 0.4f, 1e-3f);
    // A factor of 0 leaves no loudness, and then the hearer isn't called at all rather than called
    // with zero.
    zones.zones[0].suppression = 0;
    hear(point_event(0, {0, 0, 0}));
    EXPECT_EQ(listener->heard_list.size(), 3u);
    // The zones are a local of this test while the level belongs to the fixture, so the pointer is
    // dropped before they go.
    level.sound_events->zones = nullptr;
}

TEST_F(level_sounds, at_most_64_hearers_per_event)
{
    std::vector<hearer_ptr> crowd;
    for (int i = 0; i < 65; ++i)
        crowd.push_back(make_hearer(1));
    hear(point_event(0, {0, 0, 0}));
    int heard = 0;
    for (const hearer_ptr& each : crowd)
        heard += int(each->heard_list.size());
    EXPECT_EQ(heard, 64);
    // All 65 stand at the same spot, so distance can't decide; the one registered last is left
    // out.
    EXPECT_EQ(crowd.back()->heard_list.size(), 0u);
}

TEST_F(level_sounds, hearers_are_found_through_their_holders_and_dead_ones_hear_nothing)
{
    gtl::intrusive_ptr<deaf> holder(new deaf);
    place(*holder, 1, 0, 0);
    holder->spatial_register();
    hearer_ptr carried(new hearer);
    // The carried hearer stays out of the spatial database, so the search can reach it only
    // through its holder's children.
    place(*carried, 1, 0, 0, false);
    carried->parent = uobject::object_ref(holder.get());
    ASSERT_TRUE(holder->children.push_back(uobject::object_ref(carried.get())));
    auto dying = make_hearer(2), leaving = make_hearer(3);

    sounds.report(point_event(0, {0, 0, 0}));
    step();
    // One notice each for the carried, the dying and the leaving hearer; the deaf holder gets
    // none.
    EXPECT_EQ(level.sound_events->notices_waiting(), 3u);
    dying->alive = false;  // dies before the delivery
    const gtl::weak_ptr<uobject> gone(leaving.get());
    // This was the last reference, so a waiting notice doesn't keep its hearer alive and delivery
    // must cope with one that is gone.
    leaving = nullptr;  // destroyed before the delivery
    EXPECT_EQ(gone.get(), nullptr);
    step();
    EXPECT_EQ(carried->heard_list.size(), 1u);
    EXPECT_TRUE(dying->heard_list.empty());
}

TEST_F(level_sounds, events_wait_until_due)
{
    level_test::manual_clock clock;
    const u32 now = engine.timing().engine_time();
    auto listener = make_hearer(1);
    sounds.report(point_event(0, {0, 0, 0}, now + 100));
    for (int frame = 0; frame < 3; ++frame) {
        step();
        // A deferred event is put back on every step without being lost or doubled.
        EXPECT_EQ(level.sound_events->events_deferred(), 1u);
    }
    clock.advance(100);
    ASSERT_GE(engine.timing().engine_time(), now + 100);
    step();
    EXPECT_EQ(level.sound_events->events_deferred(), 0u);
    // Becoming due only lets the event be registered; hearing it still takes one more step.
    EXPECT_TRUE(listener->heard_list.empty());
    step();
    EXPECT_EQ(listener->heard_list.size(), 1u);
}

struct end_counter {
    void ended() { ++ends; }
    int ends = 0;
};

TEST_F(level_sounds, end_callbacks_run_and_the_listener_follows_the_view)
{
    alignas(8) end_counter counter;
    sounds.report_end(serializable_callback::bind<&end_counter::ended>(&counter, 0));
    // An empty callback must be passed over without disturbing the one before it.
    sounds.report_end(serializable_callback());
    usound::event silent;  // no user data: ignored
    sounds.report(silent);
    engine.camera().position = {1, 2, 3, 1};
    engine.camera().direction = {0, 0, -1, 0};
    step();
    EXPECT_EQ(counter.ends, 1);
    EXPECT_EQ(level.sound_events->notices_waiting(), 0u);
    ASSERT_EQ(sounds.updates.size(), 1u);
    EXPECT_EQ(sounds.updates[0].position.z, 3.0f);
    EXPECT_EQ(sounds.updates[0].direction.z, -1.0f);
    EXPECT_EQ(sounds.updates[0].up.y, 1.0f);
    // The engine outlives this test, so its camera is put back to the default for the tests that
    // follow.
    engine.camera() = engine_camera();
}

} // namespace
