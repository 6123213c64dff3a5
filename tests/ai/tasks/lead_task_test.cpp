// The lead task: the order's bands as drawn once per goal and its load
// rules, the lagging and lost timers of a follower out of sight on a test
// clock with "follower lost" and "follower found" once per change (also
// across a change of script), the success test against the square of the
// success distance, the floor test of "closer to the goal", the wait
// beyond the max distance, another block's clear, and the active data's
// round trip.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ai/brain/base_brain_unit.h"
#include "ai/tasks/do_nothing_task.h"
#include "ai/tasks/lead_task.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "level/npc_script_writer.h"
#include "objects/base/base_npc.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/plain_game.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"

namespace lead_task_cases {

// A body whose sight the test sets.
class npc_body : public base_npc {
public:
    // Both arguments are ignored, so one flag answers for every observer and target. The tests
    // change it only on the follower's body, and that alone makes the task see or lose him.
    bool test_visible(const uobject*, u32) const override { return sees; }
    bool sees = false;
};
using body_type = uobject_t<npc_body, 0, 25>;

// The brain registers pointers to its own two members, so both tasks live exactly as long as the
// brain and the fixture can reach the lead task directly through `lead`.
class lead_brain final : public base_brain_unit {
public:
    void add_tasks() override
    {
        tasks.add_task(&lead);
        tasks.add_task(&idle);
    }
    class lead_task* lead_task() override { return &lead; }
    // The `class` keyword is needed here: inside this class the name lead_task means the member
    // function above, which hides the type.
    class lead_task lead;
    class do_nothing_task idle;
};

// A lead block as the task sees it: it notes the outputs it hears.
class noting_block final : public vs::iaction_lead {
public:
    const lead_goal& lead_order() const override { return order; }
    // Maps each output to a method that appends one word to `heard`. Binding does not record
    // anything by itself; the word appears only when the callback is run.
    serializable_callback output_callback(output which) const override
    {
        // The interface makes this method const, but the callbacks append to `heard`, so they have
        // to be bound to a non-const object.
        auto* self = const_cast<noting_block*>(this);
        switch (which) {
        case out_wait:
            return serializable_callback::bind<&noting_block::on_wait>(self, 0);
        case out_succeed:
            return serializable_callback::bind<&noting_block::on_succeed>(self, 0);
        case out_follower_lost:
            return serializable_callback::bind<&noting_block::on_lost>(self, 0);
        case out_follower_found:
            return serializable_callback::bind<&noting_block::on_found>(self, 0);
        case out_finish:
            break;
        }
        // Reached by out_finish, and also by a value outside the listed cases, so such an output
        // would show up as "finish" instead of vanishing.
        return serializable_callback::bind<&noting_block::on_finish>(self, 0);
    }
    vs::block* dcast_block() override { return nullptr; }

    void on_wait() { heard.push_back("wait"); }
    void on_succeed() { heard.push_back("succeed"); }
    void on_lost() { heard.push_back("follower lost"); }
    void on_found() { heard.push_back("follower found"); }
    void on_finish() { heard.push_back("finish"); }

