// Proxies and zones: the member list and its compaction on save, requests
// forwarded to members and to the objects inside a zone, the zone's contact
// counts and listeners, withdrawing and re-applying actions, zone types at
// the level, and forwarding loops refused.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/fs/storage.h"
#include "objects/base/object_doubles.h"
#include "physics/world/hit_trigger.h"
#include "script_holder_doubles.h"
#include "objects/kinds/uobject_proxy.h"
#include "objects/kinds/uobject_static.h"
#include "objects/kinds/uobject_zone.h"
#include "support/level_doubles.h"

namespace {

using holder_test::journal;
using holder_test::sound_action;
using holder_test::target;
using holder_test::zone_listener;
using strings = std::vector<std::string>;

using proxy_object = uobject_t<uobject_proxy, 1, 25>;
using zone_object = uobject_t<uobject_zone, 1, 25>;

// Fixture for the tests that drive proxies and zones by hand, with no physics pass between a
// contact and its effect. Targets and holders are made through the fixture's registry, so a member
// link kept as an id can be resolved to an object. The doubles write what they hear into one
// shared journal, and each test compares that journal, in order, with the calls it expects.
// g_level points at the fixture's level double from SetUp to TearDown.
class zones_proxies : public registry_test::registry_fixture {
protected:
    void SetUp() override
    {
        registry_fixture::SetUp();
        // The journal is shared by the tests, so entries left by an earlier one would show up in
        // this one's comparisons.
        journal().clear();
        g_level = &level;
    }
    void TearDown() override
    {
        g_level = nullptr;
        registry_fixture::TearDown();
    }

    // The returned pointer is a reference of the test's own. A test that wants the object dead
    // therefore has to unregister it and reset this pointer as well.
    gtl::intrusive_ptr<target> make_target(u16 id, const char* name)
    {
        return holder_test::registered(*registry, id, name);
    }
    template <class Holder>
    gtl::intrusive_ptr<Holder> make_holder(u16 id, const char* name)
    {
        return holder_test::registered<Holder>(*registry, id, name);
    }
    // Calls on_trigger directly, so the zone has reacted by the time touch returns. A null other
    // becomes an empty reference, and kind is passed on unchecked, which lets a test send a
    // contact kind the zone doesn't know.
    static void touch(uobject_zone& zone, uobject* other, s32 kind)
    {
        zone.on_trigger(hit_trigger{uobject::object_ref(other), kind});
    }

