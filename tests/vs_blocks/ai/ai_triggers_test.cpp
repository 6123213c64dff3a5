// The triggers that hear an NPC's brain: their pins; the mental-state
// trigger's range, cause filter, check and queued signals (one per change,
// dropped with the block); the enemy trigger's player filter and AI map;
// the threat trigger; the light triggers' answers on changes only; their
// settings; the pass-cover trigger's covers and queued signals; and every
// trigger leaving the bodies it entered, on unlink and
// when destroyed while linked.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/brain/base_brain_unit.h"
#include "ai/cover/ucover.h"
#include "game/npc/human/human_brain_unit.h"
#include "game/npc/human/net_human.h"
#include "objects/base/base_npc.h"
#include "support/log_capture.h"
#include "vs_blocks/ai/ai_triggers.h"
#include "vs_blocks/logic_graph.h"
#include "vs_blocks/refs/cover_refs.h"
#include "vs_blocks/triggers/world_trigger_fixture.h"

namespace ai_trigger_cases {

using namespace world_triggers;
using strings = std::vector<std::string>;
using logic_test::pin_names;

// Adds nothing to base_npc; it is the type that uobject_t wraps for the soldier and for "other".
// These bodies are placed without a brain, while the tests that need one place a human_body
// instead.
class npc_kind : public base_npc {};
using test_npc = uobject_t<npc_kind, 0, 25>;
using human_body = uobject_t<net_human, 0, 25>;

// Places three bodies under fixed ids: the soldier at 900, the hero at 901 and a second NPC at
// 902. Tests that add a body of their own use 903 and 904, so the ids don't collide.
class ai_triggers : public fixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the placing below needs the world it prepares.
        fixture::SetUp();
        npc = place<test_npc>(900, "soldier");
        // Health above zero makes the soldier count as living. The mental-state check passes over
        // a body whose health is 0, so without this its silence there could not be put down to the
        // missing brain.
        npc->health = 100;
        hero = place<player_object>(901, "hero");
        other = place<test_npc>(902, "other");
    }
    // The block in a running graph, linked to the soldier.
    template <class T>
    T& linked(T* made, vs::core& graph)
    {
        // The target is linked before the graph runs, so that the run finds the soldier and enters
        // the trigger on it. The callbacks are then processed, which leaves no step of the linking
        // to be mistaken for a signal later in the test.
        T& trigger = add(graph, made);
        link(trigger.target, ref_to(graph, 900));
        run(graph);
        process();
        return trigger;
    }
    // The NPC hooks and do_link take object references rather than raw pointers.
    static uobject::object_ref ref(uobject* object) { return uobject::object_ref(object); }

    gtl::intrusive_ptr<test_npc> npc;
    gtl::intrusive_ptr<player_object> hero;
    gtl::intrusive_ptr<test_npc> other;
};

// The names are compared as a whole list, so the order of the pins matters as well as their
// spelling. A pin added, renamed or moved in a trigger must be changed here too.
TEST_F(ai_triggers, each_trigger_shows_its_pins)
{
    vs::core& graph = graph_of(nullptr);
    struct pins_case {
        vs::block* block;
        strings names;
    };
    const pins_case cases[] = {
        {&add(graph, new vs::trigger_npc_state),
         {"in activate", "in deactivate", "in check", "out Event", "out target", "out Initiator"}},
        {&add(graph, new vs::trigger_npc_enemy),
         {"in activate", "in deactivate", "in Check AI map", "out Begin", "out End", "out target", "out Initiator",
          "out Can reach", "out Unreachable"}},
        {&add(graph, new vs::trigger_npc_threat),
         {"in activate", "in deactivate", "out Begin", "out End", "out target", "out uber"}},
        {&add(graph, new vs::trigger_npc_illuminated),
         {"in activate", "in deactivate", "out target", "out yes", "out no"}},
        {&add(graph, new vs::trigger_npc_illumination),
         {"in activate", "in deactivate", "out target", "out lit", "out shaded"}},
    };
    for (const pins_case& c : cases)
        EXPECT_EQ(pin_names(*c.block), c.names);
}

