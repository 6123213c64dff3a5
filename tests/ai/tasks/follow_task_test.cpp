// The follow task: the order's zero bands and load rules, the range test's
// height allowance, the edge-only "leader far", "leader OK" and "leader
// near" over a walk and across a change of script, a leader who dies, a
// fight that keeps the task off, and the active data's round trip.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/brain/base_brain_unit.h"
#include "ai/tasks/do_nothing_task.h"
#include "ai/tasks/follow_task.h"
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

namespace follow_task_cases {

class npc_body : public base_npc {};
using body_type = uobject_t<npc_body, 0, 25>;

// A brain with just the follow task and an idle one. Both are members, since the list is given
// their addresses.
class follow_brain final : public base_brain_unit {
public:
    void add_tasks() override
    {
        tasks.add_task(&follow);
        tasks.add_task(&idle);
    }
    // The word `class` is needed because inside this brain `follow_task` names the method, which
    // hides the type of the same name.
    class follow_task* follow_task() override { return &follow; }
    class follow_task follow;
    class do_nothing_task idle;
};

// A follow block as the task sees it: it notes the outputs it hears.
class noting_block final : public vs::iaction_follow {
public:
    const follow_goal& follow_order() const override { return order; }
    // Each output is bound to a method that adds one word to `heard`. Nothing is noted here: the
    // word appears only when the callback runs, which in these tests is when the game's deferred
    // list is processed.
    serializable_callback output_callback(output which) const override
    {
        // The callbacks change `heard`, so they need a non-const block. The cast is valid because
        // the blocks in these tests are not const objects.
        auto* self = const_cast<noting_block*>(this);
        switch (which) {
        case out_wait:
            return serializable_callback::bind<&noting_block::on_wait>(self, 0);
        case out_leader_near:
            return serializable_callback::bind<&noting_block::on_near>(self, 0);
        case out_leader_far:
            return serializable_callback::bind<&noting_block::on_far>(self, 0);
        case out_leader_ok:
            return serializable_callback::bind<&noting_block::on_ok>(self, 0);
        // Finish leaves the switch and shares the last return, so the function returns a callback
        // for any value of `which`.
        case out_finish:
            break;
        }
        return serializable_callback::bind<&noting_block::on_finish>(self, 0);
    }
    vs::block* dcast_block() override { return nullptr; }

    void on_wait() { heard.push_back("wait"); }
    void on_near() { heard.push_back("leader near"); }
    void on_far() { heard.push_back("leader far"); }
    void on_ok() { heard.push_back("leader OK"); }
    void on_finish() { heard.push_back("finish"); }

    // Tests edit this order and then pass it to goal(). The task works from an order of its own,
    // so once it is accepted they change `task().order` instead.
    follow_goal order;
    std::vector<std::string> heard;
};

// The archive over `bytes`, which must outlive it.
u_archive_ptr reading(const vfx::bytes& bytes)
{
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

// An NPC, a leader and a block whose order names that leader. Tests hand the order to the task
// with goal(), move the leader, and compare what the block hears.
class follow_tasks : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Level and game come before the brain is constructed, and TearDown clears them only after
        // it is destroyed.
        g_level = &level;
        g_game = &game;
        body->health = 100;
        leader->health = 100;
        brain.construct(body.get(), nullptr);
        // The link is needed in every test, because goal() refuses an order without a leader.
        block.order.leader = u_link(leader.get());
    }
    void TearDown() override
    {
        brain.destroy();
        g_game = nullptr;
        g_level = nullptr;
    }
    follow_task& task() { return brain.follow; }
    // Bands that draw the same every time: follow 4, near 2, far 12 m.
    void fixed_bands()
    {
        // A band whose bounds are equal gives its minimum, which takes chance out of the
        // distances.
        block.order.follow_distance_min = block.order.follow_distance_max = 4;
        block.order.near_distance_min = block.order.near_distance_max = 2;
        block.order.far_distance_min = block.order.far_distance_max = 12;
    }
    // The leader at `x` m from the NPC, one heavy update, the game's
    // deferred list run; what the block heard since the last call.
    std::vector<std::string> leader_at(float x)
    {
        leader->xform.c = {x, 0, 0, 1};
        clock.advance(100);
        task().update_task_preconds(100);
        // The task only queues its outputs while it updates its bits. Without this call `heard`
        // would stay empty.
        game.frame_callbacks.process();
        std::vector<std::string> heard;
        // The swap empties the block's list, so the next call returns only new words.
        heard.swap(block.heard);
        return heard;
    }

