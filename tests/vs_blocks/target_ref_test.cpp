// Script targets: a proxy stands for its members, proxies inside proxies
// are flattened, dead members are skipped, and a proxy inside its own
// expansion is refused once instead of being expanded for ever.

#include <gtest/gtest.h>

#include <algorithm>

#include "vEdiroz/objects/script_holder_doubles.h"
#include "vEdiroz/objects/uobject_proxy.h"
#include "vs_blocks/target_ref.h"

namespace
{

using proxy_object = uobject_t<uobject_proxy, 1, 25>;
using strings = std::vector<std::string>;

// Holds one name for each call, in call order, so both a repeated and a misplaced object would
// show.
struct collector {
    void handle(const gtl::weak_ptr<uobject>& object) { names.push_back(holder_test::name_of(object)); }
    strings names;
};

// Works on the registry alone: the proxies and members are registered objects, and no script graph
// is needed.
class script_targets : public registry_test::registry_fixture
{
protected:
    // The collector is local and the delegate points at it, so its names are complete only because
    // the handling is done when the call returns.
    strings handled(uobject* target)
    {
        collector seen;
        vs::target_ref::handle_one_entity(uobject::object_ref(target),
                                          fastdelegate::MakeDelegate<&collector::handle>(&seen));
        return seen.names;
    }
};

TEST_F(script_targets, proxies_are_flattened_into_their_living_members)
{
    auto outer = holder_test::registered<proxy_object>(*registry, 300, "outer");
    auto inner = holder_test::registered<proxy_object>(*registry, 301, "inner");
    auto a = holder_test::registered(*registry, 302, "a");
    auto b = holder_test::registered(*registry, 303, "b");
    auto gone = holder_test::registered(*registry, 304, "gone");
    // The pointers have different types, and the casts bring them to the one type a braced list
    // needs.
    for (uobject* each :
         {static_cast<uobject*>(a.get()), static_cast<uobject*>(inner.get()), static_cast<uobject*>(gone.get())})
        outer->add_entity(uobject::object_ref(each));
    inner->add_entity(uobject::object_ref(b.get()));
    // From here outer lists an object that no longer exists, between which and b nothing else is
    // expected.
    registry->e_unregister(uobject::object_ref(gone.get()), 0);
    gone.reset();

    // The order is depth first: a, then b in the place of inner, then nothing for the dead entry.
    EXPECT_EQ(handled(outer.get()), (strings{"a", "b"}));
    EXPECT_EQ(handled(a.get()), (strings{"a"}));
    EXPECT_TRUE(handled(nullptr).empty());
}

TEST_F(script_targets, a_proxy_inside_its_own_expansion_is_refused_once)
{
    auto first = holder_test::registered<proxy_object>(*registry, 300, "first");
    auto second = holder_test::registered<proxy_object>(*registry, 301, "second");
    auto a = holder_test::registered(*registry, 302, "a");
    // Here first lists itself, and through second it is reached once more, while a lies behind
    // both refusals; a refusal must therefore skip one entry and not end the walk.
    first->add_entity(uobject::object_ref(first.get()));
    first->add_entity(uobject::object_ref(second.get()));
    second->add_entity(uobject::object_ref(first.get()));
    second->add_entity(uobject::object_ref(a.get()));
    registry_test::log_capture log;

    EXPECT_EQ(handled(first.get()), (strings{"a"}));
    // Only lines that begin with the mark are counted, as rfind from position 0 cannot match
    // further on.
    EXPECT_EQ(std::count_if(log.lines().begin(), log.lines().end(),
                            [](const std::string& line) { return line.rfind("!G ", 0) == 0; }),
              2); // itself, and back through the second
}

} // namespace
