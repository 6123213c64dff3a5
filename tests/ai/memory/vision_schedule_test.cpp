// The schedule of the vision passes: nothing runs before the first
// check_next_times; the frame's quota of one frustum and two ray passes
// for all NPCs, the rest queued once and served in later frames; a queue
// of NPCs not yet due still serves the last live one ("INDIR"); the
// intervals' ranges; a destroyed memory leaves both queues.

#include <gtest/gtest.h>

#include "ai/memory/vision_schedule.h"
#include "objects/base/uobject.h"
#include "support/ai/owning_memory.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"

namespace vision_schedule_cases {

using memory_test::owning_memory;

struct npc_sight {
    gtl::intrusive_ptr<uobject> body{new uobject};
    owning_memory memory;
    visual_memory_manager& visual = memory.visual;

    npc_sight()
    {
        memory.construct(body.get());
        visual.vision.serial = true;
    }
};

struct vision_schedule_test : testing::Test {
    level_test::manual_clock clock;
    void SetUp() override
    {
        vision_schedule::reset();
        clock.advance(100);
        engine.next_frame();
    }
    void TearDown() override { vision_schedule::reset(); }
    // A new frame, `ms` later.
    void frame(u32 ms = 20)
    {
        clock.advance(ms);
        engine.next_frame();
    }
};

TEST_F(vision_schedule_test, nothing_runs_before_the_first_check_then_a_frustum_pass_is_due_in_200_ms)
{
    npc_sight a;
    a.visual.try_update();
    EXPECT_EQ(vision_schedule::passes().frustum, 0u);
    EXPECT_EQ(a.visual.check_next_times(), 250u) << "ray wait: 200 / 4 + 200";
    EXPECT_EQ(a.visual.next_frustum_time, memory_now() + 200);
    frame(200);
    a.visual.try_update();
    EXPECT_EQ(vision_schedule::passes().frustum, 1u);
    EXPECT_EQ(a.visual.next_frustum_time, visual_memory_manager::unscheduled) << "the passes alternate";
    EXPECT_GE(a.visual.frustum_interval, 1u);
    EXPECT_LE(a.visual.frustum_interval, 400u);
}

TEST_F(vision_schedule_test, two_npcs_due_in_one_frame_are_served_in_two_frames_and_queued_once)
{
    npc_sight a, b;
    a.visual.next_frustum_time = b.visual.next_frustum_time = memory_now();
    a.visual.next_raycast_time = b.visual.next_raycast_time = visual_memory_manager::unscheduled;
    a.visual.try_update();
    b.visual.try_update();
    b.visual.try_update();
    EXPECT_EQ(a.visual.last_frame, engine.frame());
    EXPECT_NE(b.visual.last_frame, engine.frame());
    EXPECT_EQ(vision_schedule::frustum_queue().count(), 1u) << "queued once";
    EXPECT_EQ(vision_schedule::passes().frustum, 1u);
    frame();
    // Another NPC's call takes the frame's pass for the queued one.
    a.visual.next_frustum_time = memory_now();
    a.visual.try_update();
    EXPECT_EQ(b.visual.last_frame, engine.frame()) << "served from the queue";
    EXPECT_NE(a.visual.last_frame, engine.frame());
    EXPECT_EQ(vision_schedule::frustum_queue().count(), 1u) << "the caller, still due, waits its turn";
    frame();
    a.visual.try_update();
    EXPECT_EQ(a.visual.last_frame, engine.frame());
}

// Three NPCs due in every frame, the same one calling first each time: it
// hands the frame's pass to the queue's head, and waits in the queue itself
// so that its own turn comes.
TEST_F(vision_schedule_test, an_npc_that_calls_first_in_every_frame_is_served_in_its_turn)
{
    npc_sight a, b, c;
    npc_sight* sights[] = {&a, &b, &c};
    for (npc_sight* n : sights)
        n->visual.next_raycast_time = visual_memory_manager::unscheduled;
    int served_a = 0;
    for (int f = 0; f < 6; ++f) {
        for (npc_sight* n : sights) {
            n->visual.next_frustum_time = memory_now();
            n->visual.next_raycast_time = visual_memory_manager::unscheduled;
        }
        for (npc_sight* n : sights)
            n->visual.try_update();
        served_a += a.visual.last_frame == engine.frame() ? 1 : 0;
        frame();
    }
    EXPECT_GE(served_a, 2) << "served in the first frame and in its turn after";
}

TEST_F(vision_schedule_test, two_ray_passes_start_per_frame_and_the_queue_serves_a_live_npc_not_yet_due)
{
    npc_sight a, b, c;
    for (npc_sight* n : {&a, &b, &c}) {
        n->visual.next_frustum_time = visual_memory_manager::unscheduled;
        n->visual.next_raycast_time = memory_now();
    }
    a.visual.try_update();
    b.visual.try_update();
    c.visual.try_update();
    const vision_schedule::pass_counts counts = vision_schedule::passes();
    EXPECT_EQ(counts.ray, 2u);
    EXPECT_EQ(vision_schedule::raycast_queue().count(), 1u);
    frame();
    c.visual.next_raycast_time = memory_now() + 5000;
    a.visual.next_raycast_time = memory_now();
    const char* reason = nullptr;
    {
        threading::scoped_lock hold(vision_schedule::queue_lock());
        EXPECT_EQ(vision_schedule::raycast_queue().get<still_wants_raycast>(&a.visual, reason, memory_now()),
                  &c.visual);
    }
    EXPECT_STREQ(reason, "INDIR");
    {
        threading::scoped_lock hold(vision_schedule::queue_lock());
        EXPECT_EQ(vision_schedule::raycast_queue().get<still_wants_raycast>(&a.visual, reason, memory_now()),
                  &a.visual);
    }
    EXPECT_STREQ(reason, "EMPTYQ");
}

TEST_F(vision_schedule_test, the_intervals_follow_the_update_time_and_the_divisor)
{
    npc_sight a;
    a.visual.parameters.min_update_time = 1000;
    a.visual.parameters.raycast_divisor = 4;
    // The passes read the parameters as the memory's update publishes them.
    u_hvector<serializable_callback, 2> callbacks;
    (void)a.visual.update(0, callbacks, 0);
    for (int i = 0; i < 20; ++i) {
        a.visual.last_frame = visual_memory_manager::unscheduled;
        {
            threading::scoped_lock hold(vision_schedule::queue_lock());
            a.visual.do_frustum();
            a.visual.last_frame = visual_memory_manager::unscheduled;
            a.visual.do_raycast();
        }
        EXPECT_GE(a.visual.frustum_interval, 801u);
        EXPECT_LE(a.visual.frustum_interval, 1200u);
        EXPECT_GE(a.visual.raycast_interval, 51u);
        EXPECT_LE(a.visual.raycast_interval, 450u);
    }
}

TEST_F(vision_schedule_test, a_destroyed_memory_leaves_both_queues)
{
    npc_sight a;
    auto b = std::make_unique<npc_sight>();
    a.visual.next_frustum_time = b->visual.next_frustum_time = memory_now();
    a.visual.try_update();
    b->visual.try_update();
    ASSERT_EQ(vision_schedule::frustum_queue().count(), 1u);
    b.reset();
    EXPECT_EQ(vision_schedule::frustum_queue().count(), 0u);
    frame();
    a.visual.next_frustum_time = memory_now();
    a.visual.try_update();
    EXPECT_EQ(a.visual.last_frame, engine.frame()) << "the queue held nothing to serve";
}

} // namespace vision_schedule_cases
