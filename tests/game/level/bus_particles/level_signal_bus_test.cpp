// The level's signal bus: calling order within a name, subscriptions and
// removals made while a signal runs, raising by id, the scope rule through
// attachment and proxies, the room limit and the lock between threads.

#include "game/level/level_signal_bus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "objects/base/parent_context.h"
#include "objects/entities/registry_fixture.h"
#include "objects/kinds/uobject_proxy.h"
#include "objects/vs/vs_core.h"
#include "support/log_capture.h"

namespace signal_bus_test {

using strings = std::vector<std::string>;

// One list shared by every listener, so tags from different subscribers and nested signals land in
// a single calling order. Being static it outlives each test, which is why the fixtures clear it
// in SetUp.
strings& heard()
{
    static strings lines;
    return lines;
}

// A subscriber: records its tag when called, then runs its hook.
struct listener {
    explicit listener(const char* tag) : tag(tag) {}
    // The tag is recorded before the hook runs, so whatever a nested signal records comes after
    // the tag of the listener that raised it. The hook is tested first because calling an empty
    // std::function is an error.
    void on_signal()
    {
        heard().push_back(tag);
        if (hook)
            hook();
    }
    // Handlers made by separate calls for the same listener compare equal; unsubscribe and
    // find_tag depend on that. The handler is bound to this address, so a listener must stay in
    // place while it is subscribed.
    level_signal_bus::handler handler() { return level_signal_bus::handler::bind<&listener::on_signal>(this); }

    std::string tag;
    std::function<void()> hook;
};

class signal_bus : public ::testing::Test {
protected:
    void SetUp() override { heard().clear(); }

    // Without a graph the subscription has no owner, which is enough for the tests that raise
    // without a sender.
    void subscribe(const char* name, listener& who, vs::core* graph = nullptr)
    {
        bus.subscribe(str_shared(name), who.handler(), graph);
    }
    bool unsubscribe(const char* name, listener& who) { return bus.unsubscribe(str_shared(name), who.handler()); }
    // Clears the record first, so the result holds this raise alone. A hook that signals again
    // must call bus.signal directly: going through here would wipe the tags of the outer signal.
    strings raise(const char* name, vs::core* sender = nullptr, int scope = 0)
    {
        heard().clear();
        bus.signal(str_shared(name), sender, scope);
        return heard();
    }
    // The tags of the table's subscriptions of the name, in calling order.
    strings order_of(const char* name)
    {
        const str_shared key(name);
        strings tags;
        for (const level_signal_bus::subscription& entry : bus.table())
            if (entry.first == key)
                tags.push_back(find_tag(entry.second.call));
        return tags;
    }
    // The table stores handlers, not listeners, so the tag is found by comparing with a fresh
    // handler of each known listener. "?" marks a handler that belongs to none of them.
    std::string find_tag(const level_signal_bus::handler& call)
    {
        for (listener* each : all)
            if (each->handler() == call)
                return each->tag;
        return "?";
    }

