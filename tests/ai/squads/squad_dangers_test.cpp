// A squad's dangers: explosives registered once with the safe time they
// extend and the object location they make, danger locations merged by
// place, their penalties (fade, the move-toward bonus, member masks),
// dropped when no longer useful, the cover check against other members'
// covers, the members' reactions to corpses (once per member index, masks
// closing a leaving member's gap, the list's lock against dying NPCs) and
// to explosives, and the corpse and explosive saves (counts past the data,
// unknown ids, the warnings raised again after a load).

#include <gtest/gtest.h>

#include <thread>

#include "ai/ai_brain_unit.h"
#include "ai/brain/base_group_brain_unit.h"
#include "ai/cover/ucover.h"
#include "ai/squads/brain_unit_group.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace squad_dangers_cases {

// A body that can die.
class body : public uobject {
public:
    // Sets only the position, always at height 0, so the distances in these tests are measured in
    // the x-z plane.
    body(float x, float z) { xform.c = {x, 0, z, 1}; }
    bool is_alive() const override { return alive; }
    bool alive = true;
};

// A member's brain as the cover check asks it.
class cover_unit final : public squad_unit {
public:
    const ground::holder* squad_ground_holder() const override { return nullptr; }
    void squad_obstacle_add(u8) override {}
    void squad_obstacle_remove(u8) override {}
    void squad_cover_group_add(u8) override {}
    void squad_cover_group_remove(u8) override {}
    // Counts how often the squad tells this member of a location. Tests read it to check both who
    // was told and that nobody was told twice.
    void squad_danger_location_add(danger_location&) override { ++dangers; }
    uai::brain_unit* squad_brain() override { return &brain; }

    // The two replies the cover check depends on, set by the tests. The defaults, blocks true and
    // changes false, are the combination that gets a nearby cover refused.
    class answers : public ai_brain_unit {
    public:
        bool can_block_cover(const ucover::cover&) override { return blocks; }
        bool can_change_cover_to(const ucover::cover&) override { return changes; }
        bool blocks = true, changes = false;
    } brain;
    u32 dangers = 0;
};

// The reader is given the buffer's own address and size. The parameter is a non-const reference,
// so a caller needs a named, modifiable buffer: a temporary or a const vfx::bytes does not bind.
u_archive_ptr archive_of(vfx::bytes& data)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

class squad_dangers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Engine time well past 0, so that saved times are ages.
        for (u32 i = 0; i < 25; ++i)
            clock.advance(200);
    }
    u32 now() const { return engine.timing().engine_time(); }
    // Until a member leaves, bodies[i], units[i] and the squad's member i belong together, because
    // all three grow in the same call. The squad gets raw pointers while the two vectors own the
    // objects. The returned reference stays valid when bodies grows, since each body is its own
    // heap object.
    body& member(float x, float z)
    {
        bodies.emplace_back(new body(x, z));
        units.emplace_back(new cover_unit);
        squad_unit* unit = units.back().get();
        EXPECT_TRUE(squad->members().add(bodies.back().get(), unit));
        return *bodies.back();
    }
    // The member at `index` sees obj (its bit in the owner and squad masks
    // of obj's visible record; the pool's lists hold 32 free records).
    void sees(u32 index, uobject& obj)
    {
        // Remembers the first free record but keeps searching, because the object's own record may
        // lie behind it. Taking the free one at once could give one object two records with its
        // members' bits split between them.
        memory_space::visible_object* free = nullptr;
        for (memory_space::visible_object& record : squad->memory().visible_objects) {
            if (record.object.get() == &obj) {
                // Or-ing keeps the bits of members who already see the object: with member 0
                // present, index 1 turns mask 1 into 3.
                record.owner_mask |= 1u << index;
                record.squad_mask |= 1u << index;
                return;
            }
            if (!free && !record.object.get())
                free = &record;
        }
        // A fatal assertion ends only this helper, not the calling test, but it does keep the null
        // record from being written to.
        ASSERT_NE(free, nullptr);
        free->object = &obj;
        free->owner_mask = free->squad_mask = 1u << index;
    }
    // The location starts at the moment of the call, so a test must advance the clock after making
    // it for its age to count: a duration of 2000 made at time t ends at t + 2000.
    gtl::intrusive_ptr<danger_location> point(u32 duration, float radius, float weight, u32 mask, u32 fade,
                                              _vec3<float> at)
    {
        return gtl::intrusive_ptr<danger_location>(
            new danger_point_location(now(), duration, radius, weight, mask, fade, at));
    }

    // Members are destroyed in reverse order of declaration, so the clock declared first outlasts
    // the squad, the bodies and the units.
    level_test::manual_clock clock;
    gtl::intrusive_ptr<brain_unit_group> squad = base_group_brain_unit::make(str_shared("danger_squad"));
    std::vector<gtl::intrusive_ptr<body>> bodies;
    std::vector<std::unique_ptr<cover_unit>> units;
};

