// The arahind-state block: weak and lying as a table (an arahind already
// so finishes nothing, another state never finishes, the lying time
// scaled by the fake light), a target that is no arahind skipped, and
// its record read back, a damaged one keeping the defaults. The
// arahind-state trigger: its light begin and end by "_force_light" (a
// table of reports), its weak, lay and poison outputs, its fake light and
// crits inputs on the arahind, its check, its queued "Light Finish"
// withdrawn with it, and its records.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../trigger_world.h"
#include "game/monsters/arahind/arahind.h"
#include "game/monsters/arahind/arahind_brain_unit.h"
#include "level/npc_script_writer.h"
#include "level/script_writer.h"
#include "objects/spawning/uobject_t.h"
#include "support/log_capture.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vs_blocks/npc/arahind_blocks.h"

namespace arahind_state_block_cases {

using arahind_body = uobject_t<arahind, 1, 25>;
using crate_body = uobject_t<centity, 1, 25>;

constexpr u16 arahind_id = 710, crate_id = 711;

// Every test starts with an arahind and a plain crate, both in the registry under fixed ids,
// because the blocks reach their targets by id through "aim" and not by pointer. The crate stands
// for an object that can be found but is no arahind.
class arahind_blocks : public trigger_test::trigger_world {
protected:
    void SetUp() override
    {
        trigger_world::SetUp();
        // The body keeps a pointer into the fixture, so "record" is declared before "body":
        // members go in reverse order, and the fixture lets go of the body before the record dies.
        body->params = &record;
        body->health = 100;
        body->_construct();
        EXPECT_TRUE(registry->e_register(body.get(), arahind_id));
        crate->health = 1;
        EXPECT_TRUE(registry->e_register(crate.get(), crate_id));
    }
    // Hands out the one light task of the shared arahind. What a test writes through it stays for
    // the next step or table row until it is cleared.
    arahind_scripted_task& light() { return body->arahind_brain()->light(); }
    u32 now() const { return engine.timing().engine_time(); }