    level_signal_bus bus;
    listener h1{"h1"}, h2{"h2"}, h3{"h3"}, h4{"h4"};
    // A listener added to the fixture must be listed here too, or order_of reports it as "?".
    std::vector<listener*> all{&h1, &h2, &h3, &h4};
};

TEST_F(signal_bus, a_newer_subscription_is_called_first_and_other_names_are_not)
{
    subscribe("door", h1);
    subscribe("door", h2);
    subscribe("lamp", h3);
    EXPECT_EQ(raise("door"), (strings{"h2", "h1"}));
    EXPECT_EQ(raise("lamp"), (strings{"h3"}));
    EXPECT_TRUE(raise("nobody").empty());
}

TEST_F(signal_bus, a_subscription_made_while_signalling_waits_for_the_next_raise)
{
    subscribe("door", h1);
    // The new subscription goes to the very name being raised, the case where it could be called
    // too early.
    h1.hook = [&] { subscribe("door", h3); };
    EXPECT_EQ(raise("door"), (strings{"h1"}));
    EXPECT_EQ(bus.pending(), 0u);
    // Left in place, the hook would subscribe h3 once more during the second raise.
    h1.hook = nullptr;
    // Merged after the older subscription it was paired with.
    EXPECT_EQ(raise("door"), (strings{"h1", "h3"}));
}

TEST_F(signal_bus, pending_subscriptions_land_after_the_older_ones_of_their_name)
{
    subscribe("door", h1);
    subscribe("door", h2); // table: h2, h1
    h2.hook = [&] {
        subscribe("door", h3);
        subscribe("door", h4);
        // "lamp" has no older subscription to be paired with, so its pending one must still land,
        // on its own.
        subscribe("lamp", h3);
    };
    raise("door");
    const strings door = order_of("door");
    ASSERT_EQ(door.size(), 4u);
    // Each pending one is paired with one older one: h2, p, h1, p.
    EXPECT_EQ(door[0], "h2");
    EXPECT_EQ(door[2], "h1");
    // Which of the two pending ones comes first is left open; the test fixes just the places they
    // take, after h2 and after h1.
    EXPECT_TRUE((strings{door[1], door[3]} == strings{"h3", "h4"}) ||
                (strings{door[1], door[3]} == strings{"h4", "h3"}));
    EXPECT_EQ(order_of("lamp"), (strings{"h3"}));
    const auto& table = bus.table();
    // Merging must keep the table ordered by name, with the entries of one name side by side.
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }));
}

TEST_F(signal_bus, a_later_subscriber_removed_while_signalling_is_not_called)
{
    subscribe("door", h1);
    subscribe("door", h2);
    // h2 is the newer one and runs first, so h1 is removed while its turn is still to come.
    h2.hook = [&] { EXPECT_TRUE(unsubscribe("door", h1)); };
    EXPECT_EQ(raise("door"), (strings{"h2"}));
    EXPECT_EQ(order_of("door"), (strings{"h2"}));
    // The removed entry has left the table by the end of the signal, with no empty place kept for
    // it.
    EXPECT_EQ(bus.table().size(), 1u);
}

TEST_F(signal_bus, a_nested_signal_runs_at_once_and_merging_waits_for_the_outermost)
{
    subscribe("door", h1);
    subscribe("door", h2);
    subscribe("lamp", h3);
    u32 pending_after_nested = 0;
    // h4 is still pending when "lamp" is raised inside the "door" signal, so the nested signal
    // calls h3 alone. Then the outer one goes on to h1, giving h2, h3, h1.
    h2.hook = [&] {
        subscribe("lamp", h4);
        bus.signal(str_shared("lamp"), nullptr, 0);
        // Taken inside the hook, since after the outer raise the count is back to 0. A value of 1
        // here shows that the end of the nested signal merged nothing.
        pending_after_nested = bus.pending();
    };
    EXPECT_EQ(raise("door"), (strings{"h2", "h3", "h1"}));
    EXPECT_EQ(pending_after_nested, 1u);
    EXPECT_EQ(bus.pending(), 0u);
    h2.hook = nullptr;
    EXPECT_EQ(raise("lamp"), (strings{"h3", "h4"}));
}

TEST_F(signal_bus, unsubscribing_reports_whether_it_found_the_handler)
{
    subscribe("door", h1);
    // First a known name with a handler it doesn't have, then a known handler under a name it
    // isn't subscribed to: both the name and the handler must match.
    EXPECT_FALSE(unsubscribe("door", h2));
    EXPECT_FALSE(unsubscribe("lamp", h1));
    EXPECT_TRUE(unsubscribe("door", h1));
    EXPECT_FALSE(unsubscribe("door", h1));
    EXPECT_TRUE(bus.table().empty());
}