TEST_F(squad_dangers, an_explosive_registers_once_and_extends_the_safe_time)
{
    member(0, 0);
    gtl::intrusive_ptr<body> first{new body(1, 0)}, second{new body(2, 0)};
    agent_manager_explosive& explosives = squad->explosives();
    const u32 start = now();
    // Both fuses end 2 s after the start: 2,000 and 1,000 ms left, each
    // with its 1,000 ms delay.
    const u32 fuse_end = start + 2000;
    explosives.register_explosive(first.get(), fuse_end, 1000, 10, 10000);
    // The same object with the same values must change nothing: neither the lists, nor the
    // member's count, nor the safe time checked at the end.
    explosives.register_explosive(first.get(), fuse_end, 1000, 10, 10000);
    EXPECT_EQ(explosives.size(), 1u);
    EXPECT_EQ(squad->locations().size(), 1u) << "no second danger location";
    EXPECT_EQ(units[0]->dangers, 1u) << "the member was told once";
    // Five steps of 200 ms reach start + 1000, which leaves 1000 ms of the common fuse for the
    // second explosive.
    clock.advance(200);
    clock.advance(200);
    clock.advance(200);
    clock.advance(200);
    clock.advance(200);
    explosives.register_explosive(second.get(), fuse_end, 1000, 10, 10000);
    // The first adds 2000 + 1000 and the second 1000 + 1000, 5000 ms together. Had the repeated
    // registration counted as well, the sum would be 8000.
    EXPECT_EQ(explosives.safe_time(), start + 5000) << "the second extends the first";
    EXPECT_EQ(squad->locations().size(), 2u);
}

TEST_F(squad_dangers, locations_at_one_point_merge_and_unused_ones_are_dropped)
{
    agent_manager_location& places = squad->locations();
    places.add(point(1000, 2, 5, 1, 0, {3, 0, 3}));
    clock.advance(100);
    // Half a millimetre from the first point, so it counts as the same place. Every other value
    // differs from the first one's, which lets the penalties below show which of the two was kept.
    gtl::intrusive_ptr<danger_location> later = point(4000, 1, 9, 2, 1, {3.0005f, 0, 3});
    places.add(later);
    ASSERT_EQ(places.size(), 1u);
    // The merged location answers for both members, over the longer time
    // and the larger radius, with the first one's weight and no fade.
    EXPECT_FLOAT_EQ(places.penalty({3, 0, 4, 1}, {3, 0, 4, 1}, 2), 5 * (2 - 1) / 2.0f);
    // The last argument is a member mask, not an index: 1 is member 0, 2 is member 1 and 4 is
    // member 2. At 1 m the result is 5 * (2 - 1) / 2 = 2.5. The second location's weight would
    // give 4.5, and its radius of 1 would give 0.
    EXPECT_FLOAT_EQ(places.penalty({3, 0, 4, 1}, {3, 0, 4, 1}, 1), 2.5f);
    EXPECT_FLOAT_EQ(places.penalty({3, 0, 4, 1}, {3, 0, 4, 1}, 4), 0) << "not meant for member 2";

    gtl::intrusive_ptr<body> grenade{new body(-5, 0)};
    places.add(gtl::intrusive_ptr<danger_location>(
        new danger_object_location(now(), 60000, 4, 1, ~0u, 0, grenade.get())));
    EXPECT_EQ(places.size(), 2u);
    // 5000 ms pass. The merged point ended 4100 ms after the first was made (100 + 4000), while
    // the grenade's location still has 55,000 ms to run.
    for (u32 i = 0; i < 25; ++i)
        clock.advance(200);
    places.update();
    EXPECT_EQ(places.size(), 1u) << "the point past its time is dropped, the object kept";
    // With so much time left, only the end of the object can drop this location. The test
    // therefore also needs the location not to keep its object alive.
    grenade = nullptr;
    places.update();
    EXPECT_EQ(places.size(), 0u) << "the object is gone";
}