    arahind::static_params record;
    gtl::intrusive_ptr<arahind_body> body{new arahind_body};
    gtl::intrusive_ptr<crate_body> crate{new crate_body};
};

TEST_F(arahind_blocks, it_makes_an_arahind_weak_or_lie_once_and_finishes_only_for_a_change)
{
    const struct {
        const char* name;
        u8 state;
        bool weak_before, lying_before;
        float coef;
        bool weak, lying;
        int finished;
        // 0 means the lying time is not compared in that row.
        u32 lying_ms;
    } cases[] = {
        {"weak", 1, false, false, 1, true, false, 1, 0},
        {"already weak", 1, true, false, 1, true, false, 0, 0},
        {"lie down", 2, false, false, 1, false, true, 1, 2000},
        {"lie down under a fake light twice as fast", 2, false, false, 0.5f, false, true, 1, 1000},
        {"already lying", 2, false, true, 1, false, true, 0, 0},
        {"state 0", 0, false, false, 1, false, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows use the same arahind, so what the row before left is cleared first. Without it
        // the "weak" of row one would make later rows look already weak.
        light().clear_data();
        light().weak = c.weak_before;
        light().lay = c.lying_before;
        // The coefficient goes with a fake light only: 1 stands for no fake light, and 0.5
        // switches it on.
        light().fake_lighting = c.coef != 1;
        light().fake_lighting_coef = c.coef;
        auto& block = add(graph(), new vs::action_arahind_state);
        block.state = c.state;
        // The timer is the same in each row, so the coefficient alone makes the difference: 2000 *
        // 1 gives 2000 ms and 2000 * 0.5 gives 1000 ms.
        block.state_timer = 2000;
        aim(block.target, arahind_id);
        auto& done = listen(block.finish);
        block.activate();
        queue().process();
        EXPECT_EQ(light().weak, c.weak);
        EXPECT_EQ(light().lay, c.lying);
        EXPECT_EQ(done.count, c.finished);
        if (c.lying_ms) {
            // The task's timer holds the engine time at which lying ends, so the current time is
            // taken off to get the length.
            EXPECT_EQ(light().state_timer - now(), c.lying_ms);
        }
    }
}

TEST_F(arahind_blocks, a_target_that_is_no_arahind_is_skipped_and_its_record_reads_back)
{
    auto& block = add(graph(), new vs::action_arahind_state);
    EXPECT_EQ(trigger_test::pin_names(block), (std::vector<std::string>{"in activate", "out arahind", "out finished"}));
    block.state = vs::action_arahind_state::make_weak;
    // The crate is registered, so the block does find an object; it is the type of the target that
    // stops it, and "finished" stays silent.
    aim(block.target, crate_id);
    auto& done = listen(block.finish);
    block.activate();
    queue().process();
    EXPECT_EQ(done.count, 0);

    std::unique_ptr<vs::action_arahind_state> read(
        trigger_test::loaded<vs::action_arahind_state>(vfx::arahind_state_block(2, 750)));
    EXPECT_EQ(read->state, 2);
    EXPECT_EQ(read->state_timer, 750u);
    // The capture starts after the good record was read, so the count below belongs to the damaged
    // one alone.
    support::log_capture log;
    std::unique_ptr<vs::action_arahind_state> bare(
        trigger_test::loaded<vs::action_arahind_state>(vfx::plain_npc_block("actions/monster/arahind_state")));
    // State 0 is neither weak nor lying, so a block left with its defaults changes nothing and
    // never finishes, as the "state 0" row above shows.
    EXPECT_EQ(bare->state, 0);
    EXPECT_EQ(bare->state_timer, 3000u);
    EXPECT_EQ(log.count("!G script"), 1);
}

TEST_F(arahind_blocks, the_trigger_begins_and_ends_the_light_by_its_force_flag)
{
    const struct {
        const char* name;
        bool force;
        // Flag 0 is a fake light and 1 a real one. Without force the flag matters at the begin,
        // with force it matters at the end.
        std::vector<std::pair<bool, int>> reports;  // begin?, flag
        int begins, finishes;
    } cases[] = {
        {"a real light does not begin it", false, {{true, 1}}, 0, 0},
        {"a fake light begins it and any end ends it", false, {{true, 0}, {false, 1}}, 1, 1},
        {"forced: a real light begins it", true, {{true, 1}}, 1, 0},
        {"forced: only a fake light's end ends it", true, {{true, 1}, {false, 1}, {false, 0}}, 1, 1},
        {"a second begin before the end is ignored", false, {{true, 0}, {true, 0}}, 1, 0},
        {"an end without a begin is ignored", false, {{false, 0}}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a fresh trigger, since a trigger remembers that a light has begun: that
        // is how it ignores a second begin, or an end with no begin.
        auto& trigger = add(graph(), new vs::trigger_arahind_state);
        trigger.force_light = c.force;
        auto& began = listen(trigger.light_begin);
        auto& finished = listen(trigger.light_finish);
        // The reports go straight to the trigger, with no arahind linked. In the forced row
        // begin(1) starts the light, end(1) is passed over and end(0) ends it, which gives one
        // begin and one finish.
        for (const auto& [begin, flag] : c.reports)
            begin ? trigger.light_beg(flag) : trigger.light_end(flag);
        EXPECT_EQ(finished.count, 0) << "the finish waits for the frame's callbacks";
        queue().process();
        EXPECT_EQ(began.count, c.begins);
        EXPECT_EQ(finished.count, c.finishes);
    }
}

TEST_F(arahind_blocks, the_trigger_hears_its_arahind_lights_it_and_reports_its_state_on_check)
{
    auto& trigger = add(graph(), new vs::trigger_arahind_state);
    EXPECT_EQ(trigger_test::pin_names(trigger),
              (std::vector<std::string>{"in activate", "in deactivate", "in fake light on", "in fake light off",
                                        "in crits on", "in crits off", "in check", "out Event", "out target",
                                        "out Light Begin", "out Light Finish", "out Weak Begin", "out Weak Finish",
                                        "out Lay Begin", "out Lay Finish", "out Poison"}));
    // The coefficient is the inverse of the multiplier: 1 / 2 = 0.5, so the arahind's times are
    // halved.
    trigger.fake_light_multiplier = 2;
    aim(trigger.target, arahind_id);
    // Linking puts the trigger on the arahind's listener list; the reports below travel through
    // that list, so it has to come first.
    trigger.link();
    ASSERT_EQ(body->listeners.size(), 1u);
    auto& began = listen(trigger.light_begin);
    auto& weak = listen(trigger.weak_begin);
    auto& not_weak = listen(trigger.weak_finish);
    auto& lying = listen(trigger.lay_begin);
    auto& standing = listen(trigger.lay_finish);
    auto& poisoned = listen(trigger.poison);

    trigger.on_fake_light_on();
    EXPECT_TRUE(light().fake_lighting);
    EXPECT_EQ(light().fake_lighting_coef, 0.5f) << "the multiplier divides the times";
    EXPECT_EQ(began.count, 1) << "the arahind told it of its fake light";
    light().vs_weak();
    light().vs_lay(100);
    body->tell(&arahind_listener::poison_hit);
    // One weak, one lay and one poison report, 1 + 1 + 1 = 3.
    EXPECT_EQ(weak.count + lying.count + poisoned.count, 3);
    trigger.on_crits_off();
    EXPECT_FALSE(body->arahind_brain()->crits_enabled);
    trigger.on_crits_on();
    EXPECT_TRUE(body->arahind_brain()->crits_enabled);

    // A check repeats the present state, so weak and lying go from 1 to 2 though nothing changed
    // on the arahind.
    trigger.on_check();
    EXPECT_EQ(began.count, 1) << "still lit: no second begin";
    EXPECT_EQ(weak.count, 2);
    EXPECT_EQ(lying.count, 2);
    // Weak and lying are dropped here so that the next check has to answer with the two finish
    // outputs.
    light().clear_data();
    trigger.on_fake_light_off();
    EXPECT_FALSE(light().fake_lighting);
    // Counted just before the check, so finishes told earlier don't matter: the check must add
    // exactly two, one for not weak and one for not lying.
    const int finishes = not_weak.count + standing.count;
    trigger.on_check();
    EXPECT_EQ(not_weak.count + standing.count, finishes + 2);

    trigger.unlink();
    EXPECT_EQ(body->listeners.size(), 0u);
    // Dividing by this would give 2000; the cut-off makes the coefficient 1, which leaves the
    // times as they are.
    trigger.fake_light_multiplier = 0.0005f;
    EXPECT_EQ(trigger.fake_light_coef(), 1.0f) << "0.001 or less counts as none";
}

TEST_F(arahind_blocks, a_destroyed_trigger_leaves_its_arahind_and_its_queued_finish)
{
    {
        // The trigger is a local outside the graph, so its destructor runs at the closing brace
        // while the arahind and the queue still live.
        vs::trigger_arahind_state gone;
        aim(gone.target, arahind_id);
        gone.link();
        ASSERT_EQ(body->listeners.size(), 1u);
        // A begin must come before the end, or the end would be ignored and nothing would be
        // queued.
        gone.light_beg(0);
        gone.light_end(0);
        // The queue is deliberately not processed: the finish has to be still waiting when the
        // trigger dies, or its withdrawal would not be tested.
        ASSERT_EQ(queue().pending(), 1u);
    }
    EXPECT_EQ(body->listeners.size(), 0u);
    EXPECT_EQ(queue().pending(), 0u) << "never called once gone";

    std::unique_ptr<vs::trigger_arahind_state> read(
        trigger_test::loaded<vs::trigger_arahind_state>(vfx::arahind_state_trigger_block(true, 2.5f, true)));
    EXPECT_EQ(read->fake_light_multiplier, 2.5f);
    EXPECT_TRUE(read->force_light);
    support::log_capture log;
    std::unique_ptr<vs::trigger_arahind_state> bare(
        trigger_test::loaded<vs::trigger_arahind_state>(vfx::trigger_block("triggers/arahind state", true)));
    EXPECT_EQ(bare->fake_light_multiplier, 0.0f);
    EXPECT_FALSE(bare->force_light);
    EXPECT_EQ(log.count("!G script"), 1);
}

} // namespace arahind_state_block_cases
