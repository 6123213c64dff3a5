// The bomb's use trigger and arm action: a red player arms the bomb and a
// green one disarms it through a host's network core; the trigger's
// outputs for each of the bomb's calls, armed or not, with team 0 off;
// turning one trigger or all the bomb's; the level and saved data; and the
// arm action's refusals and its destroy input.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "game/throwables/siege_bomb.h"
#include "level/script_writer.h"
#include "network/net_player.h"
#include "objects/base/cplayer.h"
#include "support/log_capture.h"
#include "vs_blocks/logic_graph.h"
#include "vs_blocks/triggers/vs_bomb_blocks.h"
#include "world_trigger_fixture.h"

namespace bomb_block_cases {

using namespace world_triggers;
using strings = std::vector<std::string>;
using logic_test::pin_names;

using test_bomb = uobject_t<siege_bomb, 0, 25>;

// Reports itself alive whatever its other state, so no case has to give its players health before
// they use the bomb.
class player_kind : public cplayer {
public:
    bool is_alive() const override { return true; }
};
using test_player = uobject_t<player_kind, 0, 25>;

// A host (or, with `client`, a client) that knows the players' records
// and applies the use events it is sent at once, as the serial step would.
class host_network final : public ref_test::network {
public:
    s32 local_player_index() const override { return client ? 1 : 0; }
    // The request is noted before `apply` is looked at, so `sent` also counts requests that are
    // left unanswered. When it is applied, net_arm or net_disarm runs inside the activating call,
    // and a case can check the outcome on its next line without a serial step.
    void send_use(const gtl::weak_ptr<uobject>& user, const gtl::weak_ptr<uobject>& used, euse_mode mode,
                  u8 extra) override
    {
        (void)extra;
        sent.push_back({user.get(), mode});
        if (!apply)
            return;
        if (mode == use_arm)
            used.get()->net_arm(user);
        else if (mode == use_disarm)
            used.get()->net_disarm(user);
    }

    struct use_event {
        const uobject* user;
        euse_mode mode;
    };
    // Nothing empties this list during a case, so the sizes checked add up: 1 after the arming, 2
    // after the disarming.
    std::vector<use_event> sent;
    bool client = false;
    bool apply = true;
};

// Names the outputs of one trigger and counts what each one signals.
class bomb_blocks : public fixture {
protected:
    // The base goes first: the bomb and the players are placed into the world it sets up, and
    // m_previous has to hold the core it leaves in `unet`, which TearDown puts back.
    void SetUp() override
    {
        fixture::SetUp();
        m_previous = std::exchange(unet, &network);
        bomb = place<test_bomb>(950, "bomb");
        red = place<test_player>(951, "red");
        green = place<test_player>(952, "green");
        // One record serves both players. The entry pushed for red has its own copy, so switching
        // the team to green afterwards does not reach it. Red comes first and so has slot 0, the
        // value the bomb's `destroyer` is compared with.
        net_player record;
        record.team(net_player::team_red);
        network.records.push_back({red.get(), record});
        record.team(net_player::team_green);
        network.records.push_back({green.get(), record});
    }
    void TearDown() override
    {
        // `network` is a member of the fixture, so `unet` must stop pointing at it before the test
        // object goes. Restoring it ahead of the base's teardown reverses the order of SetUp.
        unet = m_previous;
        fixture::TearDown();
    }

