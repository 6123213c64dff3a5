// The action undo list of proxies and zones: withdrawing every action from
// one member (keeping the deactivatable ones for its return), applying them
// again, and forgetting one action for every member.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/kinds/script_holder_doubles.h"
#include "objects/vs/vs_proxy.h"

namespace {

using strings = std::vector<std::string>;
using holder_test::journal;
using holder_test::name_of;

// Journals "<tag> on <member>" and "<tag> off <member>".
class journal_action final : public vs::action {
public:
    journal_action(const char* tag, bool deactivatable) : vs::action(deactivatable), m_tag(tag) {}
    void execute(const gtl::weak_ptr<uobject>& member) override
    {
        // The name is looked up when the action runs, so a member that no longer exists is
        // journalled as "<dead>".
        journal().push_back(m_tag + " on " + name_of(member));
    }
    void execute_detach(const gtl::weak_ptr<uobject>& member) override
    {
        journal().push_back(m_tag + " off " + name_of(member));
    }

private:
    std::string m_tag;
};

class action_undo : public registry_test::registry_fixture {
protected:
    // The base set-up comes first because the members are registered in its registry. The journal
    // is shared by all actions and tests, so it is emptied here.
    void SetUp() override
    {
        registry_fixture::SetUp();
        journal().clear();
        a = holder_test::registered(*registry, 300, "a");
        b = holder_test::registered(*registry, 301, "b");
        c = holder_test::registered(*registry, 302, "c");
    }

    static vs::proxy::object_ref ref(uobject* object) { return vs::proxy::object_ref(object); }
    // Lists the records in stored order as "member kind". The kind is told by comparing the
    // action's address, so any action other than lasting shows as "once".
    strings recorded() const
    {
        strings pairs;
        for (const vs::proxy::record& each : list.undo_list)
            pairs.push_back(name_of(each.object) + (each.act == &lasting ? " lasting" : " once"));
        return pairs;
    }

    gtl::intrusive_ptr<holder_test::target> a, b, c;
    // The list stores pointers to these actions, so they are declared before it and, by reverse
    // destruction, outlive it.
    journal_action lasting{"lasting", true}, once{"once", false};
    vs::proxy list;
};

TEST_F(action_undo, a_member_that_leaves_and_returns_gets_back_only_the_deactivatable_actions)
{
    for (uobject* member : {a.get(), b.get()}) {
        list.record_execute(ref(member), once);
        list.record_execute(ref(member), lasting);
    }
    // The list now reads a once, a lasting, b once, b lasting, a once, so a's entries lie on both
    // sides of b's.
    list.record_execute(ref(a.get()), once);

    list.process_undo(ref(c.get()));
    EXPECT_TRUE(journal().empty());

    // Two consecutive entries of a that cannot be deactivated go in one pass.
    list.process_undo(ref(a.get()));
    EXPECT_EQ(journal(), (strings{"once off a", "lasting off a", "once off a"}));
    // Every action of a was detached, but only the deactivatable one keeps its record for a later
    // redo. The records of b keep their places.
    EXPECT_EQ(recorded(), (strings{"a lasting", "b once", "b lasting"}));

    journal().clear();
    list.process_redo(ref(a.get()));
    // Redo neither uses up the record nor notes that it was applied, so a second call executes the
    // action again.
    list.process_redo(ref(a.get()));
    EXPECT_EQ(journal(), (strings{"lasting on a", "lasting on a"}));
    EXPECT_EQ(recorded(), (strings{"a lasting", "b once", "b lasting"}));
}

TEST_F(action_undo, pop_undo_forgets_one_action_for_every_member_and_keeps_the_order)
{
    for (uobject* member : {a.get(), b.get(), c.get()}) {
        list.record_execute(ref(member), lasting);
        list.record_execute(ref(member), once);
    }
    // Forgetting differs from undoing: records are removed without execute_detach being called, as
    // the empty journal shows at the end. A second pop of the same action finds nothing and
    // changes nothing.
    list.pop_undo(&lasting);
    EXPECT_EQ(recorded(), (strings{"a once", "b once", "c once"}));
    list.pop_undo(&lasting);
    EXPECT_EQ(recorded().size(), 3u);
    list.pop_undo(&once);
    EXPECT_TRUE(list.undo_list.empty());
    EXPECT_TRUE(journal().empty());
}

TEST_F(action_undo, a_member_that_is_gone_is_still_matched_by_its_reference)
{
    // Taken while c is alive. After the object is gone the reference yields null, but it must
    // still match the record made from it.
    const vs::proxy::object_ref gone = ref(c.get());
    list.record_execute(gone, once);
    list.record_execute(ref(a.get()), once);
    ASSERT_TRUE(registry->e_unregister(c.get(), 0));
    c.reset();
    ASSERT_EQ(gone.get(), nullptr);

    list.process_undo(gone);
    EXPECT_EQ(journal(), (strings{"once off <dead>"}));
    // The dead member's record is found and removed, while the one of a is left alone.
    EXPECT_EQ(recorded(), (strings{"a once"}));
}

} // namespace
