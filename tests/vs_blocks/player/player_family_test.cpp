// What every block of the player family keeps of its bases, over a plain
// trigger, the trade deal (an action) and the trade trigger: deferred
// switching (which the trade trigger's deactivation keeps out of while it
// links), one "finish" per activation, clones, queued calls withdrawn by
// the destructor, level data read back as written.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/archive/archive_fixtures.h"
#include "level/trade_trigger_writer.h"
#include "vs_blocks/player/vs_trade_deal.h"
#include "vs_blocks/player/vs_trigger_trade.h"
#include "vs_blocks/trigger_world.h"

namespace player_family_cases {

class player_family : public trigger_test::trigger_world {};

// A trigger of the base's rules that counts its links.
class plain_trigger : public vs::trigger_abstract {
public:
    void link() override
    {
        // Counted before the base's own link runs, so a count of 0 proves that the switch was
        // never carried out, not just undone later.
        ++links;
        trigger_abstract::link();
    }
    int links = 0;
};

// The block's level data, written and read back into a fresh block.
template <class T>
std::unique_ptr<T> read_back(const T& written)
{
    // The data holds just what save_dynamic writes, with nothing put before it by hand, so the
    // test fails if the save and the load differ in their fields.
    const trigger_test::bytes data = vfx::archive_bytes(0, [&](u_archive& out) { written.save_dynamic(out); });
    archive_test::reading in(data);
    auto made = std::make_unique<T>();
    // Version 20 is above the gates for the trade type (13) and the reserved values (9), so those
    // fields are read too.
    made->load_dynamic(*in, 20);
    EXPECT_FALSE(in->failed());
    return made;
}

TEST_F(player_family, the_bases_rules_hold_for_the_trade_blocks)
{
    using state = vs::trigger_abstract;
    struct edge_case {
        const char* name;
        std::function<void()> check;
    };
    // The cases are lambdas over one fixture, so they share its graph and its queue. An ASSERT in
    // a case leaves that case alone; the loop still clears the queue and goes on.
    const edge_case cases[] = {
        {"a trigger switched on and off before the game's step ends off, nothing queued",
         [&] {
             auto& trigger = add(graph(), new plain_trigger);
             // Set by hand, so that activate has a switch to make whatever state the constructor
             // leaves.
             trigger.state = state::state_off;
             trigger.activate();
             EXPECT_EQ(trigger.state, state::state_linking);
             // Activation has only moved the state to linking; the link itself waits in the queue.
             // Deactivating now has to take that wait back, so process finds no link to run.
             trigger.deactivate();
             queue().process();
             EXPECT_EQ(trigger.state, state::state_off);
             EXPECT_EQ(trigger.links, 0);
             EXPECT_EQ(queue().pending(), 0u);
         }},
        {"but the trade trigger's deactivate while it links does nothing: it goes on",
         [&] {
             auto& trigger = add(graph(), new vs::trigger_trade);
             trigger.state = state::state_off;
             trigger.activate();
             // The same calls as in the case above, with the opposite result: the queued link
             // survives and process brings the trigger to on.
             trigger.deactivate();
             EXPECT_EQ(trigger.state, state::state_linking);
             queue().process();
             EXPECT_EQ(trigger.state, state::state_on);
         }},
        {"an action activated twice signals finish once per processed activation",
         [&] {
             auto& deal = add(graph(), new vs::trade_deal);
             trigger_test::counter& finished = listen(deal.finish);
             // Two activations before one process, then two ends, give a single finish. The later
             // round of one activation and one end brings the count to 2.
             deal.activate();
             deal.activate();
             queue().process();
             deal.on_end();
             deal.on_end();
             EXPECT_EQ(finished.count, 1);
             deal.activate();
             queue().process();
             deal.on_end();
             EXPECT_EQ(finished.count, 2);
         }},
        {"a clone keeps the links and the state byte, and its inputs act on it",
         [&] {
             auto& deal = add(graph(), new vs::trade_deal);
             trigger_test::counter& paid = listen(deal.success);
             deal.cost = 70;
             // The copy constructor is the clone. The original sits in the graph, but the copy
             // gets no parent until someone adds it.
             vs::trade_deal copy(deal);
             ASSERT_EQ(copy.success.size(), 1u);
             // The link is copied as a pointer to the same input pin, so both blocks would signal
             // the one counter.
             EXPECT_EQ(copy.success[0], &paid.in);
             EXPECT_EQ(copy.cost, 70u);
             EXPECT_EQ(copy.parent(), nullptr);
             auto& trigger = add(graph(), new vs::trigger_trade);
             // A state in the middle of a switch, to show that the copy takes the state as it
             // stands and does not settle it to on or off.
             trigger.state = state::state_unlinking;
             vs::trigger_trade twin(trigger);
             EXPECT_EQ(twin.state, state::state_unlinking);
         }},
        {"a block destroyed with its activation queued leaves nothing queued",
         [&] {
             // Held by raw pointers and not added to the graph, so the case itself decides when
             // the blocks die.
             auto* deal = new vs::trade_deal;
             deal->activate();
             auto* trigger = new vs::trigger_trade;
             trigger->state = state::state_off;
             trigger->activate();
             EXPECT_EQ(queue().pending(), 2u);
             // Deleted before process runs: a call left in the queue would reach a destroyed
             // block.
             delete deal;
             delete trigger;
             EXPECT_EQ(queue().pending(), 0u);
         }},
        {"level data reads back as written",
         [&] {
             vs::trade_deal deal;
             deal.cost = 500;
             deal.wpn_name = str_shared("rifle");
             deal.wpn_desc = str_shared("a rifle");
             const auto again = read_back(deal);
             EXPECT_EQ(again->cost, 500u);
             EXPECT_EQ(again->wpn_name, deal.wpn_name);
             EXPECT_EQ(again->wpn_desc, deal.wpn_desc);
             vs::trigger_trade trigger;
             trigger.object_count = 2;
             // Index 1 is the last entry that an object count of 2 covers.
             trigger.reserved_values[1] = 9;
             trigger.trade_type = 1;
             trigger.charity_mode = true;
             trigger.track_accrue = 0.5f;
             const auto back = read_back(trigger);
             EXPECT_EQ(back->object_count, 2u);
             EXPECT_EQ(back->reserved_values[1], 9u);
             EXPECT_EQ(back->trade_type, 1);
             EXPECT_TRUE(back->charity_mode);
             EXPECT_EQ(back->track_accrue, 0.5f);
         }},
    };
    for (const edge_case& each : cases) {
        SCOPED_TRACE(each.name);
        each.check();
        // Calls left by one case would otherwise count in the pending checks of the next.
        queue().clear();
    }
}

} // namespace player_family_cases