TEST_F(squad_dangers, penalties_fade_and_a_move_toward_a_danger_costs_ten_times_its_weight)
{
    agent_manager_location& places = squad->locations();
    places.add(point(2000, 4, 8, ~0u, 1, {0, 0, 0}));
    clock.advance(200);
    clock.advance(200);
    clock.advance(200);
    clock.advance(200);
    clock.advance(200);
    // At 2 m of a 4 m radius the distance factor is 0.5, and after 1000 of 2000 ms the fade factor
    // is 0.5 too, so 8 becomes 2.
    EXPECT_NEAR(places.penalty({2, 0, 0, 1}, {2, 0, 0, 1}, 1), 8 * 0.5f * 0.5f, 1e-4f) << "half way: half";
    // 1200 ms more make the age 2200, past the 2000 ms duration. No update() runs in between, so
    // the location may still be listed and penalty() itself has to give 0.
    for (u32 i = 0; i < 6; ++i)
        clock.advance(200);
    EXPECT_FLOAT_EQ(places.penalty({2, 0, 0, 1}, {2, 0, 0, 1}, 1), 0) << "none after its end";

    // The faded location adds nothing any more, so the cases below measure this one alone.
    places.add(point(60000, 10, 1, ~0u, 0, {0, 0, 5}));
    // The first term is the distance part for weight 1 and radius 10, taken at the destination.
    // The bonus is a flat 10 on top, not scaled by distance: moving from z 0 to z 2 ends 3 m away
    // and costs 0.7 + 10 = 10.7.
    struct move_case {
        _vector from, to;
        float expected;
    } cases[] = {
        {{0, 0, 0, 1}, {0, 0, 0.3f, 1}, 1 * (10 - 4.7f) / 10},      // 0.09 m²: no bonus
        {{0, 0, 0, 1}, {0, 0, 2, 1}, 1 * (10 - 3.0f) / 10 + 10},    // straight at it
        {{0, 0, 6, 1}, {0, 0, 8, 1}, 1 * (10 - 3.0f) / 10},         // away from it
        {{0, 0, 0, 1}, {0, 0, 4.5f, 1}, 1 * (10 - 0.5f) / 10},      // ends within 1 m
        {{0, 0, 0, 1}, {20, 0, 0, 1}, 0},                            // out of its radius
    };
    // The rows list the start before the destination, while penalty() takes the destination first.
    for (const move_case& c : cases)
        EXPECT_NEAR(places.penalty(c.to, c.from, 1), c.expected, 1e-4f) << c.to.x << " " << c.to.z;
}

TEST_F(squad_dangers, a_member_asks_with_its_own_bit_and_a_stranger_with_the_next)
{
    // Mask bits follow the order of joining: this member has bit 1 and the next one bit 2.
    body& first = member(0, 0);
    member(5, 5);
    agent_manager_location& places = squad->locations();
    places.add(point(60000, 4, 2, 2, 0, {0, 0, 0}));
    // Bit 4 belongs to no member of a squad of two, so adding this location tells nobody. Half a
    // metre is too far for it to merge with the one before.
    places.add(point(60000, 4, 3, 4, 0, {0, 0, 0.5f}));
    EXPECT_EQ(units[0]->dangers, 0u);
    EXPECT_EQ(units[1]->dangers, 1u) << "only member 1 is told of the location meant for it";
    gtl::intrusive_ptr<body> stranger{new body(0, 0)};
    // The first member's bit 1 is in neither mask, so it pays nothing although it stands inside
    // both radii.
    EXPECT_FLOAT_EQ(places.penalty({0, 0, 0, 1}, &first), 0);
    // With two members a stranger gets index 2 and so bit 4, which matches only the second
    // location: 3 * (4 - 0.5) / 4 = 2.625.
    EXPECT_FLOAT_EQ(places.penalty({0, 0, 0, 1}, stranger.get()), 3 * 3.5f / 4) << "the index after the last";
}