    lead_goal order;
    std::vector<std::string> heard;
};

// The reader gets a bare pointer and a length, so the callers keep the bytes in a named local
// until the last read is done. The new reader is owned by the intrusive_ptr from the start.
u_archive_ptr reading(const vfx::bytes& bytes)
{
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

using heard = std::vector<std::string>;

// Wires one NPC, one follower and one goal body to a brain and a noting block. A test usually
// edits block.order, passes it to goal(), places the bodies, calls after() and then reads the
// precondition bits or the words heard.
class lead_tasks : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_level = &level;
        g_game = &game;
        // Health has to be above zero before a test begins, because the task refuses to be active
        // with a dead follower.
        body->health = follower->health = goal->health = 100;
        brain.construct(body.get(), nullptr);
        block.order.follower = u_link(follower.get());
        block.order.goal_point = u_link(goal.get());
        goal->xform.c = {50, 0, 0, 1};
    }
    void TearDown() override
    {
        // The brain goes down while g_game and g_level are still set, the reverse of SetUp, so its
        // teardown can still use them.
        brain.destroy();
        g_game = nullptr;
        g_level = nullptr;
    }
    lead_task& task() { return brain.lead; }
    // Lead 2 m, retrieve 4 m: lagging beyond 8 m.
    void fixed_bands()
    {
        // With minimum equal to maximum the random draw has one possible result, so the tests can
        // count on exact limits: 4 times the lead distance of 2 gives the 8 m.
        block.order.lead_distance_min = block.order.lead_distance_max = 2;
        block.order.retrieve_distance_min = block.order.retrieve_distance_max = 4;
    }
    // `ms` (a multiple of 100) of engine time, one heavy update, the game's deferred list run;
    // what the block heard.
    heard after(u32 ms)
    {
        // The engine's clock takes at most a short frame per step.
        for (u32 step = 0; step < ms; step += 100)
            clock.advance(100);
        // The task is updated once, after the whole span. after(1900) moves the clock 19 times,
        // but a timer that runs out on the way is noticed only here, at the end. A value such as
        // 150 would move the clock by 200 while the task is told 150, hence the multiple of 100.
        task().update_task_preconds(ms);
        // Outputs are queued on the game's deferred list, so without this call the block would
        // have heard nothing yet.
        game.frame_callbacks.process();
        heard got;
        // Swapping empties the block's list, so each call returns only what was heard since the
        // previous one and an empty result proves that nothing fired again.
        got.swap(block.heard);
        return got;
    }
    bool bit(u32 precond) const { return brain.preconds.test(precond); }

    // Members are built in this order and destroyed in reverse, so the clock, level and game exist
    // before the bodies and the brain and outlast them.
    level_test::manual_clock clock;
    support::frame_level level;
    support::plain_game game;
    gtl::intrusive_ptr<body_type> body{new body_type};
    gtl::intrusive_ptr<body_type> follower{new body_type};
    gtl::intrusive_ptr<body_type> goal{new body_type};
    lead_brain brain;
    noting_block block;
};

TEST_F(lead_tasks, a_goal_draws_each_band_once_and_retrieve_stays_above_lead)
{
    // Ordered comparisons with NaN are false, so a plain "less than" check would let it pass as a
    // valid distance. The last row makes sure it is replaced.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct row {
        const char* what;
        float wait_min, wait_max, lead_min, lead_max, retrieve_min, retrieve_max;
        float want_wait, want_lead, want_retrieve;
    };
    // A zero maximum and a reversed band are different cases: wait 3/0 means no wait at all, while
    // wait 3/1 gives 3. Retrieve 3 under lead 4 becomes 4 + 1.5 = 5.5, and an unset lead of 0/0
    // falls back to 4 before that sum is made.
    const row rows[] = {
        {"lead 0/0 and retrieve 0/0", 0, 0, 0, 0, 0, 0, 0, 4, 5.5f},
        {"retrieve 3/3 under lead 4", 0, 0, 4, 4, 3, 3, 0, 4, 5.5f},
        {"wait 2/2", 2, 2, 5, 5, 8, 8, 2, 5, 8},
        {"wait min without a max: none", 3, 0, 5, 5, 8, 8, 0, 5, 8},
        {"reversed bands draw their minimum", 3, 1, 7, 5, 10, 8, 3, 7, 10},
        {"NaN retrieve: lead + 1.5", 0, 0, 2, 2, nan, nan, 0, 2, 3.5f},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        block.order.wait_distance_min = each.wait_min;
        block.order.wait_distance_max = each.wait_max;
        block.order.lead_distance_min = each.lead_min;
        block.order.lead_distance_max = each.lead_max;
        block.order.retrieve_distance_min = each.retrieve_min;
        block.order.retrieve_distance_max = each.retrieve_max;
        // A null block drops the order whoever gave it. Without this, goal() would treat the next
        // row as a repeat from the same block and keep the distances of the row before.
        task().clear_goal(nullptr);
        ASSERT_TRUE(task().goal(block.order, &block));
        // The task writes the drawn value into both ends of the band in its own order, which is
        // why each pair below has to match one expected number.
        const lead_goal& o = task().order;
        EXPECT_FLOAT_EQ(o.wait_distance_min, each.want_wait);
        EXPECT_FLOAT_EQ(o.wait_distance_max, each.want_wait);
        EXPECT_FLOAT_EQ(o.lead_distance_min, each.want_lead);
        EXPECT_FLOAT_EQ(o.lead_distance_max, each.want_lead);
        EXPECT_FLOAT_EQ(o.retrieve_distance_min, each.want_retrieve);
        EXPECT_FLOAT_EQ(o.retrieve_distance_max, each.want_retrieve);
    }
    // Only the lead band is changed. Retrieve is still NaN from the last row, so the task has to
    // derive it from whatever lead distance it draws between 2 and 9.
    block.order.lead_distance_min = 2;
    block.order.lead_distance_max = 9;
    task().clear_goal(nullptr);
    ASSERT_TRUE(task().goal(block.order, &block));
    const float drawn = task().order.lead_distance_min;
    EXPECT_GE(drawn, 2);
    EXPECT_LE(drawn, 9);
    EXPECT_GE(task().order.retrieve_distance_min, drawn + 1.5f);
    // Repeated goals from one block must not draw again. If the last call did, it could match the
    // first value only by chance.
    for (int again = 0; again < 8; ++again)
        ASSERT_TRUE(task().goal(block.order, &block));
    EXPECT_EQ(task().order.lead_distance_min, drawn) << "the same block keeps its draw";

    lead_goal no_follower = block.order;
    // The order is refused because its follower link holds no id. It comes from a different block,
    // so the check on order_block() shows that the refusal happens before the current lead is
    // replaced.
    no_follower.follower = u_link(uobject_link_base::no_id);
    noting_block other;
    EXPECT_FALSE(task().goal(no_follower, &other));
    EXPECT_EQ(task().order_block(), &block) << "a refused order changes nothing";
}

