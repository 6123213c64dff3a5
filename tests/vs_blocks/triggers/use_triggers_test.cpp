// The use triggers in an entity's use lists: what the entity offers the
// player from them (distance, action, highlight), begin and end and their
// order, the user team and class list, blinking, deactivation in the middle
// of a use, the level data's class lists in both graph versions and their
// damaged counts, the saved state, and the on-use trigger.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "level/script_writer.h"
#include "network/net_player.h"
#include "objects/base/cplayer.h"
#include "objects/kinds/centity.h"
#include "support/log_capture.h"
#include "vs_blocks/logic_graph.h"
#include "vs_blocks/triggers/vs_use_triggers.h"
#include "world_trigger_fixture.h"

namespace use_trigger_cases {

using namespace world_triggers;
using strings = std::vector<std::string>;
using logic_test::pin_names;

class entity_kind : public centity {};
using test_entity = uobject_t<entity_kind, 0, 25>;

// A player who always counts as alive, so life never decides a use, and who counts the requests to
// stop using instead of acting on them.
class user_kind : public cplayer {
public:
    bool is_alive() const override { return true; }
    void vs_clear_use() override { ++cleared; }
    int cleared = 0;
};
using test_user = uobject_t<user_kind, 0, 25>;

class use_triggers : public fixture {
protected:
    void SetUp() override
    {
        // The base comes first, because place() registers the objects in the base's registry.
        fixture::SetUp();
        entity = place<test_entity>(900, "crate");
        user = place<test_user>(901, "user");
    }

    // The trigger names its target through an entity reference block for id 900, the crate. It
    // enters the entity's use list only when the graph runs, which leaves the tests time to set
    // its fields.
    vs::trigger_use& linked_use(vs::core& graph)
    {
        auto& trigger = add(graph, new vs::trigger_use);
        link(trigger.target, ref_to(graph, 900));
        return trigger;
    }
    uobject::object_ref user_ref() const { return ref(user.get()); }

