// The camera-track trigger on the camera manager's listeners, the signal
// trigger on the level's bus, the after-cloned trigger's one firing from
// the engine's timer queue, and the labelled-object search. Each source is
// left when the trigger goes.

#include <gtest/gtest.h>

#include <string>

#include "game/level/level_signal_bus.h"
#include "objects/effects/uobject_effect.h"
#include "objects/spawning/uobject_t.h"
#include "support/log_capture.h"
#include "vEdiroz/engine/cengine.h"
#include "vs_blocks/refs/find_label.h"
#include "vs_blocks/trigger_world.h"
#include "vs_blocks/triggers/vs_cover_triggers.h"
#include "vs_blocks/triggers/vs_world_triggers.h"
#include "vs_blocks/vs_register.h"

namespace {

using trigger_test::bytes;
using trigger_test::loaded;

// Fixture for the tests that need the camera manager, the level's signal bus or the engine's timer
// queue. It adds short accessors to the shared trigger world and one teardown step.
class world_triggers : public trigger_test::trigger_world {
protected:
    void TearDown() override
    {
        // Entries that a test left pending are dropped before the base fixture tears down, so none
        // of them is left in the engine's queue for a later test.
        engine.timing().queue().clear();
        trigger_world::TearDown();
    }

    camera_manager& cameras() { return *game.cameras; }
    level_signal_bus& bus() { return *the_level.signals; }
};

// ---- camera tracks ----

TEST_F(world_triggers, a_camera_track_event_fires_the_triggers_of_its_name_while_on)
{
    // Both triggers carry the same track name and differ only in the on flag, so the listener
    // count of 1 below can come only from that flag.
    auto& door = add(graph(), loaded<vs::trigger_ce>(vfx::camera_track_block(true, "door")));
    auto& off = add(graph(), loaded<vs::trigger_ce>(vfx::camera_track_block(false, "door")));
    auto& heard_door = listen(door.event);
    auto& heard_off = listen(off.event);
    run(graph());
    EXPECT_EQ(cameras().track_listener_count(), 1u) << "only the trigger that is on listens";

    // Posting only queues the event. It succeeds for "window" too, a name no trigger here listens
    // to, so the result says nothing about whether anyone will hear it.
    ASSERT_TRUE(cameras().post_track_event(str_shared("door")));
    ASSERT_TRUE(cameras().post_track_event(str_shared("window")));
    EXPECT_EQ(heard_door.count, 0) << "events wait for the update";
    // One update delivers both queued events, yet the count rises by one: "door" matches and
    // "window" does not. The second update finds nothing left to deliver.
    cameras().update();
    EXPECT_EQ(heard_door.count, 1);
    EXPECT_EQ(heard_off.count, 0);
    cameras().update();
    EXPECT_EQ(heard_door.count, 1) << "each event is delivered once";
}

TEST_F(world_triggers, a_camera_track_trigger_switched_off_or_gone_mid_update_hears_no_more)
{
    // Deactivates the trigger (at once) from its own output, or destroys a
    // second trigger, when the first event reaches it.
    struct stopper : vs::block {
        void enumerate_input_pins(input_enumerator each) override { each(in, "in"); }
        // Runs from the trigger's output, so it is still inside cameras().update() when it changes
        // the listeners that the update is delivering to.
        void stop()
        {
            ++count;
            if (victim)
                victim->deactivate();
            // Clearing the pointer after the delete makes a second call harmless, since deleting
            // null does nothing. An unwanted second event would then show as a wrong count and not
            // as a double delete.
            delete doomed;
            doomed = nullptr;
        }
        vs::pin_input in{this, vs::on<&stopper::stop>{}};
        vs::trigger_ce* victim = nullptr;
        vs::trigger_ce* doomed = nullptr;
        int count = 0;
    };
    auto& trigger = add(graph(), loaded<vs::trigger_ce>(vfx::camera_track_block(true, "door")));
    // With this flag deactivate() takes effect inside the call. The test never processes the
    // queue, so without the flag the trigger would still be listening when the second event is
    // delivered.
    trigger.flags = vs::trigger_abstract::unlink_at_once;
    auto& stop = add(graph(), new stopper);
    ASSERT_TRUE(trigger.event.link(&stop.in));
    run(graph());
    // This trigger belongs to no graph: the test links it by hand, after run() has linked the
    // first one, and stopper::stop() is what deletes it.
    auto* doomed = loaded<vs::trigger_ce>(vfx::camera_track_block(true, "door"));
    doomed->link();
    stop.victim = &trigger;
    stop.doomed = doomed;

    // Two matching events are queued before a single update. Delivering the first removes both
    // listeners, so the second must find nobody: a count of 2 would mean the switched-off trigger
    // was still called.
    ASSERT_TRUE(cameras().post_track_event(str_shared("door")));
    ASSERT_TRUE(cameras().post_track_event(str_shared("door")));
    cameras().update();
    EXPECT_EQ(stop.count, 1);
    // Zero covers both ways of leaving: the first trigger was deactivated, the second was
    // destroyed while still linked.
    EXPECT_EQ(cameras().track_listener_count(), 0u);
}

TEST_F(world_triggers, camera_track_and_clone_triggers_keep_their_names_and_damage_keeps_them)
{
    // None of the three is added to a graph or linked, so the unique_ptrs own them and only
    // loading and saving are exercised.
    std::unique_ptr<vs::trigger_ce> track(loaded<vs::trigger_ce>(vfx::camera_track_block(true, "door")));
    std::unique_ptr<vs::trigger_after_cloned> cloned(loaded<vs::trigger_after_cloned>(vfx::after_cloned_block(false, "red")));
    std::unique_ptr<vs::trigger_signal> signal(loaded<vs::trigger_signal>(vfx::signal_trigger_block(true, "bell")));
    EXPECT_STREQ(track->event_name.c_str(), "door");
    EXPECT_STREQ(cloned->tag.c_str(), "red");
    EXPECT_EQ(cloned->state, vs::trigger_abstract::state_off);
    EXPECT_STREQ(signal->signal_name().c_str(), "bell");
    // Saving a freshly loaded trigger must give back the very bytes it was loaded from, so a field
    // that is dropped, added or reordered on either side fails here.
    EXPECT_EQ(vfx::archive_bytes(0, [&](u_archive& out) { track->save_dynamic(out); }),
              ref_test::block_record(vfx::camera_track_block(true, "door")));
    EXPECT_EQ(vfx::archive_bytes(0, [&](u_archive& out) { signal->save_dynamic(out); }),
              ref_test::block_record(vfx::signal_trigger_block(true, "bell")));

    support::log_capture log;
    // The record is cut two bytes short and carries a different tag from the loaded one. A load
    // that kept part of the damaged data would show as something other than "red".
    const bytes whole = ref_test::block_record(vfx::after_cloned_block(true, "blue"));
    cloned->load_dynamic(*ref_test::reader_of(bytes(whole.begin(), whole.end() - 2)), 20);
    EXPECT_STREQ(cloned->tag.c_str(), "red");
    EXPECT_TRUE(log.has("!G"));
}

// ---- level signals ----

TEST_F(world_triggers, a_signal_trigger_loaded_off_subscribes_only_when_its_activation_completes)
{
    // The two triggers miss one condition each: this one has a name but is off, the next is on but
    // has no name. A subscription needs both.
    auto& bell = add(graph(), loaded<vs::trigger_signal>(vfx::signal_trigger_block(false, "bell")));
    auto& nameless = add(graph(), loaded<vs::trigger_signal>(vfx::signal_trigger_block(true, "")));
    auto& heard = listen(bell.event);
    run(graph());
    EXPECT_EQ(bus().table().size(), 0u) << "off, and without a name";

    // activate() only queues the change, and the subscription is made when queue().process() runs.
    // The signal sent in between is lost, not held back: the count afterwards is 1, not 2.
    bell.activate();
    g_level->signal(str_shared("bell"), nullptr, 0);
    EXPECT_EQ(heard.count, 0) << "the activation has not completed";
    queue().process();
    g_level->signal(str_shared("bell"), nullptr, 0);
    EXPECT_EQ(heard.count, 1);
    EXPECT_EQ(bus().table().size(), 1u);

    // Running the graph again links a trigger that is already subscribed. A second entry would
    // make it hear one signal twice.
    run(graph());
    EXPECT_EQ(bus().table().size(), 1u) << "relinking keeps one subscription";
    // Deactivation is queued in the same way, so the bus is checked only after the queue has been
    // processed.
    bell.deactivate();
    queue().process();
    EXPECT_EQ(bus().table().size(), 0u);
    (void)nameless;
}

TEST_F(world_triggers, a_signal_trigger_that_goes_leaves_the_bus)
{
    // Outside a graph nothing else links or deletes the trigger, so the test does both, and the
    // destructor alone has to take it off the bus.
    auto* bell = loaded<vs::trigger_signal>(vfx::signal_trigger_block(true, "bell"));
    bell->link();
    ASSERT_EQ(bus().table().size(), 1u);
    delete bell;
    EXPECT_EQ(bus().table().size(), 0u);
    // Signals the name once more after the delete. An entry left on the bus would lead this call
    // into freed memory.
    g_level->signal(str_shared("bell"), nullptr, 0);

    auto* renamed = loaded<vs::trigger_signal>(vfx::signal_trigger_block(true, "bell"));
    renamed->link();
    // Loads a new name into a trigger that is still subscribed as "bell". The old entry has to go
    // before the name is overwritten, because afterwards the trigger knows only "horn". The load
    // itself does not subscribe it under the new name either.
    renamed->load_dynamic(*ref_test::reader_of(ref_test::block_record(vfx::signal_trigger_block(true, "horn"))), 20);
    EXPECT_EQ(bus().table().size(), 0u) << "a new name does not strand the old subscription";
    delete renamed;
}

// ---- after cloned ----

using effect = uobject_t<uobject_effect, 1, 25>;

// Fixture with a level that counts as running, so that constructing an after-cloned trigger is
// enough to schedule its firing.
class after_cloned : public world_triggers {
protected:
    void SetUp() override
    {
        world_triggers::SetUp();
        // 5 is enough for the level to count as running, while 4 still counts as loading, as the
        // first test below shows. Tests change it before they construct a trigger, since the
        // constructor reads it.
        the_level.frames = 5;
    }
    // Runs the timer entries due by then.
    void pass(u32 ms) { engine.timing().queue().execute(engine.timing().engine_time() + ms); }

