// The biomass attack block: its pins, the attack it orders on the two
// objects behind "attack_target", the blows and the end it passes on, a
// second block refused while the first one's attack plays, the default
// pose, and the block taking itself back from the biomass when it goes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../trigger_world.h"
#include "animation/motion/time_tag.h"
#include "game/monsters/biomass/biomass_large.h"
#include "objects/spawning/uobject_t.h"
#include "vEdiroz/engine/cengine.h"
#include "vs_blocks/npc/biomass_attack_block.h"

namespace biomass_attack_block_cases {

using strings = std::vector<std::string>;
using biomass_body = uobject_t<biomass_large, 1, 25>;
using crate_body = uobject_t<centity, 1, 25>;
using object_ref = gtl::weak_ptr<uobject>;

constexpr u16 biomass_id = 700, near_id = 701, far_id = 702;

// The biomass stands at x = 10 with the crates at 6 and 4, so they are 4 and 6 units away and
// "near" and "far" are meant from the biomass. Blocks find all three by their registered ids.
class biomass_blocks : public trigger_test::trigger_world {
protected:
    void SetUp() override
    {
        trigger_world::SetUp();
        // The ranges reach to both sides of zero, and 4 and 6 units both lie within 10, so neither
        // crate is ruled out by its distance.
        record.min_distance = -10;
        record.max_distance = 10;
        record.min_yaw = -5;
        record.max_yaw = 5;
        // The same name is sent by hit_left(); the two must stay equal for the mark to count as
        // the left blow.
        record.hit_tag_left = str_shared("hit_left");
        biomass->params = &record;
        biomass->xform.c = {10, 0, 0, 1};
        EXPECT_TRUE(registry->e_register(biomass.get(), biomass_id));
        place(*near_crate, near_id, 6);
        place(*far_crate, far_id, 4);
    }
    void place(crate_body& crate, u16 id, float x)
    {
        crate.xform.c = {x, 0, 0, 1};
        crate.health = 1;
        EXPECT_TRUE(registry->e_register(&crate, id));
    }
    // A block aimed at the biomass with both crates as candidates.
    vs::action_biomass_attack& block_on_graph()
    {
        auto& made = add(graph(), new vs::action_biomass_attack);
        aim_at_crates(made);
        return made;
    }
    void aim_at_crates(vs::action_biomass_attack& block)
    {
        aim(block.target, biomass_id);
        aim(block.attack_target, near_id);
        aim(block.attack_target, far_id);
    }
    // Plays the part of the animation: it moves to the next frame, then hands the biomass the mark
    // of a left blow. It needs an attack under way to have an effect on a block.
    void hit_left()
    {
        engine.next_frame();
        uskeleton::time_tag mark;
        mark.name = str_shared("hit_left");
        biomass->on_event(mark, 0, 0);
    }

    biomass_large::static_params record;
    gtl::intrusive_ptr<biomass_body> biomass{new biomass_body};
    gtl::intrusive_ptr<crate_body> near_crate{new crate_body}, far_crate{new crate_body};
};

TEST_F(biomass_blocks, pins)
{
    vs::action_biomass_attack plain;
    EXPECT_EQ(trigger_test::pin_names(plain),
              (strings{"in activate", "in default_state", "out target", "out finish", "out attack_target",
                       "out attack_left", "out attack_right"}));
}

TEST_F(biomass_blocks, the_order_strikes_passes_on_the_blow_and_finishes_once_and_a_second_block_is_refused)
{
    auto& first = block_on_graph();
    auto& second = block_on_graph();
    auto& left = listen(first.attack_left);
    auto& done = listen(first.finish);
    auto& second_left = listen(second.attack_left);
    auto& second_done = listen(second.finish);

    first.activate();
    queue().process();
    ASSERT_EQ(biomass->state, biomass_large::state_side_attack);
    // Both crates are candidates, and the one 4 units away is taken over the one at 6.
    EXPECT_EQ(biomass->attack_target.get(), near_crate.get());
    second.activate();
    queue().process();
    // The biomass holds a single pointer to the block whose attack plays. The second order must
    // leave it alone, or the first block would lose its blow and its finish.
    EXPECT_EQ(biomass->attack_action, &first) << "refused while the first attack plays";

    hit_left();
    // The end of the attack sequence is called by hand, as no animation runs here; it is what
    // brings the "finish".
    biomass->on_seq_end(biomass->seq_attack());
    EXPECT_EQ(left.count, 1);
    EXPECT_EQ(done.count, 1);
    // The sum is zero only if the refused block heard neither the blow nor the end.
    EXPECT_EQ(second_left.count + second_done.count, 0);
}

TEST_F(biomass_blocks, nothing_behind_attack_target_orders_nothing)
{
    auto& block = add(graph(), new vs::action_biomass_attack);
    aim(block.target, biomass_id);
    block.activate();
    queue().process();
    EXPECT_EQ(biomass->state, biomass_large::state_idle);
    // With no candidate the block does not register itself either, so no later event can be passed
    // to it.
    EXPECT_EQ(biomass->attack_action, nullptr);
}

TEST_F(biomass_blocks, default_state_takes_the_default_pose_once)
{
    auto& block = block_on_graph();
    block.activate();
    queue().process();
    block.default_state_in();
    EXPECT_EQ(biomass->state, biomass_large::state_default) << "an attacking biomass too";
    // A repeated call keeps the pose; the input is not a toggle.
    block.default_state_in();
    EXPECT_EQ(biomass->state, biomass_large::state_default);
}

TEST_F(biomass_blocks, a_block_that_goes_is_taken_back_from_the_biomass)
{
    // Owned here and not by the graph, so that reset() destroys it at a chosen moment.
    auto block = std::make_unique<vs::action_biomass_attack>();
    aim_at_crates(*block);
    // Executed directly on the biomass, without activation or the queue, so the attack is on at
    // once.
    block->execute(object_ref(biomass.get()));
    ASSERT_EQ(biomass->attack_action, block.get());
    block.reset();
    EXPECT_EQ(biomass->attack_action, nullptr);
    // The biomass goes on with the attack after its block is gone; the blow and the end must then
    // cope with a null "attack_action" and not call the dead block.
    hit_left();
    biomass->on_seq_end(biomass->seq_attack());
    EXPECT_EQ(biomass->state, biomass_large::state_idle) << "the attack ends without a listener";

    auto& unlinked = block_on_graph();
    unlinked.activate();
    queue().process();
    ASSERT_EQ(biomass->attack_action, &unlinked);
    // Unlinking has the same effect as destruction, though the block itself lives on in the graph.
    unlinked.unlink();
    EXPECT_EQ(biomass->attack_action, nullptr);
}

} // namespace biomass_attack_block_cases
