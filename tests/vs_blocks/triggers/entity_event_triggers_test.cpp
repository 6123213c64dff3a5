// The entity-event triggers: the player and "Initiator" filter in and out
// of network games, begin/end pins and their saved switch, the attach and
// animation-event triggers in an effect's listener lists (entered while on,
// left at once on deactivation, withdrawn by their destructors), and their
// level data with entity links to ids that are absent.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation/motion/time_tag.h"
#include "vs_blocks/logic_graph.h"
#include "level/script_writer.h"
#include "support/log_capture.h"
#include "vEdiroz/engine/cengine.h"
#include "vs_blocks/triggers/vs_entity_triggers.h"
#include "vs_blocks/vs_register.h"
#include "world_trigger_fixture.h"

namespace {

using namespace world_triggers;
using strings = std::vector<std::string>;

using logic_test::pin_names;

// GoogleTest makes a new fixture object for each test. Within one test the registry and engine are
// shared, so a loop that places objects under fixed ids has to remove them before its next pass.
class entity_events : public fixture {};

// Calls the filter directly, with no event source involved. Each row sets the block's switches,
// the network mode and the object asked about, then asks a second time with the block no longer
// on.
TEST_F(entity_events, the_filter_follows_player_initiator_and_network_mode)
{
    // The values double as indexes into the objects array below: nobody is 0 and picks the null
    // entry, stranger is 3 and picks the last. Reordering one without the other would silently
    // test the wrong object.
    enum who_t { nobody, hero, initiator, stranger };
    struct filter_case {
        const char* name;
        bool player;
        s32 network;
        who_t named;      // what "Initiator" names
        bool named_gone;  // ... and it was destroyed
        who_t object;
        bool passes;
    };
    // Rows five to ten have the player switch on. Offline it decides alone; online a linked
    // initiator replaces the player, so the hero passes at mode 1 only while no initiator is
    // named.
    const filter_case cases[] = {
        {"no initiator lets anybody through", false, 0, nobody, false, stranger, true},
        {"the initiator passes", false, 0, initiator, false, initiator, true},
        {"others do not", false, 0, initiator, false, stranger, false},
        {"a destroyed initiator opens the filter", false, 0, initiator, true, stranger, true},
        {"offline only the player passes", true, 0, initiator, false, hero, true},
        {"offline the initiator is not looked at", true, 0, initiator, false, initiator, false},
        {"online the initiator passes, player or not", true, 1, initiator, false, initiator, true},
        {"online with an initiator the player does not", true, 1, initiator, false, hero, false},
        {"online without an initiator the player passes", true, 1, nobody, false, hero, true},
        {"online without an initiator others do not", true, 1, nobody, false, stranger, false},
    };
    for (const filter_case& each : cases) {
        SCOPED_TRACE(each.name);
        auto the_hero = place<player_object>(500, "hero");
        auto named = spawn(501, "initiator");
        auto other = spawn(502, "stranger");
        vs::core& graph = graph_of(nullptr);
        auto& trigger = add(graph, new vs::trigger_ee);
        trigger.player = each.player;
        if (each.named == initiator)
            link(trigger.initiator, ref_to(graph, 501));
        // The graph starts while the initiator still exists and the object is destroyed
        // afterwards. The fourth row therefore tests a link whose object has gone, not an id that
        // never had one.
        run(graph);
        if (each.named_gone)
            destroy(named);
        engine.network_mode = each.network;
        uobject* objects[] = {nullptr, the_hero.get(), named.get(), other.get()};
        EXPECT_EQ(trigger.filter(ref(objects[each.object])), each.passes);
        // Even the rows that pass must now be refused, which shows that the state is checked in
        // addition to the player and initiator rules.
        trigger.state = vs::trigger_abstract::state_unlinking;
        EXPECT_FALSE(trigger.filter(ref(objects[each.object]))) << "never while not on";
        // The engine outlives the row, so the mode goes back to offline before the graph is
        // unloaded and the next row builds its own.
        engine.network_mode = 0;
        graph.unload();
        registry->e_unregister(ref(the_hero.get()), 0);
        // The row with the destroyed initiator has already passed this pointer to destroy, hence
        // the test before doing so again.
        if (named)
            destroy(named);
        destroy(other);
    }
}

// The block has one signal pin, "Event", until an end is allowed; then the same output shows as
// "Begin" and a second one, "End", stands beside it.
TEST_F(entity_events, begin_and_end_pins_fire_while_on_and_allow_end_comes_back_from_a_save)
{
    vs::core& graph = graph_of(nullptr);
    auto& trigger = add(graph, new vs::trigger_ee);
    EXPECT_EQ(pin_names(trigger), (strings{"in activate", "in deactivate", "out Event", "out target", "out Initiator"}));
    trigger.allow_end = true;
    EXPECT_EQ(pin_names(trigger),
              (strings{"in activate", "in deactivate", "out Begin", "out End", "out target", "out Initiator"}));

    // The object sent below is not the player, so with the player filter left on neither signal
    // could pass and the counts would say nothing about the state.
    trigger.player = false;
    tally& began = tally_on(graph, trigger.event);
    tally& ended = tally_on(graph, trigger.end_out);
    auto someone = spawn(510, "someone");
    trigger.begin(ref(someone.get()));
    trigger.end(ref(someone.get()));
    // The same two calls are repeated with the block off. Both counts must stay at 1, so the state
    // stops an end as well as a begin.
    trigger.state = vs::trigger_abstract::state_off;
    trigger.begin(ref(someone.get()));
    trigger.end(ref(someone.get()));
    EXPECT_EQ(began.hits, 1);
    EXPECT_EQ(ended.hits, 1);

    vs::trigger_ee restored;
    // The off state and the allowed end were both set by hand above, so finding them in the new
    // block shows that the save carried them over.
    copy_through(trigger, restored, true);
    EXPECT_TRUE(restored.allow_end);
    EXPECT_EQ(restored.state, vs::trigger_abstract::state_off);
}

TEST_F(entity_events, attach_triggers_hear_their_effects_while_on)
{
    auto holder = place<effect_object>(520, "holder");
    auto held = place<effect_object>(521, "held");
    auto plain = spawn(522, "plain");
    vs::core& graph = graph_of(nullptr);
    auto& trigger = add(graph, new vs::trigger_attach);
    EXPECT_EQ(pin_names(trigger), (strings{"in activate", "in deactivate", "out target", "out Attach", "out Detach"}));
    link(trigger.target, ref_to(graph, 521));
    link(trigger.target, ref_to(graph, 522));
    tally& attached = tally_on(graph, trigger.event);
    tally& detached = tally_on(graph, trigger.detach);
    // Switched off before the graph starts, so that starting must not enter the effect's list. The
    // later entry can then come only from the activation.
    trigger.state = vs::trigger_abstract::state_off;
    run(graph);
    EXPECT_TRUE(held->attach_triggers.empty());

    // Activation takes effect at the processing point: the list is looked at after process, not
    // straight after the call.
    trigger.activate();
    process();
    ASSERT_EQ(held->attach_triggers.size(), 1u) << "the plain object has no list and is skipped";
    // Gaining a parent signals "Attach" and losing it signals "Detach". One round trip therefore
    // gives one hit on each tally.
    held->set_parent(ref(holder.get()), parent_context{parent_context::to_point});
    held->att_bone_id = 0;  // attached to a point: a detach, not an independence
    held->set_parent(uobject::object_ref(), parent_context{parent_context::to_point});
    EXPECT_EQ(attached.hits, 1);
    EXPECT_EQ(detached.hits, 1);

    trigger.deactivate();
    EXPECT_EQ(held->attach_triggers.size(), 1u) << "an attach trigger leaves at the processing point";
    process();
    EXPECT_TRUE(held->attach_triggers.empty());
    // The block has left the list by now, so a second attachment must leave the count at 1.
    held->set_parent(ref(holder.get()), parent_context{parent_context::to_point});
    EXPECT_EQ(attached.hits, 1);
    held->set_parent(uobject::object_ref(), parent_context{parent_context::to_point});
    (void)plain;
}

// Follows one block from its double entry in the effect's list to its immediate exit. Nothing is
// left for a later frame, unlike with the attach trigger.
TEST_F(entity_events, anim_event_triggers_fire_on_their_event_once_per_entry_and_leave_at_once)
{
    auto fx = place<effect_object>(530, "fx");
    vs::core& graph = graph_of(nullptr);
    auto& trigger = add(graph, new vs::trigger_ae);
    trigger.event_name = str_shared("step");
    trigger.entity = u_link(530);
    link(trigger.target, ref_to(graph, 530));
    tally& fired = tally_on(graph, trigger.event);
    run(graph);
    // The target link and the entity link each make an entry and duplicates are kept. One "step"
    // event therefore calls the block twice and gives 2 hits, while "jump" gives none.
    ASSERT_EQ(fx->ae_triggers.size(), 2u) << "named as target and as entity: listed twice";

    uskeleton::time_tag other{0.5f, str_shared("jump"), 0};
    uskeleton::time_tag step{0.5f, str_shared("step"), 0};
    fx->on_event(other, 0.5f, 1.0f);
    EXPECT_EQ(fired.hits, 0);
    fx->on_event(step, 0.5f, 1.0f);
    EXPECT_EQ(fired.hits, 2);

    trigger.deactivate();
    EXPECT_TRUE(fx->ae_triggers.empty()) << "gone before deactivate returns";
    // An empty queue shows that the exit was done inside deactivate itself and not put off to the
    // next processing point.
    EXPECT_EQ(game.frame_callbacks.pending(), 0u);
    fx->on_event(step, 0.5f, 1.0f);
    EXPECT_EQ(fired.hits, 2);

    // Clearing the targets has to empty the separate entity link too, otherwise the block would
    // still name its effect.
    trigger.e_clear_targets();
    EXPECT_TRUE(trigger.entity.empty());
    EXPECT_FALSE(trigger.entity.valid_link());
}

TEST_F(entity_events, destroyed_triggers_leave_the_lists_they_stand_in)
{
    auto fx = place<effect_object>(540, "fx");
    auto gone = place<effect_object>(541, "gone");
    vs::core& graph = graph_of(nullptr);
    // Destroyed without an unlink, as a block of a graph dropped half-built.
    auto ae = std::make_unique<vs::trigger_ae>();
    ae->entity = u_link(540);
    auto attach = std::make_unique<vs::trigger_attach>();
    // The graph only supplies the reference blocks that the two links point to; the triggers
    // themselves belong to the unique pointers. It is run before link is called, so the references
    // have been started by then.
    link(attach->target, ref_to(graph, 540));
    link(attach->target, ref_to(graph, 541));
    run(graph);
    ae->link();
    attach->link();
    ASSERT_EQ(fx->ae_triggers.size(), 1u);
    ASSERT_EQ(fx->attach_triggers.size(), 1u);
    ASSERT_EQ(gone->attach_triggers.size(), 1u);
    // One of the two effects goes before the trigger that listens to it. The destructor below must
    // pass over the gone one and still leave the list of the effect that remains.
    registry->e_unregister(ref(gone.get()), 0);
    gone.reset();

    ae.reset();
    attach.reset();
    EXPECT_TRUE(fx->ae_triggers.empty());
    EXPECT_TRUE(fx->attach_triggers.empty());
}

TEST_F(entity_events, level_data_round_trips_and_damage_keeps_the_defaults)
{
    auto fx = place<effect_object>(550, "fx");
    struct data_case {
        const char* name;
        vfx::script_block record;
        u16 saved_entity;
        const char* event;
    };
    // An id is kept as a number even when no object bears it: 4321 is read and written back
    // unchanged. 0xFFFF is the stored form of no entity.
    const data_case cases[] = {
        {"a present entity", vfx::anim_event_block(true, 550, "step"), 550, "step"},
        {"an absent id stays as stored", vfx::anim_event_block(true, 4321, "step"), 4321, "step"},
        {"no entity", vfx::anim_event_block(false, 0xFFFF, ""), 0xFFFF, ""},
    };
    for (const data_case& each : cases) {
        SCOPED_TRACE(each.name);
        const bytes written = ref_test::block_record(each.record);
        vs::trigger_ae read;
        archive_test::reading in(written);
        read.load_dynamic(*in, 20);
        EXPECT_FALSE(in->failed());
        EXPECT_STREQ(read.event_name.c_str(), each.event);
        EXPECT_EQ(read.entity.id(), each.saved_entity);
        // Comparing the saved bytes with the input also catches a field that is read correctly but
        // written in another order or size.
        EXPECT_EQ(vfx::archive_bytes(0, [&](u_archive& out) { read.save_dynamic(out); }), written);
    }

    const bytes whole = ref_test::block_record(vfx::anim_event_block(false, 550, "step"));
    // Cuts the record at each length from 5 to one byte short of whole. Wherever it breaks off,
    // the block must end with an empty entity and event name, never with the part that was read.
    for (size_t cut = 5; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        // A new capture for each cut, so that a message logged for an earlier length cannot
        // satisfy this one.
        support::log_capture log;
        vs::trigger_ae read;
        const bytes damaged(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        archive_test::reading in(damaged);
        read.load_dynamic(*in, 20);
        EXPECT_TRUE(read.entity.empty());
        EXPECT_EQ(read.event_name, str_shared());
        EXPECT_TRUE(log.has("!G"));
    }

    vs::trigger_ee ee;
    ee.player = false;
    vs::trigger_ee ee_read;
    copy_through(ee, ee_read, false);
    EXPECT_FALSE(ee_read.player);
}

// Entity links carry one debug tag more than their id: a graph written with
// debug tags must read back field for field.
TEST_F(entity_events, graphs_of_these_triggers_save_as_read_with_and_without_debug_tags)
{
    vfx::script_graph graph;
    graph.add(vfx::zone_trigger_block(true, 2, 4321));
    // 0xFFFE is the id just below the one that means no entity, so it must still come back as a
    // real link.
    graph.add(vfx::anim_event_block(true, 0xFFFE, "step"));
    graph.add(vfx::trigger_block("triggers/attach-detach", false));
    // The static initializer runs vs_register once per process, even when the test is repeated;
    // the comma expression just gives it a value to store.
    static const bool registered = (vs_register(), true);
    ASSERT_TRUE(registered);
    for (const u8 options : {u8(0), u8(archive_def::debug_info)}) {
        SCOPED_TRACE(int(options));
        const bytes written = vfx::archive_bytes(options, [&](u_archive& out) { vfx::write_script_graph(out, graph); });
        vs::core loaded;
        {
            archive_test::reading in(written);
            ASSERT_TRUE(loaded.load(*in, 0, true, false));
        }
        // The size is asserted before the block is picked by index. The cast that follows is
        // unchecked and relies on the blocks loading in the order they were added, with the
        // animation event second.
        ASSERT_EQ(loaded.blocks().size(), 3u);
        const auto* anim_block = static_cast<const vs::trigger_ae*>(loaded.blocks()[1]);
        EXPECT_EQ(anim_block->entity.id(), 0xFFFE);
        // The graph must be saved with the same options it was read with, since the debug tags are
        // part of the compared bytes.
        EXPECT_EQ(vfx::archive_bytes(options, [&](u_archive& out) { loaded.save(out, 0); }), written);
        loaded.unload();
    }
}

} // namespace
