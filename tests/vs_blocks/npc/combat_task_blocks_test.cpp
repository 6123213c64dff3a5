// The blocks that switch NPCs' combat and search behaviour and test what
// their brains think: their pins; the settings each action changes on
// humans and leaves on other objects, with "finish" for every target (and
// never for clear flinch); the cover task's lookout bounds put in order;
// the wounded and alert-search triggers on humans only, two links two
// entries, one unlink none, and no entry left by a destroyed trigger; the
// precondition checker's answers per target in order, for a precondition
// past the set too; the cover-invalid threshold (a drop equal to it does
// not fire); and their level data with the damaged forms.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ai/brain/base_brain_unit.h"
#include "ai/tasks/cover_task.h"
#include "game/npc/human/human_brain_unit.h"
#include "game/npc/human/net_human.h"
#include "objects/base/base_npc.h"
#include "support/log_capture.h"
#include "vs_blocks/ai/precond_blocks.h"
#include "vs_blocks/logic_graph.h"
#include "vs_blocks/npc/alert_search_blocks.h"
#include "vs_blocks/npc/combat_task_blocks.h"
#include "vs_blocks/triggers/world_trigger_fixture.h"

namespace combat_task_block_cases {

using namespace world_triggers;
using strings = std::vector<std::string>;
using logic_test::pin_names;

// An NPC body that gets no brain in these tests. It plays both the monster and the crate, the
// targets on which human settings must have no effect.
class npc_kind : public base_npc {};
using monster_body = uobject_t<npc_kind, 0, 25>;
using human_body = uobject_t<net_human, 0, 25>;

class combat_blocks : public fixture {
protected:
    // Places a human that can be used at once. It is given health and its own human brain before
    // _construct(), so the body is constructed with the brain already in place.
    gtl::intrusive_ptr<human_body> human_at(u16 id, const char* name)
    {
        auto body = place<human_body>(id, name);
        body->health = 100;
        body->brain(std::make_unique<human_brain_unit>());
        body->_construct();
        return body;
    }
    // Dereferences the result without a test, so it may be called only for bodies that have a
    // human brain, such as those from human_at().
    static human_brain_unit& brain_of(human_body& body) { return *body.base_brains()->is_human_brains(); }
};

TEST_F(combat_blocks, each_block_shows_its_pins)
{
    vs::core& graph = graph_of(nullptr);
    struct pins_case {
        vs::block* block;
        strings names;
    };
    // The names are compared as exact strings, capitals included: the wounded trigger has "begin"
    // and "end", the alert-search one "Begin" and "End". The order of the pins counts too.
    const pins_case cases[] = {
        {&add(graph, new vs::action_cover_combat), {"in activate", "in deactivate", "out target", "out finish"}},
        {&add(graph, new vs::action_scripted), {"in activate", "out target", "out finish"}},
        {&add(graph, new vs::trigger_wounded),
         {"in activate", "in deactivate", "out target", "out begin", "out end"}},
        {&add(graph, new vs::trigger_alert_search),
         {"in activate", "in deactivate", "out Begin", "out End", "out target"}},
        {&add(graph, new vs::precond_checker), {"in process", "out target", "out matched", "out not_matched"}},
        {&add(graph, new vs::trigger_cover_invalid), {"in activate", "in deactivate", "out Event", "out target"}},
    };
    for (const pins_case& c : cases)
        EXPECT_EQ(pin_names(*c.block), c.names);
}

TEST_F(combat_blocks, the_settings_change_humans_and_finish_for_every_target)
{
    auto soldier = human_at(950, "soldier");
    auto beast = place<monster_body>(951, "beast");
    auto crate = place<monster_body>(952, "crate");
    human_brain_unit& brain = brain_of(*soldier);
    vs::core& graph = graph_of(nullptr);

    auto& scripted = add(graph, new vs::action_scripted);
    scripted.make_scripted = true;
    auto& cover = add(graph, new vs::action_cover_combat);
    cover.make_cover_combat = 1;
    auto& no_combat = add(graph, new vs::action_no_combat);
    no_combat.make_no_combat = true;
    auto& common = add(graph, new vs::action_common_combat);
    auto& search = add(graph, new vs::action_alert_search);
    auto& wounded = add(graph, new vs::action_wounded);
    auto& flinch = add(graph, new vs::action_clear_flinch);
    struct finishing {
        vs::action* block;
        // How often "finish" is expected over all three targets together, not per target.
        int finishes;
    };
    const finishing blocks[] = {{&scripted, 1}, {&cover, 1}, {&no_combat, 1}, {&common, 1},
                                {&search, 1},   {&wounded, 1}, {&flinch, 0}};
    // Filled in the order of "blocks", so index i means the same block in both.
    std::vector<tally*> tallies;
    for (const finishing& f : blocks)
        tallies.push_back(&tally_on(graph, f.block->finish));
    // Set before the blocks run, so that the clear-flinch block has something to drop; otherwise
    // the check below would pass without it.
    brain.preconds.set(ai::precond_heavy_damage);
    // Each block is executed for three targets with no new activation between, so a block that
    // finishes still counts 1 and not 3.
    for (const finishing& f : blocks)
        for (uobject* target : {static_cast<uobject*>(soldier.get()), static_cast<uobject*>(beast.get()),
                                static_cast<uobject*>(crate.get())})
            f.block->execute(ref(target));
    for (u32 i = 0; i < std::size(blocks); ++i)
        EXPECT_EQ(tallies[i]->hits, blocks[i].finishes) << i << ": once per activation, whatever the targets";

    EXPECT_TRUE(brain.is_scripted());
    // Bit 0 of the flags is the one the cover-combat block sets, and the one cleared again on
    // detach.
    EXPECT_EQ(brain.common_flags & 1, 1);
    EXPECT_EQ(brain.no_combat_mode, 1);
    EXPECT_EQ(brain.search_enabled, 1);
    EXPECT_EQ(brain.wounded_value, u8(human_brain_unit::wounded_acting));
    EXPECT_FALSE(brain.preconds.test(ai::precond_heavy_damage)) << "the pending big flinch is dropped";
    // Scripting is a flag on the NPC body as well, so it works on a body without a brain, unlike
    // the other settings.
    EXPECT_EQ(beast->npc_flags & base_npc_flag::scripted, base_npc_flag::scripted) << "any NPC body is scripted";

    // These three undo themselves on detach by writing the opposite value. The value from before
    // the activation is not restored.
    cover.execute_detach(ref(soldier.get()));
    search.execute_detach(ref(soldier.get()));
    wounded.execute_detach(ref(soldier.get()));
    EXPECT_EQ(brain.common_flags & 1, 0) << "deactivation sets the negation";
    EXPECT_EQ(brain.search_enabled, 0);
    EXPECT_EQ(brain.wounded_value, u8(human_brain_unit::not_wounded));
    // The scripted block has no "deactivate" pin; it is undone by executing it once more with the
    // flag turned off.
    scripted.make_scripted = false;
    scripted.execute(ref(soldier.get()));
    EXPECT_FALSE(brain.is_scripted()) << "back to its own AI";
}

TEST_F(combat_blocks, the_cover_task_params_reach_the_cover_task_in_order)
{
    auto soldier = human_at(953, "soldier");
    auto beast = place<monster_body>(954, "beast");
    vs::core& graph = graph_of(nullptr);
    auto& params = add(graph, new vs::action_cover_task_params);
    auto& finished = tally_on(graph, params.finish);
    // Given the wrong way round on purpose: 800 and 300 must arrive as minimum 300 and maximum
    // 800.
    params.lookout_min = 800;
    params.lookout_max = 300;
    // The monster comes first, so the one "finish" counted here can't have come from the human.
    params.execute(ref(beast.get()));
    EXPECT_EQ(finished.hits, 1) << "a monster: no change, yet finished";
    params.execute(ref(soldier.get()));
    const cover_task& task = *brain_of(*soldier).cover_task();
    EXPECT_EQ(task.lookout_min, 300u);
    EXPECT_EQ(task.lookout_max, 800u);
}

TEST_F(combat_blocks, the_wounded_trigger_hears_humans_once_per_change)
{
    auto soldier = human_at(955, "soldier");
    auto beast = place<monster_body>(956, "beast");
    vs::core& graph = graph_of(nullptr);
    auto& trigger = add(graph, new vs::trigger_wounded);
    auto& begins = tally_on(graph, trigger.event);
    auto& ends = tally_on(graph, trigger.end_out);
    trigger.do_link(ref(beast.get()));
    trigger.do_link(ref(soldier.get()));
    EXPECT_EQ(trigger.entries(), 1u) << "nothing for a monster";
    human_brain_unit& brain = brain_of(*soldier);
    // Setting the wound and telling the triggers are two steps: update_wounded() compares with
    // what was last told. The first update signals, the second finds no change, so the count stays
    // 1.
    brain.wounded(true);
    brain.update_wounded();
    brain.update_wounded();
    EXPECT_EQ(begins.hits, 1);
    brain.wounded(false);
    brain.update_wounded();
    brain.update_wounded();
    EXPECT_EQ(ends.hits, 1);

    // The soldier was linked once above and links are not checked for duplicates, so this makes
    // the second entry.
    trigger.do_link(ref(soldier.get()));
    EXPECT_EQ(soldier->wounded_triggers.size(), 2u) << "two links, two entries";
    trigger.do_unlink(ref(soldier.get()));
    EXPECT_TRUE(soldier->wounded_triggers.empty()) << "one unlink removes both";

    // Made outside the graph, so the test can delete it while the soldier still lists it.
    auto* gone = new vs::trigger_wounded;
    gone->do_link(ref(soldier.get()));
    delete gone;
    EXPECT_TRUE(soldier->wounded_triggers.empty()) << "a destroyed trigger leaves the list";
}

TEST_F(combat_blocks, the_alert_search_trigger_tells_each_human_search)
{
    auto a = human_at(957, "a");
    auto b = human_at(958, "b");
    vs::core& graph = graph_of(nullptr);
    auto& trigger = add(graph, new vs::trigger_alert_search);
    // Here the humans are linked through the target pin, and running the graph enters the trigger
    // on both; the other tests call do_link() on the object itself.
    link(trigger.target, ref_to(graph, 957));
    link(trigger.target, ref_to(graph, 958));
    run(graph);
    process();
    EXPECT_EQ(trigger.entries(), 2u);
    auto& begins = tally_on(graph, trigger.event);
    auto& ends = tally_on(graph, trigger.end_out);
    // Two humans begin and one ends, so the shared outputs count 2 and 1. Anything that follows
    // "End" must not take it to mean that nobody searches any more.
    a->on_alert_search_begin();
    b->on_alert_search_begin();
    a->on_alert_search_end();
    EXPECT_EQ(begins.hits, 2) << "one per human's search, without telling which";
    EXPECT_EQ(ends.hits, 1);
    trigger.unlink();
    EXPECT_TRUE(a->alert_search_triggers.empty());
    EXPECT_TRUE(b->alert_search_triggers.empty());

    auto* gone = new vs::trigger_alert_search;
    auto& gone_ref = ref_to(graph, 957);
    link(gone->target, gone_ref);
    // This trigger is not part of the graph, so run() never links it and the test has to.
    gone->link();
    EXPECT_EQ(gone->entries(), 1u);
    delete gone;
    EXPECT_TRUE(a->alert_search_triggers.empty()) << "a destroyed trigger leaves the human's list";
    // Called once more after the delete: an entry left behind would send this call into freed
    // memory.
    a->on_alert_search_begin();
}

TEST_F(combat_blocks, the_checker_answers_per_npc_target_in_order)
{
    auto a = human_at(960, "a");
    auto b = human_at(961, "b");
    auto c = human_at(962, "c");
    auto crate = place<monster_body>(963, "crate");
    // Two of the three humans hold the precondition and b does not, so the first row expects 2
    // matched and 1 not matched.
    for (human_body* holds : {a.get(), c.get()})
        holds->base_brains()->preconds.set(ai::precond_heavy_damage);
    vs::core& graph = graph_of(nullptr);
    auto& checker = add(graph, new vs::precond_checker);
    // The crate stands second, between humans, to show that a target without an answer does not
    // stop the ones after it.
    for (u16 id : {960, 963, 961, 962})
        link(checker.target, ref_to(graph, id));
    run(graph);
    struct row {
        u32 precond;
        int matched, not_matched;
    };
    // Matched and not matched add up to 3 in each row, one answer per human. An index past the set
    // must be answered with "not matched" and must not be looked up in it.
    const row rows[] = {
        {ai::precond_heavy_damage, 2, 1},
        {0, 0, 3},    // precond_invalid: never set
        {136, 0, 3},  // the last one
        {137, 0, 3},  // past the set
        {0xFFFFFFFF, 0, 3},
    };
    for (const row& r : rows) {
        checker.precond = r.precond;
        // New tallies for each row, so the counts start from zero although the checker is the
        // same.
        auto& yes = tally_on(graph, checker.matched);
        auto& no = tally_on(graph, checker.not_matched);
        checker.on_process();
        EXPECT_EQ(yes.hits, r.matched) << r.precond;
        EXPECT_EQ(no.hits, r.not_matched) << r.precond << ": the brainless crate gets no answer";
    }
}

TEST_F(combat_blocks, the_cover_invalid_trigger_fires_only_above_its_threshold)
{
    auto soldier = human_at(965, "soldier");
    human_brain_unit& brain = brain_of(*soldier);
    vs::core& graph = graph_of(nullptr);
    auto& trigger = add(graph, new vs::trigger_cover_invalid);
    auto& fired = tally_on(graph, trigger.event);
    trigger.do_link(ref(soldier.get()));
    // The trigger keeps its default threshold of 1000. The comparison is strict, so 1000 is silent
    // and 1000.5 fires.
    brain.tell_cover_drop(1000.0f);
    EXPECT_EQ(fired.hits, 0) << "a drop equal to the threshold";
    brain.tell_cover_drop(1000.5f);
    EXPECT_EQ(fired.hits, 1);
    trigger.do_link(ref(soldier.get()));
    brain.tell_cover_drop(2000.0f);
    // One hit from before plus one from each of the two entries: 1 + 2 = 3.
    EXPECT_EQ(fired.hits, 3) << "two entries, two signals";
    trigger.do_unlink(ref(soldier.get()));
    EXPECT_TRUE(brain.cover_invalid_triggers.empty());

    auto* gone = new vs::trigger_cover_invalid;
    gone->do_link(ref(soldier.get()));
    delete gone;
    EXPECT_TRUE(brain.cover_invalid_triggers.empty()) << "a destroyed trigger leaves the brain's list";
    // With the list empty this drop, far above the threshold, reaches no trigger; a leftover entry
    // would be a call on a deleted one.
    brain.tell_cover_drop(5000.0f);
}

TEST_F(combat_blocks, level_data_read_back_and_damaged_values_keep_the_defaults)
{
    vs::action_cover_task_params params, params_back;
    // Six different values, so that fields read in another order than they were written would
    // show.
    params.enemy_seen_timeout = 1, params.lookout_min = 2, params.lookout_max = 3;
    params.aim_while_lookout_timeout = 4, params.lookout_cooldown_min = 5, params.lookout_cooldown_max = 6;
    copy_through(params, params_back, false);
    EXPECT_EQ(params_back.lookout_cooldown_max, 6u);
    EXPECT_EQ(params_back.aim_while_lookout_timeout, 4u);

    vs::precond_checker checker, checker_back;
    // 136 is the last precondition, so 137 is the first value past the set: it is kept, with one
    // line in the log, and the checker then never matches.
    checker.precond = 137;
    {
        support::log_capture log;
        copy_through(checker, checker_back, false);
        EXPECT_EQ(checker_back.precond, 137u) << "kept as read";
        EXPECT_EQ(log.count("!G"), 1);
    }

    vs::trigger_cover_invalid threshold, threshold_back;
    // A negative threshold is odd but accepted without a word; only NaN is rejected and logged.
    for (float odd : {-1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        support::log_capture log;
        threshold.weight_delta = odd;
        // Reset on each pass, because the first one leaves -1 in the block and the NaN pass has to
        // find the default to keep.
        threshold_back.weight_delta = 1000.0f;
        copy_through(threshold, threshold_back, false);
        // NaN is the one value not equal to itself, so "odd == odd" picks the expectation: -1 for
        // the first pass, 1000 for the second.
        EXPECT_EQ(threshold_back.weight_delta, odd == odd ? odd : 1000.0f) << "NaN keeps the default";
        EXPECT_EQ(log.count("!G"), odd == odd ? 0 : 1);
    }
}

} // namespace combat_task_block_cases
