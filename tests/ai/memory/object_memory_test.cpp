// The object memory watches burning explosives: a perceived object enters
// while the memory job's view says its fuse burns, and each update that
// finds it so hands it to the squad's explosive watch; its record goes with
// the first update after its fuse ended or its object went. An unlit one,
// one whose fuse has ended and one outside the view never enter. The
// perception takes the fuse from the game's fuse reader.

#include <gtest/gtest.h>

#include <vector>

#include "ai/memory/memory_brain.h"
#include "ai/memory/memory_managers.h"
#include "ai/memory/perception_view.h"
#include "ai/memory/perception_world.h"
#include "ai/memory/sense_lists.h"
#include "ai/squads/agent_memory.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "support/test_clock.h"

namespace object_memory_cases {

// These tests drive one NPC's memory by hand and read back what it keeps and what it reports. Most
// build an npc_memory, put a squad sighting in the pool with seen, run update over a view made on
// the spot, then compare remembers with the calls the explosive list collected. The last two leave
// the memory out and ask perception_world, which reads the fuse through the global g_ai_fuses.
// Time moves only when a test advances the fixture's clock, so fuse ends are set relative to
// memory_now.
struct registration {
    // Only an address to compare with: an entry does not keep its explosive alive.
    const uobject* explosive;
    u32 fuse_end;
    unsigned delay;
    float radius, weight;
};

class explosive_list final : public squad_explosives {
public:
    void register_explosive(uobject* explosive, u32 fuse_end, unsigned delay, float radius, float weight) override
    {
        // Repeated calls for the same explosive are all kept, so the size of got counts calls, not
        // explosives.
        got.push_back({explosive, fuse_end, delay, radius, weight});
    }
    std::vector<registration> got;
};

// A brain whose squad has the explosive list; it answers nothing else.
class squad_brain final : public memory_brain {
public:
    // The list is borrowed and may be null, which stands for a squad without a watch.
    explicit squad_brain(squad_explosives* list) : m_list(list) {}
    gtl::weak_ptr<uobject> current_enemy() const override { return {}; }
    bool graph_valid() const override { return false; }
    bool on_ai_map() const override { return false; }
    bool can_turn_body() const override { return true; }
    float max_heading() const override { return 0; }
    float max_pitch() const override { return 0; }
    bool free_state_allowed() const override { return true; }
    bool ground_valid(const ground::pos&) const override { return false; }
    bool not_on_map(const uobject&) const override { return false; }
    bool region_reachable(u16) override { return false; }
    bool melee() const override { return false; }
    void on_enemy_changed(const uobject*, const uobject*) override {}
    void on_threat_changed(const memory_space::object_data*, const memory_space::object_data*) override {}
    squad_explosives* explosive_watch() const override { return m_list; }

private:
    squad_explosives* m_list;
};

gtl::intrusive_ptr<uobject> make_object(float x)
{
    gtl::intrusive_ptr<uobject> o{new uobject};
    o->xform.c = {x, 0, 0, 1};
    return o;
}

// One NPC's memory in a squad of its own, with the explosive list.
struct npc_memory {
    // The memory gets the brain's address here, and the pool before construct runs.
    explicit npc_memory(uobject* self) : memory(&brain)
    {
        memory.pool(&pool);
        memory.construct(self);
        // The same bit that seen writes into squad_mask and owner_mask.
        memory.group_mask(1);
    }
    // The squad's sight of the object, valid two seconds.
    void seen(uobject* object)
    {
        memory_space::objects<memory_space::visible_object>& list = pool.visible_objects;
        // Held until the method returns, so the slot is taken and filled under one lock and update
        // runs only after its release.
        threading::scoped_lock hold(list.lock);
        memory_space::visible_object& r = memory_space::take_slot(list, memory_now());
        r.object = object;
        r.level_time = r.first_time = memory_now();
        // The tests advance the clock by at most 500 ms after a sighting, so it is still valid at
        // their last update and cannot be the reason a record goes.
        r.valid_time = memory_now() + 2000;
        r.squad_mask = r.owner_mask = 1;
        r.feel_pos = r.real_pos = {object->xform.c.x, 0, 0};
    }
    // One memory job over a view that holds the object with its fuse (none:
    // not in the view).
    void update(uobject* object, u32 fuse_end, bool in_view = true)
    {
        // Built anew for each job, so an object left out of this call is not carried over from the
        // last one. A null object gives an empty view, just as in_view = false does.
        perception_view view;
        view.time = memory_now();
        if (in_view && object) {
            // Takes slot 0 and raises the count to 1 in the same step.
            sighted_object& it = view.objects[view.count++];
            it.identity = object;
            it.object = object;
            it.fuse_end = fuse_end;
        }
        // The job needs somewhere to put its callbacks; they are dropped unrun when the method
        // returns.
        u_hvector<serializable_callback, 2> callbacks;
        memory.update(10, callbacks, view, sight_line());
    }
    // Searches by address alone and never reads through the pointer, so it can be asked about an
    // object that has already gone.
    bool remembers(const uobject* object) const
    {
        const base_object_memory_manager& watched = *memory.object();
        for (u32 i = 0; i < watched.size(); ++i)
            if (watched.at(i).key.get() == object)
                return true;
        return false;
    }

