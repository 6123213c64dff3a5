// The test walk ("-test"): each level is played for ten seconds of engine
// time, then the walk moves to the next level or ends.

#include <algorithm>

#include "frame_fixture.h"
#include "vEdiroz/console/console_fixture.h"

namespace {

using namespace frame_test;
using console_test::recorder;

// In milliseconds, the unit of the engine time, so a deadline is simply the current time plus
// this.
constexpr u32 level_ms = 10000;

class test_walk : public running_frames {
protected:
    void SetUp() override
    {
        running_frames::SetUp();
        frame(0);
    }

    u32 now() const { return engine.timing().engine_time(); }
    // Frames of 200 ms (the timing's clamp) until the engine time is `target`.
    static void run_until(u32 target)
    {
        // The last frame is cut to what remains, so the time lands exactly on the target and not
        // past it. Under a pause the engine time stands still and this loop would not end.
        while (engine.timing().engine_time() < target)
            frame(std::min<u32>(target - engine.timing().engine_time(), 200));
    }

    recorder memstat{"memstat", uconsole::command::flag_enabled | uconsole::command::flag_empty_arguments};
    recorder nextlevel{"nextlevel", uconsole::command::flag_enabled | uconsole::command::flag_empty_arguments};
};

TEST_F(test_walk, an_armed_walk_steps_ten_seconds_of_engine_time_later)
{
    // -1 arms the walk. The next frame replaces it with the engine time at which the step is due,
    // and 0 means that no walk runs.
    g_test_run = -1;
    frame(16);
    EXPECT_EQ(u32(g_test_run), now() + level_ms);
}

TEST_F(test_walk, paused_frames_do_not_bring_the_step_nearer)
{
    g_test_run = -1;
    frame(16);
    const s32 due = g_test_run;
    engine.push_pause(str_shared("frame_test"));
    // 100 frames of 200 ms move the clock by 20 seconds, twice a level's time, so a step that
    // counted paused time would be overdue by now.
    for (int i = 0; i < 100; ++i)
        frame(200);
    engine.pop_pause(str_shared("frame_test"));
    EXPECT_EQ(g_test_run, due);
    EXPECT_EQ(u32(due), now() + level_ms);
}

TEST_F(test_walk, at_the_step_the_level_decides_between_next_level_and_the_end)
{
    test_level last("");
    test_level with_next("tuvo\\006");
    const struct {
        const char* name;
        igame_level* level;
        bool moves_on;
    } cases[] = {
        {"a level with a next level", &with_next, true},
        {"a level with no next level", &last, false},
        {"no level at all", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        memstat.received.clear();
        nextlevel.received.clear();
        g_level = c.level;
        g_test_run = -1;
        frame(16);
        const u32 due = u32(g_test_run);

        // A step due exactly now waits: it runs once the time is past.
        run_until(due);
        EXPECT_EQ(u32(g_test_run), due);
        EXPECT_TRUE(memstat.received.empty());
        frame(16);

        // Back at -1 the walk is armed again, but the new deadline is set only by the following
        // frame.
        EXPECT_EQ(g_test_run, c.moves_on ? -1 : 0);
        EXPECT_EQ(memstat.received.size(), c.moves_on ? 1u : 0u);
        EXPECT_TRUE(nextlevel.received.empty()) << "nextlevel must wait for the serial half";
        frame(16);
        EXPECT_EQ(nextlevel.received.size(), c.moves_on ? 1u : 0u);
        if (c.moves_on)
            EXPECT_EQ(u32(g_test_run), now() + level_ms) << "re-armed for the next level";
        else
            EXPECT_EQ(g_test_run, 0);
        g_level = nullptr;
    }
}

TEST_F(test_walk, the_walk_follows_the_levels_until_one_has_no_next_level)
{
    test_level first("second");
    test_level second("third");
    test_level last("");
    igame_level* const levels[] = {&first, &second, &last};
    g_level = levels[0];
    g_test_run = -1;
    // "nextlevel" stands for the level change: the next frame plays the next
    // level.
    u32 loaded = 0;
    // A level takes a little over 50 frames of 200 ms, so three need far fewer than 1000; the
    // guard only ends a walk that never stops.
    for (int guard = 0; g_test_run != 0 && guard < 1000; ++guard) {
        frame(200);
        // The recorder loads nothing, so the test swaps the level itself; the second condition
        // keeps the index inside the array.
        if (nextlevel.received.size() > loaded && loaded + 1 < 3)
            g_level = levels[++loaded];
    }
    EXPECT_EQ(g_test_run, 0);
    // Three levels make two moves: the last one ends the walk without either command.
    EXPECT_EQ(nextlevel.received.size(), 2u);
    EXPECT_EQ(memstat.received.size(), 2u);
    EXPECT_EQ(g_level, &last);
}

} // namespace
