// The trigger and action bases: the trigger's four states and its deferred
// link and unlink, the action's queued steps and its single "finish", both
// saved with the game's callback list and completed after a load, level and
// save data (damage keeps the defaults), clones, and destructors that leave
// nothing queued.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/archive/archive_fixtures.h"
#include "core/fs/compression.h"
#include "reference_world.h"
#include "trigger_world.h"
#include "objects/entities/entities_server.h"
#include "objects/kinds/script_holder_doubles.h"
#include "objects/kinds/uobject_proxy.h"
#include "objects/vs/graph_owner.h"
#include "support/log_capture.h"
#include "vs_blocks/actions/vs_action_toggle.h"
#include "objects/vs/vs_base_action.h"
#include "vs_blocks/actions/vs_check_action.h"
#include "vs_blocks/call_targets.h"
#include "vs_blocks/refs/entity_refs.h"
#include "vs_blocks/triggers/vs_game_triggers.h"
#include "vs_blocks/triggers/vs_trigger.h"
#include "vs_blocks/vs_register.h"

namespace bases_test {

using proxy_object = uobject_t<uobject_proxy, 1, 25>;
using strings = std::vector<std::string>;
using bytes = std::vector<u8>;

// A trigger that notes its link and unlink passes and what it attaches to.
class probe_trigger : public vs::trigger_base {
public:
    // The note is made before the base call, because the base pass is what calls do_link: "link"
    // has to stand before the "attach" entries in the journal. The linking flag tells a pass made
    // by an activation from any other.
    void link() override
    {
        journal.push_back(linking ? "link (activation)" : "link");
        trigger_base::link();
    }
    // The same order as in link: the pass is noted first, then the base detaches the objects.
    void unlink() override
    {
        journal.push_back("unlink");
        trigger_base::unlink();
    }
    // Notes the object's name and attaches nothing, so the journal shows which objects the base
    // chose, and in what order.
    void do_link(const gtl::weak_ptr<uobject>& object) override
    {
        journal.push_back("attach " + ref_test::name_of(object));
    }
    void do_unlink(const gtl::weak_ptr<uobject>& object) override
    {
        journal.push_back("detach " + ref_test::name_of(object));
    }

    strings journal;
};

class probe_action : public vs::base_action {
public:
    // has_deactivate decides whether the block shows a "deactivate" input, as the pins test
    // confirms.
    explicit probe_action(bool undoable = false) { has_deactivate = undoable; }
    void on_activate() override
    {
        // The base step has to run, because it clears finish_sig; without it "finish" would stay
        // spent after the first run.
        base_action::on_activate();
        journal.push_back("activate");
    }
    void on_deactivate() override { journal.push_back("deactivate"); }

    strings journal;
};

// Counts its calls. As a simple action it acts inside the signal, so it also serves as a listener
// that needs no processing.
class probe_simple : public vs::simple_action {
public:
    void do_activate() override { ++activations; }
    int activations = 0;
};

// A block with one output, to signal a block's inputs through links.
class source : public vs::block {
public:
    void enumerate_output_pins(output_enumerator each) override { each(out, "out"); }
    vs::pin_output out;
};

using trigger_test::pin_names;

// Works out the code a saved step should have: the CRC-32 of its name, without the closing zero
// byte.
u32 step_code(const char* name)
{
    return compression::crc32(name, u32(std::strlen(name)));
}

class block_bases : public trigger_test::trigger_world {
protected:
    void SetUp() override
    {
        trigger_world::SetUp();
        // The member hides the inherited function of the same name, hence the qualified call. The
        // tests then write *graph.
        graph = &trigger_world::graph();
    }

