// The hit memory over a squad pool's lists: a token hit writes the threat
// record only, a non-threat attacker no threat record and a non-target one
// no hit record, a repeated attacker refreshes its records and keeps its
// first time, a full list gives the oldest record to a new attacker, the
// validity of either on_hit form, a hit by nobody remembers the place, and
// clear forgets for the whole squad.

#include <gtest/gtest.h>

#include <vector>

#include "ai/squads/agent_memory.h"
#include "ai/memory/memory_managers.h"
#include "objects/base/uobject.h"
#include "support/test_clock.h"

namespace hit_memory_cases {

// The two switches are asked of different bodies: threatens belongs to the one who is hit, target
// to the attacker.
class body : public uobject {
public:
    // A body is never a threat to itself, whatever the switch says.
    bool is_threat(const uobject* other) const override { return other != this && threatens; }
    bool is_target() const override { return target; }
    bool threatens = true;
    bool target = true;
};

gtl::intrusive_ptr<body> make_body(float x)
{
    gtl::intrusive_ptr<body> b{new body};
    b->xform.c = {x, 0, 0, 1};
    return b;
}

class hit_memory : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Level time 0 marks a free slot for the helpers below, so hits have to come at a later
        // time than 0.
        clock.advance(100);
        memory.pool(&pool);
        memory.construct(self.get());
        // Bit 4 stands for this member and is what the owner and squad masks of its records must
        // hold.
        memory.group_mask(4);
    }

    // One lookup serves both the hit list and the threat list, as they hold the same record type.
    // Null means no used record names this object; the pointer otherwise leads into the pool
    // itself.
    template <class List>
    static const memory_space::hit_object* record_of(const List& list, const uobject* who)
    {
        for (const memory_space::hit_object& r : list)
            if (r.level_time != 0 && r.object.get() == who)
                return &r;
        return nullptr;
    }
    // The records in use (a list's free slots have level time 0).
    template <class List>
    static u32 used(const List& list)
    {
        u32 n = 0;
        for (const memory_space::hit_object& r : list)
            n += r.level_time != 0 ? 1 : 0;
        return n;
    }
    const memory_space::hit_object* hit_of(const uobject* who) const { return record_of(pool.hit_objects, who); }
    const memory_space::hit_object* threat_of(const uobject* who) const { return record_of(pool.hit_threats, who); }
    // Reads the place at the moment of the call, so a body moved between two hits reports its new
    // position.
    _vec3<float> at(const gtl::intrusive_ptr<body>& b) const { return {b->xform.c.x, b->xform.c.y, b->xform.c.z}; }

    level_test::manual_clock clock;
    plain_squad_memory pool;
    gtl::intrusive_ptr<body> self = make_body(0);
    gtl::intrusive_ptr<body> foe = make_body(10);
    base_memory_manager memory;
    // Taken before construct runs in SetUp, so it relies on the hub keeping the same hit manager
    // throughout.
    base_hit_memory_manager& hits = *memory.hit();
};

TEST_F(hit_memory, a_token_hit_writes_the_threat_only_and_the_attackers_kind_decides_each_record)
{
    // 0.001 is the largest amount that still counts as a token: it gives a threat record and no
    // hit record, while 0.0011 gives both. In the other rows the amount is ample, so threatens
    // alone decides the threat record and target alone the hit record.
    const struct {
        const char* name;
        float amount;
        bool threatens, target;
        bool threat_record, hit_record;
    } cases[] = {
        {"token amount", 0.001f, true, true, true, false},
        {"just above", 0.0011f, true, true, true, true},
        {"no threat, a target", 0.5f, false, true, false, true},
        {"no threat, no target", 0.5f, false, false, false, false},
        {"a threat, no target", 0.5f, true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same foe attacks in every row, so a record left by the row before would pass for a
        // new one.
        hits.clear();
        self->threatens = c.threatens;
        foe->target = c.target;
        hits.on_hit(gtl::weak_ptr<uobject>(foe.get()), at(foe), c.amount, 5);
        EXPECT_EQ(threat_of(foe.get()) != nullptr, c.threat_record);
        EXPECT_EQ(hit_of(foe.get()) != nullptr, c.hit_record);
    }
    // Relies on the table's last row, which leaves a threat record behind. A row added at the end
    // has to do the same, or the check on null fails.
    const memory_space::hit_object* threat = threat_of(foe.get());
    ASSERT_NE(threat, nullptr);
    EXPECT_EQ(threat->owner_mask, 4u);
    EXPECT_EQ(threat->squad_mask, 4u);
}

TEST_F(hit_memory, a_repeated_attacker_refreshes_its_records_and_keeps_the_first_time)
{
    hits.on_hit(gtl::weak_ptr<uobject>(foe.get()), at(foe), 10, 5);
    // The manual clock stands still between advances, so this is also the time at which the hit
    // was recorded.
    const u32 first = memory_now();
    ASSERT_NE(hit_of(foe.get()), nullptr);
    // This form of on_hit gives no duration, and the record then stays valid for 2000 ms.
    EXPECT_EQ(hit_of(foe.get())->valid_time, first + 2000);
    clock.advance(300);
    // Moved from 10 to 12 so that the refreshed position can be told from the first one.
    foe->xform.c.x = 12;
    // The last argument is the validity in milliseconds, here one hour, counted from the second
    // hit.
    hits.on_hit(gtl::weak_ptr<uobject>(foe.get()), at(foe), 10, 5, 3600000);
    for (const memory_space::hit_object* r : {hit_of(foe.get()), threat_of(foe.get())}) {
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->first_time, first);
        EXPECT_EQ(r->level_time, memory_now());
        EXPECT_EQ(r->valid_time, memory_now() + 3600000) << "the given duration";
        EXPECT_FLOAT_EQ(r->real_pos.x, 12);
    }
    // The lookup returns the first match only; the counts rule out that a second record was made
    // for the same attacker.
    EXPECT_EQ(used(pool.hit_objects), 1u);
    EXPECT_EQ(used(pool.hit_threats), 1u);
}

