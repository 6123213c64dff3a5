// The player-state trigger in the network core's list: membership by its
// level data and its source, the outputs of each player step on the host
// only with the player's slot published, "disconnect" narrowed by the
// target; the sign-in, session and statistics blocks' pins and data.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/log_capture.h"
#include "vs_blocks/refs/entity_refs.h"
#include "vs_blocks/trigger_world.h"
#include "vs_blocks/triggers/vs_net_triggers.h"

namespace {

using step = net_core::player_step;
using trigger_test::bytes;
using trigger_test::loaded;

// A network core whose local slot a test sets.
class hosting_network final : public net_core {
public:
    s32 local_player_index() const override { return local; }
    // Index 0 makes this machine the host. The step test later sets 2 for a client and -1 for
    // single play, and the core then tells no trigger.
    s32 local = 0;
};

class net_triggers : public trigger_test::trigger_world {
protected:
    void SetUp() override
    {
        trigger_world::SetUp();
        // Triggers find their network through the global unet, so it must point at core before a
        // test makes one.
        previous = std::exchange(unet, &core);
    }
    void TearDown() override
    {
        // The base goes first, while unet still points at core, so a trigger destroyed there can
        // still reach the list it joined. core is a member and outlives this call.
        trigger_world::TearDown();
        unet = previous;
    }

