// Zones, proxies and breakables from a level's entity list: a stand-in
// physics world reports trigger contacts through ph_on_trigger, the
// registry's physics pass hands them to the zone, and the zone's triggers,
// the level and the zone's actions follow objects in and out; breakables
// take queued hits and break or go through the game's destroy queue; a
// proxy forwards a sound to its members and drops dead ones when saved.

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "core/archive/archive_fixtures.h"
#include "level/entity_list_writer.h"
#include "objects/base/object_doubles.h"
#include "physics/world/hit_trigger.h"
#include "physics_doubles.h"
#include "script_holder_doubles.h"
#include "objects/kinds/uobject_proxy.h"
#include "objects/kinds/uobject_static_breakable.h"
#include "objects/kinds/uobject_zone.h"
#include "support/level_doubles.h"

namespace {

using holder_test::journal;
using holder_test::sound_action;
using holder_test::zone_listener;
using strings = std::vector<std::string>;

// Ties two places together: the factory registers the target double under this id and
// target_entity writes it into the list. If they differed, the loader could not build the targets.
constexpr u32 target_class = 0x7E5718B1u;

// Runs from every SetUp, but the initializer of the static local runs once per process, so each
// kind is registered a single time however many tests run. Later calls just check the remembered
// result.
void install_zone_kinds()
{
    static const bool installed = [] {
        obj_factory().register_constructor(
            new support::shared_record_manager<uobject_t<uobject_zone, 1, 25>>(class_id_of("O_BASEZONE")));
        obj_factory().register_constructor(
            new support::shared_record_manager<uobject_t<uobject_proxy, 1, 25>>(class_id_of("PROXY")));
        obj_factory().register_constructor(
            new support::shared_record_manager<uobject_t<uobject_static_breakable, 1, 25>>(
                class_id_of("STATICPROP_BREAKABLE")));
        obj_factory().register_constructor(new support::shared_record_manager<holder_test::target>(target_class));
        return obj_factory().find(class_id_of("O_BASEZONE")) && obj_factory().find(target_class);
    }();
    ASSERT_TRUE(installed);
}

// Stands in for the physics world: each step finds which objects' spheres
// touch each zone's form and reports what changed since the step before
// through the zone's ph_on_trigger, as the physics world's trigger callback
// does (off the game thread; the zone hears it in the registry's pass).
class trigger_world {
public:
    void step(uobject_zone& zone, const std::vector<uobject*>& objects)
    {
        for (uobject* object : objects) {
            // The sphere is built from the object's current center and radius, so a move takes
            // effect at the next step and not before.
            const _vector c = object->center();
            const bool now = zone.contacts(_sphere{{c.x, c.y, c.z}, object->radius()});
            // The key is the pair of zone and object, so one world can follow several zones
            // without mixing up their contacts.
            const bool before = m_touching.count({&zone, object}) != 0;
            // Reporting changes alone keeps begins and ends paired. Repeating a begin on each step
            // would raise the zone's count for the object, and a single end would then not bring
            // it back to 0.
            if (now == before)
                continue;
            if (now)
                m_touching.insert({&zone, object});
            else
                m_touching.erase({&zone, object});
            zone.ph_on_trigger(hit_trigger{uobject::object_ref(object),
                                           now ? hit_trigger::touch_began : hit_trigger::touch_ended});
        }
    }

private:
    // Holds plain addresses and owns nothing, so the entries mean something just as long as the
    // zones and objects stay loaded.
    std::set<std::pair<uobject*, uobject*>> m_touching;
};

// Sets only x, the first number of the pose's translation row, so a test places its targets along
// one axis. With a ball of radius 2 at the origin, x = 0 is inside and x = 10 is well outside.
vfx::entity_fields target_entity(u16 id, const char* name, float x)
{
    vfx::entity_fields fields;
    fields.spawn = {.class_id = target_class, .id = id};
    fields.object.name = name;
    fields.object.pose[3][0] = x;
    return fields;
}

class zones_session : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_zone_kinds();
        journal().clear();
        // The render server in place before is put back in TearDown, so the fixture's own one is
        // not left behind in the global after it is destroyed.
        previous_render = g_render;
        g_render = &render;
        g_level = &level;
    }
    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so g_level is already null when the
        // session goes.
        g_level = nullptr;
        g_render = previous_render;
    }
    void load(const vfx::bytes& list)
    {
        archive_test::reading in(list);
        // A failed assertion here leaves load but not the test that called it, so the tests check
        // the pointers they look up before using them.
        ASSERT_TRUE(session.load_list(*in));
    }
    // The cast is unchecked, so the caller must name the type the list gave that id. The result is
    // null for an id that is not found, and it holds no reference to the object.
    template <class T = uobject>
    T* find(u16 id)
    {
        return static_cast<T*>(session.registry->e_find_simple(id).get());
    }
    // Writes the position directly and reports nothing. The zone learns of it after the next
    // trigger_world step and the next frame.
    static void move(uobject* object, float x) { object->xform.c.x = x; }
    void frame() { session.registry->perform_deff_actions_physics(1); }

    physics_test::installed physics;
    object_test::model_server render;
    urender::server* previous_render = nullptr;
    support::level_double level;
    support::level_session session;
};