TEST_F(squad_dangers, a_cover_near_another_members_cover_is_refused_only_when_it_could_block_it)
{
    body& asker = member(0, 0);
    gtl::intrusive_ptr<ucover::cover> taken{new ucover::cover}, wanted{new ucover::cover};
    taken->position = {4, 0, 0, 1};
    // 1 m from the taken cover: inside the range of 5 used below, but a different place when the
    // range is 0.
    wanted->position = {4, 0, 1, 1};
    EXPECT_EQ(squad->locations().check_member_covers(&asker, *wanted, 5), 1) << "a squad of one";
    member(4, 0.5f);
    // Puts the cover straight into the member's record, which is where the check finds the covers
    // of the others.
    squad->members().members[1].cover = taken;
    units[0]->brain.changes = false;
    EXPECT_EQ(squad->locations().check_member_covers(&asker, *wanted, 5), 0);
    EXPECT_EQ(squad->locations().check_member_covers(&asker, *wanted, 0), 1) << "range 0: another place";
    EXPECT_EQ(squad->locations().check_member_covers(&asker, *taken, 0), 0) << "range 0: the same place";
    // This question goes to the asker's brain, whether it could change to the cover; the one about
    // blocking goes to the brain of the member holding the nearby cover. Either answer alone is
    // enough to allow the cover.
    units[0]->brain.changes = true;
    EXPECT_EQ(squad->locations().check_member_covers(&asker, *wanted, 5), 1) << "it may take the other's";
    units[0]->brain.changes = false;
    units[1]->brain.blocks = false;
    EXPECT_EQ(squad->locations().check_member_covers(&asker, *wanted, 5), 1) << "the other could not block it";
}

TEST_F(squad_dangers, each_member_finds_a_mates_corpse_once_and_a_new_member_finds_it_again)
{
    body& dead = member(0, 0);
    member(3, 0);
    member(6, 0);
    dead.alive = false;
    squad->corpses().register_corpse(&dead);
    // Only member 1 gets a visible record. Finding a corpse takes sight of it, so the third member
    // must stay without one.
    sees(1, dead);
    squad->corpses().react_on_member_death();
    // Refers to entry 1 of the table, and is read only before the first member leaves; afterwards
    // that index belongs to somebody else.
    const squad_member& seer = squad->members().members[1];
    EXPECT_EQ(seer.corpse.get(), &dead);
    EXPECT_EQ(seer.corpse_news, 1);
    EXPECT_EQ(squad->members().members[2].corpse.get(), nullptr) << "it did not see it";
    EXPECT_EQ(squad->members().members[0].corpse.get(), nullptr) << "the dead do not react";
    // The corpse's mask holds the members already told: bit 2 for index 1.
    EXPECT_EQ(squad->corpses().at(0).mask, 2u);

    // Cleared by hand, so that a second telling would show as 1 again. The bit in the corpse's
    // mask is what prevents it.
    squad->members().members[1].corpse_news = 0;
    squad->corpses().react_on_member_death();
    EXPECT_EQ(squad->members().members[1].corpse_news, 0) << "told once";

    // The dead member leaves: the seer moves to index 0 and its bit with
    // it; the third member, now at index 1, finds the corpse as new.
    squad->members().remove_member(&dead);
    // Bit 0 is cut out and the higher bits move down, so 0b10 becomes 0b01. Without the shift, the
    // third member would inherit the seer's bit and never be told.
    EXPECT_EQ(squad->corpses().at(0).mask, 1u);
    sees(1, dead);
    squad->corpses().react_on_member_death();
    EXPECT_EQ(squad->members().members[1].corpse_news, 1);
    EXPECT_EQ(squad->corpses().at(0).mask, 3u);

    squad->corpses().unregister_corpse(&dead);
    EXPECT_EQ(squad->corpses().size(), 0u) << "revived";
}

