// The squad registry: sorted lookups, add and remove (absent names change
// nothing), the frame step (queued removals, empty squads erased, one job
// per due squad with the pending-job counter, update5 every 200 ms before
// update1 every 1,000 ms), members leaving at once or queued, and saves
// (unknown names read past, bit arrays of another count), and the cover
// groups a squad allows and forbids.

#include <gtest/gtest.h>

#include "ai/brain/base_group_brain_unit.h"
#include "ai/squads/brain_group_storage.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "objects/base/uobject.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"

namespace squad_registry_cases {

// Counts its steps in order.
class counting_group : public base_group_brain_unit {
public:
    // Tests create this class with new instead of base_group_brain_unit::make, so the constructor
    // calls construct() itself.
    explicit counting_group(const str_shared& name) : base_group_brain_unit(name) { construct(); }
    // The steps replace the base ones and record themselves, so the order and timing of updates
    // can be read from one list: 5 for the fast step, 1 for the slow.
    void update1() override { steps.push_back(1); }
    void update5() override { steps.push_back(5); }
    std::vector<int> steps;
};

u_archive_ptr archive_of(vfx::bytes& data)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

class squad_registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Moves the clock on by 25 times 200 ms, 5,000 ms in all, which is more than both update
        // periods, so that a new squad starts with both steps due.
        for (u32 i = 0; i < 25; ++i)
            clock.advance(200);
    }
    // The storage is shared by the whole program, so squads left in it would meet the next test's.
    void TearDown() override { storage.clear(); }
    gtl::intrusive_ptr<counting_group> squad(const char* name, uobject* first)
    {
        gtl::intrusive_ptr<counting_group> made(new counting_group(str_shared(name)));
        // A first member goes in before the squad is stored, because the frame step erases squads
        // that are empty. The caller's pointer and the storage then share the squad.
        EXPECT_TRUE(made->members().add(first));
        EXPECT_TRUE(storage.add(made));
        return made;
    }

    level_test::manual_clock clock;
    // The level's: a squad's last member leaving at once takes it out there.
    brain_group_storage& storage = group_storage();
    gtl::intrusive_ptr<uobject> a{new uobject}, b{new uobject}, c{new uobject};
};

TEST_F(squad_registry, names_are_kept_in_identity_order_and_found_by_halving)
{
    const char* names[] = {"delta", "alpha", "echo", "bravo", "charlie"};
    for (const char* name : names)
        squad(name, a.get());
    ASSERT_EQ(storage.size(), 5u);
    // Neighbours are compared with the name type's own order, not against a list, as identity
    // order need not be alphabetical.
    for (u32 i = 1; i < storage.size(); ++i)
        EXPECT_TRUE(storage.at(i - 1).name < storage.at(i).name);
    for (const char* name : names)
        ASSERT_NE(storage.brain(str_shared(name)), nullptr) << name;
    EXPECT_EQ(storage.brain(str_shared("foxtrot")), nullptr);

    gtl::intrusive_ptr<brain_unit_group> again = base_group_brain_unit::make(str_shared("alpha"));
    EXPECT_FALSE(storage.add(again)) << "a second squad of a kept name";
    EXPECT_NE(storage.brain(str_shared("alpha")), again.get());

    EXPECT_NE(storage.remove(str_shared("bravo")).get(), nullptr);
    EXPECT_EQ(storage.remove(str_shared("bravo")).get(), nullptr) << "absent: nothing";
    EXPECT_EQ(storage.size(), 4u);
}

TEST_F(squad_registry, the_frame_step_runs_due_squads_and_lets_go_of_empty_ones)
{
    gtl::intrusive_ptr<counting_group> first = squad("registry_first", a.get());
    gtl::intrusive_ptr<counting_group> second = squad("registry_second", b.get());
    EXPECT_TRUE(first->pre_update()) << "never updated: due";
    first->update();
    EXPECT_EQ(first->steps, (std::vector<int>{5, 1})) << "update5 before update1";
    clock.advance(200);
    first->update();
    clock.advance(200);
    EXPECT_TRUE(first->pre_update());
    first->update();
    EXPECT_EQ(first->steps, (std::vector<int>{5, 1, 5, 5}));
    EXPECT_FALSE(first->pre_update()) << "just updated: nothing due";
    // The first update was 400 ms ago. These 600 ms make it 1,000, so both steps are due; the fast
    // one comes first, which leaves 1 at the end of the list.
    clock.advance(200);
    clock.advance(200);
    clock.advance(200);
    first->update();
    EXPECT_EQ(first->steps.back(), 1) << "1,000 ms after the last slow step";

    // A member leaving during the game frame waits for the next step; the
    // step lets go of the squad it left empty.
    second->remove_member(b.get());
    // Outside the game frame the member leaves at once and its squad is already gone from the
    // storage. During the frame the removal is queued, and update() carries it out and erases the
    // squad. The checks after this hold either way.
    const bool running_frame = !engine.frame_halves_met();
    if (running_frame) {
        EXPECT_EQ(second->queued_removals(), 1u);
        storage.update();
    }
    EXPECT_EQ(storage.brain(str_shared("registry_second")), nullptr);
    EXPECT_NE(storage.brain(str_shared("registry_first")), nullptr);
}