    level_test::manual_clock clock;
    support::frame_level level;
    support::plain_game game;
    gtl::intrusive_ptr<body_type> body{new body_type};
    gtl::intrusive_ptr<body_type> leader{new body_type};
    follow_brain brain;
    noting_block block;
};

using heard = std::vector<std::string>;

TEST_F(follow_tasks, zero_bands_take_their_defaults_from_the_follow_band)
{
    struct row {
        const char* what;
        float follow_min, follow_max, near_min, near_max, far_min, far_max;
        float want_follow_min, want_follow_max, want_near_min, want_near_max, want_far_min, want_far_max;
    };
    // Only the row with all bands 0 is filled in: follow becomes 4, near 2.5 and far 12. In the
    // second row a near minimum of 0 is kept, and reversed bands are neither swapped nor raised
    // here.
    const row rows[] = {
        {"all bands 0", 0, 0, 0, 0, 0, 0, 4, 4, 2.5f, 2.5f, 12, 12},
        {"near min 0 under a follow min of 1", 1, 6, 0, 2, 8, 10, 1, 6, 0, 2, 8, 10},
        {"reversed bands stay as given", 6, 3, 2, 1, 10, 8, 6, 3, 2, 1, 10, 8},
        {"the block's defaults", 3, 5, 1, 2, 8, 10, 3, 5, 1, 2, 8, 10},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        block.order.follow_distance_min = each.follow_min;
        block.order.follow_distance_max = each.follow_max;
        block.order.near_distance_min = each.near_min;
        block.order.near_distance_max = each.near_max;
        block.order.far_distance_min = each.far_min;
        block.order.far_distance_max = each.far_max;
        ASSERT_TRUE(task().goal(block.order, &block));
        EXPECT_FLOAT_EQ(task().order.follow_distance_min, each.want_follow_min);
        EXPECT_FLOAT_EQ(task().order.follow_distance_max, each.want_follow_max);
        EXPECT_FLOAT_EQ(task().order.near_distance_min, each.want_near_min);
        EXPECT_FLOAT_EQ(task().order.near_distance_max, each.want_near_max);
        EXPECT_FLOAT_EQ(task().order.far_distance_min, each.want_far_min);
        EXPECT_FLOAT_EQ(task().order.far_distance_max, each.want_far_max);
        // Draws the working distance from the accepted band. The band 1 to 6 may give any value
        // from 1 up, while the reversed 6 to 3 must give exactly 6.
        task().update_follow();
        EXPECT_GE(task().follow_distance, each.want_follow_min);
        if (each.want_follow_max <= each.want_follow_min) {
            EXPECT_FLOAT_EQ(task().follow_distance, each.want_follow_min) << "equal or reversed: the minimum";
        }
    }
    const float kept = task().order.follow_distance_min;
    // A default order names no leader, so it is refused as a whole: the bands and the block of the
    // last accepted order both stay.
    EXPECT_FALSE(task().goal(follow_goal{}, &block)) << "no leader";
    EXPECT_EQ(task().order.follow_distance_min, kept) << "a refused order changes nothing";
    EXPECT_EQ(task().order_block(), &block);
}