// Covers the range test and the queue together. The bounds are inclusive, and a change outside
// them queues nothing.
TEST_F(ai_triggers, the_mental_state_trigger_queues_one_signal_per_change_in_its_range)
{
    struct range_case {
        u8 low, high;
        ai::emental_state state;
        int fires;
    };
    // The rows hold the range from both sides: mental_danger signals for 30 to 50 but not for 30
    // to 40, so the upper bound is what stops it, and mental_20 is stopped by the lower one.
    const range_case cases[] = {
        {255, 255, ai::mental_danger, 0},  // the defaults never fire
        {30, 50, ai::mental_alert, 1},
        {30, 50, ai::mental_danger, 1},
        {30, 40, ai::mental_danger, 0},
        {30, 50, ai::mental_20, 0},
    };
    for (const range_case& c : cases) {
        SCOPED_TRACE(int(c.state));
        vs::core& graph = graph_of(nullptr);
        auto& trigger = linked(new vs::trigger_npc_state, graph);
        trigger.min_mental_state = c.low;
        trigger.max_mental_state = c.high;
        auto& fired = tally_on(graph, trigger.event);
        // The same state with the same cause is reported twice on purpose. The trigger does not
        // merge equal reports, so a row in range ends with 2 * 1 = 2 signals and a row out of
        // range with 0.
        npc->on_mental_state_change(c.state, ref(hero.get()));
        npc->on_mental_state_change(c.state, ref(hero.get()));
        EXPECT_EQ(fired.hits, 0) << "signalled only when the game's callbacks run";
        // The hooks only queue; this call delivers the signals to the tally.
        process();
        EXPECT_EQ(fired.hits, 2 * c.fires);
        // Takes this row's trigger off the soldier, which is shared by the rows. Otherwise the
        // next row's changes would reach this trigger as well.
        trigger.unlink();
        EXPECT_TRUE(npc->state_triggers.empty());
    }
}

// A linked initiator narrows the causes that count. The range test leaves that pin unlinked and
// gets its signals without such a filter.
TEST_F(ai_triggers, the_mental_state_trigger_names_its_cause_and_checks_while_off)
{
    vs::core& graph = graph_of(nullptr);
    auto& trigger = linked(new vs::trigger_npc_state, graph);
    // The range 0 to 50 takes in mental_alert, so here the cause alone decides whether a signal is
    // queued.
    trigger.min_mental_state = 0;
    trigger.max_mental_state = 50;
    auto& fired = tally_on(graph, trigger.event);
    link(trigger.initiator, ref_to(graph, 901));
    // The change caused by "other" comes first and must be dropped; the hero, id 901, matches the
    // linked initiator. One of the two changes gets through.
    npc->on_mental_state_change(ai::mental_alert, ref(other.get()));
    npc->on_mental_state_change(ai::mental_alert, ref(hero.get()));
    process();
    EXPECT_EQ(fired.hits, 1) << "only the change the hero caused";
    // Calls the trigger directly, past the body, with an empty reference as the cause. With an
    // initiator linked, an empty cause is a mismatch and not a wildcard, so the tally stays at 1.
    trigger.trigger(ai::mental_alert, true, {});
    process();
    EXPECT_EQ(fired.hits, 1) << "an empty cause matches no named initiator";
}

