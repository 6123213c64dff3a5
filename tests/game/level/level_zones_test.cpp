// The level's zone registries (typed zones and level-wide zone triggers),
// the use-flag pass over the entity registry and the friendly-NPC test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/base/base_npc.h"
#include "objects/entities/registry_fixture.h"
#include "objects/kinds/uobject_zone.h"
#include "objects/vs/itrigger_zone.h"
#include "support/level_doubles.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using zone_object = uobject_t<uobject_zone, 1, 25>;
using strings = std::vector<std::string>;

// Checks how the level keeps its zones and triggers, refreshes use flags over the entity registry
// and recognises friendly NPCs. Small test objects write down the calls they receive, and the
// tests compare those journals with the order and number of calls expected. The zone and friend
// tests call the level directly, while the use pass is run both directly and as a job queued by a
// frame. That pass keeps its cursor and threshold in the level between calls, so the tests of it
// depend on the order of their passes.
class typed_trigger final : public vs::itrigger_zone {
public:
    // The journal is shared by reference between triggers, so it shows the order of calls across
    // them and must outlive them.
    typed_trigger(const char* name, u8 type, strings& heard) : m_name(name), m_type(type), m_heard(heard) {}
    u8 zone_type() const override { return m_type; }
    void on_enter(const gtl::weak_ptr<uobject>&) override { m_heard.push_back(m_name + " enter"); }
    void on_leave(const gtl::weak_ptr<uobject>&) override { m_heard.push_back(m_name + " leave"); }

private:
    std::string m_name;
    u8 m_type;
    strings& m_heard;
};

// Counts its use-flag refreshes and the thresholds it was given.
class use_counter_kind : public uobject {
public:
    void try_update_use_flags(u32 threshold) override { thresholds.push_back(threshold); }
    bool is_alive() const override { return alive; }
    std::vector<u32> thresholds;
    bool alive = true;
};
using use_counter = uobject_t<use_counter_kind, 0, 25>;

// Friend to exactly one object, the one in pal; while that is null, only a null argument would
// match.
class friendly_npc_kind : public base_npc {
public:
    bool is_alive() const override { return alive; }
    bool is_friend(const uobject* other) const override { return other == pal; }
    const uobject* pal = nullptr;
    bool alive = true;
};
using friendly_npc = uobject_t<friendly_npc_kind, 0, 25>;

class level_zones : public registry_test::registry_fixture {
protected:
    void SetUp() override
    {
        registry_fixture::SetUp();
        g_level = &level;
    }
    void TearDown() override
    {
        // The level leaves the global before the registry it works on is torn down.
        g_level = nullptr;
        registry_fixture::TearDown();
    }

    support::level_double level;
};

TEST_F(level_zones, triggers_register_once_at_the_end_and_hear_their_type_only)
{
    strings heard;
    typed_trigger a("a", 3, heard), b("b", 3, heard), other("other", 4, heard), untyped("untyped", 0, heard);
    EXPECT_FALSE(level.register_trigger(nullptr));
    EXPECT_FALSE(level.register_trigger(&untyped));
    // False here doesn't mean failure: the result tells whether the trigger was already
    // registered, so a first registration and a refused one both return false.
    EXPECT_FALSE(level.register_trigger(&a));
    EXPECT_FALSE(level.register_trigger(&b));
    EXPECT_FALSE(level.register_trigger(&other));
    // The order goes from a, b, other to b, other, a, which is why b hears the enter of type 3
    // before a does.
    EXPECT_TRUE(level.register_trigger(&a));  // again: moves to the end
    EXPECT_EQ(level.zone_triggers.size(), 3u);

    const uobject::object_ref nobody;
    level.process_triggers_enter(nobody, 3);
    level.process_triggers_leave(nobody, 4);
    // Type 0 means untyped and reaches no trigger, not even the one that reports type 0, since its
    // registration was refused.
    level.process_triggers_enter(nobody, 0);
    EXPECT_EQ(heard, (strings{"b enter", "a enter", "other leave"}));

    EXPECT_TRUE(level.unregister_trigger(&a));
    EXPECT_FALSE(level.unregister_trigger(&a));
    EXPECT_EQ(level.zone_triggers.size(), 2u);
}

