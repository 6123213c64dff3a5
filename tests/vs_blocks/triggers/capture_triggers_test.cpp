// The team capture and headquarters triggers over real zones, the network
// core's capture events (queued by the host, applied in its serial step)
// and a capture point: the capture state machines event by event, the team
// property bits, the capture point's speeds and ends, saves mid-capture,
// counts that saturate, team 3, events of blocks that went, and the host
// test.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation/visual/object_factory.h"
#include "core/archive/u_archive.h"
#include "core/strings/u_identifier.h"
#include "game/world/headquarter.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "level/script_writer.h"
#include "network/event_world.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vs_blocks/trigger_world.h"
#include "vs_blocks/triggers/vs_trigger_ctf.h"
#include "vs_blocks/triggers/vs_trigger_hq.h"
#include "world_trigger_fixture.h"

namespace capture_cases {

using namespace world_triggers;
using strings = std::vector<std::string>;
using ctf = vs::trigger_ctf;
using hq = vs::trigger_hq;

// A player whose life and class a case can change at will. The default class lies outside the two
// boosts that SetUp gives the point, so such a player adds the point's default boost.
class player_kind : public cplayer {
public:
    bool is_alive() const override { return alive; }
    u32 mp_class_type() const override { return player_class; }
    bool alive = true;
    u32 player_class = 0xFFFFFFFF;
};
using test_player = uobject_t<player_kind, 0, 25>;
using capture_point = uobject_t<headquarter, 1, 25>;

// Appends its label to the journal when signalled.
class journal_block : public vs::block {
public:
    // The journal keeps the order in which outputs fire across all the blocks that share it, which
    // the cases compare. `journal` has to be set before the first signal, since hear() uses it
    // unchecked.
    void enumerate_input_pins(input_enumerator each) override { each(in, "in"); }
    void hear() { journal->push_back(label); }

    vs::pin_input in{this, vs::on<&journal_block::hear>{}};
    std::string label;
    strings* journal = nullptr;
};

// The network core's way to the registry's objects and to the blocks of
// the test's graphs: a block is named by its graph's place in `graphs`
// and its own in the graph, and found again only while the graph holds it.
class capture_world final : public vfx::net::level_less_world {
public:
    // Installs itself for the whole process and leaves nothing installed when it goes, so two of
    // these cannot usefully exist at once. As a member of the fixture it is in place before SetUp
    // runs.
    capture_world() { net_world::install(this); }
    ~capture_world() { net_world::install(nullptr); }

    u16 entity_id(const gtl::weak_ptr<uobject>& object) const override
    {
        return object.get() ? object.get()->id : no_entity;
    }
    gtl::weak_ptr<uobject> find_entity(u16 id) const override
    {
        return g_entities ? g_entities->e_find(id) : gtl::weak_ptr<uobject>();
    }
    str_shared object_name(const gtl::weak_ptr<uobject>&) const override { return {}; }
    // Tells whether the object still exists, not whether the player lives: a player with `alive`
    // set to false passes here.
    bool alive(const gtl::weak_ptr<uobject>& object) const override { return object.get() != nullptr; }
    bool block_reference(const vs::block* block, u16& entity, u16& graph, u16& index) const override
    {
        // A plain search through the listed graphs. A block in none of them gets false and no
        // name, so a trigger whose events should arrive has to sit in a graph made by
        // capture_graph().
        for (u32 g = 0; g < graphs.size(); ++g)
            for (u32 b = 0; b < graphs[g]->blocks().size(); ++b)
                if (graphs[g]->blocks()[b] == block) {
                    // The entity is a fixed 1, which find_block ignores. The second block of the
                    // first graph, for example, becomes entity 1, graph 0, index 1.
                    entity = 1, graph = u16(g), index = u16(b);
                    return true;
                }
        return false;
    }
    net_block_targets find_block(u16, u16 graph, u16 index) const override
    {
        // An event can outlive the block it names. The bounds are checked when it is applied, so a
        // name whose graph no longer has that place yields empty targets and the event does
        // nothing.
        if (graph >= graphs.size() || index >= graphs[graph]->blocks().size())
            return {};
        vs::block* found = graphs[graph]->blocks()[index];
        return {found->dcast_inet_ctf(), found->dcast_inet_hq(), nullptr, nullptr};
    }
    // Graphs are only added at the end. Taking one out would shift the numbers of those behind it
    // and point queued events at other blocks.
    std::vector<vs::core*> graphs;
};

// A client's core: nothing is sent from it.
class client_network final : public net_core {
public:
    s32 local_player_index() const override { return 2; }
    bool is_client() const override { return true; }
};

// A case calls enter() or leave(), the zone tells the trigger, the trigger queues its capture
// event, and serial() applies it. The resulting outputs land in `journal`, which take() hands over
// and empties, so each check sees what happened since the one before.
class capture_triggers : public fixture {
protected:
    void SetUp() override
    {
        fixture::SetUp();
        zone = place<zone_object>(800, "zone");
        point = place<capture_point>(801, "point");
        // The boosts are found by player class: class 0 has 0.25 and class 1 has 0.5. Red 1 is
        // given class 1 below, while red 2 and green keep the default.
        EXPECT_TRUE(point->class_boosts.push_back(0.25f));
        EXPECT_TRUE(point->class_boosts.push_back(0.5f));
        red1 = add_player(802, "red 1", net_player::team_red);
        red2 = add_player(803, "red 2", net_player::team_red);
        green = add_player(804, "green", net_player::team_green);
        red1->player_class = 1;
        // Without a network game the capture trigger counts nobody and team properties cannot be
        // written, so the cases that need neither set this back to 0 themselves.
        engine.network_mode = 1;
        the_network.local_slot = 0;
    }
    void TearDown() override
    {
        // Some cases point this at red 1, which belongs to the test; it is cleared before the base
        // takes the world down.
        the_level.the_player = nullptr;
        fixture::TearDown();
    }