    vs::core* graph = nullptr;
};

// An input moves the state at once and queues the step that completes it; the opposite input
// withdraws that step. The states are 0 off, 1 on, 2 linking and 3 unlinking.
TEST_F(block_bases, trigger_inputs_move_through_the_four_states)
{
    struct step_case {
        const char* name;
        u8 state;
        u8 flags;
        const char* inputs;  // a: activate, d: deactivate, p: process the list
        u8 state_after;
        strings journal;
        u32 pending;
    };
    // In "adp" the activation takes 0 to 2 and queues a step, the deactivation withdraws it and
    // returns to 0, and processing finds nothing, so the journal stays empty. In "aa" the second
    // activation finds state 2 and adds nothing, which leaves one step pending.
    const step_case cases[] = {
        {"activation withdrawn before it ran", 0, 0, "adp", 0, {}, 0},
        {"deactivation withdrawn before it ran", 1, 0, "dap", 1, {}, 0},
        {"two activations queue one step", 0, 0, "aa", 2, {}, 1},
        {"activation completes at the processing point", 0, 0, "aap", 1, {"link (activation)", "attach owner"}, 0},
        {"deactivation completes at the processing point", 1, 0, "dp", 0, {"unlink", "detach owner"}, 0},
        {"link at once", 0, vs::trigger_abstract::link_at_once, "a", 1, {"link (activation)", "attach owner"}, 0},
        {"unlink at once", 1, vs::trigger_abstract::unlink_at_once, "d", 0, {"unlink", "detach owner"}, 0},
        {"inputs without meaning", 1, 0, "a", 1, {}, 0},
    };
    for (const step_case& each : cases) {
        SCOPED_TRACE(each.name);
        auto& self = add(*graph, new vs::entity_self);
        auto& trigger = add(*graph, new probe_trigger);
        link(trigger.target, self);
        // The graph runs before the state is set, because the run makes link passes of its own;
        // their notes are cleared below.
        run(*graph);
        trigger.state = each.state;
        trigger.flags = each.flags;
        trigger.journal.clear();
        for (const char* input = each.inputs; *input; ++input) {
            if (*input == 'a')
                trigger.activate();
            else if (*input == 'd')
                trigger.deactivate();
            else
                queue().process();
        }
        EXPECT_EQ(trigger.state, each.state_after);
        EXPECT_EQ(trigger.journal, each.journal);
        EXPECT_EQ(queue().pending(), each.pending);
        // The row "aa" ends with its step still queued. Left there, it would be counted in the
        // next row's pending steps.
        queue().clear();
    }
}

// A proxy stands for its members: the trigger attaches to a and b, not to the group. What it
// attached to is remembered for the detaching.
TEST_F(block_bases, trigger_base_attaches_to_proxy_members_while_on_and_detaches_what_it_attached)
{
    auto group = holder_test::registered<proxy_object>(*registry, 310, "group");
    auto a = spawn(311, "a");
    auto b = spawn(312, "b");
    auto other = spawn(313, "other");
    group->add_entity(uobject::object_ref(a.get()));
    group->add_entity(uobject::object_ref(b.get()));
    auto& ref = add(*graph, new vs::entity_ref);
    ref.e_set_target(310);
    auto& trigger = add(*graph, new probe_trigger);
    link(trigger.target, ref);

    // While linking, the run still makes its unlink and link passes, but the base attaches nothing
    // because the state is not on.
    trigger.state = vs::trigger_abstract::state_linking;
    run(*graph);
    EXPECT_EQ(trigger.journal, (strings{"unlink", "link"})) << "nothing attached while not on";

    trigger.journal.clear();
    trigger.state = vs::trigger_abstract::state_on;
    trigger.link();
    EXPECT_EQ(trigger.journal, (strings{"link", "attach a", "attach b"}));

    trigger.journal.clear();
    // The reference is moved to "other" before the unlink. A trigger that asked its target pin
    // again would now detach "other" and leave a and b attached.
    ref.e_set_target(313);
    trigger.state = vs::trigger_abstract::state_off;
    trigger.unlink();
    EXPECT_EQ(trigger.journal, (strings{"unlink", "detach a", "detach b"})) << "the targets as attached";
    (void)other;
}

// Level data holds just on or off, so the two passing states have to be written as one of them.
TEST_F(block_bases, trigger_level_data_keeps_on_or_off_and_the_active_state_reports_on_only)
{
    for (u8 state = 0; state < 4; ++state) {
        SCOPED_TRACE(int(state));
        probe_trigger written;
        written.state = state;
        // Starts as true, so for the states other than on the call has to write false itself.
        bool active = true;
        EXPECT_TRUE(written.e_get_active_state(active));
        EXPECT_EQ(active, state == vs::trigger_abstract::state_on);

        const bytes data = vfx::archive_bytes(0, [&](u_archive& out) { written.save_dynamic(out); });
        probe_trigger read;
        // Level data never gives 3, so a load that left the state alone would show.
        read.state = 3;
        archive_test::reading in(data);
        read.load_dynamic(*in, 0);
        // 0 reads back as 0, while 1, 2 and 3 read back as 1: a trigger caught linking or
        // unlinking is stored as on.
        EXPECT_EQ(read.state, state == 0 ? 0 : 1);
    }
}

// Save data, unlike level data, keeps all four states and the two flags.
TEST_F(block_bases, trigger_save_data_restores_state_and_flags_and_damage_keeps_defaults)
{
    struct data_case {
        const char* name;
        std::function<void(u_archive&)> write;
        u8 state;
        bool linking;
        bool registered;
        bool logged;
    };
    // The flag byte 2 gives linking false and registered true, so linking is bit 0 and registered
    // bit 1.
    const data_case cases[] = {
        {"a saved state and both flags",
         [](u_archive& out) {
             out.w_u8(0, "_active", "u8", 3);
             out.w_bool8_bits(0, "flags0", "bool8", 0xFF);
         },
         3, true, true, false},
        {"a state beyond unlinking",
         [](u_archive& out) {
             // 4 is one past the last state, so the trigger falls to off and logs it. The flags
             // after it are still read.
             out.w_u8(0, "_active", "u8", 4);
             out.w_bool8_bits(0, "flags0", "bool8", 2);
         },
         0, false, true, true},
        {"data cut short", [](u_archive& out) { out.w_u8(0, "_active", "u8", 0); }, 1, false, false, true},
    };
    for (const data_case& each : cases) {
        SCOPED_TRACE(each.name);
        support::log_capture log;
        probe_trigger read;
        archive_test::reading in(vfx::archive_bytes(0, each.write));
        // In the row cut short the archive holds state 0 but no flags. The state stays at its
        // default of 1, so a value read before the damage is not applied on its own.
        read.load_active(*in, 0);
        EXPECT_EQ(read.state, each.state);
        EXPECT_EQ(read.linking, each.linking);
        EXPECT_EQ(read.registered, each.registered);
        EXPECT_EQ(log.has("!G"), each.logged);
    }
}

// The passing states are saved as they are, and the steps that end them are saved in the callback
// list. Both have to come back, or a trigger would hang between on and off.
TEST_F(block_bases, a_trigger_saved_with_its_step_pending_completes_it_after_the_load)
{
    auto& self = add(*graph, new vs::entity_self);
    auto& opening = add(*graph, new probe_trigger);
    auto& closing = add(*graph, new probe_trigger);
    link(opening.target, self);
    link(closing.target, self);
    // Only the opening trigger is switched off; a new trigger begins on, which is what the closing
    // one needs.
    opening.state = vs::trigger_abstract::state_off;
    run(*graph);
    opening.activate();
    closing.deactivate();
    // Drops the notes of the graph's run, so that the journals hold just what the restored steps
    // do.
    opening.journal.clear();
    closing.journal.clear();

    save_and_load({&opening, &closing});
    EXPECT_EQ(opening.state, vs::trigger_abstract::state_linking);
    EXPECT_EQ(closing.state, vs::trigger_abstract::state_unlinking);
    // Two steps for two triggers: none lost in the load, and none queued a second time.
    ASSERT_EQ(queue().pending(), 2u);
    queue().process();
    EXPECT_EQ(opening.state, vs::trigger_abstract::state_on);
    EXPECT_EQ(opening.journal, (strings{"link (activation)", "attach owner"}));
    EXPECT_EQ(closing.state, vs::trigger_abstract::state_off);
    EXPECT_EQ(closing.journal, (strings{"unlink", "detach owner"}));
}

TEST_F(block_bases, an_action_saved_with_its_steps_pending_runs_its_own_steps_after_the_load)
{
    auto& action = add(*graph, new probe_action(true));
    action.activate();
    action.deactivate();
    // Set by hand so that its way through the save can be seen. It has to come back as true and is
    // then cleared when the activation step runs.
    action.finish_sig = true;

    save_and_load({&action});
    EXPECT_TRUE(action.finish_sig);
    EXPECT_TRUE(action.journal.empty()) << "nothing runs inside the inputs";
    queue().process();
    // The order matters: the restored list must run the activation before the deactivation, as
    // they were signalled.
    EXPECT_EQ(action.journal, (strings{"activate", "deactivate"}));
    EXPECT_FALSE(action.finish_sig) << "cleared by the activation";
}

// finish_sig notes that "finish" has gone out, and a processed activation clears it again.
TEST_F(block_bases, finish_fires_once_per_processed_activation)
{
    auto& action = add(*graph, new probe_action);
    auto& listener = add(*graph, new probe_action);
    // The listener queues a step for each signal it gets, so the pending count shows how often
    // "finish" fired.
    ASSERT_TRUE(action.finish.link(&listener.activate));
    // Two signals queue two steps here, whereas a trigger in the linking state ignores the second.
    action.activate();
    action.activate();
    queue().process();
    EXPECT_EQ(action.journal, (strings{"activate", "activate"})) << "each signal queues its step";

    // The first call fires "finish" and the second finds it spent, so one step is pending and not
    // two.
    action.on_end();
    action.on_end();
    EXPECT_EQ(queue().pending(), 1u) << "finish reached the listener once";
    queue().clear();

    // One more processed activation makes "finish" ready again.
    action.activate();
    queue().process();
    action.on_end();
    EXPECT_EQ(queue().pending(), 1u);
}

// The kind of block sets the pins: a plain action lacks "deactivate", and a simple action has no
// "finish" because it is done within the signal.
TEST_F(block_bases, pins_follow_the_block_kind)
{
    probe_action once;
    probe_action undoable(true);
    probe_simple simple;
    probe_trigger trigger;
    EXPECT_EQ(pin_names(once), (strings{"in activate", "out finish"}));
    EXPECT_EQ(pin_names(undoable), (strings{"in activate", "in deactivate", "out finish"}));
    EXPECT_EQ(pin_names(simple), (strings{"in activate"}));
    EXPECT_EQ(pin_names(trigger), (strings{"in activate", "in deactivate", "out Event", "out target"}));
}

// The count is read right after the signal, without processing, and the empty queue shows that
// nothing was put off.
TEST_F(block_bases, a_simple_action_acts_inside_the_signal)
{
    source from;
    probe_simple simple;
    ASSERT_TRUE(from.out.link(&simple.activate));
    from.out.signal();
    EXPECT_EQ(simple.activations, 1);
    EXPECT_EQ(queue().pending(), 0u);
}

// A queued step holds a pointer to its block, so a block that is destroyed has to withdraw its
// steps.
TEST_F(block_bases, destroyed_blocks_leave_nothing_queued)
{
    auto* trigger = new probe_trigger;
    // A new trigger begins on, where an activation means nothing. It has to be off for the
    // activation to queue a step.
    trigger->state = vs::trigger_abstract::state_off;
    trigger->activate();
    auto* unlinking = new probe_trigger;
    unlinking->deactivate();
    auto* action = new probe_action(true);
    action->activate();
    action->deactivate();
    // One linking step, one unlinking step and the action's two make four. This makes sure that
    // there is something to withdraw.
    ASSERT_EQ(queue().pending(), 4u);
    delete trigger;
    delete unlinking;
    delete action;
    EXPECT_EQ(queue().pending(), 0u);
}

// The clone takes over the settings and the outgoing links, but its own inputs have to call the
// clone and not the prototype.
TEST_F(block_bases, a_clone_copies_state_links_and_flags_and_calls_itself)
{
    probe_trigger prototype;
    probe_action listener;
    prototype.parent(graph);
    prototype.block_clsid(77);
    prototype.registered = true;
    // Lets the copy's deactivation below complete inside the call, with no processing.
    prototype.flags = vs::trigger_abstract::unlink_at_once;
    ASSERT_TRUE(prototype.event.link(&listener.activate));

    probe_trigger copy(prototype);
    // The parent is not copied: a clone belongs to no graph until it is added to one.
    EXPECT_EQ(copy.parent(), nullptr);
    EXPECT_EQ(copy.block_clsid(), 77u);
    EXPECT_EQ(copy.state, vs::trigger_abstract::state_on);
    EXPECT_TRUE(copy.registered);
    EXPECT_EQ(copy.flags, vs::trigger_abstract::unlink_at_once);
    ASSERT_EQ(copy.event.size(), 1u);
    EXPECT_EQ(copy.event[0], &listener.activate);
    // If the copied input still called the prototype, the copy would stay on and the prototype
    // would go off. Both states are checked for that reason.
    copy.deactivate();
    EXPECT_EQ(copy.state, vs::trigger_abstract::state_off);
    EXPECT_EQ(prototype.state, vs::trigger_abstract::state_on);
}

// Saves store the code of a step in place of its address, so the codes have to follow from the
// names and be found in both directions. A renamed step would no longer be found in older saves.
TEST_F(block_bases, saved_step_names_have_their_own_codes)
{
    const callback_registry& registry = serializable_calltarget_registry_instance();
    const std::pair<const char*, serializable_callback::function_type> steps[] = {
        {"base_action:on_activate", &vs::base_action_activate_target},
        {"base_action:on_deactivate", &vs::base_action_deactivate_target},
        {"trigger_abstract:defer_link", &vs::trigger_defer_link_target},
        {"trigger_abstract:defer_unlink", &vs::trigger_defer_unlink_target},
    };
    for (const auto& [name, function] : steps) {
        SCOPED_TRACE(name);
        EXPECT_EQ(registry.code(function), step_code(name));
        EXPECT_EQ(registry.function(step_code(name)), function);
    }
    // A trigger's step restored onto a block of another kind does nothing.
    probe_action action;
    vs::trigger_defer_link_target(static_cast<vs::block*>(&action));
    EXPECT_TRUE(action.journal.empty());
}

// ---- the toggle action and the motion options record ----

class toggled : public ref_test::world_object {
public:
    // Notes the mode in place of acting on it. The test below shows 0 for an activation, 1 for a
    // deactivation and 2 for a toggle.
    void vs_action_toggle(int mode) override { modes.push_back(mode); }
    std::vector<int> modes;
};
using toggled_object = uobject_t<toggled, 0, 25>;

// Takes the block from the factory instead of creating it directly, so its registration and its
// cloning are covered too.
TEST_F(block_bases, the_toggle_action_registers_withdraws_and_flips_its_targets_at_the_processing_point)
{
    gtl::intrusive_ptr<toggled_object> lamp(new toggled_object);
    lamp->name(str_shared("lamp"));
    ASSERT_TRUE(registry->e_register(lamp.get(), 320));
    // Clears what an earlier test may have registered before registering the blocks anew.
    vs_object_factory_destroy();
    vs_register();
    const auto* manager = vs_object_factory().find(u_identifier("actions/toggle").value());
    ASSERT_NE(manager, nullptr);
    auto& toggle = add(*graph, static_cast<vs::action_toggle*>(manager->object_instance()));
    auto& ref = add(*graph, new vs::entity_ref);
    ref.e_set_target(320);
    auto& listener = add(*graph, new probe_action);
    link(toggle.target, ref);
    ASSERT_TRUE(toggle.finish.link(&listener.activate));
    run(*graph);
    EXPECT_EQ(pin_names(toggle),
              (strings{"in activate", "in deactivate", "in toggle", "out target", "out finish"}));

    // Both inputs only queue: the lamp hears nothing until the list is processed, and then it gets
    // 0 and 2 in the order of the signals.
    toggle.activate();
    toggle.toggle();
    EXPECT_TRUE(lamp->modes.empty());
    queue().process();
    EXPECT_EQ(lamp->modes, (std::vector<int>{0, 2}));
    EXPECT_TRUE(toggle.finish_sig);
    // "finish" went out during the first pass and queued the listener's own step, which this
    // second pass runs. Two steps ran, yet the listener was signalled once.
    queue().process();
    EXPECT_EQ(listener.journal, (strings{"activate"})) << "the action ended";

    toggle.deactivate();
    toggle.toggle();
    // The list is saved while the deactivation and the flip are still pending. They run once
    // below, and once more after the load.
    const bytes saved_list = vfx::archive_bytes(0, [&](u_archive& out) { queue().save_active(out); });
    queue().process();
    EXPECT_EQ(lamp->modes, (std::vector<int>{0, 2, 1, 2}));

    // Empties the queue, so that what runs next can come only from the loaded list.
    queue().clear();
    archive_test::reading in(saved_list);
    queue().load_active(*in, 0);
    queue().process();
    // The saved pair adds another 1 and 2 to the four modes already noted.
    EXPECT_EQ(lamp->modes, (std::vector<int>{0, 2, 1, 2, 1, 2})) << "the deactivation and the flip are kept";

    // clone_instance hands over a new block, which the test owns. It is destroyed before the
    // factory is.
    std::unique_ptr<vs::block> copy(manager->clone_instance(&toggle));
    auto& cloned = static_cast<vs::action_toggle&>(*copy);
    EXPECT_TRUE(cloned.has_deactivate);
    EXPECT_EQ(cloned.finish_sig, toggle.finish_sig);
    EXPECT_EQ(cloned.target.size(), 1u);
    EXPECT_EQ(cloned.finish.size(), 1u);
    queue().clear();
    copy.reset();
    vs_object_factory_destroy();
}

// The record owns the six low bits of its flags. A load replaces those, and a save writes no
// others.
TEST_F(block_bases, motion_options_keep_six_flag_bits_and_drop_the_model_name)
{
    const bytes written = vfx::archive_bytes(0, [](u_archive& out) {
        out.w_str(0, "dbg_object_model", "ref_model", str_shared("model"));
        out.w_str(0, "object_attp_id", "locator_str", str_shared("hand"));
        out.w_bool8_bits(0, "flags0", "bool8", 0xFF);
        out.w_fp32(0, "p2p_offset", "fp32", 1.5f);
    });
    vs::anim_ex record;
    // Bit 7 is set beforehand to show that a load leaves it alone: 0xFF cut to its six low bits is
    // 0x3F, and with 0x80 that makes 0xBF.
    record.flags = 0x80;
    {
        archive_test::reading in(written);
        record.load_dynamic(*in, "test");
    }
    EXPECT_EQ(record.flags, 0xBF) << "bit 6 stays clear, bit 7 stays set";
    EXPECT_STREQ(record.object_attp_id.c_str(), "hand");
    EXPECT_EQ(record.p2p_offset, 1.5f);

    const bytes resaved = vfx::archive_bytes(0, [&](u_archive& out) { record.save_dynamic(out); });
    archive_test::reading again(resaved);
    // The model name has a place in the data but not in the record, so a save writes an empty
    // string there to keep the later fields in order.
    EXPECT_STREQ(again->r_str(0, "dbg_object_model").c_str(), "");
    EXPECT_STREQ(again->r_str(0, "object_attp_id").c_str(), "hand");
    // 0xBF in memory is saved as 0x3F: the two high bits stay out of the data.
    EXPECT_EQ(again->r_bool8(0, "flags0"), 0x3F);

    support::log_capture log;
    vs::anim_ex damaged;
    damaged.flags = 0x05;
    // The two names alone have nine characters, so eight bytes end before the flags. The flags
    // have to keep their 0x05 and the locator has to stay empty.
    archive_test::reading cut(bytes(written.begin(), written.begin() + 8));
    damaged.load_dynamic(*cut, "test");
    EXPECT_EQ(damaged.flags, 0x05);
    EXPECT_STREQ(damaged.object_attp_id.c_str(), "");
    EXPECT_TRUE(log.has("!G"));
}

// With field tags both names carry their kind's tag before the string's:
// the read takes both layers, so the flags and the offset after them are
// read where they were written, and a save reads back to the same bytes.
TEST_F(block_bases, motion_options_read_and_save_alike_with_and_without_field_tags)
{
    for (const u8 options : {u8(0), u8(archive_def::debug_info)}) {
        SCOPED_TRACE(int(options));
        const bytes written = vfx::archive_bytes(options, [](u_archive& out) {
            out.w_str(0, "dbg_object_model", "ref_model", str_shared("model"));
            out.w_str(0, "object_attp_id", "locator_str", str_shared("hand"));
            out.w_bool8_bits(0, "flags0", "bool8", 0x03);
            out.w_fp32(0, "p2p_offset", "fp32", 1.5f);
        });
        vs::anim_ex record;
        {
            archive_test::reading in(written);
            record.load_dynamic(*in, "test");
            EXPECT_FALSE(in->failed());
            // Nothing may be left over: a tag that was not taken would leave bytes behind or shift
            // the fields after it.
            EXPECT_EQ(in->unread(), 0);
        }
        EXPECT_STREQ(record.object_attp_id.c_str(), "hand");
        // Masked because the two high bits do not come from the archive.
        EXPECT_EQ(record.flags & 0x3F, 0x03);
        EXPECT_EQ(record.p2p_offset, 1.5f);

        const bytes resaved = vfx::archive_bytes(options, [&](u_archive& out) { record.save_dynamic(out); });
        vs::anim_ex again;
        {
            archive_test::reading in(resaved);
            again.load_dynamic(*in, "test");
        }
        // Compared with the first save and not with the bytes written above, since the model name
        // in those is lost on the first load.
        EXPECT_EQ(vfx::archive_bytes(options, [&](u_archive& out) { again.save_dynamic(out); }), resaved);
    }
}

// ---- game-flow triggers on the level's lists ----

// A block with "Event" linked to a counting listener.
template <class T>
struct fired_trigger {
    // Held by value, so a trigger leaves the level's lists when its fired_trigger goes out of
    // scope.
    T trigger;
    probe_simple listener;
    fired_trigger() { EXPECT_TRUE(trigger.event.link(&listener.activate)); }
};

// Level data for a level-start trigger with the whole flag byte set, so that the test can see
// which bits the load keeps.
bytes trigger_level_data(bool active)
{
    return ref_test::block_record(vfx::level_start_block(active, 0xFF));
}

// Membership is decided once, by the active state in the level data; later activations neither add
// a trigger nor remove it.
TEST_F(block_bases, level_start_triggers_join_when_loaded_active_and_fire_whatever_their_state)
{
    fired_trigger<vs::trigger_level_start> active, inactive;
    EXPECT_TRUE(the_level.level_start_triggers.empty()) << "membership waits for the level data";
    {
        archive_test::reading in(trigger_level_data(true));
        active.trigger.load_dynamic(*in, 0);
    }
    {
        archive_test::reading in(trigger_level_data(false));
        inactive.trigger.load_dynamic(*in, 0);
    }
    // 0xFF was written and 1 is kept: the load drops the other flag bits.
    EXPECT_EQ(active.trigger.flags_bits, 1u);
    EXPECT_TRUE(active.trigger.registered);
    EXPECT_FALSE(inactive.trigger.registered);
    // Each trigger is turned to the opposite of its loaded state, and the steps are completed, so
    // the result depends on the list alone.
    inactive.trigger.activate();
    active.trigger.deactivate();
    queue().process();

    // Signals the listed triggers one by one, without asking for their state.
    for (u32 i = 0; i < the_level.level_start_triggers.size(); ++i)
        the_level.level_start_triggers[i]->signal();
    EXPECT_EQ(active.listener.activations, 1) << "deactivated, still fires";
    EXPECT_EQ(inactive.listener.activations, 0) << "activated later, never listed";
}

// These kinds join their list in the constructor, with no level data, and check their state when
// they are called.
TEST_F(block_bases, construction_listed_triggers_fire_only_while_on)
{
    fired_trigger<vs::trigger_any_input> on, off;
    // Switching it off does not take it off the list, as the size of 2 confirms; it is called and
    // stays silent.
    off.trigger.state = vs::trigger_abstract::state_off;
    ASSERT_EQ(the_level.any_input_triggers.size(), 2u);
    the_level.process_any_input();
    EXPECT_EQ(on.listener.activations, 1);
    EXPECT_EQ(off.listener.activations, 0);

    fired_trigger<vs::trigger_game_loaded> loaded;
    EXPECT_EQ(the_level.game_loaded_triggers.size(), 1u);
}

TEST_F(block_bases, list_members_leave_wherever_they_stand_and_clones_follow_their_source)
{
    // On the heap, so that it can be destroyed first while the two added after it stay.
    auto first = std::make_unique<vs::trigger_any_input>();
    vs::trigger_any_input second, third;
    first.reset();
    ASSERT_EQ(the_level.any_input_triggers.size(), 2u);
    // The last entry is moved into the gap: first, second, third becomes third, second. The list
    // does not keep its order, so nothing may rely on it.
    EXPECT_EQ(the_level.any_input_triggers[0], static_cast<ilevel_trigger*>(&third));
    EXPECT_EQ(the_level.any_input_triggers[1], static_cast<ilevel_trigger*>(&second));

    {
        vs::trigger_any_input flag_lost;
        // The destructor may not go by this flag: an entry left behind would point at a destroyed
        // trigger.
        flag_lost.registered = false;  // as a damaged save may leave it
    }
    EXPECT_EQ(the_level.any_input_triggers.size(), 2u) << "left the list all the same";

    vs::trigger_level_start unlisted;
    // A copy joins the list only if its source is on it: the level-start list stays empty, and the
    // any-input list grows from 2 to 3.
    vs::trigger_level_start unlisted_copy(unlisted);
    vs::trigger_any_input listed_copy(second);
    EXPECT_FALSE(unlisted_copy.registered);
    EXPECT_TRUE(listed_copy.registered);
    EXPECT_EQ(the_level.any_input_triggers.size(), 3u);
    EXPECT_TRUE(the_level.level_start_triggers.empty());
}

TEST_F(block_bases, a_full_level_list_refuses_the_trigger)
{
    vs::trigger_any_input filler;
    // 65535 entries is the most the list takes; the next trigger to join is refused and logged.
    ASSERT_TRUE(the_level.any_input_triggers.resize(65535));
    // The new entries are pointed at a real trigger, so the list holds no empty pointers while
    // another trigger tries to join and then leaves.
    for (ilevel_trigger*& entry : the_level.any_input_triggers)
        entry = &filler;
    support::log_capture log;
    {
        // Construction still succeeds when the list is full. The trigger is simply not registered,
        // and its destructor at the end of this block must not take out an entry that belongs to
        // another.
        vs::trigger_any_input refused;
        EXPECT_FALSE(refused.registered);
        EXPECT_TRUE(log.has("list is full"));
    }
    EXPECT_EQ(the_level.any_input_triggers.size(), 65535u) << "nothing of it left behind";
    // The entries all point at filler, a local of this test, so they have to be gone before it is.
    the_level.any_input_triggers.clear();
}

} // namespace bases_test