    // The order of these members matters: the brain takes the list's address and the memory takes
    // the brain's, so each must be declared after what it points to. Destruction runs the other
    // way, and the memory goes first.
    explosive_list list;
    squad_brain brain{&list};
    plain_squad_memory pool;
    base_memory_manager memory;
};

class object_memory : public ::testing::Test {
protected:
    // Times are unsigned. At a time of 0 the case with a fuse end of now - 1 would wrap to
    // 4294967295 and look like a fuse with weeks to burn.
    void SetUp() override { clock.advance(1000); }

    level_test::manual_clock clock;
    gtl::intrusive_ptr<uobject> self = make_object(0);
    // A plain object like self; only the fuse end given by a view or a reader makes it count as a
    // burning explosive.
    gtl::intrusive_ptr<uobject> grenade = make_object(6);
};

TEST_F(object_memory, only_an_explosive_whose_fuse_burns_in_the_view_enters_and_reaches_the_squad)
{
    // The clock stands still through the loop, so this is also the time of every view below. The
    // fuse must end strictly later: with now at 1000, an end of 4000 enters, while 1000 and 999 do
    // not.
    const u32 now = memory_now();
    const struct {
        const char* name;
        u32 fuse_end;
        bool in_view;
        bool enters;
    } cases[] = {
        {"lying unlit", sighted_object::no_fuse, true, false},
        {"lit, 3 s left", now + 3000, true, true},
        {"its fuse ending now", now, true, false},
        {"its fuse ended", now - 1, true, false},
        {"lit but out of the view", now + 3000, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new memory for each case, so no record or registration of an earlier case can answer
        // for this one.
        npc_memory npc(self.get());
        npc.seen(grenade.get());
        npc.update(grenade.get(), c.fuse_end, c.in_view);
        EXPECT_EQ(npc.remembers(grenade.get()), c.enters);
        // Needed beside the loop below, which would check nothing if a lit explosive were never
        // registered.
        EXPECT_EQ(npc.list.got.empty(), !c.enters);
        for (const registration& r : npc.list.got) {
            EXPECT_EQ(r.explosive, grenade.get());
            EXPECT_EQ(r.fuse_end, c.fuse_end) << "the fuse's end as the view read it";
            // The view carries only the object and its fuse end, so the delay, radius and weight
            // come from the memory itself.
            EXPECT_EQ(r.delay, 1000u);
            EXPECT_EQ(r.radius, 10.0f);
            EXPECT_EQ(r.weight, 10000.0f);
        }
    }
}

TEST_F(object_memory, a_burning_explosive_is_registered_at_every_update_until_its_fuse_ends_and_then_goes)
{
    npc_memory npc(self.get());
    const u32 fuse_end = memory_now() + 500;
    npc.seen(grenade.get());
    npc.update(grenade.get(), fuse_end);
    // The tests compare sizes rather than exact counts, so an update may register the explosive
    // more than once.
    const size_t first = npc.list.got.size();
    EXPECT_GT(first, 0u);
    clock.advance(100);
    npc.update(grenade.get(), fuse_end);
    EXPECT_TRUE(npc.remembers(grenade.get()));
    EXPECT_GT(npc.list.got.size(), first) << "every update that perceives it registers it again";

    const size_t before_the_end = npc.list.got.size();
    clock.advance(200);
    clock.advance(200);
    // 100 + 200 + 200 ms have passed, so the time now equals the fuse's end, which already counts
    // as ended. The object is still in the view and its sighting still valid, so only the fuse can
    // have removed the record.
    npc.update(grenade.get(), fuse_end);
    EXPECT_FALSE(npc.remembers(grenade.get())) << "its fuse ended: the removal pass took it";
    EXPECT_EQ(npc.list.got.size(), before_the_end);
    EXPECT_EQ(npc.memory.object()->size(), 0u);
}

TEST_F(object_memory, the_record_of_an_explosive_that_went_is_pruned)
{
    npc_memory npc(self.get());
    npc.seen(grenade.get());
    // The fuse has 5 s left and the clock does not move again, so the later removal can only come
    // from the object's going.
    npc.update(grenade.get(), memory_now() + 5000);
    ASSERT_EQ(npc.memory.object()->size(), 1u);
    // Taken before the release, since grenade gives null afterwards.
    const uobject* went = grenade.get();
    grenade = nullptr;
    npc.update(nullptr, sighted_object::no_fuse);
    // The size counts a record whatever its key now holds, while remembers could only match the
    // old address.
    EXPECT_EQ(npc.memory.object()->size(), 0u) << "no record of an object gone is kept";
    EXPECT_FALSE(npc.remembers(went));
}

TEST_F(object_memory, a_memory_without_a_squad_watch_still_remembers_the_burning_explosive)
{
    npc_memory npc(self.get());
    squad_brain alone(nullptr);
    // The npc's own brain still has its list, so the list staying empty shows that the memory asks
    // the brain it was given last.
    npc.memory.brain(&alone);
    npc.seen(grenade.get());
    npc.update(grenade.get(), memory_now() + 3000);
    EXPECT_TRUE(npc.remembers(grenade.get()));
    EXPECT_TRUE(npc.list.got.empty());
}

class lit_fuses final : public iai_fuses {
public:
    // Knows one lit object by its address. With lit left null nothing matches, as no object has a
    // null address.
    u32 fuse_end(const uobject& object) const override { return &object == lit ? end : sighted_object::no_fuse; }
    bool flying(const uobject&) const override { return false; }
    const uobject* lit = nullptr;
    u32 end = 0;
};

TEST_F(object_memory, the_perception_takes_the_fuse_from_the_games_reader)
{
    lit_fuses fuses;
    fuses.lit = grenade.get();
    fuses.end = memory_now() + 700;
    EXPECT_EQ(perception_world::sight_of(*grenade).fuse_end, sighted_object::no_fuse) << "no reader installed";
    g_ai_fuses = &fuses;
    EXPECT_EQ(perception_world::sight_of(*grenade).fuse_end, fuses.end);
    EXPECT_EQ(perception_world::sight_of(*self).fuse_end, sighted_object::no_fuse) << "no explosive";
    // The reader is a local of this test, so the global must not keep its address past the end.
    g_ai_fuses = nullptr;
}

// A job that only waits for the safe point.
class idle_job final : public safe_point_job {
public:
    void at_safe_point() override {}
    void start_job() override {}
};

TEST_F(object_memory, a_burning_explosive_joins_the_perceivable_objects_whatever_its_flags)
{
    entities_core registry;
    // The world is to see only the two objects registered here, so the global registry is swapped
    // for a local one and put back at the end.
    entities_core* before = g_entities;
    g_entities = &registry;
    ASSERT_TRUE(registry.e_register(uobject::object_ref(grenade.get()), 800));
    ASSERT_TRUE(registry.e_register(uobject::object_ref(self.get()), 801));
    lit_fuses fuses;
    fuses.lit = grenade.get();
    fuses.end = memory_now() + 700;
    // Defers an idle job and flushes, so that the table is looked up only after a pass through the
    // safe point. Each call does this again, which lets the checks below see a change of
    // g_ai_fuses.
    const auto table_holds = [](const uobject* object) {
        idle_job job;
        perception_world& world = perception_world::instance();
        EXPECT_TRUE(world.defer(&job));
        world.flush();
        for (u32 i = 0; i < world.size(); ++i)
            if (world.at(i).identity == object)
                return true;
        return false;
    };
    EXPECT_FALSE(table_holds(grenade.get())) << "no fuse reader";
    g_ai_fuses = &fuses;
    EXPECT_TRUE(table_holds(grenade.get())) << "its fuse lit";
    // The reader is installed here too, so it is the burning fuse that lets an object in, not the
    // mere presence of a reader.
    EXPECT_FALSE(table_holds(self.get())) << "a plain object";
    g_ai_fuses = nullptr;
    (void)registry.e_unregister(uobject::object_ref(grenade.get()), 1);
    (void)registry.e_unregister(uobject::object_ref(self.get()), 1);
    g_entities = before;
}

} // namespace object_memory_cases
