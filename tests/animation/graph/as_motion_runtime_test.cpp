// The run-time record of a playing motion: its time step over short and
// long updates, the tags it fires and their times, the end flag, the
// renormalising of looped time, the fades, the tag searches and delays,
// the speeds chosen for a wanted duration or tag, synchronising to another
// motion's phase, when a time is reached, and its saved keys.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>

#include "animation/graph/motions/as_motion_runtime.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "graph_fixtures.h"

namespace {

using record_t = as::motion_runtime_data;

// A motion from create() has to be given back through destroy(), so the unique_ptr needs this
// deleter in place of plain delete.
struct motion_deleter {
    void operator()(uskeleton::motion* m) const { uskeleton::motion::destroy(m); }
};
using motion_ptr = std::unique_ptr<uskeleton::motion, motion_deleter>;

// A tag to place on a test motion: its time in seconds from the motion's start, and the name it
// fires under.
struct tag_at {
    float time;
    const char* name;
};

// A motion of `frames` frames (cyclic when `cyclic`) with tags and fades.
motion_ptr make_motion(u32 frames, bool cyclic, std::initializer_list<tag_at> tags, float accrue = 1000.0f,
                       float falloff = 1000.0f)
{
    motion_ptr m(uskeleton::motion::create(0, 1));
    // A looped motion of 30 frames and a motion of 31 frames played once both last one second,
    // since the loop also counts the step from its last frame back to its first. Tests that work
    // in whole seconds depend on this pairing.
    m->frames = frames;
    m->flags = cyclic ? uskeleton::motion::flag_looped : 0;
    // Both rates are weight per second: an accrue of 4 adds 0.8 in 200 ms. The default of 1000
    // lets a record start at full weight, which keeps fades out of the tests that are not about
    // them.
    m->accrue = accrue;
    m->falloff = falloff;
    for (const tag_at& t : tags) {
        uskeleton::time_tag tag;
        tag.time = t.time;
        tag.name = str_shared(t.name);
        // An arbitrary mark that the events are checked against, to show that the value travels
        // from the tag to the event.
        tag.value = 7;
        (void)m->tags.push_back(tag);
    }
    return m;
}

// A record of `m` started at `start` (seconds) at stamp 1000, ending at its
// length.
record_t started(const uskeleton::motion& m, bool looped, float start = 0.0f, float speed = 1.0f)
{
    record_t r;
    record_t::start_settings s;
    s.looped = looped;
    s.speed = speed;
    s.start_time = start;
    s.end_time = record_t::length_of(m);
    // Stamps are milliseconds and motion times are seconds. With the start at stamp 1000 and speed
    // 1, a step to stamp 1000 + n leads to the time start + n / 1000.
    r.start(m, s, 1000);
    return r;
}

// Each test gets its own arena, context and event set, so no fired event carries over. The arena
// is declared before the context because the context is built from it.
class motion_record : public ::testing::Test {
protected:
    motion_record()
    {
        // Events are reported through this pointer. A test may set it to null to see what an
        // update does with nowhere to report.
        context.events = &events;
    }

    // One update to `stamp`, the step starting at the record's stamp.
    bool step_to(record_t& r, u32 stamp, int* ended = nullptr) { return r.update(r.cur_time, stamp, context, ended); }