TEST_F(squad_dangers, the_nearest_seen_corpse_and_explosive_are_chosen_and_gone_ones_leave)
{
    member(0, 0);
    gtl::intrusive_ptr<body> far{new body(9, 0)}, near{new body(2, 0)}, unseen{new body(1, 0)};
    far->alive = near->alive = unseen->alive = false;
    for (body* each : {far.get(), near.get(), unseen.get()})
        squad->corpses().register_corpse(each);
    // The unseen body is the nearest at 1 m, but without a visible record it must lose to the seen
    // ones at 2 m and 9 m.
    sees(0, *far);
    sees(0, *near);
    EXPECT_EQ(squad->corpses().process_corpse(squad->members().members[0]).corpse.get(), near.get());
    near->alive = true;
    EXPECT_EQ(squad->corpses().process_corpse(squad->members().members[0]).corpse.get(), far.get())
        << "a corpse alive again is no corpse";

    // The same two bodies now serve as explosives, again with the nearer one unseen, so distance
    // alone would pick the wrong one.
    squad->explosives().register_explosive(far.get(), squad_explosives::no_fuse, 1000, 10, 10000);
    squad->explosives().register_explosive(unseen.get(), squad_explosives::no_fuse, 1000, 10, 10000);
    squad->update5();
    EXPECT_EQ(squad->members().members[0].explosive.get(), far.get());
    EXPECT_EQ(squad->members().members[0].explosive_news, 1);
    unseen = nullptr;
    squad->update5();
    EXPECT_EQ(squad->explosives().size(), 1u);
    far = nullptr;
    squad->update5();
    // The one left is the near body. Being alive again keeps it from being chosen but does not
    // take it off the list; here only the end of an object does.
    EXPECT_EQ(squad->corpses().size(), 1u) << "gone corpses leave";
}

TEST_F(squad_dangers, dying_npcs_change_the_corpse_list_while_the_squad_reacts)
{
    member(0, 0);
    std::vector<gtl::intrusive_ptr<body>> dead;
    for (u32 i = 0; i < 8; ++i) {
        dead.emplace_back(new body(float(i), 1));
        dead.back()->alive = false;
        // All sightings are written before the thread starts. From then on the two threads share
        // only the corpse list, whose lock is what this test exercises.
        sees(0, *dead.back());
    }
    std::thread dying([&] {
        // Each registration is followed by its removal in the same thread, so after 300 rounds of
        // 8 bodies the list must be empty however the threads interleave.
        for (u32 round = 0; round < 300; ++round)
            for (gtl::intrusive_ptr<body>& each : dead) {
                squad->corpses().register_corpse(each.get());
                squad->corpses().unregister_corpse(each.get());
            }
    });
    for (u32 round = 0; round < 300; ++round)
        squad->corpses().react_on_member_death();
    // Joined before the size is read and before the bodies go out of scope, since the thread uses
    // both.
    dying.join();
    EXPECT_EQ(squad->corpses().size(), 0u);
}