    support::level_double level;
    gtl::intrusive_ptr<vfs::istorage> storage;
};

// Resolves each link to its object, so the names show what the links lead to now. Tests that care
// about the stored number itself read members[i].id() instead.
strings member_names(uobject_proxy& proxy)
{
    strings names;
    for (u_link& member : proxy.members)
        names.push_back(holder_test::name_of(member.object()));
    return names;
}

TEST_F(zones_proxies, a_member_added_twice_is_listed_once_and_last)
{
    auto proxy = make_holder<proxy_object>(300, "proxy");
    auto a = make_target(301, "a"), b = make_target(302, "b"), c = make_target(303, "c");
    // Adding a again first removes the old entry, and removal fills the gap with the last member:
    // [a, b, c] becomes [c, b], then a is appended, giving [c, b, a].
    for (uobject* each : {a.get(), b.get(), c.get(), a.get()})
        proxy->add_entity(uobject::object_ref(each));
    EXPECT_EQ(member_names(*proxy), (strings{"c", "b", "a"}));

    // The same gap filling shows here: taking c from the front of [c, b, a] moves a into its place
    // and leaves [a, b]. The second removal finds nothing and returns false.
    EXPECT_TRUE(proxy->remove_entity(uobject::object_ref(c.get())));
    EXPECT_FALSE(proxy->remove_entity(uobject::object_ref(c.get())));
    EXPECT_EQ(member_names(*proxy), (strings{"a", "b"}));

    // An empty reference is not filtered out. It takes slot 2 as a link with no_id, so code
    // walking the members has to expect links that lead nowhere.
    proxy->add_entity(uobject::object_ref());
    EXPECT_EQ(proxy->members[2].id(), u_link::no_id);
    EXPECT_FALSE(proxy->members[2].valid_link());
}

TEST_F(zones_proxies, saving_drops_dead_members_and_keeps_the_order)
{
    auto proxy = make_holder<proxy_object>(300, "proxy");
    auto a = make_target(301, "a"), b = make_target(302, "b"), c = make_target(303, "c");
    for (uobject* each : {a.get(), b.get(), c.get()})
        proxy->add_entity(uobject::object_ref(each));
    // b leaves the registry and the test gives up its own reference, while the proxy's list still
    // holds the link to 302.
    registry->e_unregister(uobject::object_ref(b.get()), 0);
    b.reset();

    // Saving changes the proxy too: the dead link is removed from the list in memory, not just
    // left out of the archive, as the check on the proxy itself shows.
    u_archive_ptr in = object_test::round_trip(storage, [&](u_archive& out) { proxy->save_dynamic(out); });
    EXPECT_EQ(member_names(*proxy), (strings{"a", "c"}));

    // The copy is not registered. Its members still resolve, because the links it loads carry ids
    // that are looked up among the registered targets.
    gtl::intrusive_ptr<proxy_object> loaded(new proxy_object);
    loaded->load_dynamic(*in, 25);
    ASSERT_EQ(loaded->members.size(), 2u);
    EXPECT_EQ(loaded->members[0].id(), 301);
    EXPECT_EQ(loaded->members[1].id(), 303);
    EXPECT_EQ(member_names(*loaded), (strings{"a", "c"}));

    // A list beyond 65,535 members keeps the first ones, with one line.
    in = object_test::round_trip(storage, [&](u_archive& out) {
        // The qualified call writes just the base object's fields, so the member array can then be
        // written by hand with more records than a proxy is meant to keep.
        proxy->uobject::save_dynamic(out);
        // There are 65537 records, two more than the limit of 65535. Their ids run from 0 to 65535
        // and the last one wraps back to 0.
        auto records = out.w_array(0, "entities", "Item %04d", 65537);
        for (u32 i = 0; i < 65537; ++i)
            (*records->next())->w_entity_link(0, "entity", "entity_link", u16(i));
    });
    registry_test::log_capture log;
    loaded->load_dynamic(*in, 25);
    ASSERT_EQ(loaded->members.size(), 65535u);
    // Record 65534 holding id 65534 shows that the surplus came off the end. It also shows that
    // loading replaced the two earlier members: had they stayed in front, this slot would hold
    // 65532.
    EXPECT_EQ(loaded->members[65534].id(), 65534);
    EXPECT_TRUE(log.has("! proxy [proxy]: more than 65535 members"));
}

TEST_F(zones_proxies, a_proxy_forwards_requests_to_its_living_members)
{
    auto outer = make_holder<proxy_object>(300, "outer");
    auto inner = make_holder<proxy_object>(310, "inner");
    auto a = make_target(301, "a"), b = make_target(302, "b"), c = make_target(303, "c");
    outer->add_entity(uobject::object_ref(a.get()));
    outer->add_entity(uobject::object_ref(inner.get()));
    inner->add_entity(uobject::object_ref(b.get()));
    inner->add_entity(uobject::object_ref(c.get()));
    sound_action sound;

    outer->vs_play_sound(&sound, {}, {});
    // Forwarding goes depth first in member order: a, then the whole of inner, which is b and c.
    EXPECT_EQ(journal(), (strings{"play a", "play b", "play c"}));
    // A proxy records its direct members and not what lies below them: outer has a and inner,
    // inner has b and c.
    EXPECT_EQ(outer->forwarder.undo_list.size(), 2u);
    EXPECT_EQ(inner->forwarder.undo_list.size(), 2u);

    // A stop once every member of the inner proxy died: records go, nobody
    // is called.
    journal().clear();
    registry->e_unregister(uobject::object_ref(b.get()), 0);
    registry->e_unregister(uobject::object_ref(c.get()), 0);
    b.reset();
    c.reset();
    inner->vs_stop_sound(&sound);
    EXPECT_TRUE(journal().empty());
    EXPECT_TRUE(inner->forwarder.undo_list.empty());
}

TEST_F(zones_proxies, forwarding_loops_are_refused_with_one_line)
{
    // Three kinds of loop: a proxy that lists itself, two proxies that list each other, and
    // further down a zone that is inside itself.
    auto self = make_holder<proxy_object>(300, "self");
    self->add_entity(uobject::object_ref(self.get()));
    auto first = make_holder<proxy_object>(301, "first");
    auto second = make_holder<proxy_object>(302, "second");
    auto a = make_target(303, "a");
    first->add_entity(uobject::object_ref(second.get()));
    second->add_entity(uobject::object_ref(first.get()));
    second->add_entity(uobject::object_ref(a.get()));
    auto zone = make_holder<zone_object>(304, "zone");
    touch(*zone, zone.get(), hit_trigger::touch_began);
    sound_action sound;

    for (uobject* holder : {static_cast<uobject*>(self.get()), static_cast<uobject*>(first.get()),
                            static_cast<uobject*>(zone.get())}) {
        // The capture is made anew for each holder, so the count of one applies to each loop
        // separately and not to their sum.
        registry_test::log_capture log;
        holder->vs_play_sound(&sound, {}, {});
        EXPECT_EQ(std::count_if(log.lines().begin(), log.lines().end(),
                                [](const std::string& line) { return line.rfind("!G ", 0) == 0; }),
                  1)
            << holder->name().c_str();
    }
    // A refusal ends just the branch that loops. From first the request reaches second, is refused
    // on its way back to first, and second still goes on to its next member, a.
    EXPECT_EQ(journal(), (strings{"play a"}));
}

TEST_F(zones_proxies, zones_inside_each_other_refuse_what_comes_back_as_objects_move)
{
    auto first = make_holder<zone_object>(300, "first");
    auto second = make_holder<zone_object>(301, "second");
    auto a = make_target(302, "a");
    // first holds second, and second holds first and a, so whatever first sends to second comes
    // back to it once before a is reached.
    touch(*first, second.get(), hit_trigger::touch_began);
    touch(*second, first.get(), hit_trigger::touch_began);
    touch(*second, a.get(), hit_trigger::touch_began);
    sound_action looping(true);
    // One capture covers the whole test, so the refusals add up from step to step: 1, 2, 3.
    registry_test::log_capture log;
    const auto refusals = [&] {
        return std::count_if(log.lines().begin(), log.lines().end(),
                             [](const std::string& line) { return line.rfind("!G ", 0) == 0; });
    };

    first->vs_play_sound(&looping, {}, {});
    EXPECT_EQ(refusals(), 1);
    // When second leaves, first withdraws the sound by sending a stop through it. The stop runs
    // round the same loop, is refused once at first, and still reaches a.
    touch(*first, second.get(), hit_trigger::touch_ended);
    EXPECT_EQ(refusals(), 2);
    // Coming back in makes first apply the lasting sound to second again, which adds a third
    // refusal and a second "play a".
    touch(*first, second.get(), hit_trigger::touch_began);
    EXPECT_EQ(refusals(), 3);
    EXPECT_EQ(journal(), (strings{"play a", "stop a", "play a"}));
    // Leaving and returning did not pile up records: first still has a single one, for second.
    EXPECT_EQ(first->forwarder.undo_list.size(), 1u);
}

TEST_F(zones_proxies, contacts_count_per_object_and_give_one_enter_and_one_leave)
{
    auto zone = make_holder<zone_object>(300, "zone");
    auto a = make_target(301, "a");
    zone_listener listener("z");
    zone->add_listener(&listener);

    // Two contacts of the same object raise its count to 2 but report one enter. The leave comes
    // with the second end, when the count falls back to 0.
    touch(*zone, a.get(), hit_trigger::touch_began);
    touch(*zone, a.get(), hit_trigger::touch_began);
    EXPECT_EQ(zone->is_in_zone(uobject::object_ref(a.get())), 2);
    touch(*zone, a.get(), hit_trigger::touch_ended);
    touch(*zone, a.get(), hit_trigger::touch_ended);
    // An unknown contact kind and a contact without an object are both ignored: neither changes
    // the count or reaches the listener.
    touch(*zone, a.get(), 7);
    touch(*zone, nullptr, hit_trigger::touch_began);
    EXPECT_EQ(zone->is_in_zone(uobject::object_ref(a.get())), 0);
    // A leave of an object never inside still reaches the listeners.
    touch(*zone, a.get(), hit_trigger::touch_ended);
    EXPECT_EQ(journal(), (strings{"z enter a", "z leave a", "z leave a"}));
}

TEST_F(zones_proxies, static_props_never_enter_and_their_leaving_is_logged)
{
    auto zone = make_holder<zone_object>(300, "zone");
    gtl::intrusive_ptr<uobject_static> prop(new uobject_static);
    prop->name(str_shared("pillar"));
    zone_listener listener("z");
    zone->add_listener(&listener);
    registry_test::log_capture log;

    touch(*zone, prop.get(), hit_trigger::touch_began);
    // For a static prop the end of a contact gives a log line in place of the leave call, unlike
    // other objects, whose leave reaches the listeners even if they were not inside.
    touch(*zone, prop.get(), hit_trigger::touch_ended);
    EXPECT_TRUE(zone->touching.empty());
    EXPECT_TRUE(journal().empty());
    EXPECT_TRUE(log.has("#! static prop's [pillar] leaving restrictor [zone] (check collision group!)"));
}

TEST_F(zones_proxies, listeners_hear_objects_inside_and_may_unlink_while_called)
{
    auto zone = make_holder<zone_object>(300, "zone");
    auto a = make_target(301, "a"), b = make_target(302, "b"), c = make_target(303, "c");
    for (uobject* each : {a.get(), b.get(), c.get()})
        touch(*zone, each, hit_trigger::touch_began);
    zone_listener late("late"), idle("idle");
    ASSERT_TRUE(zone->add_listener(&late));
    // Adding a listener does not report the objects already inside; on_filter_register does, in
    // the order they entered. idle gets no such call and so hears nothing.
    zone->on_filter_register(&late);
    ASSERT_TRUE(zone->add_listener(&idle));
    // Adding the same listener again succeeds and makes a second entry, which is why the removal
    // below has to clear both.
    ASSERT_TRUE(zone->add_listener(&idle));
    EXPECT_EQ(journal(), (strings{"late enter a", "late enter b", "late enter c"}));
    // Removal takes every entry of a listener.
    zone->remove_listener(&late);
    zone->remove_listener(&idle);
    EXPECT_TRUE(zone->listeners.empty());

    journal().clear();
    zone_listener first("first"), second("second");
    zone->add_listener(&first);
    zone->add_listener(&second);
    // first takes itself out of the list while the zone is going through it. second must still get
    // this enter, and first must miss the leave that follows.
    first.on_enter_hook = [&] { zone->remove_listener(&first); };
    auto d = make_target(304, "d");
    touch(*zone, d.get(), hit_trigger::touch_began);
    touch(*zone, d.get(), hit_trigger::touch_ended);
    EXPECT_EQ(journal(), (strings{"first enter d", "second enter d", "second leave d"}));
}

TEST_F(zones_proxies, type_changes_move_objects_between_level_triggers_and_registration)
{
    auto zone = make_holder<zone_object>(300, "zone");
    auto a = make_target(301, "a");
    zone_listener three("t3", 3), five("t5", 5), none("t0", 0);
    // The false result does not mean that the trigger was turned down: t3 and t5 both hear the
    // zone later in this test.
    for (zone_listener* each : {&three, &five})
        EXPECT_FALSE(level.register_trigger(each));
    EXPECT_FALSE(level.register_trigger(&none));  // untyped: never registered

    zone->zone_type(3);
    EXPECT_EQ(level.typed_zones.size(), 1u);
    touch(*zone, a.get(), hit_trigger::touch_began);
    EXPECT_TRUE(level.process_zone_check(uobject::object_ref(a.get()), 3));
    EXPECT_EQ(level.check_obj_in_zone(uobject::object_ref(zone.get()), uobject::object_ref(a.get())), 1);
    // With a inside, a change from type 3 to 5 reads as a leave to the t3 trigger and an enter to
    // the t5 one, though a has not moved. The call fails for a target, which is not a zone.
    EXPECT_TRUE(level.change_zone_type(uobject::object_ref(zone.get()), 5));
    EXPECT_FALSE(level.change_zone_type(uobject::object_ref(a.get()), 5));
    EXPECT_EQ(level.typed_zones.size(), 1u);
    zone->zone_type(0);
    EXPECT_TRUE(level.typed_zones.empty());
    // a is still touching the zone, but type 0 has taken the zone out of the level's typed list,
    // so the check by type no longer finds it.
    EXPECT_FALSE(level.process_zone_check(uobject::object_ref(a.get()), 5));
    EXPECT_EQ(journal(), (strings{"t3 enter a", "t3 leave a", "t5 enter a", "t5 leave a"}));

    // Registering again replaces the earlier entry.
    zone->zone_type(4);
    EXPECT_TRUE(level.register_zone(zone.get()));
    EXPECT_EQ(level.typed_zones.size(), 1u);
    // Unloading takes the zone off the level's list, so the level keeps no entry for a zone that
    // is gone.
    zone->unload_dynamic();
    EXPECT_TRUE(level.typed_zones.empty());
}

TEST_F(zones_proxies, actions_are_withdrawn_from_leavers_and_lasting_ones_return_with_them)
{
    auto zone = make_holder<zone_object>(300, "zone");
    auto a = make_target(301, "a"), b = make_target(302, "b"), late = make_target(303, "late");
    touch(*zone, a.get(), hit_trigger::touch_began);
    touch(*zone, b.get(), hit_trigger::touch_began);
    sound_action looping(true), once(false);

    zone->vs_play_sound(&looping, {}, {});
    zone->vs_play_sound(&once, {}, {});
    // a had been given both sounds, so leaving withdraws both, hence two stops. Coming back
    // replays just the looping one.
    touch(*zone, a.get(), hit_trigger::touch_ended);
    // late enters after the sounds were started and is not given them: an entry replays what that
    // same object had before, not what the zone is playing.
    touch(*zone, late.get(), hit_trigger::touch_began);
    touch(*zone, a.get(), hit_trigger::touch_began);
    EXPECT_EQ(journal(), (strings{"play a", "play b", "play a", "play b", "stop a", "stop a", "play a"}));

    // A stop reaches everything inside now, the late comer included.
    journal().clear();
    zone->vs_stop_sound(&looping);
    // The order is that of the objects inside now: a's leaving left [b], then late and the
    // returning a were appended.
    EXPECT_EQ(journal(), (strings{"stop b", "stop late", "stop a"}));
    // Records of the one-shot sound may remain, since the stop concerned looping. The cast makes
    // both sides pointers to the base action for the comparison.
    for (const vs::proxy::record& each : zone->forwarder.undo_list)
        EXPECT_NE(each.act, static_cast<vs::action*>(&looping));
}

TEST_F(zones_proxies, an_obstacle_forgets_the_objects_inside_without_leaving)
{
    auto zone = make_holder<zone_object>(300, "zone");
    auto a = make_target(301, "a");
    zone_listener listener("z");
    touch(*zone, a.get(), hit_trigger::touch_began);
    // The listener is added after a has entered and is told of no enter, so the empty journal
    // below proves that clearing sends no leave either.
    zone->add_listener(&listener);
    zone->clear_touching_ents();
    EXPECT_EQ(zone->is_in_zone(uobject::object_ref(a.get())), 0);
    EXPECT_TRUE(journal().empty());
}

} // namespace