TEST_F(lead_tasks, a_loaded_order_raises_each_maximum_to_its_minimum)
{
    struct row {
        const char* what;
        vfx::lead_order_record record;
        float wait_max, lead_max, retrieve_max;
    };
    // Loading only lifts each maximum to its minimum and draws nothing. A zero maximum is lifted
    // too: wait 1/0 loads with maximum 1, unlike the wait of 3/0 handed straight to goal(), which
    // counts as none.
    const row rows[] = {
        {"the defaults", {}, 0, 7, 10},
        {"reversed bands", {.wait_min = 3, .wait_max = 1, .lead_min = 7, .lead_max = 5, .retrieve_min = 10, .retrieve_max = 8},
         3, 7, 10},
        {"maxima 0", {.wait_min = 1, .wait_max = 0, .lead_min = 2, .lead_max = 0, .retrieve_min = 3, .retrieve_max = 0}, 1, 2, 3},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_lead_order(out, each.record); });
        u_archive_ptr in = reading(bytes);
        lead_goal order;
        ASSERT_TRUE(order.load(*in));
        EXPECT_FLOAT_EQ(order.wait_distance_max, each.wait_max);
        EXPECT_FLOAT_EQ(order.lead_distance_max, each.lead_max);
        EXPECT_FLOAT_EQ(order.retrieve_distance_max, each.retrieve_max);
        EXPECT_EQ(order.flags, each.record.flags);
    }
    // The flags are written as 2 because a fresh lead_goal holds 10. A load that copied fields
    // before noticing the cut could then be told from one that left the order alone.
    const vfx::bytes whole = vfx::archive_bytes(0, [](u_archive& out) { vfx::write_lead_order(out, {.flags = 2}); });
    const vfx::bytes half(whole.begin(), whole.begin() + s32(whole.size() / 2));
    u_archive_ptr cut = reading(half);
    lead_goal order;
    EXPECT_FALSE(order.load(*cut)) << "damaged data";
    EXPECT_EQ(order.flags, 10u) << "and nothing changed";
}