    // Owners of graphs made by a test; they outlive the graphs.
    std::vector<gtl::intrusive_ptr<uobject>> owners;
};

TEST_F(after_cloned, a_block_made_while_the_level_runs_fires_once_a_millisecond_later)
{
    auto& trigger = add(graph(), new vs::trigger_after_cloned);
    auto& heard = listen(trigger.event);
    // The entry exists before the graph has been run, so it comes from the constructor and not
    // from linking.
    EXPECT_EQ(engine.timing().queue().size(), 1u);
    // With engine time T the entry is due at T+1. Executing up to T+1 leaves it waiting and
    // executing up to T+2 runs it, so the bound has to lie past the due time. The repeated pass(2)
    // shows that the entry is used up.
    pass(1);
    EXPECT_EQ(heard.count, 0) << "due one millisecond later";
    pass(2);
    pass(2);
    EXPECT_EQ(heard.count, 1);

    the_level.frames = 4;
    auto& loading = add(graph(), new vs::trigger_after_cloned);
    auto& not_heard = listen(loading.event);
    EXPECT_EQ(engine.timing().queue().size(), 0u) << "made while the level loads";
    pass(2);
    EXPECT_EQ(not_heard.count, 0);
}

TEST_F(after_cloned, an_inactive_block_never_fires_and_a_block_that_goes_withdraws_its_entry)
{
    auto& trigger = add(graph(), new vs::trigger_after_cloned);
    auto& heard = listen(trigger.event);
    // The state is changed after the constructor has scheduled the entry. The entry still comes
    // due and is consumed, but the trigger checks its state at that moment and stays silent.
    trigger.state = vs::trigger_abstract::state_off;
    pass(2);
    // Activating it later schedules nothing new: the one chance to fire went with the entry
    // consumed above.
    trigger.activate();
    queue().process();
    pass(2);
    EXPECT_EQ(heard.count, 0);

    // Construction adds an entry and destruction withdraws it. If it stayed, the queue would later
    // call a deleted block.
    delete new vs::trigger_after_cloned;
    EXPECT_EQ(engine.timing().queue().size(), 0u);
}

TEST_F(after_cloned, a_tag_asks_for_a_label_only_of_an_effect_that_carries_labels)
{
    struct tag_case {
        const char* name;
        const char* tag;
        bool effect_owner;
        std::vector<const char*> labels;
        int fired;
    };
    // The tag holds a trigger back only when its owner is an effect with at least one label and
    // the tag is not among them. With no labels, or an owner of another kind, the tag is ignored
    // and the trigger fires.
    const tag_case cases[] = {
        {"no tag", "", true, {"blue"}, 1},
        {"the tag among the labels", "red", true, {"blue", "red"}, 1},
        {"labels without the tag", "red", true, {"blue"}, 0},
        {"an effect without labels", "red", true, {}, 1},
        {"an owner that is no effect", "red", false, {}, 1},
    };
    // Owners stay registered until the test ends, so each case takes the next id: 400 to 404.
    u16 id = 400;
    for (const tag_case& each : cases) {
        SCOPED_TRACE(each.name);
        gtl::intrusive_ptr<uobject> owner;
        if (each.effect_owner) {
            auto* made = new effect;
            for (const char* label : each.labels)
                made->add_label(str_shared(label));
            owner = made;
        } else {
            owner = new ref_test::object;
        }
        ASSERT_TRUE(registry->e_register(owner.get(), id++));
        owners.push_back(owner);
        vs::core& owned = graph_of(owner.get());
        auto& trigger = add(owned, new vs::trigger_after_cloned);
        // The tag is set after the constructor has scheduled the firing. That is early enough,
        // because tag and labels are compared when the entry runs.
        trigger.tag = str_shared(each.tag);
        auto& heard = add(owned, new trigger_test::counter);
        ASSERT_TRUE(trigger.event.link(&heard.in));
        pass(2);
        EXPECT_EQ(heard.count, each.fired);
    }
}

TEST_F(after_cloned, a_game_saved_before_the_firing_restores_it)
{
    auto& trigger = add(graph(), new vs::trigger_after_cloned);
    // As the registry stamps it: the saved step is restored onto this type only.
    trigger.block_clsid(u_identifier("triggers/aftercloned").value());
    auto& heard = listen(trigger.event);
    timer_queue& timers = engine.timing().queue();
    const u32 now = engine.timing().engine_time();
    // Saving and loading use the same moment, so the remaining delay is unchanged. The queue is
    // cleared in between, which means the entry counted afterwards can only come from the archive.
    const bytes data = vfx::archive_bytes(0, [&](u_archive& out) { timers.save_active(out, now); });
    timers.clear();
    archive_test::reading in(data);
    timers.load_active(*in, now);
    ASSERT_EQ(timers.size(), 1u);
    // The trigger was never destroyed, so the restored entry must find this same block again and
    // fire it through its existing link.
    pass(2);
    EXPECT_EQ(heard.count, 1);
}

TEST_F(after_cloned, a_clone_schedules_its_own_firing_and_keeps_the_source_tag)
{
    // At frame 0 constructing the prototype schedules nothing. The single entry counted at the end
    // therefore belongs to the copy, whose constructor runs at frame 9 and schedules for itself.
    the_level.frames = 0;
    vs::trigger_after_cloned prototype;
    prototype.tag = str_shared("red");
    EXPECT_EQ(engine.timing().queue().size(), 0u);
    the_level.frames = 9;
    vs::trigger_after_cloned copy(prototype);
    EXPECT_STREQ(copy.tag.c_str(), "red");
    EXPECT_EQ(engine.timing().queue().size(), 1u);
}

// ---- labelled objects ----

TEST_F(world_triggers, find_label_counts_labelled_objects_in_pre_order)
{
    // The tree is root(a(a1, plain), b). Only "plain" lacks the label, so the search must go on
    // past it to b without counting it.
    auto root = spawn(301, "root", "mark");
    auto a = spawn_child(*root, 302, "a", "mark");
    auto a1 = spawn_child(*a, 303, "a1", "mark");
    auto plain = spawn_child(*a, 304, "plain");
    auto b = spawn_child(*root, 305, "b", "mark");
    const str_shared mark("mark");
    const char* expected[] = {"root", "a", "a1", "b", ""};
    for (u32 i = 0; i < 5; ++i) {
        // find_label() changes the index it is given, so it gets a copy. For index 2, root lowers
        // it to 1, a lowers it to 0, and a1 is the answer. Index 4 is past the four labelled
        // objects and finds nothing.
        u32 index = i;
        EXPECT_EQ(ref_test::name_of(vs::find_label(mark, root.get(), index)), expected[i]) << i;
    }
    // Starting from the highest value, the index cannot reach 0 in this tree. Four labelled
    // objects lower it to 0xFFFFFFFB, whose complement is 4, so a failed search also yields the
    // number of labelled objects.
    u32 passed = 0xFFFFFFFF;
    EXPECT_EQ(vs::find_label(mark, root.get(), passed).get(), nullptr);
    EXPECT_EQ(~passed, 4u);
    u32 none = 0;
    EXPECT_EQ(vs::find_label(mark, nullptr, none).get(), nullptr);
    (void)a1, (void)plain, (void)b;
}

} // namespace