TEST_F(follow_tasks, a_loaded_order_raises_each_maximum_above_its_minimum)
{
    struct row {
        const char* what;
        vfx::follow_order_record record;
        float follow_max, near_max;
        u32 delay_max;
    };
    // Loading is stricter than goal(), which keeps reversed bands. A maximum below its minimum
    // becomes the minimum plus a small step: 6 gives 6.001 for distances and 5000 gives 5001 for
    // delays. A delay minimum of 0xFFFFFFFF has no room for the step, which would wrap to 0, so
    // the maximum stops at the same value.
    const row rows[] = {
        {"the defaults", {}, 5, 2, 10000},
        {"follow max below min", {.follow_min = 6, .follow_max = 2}, 6.001f, 2, 10000},
        {"near max 0", {.near_min = 1.5f, .near_max = 0}, 5, 1.501f, 10000},
        {"delay max 0", {.near_delay_min = 5000, .near_delay_max = 0}, 5, 2, 5001},
        {"delay min at the top", {.near_delay_min = 0xFFFFFFFF, .near_delay_max = 0}, 5, 2, 0xFFFFFFFF},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        const vfx::bytes bytes =
            vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_follow_order(out, each.record); });
        u_archive_ptr in = reading(bytes);
        follow_goal order;
        ASSERT_TRUE(order.load(*in));
        EXPECT_FLOAT_EQ(order.follow_distance_max, each.follow_max);
        EXPECT_FLOAT_EQ(order.near_distance_max, each.near_max);
        EXPECT_EQ(order.near_delay_max, each.delay_max);
        EXPECT_EQ(order.flags, each.record.flags);
    }
    // The flags are saved as 2, unlike the 0xFFFFFFFF of a fresh order, so a load that copied them
    // before failing would show.
    const vfx::bytes whole = vfx::archive_bytes(0, [](u_archive& out) { vfx::write_follow_order(out, {.flags = 2}); });
    // The cut copy gets a name of its own because the archive reads straight from it.
    const vfx::bytes half(whole.begin(), whole.begin() + s32(whole.size() / 2));
    u_archive_ptr cut = reading(half);
    follow_goal order;
    EXPECT_FALSE(order.load(*cut)) << "damaged data";
    EXPECT_EQ(order.flags, 0xFFFFFFFFu) << "and nothing changed";
}

TEST_F(follow_tasks, the_height_allowance_grows_from_the_centre_to_half_the_radius)
{
    ASSERT_TRUE(task().goal(block.order, &block));
    struct row {
        const char* what;
        float x, y;
        bool in_range;
    };
    // The radius is measured along the ground: 4 m away and 1.9 m up passes, though the straight
    // line is about 4.43 m. The rows bracket the allowance between 0.9 and 1.2 m beside the NPC
    // and between 1.9 and 2.1 m at the radius. In the last row distance alone refuses.
    const row rows[] = {
        {"0.9 m above, right beside", 0.1f, 0.9f, true},
        {"1.2 m above, right beside", 0.1f, 1.2f, false},
        {"1.9 m above at half the radius", 2, 1.9f, true},
        {"1.9 m above at the radius", 4, 1.9f, true},
        {"2.1 m above at the radius", 4, 2.1f, false},
        {"beyond the radius", 4.1f, 0, false},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        leader->xform.c = {each.x, each.y, 0, 1};
        EXPECT_EQ(task().is_goal_in_range(4, 1, false), each.in_range);
    }
}

TEST_F(follow_tasks, the_outputs_fire_on_edges_only)
{
    fixed_bands();
    ASSERT_TRUE(task().goal(block.order, &block));
    // The brain's planned-step motor needs 1.5 m to stop at the bands'
    // speed: far beyond 13.5 m, away beyond 5.5 m, near within 3.5 m.
    EXPECT_EQ(leader_at(30), (heard{"leader far"}));
    EXPECT_EQ(leader_at(30), heard{}) << "a leader who stays far";
    // 8 m lies between 5.5 and 13.5, so the leader stops being far but is still away, and nothing
    // is said. "leader OK" waits until he is no longer away either, which 4.5 m achieves.
    EXPECT_EQ(leader_at(8), heard{}) << "not far, still away";
    EXPECT_EQ(leader_at(4.5f), (heard{"leader OK"}));
    EXPECT_EQ(leader_at(1.5f), (heard{"leader near"}));
    EXPECT_EQ(leader_at(1.5f), heard{});
    // "leader far" can fire again because the leader has come back since the last time.
    EXPECT_EQ(leader_at(30), (heard{"leader far"}));
    // One update crosses both limits, and the order is fixed: OK first, then near.
    EXPECT_EQ(leader_at(1.5f), (heard{"leader OK", "leader near"})) << "far straight to near";
}

