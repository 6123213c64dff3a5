// A squad's pooled memory: members chained by sound distance share what
// they perceived (1 m apart without asking the sound paths; a member out
// of range of both neighbours alone), delays hold records back, the next
// reset withdraws all but the owners' bits, uber threats go only with the
// uber pass, a leaving member's bit closes in every mask, a squad of one
// never shares, and the lists' saved form with a damaged count.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/brain/base_group_brain_unit.h"
#include "ai/memory/object_manager.h"
#include "ai/squads/agent_memory.h"
#include "ai/squads/brain_unit_group.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "objects/base/uobject.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace squad_memory_cases {

using member = agent_manager_memory::share_member;

// Uber threats are those first perceived at an odd time.
class odd_uber_memory : public agent_manager_memory {
public:
    // A test picks the kind of a threat by its time alone: 101 makes an uber threat, 100 a plain
    // one.
    bool is_uber_threat(const memory_space::memory_info& info) const override { return info.first_time % 2 == 1; }
};

// Counts the distance questions of both functions below. It stands outside the fixture because
// they are plain functions without access to it, so SetUp has to reset it for each test.
u32 distance_queries = 0;
float far_apart(const member&, const member&, float max_distance)
{
    ++distance_queries;
    return max_distance;
}
// Measures along x only, which is the full distance here because at() leaves y and z at 0.
float near_by(const member& a, const member& b, float)
{
    ++distance_queries;
    return std::fabs(a.position.x - b.position.x);
}

// Gives all three kinds of sharing the same delay, so a test need not care which one a record
// falls under.
member at(u32 index, float x, u32 delay = 0)
{
    member m;
    m.bit = 1u << index;
    m.position = {x, 0, 0};
    m.danger_delay = m.uber_delay = m.alert_delay = delay;
    return m;
}

// The caller's buffer has to be a named, modifiable one, as the reference is not const.
u_archive_ptr archive_of(vfx::bytes& data)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

class squad_memory : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Moves time forward so that records can be dated back: memory_now() - 300 is unsigned and
        // would wrap near 0.
        clock.advance(5000);
        distance_queries = 0;
    }
    // A record perceived by `owner` bits at `first`.
    template <class T>
    T& put(memory_space::objects<T>& list, u32 slot, u32 owner, u32 first)
    {
        T& r = list.records[slot];
        // Clears the whole record first, so masks left in a reused slot cannot leak into a test.
        // Afterwards the squad mask equals the owner mask, the state of a record nobody has
        // shared.
        r = T{};
        r.owner_mask = r.squad_mask = owner;
        r.first_time = first;
        r.level_time = first;
        r.valid_time = first + 10000;
        return r;
    }
    void share(member* members, u32 count, float range = 10)
    {
        // Bits from an earlier share would otherwise remain, and a group that has split up would
        // still look joined.
        pool.reset_squad_flags();
        pool.share_among(members, count, {range, range, range}, &near_by, memory_now());
    }

    level_test::manual_clock clock;
    odd_uber_memory pool;
};

