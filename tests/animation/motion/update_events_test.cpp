// The timed-item event step: which items fire at which firing times and
// lateness as the clock moves, across loop ends, and the lists that would
// otherwise fire for ever.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "animation/motion/update_events.h"

namespace {

using uskeleton::max_event_rounds;
using uskeleton::no_event_time;
using uskeleton::update_events;

struct item {
    float time;
    char name;
};

struct fired {
    char name;
    float time;
    float late;
};

// Holds the cursor that update_events moves: index and next_time carry over between steps, so each
// step on a track continues where the last one ended.
struct track {
    std::vector<item> items;
    bool looped = false;
    float length = 1;
    u32 index = 0;
    float next_time = 0;

    // Steps the clock to `now`; the names fired, in order.
    std::vector<fired> step(float now)
    {
        std::vector<fired> out;
        update_events(now, next_time, index, items, looped, length,
                      [&](const item& i, float time, float late) { out.push_back({i.name, time, late}); });
        return out;
    }
    // Runs a real step, so the clock advances and a second call with the same time does not repeat
    // the names.
    std::string names(float now)
    {
        std::string s;
        for (const fired& f : step(now))
            s += f.name;
        return s;
    }
};

track make(std::vector<item> items, bool looped, float length)
{
    track t{std::move(items), looped, length};
    // next_time must be seeded from the first item, as its default of 0 would not match a first
    // item at 0.2. It reads t.items because the parameter has been moved from.
    t.next_time = t.items.empty() ? no_event_time : t.items[0].time;
    return t;
}

TEST(update_events, fires_in_order_with_lateness_and_spends_a_plain_list)
{
    track t = make({{0.2f, 'a'}, {0.5f, 'b'}, {0.5f, 'c'}, {0.8f, 'd'}}, false, 1);
    EXPECT_EQ(t.names(0.1f), "");
    // At 0.6, a is 0.4 late, b and c share 0.5 and are 0.1 late, and d at 0.8 stays pending.
    const std::vector<fired> f = t.step(0.6f);
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].name, 'a');
    EXPECT_FLOAT_EQ(f[0].time, 0.2f);
    EXPECT_FLOAT_EQ(f[0].late, 0.4f);
    EXPECT_EQ(f[1].name, 'b');
    EXPECT_EQ(f[2].name, 'c');
    EXPECT_FLOAT_EQ(f[2].late, 0.1f);
    EXPECT_FLOAT_EQ(t.next_time, 0.8f);
    // A backward jump fires nothing.
    EXPECT_EQ(t.names(0.3f), "");
    // d still fires, which shows that the backward jump left the cursor alone.
    EXPECT_EQ(t.names(5), "d");
    EXPECT_EQ(t.next_time, no_event_time);
    EXPECT_EQ(t.names(50), "");
}

TEST(update_events, a_looped_list_moves_on_across_the_loop_end)
{
    struct row {
        const char* what;
        std::vector<item> items;
        float length;
        float now;
        const char* names;
        // Counted on the running clock, not wrapped into the loop, while index does wrap. In the
        // first row the firings are 0.1, 0.9, 1.1, 1.9 and 2.1, leaving item 1 due at 2.9.
        float next_time;
        u32 index;
    } rows[] = {
        // the gap across the end: 0.9 -> 1.0 + 0.1
        {"two tags", {{0.1f, 'a'}, {0.9f, 'b'}}, 1, 2.5f, "ababa", 2.9f, 1},
        {"one tag moves by whole loops", {{0.25f, 'a'}}, 2, 4.5f, "aaa", 6.25f, 0},
        {"tags at the loop end and start fire together", {{0, 'a'}, {0.5f, 'b'}, {1, 'c'}}, 1, 1.2f, "abca", 1.5f, 1},
        {"all tags at one time", {{0.3f, 'a'}, {0.3f, 'b'}}, 1, 1.3f, "abab", 2.3f, 0},
    };
    for (const row& r : rows) {
        track t = make(r.items, true, r.length);
        EXPECT_EQ(t.names(r.now), r.names) << r.what;
        EXPECT_FLOAT_EQ(t.next_time, r.next_time) << r.what;
        EXPECT_EQ(t.index, r.index) << r.what;
    }
}

TEST(update_events, lateness_across_loops_is_against_each_firing_time)
{
    track t = make({{0.5f, 'a'}}, true, 1);
    const std::vector<fired> f = t.step(2.75f);
    ASSERT_EQ(f.size(), 3u);
    for (u32 i = 0; i < 3; ++i) {
        // Firings at 0.5, 1.5 and 2.5 seen from 2.75 are 2.25, 1.25 and 0.25 late.
        EXPECT_FLOAT_EQ(f[i].time, 0.5f + float(i));
        EXPECT_FLOAT_EQ(f[i].late, 2.25f - float(i));
    }
}

TEST(update_events, lists_that_cannot_move_on_end_instead_of_firing_for_ever)
{
    struct row {
        const char* what;
        std::vector<item> items;
        float length;
        // Replaces the next_time set by make. Near 1e9 adjacent floats are 64 apart, so adding a
        // loop length of 1 gives the same number back.
        float start;
    } rows[] = {
        {"no loop length, one tag", {{0, 'a'}}, 0, 0},
        {"no loop length, tags at one time", {{0.2f, 'a'}, {0.2f, 'b'}}, 0, 0.2f},
        {"a clock past float precision", {{0, 'a'}}, 1, 1e9f},
    };
    for (const row& r : rows) {
        track t = make(r.items, true, r.length);
        t.next_time = r.start;
        const std::vector<fired> f = t.step(r.start + 1e6f);
        // Only a ceiling of two firings per item is required, not an exact count.
        EXPECT_LE(f.size(), 2 * r.items.size()) << r.what;
        EXPECT_EQ(t.next_time, no_event_time) << r.what;
    }
}

// A short loop far behind its clock (a long pause, a damaged time) fires a
// bounded number of rounds and then stands in the clock's last loop.
TEST(update_events, a_clock_many_loops_ahead_fires_a_bounded_number_of_rounds)
{
    // Reaching 1000 in loops of 0.0003 would take over three million rounds.
    track t = make({{0.0001f, 'a'}, {0.0002f, 'b'}}, true, 0.0003f);
    const std::vector<fired> f = t.step(1000);
    EXPECT_GE(f.size(), 2 * max_event_rounds);
    EXPECT_LE(f.size(), 2 * max_event_rounds + 2);
    EXPECT_LE(t.next_time - 1000, 0.0003f);
    EXPECT_GT(t.next_time, 1000);
    // This advance is shorter than one loop, so more than two firings would mean that a backlog
    // was left over.
    EXPECT_LE(t.step(1000.0002f).size(), 2u);
}

TEST(update_events, empty_lists_nan_clocks_and_stray_indices_fire_safely)
{
    track empty = make({}, true, 1);
    // make gives an empty list no_event_time; 0 makes an event look due, so the empty list itself
    // has to be handled.
    empty.next_time = 0;
    EXPECT_EQ(empty.names(10), "");

    track t = make({{0.1f, 'a'}, {0.2f, 'b'}}, true, 1);
    EXPECT_EQ(t.names(std::numeric_limits<float>::quiet_NaN()), "");
    // Past the end of the two items, while next_time is still 0.1 because the NaN step did not
    // move it.
    t.index = 7;
    EXPECT_EQ(t.names(0.15f), "a");
}

} // namespace