// A block subscribed during a signal and gone before it ends must not stay.
TEST_F(signal_bus, a_handler_unsubscribed_before_its_subscription_is_merged_is_dropped)
{
    subscribe("door", h1);
    h1.hook = [&] {
        subscribe("door", h3);
        subscribe("lamp", h4);
        EXPECT_EQ(bus.pending(), 2u);
        // The subscription is still pending here, so removal has to search the pending list as
        // well as the table. The second attempt finds nothing, and the count drops from 2 to 1
        // because h4's entry is untouched.
        EXPECT_TRUE(unsubscribe("door", h3));
        EXPECT_FALSE(unsubscribe("door", h3));
        EXPECT_EQ(bus.pending(), 1u);
    };
    raise("door");
    h1.hook = nullptr;
    EXPECT_EQ(raise("door"), (strings{"h1"}));
    EXPECT_EQ(raise("lamp"), (strings{"h4"}));
}

TEST_F(signal_bus, raising_by_id_reaches_the_first_name_with_that_crc)
{
    subscribe("door", h1);
    // A default-constructed name is a subscription like the others and is reached by id 0, as the
    // second case shows.
    bus.subscribe(str_shared(), h2.handler(), nullptr);
    struct case_ {
        u32 id;
        strings expected;
    };
    for (const case_& each : {case_{str_shared("door").crc(), {"h1"}}, case_{0, {"h2"}}, case_{0x12345678u, {}}}) {
        heard().clear();
        bus.signal(each.id, nullptr, 0);
        EXPECT_EQ(heard(), each.expected) << each.id;
    }
}

TEST_F(signal_bus, a_subscription_beyond_the_room_is_dropped_with_a_message)
{
    support::log_capture log;
    subscribe("door", h1);
    // Two signals of half the room each: one pending list of the whole room
    // would spend its time regrowing by one entry at a time near the limit.
    constexpr u32 half = level_signal_bus::max_subscriptions / 2;
    h1.hook = [&] {
        for (u32 i = 0; i < half; ++i)
            subscribe("door", h2);
        subscribe("lamp", h3);
    };
    raise("door");
    EXPECT_FALSE(log.has_error());
    // h1, the half added for h2, and h3 under "lamp": 1 + half + 1.
    EXPECT_EQ(bus.table().size(), 2 + half);
    // The table starts at 2 + half and the hook asks for half + 1 more, three beyond an even
    // limit. The surplus is refused with a message and the table stops exactly at the limit.
    raise("door");
    EXPECT_TRUE(log.has_error("no room for a subscription to 'lamp'"));
    EXPECT_EQ(bus.table().size(), level_signal_bus::max_subscriptions);
    // Without this the next check would be met by the message of the raise above.
    log.clear();
    // This one is made with no signal running, so the limit must hold for direct subscriptions as
    // well as pending ones.
    subscribe("lamp", h4);
    EXPECT_TRUE(log.has_error("no room"));
    EXPECT_EQ(bus.table().size(), level_signal_bus::max_subscriptions);
}

TEST_F(signal_bus, other_threads_wait_while_one_signals)
{
    // A plain counter: only the bus's lock keeps the two threads apart.
    u64 calls = 0;
    h1.hook = [&] { ++calls; };
    subscribe("tick", h1);
    constexpr int rounds = 20000;
    // Both threads add and remove the same handler under "tock", so one may take out the other's
    // entry. Each removal still succeeds, because every thread adds an entry before it removes
    // one.
    auto hammer = [&] {
        for (int i = 0; i < rounds; ++i) {
            bus.signal(str_shared("tick"), nullptr, 0);
            subscribe("tock", h2);
            EXPECT_TRUE(unsubscribe("tock", h2));
        }
    };
    // Each call also appends a tag to the shared list, 2 * 20000 = 40000 in all; the space is
    // taken up front so the list doesn't regrow during the run.
    heard().reserve(2 * rounds + 1);
    std::thread other(hammer);
    hammer();
    other.join();
    // Two signals overlapping could lose an increment and leave the count below 40000.
    EXPECT_EQ(calls, 2u * rounds);
    // Just h1's "tick" is left: every "tock" was matched by a removal.
    EXPECT_EQ(bus.table().size(), 1u);
}

// ---- scope ----

using proxy_object = uobject_t<uobject_proxy, 1, 25>;