TEST_F(squad_memory, chains_by_sound_distance_share_what_each_member_perceived)
{
    memory_space::visible_object& seen = put(pool.visible_objects, 0, 1, 100);
    // All three masks start with the owner's bit, so the checks can tell the two that spread from
    // the strict one that does not.
    seen.visible_mask = seen.los_mask = seen.strictly_visible_mask = 1;
    memory_space::sound_object& heard = put(pool.sound_objects, 1, 4, 100);
    heard.alert_mask = 4;

    // Members 0 and 1 one metre apart, member 2 far: the sound paths are
    // asked once, for the pair 1-2.
    member pair[] = {at(0, 0), at(1, 1), at(2, 40)};
    // Members 0 and 1 are within 1 m and join without a question. Members 1 and 2 are 39 m apart,
    // beyond the range of 10. The pair 0-2 is never asked, since only neighbours in the chain are
    // compared.
    share(pair, 3);
    EXPECT_EQ(distance_queries, 1u);
    EXPECT_EQ(seen.squad_mask, 3u);
    EXPECT_EQ(seen.owner_mask, 1u);
    EXPECT_EQ(seen.visible_mask, 3u);
    EXPECT_EQ(seen.los_mask, 3u);
    EXPECT_EQ(seen.strictly_visible_mask, 1u) << "strict sight is never shared";
    EXPECT_EQ(heard.squad_mask, 4u) << "member 2 is alone";

    // The middle one out of range of both neighbours: three groups.
    member apart[] = {at(0, 0), at(1, 20), at(2, 40)};
    // Both gaps are 20 m. The mask falls from 3 back to 1, as the reset has withdrawn the bit
    // shared before.
    share(apart, 3);
    EXPECT_EQ(seen.squad_mask, 1u);
    EXPECT_EQ(seen.visible_mask, 1u);
    EXPECT_EQ(heard.squad_mask, 4u);
    EXPECT_EQ(heard.alert_mask, 4u);

    // Sorted by 0.5 x + 2 y + z whatever their order: all within range.
    member shuffled[] = {at(2, 8), at(0, 0), at(1, 4)};
    // The sort keys are 4, 0 and 2, so the chain runs 0, 1, 2 with gaps of 4 m. Members 0 and 2
    // end up in one group through the one between them.
    share(shuffled, 3);
    EXPECT_EQ(seen.squad_mask, 7u);
    EXPECT_EQ(heard.squad_mask, 7u);
    EXPECT_EQ(heard.alert_mask, 7u);

    pool.reset_squad_flags();
    EXPECT_EQ(seen.squad_mask, 1u) << "the reset keeps the owners' bits";
    EXPECT_EQ(seen.visible_mask, 1u);
    EXPECT_EQ(heard.alert_mask, 4u);
}

TEST_F(squad_memory, a_delay_holds_a_record_back_until_it_has_passed)
{
    const u32 now = memory_now();
    memory_space::hit_object& felt = put(pool.hit_objects, 0, 1, now - 300);
    member slow[] = {at(0, 0, 500), at(1, 2, 500)};
    share(slow, 2);
    EXPECT_EQ(felt.squad_mask, 1u) << "300 ms old, 500 ms delay";
    clock.advance(200);
    // The record is now exactly 500 ms old, so an age equal to the delay is already enough.
    share(slow, 2);
    EXPECT_EQ(felt.squad_mask, 3u);
}

TEST_F(squad_memory, uber_threats_go_with_the_uber_pass_and_the_others_with_the_alert_pass)
{
    memory_space::visible_object& uber = put(pool.visible_threats, 0, 1, 101);
    memory_space::sound_object& plain = put(pool.sound_threats, 0, 1, 100);
    member two[] = {at(0, 0), at(1, 5)};
    // Done by hand instead of through share(), which would set the same range everywhere. The
    // members are 5 m apart: a 1 in second place holds back the uber threat, a 1 in first place
    // the plain one.
    pool.reset_squad_flags();
    pool.share_among(two, 2, {10, 1, 10}, &near_by, memory_now());
    EXPECT_EQ(uber.squad_mask, 1u) << "out of the uber range";
    EXPECT_EQ(plain.squad_mask, 3u) << "within the alert range";
    pool.reset_squad_flags();
    pool.share_among(two, 2, {1, 10, 10}, &near_by, memory_now());
    EXPECT_EQ(uber.squad_mask, 3u);
    EXPECT_EQ(plain.squad_mask, 1u);
}

TEST_F(squad_memory, a_leaving_member_closes_its_bit_in_every_mask_of_every_list)
{
    memory_space::sound_object& r = put(pool.sound_threats, 3, 0b111, 100);
    r.disturb_mask = 0b100;
    r.danger_mask = 0b110;
    memory_space::visible_object& v = put(pool.visible_objects, 0, 0b101, 100);
    v.strictly_visible_mask = 0b100;
    // Takes the leaving member's bit, not its index. Bits below it stay and bits above move down
    // one: 0b111 becomes 0b11, 0b110 becomes 0b10 and 0b101 becomes 0b11.
    pool.update_memory_masks(0b010);
    EXPECT_EQ(r.owner_mask, 0b11u);
    EXPECT_EQ(r.disturb_mask, 0b10u);
    EXPECT_EQ(r.danger_mask, 0b10u);
    EXPECT_EQ(v.owner_mask, 0b11u);
    EXPECT_EQ(v.strictly_visible_mask, 0b10u);
}