// A check reads the present mental state of the linked targets instead of waiting for a change. It
// works on a trigger that is off, and it skips targets that are dead or have no brain.
TEST_F(ai_triggers, a_mental_state_check_asks_each_living_target_with_a_brain)
{
    auto body = place<human_body>(903, "brained");
    body->health = 100;
    // The brain is handed over before _construct, and its state is set after that.
    body->brain(std::make_unique<human_brain_unit>());
    body->_construct();
    // Writes the state straight into the brain, past on_mental_state_change, so that the check is
    // the one way the trigger can learn of it.
    body->base_brains()->mental_state = ai::mental_alert;
    vs::core& graph = graph_of(nullptr);
    // The linked helper is not used here: the graph is not run and the trigger is off, so the
    // answer has to come from the target pin at the time of the check.
    auto& trigger = add(graph, new vs::trigger_npc_state);
    trigger.state = vs::trigger_abstract::state_off;
    // Both bounds are 30 and mental_alert still passes, which shows that a range may be a single
    // value with both ends included.
    trigger.min_mental_state = 30;
    trigger.max_mental_state = 30;
    // Two targets on one pin: the body with a brain and the soldier without. The count of 1 below
    // shows that the brainless target is skipped without ending the check.
    link(trigger.target, ref_to(graph, 903));
    link(trigger.target, ref_to(graph, 900));
    auto& fired = tally_on(graph, trigger.event);
    trigger.on_check();
    process();
    EXPECT_EQ(fired.hits, 1) << "the brainless soldier says nothing";
    // The brain and its state stay as they were; the change in health alone silences the second
    // check.
    body->health = 0;
    trigger.on_check();
    process();
    EXPECT_EQ(fired.hits, 1) << "nor a dead body";
    registry->e_unregister(ref(body.get()), 0);
}

// The bodies hold entries for the triggers linked to them, so a destructor has to take out all its
// entries on all its bodies and withdraw its queued steps as well.
TEST_F(ai_triggers, a_trigger_destroyed_while_linked_leaves_its_bodies_and_drops_its_queued_signals)
{
    // These blocks are not added to a graph, so the test owns them and can delete them while they
    // are still linked.
    auto* state = new vs::trigger_npc_state;
    state->min_mental_state = 0;
    state->max_mental_state = 50;
    auto* enemy = new vs::trigger_npc_enemy;
    auto* threat = new vs::trigger_npc_threat;
    auto* lit = new vs::trigger_npc_illuminated;
    auto* light = new vs::trigger_npc_illumination;
    // Linking twice puts the same trigger on a body's list twice, as the sizes of 2 below confirm.
    // A destructor that removed one entry would leave the other pointing at a deleted block. The
    // threat trigger stays out of the loop, so its destructor runs with nothing linked.
    for (int twice = 0; twice < 2; ++twice) {
        state->do_link(ref(npc.get()));
        enemy->do_link(ref(npc.get()));
        lit->do_link(ref(npc.get()));
        light->do_link(ref(npc.get()));
    }
    // A second body for the state trigger: leaving only the body linked last would keep the
    // entries on the soldier.
    state->do_link(ref(other.get()));
    // The alert lies in the range 0 to 50, and process is not called before the deletes, so the
    // signals of this change are still waiting when their block goes.
    npc->on_mental_state_change(ai::mental_alert, {});
    EXPECT_EQ(npc->state_triggers.size(), 2u);
    EXPECT_EQ(npc->enemy_triggers.size(), 2u);
    delete state;
    delete enemy;
    delete threat;
    delete lit;
    delete light;
    // A step left in the queue would now be called on a deleted block.
    process();  // the queued signals of the gone block are not run
    for (test_npc* body : {npc.get(), other.get()}) {
        EXPECT_TRUE(body->state_triggers.empty());
        EXPECT_TRUE(body->enemy_triggers.empty());
        EXPECT_TRUE(body->illuminated_triggers.empty());
        EXPECT_TRUE(body->illumination_triggers.empty());
    }
}