TEST_F(lead_tasks, a_follower_out_of_sight_lags_then_is_lost_and_found_once_per_change)
{
    fixed_bands();
    ASSERT_TRUE(task().goal(block.order, &block));
    // Behind the NPC (the goal is at x 50), within the lead band's 8 m.
    follower->xform.c = {-3, 0, 0, 1};
    EXPECT_EQ(after(100), heard{}) << "out of sight: the sight timer starts (2 to 3 s)";
    EXPECT_TRUE(bit(ai::precond_lead_follower_not_lagging));
    // The sight timer started at the 100 ms update. This step ends 1900 ms after that, just short
    // of the shortest draw, and the next ends 3000 ms after it, at the longest, so the result does
    // not depend on the random length.
    EXPECT_EQ(after(1900), heard{});
    EXPECT_FALSE(bit(ai::precond_lead_follower_lagging)) << "not yet 2 s";
    EXPECT_EQ(after(1100), heard{});
    EXPECT_TRUE(bit(ai::precond_lead_follower_lagging)) << "3 s out of sight: lagging";
    // The same bracket for the second timer, which starts when lagging is noticed: 2900 ms is
    // below its 3 s minimum, and 1100 ms more reaches the 4 s maximum.
    EXPECT_EQ(after(2900), heard{}) << "the lost timer runs 3 to 4 s";
    EXPECT_FALSE(bit(ai::precond_lead_follower_lost));
    EXPECT_EQ(after(1100), (heard{"follower lost"}));
    EXPECT_EQ(after(100), heard{}) << "once per change";

    ai::preconds fresh = {};
    // Changing the script replaces the precondition set, so the task copies its lasting bits into
    // the new one. Without the copy, the loss would be missing from the set on which the next
    // script starts.
    task().preserve_preconds(brain.preconds, fresh);
    EXPECT_TRUE(fresh.test(ai::precond_lead_follower_lost)) << "kept across a change of script";
    brain.preconds = fresh;
    EXPECT_EQ(after(100), heard{}) << "the new script's set does not fire again";
    // Here the bit is wiped altogether, yet no second "follower lost" comes. The task must
    // therefore remember the loss outside the bits, and the checks below show that it sets the bit
    // again.
    brain.preconds = {};
    EXPECT_EQ(after(100), heard{}) << "nor another task's script, whose set lacks the bit";

    follower->sees = true;
    // At 20 m he is beyond the 8 m limit, so sight alone does not end the loss. "Follower found"
    // waits until he stops lagging as well, which happens at 1 m.
    follower->xform.c = {-20, 0, 0, 1};
    EXPECT_EQ(after(100), heard{}) << "seen again, but still lagging far behind";
    EXPECT_TRUE(bit(ai::precond_lead_have_follower_los));
    EXPECT_TRUE(bit(ai::precond_lead_follower_lost));
    follower->xform.c = {-1, 0, 0, 1};
    EXPECT_EQ(after(100), (heard{"follower found"})) << "he stops lagging";
    EXPECT_TRUE(bit(ai::precond_lead_follower_very_close));
    EXPECT_EQ(after(100), heard{});
}

// Leading without a current path (the last stretch, walked straight): a
// follower far behind lags, one walking ahead of the NPC does not.
TEST_F(lead_tasks, leading_without_a_path_a_follower_far_behind_lags)
{
    fixed_bands();
    // With the follower in sight the sight timer cannot cause lagging, so in these rows only the
    // distance decides.
    follower->sees = true;
    ASSERT_TRUE(task().goal(block.order, &block));
    // Sets the running script by hand, so that the update takes the rule for an NPC already
    // leading. The two assertions after it confirm that script and the empty path before any
    // distance is tried.
    task().cur_scr_id(ai::scr_lead_player);
    ASSERT_EQ(task().current_scr(), ai::scr_lead_player);
    ASSERT_EQ(brain.animation.path_manager.waypoints.size(), 0u);
    struct row {
        const char* what;
        float x;
        bool lagging;
    };
    const row rows[] = {
        {"9 m behind, beyond 4 lead distances", -9, true},
        {"7 m behind, within them", -7, false},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        // Clearing the set keeps the lagging bit of one row from deciding the next.
        brain.preconds = {};
        follower->xform.c = {each.x, 0, 0, 1};
        after(100);
        EXPECT_EQ(bit(ai::precond_lead_follower_lagging), each.lagging);
    }
}

