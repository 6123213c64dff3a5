// The lead block: its pins, its level data, the order it hands a live
// human at once (a second execution keeps the drawn distances), two lead
// blocks on one NPC (only the giver's deactivation ends the lead), the
// inputs that change the running order only, a block that unlinks while
// its order runs, and the saved block reference.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../trigger_world.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/task_writer.h"
#include "ai/tasks/lead_task.h"
#include "game/npc/human/net_human.h"
#include "level/npc_script_writer.h"
#include "objects/spawning/uobject_t.h"
#include "support/log_capture.h"
#include "vs_blocks/npc/lead_block.h"
#include "vs_blocks/npc/movement_blocks.h"

namespace lead_block_cases {

using strings = std::vector<std::string>;
using body = uobject_t<net_human, 0, 25>;

class lead_blocks : public trigger_test::trigger_world {
protected:
    // Builds a living human and calls _construct(), without which there would be no brain for
    // task_of() to read. The caller must keep the returned pointer for as long as the id is used.
    gtl::intrusive_ptr<body> npc(u16 id, const char* name)
    {
        gtl::intrusive_ptr<body> made(new body);
        made->name(str_shared(name));
        made->health = 100;
        made->_construct();
        EXPECT_TRUE(registry->e_register(made.get(), id));
        return made;
    }
    // Neither the brain nor the task is checked for null, so pass only bodies made by npc().
    static lead_task& task_of(body& npc) { return *npc.base_brains()->lead_task(); }
    // A lead block on the graph whose target is `npc`, follower
    // `follower`, and whose order leads to the entity `goal`; lead band 2
    // to 9 m so that draws differ.
    vs::action_lead& block_for(u16 npc, u16 follower, u16 goal)
    {
        auto& made = add(graph(), new vs::action_lead);
        aim(made.target, npc);
        aim(made.follower_out, follower);
        // The goal is written into the block's record, while the follower comes through the output
        // pin. Both must arrive in the task's order.
        made.order.goal_point = u_link(goal);
        made.order.lead_distance_min = 2;
        made.order.lead_distance_max = 9;
        return made;
    }
};

TEST_F(lead_blocks, pins_and_level_data)
{
    vs::action_lead plain;
    EXPECT_EQ(trigger_test::pin_names(plain),
              (strings{"in activate", "in deactivate", "in soft deactivate", "in wait for", "in resume leading",
                       "in ignore combat on", "in ignore combat off", "out target", "out finish", "out wait",
                       "out succeed", "out follower lost", "out follower found", "out follower"}));
    // 10 is bits 1 and 3. The test of the inputs below starts from this value.
    EXPECT_EQ(plain.order.flags, 10u);
    EXPECT_EQ(plain.order.success_distance, 8.0f);
    EXPECT_EQ(plain.order.max_distance, 120.0f);

    std::unique_ptr<vs::action_lead> read(trigger_test::loaded<vs::action_lead>(
        vfx::lead_block({.follower = 700, .goal_point = 701, .flags = 2, .lead_min = 6, .lead_max = 1})));
    EXPECT_EQ(read->order.follower.id(), 700u);
    EXPECT_EQ(read->order.goal_point.id(), 701u);
    EXPECT_EQ(read->order.flags, 2u);
    // A maximum of 1 under a minimum of 6 becomes exactly 6, so here a band of zero width is
    // allowed.
    EXPECT_FLOAT_EQ(read->order.lead_distance_max, 6) << "raised to its minimum, no step added";
}

TEST_F(lead_blocks, a_second_execution_keeps_the_lead_and_only_the_givers_deactivation_ends_it)
{
    auto guide = npc(941, "guide");
    auto follower = npc(942, "follower");
    auto goal = npc(943, "goal");
    auto& first = block_for(941, 942, 943);
    auto& second = block_for(941, 942, 943);
    auto& first_done = listen(first.finish);

    first.activate();
    ASSERT_EQ(task_of(*guide).order_block(), &first) << "handed out at once";
    EXPECT_EQ(task_of(*guide).order.follower.object().get(), follower.get());
    // The task draws one distance from the block's band of 2 to 9 and stores it as both minimum
    // and maximum. A draw of 5, for example, leaves 5 and 5.
    const float drawn = task_of(*guide).order.lead_distance_min;
    EXPECT_EQ(task_of(*guide).order.lead_distance_max, drawn) << "one draw at both ends";
    // One repeat could draw nearly the same distance by chance. Eight repeats over a band this
    // wide make a new draw all but certain to show.
    for (int again = 0; again < 8; ++again) {
        first.activate();
        EXPECT_EQ(task_of(*guide).order.lead_distance_min, drawn) << "the same block does not restart the lead";
    }

    second.activate();
    ASSERT_EQ(task_of(*guide).order_block(), &second) << "another block replaces the goal";
    // The task compares the block being deactivated with the one that gave its order. The first
    // block was replaced, so its deactivation must change nothing.
    first.deactivate();
    // The queue is processed twice, so that anything queued by the first pass has also run before
    // the lead is checked.
    queue().process();
    queue().process();
    EXPECT_TRUE(task_of(*guide).has_order()) << "the other block's deactivation leaves the lead running";
    EXPECT_EQ(task_of(*guide).order_block(), &second);
    // Now the giver itself is deactivated, and the same two passes end the lead and set the
    // request to select again.
    second.deactivate();
    queue().process();
    queue().process();
    EXPECT_FALSE(task_of(*guide).has_order());
    EXPECT_EQ(first_done.count, 0) << "the deactivation does not end the block's action through the task";
    EXPECT_NE(guide->base_brains()->inner_state & 1u, 0) << "the brain chooses anew";
}

TEST_F(lead_blocks, the_inputs_change_the_running_order_only_and_each_request_reselects)
{
    auto guide = npc(951, "guide");
    auto follower = npc(952, "follower");
    auto goal = npc(953, "goal");
    auto& block = block_for(951, 952, 953);
    block.activate();
    ASSERT_TRUE(task_of(*guide).has_order());
    base_brain_unit& brain = *guide->base_brains();
    struct row {
        const char* what;
        // A pointer to a member function, so that each row can name the input it calls on the
        // block.
        void (vs::action_lead::*input)();
        u32 flags_after;
    };
    // Switching on twice must leave the flag set, so the input sets the bit and does not toggle
    // it. Switching off brings back exactly 10, which shows that the ignore combat bit is not
    // among the defaults.
    const row rows[] = {
        {"ignore combat on", &vs::action_lead::on_ignore_combat_on, 10u | lead_goal::ignore_combat},
        {"ignore combat on again", &vs::action_lead::on_ignore_combat_on, 10u | lead_goal::ignore_combat},
        {"ignore combat off", &vs::action_lead::on_ignore_combat_off, 10u},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        // Cleared before each input, so that bit 0 can come only from this request. The second
        // "on" changes no flag and must still set it.
        brain.inner_state = 0;
        (block.*each.input)();
        EXPECT_EQ(task_of(*guide).order.flags, each.flags_after);
        EXPECT_NE(brain.inner_state & 1u, 0) << "a leader reselects on every request";
    }
    EXPECT_EQ(block.order.flags, 10u) << "the block's record stays";
    // The two requests are kept side by side: resuming does not clear the wait that was asked for
    // just before.
    block.on_wait_for();
    block.on_resume_leading();
    EXPECT_TRUE(task_of(*guide).goto_waitpoint);
    EXPECT_TRUE(task_of(*guide).resume_leading);
}

TEST_F(lead_blocks, a_dead_target_gets_nothing_and_an_unlinked_block_leaves_no_leader_holding_it)
{
    auto dead = npc(961, "dead");
    auto guide = npc(962, "guide");
    auto follower = npc(963, "follower");
    auto goal = npc(964, "goal");
    dead->health = 0;
    auto& block = block_for(961, 963, 964);
    // The guide is aimed at after the dead body, so the check below also shows that a dead target
    // does not end the pass over the targets.
    aim(block.target, 962);
    auto& done = listen(block.finish);
    block.activate();
    EXPECT_FALSE(task_of(*dead).has_order());
    ASSERT_EQ(task_of(*guide).order_block(), &block);
    // The lead ends and the task lets go of its pointer to the block. "finish" stays silent,
    // because nobody completed or stopped the action.
    block.unlink();
    queue().process();
    EXPECT_FALSE(task_of(*guide).has_order());
    EXPECT_EQ(task_of(*guide).order_block(), nullptr);
    EXPECT_EQ(done.count, 0) << "the order ends quietly";
}

TEST_F(lead_blocks, a_saved_lead_finds_its_block_again_and_a_block_of_another_kind_is_none)
{
    auto guide = npc(971, "guide");
    auto follower = npc(972, "follower");
    auto goal = npc(973, "goal");
    auto& block = block_for(971, 972, 973);
    auto& other = add(graph(), new vs::action_play_path);
    run(graph());
    block.activate();
    ASSERT_EQ(task_of(*guide).order_block(), &block);
    // Read before saving, as the value to look for after the load. It cannot be worked out from
    // the block, which knows only its band of 2 to 9.
    const float drawn = task_of(*guide).order.lead_distance_min;
    const trigger_test::bytes data =
        vfx::archive_bytes(0, [&](u_archive& out) { task_of(*guide).save_active(out, guide.get()); });
    // A task apart from the guide's own, so nothing it holds can be left over from the running
    // lead.
    lead_task loaded;
    archive_test::reading in(data);
    loaded.load_active(*in, guide.get(), 0);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(loaded.order_block(), &block);
    EXPECT_EQ(loaded.order.goal_point.object().get(), goal.get()) << "the order again from the block";
    // Follower and goal are taken from the block again, but the distance must come from the saved
    // bytes. Taking it from the block too would give its minimum of 2 or a new draw, and the guide
    // would change its distance after a load.
    EXPECT_EQ(loaded.order.lead_distance_min, drawn) << "the drawn distance, not the block's band";

    lead_task fresh;
    // Written by hand in reading order: base task, block reference, lead fields. The label names a
    // lead block while the reference points to a play path block, so the refusal must rest on the
    // type of the block that is found.
    const trigger_test::bytes wrong = vfx::archive_bytes(0, [&](u_archive& out) {
        fresh.script_selector_task::save_active(out, nullptr);
        vs::block::serialize(out, "_action_lead", &other);
        ai_state::write_lead_task(out, {.no_block = false});
    });
    support::log_capture log;
    lead_task refused;
    archive_test::reading in2(wrong);
    refused.load_active(*in2, guide.get(), 0);
    // The archive itself is sound, so the reader must not report failure. Only the order is
    // refused, and the log says so.
    EXPECT_FALSE(in2->failed());
    EXPECT_EQ(refused.order_block(), nullptr);
    EXPECT_TRUE(log.has("gives no lead order"));
}

} // namespace lead_block_cases
