// The flow and engine actions: scheduler registration (living targets only,
// its flag in level and save data), the view entity (the last target
// stays), forbidding saves, destroying through the game's deferred list
// (one "finish", every target queued), keepsakes, and the signal block (its
// two layouts, its modes on the level's bus, an unknown mode), and the net
// signal (66 ms late through the network core, its graph named; nothing on
// a client).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../trigger_world.h"
#include "core/fs/compression.h"
#include "support/game_world_installed.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vs_blocks/actions/vs_flow_actions.h"
#include "vs_blocks/refs/entity_refs.h"

namespace {

using strings = std::vector<std::string>;
using trigger_test::bytes;
using trigger_test::loaded;

// Notes the script requests that reach it; `alive` is its answer.
class target_kind : public ref_test::world_object {
public:
    // Answered from a member, so a test can have a dead target without giving it any health.
    bool is_alive() const override { return alive; }
    void vs_scheduler_reg(const vs::iaction_scheduler_register* action) override
    {
        // The flag is asked of the action when the request arrives, so the journal shows the
        // direction the action really passes on.
        journal.push_back(action->reg() ? "register" : "withdraw");
    }
    void vs_destroy_keepsakes() override { journal.push_back("keepsakes"); }

    strings journal;
    bool alive = true;
};
using target_object = uobject_t<target_kind, 0, 25>;

class flow_actions : public trigger_test::trigger_world {
protected:
    // The caller must keep the returned pointer: its reference lets the test read the journal
    // afterwards.
    gtl::intrusive_ptr<target_object> target(u16 id, const char* name)
    {
        gtl::intrusive_ptr<target_object> made(new target_object);
        made->name(str_shared(name));
        EXPECT_TRUE(registry->e_register(made.get(), id));
        return made;
    }
    // Signal triggers of "finish_sig" in this graph and in `other`, each
    // with a counter; both graphs linked. Unlinks them at the end.
    struct hearers {
        // The pointers own nothing, as the blocks were added to their graphs. A hearers object
        // must therefore go before either graph does, which holds in the tests because the other
        // graph's owner is declared earlier.
        vs::trigger_signal* near;
        vs::trigger_signal* far;
        trigger_test::counter* here;
        trigger_test::counter* there;
        // Takes both triggers off the signals at the end of the scope, so those of one pass no
        // longer listen when the next pass sends.
        ~hearers()
        {
            near->unlink();
            far->unlink();
        }
    };
    std::unique_ptr<hearers> hear_finish_sig(vs::core& other)
    {
        // Held by a unique pointer because the destructor acts on the triggers; a second copy of
        // the struct would unlink them twice.
        auto made = std::make_unique<hearers>();
        made->near = &add(graph(), loaded<vs::trigger_signal>(vfx::signal_trigger_block(true, "finish_sig")));
        made->far = &add(other, loaded<vs::trigger_signal>(vfx::signal_trigger_block(true, "finish_sig")));
        made->here = &listen(made->near->event);
        // The far counter is put into the other graph and linked by hand, so that the trigger and
        // its counter live and run in the same graph.
        made->there = &add(other, new trigger_test::counter);
        EXPECT_TRUE(made->far->event.link(&made->there->in));
        // Both graphs are running before the caller sends anything; the counts therefore start
        // from triggers that are already listening.
        run(graph());
        run(other);
        return made;
    }