TEST_F(lead_tasks, success_compares_the_distance_with_the_square_of_the_setting)
{
    block.order.lead_distance_min = block.order.lead_distance_max = 1;
    block.order.success_distance = 2;
    goal->xform.c = {0, 0, 0, 1};
    follower->sees = true;
    struct row {
        const char* what;
        u32 flags;
        float follower_x, npc_y;
        bool success;
    };
    // The setting of 2 is squared but the measured distance is not: 3.9 is below 4 and succeeds,
    // 4.1 is not. Flags 11 is 10 with bit 0 added, which blocks success at the same distance. In
    // the last row both bodies are raised, so their gap stays 3.9 m and only the NPC's height
    // above the goal differs.
    const row rows[] = {
        {"3.9 m counts for 2 m (3.9 < 2 squared)", 10, 3.9f, 0, true},
        {"4.1 m does not", 10, 4.1f, 0, false},
        {"never by itself with flags bit 0", 11, 3.9f, 0, false},
        {"the NPC 4 m above the goal", 10, 3.9f, 4, false},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        block.order.flags = each.flags;
        task().clear_goal(nullptr);
        ASSERT_TRUE(task().goal(block.order, &block));
        brain.preconds = {};
        body->xform.c = {0, each.npc_y, 0, 1};
        follower->xform.c = {each.follower_x, each.npc_y, 0, 1};
        after(100);
        EXPECT_EQ(bit(ai::precond_lead_success), each.success);
        // The bit and the script choice must agree: select_script() picks the success script in
        // exactly the rows where success is expected.
        EXPECT_EQ(task().select_script() == ai::scr_lead_succeed, each.success);
    }
}

TEST_F(lead_tasks, closer_to_the_goal_needs_the_same_floor_and_the_max_distance_makes_the_npc_wait)
{
    fixed_bands();
    follower->sees = true;
    // This local holds the next point's body for the whole test, while the order refers to it only
    // through a link.
    auto next = gtl::intrusive_ptr<body_type>(new body_type);
    next->xform.c = {10, 0, 0, 1};
    block.order.next_point = u_link(next.get());
    ASSERT_TRUE(task().goal(block.order, &block));
    struct row {
        const char* what;
        float x, y;
        bool closer;
    };
    // The NPC is 10 m from the next point. At x 6 the follower is 4 m from it, at x -2 he is 12 m.
    // Raised by 4 m he would still be nearer in a straight line, about 5.7 m, so the last row
    // fails on height alone: the difference must stay below 4.
    const row rows[] = {
        {"ahead on the floor", 6, 0, true},
        {"behind", -2, 0, false},
        {"ahead, 3.9 m above the next point", 6, 3.9f, true},
        {"ahead, 4 m above the next point", 6, 4, false},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        follower->xform.c = {each.x, each.y, 0, 1};
        after(100);
        EXPECT_EQ(bit(ai::precond_lead_follower_closer_to_goal), each.closer);
    }
    body->xform.c = {-100, 0, 0, 1};
    // The follower stays 1 m beside the NPC, so the wait comes from the distance to the goal and
    // not from his lagging behind.
    follower->xform.c = {-100, 0, 1, 1};
    after(100);
    EXPECT_EQ(task().select_script(), ai::scr_lead_wait) << "150 m from the goal, beyond 120";
}

TEST_F(lead_tasks, another_blocks_clear_leaves_the_lead_and_a_face_goal_order_takes_the_points_yaw)
{
    block.order.flags = 10 | lead_goal::face_goal;
    // The forward axis points along x, so the yaw is atan2(1, 0), a quarter turn. With the
    // arguments swapped it would be 0.
    goal->xform.k = {1, 0, 0, 0};
    ASSERT_TRUE(task().goal(block.order, &block));
    EXPECT_NEAR(task().goal_yaw, 1.5707963f, 1e-6f) << "atan2(x, z) of the point's forward axis";
    noting_block other;
    task().clear_goal(&other);
    EXPECT_TRUE(task().has_order());
    EXPECT_TRUE(task().can_be_active(0, 0));
    // A dead follower only makes the task ineligible. The order itself stays until its own block
    // clears it.
    follower->health = 0;
    EXPECT_FALSE(task().can_be_active(0, 0)) << "a dead follower";
    follower->health = 100;
    task().clear_goal(&block);
    EXPECT_FALSE(task().has_order());
    EXPECT_EQ(task().order_block(), nullptr);
    // Runs the deferred list first. Otherwise an output queued by the clear would go unheard and
    // the check below would pass for nothing.
    game.frame_callbacks.process();
    EXPECT_TRUE(block.heard.empty()) << "a clear does not end the block's action";
}

