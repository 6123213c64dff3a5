// The zone triggers: reaction counts shared by enter and leave and saved as
// "count", objects inside reported only when an activation links, no
// leaves on deactivation, "check", the special trigger registered with the
// level by type (never type 0), destructors that leave zones and the level,
// and level data with damage keeping the defaults.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "level/script_writer.h"
#include "objects/kinds/uobject_proxy.h"
#include "support/log_capture.h"
#include "vs_blocks/triggers/vs_entity_triggers.h"
#include "vs_blocks/triggers/vs_zone_triggers.h"
#include "world_trigger_fixture.h"

namespace {

using namespace world_triggers;
using proxy_object = uobject_t<uobject_proxy, 1, 25>;

// A zone kind with the "check" input and an object to test, as the player
// and object zone kinds have.
class checking_zone final : public vs::trigger_zone {
public:
    void enumerate_input_pins(input_enumerator each) override
    {
        trigger_zone::enumerate_input_pins(each);
        each(check, "check");
    }
    // What check() judges is whatever object the test last put in `tested`, so a test can change
    // it without touching the zone.
    object_ref target_object() const override { return tested; }
    object_ref tested;
};

// Adds nothing to its base; it gives the tests a concrete type they can create, set up and destroy
// themselves.
class special_zone final : public vs::trigger_special_zone {};

class zone_triggers : public fixture {
protected:
    void SetUp() override
    {
        fixture::SetUp();
        zone = place<zone_object>(600, "zone");
        walker = spawn(601, "walker");
    }
    // A visit is only a touch message sent to the zone. The walker's position is not changed here,
    // so a test must pair walk_in with walk_out, or clear the zone's touching list, to get the
    // walker out again.
    void walk_in() { touch(*zone, walker.get(), hit_trigger::touch_began); }
    void walk_out() { touch(*zone, walker.get(), hit_trigger::touch_ended); }

    // A zone trigger on the zone, with tallies on "Enter" and "Leave".
    template <class T = vs::trigger_zone>
    T& zone_trigger(vs::core& graph, s32 reactions)
    {
        // The tests use the returned reference only while the graph is loaded; after
        // graph.unload() they look at the zone alone.
        auto& made = add(graph, new T);
        made.reaction_count = reactions;
        // 600 is the id SetUp gave `zone`. The link is set before the caller runs the graph, so
        // the run finds it filled in.
        made.zone_link = u_link(600);
        // Each call points `entered` and `left` at new tallies, so a test that builds one graph
        // per case counts from zero every time.
        entered = &tally_on(graph, made.event);
        left = &tally_on(graph, made.leave);
        return made;
    }