TEST_F(squad_memory, the_member_table_keeps_its_order_and_the_squad_of_one_never_shares)
{
    gtl::intrusive_ptr<uobject> a{new uobject}, b{new uobject}, c{new uobject};
    gtl::intrusive_ptr<brain_unit_group> squad = base_group_brain_unit::make(str_shared("squad_memory_test"));
    agent_manager_member& table = squad->members();
    ASSERT_TRUE(table.add(a.get()) && table.add(b.get()) && table.add(c.get()));
    table.combat_mask = 0b101;
    agent_manager_memory& memory = squad->memory();
    memory_space::hit_object& felt = memory.hit_objects.records[0];
    felt.owner_mask = felt.squad_mask = 0b100;
    felt.level_time = felt.first_time = 1;
    // Index 1 leaves, so the third member's bit drops from 0b100 to 0b10 in the combat mask and in
    // the squad's memory alike.
    table.remove_member(b.get());
    EXPECT_EQ(table.index_of(c.get()), 1u) << "the later member moved down";
    EXPECT_EQ(table.combat_mask, 0b11u);
    EXPECT_EQ(felt.owner_mask, 0b10u);
    table.remove_member(b.get());
    EXPECT_EQ(table.size(), 2u) << "an absent member changes nothing";

    table.remove_member(c.get());
    // A squad bit without an owner is what a reset would remove. It survives share_data(), so a
    // squad of one must return before the reset.
    felt.owner_mask = 0;
    felt.squad_mask = 1;
    memory.share_data();
    EXPECT_EQ(felt.squad_mask, 1u) << "one member: no reset, no share";
}

TEST_F(squad_memory, the_lists_save_and_load_and_a_count_past_the_list_keeps_its_count)
{
    gtl::intrusive_ptr<uobject> seen_object{new uobject};
    memory_space::sound_object& heard = put(pool.sound_objects, 2, 5, memory_now() - 10);
    heard.name = str_shared("shot");
    heard.type = 3;
    heard.alert_mask = 4;
    // Slot 31 is the last of the 32, so this also checks that the save reaches the end of a list
    // and that records keep their slots.
    put(pool.visible_threats, 31, 2, memory_now() - 20).los_mask = 2;
    vfx::bytes data = vfx::archive_bytes(0, [&](u_archive& out) { pool.save_active(out, memory_now()); });
    odd_uber_memory loaded;
    u_archive_ptr in = archive_of(data);
    loaded.load_active(*in, memory_now());
    EXPECT_EQ(loaded.sound_objects.records[2].alert_mask, 4u);
    EXPECT_EQ(loaded.sound_objects.records[2].type, 3);
    EXPECT_STREQ(loaded.sound_objects.records[2].name.c_str(), "shot");
    EXPECT_EQ(loaded.visible_threats.records[31].los_mask, 2u);
    EXPECT_EQ(loaded.visible_threats.records[31].owner_mask, 2u);

    // Only a count of 40 for a list of 32, with no records after it.
    vfx::bytes wild = vfx::archive_bytes(0, [&](u_archive& out) { out.w_u32(0, "_items", "u32", 40); });
    support::log_capture log;
    u_archive_ptr in_wild = archive_of(wild);
    odd_uber_memory damaged;
    damaged.load_active(*in_wild, memory_now());
    // The list keeps its own size instead of taking over the saved number, and the load reports
    // the mismatch in the log.
    EXPECT_EQ(damaged.visible_objects.count, 32u);
    EXPECT_TRUE(log.has("! squad memory"));
}

} // namespace squad_memory_cases