TEST_F(squad_registry, saves_keep_each_squads_sets_and_memory_and_drop_unknown_names)
{
    gtl::intrusive_ptr<counting_group> kept = squad("saved_squad", a.get());
    kept->allowed_cover_groups.set(3);
    // Bit 200 lies in the seventh 32-bit word (200 / 32 = 6), so more than the first word has to
    // survive the save.
    kept->forbidden_cover_groups.set(200);
    kept->closed_obstacles.set(7);
    kept->memory().sound_objects.records[0].owner_mask = 1;
    // Despite its name this squad is written too. It is the loading storage that holds no squad of
    // that name, which makes its record one to be read past.
    squad("unsaved_squad", b.get());
    vfx::bytes data = vfx::archive_bytes(0, [&](u_archive& out) { storage.save_active(out); });

    brain_group_storage other;
    // Loading fills squads that are there and creates none, so the squad is made and stored
    // beforehand.
    gtl::intrusive_ptr<brain_unit_group> loaded = base_group_brain_unit::make(str_shared("saved_squad"));
    ASSERT_TRUE(loaded->members().add(c.get()));
    ASSERT_TRUE(other.add(loaded));
    support::log_capture log;
    u_archive_ptr in = archive_of(data);
    other.load_active(*in, 0);
    EXPECT_TRUE(loaded->allowed_cover_groups.test(3));
    EXPECT_TRUE(loaded->forbidden_cover_groups.test(200));
    EXPECT_TRUE(loaded->closed_obstacles.test(7));
    EXPECT_EQ(loaded->memory().sound_objects.records[0].owner_mask, 1u);
    EXPECT_TRUE(log.has("! squad unsaved_squad")) << "read past and dropped";
    EXPECT_EQ(other.size(), 1u);

    // A short bit array reads what it has.
    vfx::bytes short_array = vfx::archive_bytes(0, [&](u_archive& out) {
        u_vector<u32> words;
        // 0x10 sets bit 4 alone. The single word replaces what was loaded before, so bit 3 from
        // the first load reads clear afterwards.
        ASSERT_TRUE(words.push_back(0x10));
        out.w_u32_array(0, "_allow_group_set", "u32_array", words);
    });
    u_archive_ptr in_short = archive_of(short_array);
    loaded->load_active(*in_short, 0);
    EXPECT_TRUE(loaded->allowed_cover_groups.test(4));
    EXPECT_FALSE(loaded->allowed_cover_groups.test(3));
    EXPECT_TRUE(log.has("! squad: \"_allow_group_set\" holds 1 words"));
}

// A member's brain as the squad sees it: the news it was told.
class told_unit : public squad_unit {
public:
    const ground::holder* squad_ground_holder() const override { return on_graph ? graph : nullptr; }
    void squad_obstacle_add(u8 id) override { obstacles.push_back(int(id)); }
    void squad_obstacle_remove(u8 id) override { obstacles.push_back(-int(id)); }
    void squad_cover_group_add(u8 id) override { news.push_back(int(id)); }
    void squad_cover_group_remove(u8 id) override { news.push_back(-int(id)); }
    bool on_graph = true;
    // A stand-in that is never read: the cover groups only ask for one.
    const ground::holder* graph = reinterpret_cast<const ground::holder*>(this);
    std::vector<int> news, obstacles;
};

TEST_F(squad_registry, cover_groups_need_a_first_member_on_a_graph_and_tell_every_member)
{
    gtl::intrusive_ptr<brain_unit_group> squad = base_group_brain_unit::make(str_shared("cover_squad"));
    EXPECT_EQ(squad->allow_cover_group(5, 1), 0) << "no member";
    told_unit first, second;
    first.on_graph = false;
    ASSERT_TRUE(squad->members().add(a.get(), &first));
    ASSERT_TRUE(squad->members().add(b.get(), &second));
    // The second member does have a graph, but the first alone decides; a refusal leaves the sets
    // alone and tells nobody.
    EXPECT_EQ(squad->allow_cover_group(5, 1), 0) << "the first member stands on no graph";
    EXPECT_FALSE(squad->allowed_cover_groups.test(5));
    EXPECT_TRUE(second.news.empty());

    first.on_graph = true;
    EXPECT_EQ(squad->allow_cover_group(5, 1), 1);
    EXPECT_EQ(squad->forbid_cover_group(9, 1), 1);
    // The second argument says whether to set or clear the bit. Clearing still tells the members,
    // with the same removal as setting did, which is why told holds -9 twice.
    EXPECT_EQ(squad->forbid_cover_group(9, 0), 1);
    EXPECT_TRUE(squad->allowed_cover_groups.test(5));
    EXPECT_FALSE(squad->forbidden_cover_groups.test(9)) << "cleared again";
    const std::vector<int> told = {5, -9, -9};
    EXPECT_EQ(first.news, told) << "the forbidden set's news is a removal, set or cleared";
    EXPECT_EQ(second.news, told);
}

} // namespace squad_registry_cases