TEST_F(level_zones, typed_zones_answer_the_checks_of_their_type)
{
    gtl::intrusive_ptr<zone_object> zone(new zone_object);
    auto inside = spawn(300), outside = spawn(301);
    EXPECT_FALSE(level.register_zone(nullptr));
    EXPECT_FALSE(level.register_zone(zone.get()));  // untyped
    zone->zone_type(2);                             // registers itself
    ASSERT_EQ(level.typed_zones.size(), 1u);
    // For zones too, true means already present, and the registry keeps a single entry.
    EXPECT_TRUE(level.register_zone(zone.get()));
    EXPECT_EQ(level.typed_zones.size(), 1u);
    // Being inside is a record the zone makes when the trigger reports an entry; no position is
    // compared in this test.
    EXPECT_EQ(zone->on_trigger_in(uobject::object_ref(inside.get())), 1);

    const uobject::object_ref zone_ref(zone.get()), in(inside.get()), out(outside.get());
    EXPECT_TRUE(level.process_zone_check(in, 2));
    EXPECT_FALSE(level.process_zone_check(in, 5));
    EXPECT_FALSE(level.process_zone_check(out, 2));
    EXPECT_TRUE(level.check_obj_in_zone(zone_ref, in));
    EXPECT_FALSE(level.check_obj_in_zone(zone_ref, out));
    EXPECT_FALSE(level.check_obj_in_zone(in, in));  // no zone
    // Death ends membership for check_obj_in_zone, yet process_zone_check still answers true for
    // the same dead object further down.
    inside->alive = false;
    EXPECT_FALSE(level.check_obj_in_zone(zone_ref, in));
    EXPECT_FALSE(level.change_zone_type(in, 5));

    // The retyped zone keeps its record of who is inside, so the object answers to type 5 without
    // entering again.
    EXPECT_TRUE(level.change_zone_type(zone_ref, 5));
    EXPECT_TRUE(level.process_zone_check(in, 5));
    EXPECT_TRUE(level.change_zone_type(zone_ref, 0));  // untyped: leaves the registry
    EXPECT_TRUE(level.typed_zones.empty());
}

class use_pass : public level_zones {
protected:
    // `count` single counters under ids 300 on.
    void make(u32 count)
    {
        for (u32 i = 0; i < count; ++i) {
            objects.emplace_back(new use_counter);
            EXPECT_TRUE(registry->e_register(objects.back().get(), u16(300 + i)));
        }
    }
    // "first-last" runs of the entries the pass refreshed.
    strings pass()
    {
        // Clearing first makes a non-empty list mean "visited by this pass". The children are not
        // cleared, so their counts add up over passes.
        for (auto& object : objects)
            object->thresholds.clear();
        level.mt_update_use();
        strings runs;
        int first = -1;
        // Goes one past the last entry so that a run reaching the end is closed as well. Runs are
        // listed by index, not in the order visited.
        for (int i = 0; i <= int(objects.size()); ++i) {
            const bool seen = i < int(objects.size()) && !objects[i]->thresholds.empty();
            if (seen && first < 0)
                first = i;
            if (!seen && first >= 0) {
                runs.push_back(std::to_string(first) + "-" + std::to_string(i - 1));
                first = -1;
            }
        }
        return runs;
    }

    std::vector<gtl::intrusive_ptr<use_counter>> objects;
    std::vector<gtl::intrusive_ptr<use_counter>> children;
};

TEST_F(use_pass, visits_about_a_hundred_entries_per_pass_and_wraps)
{
    make(250);
    EXPECT_EQ(pass(), (strings{"0-99"}));
    EXPECT_EQ(pass(), (strings{"100-199"}));
    // The third pass starts at 200, visits the last 50 entries and spends the other 50 from the
    // front, so the wrapped part is listed first.
    EXPECT_EQ(pass(), (strings{"0-49", "200-249"}));
}

TEST_F(use_pass, children_count_and_dead_objects_do_not)
{
    make(120);
    // Object 0 carries ten children; objects 10 to 19 are dead.
    for (int i = 0; i < 10; ++i) {
        gtl::intrusive_ptr<use_counter> child(new use_counter);
        child->parent = uobject::object_ref(objects[0].get());
        EXPECT_TRUE(objects[0]->children.push_back(uobject::object_ref(child.get())));
        children.push_back(child);
    }
    for (int i = 10; i < 20; ++i)
        objects[i]->alive = false;
    // The budget of 100 adds up as 11 for object 0 with its ten children, 9 for objects 1 to 9,
    // nothing for the ten dead ones and 80 for objects 20 to 99.
    EXPECT_EQ(pass(), (strings{"0-9", "20-99"}));
    for (auto& child : children)
        EXPECT_EQ(child->thresholds.size(), 1u);
}