// Builds the relations the scope tests use: grandchild is attached to child and child to root, the
// proxy lists member without attaching it, and stranger is related to nobody.
class signal_scope : public registry_test::registry_fixture {
protected:
    void SetUp() override
    {
        registry_fixture::SetUp();
        heard().clear();
        root = spawn(300, "root");
        child = spawn(301, "child");
        grandchild = spawn(302, "grandchild");
        stranger = spawn(303, "stranger");
        member = spawn(304, "member");
        proxy = gtl::intrusive_ptr<proxy_object>(new proxy_object);
        proxy->name(str_shared("proxy"));
        EXPECT_TRUE(registry->e_register(proxy.get(), 305));
        attach(*child, *root);
        attach(*grandchild, *child);
        proxy->add_entity(uobject::object_ref(member.get()));
    }
    void TearDown() override
    {
        // Undoes the attachments from the deepest one up, while the objects and the registry still
        // exist.
        for (uobject* each : {grandchild.get(), child.get()})
            each->set_parent(uobject::object_ref(), parent_context{});
        registry_fixture::TearDown();
    }
    static void attach(uobject& what, uobject& to)
    {
        what.set_parent(uobject::object_ref(&to), parent_context{});
    }

    registry_test::object_ptr root, child, grandchild, stranger, member;
    gtl::intrusive_ptr<proxy_object> proxy;
};

TEST_F(signal_scope, scope_one_reaches_relatives_by_attachment_and_through_proxies)
{
    // The last graph is made without an owner, so there is no object from which a relation could
    // be found, whether it listens or sends.
    vs::core root_graph(root.get()), child_graph(child.get()), grandchild_graph(grandchild.get()),
        stranger_graph(stranger.get()), member_graph(member.get()), proxy_graph(proxy.get()), ownerless;
    struct case_ {
        vs::core* graph;
        vs::core* sender;
        int scope;
        bool heard;
    };
    const case_ cases[] = {
        {&stranger_graph, nullptr, 0, true},      // no sender: everyone
        {&child_graph, &child_graph, 0, true},     // own graph
        {&root_graph, &child_graph, 0, false},     // scope 0: own graph only
        {&root_graph, &child_graph, 1, true},      // ancestor
        {&grandchild_graph, &root_graph, 1, true}, // descendant, two levels down
        {&root_graph, &grandchild_graph, 1, true}, // ancestor, two levels up
        {&stranger_graph, &child_graph, 1, false}, // unrelated
        {&member_graph, &proxy_graph, 1, true},    // a proxy's member
        {&proxy_graph, &member_graph, 1, false},   // a member does not reach its proxy
        {&stranger_graph, &proxy_graph, 1, false},
        {&ownerless, &child_graph, 1, false},
        {&child_graph, &ownerless, 1, false},
    };
    for (const case_& each : cases) {
        // The listener's graph comes first and the sender second. The order matters, since a proxy
        // reaches its member but not the other way round.
        EXPECT_EQ(compare_parents(each.graph, each.sender, each.scope), each.heard)
            << each.graph->owner() << " from " << each.sender << " scope " << each.scope;
    }
}

TEST_F(signal_scope, a_proxy_reaches_the_attachments_of_its_members_and_of_nested_proxies)
{
    auto outer = gtl::intrusive_ptr<proxy_object>(new proxy_object);
    EXPECT_TRUE(registry->e_register(outer.get(), 306));
    outer->add_entity(uobject::object_ref(proxy.get()));
    proxy->add_entity(uobject::object_ref(root.get()));
    const uobject::object_ref outer_ref(outer.get());
    // Two searches combine here: down the lists from outer to proxy to root, and up the
    // attachments from grandchild to child to root.
    EXPECT_TRUE(find_complex(uobject::object_ref(grandchild.get()), outer_ref));
    EXPECT_TRUE(find_complex(uobject::object_ref(member.get()), outer_ref));
    EXPECT_FALSE(find_complex(uobject::object_ref(stranger.get()), outer_ref));
    // An empty reference matches nothing, either as the object looked for or, in the next check,
    // as the target.
    EXPECT_FALSE(find_complex(uobject::object_ref(), outer_ref));
    EXPECT_FALSE(find_upwards(uobject::object_ref(root.get()), uobject::object_ref()));
}