    gtl::intrusive_ptr<test_player> add_player(u16 id, const char* name, net_player::eteam team)
    {
        auto made = place<test_player>(id, name);
        the_network.records.push_back({made.get(), {}});
        the_network.records.back().second.team(team);
        return made;
    }

    // Every event output of the trigger journals its name.
    void record(vs::block& trigger, vs::core& graph, u32 events)
    {
        // `left` limits the journal to the first `events` outputs. Those are the event pins; the
        // target pins come after them and are links to objects, not signals. For the capture
        // trigger that means outputs 0 to 17, with 18 and 19 left out.
        struct collect {
            capture_triggers* test;
            vs::core* graph;
            u32 left;
            void output(vs::pin_output& out, const char* name)
            {
                if (left == 0)
                    return;
                --left;
                auto& heard = add(*graph, new journal_block);
                heard.label = name;
                heard.journal = &test->journal;
                EXPECT_TRUE(out.link(&heard.in));
            }
        } each{this, &graph, events};
        trigger.enumerate_output_pins(fastdelegate::MakeDelegate<&collect::output>(&each));
    }

    // A graph whose blocks the capture events can name.
    vs::core& capture_graph()
    {
        vs::core& graph = graph_of(nullptr);
        // The place in this list is the graph's number in capture events. A graph made with
        // graph_of() alone could not be named in one.
        world.graphs.push_back(&graph);
        return graph;
    }
    // The network core's serial step once the events sent are due.
    void serial()
    {
        // Events come due a fixed delay after they are sent. Moving the clock by exactly that much
        // makes everything queued so far due before the core's step looks at the queue.
        clock.advance(net_core::event_delay_ms);
        the_network.update_serial();
    }

    // A capture trigger from its level data, on the zone and the point,
    // activated and linked.
    ctf& capture_trigger(u32 prop_id = 7)
    {
        // The level data leaves the trigger off, so it is activated here once its links and the
        // journal are in place. Whatever the start signals is dropped by the clear at the end, and
        // a case sees its own events alone. What the start leaves in the team property stays: bit
        // 17.
        vs::core& graph = capture_graph();
        ctf* made = trigger_test::loaded<ctf>(vfx::ctf_block(false, -1, 800, prop_id));
        add(graph, made);
        link(made->target_hq, ref_to(graph, 801));
        record(*made, graph, ctf::event_count);
        run(graph);
        made->on_activate();
        process();
        journal.clear();
        return *made;
    }

    // Unlike the capture trigger, this one is on from its level data and needs no activation.
    hq& headquarters_trigger(u8 filters = 0)
    {
        vs::core& graph = capture_graph();
        hq* made = trigger_test::loaded<hq>(vfx::hq_block(true, -1, 800, filters));
        add(graph, made);
        record(*made, graph, hq::event_count);
        run(graph);
        return *made;
    }