TEST_F(hit_memory, a_full_list_gives_the_oldest_record_to_a_new_attacker)
{
    // The vector owns the attackers. They must stay alive, since the lookups compare the objects
    // that the records refer to.
    std::vector<gtl::intrusive_ptr<body>> crowd;
    for (u32 i = 0; i < 32; ++i) {
        crowd.push_back(make_body(float(20 + i)));
        hits.on_hit(gtl::weak_ptr<uobject>(crowd.back().get()), at(crowd.back()), 10, 5);
        // Spaces the level times 10 ms apart, which makes crowd[0] the oldest without a tie.
        clock.advance(10);
    }
    ASSERT_EQ(used(pool.hit_objects), 32u);
    // The 33rd attacker against 32 used slots. Exactly one record must give way, so crowd[1], the
    // next oldest, is still expected.
    hits.on_hit(gtl::weak_ptr<uobject>(foe.get()), at(foe), 10, 5);
    EXPECT_EQ(hit_of(crowd[0].get()), nullptr) << "the oldest went";
    EXPECT_NE(hit_of(crowd[1].get()), nullptr);
    EXPECT_NE(hit_of(foe.get()), nullptr);
    EXPECT_EQ(threat_of(crowd[0].get()), nullptr);
    EXPECT_NE(threat_of(foe.get()), nullptr);
}

TEST_F(hit_memory, a_hit_by_nobody_remembers_the_place_and_clear_forgets_for_the_squad)
{
    hits.on_hit(gtl::weak_ptr<uobject>(), {3, 0, 4}, 10, 5);
    EXPECT_EQ(used(pool.hit_objects), 0u) << "no attacker, no hit record";
    ASSERT_EQ(used(pool.hit_threats), 1u);
    // With no object to compare, the record is found by its place. Reading through the result is
    // fine because one used record was asserted just above.
    EXPECT_EQ(memory_space::find_threat_record(pool.hit_threats, {}, {3, 0, 4})->level_time, memory_now());
    hits.on_hit(gtl::weak_ptr<uobject>(), {3, 0, 4}, 10, 5);
    EXPECT_EQ(used(pool.hit_threats), 1u) << "the same place, the same record";

    // Puts something into both lists, one hit record and a second threat record, so that clear has
    // work to do in each.
    hits.on_hit(gtl::weak_ptr<uobject>(foe.get()), at(foe), 10, 5);
    hits.clear();
    EXPECT_EQ(used(pool.hit_objects), 0u);
    EXPECT_EQ(used(pool.hit_threats), 0u);
}

// This hub never gets a pool, so its list pointer stays null and on_hit must return without
// touching it. The last check makes sure that the hit did not reach the fixture's pool by another
// way.
TEST_F(hit_memory, without_a_squad_nothing_is_written)
{
    base_memory_manager alone;
    alone.construct(self.get());
    alone.hit()->on_hit(gtl::weak_ptr<uobject>(foe.get()), at(foe), 10, 5);
    EXPECT_EQ(alone.hit()->object_list, nullptr);
    EXPECT_EQ(used(pool.hit_objects), 0u);
}

} // namespace hit_memory_cases