    hosting_network core;
    net_core* previous = nullptr;
};

TEST_F(net_triggers, a_player_state_trigger_is_listed_by_its_level_data_and_its_source)
{
    auto* made = new vs::trigger_net;
    EXPECT_EQ(core.state_trigger_count(), 1u) << "joins when made";
    EXPECT_TRUE(made->registered);
    // Only the record with true stays listed: made and on give the 2 counted below.
    std::unique_ptr<vs::trigger_net> off(loaded<vs::trigger_net>(vfx::trigger_block("triggers/net/state", false)));
    std::unique_ptr<vs::trigger_net> on(loaded<vs::trigger_net>(vfx::trigger_block("triggers/net/state", true)));
    EXPECT_EQ(core.state_trigger_count(), 2u);
    EXPECT_FALSE(off->registered);

    // A copy takes its membership from its source, not from being constructed: made, on and
    // copy_of_on give 3.
    std::unique_ptr<vs::trigger_net> copy_of_off(new vs::trigger_net(*off));
    std::unique_ptr<vs::trigger_net> copy_of_on(new vs::trigger_net(*on));
    EXPECT_FALSE(copy_of_off->registered);
    EXPECT_TRUE(copy_of_on->registered);
    EXPECT_EQ(core.state_trigger_count(), 3u);

    // The flag now disagrees with the list, which still holds the trigger. join() must therefore
    // not add an entry on the word of the flag alone.
    on->registered = false;  // as a save may restore it
    on->join();
    EXPECT_EQ(core.state_trigger_count(), 3u) << "never listed twice";

    // off and copy_of_off are still alive when 0 is expected, so the count also shows that neither
    // was ever listed.
    delete made;
    copy_of_on.reset();
    on.reset();
    EXPECT_EQ(core.state_trigger_count(), 0u);
}

TEST_F(net_triggers, each_player_step_fires_its_output_on_the_host_with_the_slot_published)
{
    auto& trigger = add(graph(), loaded<vs::trigger_net>(vfx::trigger_block("triggers/net/state", true)));
    // Notes the published slot each time an output reaches it.
    struct witness : vs::block {
        void enumerate_input_pins(input_enumerator each) override { each(in, "in"); }
        // The slot has to be read inside the call, since it is back to -1 once the notification
        // returns.
        void hear() { slots.push_back(unet->notified_player()); }
        vs::pin_input in{this, vs::on<&witness::hear>{}};
        std::vector<s32> slots;
    };
    // Index i pairs this array with steps[] below, so both must keep the same order.
    vs::pin_output* outputs[] = {&trigger.event, &trigger.map, &trigger.qload, &trigger.ready, &trigger.play,
                                 &trigger.disconnect};
    std::vector<witness*> heard;
    for (vs::pin_output* out : outputs) {
        heard.push_back(&add(graph(), new witness));
        ASSERT_TRUE(out->link(&heard.back()->in));
    }
    run(graph());
    // The trigger is switched off before any step is sent, because the outputs must fire
    // regardless of activation.
    trigger.deactivate();
    queue().process();

    const step steps[] = {step::connect, step::map, step::qload, step::ready, step::play, step::disconnect};
    for (u32 i = 0; i < 6; ++i) {
        core.notify_player_step(3, steps[i]);
        // Exactly one entry is wanted. Had an earlier step also fired this output, the vector
        // would be {3, 3} by its turn.
        EXPECT_EQ(heard[i]->slots, (std::vector<s32>{3})) << "step " << i << ", also while off";
    }
    EXPECT_EQ(core.notified_player(), -1);

    core.local = 2;
    for (step each : steps)
        core.notify_player_step(1, each);
    core.local = -1;
    core.notify_player_step(1, step::connect);
    // The size stays at the 1 left by the host's loop, which also rules out an output fired by a
    // step after its own.
    for (witness* each : heard)
        EXPECT_EQ(each->slots.size(), 1u) << "clients and single play are not told";
}

TEST_F(net_triggers, disconnect_fires_for_the_target_player_or_for_anyone_once_the_target_is_gone)
{
    auto watched = spawn(301, "watched");
    auto other = spawn(302, "other");
    ASSERT_TRUE(core.players.resize(2));
    core.players[0].object = uobject::object_ref(watched.get());
    core.players[1].object = uobject::object_ref(other.get());

    auto& trigger = add(graph(), new vs::trigger_net);
    auto& reference = add(graph(), new vs::entity_ref);
    // The reference resolves id 301, the entity in slot 0, so the slot of a step is matched
    // through the player's object.
    reference.e_set_target(301);
    link(trigger.target, reference);
    auto& heard = listen(trigger.disconnect);
    auto& unwatched = add(graph(), new vs::trigger_net);
    auto& heard_any = listen(unwatched.disconnect);
    run(graph());

    core.notify_player_step(1, step::disconnect);
    EXPECT_EQ(heard.count, 0);
    EXPECT_EQ(heard_any.count, 1) << "no target: every player";
    core.notify_player_step(0, step::disconnect);
    EXPECT_EQ(heard.count, 1);
    // With the target entity gone the filter falls away, so slot 1, refused at first, now raises
    // the count to 2.
    destroy(watched);
    core.notify_player_step(1, step::disconnect);
    EXPECT_EQ(heard.count, 2);
}

TEST_F(net_triggers, a_trigger_that_leaves_during_the_walk_is_not_called_after)
{
    // Destroys the other trigger when the first one connects.
    struct remover : vs::block {
        void enumerate_input_pins(input_enumerator each) override { each(in, "in"); }
        void hear()
        {
            delete doomed;
            doomed = nullptr;
        }
        vs::pin_input in{this, vs::on<&remover::hear>{}};
        vs::trigger_net* doomed = nullptr;
    };
    auto& first = add(graph(), new vs::trigger_net);
    auto& remove = add(graph(), new remover);
    ASSERT_TRUE(first.event.link(&remove.in));
    // It joins on construction, so both triggers are listed when the walk begins and this one is
    // deleted in the middle of it.
    remove.doomed = new vs::trigger_net;
    core.notify_player_step(0, step::connect);
    // Null proves that the output reached hear(); the one trigger left is first.
    EXPECT_EQ(remove.doomed, nullptr);
    EXPECT_EQ(core.state_trigger_count(), 1u);
}

TEST_F(net_triggers, signin_succeeds_and_the_statistics_blocks_keep_their_data)
{
    vs::trigger_net_signin signin;
    auto& succeeded = listen(signin.succeed);
    auto& failed = listen(signin.failed);
    signin.signin();
    EXPECT_EQ(succeeded.count, 1);
    EXPECT_EQ(failed.count, 0);

    std::unique_ptr<vs::trigger_net_log_win_game> win(loaded<vs::trigger_net_log_win_game>(vfx::win_game_block(2)));
    EXPECT_EQ(win->team, 2);
    // Activation must not alter what is saved: the bytes written afterwards equal the record
    // loaded.
    win->activate();
    EXPECT_EQ(vfx::archive_bytes(0, [&](u_archive& out) { win->save_dynamic(out); }),
              ref_test::block_record(vfx::win_game_block(2)));

    support::log_capture log;
    // The cut record carries team 7, so keeping 2 shows that a short read leaves the old value in
    // place.
    const bytes whole = ref_test::block_record(vfx::win_game_block(7));
    win->load_dynamic(*ref_test::reader_of(bytes(whole.begin(), whole.end() - 1)), 20);
    EXPECT_EQ(win->team, 2);
    EXPECT_TRUE(log.has("!G"));
}

} // namespace