    // The player walks in or out; the network core's serial step follows.
    void enter(test_player& who)
    {
        // The headquarters trigger reacts within the touch itself, the capture trigger in the
        // serial step that follows. Running both here lets the cases treat the two alike.
        touch(*zone, &who, hit_trigger::touch_began);
        serial();
    }
    void leave(test_player& who)
    {
        touch(*zone, &who, hit_trigger::touch_ended);
        serial();
    }
    strings take()
    {
        strings taken;
        // Swapping empties the journal in place, so the blocks' pointers to it stay good.
        taken.swap(journal);
        return taken;
    }
    // The set bits of the trigger's team property.
    std::vector<u32> bits(u32 prop_id = 7) const
    {
        std::vector<u32> set;
        // The bits come out in rising order, so expected lists are written that way: a value of
        // 528 is 16 + 512 and gives {4, 9}.
        const u32 value = the_network.team_prop(0, prop_id);
        for (u32 bit = 0; bit < 32; ++bit)
            if (value & (1u << bit))
                set.push_back(bit);
        return set;
    }

    level_test::manual_clock clock;
    capture_world world;
    gtl::intrusive_ptr<zone_object> zone;
    gtl::intrusive_ptr<capture_point> point;
    gtl::intrusive_ptr<test_player> red1, red2, green;
    strings journal;
};

using bit_list = std::vector<u32>;

TEST_F(capture_triggers, outside_network_games_nothing_counts_and_no_bit_is_written)
{
    engine.network_mode = 0;
    // The mode is set to 0 before the trigger is made, so its activation writes no bit either and
    // the property is still empty at the end.
    ctf& trigger = capture_trigger();
    the_network.team_prop_bit(0, 7, 3, true);
    enter(*red1);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(trigger.capture_state, ctf::neutral);
    EXPECT_EQ(trigger.count_of(1), 0);
    EXPECT_TRUE(bits().empty()) << "team properties change only in a network game";
}

// Walks the state machine by head count. One red captures, two speed it up, one against one
// pauses, two against one resumes, and none against one turns it round. The point has had no owner
// so far, so a pause shows the neutral bit, 17.
TEST_F(capture_triggers, red_takes_a_neutral_point_green_pauses_it_and_the_backward_end_turns_it_over)
{
    ctf& trigger = capture_trigger();
    EXPECT_EQ(bits(), bit_list{17}) << "the activation's start: neutral";

    enter(*red1);
    EXPECT_EQ(take(), (strings{"Red Capturing", "Green Loose", "Fwd Anim"}));
    EXPECT_EQ(trigger.capture_state, ctf::capturing);
    EXPECT_EQ(trigger.flag, 1);
    EXPECT_EQ(bits(), (bit_list{4, 9}));
    EXPECT_TRUE(point->forward());
    EXPECT_FLOAT_EQ(point->speed(), 0.5f) << "red 1's class boost";

    enter(*red2);
    EXPECT_EQ(take(), strings{"Acc Anim"});
    // Red 1 gives 0.5 and a player without a class adds 0.1, which makes 0.6.
    EXPECT_FLOAT_EQ(point->speed(), 0.6f) << "red 2 has no class: the default boost";
    leave(*red2);
    EXPECT_EQ(take(), strings{"Decc Anim"});

    enter(*green);
    EXPECT_EQ(take(), strings{"Pause"});
    EXPECT_EQ(trigger.capture_state, ctf::paused);
    EXPECT_EQ(point->speed(), 0.0f);
    EXPECT_EQ(bits(), bit_list{17});

    // A second red player breaks the tie: red goes on capturing.
    enter(*red2);
    EXPECT_EQ(take(), (strings{"Fwd Anim", "Red Capturing", "Green Loose"}));
    EXPECT_EQ(trigger.capture_state, ctf::capturing);
    EXPECT_EQ(bits(), (bit_list{4, 9}));

    // Both red players leave: green outnumbers them and the point runs back.
    leave(*red2);
    EXPECT_EQ(take(), strings{"Pause"});
    // Two steps are needed to turn the point round. Red 2's leaving makes it one against one and
    // pauses; red 1's leaving then puts green ahead, 1 to 0.
    leave(*red1);
    EXPECT_EQ(take(), (strings{"Bwd Anim", "Green Capturing", "Red Loose"}));
    EXPECT_EQ(trigger.capture_state, ctf::reverting) << "an exit of the capturing team from a pause";
    EXPECT_EQ(bits(), (bit_list{3, 10}));

    // Called directly in place of letting the point run back. The flag goes over to green, and
    // because green is still inside, the forward run starts at once.
    trigger.on_bwd_anim_end();
    EXPECT_EQ(take(), (strings{"Neutral", "Fwd Anim", "Green Capturing", "Red Loose"}));
    EXPECT_EQ(trigger.flag, 2);
    EXPECT_EQ(trigger.capture_state, ctf::capturing);
}

TEST_F(capture_triggers, completed_captures_and_restores_leave_their_bit_patterns)
{
    // `flag` is the team capturing and `owner` the team that held the point before. If they are
    // equal the end is a restore, otherwise a capture, and the other team is told it lost.
    struct end_case {
        const char* what;
        u8 flag, owner;
        strings events;
        bit_list set;
        u8 state;
    };
    const end_case cases[] = {
        {"red captures a free point", 1, 0, {"Red Captured", "Green Lost"}, {2, 7, 14, 15}, ctf::held_red},
        {"green captures a free point", 2, 0, {"Green Captured", "Red Lost"}, {1, 8, 13, 16}, ctf::held_green},
        {"red restores", 1, 1, {"Red Restored"}, {6, 14}, ctf::held_red},
        {"green restores", 2, 2, {"Green Restored"}, {12, 16}, ctf::held_green},
    };
    for (const end_case& each : cases) {
        SCOPED_TRACE(each.what);
        ctf& trigger = capture_trigger();
        // Written straight into the trigger, so that no player has to enter and the table alone
        // decides which end is reached.
        trigger.flag = each.flag;
        trigger.flag_owner = each.owner;
        trigger.capture_state = ctf::capturing;
        point->vs_fwd(0);
        // Far more time than the run needs. The progress stops at exactly 1, and the trigger is
        // told of the end once.
        point->advance(10.0f);
        EXPECT_EQ(point->progress(), 1.0f);
        EXPECT_EQ(take(), each.events) << "the capture point's forward end";
        EXPECT_EQ(bits(), each.set);
        EXPECT_EQ(trigger.capture_state, each.state);
        EXPECT_EQ(trigger.flag_owner, each.flag);
        // All four triggers share one point. This one is unlinked before the point runs back, so
        // the backward end does not reach it, and the next row starts from progress 0.
        trigger.unlink();
        point->vs_bwd(0);
        point->advance(10.0f);
    }
}

// Here the point has an owner from the start, which changes two things against a neutral one: a
// pause shows the owner's bits, 14 and 15, instead of 17, and green coming out of that pause
// signals "Green Restoring" rather than "Green Capturing".
TEST_F(capture_triggers, holders_outnumbered_lose_the_point_and_an_even_count_pauses)
{
    ctf& trigger = capture_trigger();
    trigger.on_activate_red();
    EXPECT_EQ(take(), strings{"Red Captured"});
    EXPECT_EQ(bits(), (bit_list{14, 15}));
    EXPECT_EQ(point->progress(), 1.0f) << "the point starts captured";

    enter(*green);
    EXPECT_EQ(take(), (strings{"Red Loose", "Green Capturing", "Bwd Anim"}));
    EXPECT_EQ(trigger.capture_state, ctf::reverting);
    EXPECT_EQ(bits(), (bit_list{3, 10}));
    EXPECT_FALSE(point->forward());

    enter(*red1);
    EXPECT_EQ(take(), strings{"Pause"});
    EXPECT_EQ(bits(), (bit_list{14, 15})) << "paused with red as the previous owner";
    leave(*red1);
    EXPECT_EQ(take(), (strings{"Bwd Anim", "Green Restoring", "Red Loose"})) << "with a previous owner";
    EXPECT_EQ(bits(), (bit_list{3, 11}));

    // The point itself reaches its backward end this time. Red's ownership is dropped, so
    // `flag_owner` becomes 0, and green, still inside, starts capturing for itself.
    point->advance(10.0f);
    EXPECT_EQ(point->progress(), 0.0f);
    EXPECT_EQ(take(), (strings{"Neutral", "Fwd Anim", "Green Capturing", "Red Loose"}));
    EXPECT_EQ(trigger.flag, 2);
    EXPECT_EQ(trigger.flag_owner, 0);
    EXPECT_EQ(trigger.capture_state, ctf::capturing);
    EXPECT_EQ(bits(), (bit_list{0, 3, 11})) << "bit 0 joins the bits left as they were";
}

// Leaving makes the count none against none. That is a tie like any other, so the trigger pauses
// and does not go back to neutral by itself.
TEST_F(capture_triggers, a_red_player_walking_through_a_neutral_point_pauses_it)
{
    ctf& trigger = capture_trigger();
    enter(*red1);
    take();
    leave(*red1);
    EXPECT_EQ(take(), strings{"Pause"});
    EXPECT_EQ(trigger.capture_state, ctf::paused);
    EXPECT_EQ(bits(), bit_list{17});
}

TEST_F(capture_triggers, nothing_is_sent_without_allow_or_from_a_client)
{
    ctf& trigger = capture_trigger();
    trigger.on_deactivate();
    process();
    EXPECT_FALSE(trigger.allow);
    // on_enter is called directly, past the zone, so it is the trigger's own check of `allow` that
    // keeps the queue empty.
    trigger.on_enter(uobject::object_ref(red1.get()));
    EXPECT_EQ(the_network.captures_queued(), 0u) << "deactivated";

    // A Set input turns the trigger on and gives the point an owner but does not touch `allow`, so
    // entries are still ignored until on_activate().
    trigger.on_activate_green();
    process();
    EXPECT_TRUE(trigger.is_on());
    EXPECT_FALSE(trigger.allow) << "a Set input leaves allow alone";
    trigger.on_enter(uobject::object_ref(red1.get()));
    EXPECT_EQ(the_network.captures_queued(), 0u);

    trigger.on_activate();
    EXPECT_TRUE(trigger.allow);
    EXPECT_EQ(trigger.capture_state, ctf::held_green) << "already on: no reset";
    // `allow` is true by now, so being a client is the only reason left for sending nothing. The
    // core is a local object; `unet` has to go back to the fixture's before the case ends.
    client_network client;
    unet = &client;
    trigger.on_enter(uobject::object_ref(red1.get()));
    EXPECT_EQ(client.captures_queued(), 0u) << "a client sends nothing";
    client.team_prop_bit(0, 7, 1, true);
    EXPECT_EQ(client.team_prop(0, 7), 0u) << "a client sets no team property";
    unet = &the_network;
}

TEST_F(capture_triggers, team_3_counts_for_nobody_counts_saturate_and_the_dead_do_not_enter)
{
    ctf& trigger = capture_trigger();
    auto odd = add_player(805, "team 3", net_player::eteam(3));
    enter(*odd);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(trigger.count_of(3), 0);

    red1->alive = false;
    enter(*red1);
    EXPECT_TRUE(take().empty()) << "a dead player's entry";
    red1->alive = true;

    // The second argument of eval_state is false for an entry and true for an exit. 127 plus one
    // stays 127, and 0 minus one stays 0, so a count cannot wrap round.
    trigger.counts[1] = 127;
    trigger.eval_state(uobject::object_ref(red2.get()), false);
    EXPECT_EQ(trigger.counts[1], 127) << "saturated";
    trigger.counts[1] = 0;
    trigger.eval_state(uobject::object_ref(red2.get()), true);
    EXPECT_EQ(trigger.counts[1], 0) << "never below 0";

    // Loaded counts above the limit are cut to it.
    const auto state = vfx::archive_bytes(0, [](u_archive& out) {
        vfx::write_ctf_state(out, 1, 0, -1, {.allow = true, .state = 9, .flag = 200, .red = 255, .green = 128});
    });
    archive_test::reading in(state);
    trigger.load_active(*in, 0);
    EXPECT_EQ(trigger.counts[1], 127);
    EXPECT_EQ(trigger.counts[2], 127);
    // The loaded flag is 200. count_of answers 0 for a team it has no slot for instead of reading
    // past the counts.
    EXPECT_EQ(trigger.count_of(trigger.flag), 0) << "a team beyond 2 has no slot";
    trigger.eval_state(uobject::object_ref(green.get()), true);
    trigger.eval_state(uobject::object_ref(red1.get()), false);
}

// Both events are queued while their blocks exist, and the graph is unloaded before they come due.
// The serial step still has to take them off the queue, finding no block to give them to.
TEST_F(capture_triggers, events_of_a_block_that_went_do_nothing)
{
    vs::core& graph = capture_graph();
    auto* trigger = new ctf;
    add(graph, trigger);
    run(graph);
    trigger->on_activate();
    process();
    trigger->on_enter(uobject::object_ref(red1.get()));
    auto* headquarters = new hq;
    add(graph, headquarters);
    headquarters->on_captured();
    EXPECT_EQ(the_network.captures_queued(), 2u);
    graph.unload();
    serial();
    EXPECT_EQ(the_network.captures_queued(), 0u);
}

TEST_F(capture_triggers, a_save_mid_capture_loads_back_every_count_and_state)
{
    ctf& trigger = capture_trigger();
    enter(*red1);
    enter(*red2);
    enter(*green);
    take();
    // Two reds against one green keep the state at capturing, so each saved number differs from
    // what a fresh trigger holds.
    ctf copy;
    copy_through(trigger, copy, true);
    EXPECT_EQ(copy.capture_state, ctf::capturing);
    EXPECT_EQ(copy.count_of(1), 2);
    EXPECT_EQ(copy.count_of(2), 1);
    EXPECT_EQ(copy.flag, 1);
    EXPECT_EQ(copy.flag_owner, 0);
    EXPECT_TRUE(copy.allow);
    EXPECT_EQ(copy.reaction_count, -1);

    ctf settings;
    // A count that the level data has to overwrite; with 0 here the check below would prove
    // nothing.
    settings.counts[1] = 5;
    copy_through(trigger, settings, false);
    EXPECT_EQ(settings.prop_id, 7u);
    EXPECT_EQ(settings.count_of(1), 0) << "level data zeroes the counts";
}

// What the factory's copy of a block saves and links, against its source.
template <class Trigger>
std::unique_ptr<Trigger> factory_copy(Trigger& source, const char* type)
{
    // The class id has to be on the source first, because the object manager is made from it. The
    // copy belongs to no graph, so the caller owns it.
    source.block_clsid(u_identifier(type).value());
    const visual::object_manager<Trigger, vs::block> made(source.block_clsid(), str_shared());
    return std::unique_ptr<Trigger>(static_cast<Trigger*>(made.clone_instance(&source)));
}

// Comparing the saved bytes covers every field that save_active writes in one go. Fields that are
// not saved need checks of their own in the case, and for the links only the number on each output
// is compared.
template <class Trigger>
void expect_same_state_and_lists(const Trigger& copy, const Trigger& source)
{
    const auto state_of = [](const Trigger& block) {
        return vfx::archive_bytes(0, [&](u_archive& out) { block.save_active(out); });
    };
    EXPECT_EQ(state_of(copy), state_of(source));
    for (u32 i = 0; i < Trigger::event_count; ++i)
        EXPECT_EQ(copy.events[i].size(), source.events[i].size()) << Trigger::event_names[i];
    EXPECT_EQ(copy.target.size(), source.target.size());
}

TEST_F(capture_triggers, a_copy_made_mid_capture_holds_the_sources_state_and_lists)
{
    ctf& flag = capture_trigger();
    hq& base = headquarters_trigger(2);
    // Brings the counter from 2 down to 1. A copy that reset it from `filters` would hold 2, so
    // the two can be told apart.
    base.on_filter_dec();
    enter(*red1);
    enter(*red2);
    enter(*green);
    take();
    ASSERT_EQ(flag.capture_state, ctf::capturing);

    const std::unique_ptr<ctf> flag_copy = factory_copy(flag, "triggers/ctf");
    ASSERT_TRUE(flag_copy);
    expect_same_state_and_lists(*flag_copy, flag);
    EXPECT_EQ(flag_copy->prop_id, 7u);
    EXPECT_EQ(flag_copy->target_hq.size(), flag.target_hq.size());
    EXPECT_EQ(flag_copy->count_of(1), 2);
    EXPECT_EQ(flag_copy->count_of(2), 1);

    const std::unique_ptr<hq> base_copy = factory_copy(base, "triggers/hq");
    ASSERT_TRUE(base_copy);
    expect_same_state_and_lists(*base_copy, base);
    EXPECT_EQ(base_copy->filters, 2);
    EXPECT_EQ(base_copy->filter_counter, 1) << "the counter as the source left it, not reset";
    EXPECT_EQ(base_copy->local_inside, base.local_inside) << "not saved, but copied";
    EXPECT_EQ(base_copy->holder, base.holder);
}

// Levels link blocks by pin number, so the order is part of the data format: moving a pin would
// send existing links to another one. The capture trigger has 5 inputs and 20 outputs, 18 events
// and two targets; the headquarters has 4 and 16.
TEST_F(capture_triggers, pins_follow_the_event_table)
{
    ctf trigger;
    strings names = trigger_test::pin_names(trigger);
    ASSERT_EQ(names.size(), 5u + 20u);
    EXPECT_EQ(strings(names.begin(), names.begin() + 5),
              (strings{"in activate", "in deactivate", "in Set Neutral", "in Set Green", "in Set Red"}));
    EXPECT_EQ(names[5], "out Red Captured");
    EXPECT_EQ(names[5 + 13], "out Neutral");
    EXPECT_EQ(names[5 + 17], "out Green Restored");
    EXPECT_EQ(names[5 + 18], "out Target Zone");
    EXPECT_EQ(names[5 + 19], "out Target HQ");

    hq headquarters;
    names = trigger_test::pin_names(headquarters);
    ASSERT_EQ(names.size(), 4u + 16u);
    EXPECT_EQ(strings(names.begin(), names.begin() + 4),
              (strings{"in activate", "in deactivate", "in Captured", "in Filter Dec"}));
    EXPECT_EQ(names[4], "out Show Progress");
    EXPECT_EQ(names[4 + 14], "out Filter Empty");
    EXPECT_EQ(names[4 + 15], "out target_zone");
}

// ---- the headquarters ----

TEST_F(capture_triggers, players_without_a_team_capture_a_free_headquarters_as_team_0)
{
    // The players keep their records, but outside a network game their team counts as 0.
    engine.network_mode = 0;
    hq& trigger = headquarters_trigger();
    enter(*red1);
    EXPECT_EQ(take(), strings{"Green Capturing"});
    EXPECT_EQ(trigger.holder, 0);
    EXPECT_EQ(trigger.capture_state, hq::capturing);
    // Team 0 is the attacker, whose count is team 2's and stays 0: the
    // second entry finds no attacker inside.
    enter(*red2);
    EXPECT_EQ(take(), (strings{"Green Leave", "Hide Progress"}));
    EXPECT_EQ(trigger.capture_state, hq::idle);
    // Placed in the world without a record in the network core, unlike the players that add_player
    // makes.
    auto stranger = place<test_player>(806, "stranger");
    enter(*stranger);
    EXPECT_TRUE(take().empty()) << "no network player: nothing";
}

TEST_F(capture_triggers, the_headquarters_pauses_resumes_and_turns_over)
{
    hq& trigger = headquarters_trigger();
    // "Show Progress" and `local_inside` follow the level's player alone. Red 2's entries change
    // the counts and the boost but not the display.
    the_level.the_player = red1.get();
    enter(*red1);
    EXPECT_EQ(take(), (strings{"Red Capturing", "Show Progress"}));
    EXPECT_TRUE(trigger.local_inside);
    enter(*green);
    EXPECT_EQ(take(), strings{"Paused"});
    EXPECT_EQ(trigger.capture_state, hq::paused);
    leave(*green);
    EXPECT_EQ(take(), strings{"Resumed"});
    enter(*red2);
    EXPECT_EQ(take(), strings{"Boost +"}) << "red 2 is not the level's player";
    leave(*red2);
    EXPECT_EQ(take(), strings{"Boost -"});
    // Puts red 2 back inside, so the save below has a count of 2 that a default could not match.
    enter(*red2);
    take();

    // A save mid-capture.
    hq copy;
    copy_through(trigger, copy, true);
    EXPECT_EQ(copy.capture_state, hq::capturing);
    EXPECT_EQ(copy.counts[1], 2);
    EXPECT_EQ(copy.counts[2], 0);
    EXPECT_EQ(copy.holder, 1);

    // Queues the capture without changing anything. The holder and the outputs follow when
    // serial() applies the event.
    trigger.on_captured();
    EXPECT_TRUE(take().empty()) << "applied in the serial step";
    serial();
    EXPECT_EQ(take(), (strings{"Red Captured", "Hide Progress"}));
    // 0x82 is 0x80, a held headquarters, plus 2, the team that may attack it next. Red has taken
    // it, so green is the attacker.
    EXPECT_EQ(trigger.holder, 0x82);
    EXPECT_EQ(trigger.capture_state, hq::idle);

    trigger.holder = 0x82;
    // Applied directly, without the queue. The headquarters was held this time, so the former
    // holder is told "Red Lost", and the attacker becomes red: 0x80 + 1.
    trigger.ev_captured();
    EXPECT_EQ(take(), (strings{"Green Captured", "Red Lost", "Hide Progress"}));
    EXPECT_EQ(trigger.holder, 0x81);

    leave(*red1);
    const strings left = take();
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(left.back(), "Hide Progress") << "the local player left";
    EXPECT_FALSE(trigger.local_inside);
}

// While it is held, the defenders' presence blocks the attack. One against one starts nothing;
// when red leaves, green is alone inside and the capture begins. When green leaves too, no
// attacker remains and the trigger goes idle.
TEST_F(capture_triggers, a_held_headquarters_is_retaken_only_while_the_defenders_are_out)
{
    hq& trigger = headquarters_trigger();
    trigger.holder = 0x82;  // red holds, green attacks
    enter(*red1);
    EXPECT_TRUE(take().empty()) << "a defender alone starts nothing";
    enter(*green);
    EXPECT_TRUE(take().empty()) << "the defender is still inside";
    leave(*red1);
    EXPECT_EQ(take(), strings{"Red Capturing"}) << "named by the mover's team";
    EXPECT_EQ(trigger.capture_state, hq::capturing);
    leave(*green);
    EXPECT_EQ(take(), (strings{"Green Leave", "Hide Progress"}));
    EXPECT_EQ(trigger.capture_state, hq::idle);
}

TEST_F(capture_triggers, filter_dec_empties_once_and_deactivation_resets)
{
    hq& trigger = headquarters_trigger(1);
    EXPECT_EQ(trigger.filter_counter, 1);
    // The first call takes the counter from 1 to 0 and signals; the second finds it at 0 and stays
    // silent.
    trigger.on_filter_dec();
    trigger.on_filter_dec();
    EXPECT_EQ(take(), strings{"Filter Empty"});

    enter(*red1);
    take();
    // Red 1 is still in the zone, but the reset clears its count along with the holder. The
    // counter goes back to the number of filters, so "Filter Empty" can be signalled again.
    trigger.on_deactivate();
    EXPECT_EQ(take(), strings{"Hide Progress"});
    EXPECT_EQ(trigger.holder, 0);
    EXPECT_EQ(trigger.counts[1], 0);
    EXPECT_EQ(trigger.filter_counter, 1);
    EXPECT_EQ(trigger.capture_state, hq::idle);

    client_network client;
    unet = &client;
    trigger.on_captured();
    EXPECT_EQ(client.captures_queued(), 0u) << "a client ignores Captured";
    unet = &the_network;
}

TEST_F(capture_triggers, headquarters_counts_saturate_and_loaded_states_stay_harmless)
{
    hq& trigger = headquarters_trigger();
    // These counts go up to 255, not 127 as in the capture trigger, and an entry at the limit must
    // not wrap to 0.
    trigger.counts[1] = 255;
    trigger.eval_state(uobject::object_ref(red1.get()), false);
    EXPECT_EQ(trigger.counts[1], 255);
    take();

    const auto state = vfx::archive_bytes(0, [](u_archive& out) {
        // State 9 is none the trigger handles, and the holder and counts are at their extremes.
        // The entry and exit below must pass through this without signalling, and the counter at 0
        // must not run below it.
        vfx::write_hq_state(out, 1, 0, -1, {.state = 9, .red = 255, .green = 255, .holder = 0xFF, .filter_counter = 0});
    });
    archive_test::reading in(state);
    trigger.load_active(*in, 0);
    EXPECT_EQ(trigger.holder, 0xFF);
    enter(*green);
    leave(*green);
    trigger.on_filter_dec();
    EXPECT_TRUE(take().empty()) << "an unknown state does nothing; a counter at 0 stays silent";

    // Damaged level data keeps the default filters.
    support::log_capture log;
    // Capture of the log starts before the load, since the message is written during it. The
    // trigger is put in no graph, so the case deletes it itself.
    hq* cut = trigger_test::loaded<hq>(vfx::zone_filter_block("triggers/hq", true, -1, 800));
    EXPECT_EQ(cut->filters, 0);
    EXPECT_TRUE(log.has("damaged headquarters trigger settings"));
    delete cut;
}

} // namespace capture_cases
