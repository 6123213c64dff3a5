// Script destruction: zones and proxies stand for the objects they hold,
// requests queued while the queue is carried out run in the same call, dead
// requests are skipped, and a holder inside its own expansion is refused.

#include <gtest/gtest.h>

#include <algorithm>

#include "objects/kinds/script_holder_doubles.h"
#include "objects/kinds/uobject_proxy.h"
#include "objects/kinds/uobject_zone.h"
#include "physics/world/hit_trigger.h"
#include "support/level_doubles.h"

namespace {

using holder_test::journal;
using strings = std::vector<std::string>;
using proxy_object = uobject_t<uobject_proxy, 1, 25>;
using zone_object = uobject_t<uobject_zone, 1, 25>;

// Its destruction asks for another one through the game's queue.
class chaining_kind : public holder_test::target_kind {
public:
    void vs_destroy(const vs::action_destroy* action, const serializable_vs_callback& callback) override
    {
        // The object's own "destroy" entry is logged first and next is queued after it, under
        // destroy_lock, which guards the list until this function ends.
        target_kind::vs_destroy(action, callback);
        threading::scoped_lock<threading::spin_lock> hold(g_game->destroy_lock);
        EXPECT_TRUE(g_game->destroy_list.push_back(next));
    }
    object_ref next;
};
using chaining = uobject_t<chaining_kind, 0, 25>;

class script_destruction : public registry_test::registry_fixture {
protected:
    void SetUp() override
    {
        registry_fixture::SetUp();
        journal().clear();
        // A chaining object reaches the queue through g_game, so the global has to point at this
        // fixture's game before one is destroyed.
        g_game = &game;
    }
    void TearDown() override
    {
        g_game = nullptr;
        registry_fixture::TearDown();
    }
    template <class T = holder_test::target>
    gtl::intrusive_ptr<T> make(u16 id, const char* name)
    {
        return holder_test::registered<T>(*registry, id, name);
    }
    // Feeds the zone a touch_began trigger, the event by which it comes to hold an object.
    static void put_inside(uobject_zone& zone, uobject* other)
    {
        zone.on_trigger(hit_trigger{uobject::object_ref(other), hit_trigger::touch_began});
    }
    void queue(uobject* object)
    {
        EXPECT_TRUE(game.destroy_list.push_back(uobject::object_ref(object)));
    }

    support::game_double game;
};

TEST_F(script_destruction, zones_and_proxies_destroy_what_they_hold_not_themselves)
{
    auto outer = make<zone_object>(300, "outer");
    auto inner = make<zone_object>(301, "inner");
    auto proxy = make<proxy_object>(302, "proxy");
    auto a = make(303, "a"), b = make(304, "b"), c = make(305, "c");
    put_inside(*outer, inner.get());
    put_inside(*outer, a.get());
    put_inside(*inner, b.get());
    proxy->add_entity(uobject::object_ref(c.get()));
    proxy->add_entity(uobject::object_ref(outer.get()));

    // Expansion goes depth first in the order of adding: the proxy gives c, then outer; outer
    // gives inner, whose b comes out, and then a. Hence c, b, a, with no entry for proxy, outer or
    // inner.
    game.vs_destroy_entity(uobject::object_ref(proxy.get()));
    game.vs_destroy_entity(uobject::object_ref());
    EXPECT_EQ(journal(), (strings{"destroy c", "destroy b", "destroy a"}));
}

TEST_F(script_destruction, requests_queued_meanwhile_run_in_the_same_call_and_dead_ones_are_skipped)
{
    auto first = make<chaining>(300, "first");
    auto second = make(301, "second");
    auto gone = make(302, "gone");
    first->next = uobject::object_ref(second.get());
    queue(gone.get());
    queue(first.get());
    // The request for gone stays in the list while the object is unregistered and the pointer held
    // here is dropped, so the queue meets a reference to a dead object. It is first in line, which
    // shows that a dead entry does not stop those behind it.
    registry->e_unregister(uobject::object_ref(gone.get()), 0);
    gone.reset();

    game.vs_destroy_process();
    EXPECT_EQ(journal(), (strings{"destroy first", "destroy second"}));
    EXPECT_TRUE(game.destroy_list.empty());
}

TEST_F(script_destruction, a_holder_inside_its_own_expansion_is_refused_once)
{
    auto proxy = make<proxy_object>(300, "proxy");
    auto zone = make<zone_object>(301, "zone");
    auto a = make(302, "a");
    proxy->add_entity(uobject::object_ref(zone.get()));
    proxy->add_entity(uobject::object_ref(a.get()));
    // Closes the circle: the proxy holds the zone and the zone holds the proxy. Expanding proxy
    // enters zone, meets proxy again and is refused there, then goes on to a, which is destroyed
    // once.
    put_inside(*zone, proxy.get());
    registry_test::log_capture log;

    game.vs_destroy_entity(uobject::object_ref(proxy.get()));
    EXPECT_EQ(journal(), (strings{"destroy a"}));
    // rfind with position 0 matches only at the start of a line, so this counts the lines that
    // begin with "!G ".
    EXPECT_EQ(std::count_if(log.lines().begin(), log.lines().end(),
                            [](const std::string& line) { return line.rfind("!G ", 0) == 0; }),
              1);
}

} // namespace
