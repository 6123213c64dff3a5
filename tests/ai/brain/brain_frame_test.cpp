// The brain's frame: heavy updates 100 to 499 ms apart (none but a forced
// one during the level's first five frames), a step over 10 s replaced by
// the frame's delta, a dead enemy bringing the heavy update at once, the
// priority raise saturating instead of wrapping, the pending callbacks
// last in first out (those they add too), the delayed mental state, and a
// brain destroyed with its memory job or its visibility test queued.

#include <gtest/gtest.h>

#include <vector>

#include "ai/brain/base_brain_unit.h"
#include "ai/tasks/do_nothing_task.h"
#include "core/archive/serializable_callback.h"
#include "objects/kinds/centity.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace brain_frame_cases {

using body_type = uobject_t<centity, 0, 25>;

// Notes the step and the engine time of each heavy update and then forwards to the base, so the
// scheduling under test runs the base's own work.
class counting_brain final : public base_brain_unit {
public:
    void add_tasks() override { tasks.add_task(&idle); }
    void heavy_update(u32 step) override
    {
        steps.push_back(step);
        times.push_back(engine.timing().engine_time());
        base_brain_unit::heavy_update(step);
    }
    // The class keyword makes the name mean the type even where a member of the same name is in
    // scope.
    class do_nothing_task idle{true};
    std::vector<u32> steps;
    std::vector<u32> times;
};

class brain_frame : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_level = &level;
        // A health above zero keeps the body alive; the enemy test uses zero for a dead one.
        body->health = 100;
        brain.construct(body.get(), nullptr);
    }
    // The level is a member of the fixture, so the global must not keep pointing at it once the
    // test is over.
    void TearDown() override { g_level = nullptr; }
    u32 now() const { return engine.timing().engine_time(); }
    // Frames of `ms` until the engine time has moved on by `total`.
    void run(u32 total, u32 ms = 20)
    {
        // The clock moves before the brain's frame, so the frame sees the new time. A total that
        // is no multiple of ms is rounded up to whole frames.
        for (u32 t = 0; t < total; t += ms) {
            clock.advance(ms);
            brain.on_frame(ms);
        }
    }

    level_test::manual_clock clock;
    support::frame_level level;
    gtl::intrusive_ptr<body_type> body{new body_type};
    // Declared last and so destroyed first, while the body, the level and the clock still exist.
    counting_brain brain;
};

TEST_F(brain_frame, the_first_five_frames_reschedule_without_heavy_updates_then_they_run_spread)
{
    level.frames = 2;
    // Falls due within the first frames of the run, so the missing update is owed to the level's
    // frame count and not to the schedule.
    brain.heavy_update_time = now() + 50;
    run(2000);
    EXPECT_TRUE(brain.steps.empty()) << "a due time passes while the level starts";
    EXPECT_GT(brain.heavy_update_time, now()) << "rescheduled";

    level.frames = 5;
    run(5000);
    // Enough updates that the gap loop below cannot pass on an empty list.
    ASSERT_GT(brain.times.size(), 10u);
    for (size_t i = 1; i < brain.times.size(); ++i) {
        const u32 gap = brain.times[i] - brain.times[i - 1];
        EXPECT_GE(gap, 100u);
        // An update due after 499 ms is noticed by the frame at 500 ms, as the frames come 20 ms
        // apart.
        EXPECT_LT(gap, 520u) << "499 ms at most, plus the frame that notices";
    }
    EXPECT_EQ(brain.tasks.cur_task(), &brain.idle);
}

TEST_F(brain_frame, a_due_time_of_zero_forces_a_heavy_update_at_once)
{
    level.frames = 0;
    brain.heavy_update_time = 0;
    run(20);
    EXPECT_EQ(brain.steps.size(), 1u) << "even before the level has started";
    const u32 due = brain.heavy_update_time - now();
    EXPECT_GE(due, 100u - 20u);
    EXPECT_LE(due, 499u);
}

TEST_F(brain_frame, a_step_beyond_ten_seconds_is_the_frame_delta)
{
    level.frames = 5;
    brain.heavy_update_time = 0;
    brain.last_heavy_update_time = now();
    clock.advance(200);
    // The delta passed in is 33 but the clock moved 200 ms, and the step follows the clock.
    brain.on_frame(33);
    ASSERT_EQ(brain.steps.size(), 1u);
    EXPECT_EQ(brain.steps[0], 200u);

    brain.heavy_update_time = 0;
    // One millisecond over the limit. The subtraction is unsigned, so the difference is 10001 even
    // if the engine time is smaller than that.
    brain.last_heavy_update_time = now() - 10001;
    brain.on_frame(33);
    ASSERT_EQ(brain.steps.size(), 2u);
    EXPECT_EQ(brain.steps[1], 33u);
}