    // These references keep both objects alive after a graph is unloaded, so their lists can still
    // be inspected.
    gtl::intrusive_ptr<test_entity> entity;
    gtl::intrusive_ptr<test_user> user;
};

TEST_F(use_triggers, an_entity_with_a_default_trigger_is_usable_within_two_metres_and_ends_only_after_a_begin)
{
    vs::core& graph = graph_of(nullptr);
    auto& trigger = linked_use(graph);
    trigger.use_action = str_shared("take");
    EXPECT_EQ(pin_names(trigger), (strings{"in activate", "in deactivate", "in Blink On", "in Blink Off", "out Begin",
                                           "out End", "out target", "out Initiator", "out Can Use", "out Cant Use"}));
    tally& began = tally_on(graph, trigger.event);
    tally& ended = tally_on(graph, trigger.end_out);
    tally& can = tally_on(graph, trigger.can_use_out);
    tally& cant = tally_on(graph, trigger.cant_use_out);
    // Tallies and action are in place before this; running the graph activates the trigger and
    // lists it with the entity.
    run(graph);
    ASSERT_EQ(entity->use_listeners.size(), 1u);
    EXPECT_FLOAT_EQ(entity->usage_distance(user.get()), 2.0f);
    EXPECT_EQ(entity->use_offset(user.get()).y, -0.1f);
    str_shared action, caption;
    entity->use_action(user.get(), action, caption);
    EXPECT_STREQ(action.c_str(), "take");
    // The second argument tells whether the user is reloading.
    EXPECT_TRUE(entity->triggered_use(user.get(), 0));
    EXPECT_FALSE(entity->triggered_use(user.get(), 1)) << "not usable while reloading by default";
    // The blink_off bit works in reverse: set means no highlight.
    EXPECT_NE(entity->render_word0 & uobject_effect::blink_off, 0u) << "not highlighted";
    EXPECT_EQ(entity->render_word0 & uobject_effect::dao_blink, 0u);

    // Only a begin arms the end. This first end is ignored, and of the two ends after use_begin()
    // only the first one signals, since it takes the begin back.
    entity->use_end(user_ref());
    EXPECT_EQ(ended.hits, 0) << "no end before a begin";
    // Selection repeats while the player keeps looking, but Can Use fires only on the first call;
    // use_unselected() then gives the matching single Cant Use.
    entity->use_selected(user_ref(), 0);
    entity->use_selected(user_ref(), 0);
    entity->use_begin(user_ref());
    entity->use_end(user_ref());
    entity->use_end(user_ref());
    entity->use_unselected(user_ref(), 0);
    EXPECT_EQ(began.hits, 1);
    EXPECT_EQ(ended.hits, 1);
    EXPECT_EQ(can.hits, 1) << "shown once until taken back";
    EXPECT_EQ(cant.hits, 1);

    // Setting the state directly skips the unlink, so the trigger remains in the list. The entity
    // must ask each listed trigger whether it is active and not rely on the list being empty.
    trigger.state = vs::trigger_abstract::state_off;
    EXPECT_FALSE(entity->triggered_use(user.get(), 0)) << "an off trigger stays listed but is not active";
    // The qualified call skips the entity's override and gives the distance of a plain object,
    // which the entity falls back to when no listed trigger is active.
    EXPECT_FLOAT_EQ(entity->usage_distance(user.get()), entity->uobject::usage_distance(user.get()));
    // The entity outlives the graph here, so unloading has to take the trigger out of the list.
    graph.unload();
    EXPECT_TRUE(entity->use_listeners.empty());
}

// Two separate gates: active() looks at the team and filter() at the class list. A red player
// facing team 2 is inactive yet passes the filter, while class 7 against {1, 2} is active yet
// fails it. Classes compare by their low byte, so 0x107 matches 7.
TEST_F(use_triggers, the_user_team_and_the_class_list_choose_who_may_use)
{
    struct who_case {
        const char* name;
        u8 user_team;
        net_player::eteam team;
        std::vector<u8> classes;
        u32 mp_class;
        bool active, passes;
    };
    const who_case cases[] = {
        {"team 0 is anyone", 0, net_player::team_red, {}, 7, true, true},
        {"team 2 is not for a red player", 2, net_player::team_red, {}, 7, false, true},
        {"team 2 is for a green player", 2, net_player::team_green, {}, 7, true, true},
        {"an empty class list and class 7", 0, net_player::team_red, {}, 7, true, true},
        {"a list {1, 2} and class 7", 0, net_player::team_red, {1, 2}, 7, true, false},
        {"a list {1, 7} and class 7", 0, net_player::team_red, {1, 7}, 7, true, true},
        {"the low byte of the class counts", 0, net_player::team_red, {7}, 0x107, true, true},
    };
    for (const who_case& each : cases) {
        SCOPED_TRACE(each.name);
        net_player record;
        record.team(each.team);
        // The team is looked up through the network record of this user, so the whole table is
        // replaced for each case.
        the_network.records = {{user.get(), record}};
        user->mp_class = each.mp_class;
        vs::core& graph = graph_of(nullptr);
        auto& trigger = linked_use(graph);
        trigger.user_team = each.user_team;
        for (const u8 c : each.classes)
            ASSERT_TRUE(trigger.mp_classes.push_back(c));
        trigger.use_action = str_shared("open");
        run(graph);
        EXPECT_EQ(trigger.active(user.get()), each.active);
        str_shared action, caption;
        entity->use_action(user.get(), action, caption);
        // An inactive trigger must not offer its text to the player either.
        EXPECT_EQ(action == str_shared("open"), each.active);
        EXPECT_EQ(trigger.filter(user_ref()), each.passes);
        // The crate is no player and has no class. Nothing is claimed about it for the cases that
        // have a class list.
        EXPECT_TRUE(trigger.filter(ref(entity.get())) || !each.classes.empty())
            << "its own target passes with no class list";
        // Without this the previous case's trigger would stay in the crate's list and could answer
        // in the next case.
        graph.unload();
    }
    // The records refer to this test's user by plain pointer, so they are dropped before the user
    // goes.
    the_network.records.clear();
}

TEST_F(use_triggers, blinking_follows_the_inputs_and_deactivation_ends_the_use)
{
    vs::core& graph = graph_of(nullptr);
    auto& trigger = linked_use(graph);
    // The initiator names the test user, which gives deactivation someone to tell that the use is
    // over.
    link(trigger.initiator, ref_to(graph, 901));
    tally& ended = tally_on(graph, trigger.end_out);
    tally& cant = tally_on(graph, trigger.cant_use_out);
    run(graph);
    entity->object_flags |= object_flag::useful;
    // Clears the blink_off bit, so the entity may be highlighted again.
    trigger.blink_on();
    EXPECT_FALSE(trigger.blink_suppressed);
    EXPECT_EQ(entity->render_word0 & uobject_effect::blink_off, 0u);
    // Set on a running trigger; the entity must report the new distance, not the one it was linked
    // with.
    trigger.blink_distance = 4.0f;
    trigger.blink_off();
    EXPECT_TRUE(trigger.blink_suppressed);
    EXPECT_NE(entity->render_word0 & uobject_effect::blink_off, 0u);
    EXPECT_EQ(entity->render_word0 & uobject_effect::dao_blink, 0u) << "the highlight is cleared at once";
    EXPECT_FLOAT_EQ(entity->dao_blink_distance(), 4.0f);

    // Shows Can Use and starts a use, so that deactivation has both to take back.
    entity->use_selected(user_ref(), 0);
    entity->use_begin(user_ref());
    // The End and Cant Use signals, the cleared use and the reset flags are all due at once. Only
    // leaving the entity's list waits for process().
    trigger.deactivate();
    EXPECT_EQ(ended.hits, 1) << "the held use ends";
    EXPECT_EQ(cant.hits, 1);
    EXPECT_EQ(user->cleared, 1) << "the initiator stops using the target";
    EXPECT_FALSE(trigger.begun);
    EXPECT_FALSE(trigger.can_use_shown);
    process();
    EXPECT_TRUE(entity->use_listeners.empty());
}

// Version 20 stores each class as a byte and version 19 as a 32-bit value of which the low byte is
// kept: 300 is 256 + 44 and loads as 44. A count larger than the data behind it is refused, and
// the whole record then keeps the defaults.
TEST_F(use_triggers, class_lists_load_from_both_graph_versions_and_bad_counts_are_refused)
{
    struct list_case {
        const char* name;
        std::vector<u32> stored;
        bool wide;
        u16 version;
        // When present, this is written in place of the list's real length, such as a count of 5
        // before a single byte.
        std::optional<u32> count;
        std::vector<u8> loaded;
        const char* logged;
    };
    const list_case cases[] = {
        {"bytes", {1, 2}, false, 20, std::nullopt, {1, 2}, nullptr},
        {"none", {}, false, 20, std::nullopt, {}, nullptr},
        {"version 19 as 32-bit values", {3}, true, 19, std::nullopt, {3}, nullptr},
        {"a wide value keeps its low byte", {300}, true, 19, std::nullopt, {44}, nullptr},
        {"a count past the data", {1}, false, 20, 5, {}, "!G"},
        {"a wide count past the data", {1}, true, 19, 3, {}, "!G"},
    };
    for (const list_case& each : cases) {
        SCOPED_TRACE(each.name);
        vfx::use_trigger_settings settings;
        settings.use_action = "take";
        settings.mp_classes = each.stored;
        settings.wide_classes = each.wide;
        settings.class_count = each.count;
        settings.user_team = 2;
        support::log_capture log;
        vs::trigger_use read;
        archive_test::reading in(ref_test::block_record(vfx::use_trigger_block(settings)));
        read.load_dynamic(*in, each.version);
        EXPECT_EQ(std::vector<u8>(read.mp_classes.begin(), read.mp_classes.end()), each.loaded);
        if (each.logged) {
            EXPECT_TRUE(log.has(each.logged));
            // The record held 2, so 0 shows that nothing from it was taken over.
            EXPECT_EQ(read.user_team, 0) << "the defaults are kept";
            continue;
        }
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(read.user_team, 2);
        EXPECT_STREQ(read.use_action.c_str(), "take");
        vs::trigger_use again;
        // Saving writes the current form, which copy_through() reads as version 20, so a list
        // loaded from version 19 must survive the change of width.
        copy_through(read, again, false);
        EXPECT_EQ(std::vector<u8>(again.mp_classes.begin(), again.mp_classes.end()), each.loaded);
    }

    // More than 65,535 classes: refused, the rest of the record still read.
    vfx::use_trigger_settings many;
    // Kept in 16 bits, 70000 would become 4464 and a wrong list would load. Here only the list is
    // dropped and user_team is still read, unlike a count that runs past the data.
    many.mp_classes.assign(70000, 1);
    many.user_team = 1;
    support::log_capture log;
    vs::trigger_use read;
    archive_test::reading in(ref_test::block_record(vfx::use_trigger_block(many)));
    read.load_dynamic(*in, 20);
    EXPECT_TRUE(read.mp_classes.empty());
    EXPECT_EQ(read.user_team, 1);
    EXPECT_TRUE(log.has("!"));
}

TEST_F(use_triggers, the_saved_state_keeps_begun_shown_and_blink)
{
    vs::trigger_use saved;
    saved.begun = true;
    saved.blink_suppressed = false;
    vs::trigger_use restored;
    // True selects the saved game's state. The fields not set on the source must arrive with their
    // defaults.
    copy_through(saved, restored, true);
    EXPECT_TRUE(restored.begun);
    EXPECT_FALSE(restored.can_use_shown);
    EXPECT_FALSE(restored.blink_suppressed);
    EXPECT_TRUE(restored.allow_end);

    // This record comes from the test writer, not from save_active(), so a mistake shared by
    // saving and loading cannot hide. It has the opposite flags to the first half: shown but not
    // begun.
    archive_test::reading in(
        vfx::archive_bytes(0, [](u_archive& out) { vfx::write_use_trigger_state(out, 1, true, 2); }));
    vs::trigger_use read;
    read.load_active(*in, 0);
    EXPECT_FALSE(in->failed());
    EXPECT_TRUE(read.can_use_shown);
    EXPECT_FALSE(read.begun);
    EXPECT_FALSE(read.blink_suppressed);
}

TEST_F(use_triggers, on_use_triggers_hear_begin_and_end_and_leave_when_destroyed)
{
    vs::core& graph = graph_of(nullptr);
    auto& trigger = add(graph, new vs::trigger_on_use);
    link(trigger.target, ref_to(graph, 900));
    EXPECT_EQ(pin_names(trigger),
              (strings{"in activate", "in deactivate", "out Begin", "out End", "out target", "out Initiator"}));
    tally& began = tally_on(graph, trigger.event);
    tally& ended = tally_on(graph, trigger.end_out);
    run(graph);
    // This list is separate from use_listeners. The entity has no trigger_use here, so begin and
    // end must reach the on-use trigger by themselves.
    ASSERT_EQ(entity->on_use_listeners.size(), 1u);
    EXPECT_TRUE(entity->on_use_listeners[0]->active());
    entity->use_begin(user_ref());
    entity->use_end(user_ref());
    EXPECT_EQ(began.hits, 1);
    EXPECT_EQ(ended.hits, 1);
    graph.unload();
    EXPECT_TRUE(entity->on_use_listeners.empty());

    // Linked by hand and owned by no graph, so only their destructors can take them off the lists.
    // The crate lives on and would otherwise keep pointers to freed triggers.
    auto* loose = new vs::trigger_on_use;
    auto* use = new vs::trigger_use;
    loose->do_link(ref(entity.get()));
    use->do_link(ref(entity.get()));
    delete loose;
    delete use;
    EXPECT_TRUE(entity->on_use_listeners.empty());
    EXPECT_TRUE(entity->use_listeners.empty());
}

} // namespace use_trigger_cases