TEST_F(squad_dangers, corpses_and_explosives_save_and_damaged_lists_load_empty)
{
    member(0, 0);
    gtl::intrusive_ptr<body> corpse{new body(1, 0)}, bomb{new body(2, 0)};
    squad->corpses().register_corpse(corpse.get());
    squad->explosives().register_explosive(bomb.get(), squad_explosives::no_fuse, 3000, 10, 10000);
    // Kept as time left rather than a point in time, to compare with the loaded squad's safe time
    // counted from now.
    const u32 safe_left = squad->explosives().safe_time() - now();
    vfx::bytes data = vfx::archive_bytes(0, [&](u_archive& out) {
        squad->corpses().save_active(out);
        squad->explosives().save_active(out);
    });
    gtl::intrusive_ptr<brain_unit_group> loaded = base_group_brain_unit::make(str_shared("loaded_squad"));
    u_archive_ptr in = archive_of(data);
    // Both lists share one stream, so they have to be loaded in the order they were saved.
    loaded->corpses().load_active(*in, 0);
    loaded->explosives().load_active(*in, 0);
    EXPECT_FALSE(in->failed());
    ASSERT_EQ(loaded->corpses().size(), 1u);
    // Neither body was registered as an entity. The entry survives the load, but with no object
    // behind it.
    EXPECT_EQ(loaded->corpses().at(0).corpse.get(), nullptr) << "an id no entity has loads as none";
    EXPECT_EQ(loaded->explosives().size(), 1u);
    EXPECT_EQ(loaded->explosives().safe_time(), now() + safe_left);

    // A count past the data: the list loads empty with a "!" line.
    support::log_capture log;
    // Announces 5000 corpses but holds a single id, so the count cannot be met by the data that
    // follows.
    vfx::bytes corpses = vfx::archive_bytes(0, [&](u_archive& out) {
        out.w_u32(0, "_corpses", "u32", 5000);
        out.w_u16(0, "_corpse", "u16", 1);
    });
    loaded->corpses().load_active(*archive_of(corpses), 0);
    // The squad held one corpse from the load before, so 0 shows that a refused list also clears
    // what was there.
    EXPECT_EQ(loaded->corpses().size(), 0u);
    EXPECT_TRUE(log.has("! squad corpses: 5000 saved corpses"));
    vfx::bytes explosives = vfx::archive_bytes(0, [&](u_archive& out) {
        out.w_u32(0, "_explosives_safe_time", "u32", 0);
        // The largest u32, where 32-bit arithmetic on the count would wrap: adding 1 gives 0. The
        // warning prints it unsigned.
        out.w_u32(0, "_explosives", "u32", 0xFFFFFFFF);
        out.w_u16(0, "_object", "u16", 1);
    });
    loaded->explosives().load_active(*archive_of(explosives), 0);
    EXPECT_EQ(loaded->explosives().size(), 0u);
    EXPECT_TRUE(log.has("! squad explosives: 4294967295 saved explosives"));
}

// The members' grenade warnings are not saved: a loaded squad raises them
// again from its saved explosives at its next fast step.
TEST_F(squad_dangers, a_loaded_squad_warns_its_members_again_of_a_saved_explosive)
{
    entities_core registry;
    entities_core* before = g_entities;
    // Saved objects are found again by id through this global. The registry is a local, so the old
    // pointer has to be put back before the test ends.
    g_entities = &registry;
    member(0, 0);
    gtl::intrusive_ptr<body> bomb{new body(2, 0)};
    // The id is what the save can carry. Without it the explosive would load with no object, and
    // there would be nothing to warn of.
    ASSERT_TRUE(registry.e_register(uobject::object_ref(bomb.get()), 700));
    sees(0, *bomb);
    squad->explosives().register_explosive(bomb.get(), squad_explosives::no_fuse, 3000, 10, 10000);
    // Saved before any update5(), so the member has not been warned yet and its explosive_news is
    // still 0.
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { squad->explosives().save_active(out); });
    const vfx::bytes none = vfx::archive_bytes(0, [&](u_archive& out) {
        out.w_u32(0, "_explosives_safe_time", "u32", 0);
        out.w_u32(0, "_explosives", "u32", 0);
    });
    squad_member& record = squad->members().members[0];
    vfx::bytes data = none;
    // Loading the empty list replaces the registered bomb. The member still sees the bomb, so the
    // missing warning comes from the list alone.
    squad->explosives().load_active(*archive_of(data), 0);
    squad->update5();
    EXPECT_EQ(record.explosive_news, 0) << "nothing saved, nothing to warn of";
    // Copied into the modifiable buffer, because archive_of() does not accept the const one.
    data = saved;
    squad->explosives().load_active(*archive_of(data), 0);
    squad->update5();
    EXPECT_EQ(record.explosive_news, 1);
    EXPECT_EQ(record.explosive.get(), bomb.get());
    (void)registry.e_unregister(uobject::object_ref(bomb.get()), 1);
    g_entities = before;
}

} // namespace squad_dangers_cases