// Unlike the mental-state trigger, this one signals inside the hook call: the tallies are read
// without processing the callbacks in between.
TEST_F(ai_triggers, the_enemy_trigger_filters_the_player_and_reports_the_ai_map)
{
    vs::core& graph = graph_of(nullptr);
    auto& trigger = linked(new vs::trigger_npc_enemy, graph);
    auto& began = tally_on(graph, trigger.event);
    auto& ended = tally_on(graph, trigger.end_out);
    auto& reach = tally_on(graph, trigger.can_reach);
    auto& cut = tally_on(graph, trigger.unreachable);
    // "other" appears first and is filtered out; the hero then gives one begin and one end. Two
    // begins would mean that the player filter had no effect.
    npc->on_enemy_appear(ref(other.get()));
    npc->on_enemy_appear(ref(hero.get()));
    npc->on_enemy_lost(ref(hero.get()));
    EXPECT_EQ(began.hits, 1) << "only the player, with \"player\" set";
    EXPECT_EQ(ended.hits, 1);
    // Leaving the AI map signals "Unreachable" and entering it "Can reach", one signal for each
    // call.
    npc->on_enemy_aimap_leave(ref(hero.get()));
    npc->on_enemy_aimap_enter(ref(hero.get()));
    EXPECT_EQ(cut.hits, 1);
    EXPECT_EQ(reach.hits, 1);
    trigger.check_aimap();
    // The sum was already 1 + 1 = 2 before the check, so it shows that neither output fired again.
    EXPECT_EQ(reach.hits + cut.hits, 2) << "a body without a brain answers nothing";
    // The state is set by hand and unlink is not called, so the soldier still lists the trigger
    // and still calls it. The trigger itself has to stay silent while it is off.
    trigger.state = vs::trigger_abstract::state_off;
    npc->on_enemy_appear(ref(hero.get()));
    npc->on_enemy_aimap_leave(ref(hero.get()));
    EXPECT_EQ(began.hits, 1);
    EXPECT_EQ(cut.hits, 1);
}

// The threat here is "other", who is not the player, and it is still reported: this trigger does
// not filter as the enemy trigger does. Its signals also come at once, without processing.
TEST_F(ai_triggers, the_threat_trigger_reports_begin_uber_and_end_of_any_threat)
{
    vs::core& graph = graph_of(nullptr);
    auto& trigger = linked(new vs::trigger_npc_threat, graph);
    auto& began = tally_on(graph, trigger.event);
    auto& ended = tally_on(graph, trigger.end_out);
    auto& uber = tally_on(graph, trigger.uber_out);
    // Appearing and turning uber carry a whole memory record, while the loss carries just the
    // object reference.
    memory_space::object_data threat;
    threat.object = ref(other.get());
    npc->on_threat_appear(threat);
    npc->on_threat_uber(threat);
    npc->on_threat_lost(ref(other.get()));
    EXPECT_EQ(began.hits, 1);
    EXPECT_EQ(uber.hits, 1);
    EXPECT_EQ(ended.hits, 1);
    trigger.unlink();
    EXPECT_TRUE(npc->threat_triggers.empty());
}

// Both light triggers keep their last answer and signal when a new one differs from it.
TEST_F(ai_triggers, the_light_triggers_answer_on_changes_only_and_again_after_a_relink)
{
    vs::core& graph = graph_of(nullptr);
    auto& lit = linked(new vs::trigger_npc_illuminated, graph);
    auto& yes = tally_on(graph, lit.yes);
    auto& no = tally_on(graph, lit.no);
    // The yes and no counts are running totals since the start, not the signals of one step.
    struct step {
        int is_lit;
        float distance;
        int yes, no;
    };
    // The first step, unlit, gives no signal, so a fresh trigger counts as having answered no. Lit
    // at 7.9 turns it to yes, once. At 8.0 it turns to no, so the limit itself is already too far,
    // and 9.0 changes nothing.
    const step steps[] = {{0, 1.0f, 0, 0}, {1, 7.9f, 1, 0}, {1, 7.9f, 1, 0}, {1, 8.0f, 1, 1}, {1, 9.0f, 1, 1}};
    for (const step& s : steps) {
        // The trigger is given the squared distance: 7.9 becomes about 62.41, below 8 * 8 = 64,
        // while 8.0 gives 64 exactly.
        lit.on_event(0, s.is_lit, s.distance * s.distance);
        EXPECT_EQ(yes.hits, s.yes) << s.distance;
        EXPECT_EQ(no.hits, s.no) << s.distance;
    }
    // Near again after the no, so yes rises to 2. The same event after the relink raises it to 3,
    // which it could not do if the old answer were still kept.
    lit.on_event(0, 1, 1.0f);
    lit.unlink();
    lit.do_link(ref(npc.get()));
    lit.on_event(0, 1, 1.0f);
    EXPECT_EQ(yes.hits, 3) << "an unlink forgets the last answer";

    auto& light = linked(new vs::trigger_npc_illumination, graph);
    auto& shown = tally_on(graph, light.yes);
    auto& shaded = tally_on(graph, light.no);
    // The limit is 5.0 by default and counts as lit: 5.0 signals lit, 4.9 signals shaded, and 4.0
    // is still shaded, so it adds nothing.
    npc->on_illumination(5.0f);
    npc->on_illumination(4.9f);
    npc->on_illumination(4.0f);
    EXPECT_EQ(shown.hits, 1);
    EXPECT_EQ(shaded.hits, 1);
}

