// The action chain: the base action under vs::action, its pins ("deactivate"
// only where the class offers it, shifting the class's own inputs), the
// target walk (fresh count, dead targets skipped, group holders expanded to
// every leaf), "finish" once per activation, queued steps withdrawn by
// death and by unlinking, finish_sig across a save; and the toggle action
// on that chain (its flip saved, applied to each target itself).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../trigger_world.h"
#include "core/strings/u_identifier.h"
#include "objects/kinds/script_holder_doubles.h"
#include "objects/kinds/uobject_proxy.h"
#include "objects/vs/vs_action.h"
#include "vs_blocks/actions/vs_action_force_field.h"
#include "vs_blocks/actions/vs_action_toggle.h"
#include "vs_blocks/refs/entity_refs.h"

namespace {

using strings = std::vector<std::string>;
using trigger_test::pin_names;
using proxy_object = uobject_t<uobject_proxy, 1, 25>;

// Notes each target it acts on and each end it signals.
class journal_action : public vs::action {
public:
    // The flag goes straight to the base action and decides whether a "deactivate" pin exists. It
    // is off by default, so the tests that call deactivate() pass true.
    explicit journal_action(bool deactivatable = false) : vs::action(deactivatable) {}
    void execute(const gtl::weak_ptr<uobject>& object) override
    {
        journal.push_back("do " + ref_test::name_of(object));
        // Signalled once per target, so a walk over three leaves ends three times. The base has to
        // reduce that to a single "finish" for each activation, which the counter in the walk test
        // checks.
        on_end();
    }
    void execute_detach(const gtl::weak_ptr<uobject>& object) override
    {
        // No on_end() here, so an undo adds only a journal entry and does not touch the finish
        // bookkeeping.
        journal.push_back("undo " + ref_test::name_of(object));
    }
    strings journal;
};

class toggled : public ref_test::world_object {
public:
    // Records the mode instead of switching anything. The toggle test reads 0 for an activation
    // and 2 for a flip, in the order they arrived.
    void vs_action_toggle(int mode) override { modes.push_back(mode); }
    std::vector<int> modes;
};
using toggled_object = uobject_t<toggled, 0, 25>;

class action_chain : public trigger_test::trigger_world {
protected:
    // An entity reference block naming the object registered under `id`.
    vs::entity_ref& ref_to(u16 id)
    {
        auto& ref = add(graph(), new vs::entity_ref);
        ref.e_set_target(id);
        return ref;
    }
};

TEST_F(action_chain, pins_follow_the_base_order_and_deactivate_shifts_the_own_inputs)
{
    journal_action plain;
    journal_action undoable(true);
    vs::action_toggle toggle;
    vs::action_force_field retune;
    struct row {
        const char* what;
        vs::block* item;
        strings names;
    };
    // A class's own inputs come after the base ones. "toggle" is therefore the third input of the
    // toggle action, because "deactivate" takes the second place.
    const row rows[] = {
        {"no deactivate", &plain, {"in activate", "out target", "out finish"}},
        {"with deactivate", &undoable, {"in activate", "in deactivate", "out target", "out finish"}},
        {"own input after deactivate", &toggle,
         {"in activate", "in deactivate", "in toggle", "out target", "out finish"}},
        {"force field", &retune, {"in activate", "out target", "out finish"}},
    };
    for (const row& r : rows)
        EXPECT_EQ(pin_names(*r.item), r.names) << r.what;
    EXPECT_EQ(plain.dcast_action(), &plain);
}

TEST_F(action_chain, the_walk_reaches_every_leaf_skips_the_dead_and_finishes_once_per_activation)
{
    auto outer = holder_test::registered<proxy_object>(*registry, 300, "outer");
    auto inner = holder_test::registered<proxy_object>(*registry, 301, "inner");
    auto a = spawn(302, "a");
    auto b = spawn(303, "b");
    auto c = spawn(304, "c");
    auto gone = spawn(305, "gone");
    // The order of adding fixes the expected journal. Object 300 holds a and then inner, and inner
    // holds b, so walking it gives a, b.
    outer->add_entity(uobject::object_ref(a.get()));
    outer->add_entity(uobject::object_ref(inner.get()));
    inner->add_entity(uobject::object_ref(b.get()));
    auto& action = add(graph(), new journal_action(true));
    link(action.target, ref_to(300));
    // The target that will die is linked between two live ones. A walk that stopped at it, instead
    // of stepping over it, would lose c.
    link(action.target, ref_to(305));
    link(action.target, ref_to(304));
    trigger_test::counter& finished = listen(action.finish);
    run(graph());
    // Destroyed only after the graph has started, so the link to 305 was made to a live object and
    // goes dead before the first walk.
    destroy(gone);

    // Both activations are queued before the list is processed. Each must make its own full walk:
    // two times a, b, c gives six entries, but two finishes, neither one nor six.
    action.activate();
    action.activate();
    EXPECT_TRUE(action.journal.empty()) << "activation waits for the frame list";
    queue().process();
    EXPECT_EQ(action.journal, (strings{"do a", "do b", "do c", "do a", "do b", "do c"}));
    EXPECT_EQ(finished.count, 2) << "once for each of the two activations";

    action.journal.clear();
    action.deactivate();
    queue().process();
    EXPECT_EQ(action.journal, (strings{"undo a", "undo b", "undo c"}));
    EXPECT_TRUE(action.finish_sig) << "deactivation leaves finish_sig";

    // Added to the nested group after earlier walks. It must appear behind b and ahead of c, since
    // inner is expanded in place before the walk goes on to 304.
    auto d = spawn(306, "d");
    inner->add_entity(uobject::object_ref(d.get()));
    action.journal.clear();
    action.activate();
    queue().process();
    EXPECT_EQ(action.journal, (strings{"do a", "do b", "do d", "do c"})) << "the targets are counted afresh";
}

TEST_F(action_chain, queued_steps_never_run_after_the_block_dies_or_unlinks)
{
    auto a = spawn(302, "a");
    for (const bool unlinks : {false, true}) {
        SCOPED_TRACE(unlinks ? "unlinked" : "destroyed");
        // Held by the test and not added to the graph, so that the test can destroy the block
        // itself. parent() alone ties it to the graph.
        std::unique_ptr<journal_action> action(new journal_action(true));
        action->parent(&graph());
        std::unique_ptr<vs::action_toggle> toggle(new vs::action_toggle);
        toggle->parent(&graph());
        action->activate();
        action->deactivate();
        toggle->toggle();
        // One step for each of the three calls. Without this check the empty journal below could
        // also mean that nothing had been queued.
        EXPECT_EQ(queue().pending(), 3u);
        if (unlinks) {
            action->unlink();
            toggle->unlink();
        } else {
            // The steps are still pending here. One left behind would call into a destroyed block
            // when the list is processed.
            action.reset();
            toggle.reset();
        }
        queue().process();
        EXPECT_EQ(queue().pending(), 0u);
        // Null in the destroyed pass, where getting through process() is the check. Only an
        // unlinked block is left to show its journal.
        if (action) {
            EXPECT_TRUE(action->journal.empty());
        }
    }
}

TEST_F(action_chain, a_save_after_finish_keeps_a_late_end_silent)
{
    auto& action = add(graph(), new journal_action);
    trigger_test::counter& finished = listen(action.finish);
    run(graph());
    // Called directly, without an activation or targets. The first end signals "finish" and leaves
    // finish_sig set, so the second end, after the load, must find it still set and stay silent.
    action.on_end();
    EXPECT_EQ(finished.count, 1);
    save_and_load({&action});
    EXPECT_TRUE(action.finish_sig);
    action.on_end();
    EXPECT_EQ(finished.count, 1);
}

TEST_F(action_chain, toggle_flips_each_target_itself_skips_the_dead_and_keeps_its_flip_in_a_save)
{
    gtl::intrusive_ptr<toggled_object> first(new toggled_object), last(new toggled_object), member(new toggled_object);
    ASSERT_TRUE(registry->e_register(first.get(), 320));
    ASSERT_TRUE(registry->e_register(last.get(), 322));
    ASSERT_TRUE(registry->e_register(member.get(), 324));
    auto gone = spawn(321, "gone");
    auto group = holder_test::registered<proxy_object>(*registry, 323, "group");
    group->add_entity(uobject::object_ref(member.get()));
    auto& toggle = add(graph(), new vs::action_toggle);
    toggle.block_clsid(u_identifier("actions/toggle").value());
    for (const u16 id : {320, 321, 322, 323})
        link(toggle.target, ref_to(id));
    run(graph());
    destroy(gone);

    toggle.toggle();
    // Saved while the flip is still queued. After the load the step must run exactly once, so each
    // direct target shows a single 2, neither lost nor doubled.
    save_and_load({&toggle});
    queue().process();
    EXPECT_EQ(first->modes, (std::vector<int>{2}));
    EXPECT_EQ(last->modes, (std::vector<int>{2}));
    EXPECT_TRUE(member->modes.empty()) << "the group holder is flipped, not its member";

    // Three steps run in the order queued. The earlier {2} grows by 0, 2, 2. A flip passes 2
    // whichever way it goes, so the target itself has to keep track of its state.
    toggle.activate();
    toggle.toggle();
    toggle.toggle();
    queue().process();
    EXPECT_EQ(last->modes, (std::vector<int>{2, 0, 2, 2})) << "on, then off, then on again";
    EXPECT_EQ(member->modes, (std::vector<int>{0})) << "switched on through the group, never flipped";
}

} // namespace