TEST_F(brain_frame, a_dead_enemy_brings_the_heavy_update_at_once)
{
    level.frames = 5;
    gtl::intrusive_ptr<body_type> foe{new body_type};
    foe->health = 100;
    brain.enemy = foe.get();
    // Far enough off that neither 20 ms frame reaches it: the first shows that a living enemy
    // changes nothing, the second that the death alone brings the update.
    brain.heavy_update_time = now() + 400;
    run(20);
    EXPECT_TRUE(brain.steps.empty());
    foe->health = 0;
    run(20);
    EXPECT_EQ(brain.steps.size(), 1u);
}

TEST_F(brain_frame, the_priority_raise_moves_the_due_time_and_never_wraps)
{
    struct row {
        u32 due;
        u32 ms;
        u32 expected;
    };
    const u32 t = now();
    // With 0 ms the due time drops by 1000 and stops at 0, so 1500 becomes 500 and 800 becomes 0.
    // Otherwise it becomes the earlier of itself and now plus ms: t + 900 comes down to t + 300,
    // while t + 100 stays. The last row's sum would wrap to an early time if it did not saturate.
    for (const row& each : {row{800, 0, 0}, row{1500, 0, 500}, row{1000, 0, 0}, row{t + 900, 300, t + 300},
                            row{t + 100, 300, t + 100}, row{0xFFFFFFFF, 0xFFFFFFF0, 0xFFFFFFFF}}) {
        brain.heavy_update_time = each.due;
        // The call returns the due time from before the change.
        EXPECT_EQ(brain.uprise_priority_ai(each.ms), each.due);
        EXPECT_EQ(brain.heavy_update_time, each.expected) << each.due << " " << each.ms;
    }
    // A plain sum would wrap round to 0xF00, a time long past.
    EXPECT_EQ(ai::deadline(0xFFFFFF00, 0x1000), 0xFFFFFFFFu) << "saturates";
    // Zero is the value that forces a heavy update, whatever the level's frame count.
    brain.uprise_priority_script();
    EXPECT_EQ(brain.heavy_update_time, 0u);
}

// One list shared by all targets for the whole process, so a test clears it before use.
std::vector<int>& called()
{
    static std::vector<int> order;
    return order;
}

struct callback_target {
    base_brain_unit* brain = nullptr;
    int id = 0;
    bool push_more = false;
    callback_target* next = nullptr;
    void call()
    {
        called().push_back(id);
        // The result is dropped here; a push that failed would show as a missing id in the
        // expected order.
        if (push_more && next)
            (void)brain->callbacks.push_back(serializable_callback::bind<&callback_target::call>(next, 0));
    }
};

TEST_F(brain_frame, callbacks_run_last_in_first_out_with_those_they_add)
{
    called().clear();
    callback_target third{&brain, 3}, second{&brain, 2, true, &third}, first{&brain, 1};
    ASSERT_TRUE(brain.callbacks.push_back(serializable_callback::bind<&callback_target::call>(&first, 0)));
    ASSERT_TRUE(brain.callbacks.push_back(serializable_callback()));
    ASSERT_TRUE(brain.callbacks.push_back(serializable_callback::bind<&callback_target::call>(&second, 0)));
    // The second target runs first and pushes the third, which is then the newest entry and runs
    // next. The empty entry is passed over without being counted, and the first target comes last:
    // three calls from four entries.
    EXPECT_EQ(brain.process_callbacks(), 3u);
    EXPECT_EQ(called(), (std::vector<int>{2, 3, 1})) << "the empty entry is dropped";
    EXPECT_TRUE(brain.callbacks.empty());
}

TEST_F(brain_frame, the_delayed_mental_state_holds_the_previous_one_for_a_second)
{
    brain.prev_mental_state = ai::mental_free;
    brain.mental_state = ai::mental_alert;
    brain.mental_state_time = now();
    clock.advance(200);
    EXPECT_EQ(brain.delayed_mental_state(), ai::mental_free);
    // The start of the state is moved back instead of the clock forward, which hits the limit to
    // the millisecond.
    brain.mental_state_time = now() - 1000;
    EXPECT_EQ(brain.delayed_mental_state(), ai::mental_free) << "1000 ms still counts as inside";
    brain.mental_state_time = now() - 1001;
    EXPECT_EQ(brain.delayed_mental_state(), ai::mental_alert);
}