TEST_F(signal_scope, proxies_that_list_each_other_end_the_search)
{
    auto other = gtl::intrusive_ptr<proxy_object>(new proxy_object);
    EXPECT_TRUE(registry->e_register(other.get(), 306));
    other->add_entity(uobject::object_ref(proxy.get()));
    proxy->add_entity(uobject::object_ref(other.get()));
    // The proxy now lists itself as well as the other proxy that lists it. A search that kept no
    // track of where it had been would never return for an object it can't find.
    proxy->add_entity(uobject::object_ref(proxy.get()));
    EXPECT_FALSE(find_complex(uobject::object_ref(stranger.get()), uobject::object_ref(proxy.get())));
    // Stopping at loops must not hide real members: member is still found from other through
    // proxy.
    EXPECT_TRUE(find_complex(uobject::object_ref(member.get()), uobject::object_ref(other.get())));
}

TEST_F(signal_scope, a_signal_reaches_only_the_subscribers_in_scope)
{
    level_signal_bus bus;
    vs::core child_graph(child.get()), grandchild_graph(grandchild.get()), stranger_graph(stranger.get());
    listener at_child("child"), at_grandchild("grandchild"), at_stranger("stranger");
    bus.subscribe(str_shared("alarm"), at_child.handler(), &child_graph);
    bus.subscribe(str_shared("alarm"), at_grandchild.handler(), &grandchild_graph);
    bus.subscribe(str_shared("alarm"), at_stranger.handler(), &stranger_graph);
    struct case_ {
        vs::core* sender;
        int scope;
        strings expected;
    };
    // Subscribers out of scope are skipped and the rest keep the newest-first order. With scope 1
    // the child's signal also reaches its descendant, which subscribed later and so is called
    // before it.
    const case_ cases[] = {
        {nullptr, 0, {"stranger", "grandchild", "child"}},
        {&child_graph, 0, {"child"}},
        {&child_graph, 1, {"grandchild", "child"}},
    };
    for (const case_& each : cases) {
        heard().clear();
        bus.signal(str_shared("alarm").crc(), each.sender, each.scope);
        EXPECT_EQ(heard(), each.expected) << each.scope;
    }
}

TEST_F(signal_scope, a_signal_from_the_network_finds_its_sender_or_is_dropped_with_a_message)
{
    level_signal_bus bus;
    vs::core child_graph(child.get()), stranger_graph(stranger.get());
    // A received signal names its sender by entity id and graph index, and the graph is looked up
    // through this field. Stranger's field is not set, so 303 is dropped although stranger_graph
    // has that object as its owner.
    child->vs_graph = &child_graph;
    listener at_child("child"), at_stranger("stranger");
    bus.subscribe(str_shared("alarm"), at_child.handler(), &child_graph);
    bus.subscribe(str_shared("alarm"), at_stranger.handler(), &stranger_graph);
    struct case_ {
        u16 entity;
        u16 graph_index;
        strings expected;
        bool dropped;
    };
    // no_id means there is no sender, so everyone hears the signal. An id or index that leads to
    // no graph is different: the signal is dropped, not treated as sent by nobody.
    const case_ cases[] = {
        {301, 0, {"child"}, false},
        {uobject_link_base::no_id, 0, {"stranger", "child"}, false},
        {399, 0, {}, true}, // no such entity
        {301, 1, {}, true}, // no such graph
        {303, 0, {}, true}, // the entity has no graph
    };
    for (const case_& each : cases) {
        // A new capture for each case, so a message from an earlier case can't satisfy a later
        // one.
        support::log_capture log;
        heard().clear();
        bus.signal_received(str_shared("alarm").crc(), each.entity, str_shared("sender"), each.graph_index, 0);
        EXPECT_EQ(heard(), each.expected) << each.entity;
        EXPECT_EQ(log.has_error("'sender', which is not here; dropped"), each.dropped) << each.entity;
    }
    // child_graph is a local of this test while child lives on in the fixture, so the pointer is
    // cleared before the graph goes.
    child->vs_graph = nullptr;
}

} // namespace signal_bus_test