TEST_F(use_pass, a_single_entry_is_visited_once_and_an_empty_registry_not_at_all)
{
    level.mt_update_use();
    // With nothing to visit the cursor stays where it was.
    EXPECT_EQ(level.use_refresh_cursor, 0u);
    make(1);
    EXPECT_EQ(pass(), (strings{"0-0"}));
    // The budget has room for 99 more, but the pass stops once it has gone round rather than
    // visiting the entry again.
    EXPECT_EQ(objects[0]->thresholds.size(), 1u);
}

TEST_F(use_pass, a_threshold_left_20_seconds_behind_becomes_the_engine_time)
{
    make(1);
    const u32 now = engine.timing().engine_time();
    level.use_refresh_threshold = 5;
    pass();
    EXPECT_EQ(objects[0]->thresholds, std::vector<u32>{5});  // the pass itself uses the old one
    EXPECT_EQ(level.use_refresh_threshold.load(), now);
    // A threshold only 100 ms behind is within the limit, so the pass leaves it alone.
    level.use_refresh_threshold = now - 100;
    pass();
    EXPECT_EQ(level.use_refresh_threshold.load(), now - 100);
}

// Journals the use pass's visits and the death pass's deaths in one list.
class dying_kind : public uobject {
public:
    // Use visits and deaths go into one list, so their relative order can be checked.
    void try_update_use_flags(u32) override { events.push_back("use"); }
    bool die(const hit_info&) override
    {
        events.push_back("die");
        alive = false;
        return true;
    }
    bool is_alive() const override { return alive; }
    strings events;
    bool alive = true;
};
using dying = uobject_t<dying_kind, 0, 25>;

// The death job changes what the pass reads (is_alive) under the
// registry's claim alone; the frame's pass holds a share of it from being
// queued, so a death queued after it waits for it.
TEST_F(level_zones, the_frames_use_pass_holds_a_share_that_deaths_wait_for)
{
    gtl::intrusive_ptr<dying> object(new dying);
    ASSERT_TRUE(registry->e_register(object.get(), 300));
    // Puts the level just past its start frame, so that on_frame queues the use pass.
    level.frames = igame_level::start_frame + 1;
    level.frames_since_load = level.frames;
    level.on_frame();
    EXPECT_EQ(registry->ser_jobs.load(), 1) << "the queued pass holds a share";

    ASSERT_TRUE(registry->register_death(uobject::object_ref(object.get()), hit_info{}));
    // The pool isn't drained before this call, so the call itself has to see the queued pass
    // finished before it lets the object die. In the other order the journal would lack its "use",
    // as a dead object is skipped.
    registry->perform_deff_actions_ser();
    EXPECT_EQ(object->events, (strings{"use", "die"}));
    EXPECT_EQ(registry->ser_jobs.load(), 0) << "the pass gave its share back, the death pass its claim";

    level.on_frame();
    // The second frame's pass has no death pass waiting for it, so it is drained here before the
    // journal and the job count are read.
    registry_test::drain_pool();
    EXPECT_EQ(object->events.size(), 2u) << "a dead object is not visited";
    EXPECT_EQ(registry->ser_jobs.load(), 0);
}

TEST_F(level_zones, friendly_npcs_are_found_up_the_holder_chain)
{
    auto player = spawn(300);
    gtl::intrusive_ptr<friendly_npc> npc(new friendly_npc);
    npc->pal = player.get();
    auto weapon = spawn(301);
    // The weapon is no NPC itself; the test has to climb from it to its parent to find the friend.
    weapon->parent = uobject::object_ref(npc.get());
    const uobject::object_ref held(weapon.get());

    EXPECT_TRUE(friend_npc_test(held, player.get(), 0));
    EXPECT_FALSE(friend_npc_test(held, weapon.get(), 0));
    EXPECT_FALSE(friend_npc_test(uobject::object_ref(), player.get(), 0));
    engine.network_mode = 1;
    EXPECT_FALSE(friend_npc_test(held, player.get(), 0));
    // In network mode the last argument decides: 0 refuses the same pair that 1 accepts. Outside
    // network mode 0 was enough.
    EXPECT_TRUE(friend_npc_test(held, player.get(), 1));
    // The engine is shared between tests, and the dead NPC check below needs the mode back at 0,
    // or it would be false for the wrong reason.
    engine.network_mode = 0;
    npc->alive = false;
    EXPECT_FALSE(friend_npc_test(held, player.get(), 0));
}

} // namespace