TEST_F(brain_frame, a_mental_state_change_reaches_the_look_and_the_memory)
{
    // The look and the memory each keep their own copy of the state, and this one call has to
    // reach both.
    brain.on_mental_state_change(ai::mental_alert, {});
    EXPECT_EQ(brain.look.mental_state, ai::mental_alert);
    EXPECT_EQ(brain.memory.mental_state(), ai::mental_alert);
}

TEST(brain_memory_job, a_brain_destroyed_with_its_memory_job_queued_withdraws_it)
{
    level_test::manual_clock clock;
    support::frame_level level;
    g_level = &level;
    level.frames = 5;
    gtl::intrusive_ptr<body_type> body{new body_type};
    body->health = 100;
    u32 jobs_left = 0;
    {
        // The inner scope destroys the brain while its job may still be queued in the pool, before
        // the pool is drained below.
        counting_brain brain;
        brain.construct(body.get(), nullptr);
        clock.advance(20);
        brain.on_frame(20);
        ASSERT_EQ(brain.steps.size(), 1u) << "a forced heavy update asks for the memory job";
        brain.commit_update_mem();
        EXPECT_TRUE(brain.memory_job_in_flight());
        // A second commit while the first job is under way must not count an update: nothing has
        // been finished yet.
        brain.commit_update_mem();
        // Copied out because the brain is gone when the count is checked.
        jobs_left = brain.mem_update_count;
    }
    // The pool's job would now call a destroyed brain: it was blanked.
    while (engine.pool().help()) {
    }
    EXPECT_EQ(jobs_left, 0u);
    EXPECT_TRUE(engine.pool().idle());

    counting_brain brain;
    brain.construct(body.get(), nullptr);
    clock.advance(20);
    brain.on_frame(20);
    brain.commit_update_mem();
    perception_world::instance().flush();
    while (brain.memory_job_in_flight())
        engine.pool().help();
    // The finished job does not raise the count by itself; the commit that follows does, and it
    // also stamps the time of the update.
    EXPECT_EQ(brain.mem_update_count, 0u) << "merged on the brain's thread";
    brain.commit_update_mem();
    EXPECT_EQ(brain.mem_update_count, 1u) << "a job left alone runs once";
    EXPECT_EQ(brain.last_mem_update, engine.timing().engine_time());
    g_level = nullptr;
}

TEST(visibility_query, a_queued_test_goes_with_its_brain_and_a_run_one_answers)
{
    level_test::manual_clock clock;
    gtl::intrusive_ptr<body_type> looker{new body_type}, target{new body_type};
    const _vector from = {0, 1, 0, 1}, to = {0, 1, 5, 1};
    {
        // The brain is not constructed on a body here, as the query needs only the two points and
        // the two objects.
        counting_brain brain;
        brain.visibility_query.process(from, to, looker.get(), target.get());
        EXPECT_TRUE(brain.visibility_query.in_flight());
    }
    while (engine.pool().help()) {
    }
    EXPECT_TRUE(engine.pool().idle()) << "the queued test was blanked, not run on a destroyed brain";

    // The bounds of the pause between two tests are the template arguments, and the checks on next
    // below hold the query to them.
    is_visible_mt<100u, 500u> query;
    query.process(from, to, looker.get(), target.get());
    perception_world::instance().flush();
    while (query.in_flight())
        engine.pool().help();
    EXPECT_EQ(query.result(), 1u);
    const u32 next = query.next_time() - engine.timing().engine_time();
    EXPECT_GE(next, 100u);
    EXPECT_LT(next, 500u);
    // The query ignores a request made before its next time, so no job is queued even though the
    // target has changed.
    query.process(from, to, looker.get(), nullptr);
    EXPECT_FALSE(query.in_flight()) << "too early for another test";
    // Whole steps of 100 ms that reach or pass the next time: a pause of 250 takes three steps and
    // ends at 300.
    for (u32 waited = 0; waited < next; waited += 100)
        clock.advance(100);
    query.process(from, to, looker.get(), nullptr);
    perception_world::instance().flush();
    while (query.in_flight())
        engine.pool().help();
    EXPECT_EQ(query.result(), 0u) << "no target, no line";
}

} // namespace brain_frame_cases
