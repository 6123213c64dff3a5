// Script targets: counting and fetching through routing blocks, proxies
// standing for their members (flattened, dead members skipped, a proxy
// inside its own expansion refused once), covers and evaluators behind a
// target pin.

#include <gtest/gtest.h>

#include <algorithm>

#include "objects/kinds/script_holder_doubles.h"
#include "objects/kinds/uobject_proxy.h"
#include "vs_blocks/reference_world.h"
#include "vs_blocks/refs/cover_refs.h"
#include "formats/content_writers.h"
#include "core/archive/archive_fixtures.h"
#include "core/archive/u_archive.h"
#include "vs_blocks/actions/model_holder.h"
#include "vs_blocks/refs/entity_refs.h"
#include "vs_blocks/refs/target_ref.h"

namespace
{

using proxy_object = uobject_t<uobject_proxy, 1, 25>;
using strings = std::vector<std::string>;

// Keeps the names in the order of the calls, so a case can check the order as well as the set. A
// second visit to the same object would show as a second name.
struct collector {
    void handle(const gtl::weak_ptr<uobject>& object) { names.push_back(holder_test::name_of(object)); }
    strings names;
};

// These cases call the expansion of a single target directly, with no graph or pin between.
class script_targets : public registry_test::registry_fixture
{
protected:
    // Gives the names of the objects that one target stands for, in the order they are handled.
    strings handled(uobject* target)
    {
        collector seen;
        // The delegate points at the local collector, so the calls have to come before
        // handle_one_entity returns.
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
    // The casts give the list one element type, which the loop needs because the three pointers
    // differ in type. The order a, inner, gone is the order the expansion is expected to follow.
    for (uobject* each :
         {static_cast<uobject*>(a.get()), static_cast<uobject*>(inner.get()), static_cast<uobject*>(gone.get())})
        outer->add_entity(uobject::object_ref(each));
    inner->add_entity(uobject::object_ref(b.get()));
    // The object leaves the registry and its pointer here is dropped, while outer still lists it;
    // the expansion has to pass over that entry.
    registry->e_unregister(uobject::object_ref(gone.get()), 0);
    gone.reset();

    // The proxy inner gives way to its member b at its own place in the list, and neither proxy is
    // handled itself.
    EXPECT_EQ(handled(outer.get()), (strings{"a", "b"}));
    // An object that is no proxy stands for itself, and below a null target leads to no call at
    // all, since even a call with an empty object would add a name.
    EXPECT_EQ(handled(a.get()), (strings{"a"}));
    EXPECT_TRUE(handled(nullptr).empty());
}

TEST_F(script_targets, a_proxy_inside_its_own_expansion_is_refused_once)
{
    auto first = holder_test::registered<proxy_object>(*registry, 300, "first");
    auto second = holder_test::registered<proxy_object>(*registry, 301, "second");
    auto a = holder_test::registered(*registry, 302, "a");
    // The expansion of first meets itself at once (refused), then goes into second, which leads
    // back to first (refused again) and then to a. That makes two refusals and one handled object.
    first->add_entity(uobject::object_ref(first.get()));
    first->add_entity(uobject::object_ref(second.get()));
    second->add_entity(uobject::object_ref(first.get()));
    second->add_entity(uobject::object_ref(a.get()));
    // The capture starts when the proxies are filled, so it holds only what the expansion logs.
    registry_test::log_capture log;

    EXPECT_EQ(handled(first.get()), (strings{"a"}));
    // With position 0, rfind can match only at the start of a line, which makes it a test of the
    // prefix.
    EXPECT_EQ(std::count_if(log.lines().begin(), log.lines().end(),
                            [](const std::string& line) { return line.rfind("!G ", 0) == 0; }),
              2); // itself, and back through the second
}

// ---- queries over a target pin ----

class target_queries : public ref_test::world
{
protected:
    // The reference is given the target's id, not the object, so the target must be registered
    // under that id when the reference is resolved.
    vs::entity_ref& ref_to(vs::core& graph, const uobject& target)
    {
        auto& made = add(graph, new vs::entity_ref);
        made.e_set_target(target.id);
        return made;
    }
};

TEST_F(target_queries, a_router_is_one_target_the_first_behind_its_route)
{
    // Owner and child carry the same label, so the labeled reference behind the router has two
    // candidates while the router still counts as one target.
    auto owner = spawn(300, "owner", "mark");
    auto child = spawn_child(*owner, 301, "child", "mark");
    auto a = spawn(302, "a");
    vs::core& graph = graph_of(owner.get());
    auto& user = add(graph, new ref_test::target_user);
    auto& route = add(graph, new ref_test::router);
    auto& labeled = add(graph, new vs::entity_labeled);
    labeled.label = str_shared("mark");
    link(user.target, route);
    link(user.target, ref_to(graph, *a));
    link(route.out, labeled);
    run(graph);
    // Running the graph may ask the router too; clearing its record leaves only the queries below
    // in it.
    route.modes.clear();

    EXPECT_EQ(vs::target_ref::get_targets_count(user.target, 0), 2);
    // Counting asks the router once, with mode 1. Fetching asks it with mode 0.
    EXPECT_EQ(route.modes, (std::vector<int>{1}));
    EXPECT_EQ(ref_test::name_of(vs::target_ref::get_target(user.target, 0, 0, 0)), "owner");
    EXPECT_EQ(ref_test::name_of(vs::target_ref::get_target(user.target, 1, 0, 0)), "a");
    EXPECT_EQ(vs::target_ref::get_target(user.target, 2, 0, 0).get(), nullptr);
    // The three fetches, for indices 0, 1 and 2, each asked the router once, even where the index
    // lay beyond it: its answer decides whether it takes up an index.
    EXPECT_EQ(route.modes, (std::vector<int>{1, 0, 0, 0}));

    // A router that routes nowhere stays one target that is empty; one that
    // does not route is no target at all.
    route.out.clear();
    // The count stays 2, so a keeps index 1 although index 0 now gives nothing.
    EXPECT_EQ(vs::target_ref::get_targets_count(user.target, 0), 2);
    EXPECT_EQ(vs::target_ref::get_target(user.target, 0, 0, 0).get(), nullptr);
    EXPECT_EQ(ref_test::name_of(vs::target_ref::get_target(user.target, 1, 0, 0)), "a");
    // Now the router takes up no index, and a is the only target left.
    route.routes = false;
    EXPECT_EQ(vs::target_ref::get_targets_count(user.target, 0), 1);
}

TEST_F(target_queries, routers_in_a_loop_find_nothing_and_say_so)
{
    vs::core& graph = graph_of(nullptr);
    auto& user = add(graph, new ref_test::target_user);
    auto& first = add(graph, new ref_test::router);
    auto& second = add(graph, new ref_test::router);
    link(user.target, first);
    link(first.out, second);
    // This link closes the loop: first leads to second and second back to first, with no object on
    // the way, so the fetch ends only if the loop is noticed.
    link(second.out, first);
    support::log_capture log;

    EXPECT_EQ(vs::target_ref::get_target(user.target, 0, 0, 0).get(), nullptr);
    EXPECT_TRUE(log.has("!G script [unknown]: script targets routed in a loop"));
}

TEST_F(target_queries, handle_target_visits_the_living_targets_with_proxies_expanded)
{
    auto owner = spawn(300, "owner");
    auto group = holder_test::registered<proxy_object>(*registry, 301, "group");
    auto a = spawn(302, "a");
    auto b = spawn(303, "b");
    auto gone = spawn(304, "gone");
    group->add_entity(uobject::object_ref(a.get()));
    group->add_entity(uobject::object_ref(b.get()));
    vs::core& graph = graph_of(owner.get());
    auto& user = add(graph, new ref_test::target_user);
    // The link order, group, gone, owner, is the order of the journal, with the group replaced by
    // a and b.
    link(user.target, ref_to(graph, *group));
    link(user.target, ref_to(graph, *gone));
    link(user.target, add(graph, new vs::entity_self));
    run(graph);
    EXPECT_EQ(user.journal, (strings{"attach a", "attach b", "attach gone", "attach owner"}));
    // The object goes after the run has attached it, so the reference has already resolved it once
    // and must now yield nothing.
    destroy(gone);

    user.journal.clear();
    // The same attach method serves as the handler, so the visits appear in the journal in the
    // same words as those of the run. The journal was emptied first to keep the two apart.
    user.target.handle_target(fastdelegate::MakeDelegate<&ref_test::target_user::attach>(&user), 0);
    EXPECT_EQ(user.journal, (strings{"attach a", "attach b", "attach owner"}));
}

TEST_F(target_queries, covers_and_evaluators_are_counted_among_their_own_kind_or_among_all_links)
{
    // Three covers, with the name "north" given to index 2, so the reference by name and the one
    // by index 1 lead to different covers.
    ref_test::cover_table covers(3, {{"north", 2}});
    auto target = spawn(300, "a");
    vs::core& graph = graph_of(nullptr);
    auto& user = add(graph, new ref_test::target_user);
    auto& by_index = add(graph, new vs::cover_ref);
    auto& by_name = add(graph, new vs::cover_name);
    by_index.load_dynamic(*ref_test::reader_of(ref_test::block_record(vfx::cover_ref_block(1))), 20);
    by_name.load_dynamic(*ref_test::reader_of(ref_test::block_record(vfx::cover_name_block("north"))), 20);
    // The object is linked between the two covers on purpose of the count: the links are cover,
    // object, cover.
    link(user.target, by_index);
    link(user.target, ref_to(graph, *target));
    link(user.target, by_name);
    run(graph);

    EXPECT_EQ(vs::target_ref::get_covers_count(user.target), 2);
    EXPECT_EQ(vs::target_ref::get_target_cover(user.target, 0).get(), &covers[1]);
    // Cover 1 is the third link, because the object between them is not counted among the covers.
    EXPECT_EQ(vs::target_ref::get_target_cover(user.target, 1).get(), &covers[2]);
    EXPECT_EQ(vs::target_ref::get_target_cover(user.target, 2).get(), nullptr);
    // In the same way the two covers are not counted among the targets.
    EXPECT_EQ(vs::target_ref::get_targets_count(user.target, 0), 1);
    // Link 0 is a cover, link 1 an object, and 3 lies past the three links; none of them gives an
    // evaluator.
    for (u32 index : {0u, 1u, 3u})
        EXPECT_EQ(vs::target_ref::get_target_evaluator(user.target, index), nullptr);
}

} // namespace

namespace {

// The editor's preview names read at the action's fields, with and without
// field tags; saving writes empty names and forgets both.
TEST(model_holder, reads_the_names_at_the_actions_fields_and_saves_them_empty)
{
    // The second round writes the archive with debug_info set, so the same reads have to cope with
    // the field tags as well.
    for (const u8 options : {u8(0), u8(archive_def::debug_info)}) {
        SCOPED_TRACE(int(options));
        archive_test::reading in(vfx::archive_bytes(options, [](u_archive& out) {
            out.w_str(0, "dbg_model", "ref_model", str_shared("models\\door"));
            out.w_str(0, "dbg_skel", "stringz", str_shared("door_skel"));
            out.w_u32(0, "after", "u32", 7);
        }));
        str_shared model, skeleton;
        vs::model_holder::load_dynamic((*in), model, skeleton, "dbg_model", "dbg_skel");
        EXPECT_EQ(model, str_shared("models\\door"));
        EXPECT_EQ(skeleton, str_shared("door_skel"));
        EXPECT_EQ((*in).r_u32(0, "after"), 7u) << "both fields read to their end";
        EXPECT_FALSE((*in).failed());

        vs::target_ref target;
        // The lambda takes both names by reference, as the save changes them; the checks after it
        // see them already emptied.
        archive_test::reading saved(vfx::archive_bytes(options, [&](u_archive& out) {
            // The model goes out under "model" here, not "dbg_model", so the read below has to ask
            // for that name.
            vs::model_holder::save_dynamic(out, target, model, skeleton, "model", "dbg_skel");
        }));
        EXPECT_EQ(model, str_shared());
        EXPECT_EQ(skeleton, str_shared());
        // Both start with some text, so an empty result can come only from the read.
        str_shared model_back("x"), skeleton_back("y");
        vs::model_holder::load_dynamic((*saved), model_back, skeleton_back, "model", "dbg_skel");
        EXPECT_EQ(model_back.size(), 0u);
        EXPECT_EQ(skeleton_back.size(), 0u);
        EXPECT_FALSE((*saved).failed());
    }
}

} // namespace