// The last argument of copy_through selects the data: false carries the level settings, true the
// saved running state, which for the light trigger includes its last answer.
TEST_F(ai_triggers, settings_and_answers_survive_their_archives_and_damaged_settings_keep_defaults)
{
    vs::trigger_npc_state state, state_copy;
    // The two bounds differ, so a load that swapped them would show.
    state.min_mental_state = 30;
    state.max_mental_state = 40;
    copy_through(state, state_copy, false);
    EXPECT_EQ(state_copy.min_mental_state, 30);
    EXPECT_EQ(state_copy.max_mental_state, 40);

    vs::core& graph = graph_of(nullptr);
    vs::trigger_npc_illuminated lit;
    // The copy sits in a graph because a tally listens to it; the source needs neither.
    auto& lit_copy = add(graph, new vs::trigger_npc_illuminated);
    auto& yes = tally_on(graph, lit_copy.yes);
    lit.dist = 3.5f;
    copy_through(lit, lit_copy, false);
    EXPECT_FLOAT_EQ(lit_copy.dist, 3.5f);
    // A squared distance of 1 is well inside 3.5 * 3.5 = 12.25, so the source's answer becomes
    // yes, and it is then saved.
    lit.on_event(0, 1, 1.0f);
    copy_through(lit, lit_copy, true);
    // The copy gets the same event. Had the answer not been restored, this would be its first yes
    // and the tally would read 1.
    lit_copy.on_event(0, 1, 1.0f);
    EXPECT_EQ(yes.hits, 0) << "the saved answer was yes already";

    vs::trigger_npc_illumination light;
    support::log_capture log;
    // An archive with no bytes at all fails at the first field, so the limit has to remain at its
    // default of 5.0 and the damage has to be logged.
    const bytes empty = vfx::archive_bytes(0, [](u_archive&) {});
    archive_test::reading in(empty);
    light.load_dynamic(*in, 20);
    EXPECT_FLOAT_EQ(light.illumination, 5.0f);
    EXPECT_TRUE(log.has("damaged illumination trigger settings"));
}

// A cover reference block that names one cover.
class fixed_cover final : public vs::cover {
public:
    explicit fixed_cover(ucover::cover* named) : m_named(named) {}
    gtl::weak_ptr<ucover::cover> target_cover() const override { return gtl::weak_ptr<ucover::cover>(m_named); }

private:
    // A plain pointer that keeps nothing alive; the test's own intrusive pointers hold the covers
    // while the trigger asks for them.
    ucover::cover* m_named;
};