TEST_F(lead_tasks, the_active_data_keeps_the_drawn_distances_the_timers_and_the_switches)
{
    // A wide band makes the draw matter: the loaded task must show the number already drawn, not a
    // new one from 2 to 9.
    block.order.lead_distance_min = 2;
    block.order.lead_distance_max = 9;
    block.order.flags = 10 | lead_goal::face_goal;
    goal->xform.k = {0, 0, 1, 0};
    ASSERT_TRUE(task().goal(block.order, &block));
    const lead_goal drawn = task().order;
    task().goto_waitpoint = true;
    // One deadline ahead and one already passed, because they are saved differently: the first
    // comes back with its 1500 ms left, the second as 0, meaning unset.
    task().lost_timer = engine.timing().engine_time() + 1500;
    task().lost_los_timer = 1;  // passed: saved as never
    task().set_mark();
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { task().save_active(out, body.get()); });

    gtl::intrusive_ptr<body_type> other{new body_type};
    // A second brain that never received a goal, so the order and switches checked below can come
    // only from the archive or from defaults.
    lead_brain again;
    other->health = 100;
    again.construct(other.get(), nullptr);
    u_archive_ptr in = reading(saved);
    again.lead.load_active(*in, other.get(), 1);
    EXPECT_FALSE(in->failed());
    EXPECT_FLOAT_EQ(again.lead.order.lead_distance_min, drawn.lead_distance_min);
    EXPECT_FLOAT_EQ(again.lead.order.lead_distance_max, drawn.lead_distance_max);
    EXPECT_FLOAT_EQ(again.lead.order.retrieve_distance_min, drawn.retrieve_distance_min);
    EXPECT_FLOAT_EQ(again.lead.order.success_distance, 8);
    EXPECT_FLOAT_EQ(again.lead.goal_yaw, 0);
    EXPECT_TRUE(again.lead.goto_waitpoint);
    EXPECT_FALSE(again.lead.resume_leading);
    // Nothing moves the test clock between saving and loading, so the restored deadline equals the
    // original one.
    EXPECT_EQ(again.lead.lost_timer, engine.timing().engine_time() + 1500);
    EXPECT_EQ(again.lead.lost_los_timer, 0u) << "a passed deadline loads unset";
    EXPECT_EQ(again.lead.next_lead_idle, engine.timing().engine_time() + 10000);
    EXPECT_FLOAT_EQ(again.lead.tolerance, lead_task::no_mark) << "the mark is not saved";
    // TearDown destroys only the fixture's brain. This one has to be shut down here, while its
    // body and the global level and game still exist.
    again.destroy();
}

TEST_F(lead_tasks, arriving_waits_while_the_npc_speaks_but_not_while_it_breathes)
{
    ASSERT_TRUE(task().goal(block.order, &block));
    ai_script_part arrive;
    arrive.code = ai::part_lead_arrive;
    struct row {
        const char* what;
        u32 playing;
        bool breathing;
        int answer;
    };
    // An answer of 1 lets the script go on and 0 holds it at this part. A breath also counts as a
    // playing sound, so the playing count alone would make the NPC wait for its own breathing.
    const row rows[] = {
        {"silent", 0, false, 1},
        {"speaking", 1, false, 0},
        {"breathing", 1, true, 1},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        brain.voice.playing = each.playing;
        brain.voice.breath_playing = each.breathing;
        EXPECT_EQ(task().is_speaking(), each.answer == 0);
        EXPECT_EQ(task().part_run(arrive), each.answer);
    }
}

} // namespace lead_task_cases