    as::arena_state arena;
    as::update_context context{arena};
    as::anim_event_set events;
};

// ---- the time step ---------------------------------------------------------------

TEST_F(motion_record, a_second_update_with_the_same_stamp_changes_and_fires_nothing)
{
    const motion_ptr m = make_motion(30, true, {{0.5f, "step"}});
    record_t r = started(*m, true, 0.4f);
    ASSERT_TRUE(step_to(r, 1200));
    const u32 fired = events.size();
    const float time = r.cur_time_f;
    ASSERT_TRUE(step_to(r, 1200));
    EXPECT_EQ(events.size(), fired);
    EXPECT_FLOAT_EQ(r.cur_time_f, time);
    // The repeated stamp must not be moved into prev_time either: that would make it 1200 and lose
    // the start of the last real step.
    EXPECT_EQ(r.prev_time, 1000u);
}

TEST_F(motion_record, a_long_step_of_a_looped_motion_fires_its_tag_once_late)
{
    const motion_ptr m = make_motion(30, true, {{0.5f, "step"}});
    record_t r = started(*m, true, 0.4f);
    // The step runs from 0.4 to 2.7 and passes the tag at 0.5, 1.5 and 2.5. The last of these is
    // the one reported, late by 2.7 - 2.5 = 0.2, and the next is due at 3.5.
    ASSERT_TRUE(step_to(r, 1000 + 2300));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NEAR(events[0].fired_at, 2.5f, 1e-4f);
    EXPECT_NEAR(events[0].late, 0.2f, 1e-4f);
    EXPECT_FLOAT_EQ(events[0].tag_time, 0.5f);
    EXPECT_EQ(events[0].tag_value, 7u);
    EXPECT_NEAR(events[0].progress, 0.5f, 1e-4f);
    EXPECT_NEAR(r.e_time_to_fire, 3.5f, 1e-4f);
    EXPECT_EQ(r.e_id, 0u);
    // The previous time moves on by the two whole lengths that were skipped, 0.4 + 2 = 2.4, so the
    // span up to 2.7 holds the tag just once.
    EXPECT_NEAR(r.prev_time_f, 2.4f, 1e-4f) << "kept within one length of the new time";
}

TEST_F(motion_record, a_motion_played_once_fires_what_its_steps_pass_and_stops_at_its_end)
{
    const motion_ptr m = make_motion(31, false, {{0.2f, "left"}, {0.8f, "right"}});

    record_t whole = started(*m, false);
    ASSERT_TRUE(step_to(whole, 2000));
    ASSERT_EQ(events.size(), 2u);
    // An index equal to the number of tags means that none is left, and the fire time is then
    // `never`.
    EXPECT_EQ(whole.e_id, 2u);
    EXPECT_EQ(whole.e_time_to_fire, record_t::never);
    ASSERT_TRUE(step_to(whole, 2200));
    EXPECT_FLOAT_EQ(whole.cur_time_f, 1.0f);
    EXPECT_FALSE(whole.flags & record_t::playing);
    EXPECT_EQ(events.size(), 2u);

    events.clear();
    record_t stalled = started(*m, false);
    // A step of 1.5 s is longer than the motion, so the first tag's fire time moves from 0.2 to
    // 1.2, which is 0.3 late. The second would come at 1.8, beyond the step, and stays the next to
    // fire.
    ASSERT_TRUE(step_to(stalled, 2500));
    ASSERT_EQ(events.size(), 1u) << "the catch-up moved the second tag a length on";
    EXPECT_NEAR(events[0].fired_at, 1.2f, 1e-4f);
    EXPECT_NEAR(events[0].late, 0.3f, 1e-4f);
    EXPECT_EQ(stalled.e_id, 1u);
}

TEST_F(motion_record, the_end_flag_marks_the_step_that_completes_a_play)
{
    const motion_ptr m = make_motion(30, true, {});
    struct row {
        float from;
        u32 ms;
        bool ends;
    };
    // The flag depends on whether the step reaches the end of a round. 0.9 to 1.1 crosses 1.0,
    // while 1.1 to 1.3 begins after it and 0.2 to 0.9 falls short. 0.2 to 1.0 lands exactly on the
    // end, which counts.
    for (const row& c : {row{0.9f, 200, true}, row{1.1f, 200, false}, row{0.2f, 700, false}, row{0.2f, 800, true}}) {
        record_t r = started(*m, true, c.from);
        int ended = 0;
        ASSERT_TRUE(step_to(r, 1000 + c.ms, &ended));
        EXPECT_EQ(ended != 0, c.ends) << "from " << c.from << " by " << c.ms << " ms";
    }
    const motion_ptr once = make_motion(31, false, {});
    record_t r = started(*once, false);
    int ended = 0;
    ASSERT_TRUE(step_to(r, 1500, &ended));
    EXPECT_EQ(ended, 0);
    ASSERT_TRUE(step_to(r, 2000, &ended));
    EXPECT_EQ(ended, 1);
    // Cleared so that the value checked below comes from the next two steps and not from the one
    // that reached the end.
    ended = 0;
    ASSERT_TRUE(step_to(r, 2100, &ended));
    ASSERT_TRUE(step_to(r, 2200, &ended));
    EXPECT_EQ(ended, 1) << "a record that no longer plays has ended";
}

TEST_F(motion_record, a_looped_time_past_four_lengths_moves_back_by_whole_lengths)
{
    const motion_ptr m = make_motion(30, true, {{0.25f, "a"}, {0.75f, "b"}});
    record_t r = started(*m, true);
    // Forty steps of 100 ms bring the time to 4.0, the edge of the range. The step after it goes
    // to 4.15 and sets off the move back.
    for (u32 stamp = 1100; stamp <= 5000; stamp += 100)
        ASSERT_TRUE(step_to(r, stamp));
    ASSERT_TRUE(step_to(r, 5150));
    EXPECT_LE(r.cur_time_f, 4.0f);
    EXPECT_NEAR(r.local_time(), 0.15f, 1e-3f);
    EXPECT_NEAR(r.local_progress(), 0.15f, 1e-3f);
    EXPECT_EQ(r.e_id, 0u);
    // The fire time has to move back by the same whole lengths as the current time. Left where it
    // was, it would lie several rounds ahead and the tag would stay silent until then.
    EXPECT_NEAR(r.local_time(r.e_time_to_fire), 0.25f, 1e-3f);
    EXPECT_LT(r.e_time_to_fire - r.cur_time_f, 1.0f);
    events.clear();
    // This goes from local time 0.15 to 0.3, past "a" at 0.25 but not "b" at 0.75.
    ASSERT_TRUE(step_to(r, 5300));
    ASSERT_EQ(events.size(), 1u) << "the next tag fires where it would have";
    EXPECT_EQ(events[0].name, str_shared("a"));
}

TEST_F(motion_record, fades_start_and_grow_at_the_motions_rates)
{
    const motion_ptr at_once = make_motion(30, true, {});
    record_t full = started(*at_once, true);
    EXPECT_FLOAT_EQ(full.amount, 1.0f);
    ASSERT_TRUE(step_to(full, 1100));
    EXPECT_FLOAT_EQ(full.amount, 1.0f);

    const motion_ptr slow = make_motion(30, true, {}, 4.0f, 5.0f);
    record_t fading = started(*slow, true);
    // A slower rate starts just above zero instead of at full weight. It then gains 4 per second:
    // 0.8 after 200 ms, and 1.0 after 50 ms more, where the state turns to full.
    EXPECT_FLOAT_EQ(fading.amount, 1e-7f);
    EXPECT_EQ(fading.state, record_t::state_fading_in);
    ASSERT_TRUE(step_to(fading, 1200));
    EXPECT_NEAR(fading.amount, 0.8f, 1e-5f);
    ASSERT_TRUE(step_to(fading, 1250));
    EXPECT_FLOAT_EQ(fading.amount, 1.0f);
    EXPECT_EQ(fading.state, record_t::state_full);

    // The state is set by hand to begin the fade-out. At 5 per second the weight falls from 1.0 to
    // 0.5 in the first 100 ms and to nothing in the second, where update returns false.
    fading.state = record_t::state_fading_out;
    EXPECT_TRUE(step_to(fading, 1350));
    EXPECT_NEAR(fading.amount, 0.5f, 1e-5f);
    EXPECT_FALSE(step_to(fading, 1450)) << "the fade-out is over: the block stops";
}

TEST_F(motion_record, an_event_is_stamped_from_the_previous_update_at_the_records_speed)
{
    const motion_ptr m = make_motion(30, true, {{0.5f, "step"}});
    record_t r = started(*m, true, 0.0f, 2.0f);
    // The step began 40 ms before the record's last stamp.
    ASSERT_TRUE(r.update(960, 1400, context, nullptr));
    ASSERT_EQ(events.size(), 1u);
    // The tag lies 0.5 motion seconds on: 250 ms at speed 2, plus one.
    EXPECT_EQ(events[0].offset, 1000u + 250u + 1u - 960u);
    // Lateness is in motion seconds, not clock time: 400 ms at speed 2 reach 0.8, which is 0.3
    // past the tag.
    EXPECT_NEAR(events[0].late, 0.3f, 1e-4f);
}

TEST_F(motion_record, firing_without_an_event_set_passes_the_tags_unreported)
{
    const motion_ptr m = make_motion(30, false, {{0.1f, "a"}, {0.2f, "b"}});
    record_t r = started(*m, false);
    context.events = nullptr;
    ASSERT_TRUE(step_to(r, 1500));
    // The index still passes both tags, 0.1 and 0.2, on the way to 0.5. Passed tags are not held
    // back for an event set supplied later.
    EXPECT_EQ(r.e_id, 2u);
    EXPECT_TRUE(events.empty());
}

TEST_F(motion_record, reporting_only_the_events_leaves_the_record_as_it_was)
{
    const motion_ptr m = make_motion(30, true, {{0.5f, "step"}});
    record_t r = started(*m, true, 0.4f);
    const record_t before = r;
    int ended = 0;
    // The trial step runs from 0.4 to 1.1. It passes the tag at 0.5, 0.6 late, and the end of the
    // round at 1.0, so both the event and the end flag are given although the record stays at 0.4.
    r.update_events_only(1000, 1700, context, &ended);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NEAR(events[0].late, 0.6f, 1e-4f);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(r.cur_time, before.cur_time);
    EXPECT_EQ(r.cur_time_f, before.cur_time_f);
    EXPECT_EQ(r.e_time_to_fire, before.e_time_to_fire);
    EXPECT_EQ(r.amount, before.amount);
}

// ---- searches and delays --------------------------------------------------------

TEST_F(motion_record, the_next_and_previous_named_tags_answer_delays_within_a_length)
{
    const motion_ptr m = make_motion(30, true, {{0.2f, "left"}, {0.6f, "right"}, {0.9f, "left"}});
    record_t r = started(*m, true);
    ASSERT_TRUE(step_to(r, 1400)); // fires "left" at 0.2, next "right" at 0.6
    ASSERT_EQ(r.e_id, 1u);
    as::event_names left, right, none;
    ASSERT_TRUE(left.push_back(str_shared("left")));
    ASSERT_TRUE(right.push_back(str_shared("right")));
    float delay = 0, fire = 0;
    u16 tag = 0;
    // From 0.4 the next "left" is the third tag at 0.9, which is 0.5 away. The first tag shares
    // the name but does not come round until 1.2.
    ASSERT_TRUE(r.next_event_impl(left, delay, fire, tag));
    EXPECT_EQ(tag, 2u);
    EXPECT_NEAR(delay, 0.5f, 1e-4f);
    ASSERT_TRUE(r.next_event_impl(none, delay, fire, tag)) << "no names: the next tag";
    EXPECT_EQ(tag, 1u);
    EXPECT_NEAR(delay, 0.2f, 1e-4f);
    // Delays to earlier tags are negative: 0.2 - 0.4 = -0.2. For "right" the search goes back over
    // the loop's start to 0.6 of the round before, 0.8 behind.
    ASSERT_TRUE(r.prev_event_impl(left, delay, fire, tag));
    EXPECT_EQ(tag, 0u);
    EXPECT_NEAR(delay, -0.2f, 1e-4f);
    ASSERT_TRUE(r.prev_event_impl(right, delay, fire, tag)) << "round the seam";
    EXPECT_EQ(tag, 1u);
    EXPECT_NEAR(delay, -0.8f, 1e-4f);

    float before = 0, after = 0;
    str_shared before_name, after_name;
    // These delays are divided by the speed passed in, here 2. "right" lies 0.8 behind and 0.2
    // ahead in motion time, which gives -0.4 and 0.1.
    ASSERT_TRUE(r.cur_event(right, 2.0f, before, before_name, after, after_name));
    EXPECT_NEAR(before, -0.4f, 1e-4f);
    EXPECT_NEAR(after, 0.1f, 1e-4f);
    EXPECT_EQ(after_name, str_shared("right"));

    float first = 0;
    str_shared first_name;
    // This search needs no record: it takes the motion alone and finds the first matching tag from
    // its start.
    ASSERT_TRUE(record_t::e_next_event(*m, left, first, first_name));
    EXPECT_FLOAT_EQ(first, 0.2f);
}

TEST_F(motion_record, a_motion_played_once_finds_no_tags_past_its_last)
{
    const motion_ptr m = make_motion(31, false, {{0.2f, "left"}, {0.6f, "right"}});
    record_t r = started(*m, false);
    ASSERT_TRUE(step_to(r, 1400));
    as::event_names left;
    ASSERT_TRUE(left.push_back(str_shared("left")));
    float delay = 0, fire = 0;
    u16 tag = 0;
    // At 0.4 the "left" tag at 0.2 is already behind, and a motion played once has no next round
    // to find it in.
    EXPECT_FALSE(r.next_event_impl(left, delay, fire, tag));
    ASSERT_TRUE(step_to(r, 2000));
    as::event_names right;
    ASSERT_TRUE(right.push_back(str_shared("right")));
    EXPECT_FALSE(r.next_event_impl(right, delay, fire, tag));
    EXPECT_FALSE(r.next_event(0.5f, str_shared("right"), 1.0f)) << "past the last tag: the speed is kept";
    EXPECT_FLOAT_EQ(r.speed, 1.0f);
}

TEST_F(motion_record, the_next_tag_from_a_time_is_found_on_that_round)
{
    const motion_ptr m = make_motion(30, true, {{0.2f, "a"}, {0.6f, "b"}});
    struct row {
        float time;
        u16 id;
        float fire;
    };
    // A time half a millisecond past a tag, 0.2005, still counts as being on it, as does 1.6
    // exactly on "b". From 2.7 both tags of that round are behind, so the answer is the first tag
    // of the next round, at 3.2.
    for (const row& c : {row{0.0f, 0, 0.2f}, row{0.2005f, 0, 0.2f}, row{0.3f, 1, 0.6f}, row{2.7f, 0, 3.2f},
                         row{1.6f, 1, 1.6f}}) {
        record_t r = started(*m, true);
        r.init_events(c.time);
        EXPECT_EQ(r.e_id, c.id) << c.time;
        EXPECT_NEAR(r.e_time_to_fire, c.fire, 1e-4f) << c.time;
    }
}

// ---- speeds ----------------------------------------------------------------------

TEST_F(motion_record, speeds_set_for_a_wanted_delay_or_duration_stay_within_bounds)
{
    const motion_ptr m = make_motion(30, true, {{0.5f, "step"}});
    struct row {
        float wanted;
        float pace;
        float speed;
    };
    // The speed is the distance to the tag over the wanted delay: 0.5 / 1.0 = 0.5. A delay of 0.05
    // would need 10 and is held at 4, and 1e6 is raised to 0.001. A delay of 0 has no quotient and
    // gives four times the pace.
    for (const row& c : {row{0.5f, 1.0f, 1.0f}, row{1.0f, 1.0f, 0.5f}, row{0.0f, 1.0f, 4.0f}, row{0.0f, 0.5f, 2.0f},
                         row{0.05f, 1.0f, 4.0f}, row{1e6f, 1.0f, 0.001f}}) {
        record_t r = started(*m, true);
        ASSERT_TRUE(r.next_event(c.wanted, str_shared("step"), c.pace)) << c.wanted;
        EXPECT_FLOAT_EQ(r.speed, c.speed) << "delay " << c.wanted << " pace " << c.pace;
    }
    record_t r = started(*m, true);
    EXPECT_FALSE(r.next_event(1.0f, str_shared("missing"), 1.0f));
    for (const row& c : {row{1.0f, 1.0f, 1.0f}, row{2.0f, 1.0f, 0.5f}, row{0.1f, 1.0f, 4.0f}, row{1e5f, 1.0f, 0.001f}}) {
        // The pace comes first here and the duration second, the reverse of next_event. A
        // one-second motion wanted in 2 s runs at 0.5, and one wanted in 0.1 s is held at 4.
        ASSERT_TRUE(r.set_total_time_f(c.pace, c.wanted));
        EXPECT_FLOAT_EQ(r.speed, c.speed) << "duration " << c.wanted;
    }
    // A speed that none of the rows give, so that a refused duration, near zero or NaN, can be
    // seen to leave it alone.
    r.speed = 3.0f;
    EXPECT_FALSE(r.set_total_time_f(1.0f, 1e-8f));
    EXPECT_FALSE(r.set_total_time_f(1.0f, std::nanf("")));
    EXPECT_FLOAT_EQ(r.speed, 3.0f);
}

TEST_F(motion_record, synchronising_takes_the_other_motions_phase_and_speed)
{
    const motion_ptr m = make_motion(30, true, {{0.25f, "left"}, {0.75f, "right"}});
    // Delays are the other motion's, negative for a tag it has passed. "left" passed 0.125 ago
    // puts this motion at 0.25 + 0.125 = 0.375, and "right" due in 0.125 puts it at 0.75 - 0.125 =
    // 0.625.
    struct row {
        const char* prev;
        float prev_delay;
        const char* next;
        float next_delay;
        float local;
    };
    // From local time 0.5; with both found, the nearer phase (the next
    // event's on a tie).
    for (const row& c : {row{"left", -0.125f, "", 0.0f, 0.375f}, row{"", 0.0f, "right", 0.125f, 0.625f},
                         row{"left", -0.5f, "right", 0.5f, 0.25f}, row{"left", -0.125f, "right", 0.5f, 0.375f}}) {
        record_t r = started(*m, true, 0.5f);
        ASSERT_TRUE(r.cur_event(1.5f, c.prev_delay, str_shared(c.prev), c.next_delay, str_shared(c.next), nullptr,
                                nullptr));
        EXPECT_NEAR(r.local_time(), c.local, 1e-5f) << c.prev << "/" << c.next << " " << c.next_delay;
        EXPECT_FLOAT_EQ(r.speed, 1.5f);
        EXPECT_TRUE(r.flags & record_t::playing);
        EXPECT_TRUE(r.flags & record_t::take_reference);
    }
    record_t r = started(*m, true, 0.5f);
    // With no tag to match there is no phase to take, so the call fails and the speed of 2.0 is
    // not taken over either.
    EXPECT_FALSE(r.cur_event(2.0f, -0.1f, str_shared("nope"), 0.1f, str_shared(""), nullptr, nullptr));
    EXPECT_FLOAT_EQ(r.local_time(), 0.5f);
    EXPECT_FLOAT_EQ(r.speed, 1.0f);
}

TEST_F(motion_record, a_shift_back_past_the_start_of_a_looped_motion_stays_on_the_axis)
{
    const motion_ptr m = make_motion(30, true, {{0.5f, "step"}});
    record_t r = started(*m, true, 0.3f);
    // Set apart from the current time so that the test can see the gap of 0.2 between them survive
    // the shift.
    r.prev_time_f = 0.1f;
    // The shift takes the previous time to -0.35 and the current one to -0.15. One length is added
    // to both and to the fire time, giving 0.65, 0.85 and 0.5 - 0.45 + 1 = 1.05.
    r.restart(-0.45f, false, nullptr, nullptr);
    EXPECT_NEAR(r.prev_time_f, 0.65f, 1e-5f);
    EXPECT_NEAR(r.cur_time_f, 0.85f, 1e-5f);
    EXPECT_NEAR(r.e_time_to_fire, 1.05f, 1e-5f) << "the fire time moved with the shift and the length added";

    const motion_ptr once = make_motion(31, false, {});
    record_t o = started(*once, false, 0.3f);
    // A motion played once has no earlier round to wrap into, so both times stop at 0.
    o.restart(-1.0f, false, nullptr, nullptr);
    EXPECT_FLOAT_EQ(o.cur_time_f, 0.0f);
    EXPECT_FLOAT_EQ(o.prev_time_f, 0.0f);
}

// ---- when a time is reached -----------------------------------------------------

TEST_F(motion_record, the_moment_a_time_or_progress_is_reached)
{
    const motion_ptr m = make_motion(30, true, {});
    record_t r = started(*m, true, 0.75f);
    // `out` goes both ways: it comes in as the earliest moment known so far and leaves as the
    // moment found. The largest value lets any moment count as earlier.
    u32 out = 0xFFFFFFFF;
    // 0.25 is already behind 0.75, so it is next reached at 1.25, half a second or 500 ms after
    // stamp 5000.
    ASSERT_TRUE(r.check_current_time_f(0.25f, 5000, out));
    EXPECT_EQ(out, 5500u);
    out = 5400;
    // The result is false because 5500 is later than 5400, yet `out` is still overwritten. A
    // caller that wants to keep the earlier moment has to hold its own copy.
    EXPECT_FALSE(r.check_current_time_f(0.25f, 5000, out)) << "later than the moment passed";
    EXPECT_EQ(out, 5500u);
    out = 0xFFFFFFFF;
    // Half a millisecond ahead counts as already reached, so the answer is the present stamp.
    ASSERT_TRUE(r.check_current_time_f(0.7505f, 5000, out));
    EXPECT_EQ(out, 5000u);
    out = 0xFFFFFFFF;
    ASSERT_TRUE(r.check_progress(0.875f, 5000, out));
    EXPECT_EQ(out, 5000u + 125u + 1u);
    out = 7;
    // Progress already passed is reached now, with no wait for the next round as there is for a
    // time. The 7 that came in is earlier than 5000, yet the call succeeds.
    ASSERT_TRUE(r.check_progress(0.5f, 5000, out));
    EXPECT_EQ(out, 5000u);

    // A record that does not move never reaches them: the moment is kept.
    for (const float speed : {0.0f, -1.0f, std::nanf("")}) {
        // A NaN speed fails every ordered comparison, so a test such as `speed <= 0` would not
        // catch it. It is listed to keep the guard covering it.
        r.speed = speed;
        out = 1234;
        EXPECT_FALSE(r.check_current_time_f(0.25f, 5000, out)) << speed;
        EXPECT_FALSE(r.check_progress(0.9f, 5000, out)) << speed;
        EXPECT_EQ(out, 1234u);
    }
}

// ---- saved keys --------------------------------------------------------------------

TEST_F(motion_record, a_saved_record_loads_back_equal_with_its_stamps_as_ages)
{
    const motion_ptr m = make_motion(30, true, {{0.5f, "step"}}, 4.0f, 5.0f);
    record_t r = started(*m, true, 0.4f, 1.25f);
    ASSERT_TRUE(step_to(r, 1300));
    // 0 and 0xFFFFFFFF are marks rather than moments. Turned into ages like other stamps, they
    // would load back as ordinary times.
    r.prev_time = 0;
    r.mov_time = 0xFFFFFFFF;
    r.mov_quat = {0.1f, 0.2f, 0.3f, 0.9f};
    r.mov_pos_inv = {1, 2, 3, 0};
    const vfx::bytes saved =
        vfx::archive_bytes(graph_test::in_place, [&](u_archive& out) { r.save_keys(out, 2000); });
    auto in = create_u_archive_stream(graph_test::reader_of(saved));
    ASSERT_NE(in, nullptr);
    record_t back;
    back.load_keys(*in, 9000);
    ASSERT_FALSE(in->failed());
    // The record was last stamped 1300 and saved at 2000, an age of 700 ms, so loading at 9000
    // gives 8300.
    EXPECT_EQ(back.cur_time, 9000u - 700u) << "an age against the clock";
    EXPECT_EQ(back.prev_time, 0u) << "0 is kept";
    EXPECT_EQ(back.mov_time, 0xFFFFFFFFu) << "never stays never";
    // The floats are compared exactly, not nearly: a save and load must not change them at all.
    EXPECT_EQ(back.cur_time_f, r.cur_time_f);
    EXPECT_EQ(back.prev_time_f, r.prev_time_f);
    EXPECT_EQ(back.total_time_f, r.total_time_f);
    EXPECT_EQ(back.end_time_f, r.end_time_f);
    EXPECT_EQ(back.inv_end_time_f, r.inv_end_time_f);
    EXPECT_EQ(back.amount, r.amount);
    EXPECT_EQ(back.accrue, r.accrue);
    EXPECT_EQ(back.falloff, r.falloff);
    EXPECT_EQ(back.speed, r.speed);
    EXPECT_EQ(back.state, r.state);
    EXPECT_EQ(back.flags, r.flags);
    EXPECT_EQ(back.e_id, r.e_id);
    EXPECT_EQ(back.e_time_to_fire, r.e_time_to_fire);
    EXPECT_EQ(back.mov_quat.z, 0.3f);
    EXPECT_EQ(back.mov_pos_inv.y, 2.0f);
    EXPECT_TRUE(back.numbers() && back.lasts());
}

TEST_F(motion_record, loaded_times_that_cannot_play_are_not_sound)
{
    const motion_ptr m = make_motion(30, true, {{0.5f, "step"}});
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    // The pointer to member lets one loop spoil a single field of an otherwise good record, so a
    // refusal can be put down to that field.
    struct row {
        const char* what;
        float record_t::*field;
        float value;
    };
    for (const row& c : {row{"cur NaN", &record_t::cur_time_f, nan}, row{"prev inf", &record_t::prev_time_f, inf},
                         row{"length 0", &record_t::total_time_f, 0.0f},
                         row{"length negative", &record_t::total_time_f, -1.0f},
                         row{"end 0", &record_t::end_time_f, 0.0f}, row{"speed NaN", &record_t::speed, nan},
                         row{"fire NaN", &record_t::e_time_to_fire, nan}}) {
        record_t r = started(*m, true);
        r.*c.field = c.value;
        EXPECT_FALSE(r.numbers() && r.lasts()) << c.what;
    }
    record_t r = started(*m, true);
    EXPECT_TRUE(r.numbers() && r.lasts()) << "no tag to fire (the largest float) is sound";
    r.e_id = 900;
    // An index beyond the tag list is cut to the number of tags, here 1, which stands for no tag
    // left and not for the last tag.
    r.clamp_event(u32(m->tags.size()));
    EXPECT_EQ(r.e_id, 1u);
}

// A loaded record of huge numbers (a sound load: every one is a float)
// whose step carries a time or a weight past the largest float: the play
// ends with it at 0, and the record saved then loads back as numbers.
TEST_F(motion_record, a_step_that_carries_a_time_or_weight_past_the_floats_ends_the_play)
{
    const motion_ptr m = make_motion(30, true, {{0.5f, "step"}});
    // Still a finite float, as the largest is about 3.4e38, but two seconds at this rate make
    // 6e38, which overflows to infinity.
    constexpr float huge = 3.0e38f;
    struct row {
        const char* what;
        float record_t::*field;
        float value;
        u32 state;
    };
    // In the last row the negative falloff makes the fade-out add weight: 1 + 2 * 3e38 overflows
    // as the times do. It has an effect only while fading out, hence the state in each row.
    for (const row& c : {row{"speed", &record_t::speed, huge, record_t::state_full},
                         row{"time", &record_t::cur_time_f, huge, record_t::state_full},
                         row{"fade-out", &record_t::falloff, -huge, record_t::state_fading_out}}) {
        record_t r = started(*m, true);
        r.*c.field = c.value;
        // A huge time alone would not overflow, since adding two seconds to 3e38 leaves it
        // unchanged. It needs a huge speed as well.
        if (c.field == &record_t::cur_time_f)
            r.speed = huge;
        r.state = c.state;
        // The record must be finite before the step, so that what follows is known to come from
        // the step itself.
        ASSERT_TRUE(r.numbers()) << c.what;
        int ended = 0;
        (void)step_to(r, 1000 + 2000, &ended);
        EXPECT_TRUE(r.numbers()) << c.what;
        EXPECT_FALSE(r.flags & record_t::playing) << c.what;
        EXPECT_EQ(ended, 1) << c.what;
        const vfx::bytes saved =
            vfx::archive_bytes(graph_test::in_place, [&](u_archive& out) { r.save_keys(out, 3000); });
        auto in = create_u_archive_stream(graph_test::reader_of(saved));
        ASSERT_NE(in, nullptr);
        record_t back;
        back.load_keys(*in, 3000);
        EXPECT_FALSE(in->failed()) << c.what;
        EXPECT_TRUE(back.numbers()) << c.what;
    }
    // The counterpart to the rows above: an ordinary step must not be taken for an overflow.
    record_t sound = started(*m, true, 0.4f);
    ASSERT_TRUE(step_to(sound, 1300));
    EXPECT_TRUE(sound.flags & record_t::playing) << "a record of ordinary numbers plays on";
}

TEST(motion_record_values, fractions_are_kept_in_16_bits)
{
    struct row {
        float f;
        u16 stored;
    };
    // Fractions are scaled by 65535 and cut down, so 0.5 gives 32767.5 and is stored as 32767.
    // Values very near 1 go to the top instead: 0.999995 would be cut to 65534 but is stored as
    // 0xFFFF. Input outside 0 to 1 is held at the ends.
    for (const row& c : {row{0.0f, 0}, row{5e-6f, 0}, row{1.0f, 0xFFFF}, row{0.999995f, 0xFFFF}, row{0.5f, 32767},
                         row{-0.25f, 0}, row{2.0f, 0xFFFF}})
        EXPECT_EQ(as::motion_runtime_data::quantise(c.f), c.stored) << c.f;
    // The way back is close but not exact: 32767 / 65535 is a little under 0.5, so the comparison
    // allows a tolerance.
    EXPECT_NEAR(as::motion_runtime_data::fraction(32767), 0.5f, 1e-4f);
}

} // namespace