    // Links the trigger's target to the bomb's id, 950. Callers still have to call run(graph); the
    // cases look for the trigger in the bomb's listeners after that.
    vs::trigger_use_bomb& linked_trigger(vs::core& graph)
    {
        auto& trigger = add(graph, new vs::trigger_use_bomb);
        link(trigger.target, ref_to(graph, 950));
        return trigger;
    }
    // A tally on each of the eleven outputs besides "target" and
    // "initiator", by name.
    std::map<std::string, tally*> tallies(vs::core& graph, vs::trigger_use_bomb& trigger)
    {
        // The arming side uses the plainly named members: `event` is "arming", `end_out` is
        // "arming stop", and can_use_out and cant_use_out are the arm prompts. The disarming side
        // has members of its own, so a mix-up between the two sides shows as a wrong name.
        const std::pair<const char*, vs::pin_output*> outputs[] = {
            {"can use arm", &trigger.can_use_out},     {"cant use arm", &trigger.cant_use_out},
            {"can use disarm", &trigger.can_use_disarm}, {"cant use disarm", &trigger.cant_use_disarm},
            {"arming", &trigger.event},                {"arming stop", &trigger.end_out},
            {"armed", &trigger.armed_out},             {"disarming", &trigger.disarming},
            {"disarming stop", &trigger.disarming_stop}, {"disarmed", &trigger.disarmed},
            {"destroyed", &trigger.destroyed_out},
        };
        // The map sorts by name, so fired() lists the outputs alphabetically and not in the order
        // they were signalled: "armed" stands before "arming" although the arming began first.
        // Expected lists have to be sorted the same way.
        std::map<std::string, tally*> made;
        for (const auto& [name, out] : outputs)
            made[name] = &tally_on(graph, *out);
        return made;
    }
    static strings fired(const std::map<std::string, tally*>& all)
    {
        // A name appears once for each hit, so an output signalled twice makes the comparison
        // fail. The tallies are left as they are; without reset() the next list would include the
        // earlier hits.
        strings names;
        for (const auto& [name, counter] : all)
            for (int i = 0; i < counter->hits; ++i)
                names.push_back(name);
        return names;
    }
    static void reset(std::map<std::string, tally*>& all)
    {
        for (auto& [name, counter] : all)
            counter->hits = 0;
    }
    uobject::object_ref ref_of(const gtl::intrusive_ptr<test_player>& who) const { return ref(who.get()); }