TEST_F(zones_session, objects_entering_and_leaving_a_listed_zone_reach_triggers_level_and_actions)
{
    vfx::restrictor_shape ball;
    ball.radius = 2;
    load(vfx::entity_list({vfx::zone_entity(400, "zone", {0, 0, 0}, {.shapes = {ball}}, 3),
                           vfx::zone_entity(401, "plain", {0, 0, 0}, {.shapes = {ball}}, 0),
                           target_entity(410, "a", 10), target_entity(411, "b", 0)}));
    auto* zone = find<uobject_zone>(400);
    ASSERT_NE(zone, nullptr);
    // find does not check the type, so this call is what shows that the loader really built a
    // zone.
    ASSERT_NE(zone->dcast_uobject_zone(), nullptr);
    EXPECT_EQ(zone->zone_type(), 3);
    EXPECT_EQ(level.typed_zones.size(), 1u);  // the untyped zone stays out
    uobject *a = find(410), *b = find(411);
    // The two listeners come by different routes: script is added to this zone itself, while typed
    // is registered at the level and hears the zone through their shared type 3.
    zone_listener script("z"), typed("level3", 3);
    ASSERT_TRUE(zone->add_listener(&script));
    level.register_trigger(&typed);
    trigger_world physics_world;
    sound_action looping(true);

    physics_world.step(*zone, {a, b});
    EXPECT_TRUE(journal().empty());  // nothing until the physics pass
    frame();
    // b is inside and a is not, so b alone is given the sound. When a enters later, it is reported
    // to both listeners but gets no play.
    zone->vs_play_sound(&looping, {}, {});
    move(a, 0);
    physics_world.step(*zone, {a, b});
    frame();
    // When b leaves, the sound is stopped before the listeners hear of it. On its return the sound
    // is likewise started again before the enter is reported.
    move(b, 10);
    physics_world.step(*zone, {a, b});
    frame();
    move(b, 0);
    physics_world.step(*zone, {a, b});
    frame();
    EXPECT_EQ(journal(), (strings{"z enter b", "level3 enter b", "play b", "z enter a", "level3 enter a", "stop b",
                                  "z leave b", "level3 leave b", "play b", "z enter b", "level3 enter b"}));
    EXPECT_EQ(level.check_obj_in_zone(uobject::object_ref(zone), uobject::object_ref(a)), 1);
    // typed is a local and the level belongs to the fixture, which outlives it, so the level must
    // drop its pointer here.
    level.unregister_trigger(&typed);
}