TEST_F(follow_tasks, a_change_of_script_keeps_the_distance_bits)
{
    fixed_bands();
    ASSERT_TRUE(task().goal(block.order, &block));
    EXPECT_EQ(leader_at(30), (heard{"leader far"}));
    // Stands for the empty set that a new script starts with. preserve_preconds carries the
    // distance bits over from the old set.
    ai::preconds fresh = {};
    task().preserve_preconds(brain.preconds, fresh);
    EXPECT_TRUE(fresh.test(ai::precond_follow_leader_far));
    EXPECT_TRUE(fresh.test(ai::precond_follow_leader_away));
    // The leader has been at 30 m only, so there was no near bit to carry over.
    EXPECT_FALSE(fresh.test(ai::precond_follow_leader_near));
    brain.preconds = fresh;
    EXPECT_EQ(leader_at(30), heard{}) << "the new script's set does not fire again";
    // With the whole set wiped the bits cannot tell that "leader far" was already sent, so the
    // task has to remember it apart from them.
    brain.preconds = {};
    EXPECT_EQ(leader_at(30), heard{}) << "nor another task's script, whose set lacks the bits";
    EXPECT_EQ(leader_at(1.5f), (heard{"leader OK", "leader near"}));
    // The same wipe for the near side: the output must not repeat while the leader stays at 1.5 m.
    brain.preconds = {};
    EXPECT_EQ(leader_at(1.5f), heard{});
}

TEST_F(follow_tasks, a_dead_leader_ends_the_order_and_a_fight_keeps_the_task_off)
{
    ASSERT_TRUE(task().goal(block.order, &block));
    // Shows the order can run as it stands, so each refusal below comes from the one thing changed
    // just before it.
    EXPECT_TRUE(task().can_be_active(0, 0));
    EXPECT_FALSE(task().can_be_active(0, 1)) << "a dead NPC";
    brain.preconds.set(ai::precond_light_damage);
    EXPECT_FALSE(task().can_be_active(0, 0)) << "hurt";
    brain.preconds.reset(ai::precond_light_damage);
    // The leader merely serves as a living object to point at; what counts is that the brain has
    // an enemy.
    brain.enemy = gtl::weak_ptr<uobject>(leader.get());
    task().order.flags = 0;
    EXPECT_FALSE(task().can_be_active(0, 0)) << "an enemy without ignore combat";
    task().order.flags = follow_goal::ignore_combat;
    EXPECT_TRUE(task().can_be_active(0, 0));
    // Removed before the leader dies, so that the failure below is due to his death alone.
    brain.enemy.reset();

    leader->health = 0;
    // Choosing a script is where the death is noticed: the order is dropped at once, and the
    // finish output is heard when the deferred list runs.
    EXPECT_EQ(task().select_script(), ai::scr_fail);
    EXPECT_FALSE(task().has_order());
    game.frame_callbacks.process();
    EXPECT_EQ(block.heard, (heard{"finish"}));
    EXPECT_EQ(task().order_block(), nullptr);
}

TEST_F(follow_tasks, a_detached_block_is_forgotten_without_a_word)
{
    ASSERT_TRUE(task().goal(block.order, &block));
    noting_block other;
    // A detach counts only when it comes from the block that gave the order.
    task().detach(&other);
    EXPECT_TRUE(task().has_order()) << "another block's detach";
    task().detach(&block);
    EXPECT_FALSE(task().has_order());
    EXPECT_EQ(task().order_block(), nullptr);
    // The list is run so that a queued output would reach the block; otherwise the empty check
    // would prove nothing.
    game.frame_callbacks.process();
    EXPECT_TRUE(block.heard.empty());
}