    gtl::intrusive_ptr<zone_object> zone;
    ref_test::object_ptr walker;
    // Null until zone_trigger() has run, and then tied to the latest graph it was given; a test
    // that builds its trigger by hand must not read these two.
    tally* entered = nullptr;
    tally* left = nullptr;
};

TEST_F(zone_triggers, enter_and_leave_share_the_reaction_count)
{
    struct count_case {
        s32 reactions;
        const char* walk;  // i: in, o: out
        int enters, leaves;
        s32 left_over;
    };
    // Either direction spends one reaction, and -1 is unlimited and stays -1. With 2 and "ioio",
    // the first enter leaves 1, the first leave brings it to 0, and the second visit is silent:
    // one enter, one leave, 0 left over. With 1, the enter takes the only reaction and even its
    // own leave goes unreported.
    const count_case cases[] = {
        {-1, "ioio", 2, 2, -1},
        {0, "ioio", 0, 0, 0},
        {1, "ioio", 1, 0, 0},
        {2, "ioio", 1, 1, 0},
        {3, "io", 1, 1, 1},
    };
    for (const count_case& each : cases) {
        SCOPED_TRACE(each.reactions);
        vs::core& graph = graph_of(nullptr);
        auto& trigger = zone_trigger(graph, each.reactions);
        run(graph);
        for (const char* step = each.walk; *step; ++step)
            *step == 'i' ? walk_in() : walk_out();
        EXPECT_EQ(entered->hits, each.enters);
        EXPECT_EQ(left->hits, each.leaves);
        EXPECT_EQ(trigger.reaction_count, each.left_over);
        // The block's view text is the remaining count as plain decimal, "-1" included.
        EXPECT_EQ(trigger.view_info(), str_shared(std::to_string(each.left_over).c_str()));
        // The zone outlives each case's graph, so the unload has to take the trigger off the
        // zone's list; otherwise the next case's touches would still reach it.
        graph.unload();
        EXPECT_TRUE(zone->listeners.empty());
    }
}

TEST_F(zone_triggers, objects_inside_are_reported_when_an_activation_links_only)
{
    // The walker enters before any trigger listens, so this touch itself can reach none. An
    // "Enter" seen later can come only from a look at who is already inside.
    walk_in();
    vs::core& graph = graph_of(nullptr);
    auto& trigger = zone_trigger(graph, -1);
    run(graph);
    EXPECT_EQ(entered->hits, 0) << "the graph's link pass reports nobody";

    // The walker stays inside through deactivation and the activation below; no new touch is sent
    // until walk_out().
    trigger.deactivate();
    process();
    EXPECT_TRUE(zone->listeners.empty());
    EXPECT_EQ(left->hits, 0) << "deactivation reports no leaves";

    trigger.activate();
    process();
    EXPECT_EQ(entered->hits, 1) << "the walker inside, at the activation";
    EXPECT_FALSE(trigger.linking);
    // The leave shows that the second activation really put the trigger back on the zone's list.
    walk_out();
    EXPECT_EQ(left->hits, 1);
}

TEST_F(zone_triggers, a_zone_named_twice_is_listed_twice_and_left_wholly)
{
    auto group = place<proxy_object>(610, "group");
    auto second = place<zone_object>(611, "second");
    group->add_entity(ref(second.get()));
    vs::core& graph = graph_of(nullptr);
    auto& trigger = zone_trigger(graph, -1);
    // Zone 600 is already the trigger's zone_link, so naming it as a target too gives it two
    // entries, and one touch then fires "Enter" twice.
    link(trigger.target, ref_to(graph, 600));
    // 601 is the walker, which is no zone: the link must be passed over and leave the listener
    // counts below unchanged.
    link(trigger.target, ref_to(graph, 601));
    link(trigger.target, ref_to(graph, 610));
    run(graph);
    EXPECT_EQ(zone->listeners.size(), 2u);
    EXPECT_EQ(second->listeners.size(), 1u) << "a proxy stands for its members";
    walk_in();
    EXPECT_EQ(entered->hits, 2);

    trigger.deactivate();
    process();
    // Removing just the first matching entry would leave one of the two behind.
    EXPECT_TRUE(zone->listeners.empty());
    EXPECT_TRUE(second->listeners.empty());
}

TEST_F(zone_triggers, check_reports_the_tested_object_and_uses_a_reaction)
{
    auto elsewhere = place<zone_object>(620, "elsewhere");
    struct check_case {
        const char* name;
        bool inside;
        bool first_target_is_elsewhere;
        s32 reactions;
        int enters, leaves;
    };
    // The enters and leaves are those of one check; the loop checks twice and expects double. In
    // the third case the walker is in the linked zone, but the target zone is asked first and does
    // not hold it, so the answer is "Leave".
    const check_case cases[] = {
        {"inside the linked zone", true, false, -1, 1, 0},
        {"outside the linked zone", false, false, -1, 0, 1},
        {"the first target zone comes first", true, true, -1, 0, 1},
        {"no reactions left", true, false, 0, 0, 0},
    };
    for (const check_case& each : cases) {
        SCOPED_TRACE(each.name);
        // The walker goes in before the graph runs, so this entry adds nothing to the tallies and
        // every hit counted below comes from check().
        if (each.inside)
            walk_in();
        vs::core& graph = graph_of(nullptr);
        auto& trigger = zone_trigger<checking_zone>(graph, -1);
        if (each.first_target_is_elsewhere)
            link(trigger.target, ref_to(graph, 620));
        run(graph);
        // Set after the run, in place of the -1 the trigger was built with; with 0 both checks
        // must stay silent.
        trigger.reaction_count = each.reactions;
        trigger.tested = ref(walker.get());
        trigger.check();
        trigger.check();
        EXPECT_EQ(entered->hits, 2 * each.enters) << "inside again fires again";
        EXPECT_EQ(left->hits, 2 * each.leaves);
        graph.unload();
        // Empties the zone for the next case: the "outside" case follows one that walked in and
        // would otherwise find the walker still there.
        zone->clear_touching_ents();
    }
    (void)elsewhere;
}

TEST_F(zone_triggers, special_triggers_hear_every_zone_of_their_type_and_type_0_never)
{
    auto other_zone = place<zone_object>(630, "other");
    struct type_case {
        u8 trigger_type;
        u8 zone_type;
        bool registered;
        int enters;
    };
    // A type 3 trigger fires for a type 3 zone, stays registered but silent for a type 5 zone, and
    // with type 0 is not registered at all.
    const type_case cases[] = {{3, 3, true, 1}, {3, 5, true, 0}, {0, 3, false, 0}};
    for (const type_case& each : cases) {
        SCOPED_TRACE(int(each.trigger_type));
        other_zone->zone_type(each.zone_type);
        vs::core& graph = graph_of(nullptr);
        auto& trigger = add(graph, new special_zone);
        trigger.type = each.trigger_type;
        tally& fired = tally_on(graph, trigger.event);
        run(graph);
        // The run has linked the trigger already; a second link must not add a second entry to the
        // level's list.
        trigger.link();
        EXPECT_EQ(the_level.zone_triggers.size(), each.registered ? 1u : 0u) << "listed once";
        touch(*other_zone, walker.get(), hit_trigger::touch_began);
        // The tally hangs on `event` alone, so the end of the touch must not raise it: a matching
        // zone gives 1, not 2.
        touch(*other_zone, walker.get(), hit_trigger::touch_ended);
        EXPECT_EQ(fired.hits, each.enters);
        graph.unload();
        EXPECT_TRUE(the_level.zone_triggers.empty());
    }
    other_zone->zone_type(0);
}

TEST_F(zone_triggers, destroyed_triggers_leave_zones_and_the_level)
{
    vs::core& graph = graph_of(nullptr);
    // Owned by the test and not added to the graph, so running the graph does not link it; that is
    // done by hand below, and it can be destroyed while the graph is still loaded.
    auto plain = std::make_unique<vs::trigger_zone>();
    link(plain->target, ref_to(graph, 600));
    run(graph);
    plain->link();
    auto special = std::make_unique<special_zone>();
    special->type = 2;
    special->link();
    // Both must be listed first, or the empty lists after the destruction would prove nothing.
    ASSERT_EQ(zone->listeners.size(), 1u);
    ASSERT_EQ(the_level.zone_triggers.size(), 1u);

    // Destroyed without an unlink, as a block of a graph dropped half-built.
    plain.reset();
    special.reset();
    EXPECT_TRUE(zone->listeners.empty());
    EXPECT_TRUE(the_level.zone_triggers.empty());
    // Nothing is expected after this touch; it is sent because an entry left behind would now be
    // called through a dangling pointer.
    walk_in();
}

TEST_F(zone_triggers, the_count_is_saved_with_the_game_and_level_data_keeps_its_fields)
{
    vs::trigger_zone used;
    used.reaction_count = 2;
    used.state = vs::trigger_abstract::state_on;
    // An accepted object costs one reaction, taking 2 down to 1. The saved value thus differs both
    // from the 2 set above and from a new trigger's -1.
    ASSERT_TRUE(used.filter(ref(walker.get())));
    vs::trigger_zone restored;
    copy_through(used, restored, true);
    EXPECT_EQ(restored.reaction_count, 1);

    struct data_case {
        const char* name;
        vfx::script_block record;
        s32 reactions;
        u16 zone_link;
    };
    // The link keeps its stored id whether or not an object answers to it, as 4321 shows.
    const data_case cases[] = {
        {"a present zone", vfx::zone_trigger_block(true, 3, 600), 3, 600},
        {"an absent id stays as stored", vfx::zone_trigger_block(false, -1, 4321), -1, 4321},
        {"no zone", vfx::zone_trigger_block(true, 0, 0xFFFF), 0, 0xFFFF},
    };
    for (const data_case& each : cases) {
        SCOPED_TRACE(each.name);
        const bytes written = ref_test::block_record(each.record);
        vs::trigger_zone read;
        archive_test::reading in(written);
        read.load_dynamic(*in, 20);
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(read.reaction_count, each.reactions);
        EXPECT_EQ(read.zone_link.id(), each.zone_link);
        // Saving what was read must give back the same bytes, so a level passes through load and
        // save unchanged.
        EXPECT_EQ(vfx::archive_bytes(0, [&](u_archive& out) { read.save_dynamic(out); }), written);
    }

    // Built by hand: two u16 positions, then the special zone's settings, of which 4 comes back as
    // the reaction count and 7 as the zone type.
    const bytes special = vfx::archive_bytes(0, [](u_archive& out) {
        out.w_u16(0, "posx", "u16", 0);
        out.w_u16(0, "posy", "u16", 0);
        vfx::write_special_zone_settings(out, true, 4, 7);
    });
    special_zone typed;
    {
        archive_test::reading in(special);
        typed.load_dynamic(*in, 20);
    }
    EXPECT_EQ(typed.zone_type(), 7);
    EXPECT_EQ(typed.reaction_count, 4);

    const bytes whole = ref_test::block_record(vfx::zone_trigger_block(true, 3, 600));
    // Tries each length from 5 bytes up to one short of the whole record. Wherever the cut falls,
    // the link must stay empty and not hold a half-read id.
    for (size_t cut = 5; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        // A new capture for each cut, so that an earlier cut's "!G" line cannot satisfy this one's
        // check.
        support::log_capture log;
        vs::trigger_zone read;
        const bytes damaged(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        archive_test::reading in(damaged);
        read.load_dynamic(*in, 20);
        EXPECT_TRUE(read.zone_link.empty());
        EXPECT_TRUE(log.has("!G"));
    }
    const bytes state = vfx::archive_bytes(0, [](u_archive& out) { vfx::write_zone_trigger_state(out, 1, 0, 9); });
    // Starts at 0, so wholly empty input is covered too; the count must keep its default of -1 at
    // every length.
    for (size_t cut = 0; cut < state.size(); ++cut) {
        SCOPED_TRACE(cut);
        support::log_capture log;
        vs::trigger_zone read;
        const bytes damaged(state.begin(), state.begin() + std::ptrdiff_t(cut));
        archive_test::reading in(damaged);
        read.load_active(*in, 0);
        EXPECT_EQ(read.reaction_count, -1);
        EXPECT_TRUE(log.has("!G"));
    }
}

// Lists of 65,535 entries are full: a trigger that finds no room is refused
// with one "!" line, stays out, and its destructor touches nothing.
TEST_F(zone_triggers, full_listener_lists_refuse_triggers_with_a_bang)
{
    auto fx = place<effect_object>(640, "fx");
    // The null entries only take up room. No touch may be sent to the zone while they are listed,
    // and none is until they are cleared below.
    vs::itrigger_zone* const stranger = nullptr;
    ianim_event_receiver* const deaf = nullptr;
    while (zone->listeners.push_back(stranger)) {
    }
    while (fx->ae_triggers.push_back(deaf)) {
    }
    // The full sizes are read from the lists, so the checks below compare against what really
    // fitted.
    const u32 zone_full = zone->listeners.size(), effect_full = fx->ae_triggers.size();
    {
        support::log_capture log;
        vs::core& graph = graph_of(nullptr);
        auto& trigger = zone_trigger(graph, -1);
        auto& anim = add(graph, new vs::trigger_ae);
        anim.entity = u_link(640);
        run(graph);
        EXPECT_TRUE(log.has("! zone listeners: no room for more elements"));
        EXPECT_TRUE(log.has("! effect animation-event triggers: no room for more elements"));
        EXPECT_EQ(zone->listeners.size(), zone_full);
        EXPECT_EQ(fx->ae_triggers.size(), effect_full);
        (void)trigger;
        // Unloading is where a refused trigger could wrongly remove an entry that is not its own;
        // the sizes are compared again after it.
        graph.unload();
    }
    EXPECT_EQ(zone->listeners.size(), zone_full);
    EXPECT_EQ(fx->ae_triggers.size(), effect_full);
    zone->listeners.clear(true);
    fx->ae_triggers.clear(true);
}

} // namespace