namespace {

// ---- the blocks as the registry makes them ----

class registered_blocks : public trigger_test::trigger_world {
protected:
    void SetUp() override
    {
        trigger_world::SetUp();
        // Empties the factory first, so that the lookups below are answered by what vs_register()
        // puts in.
        vs_object_factory_destroy();
        vs_register();
    }
    void TearDown() override
    {
        // The factory outlives a single test, so the registered types are removed again before the
        // base fixture goes.
        vs_object_factory_destroy();
        trigger_world::TearDown();
    }
};

TEST_F(registered_blocks, each_type_makes_its_class_with_its_pins_in_order)
{
    using names = std::vector<std::string>;
    const names trigger_inputs = {"in activate", "in deactivate"};
    struct pins_case {
        const char* type;
        names pins;
    };
    // Names and order are both compared exactly, including the trailing space in "out Occupied ".
    // Script graphs link pins by position, so moving a pin would rewire existing scripts.
    const pins_case cases[] = {
        {"triggers/game/take_cover", {"in activate", "in deactivate", "in NPC ref", "out Cover", "out Occupied "}},
        {"triggers/entity/orientation",
         {"in check", "out who", "out target", "out fwd", "out bwd", "out lft", "out rgt", "out fwd_lft", "out fwd_rgt",
          "out bwd_lft", "out bwd_rgt"}},
        {"triggers/camera-track event", {"in activate", "in deactivate", "out Event"}},
        {"triggers/engine/signal", {"in activate", "in deactivate", "out Event"}},
        {"triggers/aftercloned", {"in activate", "in deactivate", "out Event"}},
        {"triggers/net/state",
         {"in activate", "in deactivate", "out connect", "out map", "out qload", "out ready", "out play",
          "out disconnect", "out target"}},
        {"triggers/net/xbox_session", {"out create session", "out join session", "out error"}},
        {"triggers/net/net_signin", {"in signin", "out succeed", "out failed"}},
        {"triggers/net/log_start_game", {"in activate"}},
        {"triggers/net/log_win_game", {"in activate"}},
        {"triggers/net/log_spawn", {"in activate", "out target"}},
    };
    for (const pins_case& each : cases) {
        SCOPED_TRACE(each.type);
        const auto* manager = vs_object_factory().find(u_identifier(each.type).value());
        ASSERT_NE(manager, nullptr);
        std::unique_ptr<vs::block> made(manager->object_instance());
        EXPECT_EQ(trigger_test::pin_names(*made), each.pins);
        // The clone is listed separately because its pins must be its own members, announced in
        // the same order as those of the block it was copied from.
        std::unique_ptr<vs::block> copy(manager->clone_instance(made.get()));
        EXPECT_EQ(trigger_test::pin_names(*copy), each.pins);
    }
}

TEST_F(registered_blocks, a_cloned_take_cover_trigger_keeps_its_character_and_its_links)
{
    const auto* manager = vs_object_factory().find(u_identifier("triggers/game/take_cover").value());
    ASSERT_NE(manager, nullptr);
    auto npc = spawn(301, "npc");
    std::unique_ptr<vs::block> made(manager->object_instance());
    auto& source = static_cast<vs::trigger_take_cover&>(*made);
    source.current_npc = uobject::object_ref(npc.get());
    // Gives the source's output one link, so that the clone has a link to carry over. The counter
    // itself lives in the fixture's graph.
    listen(source.event);
    std::unique_ptr<vs::block> copy(manager->clone_instance(made.get()));
    auto& cloned = static_cast<vs::trigger_take_cover&>(*copy);
    EXPECT_EQ(cloned.current_npc.get(), npc.get());
    EXPECT_EQ(cloned.event.size(), 1u);
    // The clone takes over the character and the link but belongs to no graph, so the unique_ptr
    // here is its sole owner.
    EXPECT_EQ(cloned.parent(), nullptr);
}

} // namespace