TEST_F(follow_tasks, the_active_data_keeps_the_bands_the_switches_and_the_mark)
{
    // The bounds 2 and 7 differ from the defaults of 3 and 5, so bands that were not loaded would
    // be noticed.
    block.order.follow_distance_min = 2;
    block.order.follow_distance_max = 7;
    ASSERT_TRUE(task().goal(block.order, &block));
    // Two switches are on and resume_following stays off, so a load that mixed them up would be
    // caught.
    task().goto_waitpoint = true;
    task().first_facing = true;
    leader->xform.c = {1, 0, 1, 1};
    task().set_mark();
    // The clock stands still between saving and loading, so the deadline must come back at exactly
    // the same time.
    task().leader_near = engine.timing().engine_time() + 2000;
    task().leader_visible = 1;  // passed: saved as never
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { task().save_active(out, body.get()); });

    // A second body and brain, constructed before the load, so nothing can carry over except
    // through the archive.
    gtl::intrusive_ptr<body_type> other{new body_type};
    follow_brain again;
    other->health = 100;
    again.construct(other.get(), nullptr);
    u_archive_ptr in = reading(saved);
    again.follow.load_active(*in, other.get(), 1);
    EXPECT_FALSE(in->failed());
    EXPECT_FLOAT_EQ(again.follow.order.follow_distance_min, 2);
    EXPECT_FLOAT_EQ(again.follow.order.follow_distance_max, 7);
    EXPECT_FLOAT_EQ(again.follow.order.near_distance_min, 1);
    EXPECT_TRUE(again.follow.goto_waitpoint);
    EXPECT_FALSE(again.follow.resume_following);
    EXPECT_TRUE(again.follow.first_facing);
    EXPECT_FLOAT_EQ(again.follow.tolerance, follow_task::mark_tolerance);
    EXPECT_FLOAT_EQ(again.follow.mark.z, 1);
    EXPECT_EQ(again.follow.leader_near, engine.timing().engine_time() + 2000);
    EXPECT_EQ(again.follow.leader_visible, 0u) << "a passed deadline loads unset";
    // This brain is local to the test, so it is destroyed by hand, while the level and the game
    // are still set.
    again.destroy();
}

TEST_F(follow_tasks, facing_the_leader_turns_only_when_he_stands_outside_the_cone_and_not_too_often)
{
    ai_script_part face;
    face.code = ai::part_follow_face_leader;
    // With no flags the part returns 1, finished at once, even though the leader stands to the
    // side.
    block.order.flags = 0;
    ASSERT_TRUE(task().goal(block.order, &block));
    leader->xform.c = {5, 0, 0, 1};
    EXPECT_EQ(task().part_start(face), 1) << "facing switched off: done at once";
    task().order.flags = follow_goal::face_leader;
    task().first_facing = true;
    // The NPC faces along z, so a leader at z = 5 is straight ahead. No turn is needed, but the
    // first facing is still used up.
    leader->xform.c = {0, 0, 5, 1};
    EXPECT_EQ(task().part_start(face), 1) << "straight ahead, within 45 degrees";
    EXPECT_FALSE(task().first_facing);
    // Switched on again so that the turn is tried as a first facing. The part now returns 0, which
    // means it is still running.
    task().first_facing = true;
    leader->xform.c = {5, 0, 0, 1};
    EXPECT_EQ(task().part_start(face), 0) << "beside the NPC: it turns";
    EXPECT_GE(task().next_face_time, engine.timing().engine_time() + 3000);
    // The leader has not moved and is still outside the cone, so only the waiting time can make
    // the part finish at once.
    EXPECT_EQ(task().part_start(face), 1) << "the next turn waits 3 to 12 s";
}

} // namespace follow_task_cases
