// The follow block: its pins, its level data, the order it hands a live
// human at once, two follow blocks on one NPC (the deactivation of either
// ends the running order and the giver hears "finish"), the inputs that
// change the running order only, and a block that unlinks while its order
// runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../trigger_world.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/task_writer.h"
#include "ai/tasks/follow_task.h"
#include "game/npc/human/net_human.h"
#include "level/npc_script_writer.h"
#include "support/log_capture.h"
#include "objects/spawning/uobject_t.h"
#include "vs_blocks/npc/follow_block.h"
#include "vs_blocks/npc/movement_blocks.h"

namespace follow_block_cases {

using strings = std::vector<std::string>;
using body = uobject_t<net_human, 0, 25>;

class follow_blocks : public trigger_test::trigger_world {
protected:
    // Makes a living human with a brain. _construct() has to run before a test reads
    // base_brains(), and registration comes last, so the id never leads to a half-made body.
    gtl::intrusive_ptr<body> npc(u16 id, const char* name)
    {
        gtl::intrusive_ptr<body> made(new body);
        made->name(str_shared(name));
        made->health = 100;
        made->_construct();
        EXPECT_TRUE(registry->e_register(made.get(), id));
        return made;
    }
    // Follows two pointers without checking them, so it is meant for bodies from npc() only.
    static follow_task& task_of(body& npc) { return *npc.base_brains()->follow_task(); }
    // A follow block on the graph whose target is `npc` and leader `leader`.
    vs::action_follow& block_for(u16 npc, u16 leader)
    {
        auto& made = add(graph(), new vs::action_follow);
        aim(made.target, npc);
        // The leader is given through the output pin and order.leader is left alone. Activation
        // has to fill the task's order from the pin.
        aim(made.leader_out, leader);
        return made;
    }
};

TEST_F(follow_blocks, pins_and_level_data)
{
    vs::action_follow plain;
    EXPECT_EQ(trigger_test::pin_names(plain),
              (strings{"in activate", "in deactivate", "in soft deactivate", "in wait for", "in resume following",
                       "in ignore combat on", "in ignore combat off", "in follow face on", "in follow face off",
                       "out target", "out finish", "out wait", "out leader near", "out leader far", "out leader OK",
                       "out leader"}));
    // All bits are set by default, so a new block starts with facing the leader switched on.
    EXPECT_EQ(plain.order.flags, 0xFFFFFFFFu);
    EXPECT_EQ(plain.order.max_distance, 120.0f);

    // A maximum of 1 under a minimum of 6 is raised to 6 plus 0.001, so the band never shrinks to
    // nothing.
    std::unique_ptr<vs::action_follow> read(trigger_test::loaded<vs::action_follow>(
        vfx::follow_block({.leader = 700, .flags = 2, .follow_min = 6, .follow_max = 1})));
    EXPECT_EQ(read->order.leader.id(), 700u);
    EXPECT_EQ(read->order.flags, 2u);
    EXPECT_FLOAT_EQ(read->order.follow_distance_max, 6.001f) << "raised above its minimum";
}

TEST_F(follow_blocks, two_blocks_on_one_npc_either_deactivation_ends_the_order)
{
    auto guard = npc(901, "guard");
    auto leader = npc(902, "leader");
    auto& first = block_for(901, 902);
    auto& second = block_for(901, 902);
    auto& first_done = listen(first.finish);
    auto& second_done = listen(second.finish);

    // Activation takes effect within the call, so the order is checked without processing the
    // queue. Deactivation is queued and needs the passes below.
    first.activate();
    EXPECT_EQ(task_of(*guard).order_block(), &first) << "handed out at once";
    second.activate();
    EXPECT_EQ(task_of(*guard).order_block(), &second) << "the later order replaces it";
    EXPECT_EQ(task_of(*guard).order.leader.object().get(), leader.get());

    // The first block no longer holds the order, yet its deactivation ends the one given by the
    // second. "finish" goes to the second, whose order it was.
    first.deactivate();
    queue().process();  // the queued deactivation
    queue().process();  // the task's end notice it queued
    EXPECT_FALSE(task_of(*guard).has_order()) << "whichever follow block gave the order";
    EXPECT_EQ(second_done.count, 1) << "the giver hears the end";
    EXPECT_EQ(first_done.count, 0);
    // Bit 0 of inner_state is the request to select again. Without it the guard would have lost
    // its order but not looked for something else to do.
    EXPECT_NE(guard->base_brains()->inner_state & 1u, 0) << "the brain chooses anew";
}

TEST_F(follow_blocks, the_inputs_change_the_running_order_and_a_new_activation_restores_it)
{
    auto guard = npc(911, "guard");
    auto leader = npc(912, "leader");
    auto& block = block_for(911, 912);
    block.activate();
    ASSERT_TRUE(task_of(*guard).has_order());
    // The input clears one bit in the task's own copy of the order. The block's record still has
    // it, which is what lets the next activation bring it back.
    block.on_follow_face_off();
    EXPECT_EQ(task_of(*guard).order.flags & follow_goal::face_leader, 0u);
    EXPECT_EQ(block.order.flags, 0xFFFFFFFFu) << "the block's record stays";
    block.on_wait_for();
    EXPECT_TRUE(task_of(*guard).goto_waitpoint);
    // Activating the same block again hands over the whole order: the face bit returns and the
    // pending wait is dropped.
    block.activate();
    EXPECT_NE(task_of(*guard).order.flags & follow_goal::face_leader, 0u);
    EXPECT_FALSE(task_of(*guard).goto_waitpoint);
}

TEST_F(follow_blocks, a_dead_target_gets_nothing_and_an_unlinked_block_leaves_no_follower_holding_it)
{
    auto dead = npc(921, "dead");
    auto guard = npc(922, "guard");
    auto leader = npc(923, "leader");
    // The dead body is aimed at first, so the block has to skip it and still go on to the guard.
    dead->health = 0;
    auto& block = block_for(921, 923);
    aim(block.target, 922);
    auto& done = listen(block.finish);
    block.activate();
    EXPECT_FALSE(task_of(*dead).has_order());
    ASSERT_EQ(task_of(*guard).order_block(), &block);
    // The task keeps a pointer to its block, so unlinking has to clear it along with the order.
    // Unlike a deactivation, this raises no "finish".
    block.unlink();
    queue().process();
    EXPECT_FALSE(task_of(*guard).has_order());
    EXPECT_EQ(task_of(*guard).order_block(), nullptr);
    EXPECT_EQ(done.count, 0) << "the order ends quietly";
}

TEST_F(follow_blocks, a_saved_follow_finds_its_block_again_and_a_block_of_another_kind_is_none)
{
    auto guard = npc(931, "guard");
    auto leader = npc(932, "leader");
    auto& block = block_for(931, 932);
    auto& other = add(graph(), new vs::action_play_path);
    run(graph());
    block.activate();
    ASSERT_EQ(task_of(*guard).order_block(), &block);
    const trigger_test::bytes data =
        vfx::archive_bytes(0, [&](u_archive& out) { task_of(*guard).save_active(out, guard.get()); });
    // A separate task is loaded, not the guard's own, so what it holds can come only from the
    // bytes and from the block they refer to.
    follow_task loaded;
    archive_test::reading in(data);
    loaded.load_active(*in, guard.get(), 0);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(loaded.order_block(), &block);
    EXPECT_EQ(loaded.order.leader.object().get(), leader.get()) << "the order again from the block";

    follow_task fresh;
    // The parts are written in the order in which load_active reads them: the base task, the block
    // reference, then the follow fields. The reference carries the follow label but points to a
    // play path block, so only a check of the block's real type can refuse it.
    const trigger_test::bytes wrong = vfx::archive_bytes(0, [&](u_archive& out) {
        fresh.script_selector_task::save_active(out, nullptr);
        vs::block::serialize(out, "_action_follow", &other);
        ai_state::write_follow_task(out, {.no_block = false});
    });
    support::log_capture log;
    follow_task refused;
    archive_test::reading in2(wrong);
    refused.load_active(*in2, guard.get(), 0);
    // A wrong kind of block is not a read error. The rest of the record is still consumed, and the
    // task simply ends up without an order.
    EXPECT_FALSE(in2->failed());
    EXPECT_EQ(refused.order_block(), nullptr);
    EXPECT_TRUE(log.has("gives no follow order"));
}

} // namespace follow_block_cases