TEST_F(zones_session, breakables_take_queued_hits_and_break_or_are_destroyed)
{
    // The two props differ in one thing that decides their end: jar has a model for its broken
    // state and vase has none.
    load(vfx::entity_list(
        {vfx::static_prop_entity(420, "vase", "vase", {0, 0, 0}, {.breakable = true, .health = 5}),
         vfx::static_prop_entity(421, "jar", "jar", {1, 0, 0},
                                 {.breakable = true, .health = 5, .die_model = "jar_broken"})}));
    auto* vase = find<uobject_static_breakable>(420);
    auto* jar = find<uobject_static_breakable>(421);
    ASSERT_NE(vase, nullptr);
    ASSERT_NE(jar, nullptr);
    for (uobject* each : {static_cast<uobject*>(vase), static_cast<uobject*>(jar)}) {
        hit_info weak, strong;
        // With a health of 5, the weak hit of 3 lies below it and the strong one of 30 far above.
        weak.power = 3;
        strong.power = 30;
        each->ph_hit(weak);
        each->ph_hit(strong);
    }
    EXPECT_FLOAT_EQ(vase->health, 5);  // queued only
    frame();
    EXPECT_FALSE(vase->is_alive());
    EXPECT_FALSE(jar->is_alive());
    EXPECT_EQ(jar->model->name(), str_shared("jar_broken"));
    // Both are dead, but jar stays in place with its model changed, while vase, with nothing to
    // change into, goes to the game's destroy queue.
    ASSERT_EQ(session.game.destroy_list.size(), 1u);
    EXPECT_EQ(session.game.destroy_list[0].get(), vase);

    session.game.vs_destroy_process();
    EXPECT_TRUE(session.game.destroy_list.empty());
    // Processing the queue marks the object and does not free it at once, which is why vase can
    // still be read here.
    EXPECT_TRUE(vase->object_flags & object_flag::destroy_requested);
    EXPECT_FALSE(jar->object_flags & object_flag::destroy_requested);
}

TEST_F(zones_session, a_listed_proxy_forwards_to_its_members_and_saves_the_living_ones)
{
    load(vfx::entity_list({vfx::proxy_entity(430, "group", {0, 0, 0}, {431, 0x9999, 432, 433}),
                           target_entity(431, "a", 0), target_entity(432, "b", 0), target_entity(433, "c", 0)}));
    auto* proxy = find<uobject_proxy>(430);
    ASSERT_NE(proxy, nullptr);
    // No entity in the list has the id 0x9999, yet its link is kept on loading. Forwarding passes
    // over it without a call.
    ASSERT_EQ(proxy->members.size(), 4u);
    sound_action sound;
    proxy->vs_play_sound(&sound, {}, {});
    EXPECT_EQ(journal(), (strings{"play a", "play b", "play c"}));

    session.registry->e_destroy(uobject::object_ref(find(432)), 0);
    // The object must be gone and not just marked, as the null result of the lookup confirms,
    // before the save is tried.
    session.registry->e_garbage_collect();
    ASSERT_EQ(find(432), nullptr);
    gtl::intrusive_ptr<vfs::istorage> storage;
    u_archive_ptr in = object_test::round_trip(storage, [&](u_archive& out) { proxy->save_dynamic(out); });
    gtl::intrusive_ptr<uobject_t<uobject_proxy, 1, 25>> copy(new uobject_t<uobject_proxy, 1, 25>);
    copy->load_dynamic(*in, vfx::entity_list_version);
    // Two of the four links are dropped: 432, whose object was destroyed, and 0x9999, which had
    // none. The others keep their order.
    ASSERT_EQ(copy->members.size(), 2u);
    EXPECT_EQ(copy->members[0].id(), 431);
    EXPECT_EQ(copy->members[1].id(), 433);
    // The copy was loaded by hand, outside the session, so the test unloads it itself.
    copy->unload_dynamic();
}

} // namespace