// The pass-cover trigger: the linked covers, once per link (or, with none
// linked, the covers of its type), not the same one twice in a row with
// "once"; the signals wait for the game's callbacks and leave with an
// unlink.
TEST_F(ai_triggers, the_pass_cover_trigger_queues_a_signal_per_matching_pass)
{
    // a and c share type 2 and b is of type 1, which lets the rows tell a match by type from a
    // match by link.
    gtl::intrusive_ptr<ucover::cover> a{new ucover::cover}, b{new ucover::cover}, c{new ucover::cover};
    a->cover_type_id = 2;
    b->cover_type_id = 1;
    c->cover_type_id = 2;
    human_brain_unit brain;
    struct pass_case {
        const char* name;
        std::vector<ucover::cover*> linked;
        bool once;
        std::vector<ucover::cover*> passes;
        int signals;
    };
    // Links replace the type: c has type 2 but is silent when a and b are linked, and b signals
    // when linked although its type is 1. In the last row b signals nothing but is remembered, so
    // the second a is no longer a repeat and the count is 2, not 1.
    const pass_case cases[] = {
        {"none linked: the covers of type 2", {}, false, {a.get(), b.get(), c.get(), a.get()}, 3},
        {"a cover linked twice signals twice", {a.get(), a.get(), b.get()}, false, {a.get(), c.get()}, 2},
        {"a linked cover passed twice", {b.get()}, false, {b.get(), b.get()}, 2},
        {"once: not the same cover twice in a row", {}, true, {a.get(), a.get(), c.get(), a.get()}, 3},
        {"once remembers a cover it did not report", {}, true, {a.get(), b.get(), a.get()}, 2},
    };
    for (const pass_case& k : cases) {
        SCOPED_TRACE(k.name);
        vs::core& graph = graph_of(nullptr);
        auto& trigger = linked(new vs::trigger_npc_pass_cover, graph);
        trigger.cover_type = 2;
        trigger.once = k.once;
        // The covers are linked after the graph has run, so the trigger has to look at them when a
        // pass arrives.
        for (ucover::cover* named : k.linked)
            link(trigger.cover, add(graph, new fixed_cover(named)));
        auto& fired = tally_on(graph, trigger.event);
        // The passes go straight to the trigger, so the rows do not depend on how a body reports
        // them.
        for (ucover::cover* passed : k.passes)
            trigger.on_event(gtl::weak_ptr<ucover::cover>(passed), brain);
        EXPECT_EQ(fired.hits, 0) << "signalled only when the game's callbacks run";
        process();
        EXPECT_EQ(fired.hits, k.signals);
        trigger.unlink();
    }
}

// The other half of the path: here the body's own hook reaches the trigger through the list that
// linking entered it on.
TEST_F(ai_triggers, the_pass_cover_trigger_is_told_by_its_body_and_its_queued_signals_leave_with_an_unlink)
{
    gtl::intrusive_ptr<ucover::cover> a{new ucover::cover};
    a->cover_type_id = 0;
    auto body = place<human_body>(904, "walker");
    body->health = 100;
    body->brain(std::make_unique<human_brain_unit>());
    body->_construct();
    vs::core& graph = graph_of(nullptr);
    // Built by hand because the linked helper would aim at the soldier, and this test needs the
    // human body at 904.
    auto& trigger = add(graph, new vs::trigger_npc_pass_cover);
    link(trigger.target, ref_to(graph, 904));
    run(graph);
    process();
    EXPECT_EQ(pin_names(trigger), (strings{"in activate", "in deactivate", "out Event", "out target", "out cover"}));
    EXPECT_EQ(body->pass_cover_triggers.size(), 1u);
    auto& fired = tally_on(graph, trigger.event);
    body->on_pass_cover(a.get(), nullptr);
    process();
    EXPECT_EQ(fired.hits, 1);
    // This second pass is left unprocessed, so that the unlink comes between the queueing and the
    // delivery.
    body->on_pass_cover(a.get(), nullptr);
    trigger.unlink();
    process();
    EXPECT_EQ(fired.hits, 1) << "the signal queued before the unlink was withdrawn";
    EXPECT_TRUE(body->pass_cover_triggers.empty());

    // Both settings are loaded into a block that never had them, so the values can come from the
    // archive alone.
    vs::trigger_npc_pass_cover settings, copy;
    settings.once = true;
    settings.cover_type = 5;
    copy_through(settings, copy, false);
    EXPECT_TRUE(copy.once);
    EXPECT_EQ(copy.cover_type, 5);
}

} // namespace ai_trigger_cases