    host_network network;
    gtl::intrusive_ptr<test_bomb> bomb;
    gtl::intrusive_ptr<test_player> red, green;

private:
    net_core* m_previous = nullptr;
};

// Plays one round through all the parts: the bomb's calls reach the trigger, the action blocks
// send their requests through host_network, and the bomb reports the result back to the trigger.
// The trigger stays on team 1 throughout, which lets red arm and green disarm.
TEST_F(bomb_blocks, a_red_player_arms_the_bomb_and_a_green_one_disarms_it)
{
    vs::core& graph = graph_of(nullptr);
    auto& trigger = linked_trigger(graph);
    auto& arm = add(graph, new vs::action_arm_seige_bomb);
    link(arm.target, ref_to(graph, 950));
    auto& disarm = add(graph, new vs::action_arm_seige_bomb);
    link(disarm.target, ref_to(graph, 950));
    // Only the arming block gets a sapper. The disarming one has none and falls back to the
    // level's player, which is why the_player is set to green before it is activated.
    link(arm.sapper, ref_to(graph, 951));
    auto outputs = tallies(graph, trigger);
    tally& arm_done = tally_on(graph, arm.finish);
    run(graph);
    ASSERT_EQ(bomb->listeners.size(), 1u);

    // The second argument is the bomb's state, 0 for disarmed and 1 for armed, and it decides
    // which team may act. The third is 0 for a first user and 1 for a second one.
    EXPECT_FALSE(trigger.get_active(ref_of(red), 0, 0)) << "team 0: off";
    trigger.begin(ref_of(red), 0);
    EXPECT_TRUE(fired(outputs).empty());

    trigger.turn_red();
    EXPECT_EQ(trigger.user_team, 1) << "through the bomb";
    EXPECT_TRUE(trigger.get_active(ref_of(red), 0, 0)) << "the arming team arms";
    EXPECT_FALSE(trigger.get_active(ref_of(green), 0, 0));
    // This shows the arm prompt. The arming takes it back without signalling "cant use arm", so
    // that name is missing from the list checked below.
    trigger.can_use(ref_of(red), 0);
    // Arming needs a player using the bomb: its use tells the trigger.
    bomb->use_begin(ref_of(red));
    arm.on_activate();
    ASSERT_EQ(network.sent.size(), 1u);
    EXPECT_EQ(network.sent[0].user, red.get());
    EXPECT_EQ(network.sent[0].mode, net_core::use_arm);
    EXPECT_TRUE(bomb->armed());
    EXPECT_EQ(bomb->destroyer, 0) << "red's slot";
    EXPECT_EQ(arm_done.hits, 1);
    // The arming player's use is cut off when the arming completes.
    EXPECT_EQ(fired(outputs), (strings{"armed", "arming", "arming stop", "can use arm"}));
    // Clears the arming's hits, so the list after the disarming names that half alone.
    reset(outputs);

    EXPECT_TRUE(trigger.get_active(ref_of(green), 1, 0)) << "the other team disarms";
    EXPECT_FALSE(trigger.get_active(ref_of(red), 1, 0));
    trigger.can_use(ref_of(green), 1);
    bomb->use_begin(ref_of(green));
    the_level.the_player = green.get();
    disarm.on_activate();
    ASSERT_EQ(network.sent.size(), 2u);
    EXPECT_EQ(network.sent[1].user, green.get()) << "the level's player, who uses the bomb";
    EXPECT_EQ(network.sent[1].mode, net_core::use_disarm);
    EXPECT_FALSE(bomb->armed());
    EXPECT_EQ(bomb->destroyer, -1);
    EXPECT_EQ(fired(outputs), (strings{"can use disarm", "disarmed", "disarming", "disarming stop"}));
    EXPECT_FALSE(trigger.can_use_shown) << "arming and disarming take the prompt back";

    graph.unload();
    EXPECT_TRUE(bomb->listeners.empty());
}

TEST_F(bomb_blocks, each_call_of_the_bomb_signals_its_own_output_and_only_with_a_team)
{
    vs::trigger_use_bomb named;
    EXPECT_EQ(pin_names(named),
              (strings{"in turn red", "in turn green", "in turn off", "out target", "out initiator",
                       "out can use arm", "out cant use arm", "out can use disarm", "out cant use disarm",
                       "out arming", "out arming stop", "out armed", "out disarming", "out disarming stop",
                       "out disarmed", "out destroyed"}));
    // `armed` is the number passed to the call. For begin and can_use it is the bomb's present
    // state, for `armed` it tells arming (1) from disarming (0), and `destroyed` signals nothing
    // when it is 0.
    struct call_case {
        const char* name;
        u8 team;
        int armed;
        void (vs::trigger_use_bomb::*call)(const uobject::object_ref&, int);
        strings outputs;
    };
    using T = vs::trigger_use_bomb;
    const call_case cases[] = {
        {"begin disarmed", 1, 0, &T::begin, {"arming"}},
        {"begin armed", 2, 1, &T::begin, {"disarming"}},
        {"end with no begin", 1, 0, &T::end, {}},
        {"can use disarmed", 1, 0, &T::can_use, {"can use arm"}},
        {"can use armed", 1, 1, &T::can_use, {"can use disarm"}},
        {"cant use with nothing shown", 1, 0, &T::cant_use, {}},
        {"armed", 1, 1, &T::armed, {"armed"}},
        {"disarmed", 1, 0, &T::armed, {"disarmed"}},
        {"destroyed", 1, 1, &T::destroyed, {"destroyed"}},
        {"destroyed with flag 0", 1, 0, &T::destroyed, {}},
        {"team 0: begin", 0, 0, &T::begin, {}},
        {"team 0: armed", 0, 1, &T::armed, {}},
        {"team 0: destroyed", 0, 1, &T::destroyed, {}},
    };
    // A new graph and trigger for each row keep a begin or a shown prompt from carrying over. The
    // rows "end with no begin" and "cant use with nothing shown" depend on that.
    for (const call_case& each : cases) {
        SCOPED_TRACE(each.name);
        vs::core& graph = graph_of(nullptr);
        auto& trigger = linked_trigger(graph);
        auto outputs = tallies(graph, trigger);
        run(graph);
        // Set directly, because a turn input without an initiator would go through the bomb.
        trigger.user_team = each.team;
        (trigger.*each.call)(ref_of(red), each.armed);
        EXPECT_EQ(fired(outputs), each.outputs);
        graph.unload();
    }

    // Pairs: an end and a cant-use follow their begin and can-use, on the
    // output of the bomb's state at the time.
    vs::core& graph = graph_of(nullptr);
    auto& trigger = linked_trigger(graph);
    auto outputs = tallies(graph, trigger);
    run(graph);
    trigger.user_team = 1;
    // The second end() finds no begin left and stays silent, so "arming stop" and "disarming stop"
    // are expected once each. The two rounds together give eight names, four for each state.
    for (const int armed : {0, 1}) {
        trigger.begin(ref_of(red), armed);
        trigger.end(ref_of(red), armed);
        trigger.end(ref_of(red), armed);
        trigger.can_use(ref_of(red), armed);
        trigger.cant_use(ref_of(red), armed);
    }
    EXPECT_EQ(fired(outputs), (strings{"arming", "arming stop", "can use arm", "can use disarm", "cant use arm",
                                       "cant use disarm", "disarming", "disarming stop"}));
    // The team is still 1 here, so the silence comes from the trigger's state and not from a
    // missing team.
    trigger.state = vs::trigger_abstract::state_off;
    reset(outputs);
    trigger.begin(ref_of(red), 0);
    EXPECT_FALSE(trigger.get_active(ref_of(red), 0, 0));
    EXPECT_TRUE(fired(outputs).empty()) << "off";
}

// `own` has an initiator and `first` and `second` have none. A turn on `own` stays with it, while
// a turn on `first` goes to the bomb, which passes it to all three, `own` included.
TEST_F(bomb_blocks, a_turn_with_an_initiator_changes_one_trigger_and_without_one_every_trigger_of_the_bomb)
{
    vs::core& graph = graph_of(nullptr);
    auto& first = linked_trigger(graph);
    auto& second = linked_trigger(graph);
    auto& own = linked_trigger(graph);
    link(own.initiator, ref_to(graph, 951));
    run(graph);
    ASSERT_EQ(bomb->listeners.size(), 3u);

    own.turn_green();
    EXPECT_EQ(own.user_team, 2);
    EXPECT_EQ(first.user_team, 0);
    first.turn_green();
    EXPECT_EQ(second.user_team, 2);
    EXPECT_EQ(own.user_team, 2);
    first.turn_off();
    EXPECT_EQ(first.user_team, 0);
    EXPECT_EQ(own.user_team, 0) << "the bomb tells every trigger";
    first.turn_red();
    EXPECT_TRUE(first.get_active(ref_of(red), 0, 0));
    EXPECT_FALSE(first.get_active(ref_of(red), 0, 1)) << "a second user needs an initiator";
    EXPECT_TRUE(own.get_active(ref_of(red), 0, 1));
    EXPECT_FALSE(first.get_active(ref(bomb.get()), 0, 0)) << "no network player";

    // Destroyed without an unlink, a trigger still leaves the bomb's list.
    auto* loose = new vs::trigger_use_bomb;
    // Linked by hand and in no graph, so the destructor alone has to take it off the list. An
    // entry left behind would point at a deleted trigger.
    loose->do_link(ref(bomb.get()));
    EXPECT_EQ(bomb->listeners.size(), 4u);
    delete loose;
    EXPECT_EQ(bomb->listeners.size(), 3u);
    graph.unload();
    EXPECT_TRUE(bomb->listeners.empty());
}

TEST_F(bomb_blocks, level_data_has_no_team_and_the_saved_state_keeps_it)
{
    vfx::use_trigger_settings settings;
    settings.use_action = "plant";
    settings.mp_classes = {4, 5};
    settings.user_team = 2;  // not stored for the bomb
    vs::trigger_use_bomb read;
    // The team starts at 1 and the settings say 2, so the 0 expected below can only come from the
    // load itself resetting it.
    read.user_team = 1;
    archive_test::reading in(ref_test::block_record(vfx::use_bomb_trigger_block(settings)));
    read.load_dynamic(*in, 20);
    EXPECT_FALSE(in->failed());
    EXPECT_STREQ(read.use_action.c_str(), "plant");
    EXPECT_STREQ(read.get_action().c_str(), "plant");
    EXPECT_EQ(std::vector<u8>(read.mp_classes.begin(), read.mp_classes.end()), (std::vector<u8>{4, 5}));
    EXPECT_EQ(read.user_team, 0);
    EXPECT_TRUE(read.get_reload());
    vs::trigger_use_bomb again;
    copy_through(read, again, false);
    EXPECT_EQ(std::vector<u8>(again.mp_classes.begin(), again.mp_classes.end()), (std::vector<u8>{4, 5}));

    vs::trigger_use_bomb saved;
    saved.user_team = 2;
    // An end() with no begin signals nothing, so a trigger saved during a use needs this flag back
    // to report the stop after loading.
    saved.begun = true;
    vs::trigger_use_bomb restored;
    copy_through(saved, restored, true);
    EXPECT_EQ(restored.user_team, 2);
    EXPECT_TRUE(restored.begun);

    // A state cut before its team keeps the team and says so.
    archive_test::reading cut(
        vfx::archive_bytes(0, [](u_archive& out) { vfx::write_use_trigger_state(out, 1, true, 1); }));
    support::log_capture log;
    vs::trigger_use_bomb damaged;
    // A value other than the default 0 shows that the failed read left the team alone rather than
    // clearing it.
    damaged.user_team = 1;
    damaged.load_active(*cut, 0);
    EXPECT_EQ(damaged.user_team, 1);
    EXPECT_TRUE(log.has("!G"));
}

// Each refusal is set up so that one condition alone can cause it: first the wrong kind of target,
// then a client, then a request still pending. The destroy input is tried last, with that request
// still unanswered.
TEST_F(bomb_blocks, the_arm_action_leaves_other_targets_and_clients_alone_and_destroys_at_once)
{
    vs::action_arm_seige_bomb named;
    EXPECT_EQ(pin_names(named),
              (strings{"in activate", "in destroy", "out target", "out sapper", "out finish"}));
    vs::core& graph = graph_of(nullptr);
    auto& arm = add(graph, new vs::action_arm_seige_bomb);
    link(arm.target, ref_to(graph, 951));
    tally& done = tally_on(graph, arm.finish);
    run(graph);
    arm.on_activate();
    EXPECT_TRUE(network.sent.empty());
    EXPECT_EQ(done.hits, 0) << "not a bomb: no finish";

    vs::core& bombs = graph_of(nullptr);
    auto& on_bomb = add(bombs, new vs::action_arm_seige_bomb);
    link(on_bomb.target, ref_to(bombs, 950));
    auto& destroyer = add(bombs, new vs::action_arm_seige_bomb);
    link(destroyer.target, ref_to(bombs, 950));
    tally& destroyed = tally_on(bombs, destroyer.finish);
    run(bombs);
    // Arming needs a player using the bomb. With red in place, the client flag is the only reason
    // left for nothing being sent.
    bomb->use_begin(ref_of(red));
    network.client = true;
    on_bomb.on_activate();
    EXPECT_TRUE(network.sent.empty()) << "a client sends nothing";
    network.client = false;
    // With `apply` off the first request stays open and the bomb waits in state_switch_requested,
    // so the second activation has to be refused.
    network.apply = false;
    on_bomb.on_activate();
    on_bomb.on_activate();
    EXPECT_EQ(network.sent.size(), 1u) << "one request at a time";
    EXPECT_EQ(bomb->bomb_state, siege_bomb::state_switch_requested);

    // Destroying takes no trip through the network core: `apply` is still off, yet the bomb is on
    // the game's destroy list and the finish output has fired when the call returns.
    destroyer.do_destroy();
    ASSERT_EQ(game.destroy_list.size(), 1u);
    EXPECT_EQ(game.destroy_list[0].get(), bomb.get());
    EXPECT_EQ(destroyed.hits, 1);
    game.destroy_list.clear();
}

} // namespace bomb_block_cases