    // Links the action's "target" to entity references of the ids.
    void aim(vs::action& action, std::initializer_list<u16> ids)
    {
        // Links are made in the order of the ids, and some tests rely on it to say which target
        // comes first or last.
        for (const u16 id : ids) {
            auto& ref = add(graph(), new vs::entity_ref);
            ref.e_set_target(id);
            link(action.target, ref);
        }
    }
};

TEST_F(flow_actions, scheduler_registration_reaches_living_targets_and_keeps_its_flag)
{
    auto living = target(320, "living");
    auto dying = target(321, "dying");
    dying->alive = false;
    for (const bool do_register : {true, false}) {
        SCOPED_TRACE(do_register ? "register" : "withdraw");
        // The same object serves both passes, so what the first one noted has to go before the
        // second is compared.
        living->journal.clear();
        auto& action =
            add(graph(), loaded<vs::action_scheduler_register>(vfx::scheduler_register_block(do_register)));
        // The dead target is linked first. The living one still gets its request, so a dead target
        // is passed over and does not end the walk.
        aim(action, {321, 320});
        trigger_test::counter& finished = listen(action.finish);
        run(graph());
        // Starts as the opposite of what is expected, so a call that returned true without writing
        // the state would be caught.
        bool state = !do_register;
        EXPECT_TRUE(action.e_get_active_state(state));
        EXPECT_EQ(state, do_register);

        action.activate();
        queue().process();
        EXPECT_EQ(living->journal, (strings{do_register ? "register" : "withdraw"}));
        EXPECT_TRUE(dying->journal.empty()) << "a target that is not alive is left alone";
        EXPECT_EQ(finished.count, 1);
    }

    // A second way in: the flag also travels in save data, which is read by load_active and not by
    // the loader of level data.
    vs::action_scheduler_register restored;
    const bytes saved =
        vfx::archive_bytes(0, [](u_archive& out) { vfx::write_scheduler_register_state(out, true, true); });
    restored.load_active(*ref_test::reader_of(saved), 20);
    EXPECT_TRUE(restored.finish_sig);
    EXPECT_TRUE(restored.do_register);

    support::log_capture log;
    vs::action_scheduler_register damaged;
    // One byte short. The flag stays false although the saved value was true, and the problem is
    // logged.
    damaged.load_active(*ref_test::reader_of(bytes(saved.begin(), saved.end() - 1)), 20);
    EXPECT_FALSE(damaged.do_register);
    EXPECT_TRUE(log.has("!G"));
}

// Finishing needs at least one target that took the request, in contrast to the mixed case above,
// where one living target was enough.
TEST_F(flow_actions, scheduler_registration_on_a_dead_only_target_does_not_finish)
{
    auto dying = target(321, "dying");
    dying->alive = false;
    auto& action = add(graph(), loaded<vs::action_scheduler_register>(vfx::scheduler_register_block(true)));
    aim(action, {321});
    trigger_test::counter& finished = listen(action.finish);
    run(graph());
    action.activate();
    queue().process();
    EXPECT_EQ(finished.count, 0);
}

// Each target in turn becomes the viewed one, so with links to 320 and 321 the later link decides.
TEST_F(flow_actions, the_last_target_stays_the_view_entity)
{
    auto first = target(320, "first");
    auto last = target(321, "last");
    auto& action = add(graph(), new vs::action_viewentity);
    aim(action, {320, 321});
    run(graph());
    action.activate();
    EXPECT_EQ(the_level.viewed_entity(), nullptr) << "the activation waits for the frame list";
    queue().process();
    EXPECT_EQ(the_level.viewed_entity(), last.get());
}

// The switch needs both inputs: activation raises the game's value to 1 and deactivation brings it
// back to 0, each only once the queue is processed. "Finish" stays silent through both.
TEST_F(flow_actions, saves_are_forbidden_and_allowed_without_finish)
{
    auto& action = add(graph(), new vs::action_disable_save);
    trigger_test::counter& finished = listen(action.finish);
    run(graph());
    action.activate();
    queue().process();
    EXPECT_EQ(game.save_disabled, 1);
    action.deactivate();
    queue().process();
    EXPECT_EQ(game.save_disabled, 0);
    EXPECT_EQ(finished.count, 0);
}

TEST_F(flow_actions, destroy_queues_every_target_at_once_and_finishes_once)
{
    auto a = target(320, "a");
    auto b = target(321, "b");
    auto c = target(322, "c");
    auto& action = add(graph(), new vs::action_destroy);
    aim(action, {320, 321, 322});
    trigger_test::counter& finished = listen(action.finish);
    run(graph());
    action.activate();
    // The test stops here on another size, since the entries are read by index right below.
    ASSERT_EQ(game.destroy_list.size(), 3u) << "queued inside the signal";
    // The first and last entries show that the list keeps the order of the links.
    EXPECT_EQ(game.destroy_list[0].get(), a.get());
    EXPECT_EQ(game.destroy_list[2].get(), c.get());
    EXPECT_EQ(finished.count, 1);
    EXPECT_TRUE(a->journal.empty()) << "the object lives until the game drains the list";
    // Drops the queued entries, as no game is running here to drain the list.
    game.destroy_list.clear();
}

// Works inside the activation itself; no queue is processed before the journal is read.
TEST_F(flow_actions, keepsakes_go_at_once)
{
    auto player = target(320, "player");
    auto& action = add(graph(), new vs::action_destroy_keepsakes);
    aim(action, {320});
    trigger_test::counter& finished = listen(action.finish);
    run(graph());
    action.activate();
    EXPECT_EQ(player->journal, (strings{"keepsakes"}));
    EXPECT_EQ(finished.count, 1);
}

// The version passed to load_dynamic picks the layout: 3 reads a single mode, 2 reads two flags
// that are turned into one. Whatever was read is saved as a mode.
TEST_F(flow_actions, signal_data_reads_both_layouts_and_saves_the_newer)
{
    struct row {
        const char* what;
        vfx::script_block record;
        u16 version;
        u8 mode;
    };
    // The older flags map to modes like this: both set gives 2, local only gives 1 and neither
    // gives 0.
    const row rows[] = {
        {"newer", vfx::signal_action_block("actions/engine/signal", "go", 1), 3, 1},
        {"older, both flags", vfx::signal_action_block("actions/engine/signal", "go", 2, true), 2, 2},
        {"older, local only", vfx::signal_action_block("actions/engine/signal", "go", 1, true), 2, 1},
        {"older, neither", vfx::signal_action_block("actions/engine/signal", "go", 0, true), 2, 0},
    };
    // With field tags the name is a plain string field (one tag) in both
    // layouts, so the flags after it are read where they were written.
    for (const u8 options : {u8(0), u8(archive_def::debug_info)}) {
        SCOPED_TRACE(int(options));
        for (const row& r : rows) {
            const bytes stored =
                vfx::archive_bytes(options, [&](u_archive& out) { vfx::write_block_fields(out, r.record); });
            vs::action_signal block;
            {
                // The reader lives in a scope of its own, and nothing may be left unread: a field
                // taken with the wrong width would leave bytes over or run short.
                archive_test::reading in(stored);
                block.load_dynamic(*in, r.version);
                EXPECT_EQ(in->unread(), 0) << r.what;
            }
            EXPECT_EQ(block.mode, r.mode) << r.what;
            EXPECT_STREQ(block.signal_name().c_str(), "go") << r.what;
            const bytes saved = vfx::archive_bytes(options, [&](u_archive& out) { block.save_dynamic(out); });
            vs::action_signal again;
            // Read with version 3 even for the older rows, because saving doesn't go back to the
            // layout the data came from.
            again.load_dynamic(*ref_test::reader_of(saved), 3);
            EXPECT_EQ(again.mode, r.mode) << r.what << ": saved as the newer form";
            // Saving the reread block gives the same bytes again, so nothing drifts from one save
            // to the next.
            EXPECT_EQ(vfx::archive_bytes(options, [&](u_archive& out) { again.save_dynamic(out); }), saved) << r.what;
        }
    }

    support::log_capture log;
    vs::action_signal odd;
    // Mode 3 is outside the known 0 to 2. It is replaced by 0 with one message, and the block
    // stays usable.
    odd.load_dynamic(
        *ref_test::reader_of(ref_test::block_record(vfx::signal_action_block("actions/engine/signal", "go", 3))), 3);
    EXPECT_EQ(odd.mode, 0);
    EXPECT_EQ(log.count("!G"), 1);

    vs::action_signal cut;
    const bytes whole = ref_test::block_record(vfx::signal_action_block("actions/engine/signal", "go", 2));
    // Two bytes are cut from the end. The block then keeps neither the mode nor the name, so it
    // can't send a signal from half a record.
    cut.load_dynamic(*ref_test::reader_of(bytes(whole.begin(), whole.end() - 2)), 3);
    EXPECT_EQ(cut.mode, 0);
    EXPECT_STREQ(cut.signal_name().c_str(), "");
}

// Mode 0 reaches the triggers of both graphs; modes 1 and 2 are heard only in the graph that
// sends.
TEST_F(flow_actions, a_signal_is_heard_by_the_listeners_its_mode_reaches)
{
    auto other_owner = target(330, "other");
    vs::core& other = graph_of(other_owner.get());
    struct row {
        u8 mode;
        int here, there;
    };
    const row rows[] = {{0, 1, 1}, {1, 1, 0}, {2, 1, 0}};
    for (const row& r : rows) {
        SCOPED_TRACE(int(r.mode));
        auto& sender = add(graph(), new vs::action_signal);
        sender.name = str_shared("finish_sig");
        sender.mode = r.mode;
        // New triggers and counters for every pass, unlinked when the pass ends, so each count
        // belongs to one mode.
        const auto heard = hear_finish_sig(other);
        // Heard within this call: the counts are read with no queue processed in between.
        sender.activate();
        EXPECT_EQ(heard->here->count, r.here);
        EXPECT_EQ(heard->there->count, r.there);
    }
}

// A network core that can play a client and notes the ids sent.
class client_network final : public net_core {
public:
    bool is_client() const override { return client; }
    // Notes the id and then passes everything on to the real core, so the signal is still queued
    // and delivered as usual.
    void send_signal(u32 id, const str_shared& name, u16 entity, u16 graph_index, int scope) override
    {
        ids.push_back(id);
        net_core::send_signal(id, name, entity, graph_index, scope);
    }
    bool client = false;
    std::vector<u32> ids;
};

// The signal goes through the network core's queue and comes out again on the level's bus, so
// clock, world and core are all needed at once.
TEST_F(flow_actions, a_net_signal_is_raised_66_ms_later_from_its_graph)
{
    // Time moves only by advance, which makes the border between 65 and 66 ms exact.
    level_test::manual_clock clock;
    // The game's side of the core delivers the event to the running
    // level's signal bus.
    support::game_world_installed world;
    g_level->frames = 5;
    client_network network;
    // The core is a local object, so the global has to be given its old value again before the
    // function ends.
    net_core* previous = std::exchange(unet, &network);
    auto other_owner = target(330, "other");
    vs::core& other = graph_of(other_owner.get());
    auto& sender = add(graph(), new vs::action_netsignal);
    sender.name = str_shared("finish_sig");
    sender.mode = vs::action_signal::own_graph;
    const auto heard = hear_finish_sig(other);

    sender.activate();
    EXPECT_EQ(network.signals_queued(), 1u);
    // One millisecond short of the delay, followed by an update that must leave the signal in the
    // queue.
    clock.advance(65);
    network.update_serial();
    EXPECT_EQ(heard->here->count, 0) << "not yet due";
    clock.advance(1);
    network.update_serial();
    EXPECT_EQ(heard->here->count, 1);
    EXPECT_EQ(heard->there->count, 0) << "mode 1 reaches only the sending graph";
    // Delivery takes the signal off the queue, so a later update would not raise it a second time.
    EXPECT_EQ(network.signals_queued(), 0u);

    // The same block in the same running graph; only the core's answer to is_client changes, and
    // the queue stays empty.
    network.client = true;
    sender.activate();
    EXPECT_EQ(network.signals_queued(), 0u) << "a client sends nothing";
    unet = previous;
}

// Two blocks outside any graph are enough here, since only the ids handed to the core are
// compared.
TEST_F(flow_actions, a_net_signal_sends_the_name_s_crc_and_0_for_no_name)
{
    client_network network;
    net_core* previous = std::exchange(unet, &network);
    vs::action_netsignal named, unnamed;
    named.name = str_shared("finish_sig");
    named.activate();
    unnamed.activate();
    // The checksum covers the 10 letters of the name without the closing zero. A block with no
    // name still sends, with 0 as its id, which is why two ids are expected.
    EXPECT_EQ(network.ids, (std::vector<u32>{compression::crc32("finish_sig", 10), 0u}));
    unet = previous;
}

} // namespace
