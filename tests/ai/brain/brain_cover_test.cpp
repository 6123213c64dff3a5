// The brain's cover: taking, locking against another NPC and its
// reservation, letting go, the evaluator search and its callback, the
// nearest human combat cover with its query tolerance, a cover the level
// destroys, and the cover and last-position script parts with their
// exact failure texts.

#include <gtest/gtest.h>

#include <string>

#include "ai/brain/base_brain_unit.h"
#include "ai/brain/part_doubles.h"
#include "ai/cover/cover_evaluator.h"
#include "ai/movement/route_fixture.h"
#include "ai/scripts/ai_params.h"
#include "ai/scripts/ai_script.h"
#include "core/fs/compression.h"

namespace brain_cover_cases {

using part_doubles::part_of;
using part_doubles::recording_task;

using variant = uskeleton::variant_t<6u>;


// Rates no cover acceptable.
class refusing_evaluator final : public ai_cover_evaluator_base {
public:
    // Only the name is overridden, so the rating itself comes from the base evaluator. The search
    // test relies on that base accepting nothing.
    const char* debug_name() const override { return "refusing"; }
};


// Wraps a weak cover reference in the variant that a script part carries as a parameter. A part
// built without it has the parameter absent, which the lock part reports as a missing cover_node.
variant cover_value(const gtl::weak_ptr<ucover::cover>& c)
{
    variant v;
    v.assign(c);
    return v;
}

class brain_covers : public route_fixture::routes {
protected:
    void SetUp() override
    {
        routes::SetUp();
        // The map comes first because at() is asked below for the cell under each cover.
        on(nav_map::square_room());
        stand(0, 0);
        stand(1, 0);
        // Cover 0 two metres east of the first body, cover 1 four metres
        // north; both on the mesh, both human combat covers.
        cover_files::level_spec covers;
        covers.covers.resize(3);
        const float places[3][3] = {{2, 0, 0}, {0, 0, 4}, {-4, 0, -4}};
        for (u32 i = 0; i < 3; ++i) {
            std::copy(places[i], places[i] + 3, covers.covers[i].position);
            covers.covers[i].ground_cell = at(places[i][0], places[i][2]).cell;
            // The covers face along negative x, and the path test later expects exactly this
            // direction as the goal direction on arrival.
            covers.covers[i].facing[0] = -1, covers.covers[i].facing[2] = 0;
        }
        // Cover 2 loses the cell it was given in the loop and is left out of the combat list
        // below. It exists for the lock part's "cover is not on AI map" failure.
        covers.covers[2].ground_cell = -1;
        const std::vector<u8> file = cover_files::level_file(covers);
        // The covers are loaded before the combat records, which refer to covers 0 and 1 of the
        // same specification.
        ASSERT_TRUE(ucover_manager->load_level_file(file.data(), u32(file.size())));
        const std::vector<u8> combat = cover_files::human_combat_file(covers, {0, 1});
        ASSERT_TRUE(ucover_manager->load_human_combat_covers(combat.data(), u32(combat.size())));
    }
    static gtl::weak_ptr<ucover::cover> cover_at(u16 id) { return ucover_manager->find(id); }
    u32 now() const { return engine.timing().engine_time(); }
    // The clock moves at most 200 ms a frame.
    void wait(u32 ms)
    {
        // The steps add up to exactly ms: wait(900) makes eight steps of 100 and leaves 100 for
        // the last call, and wait(101) makes one step of 100 and one of 1.
        for (; ms > 100; ms -= 100)
            clock.advance(100);
        clock.advance(ms);
    }

    // Gathers the failure text and the number of completions over all parts a test starts, so a
    // test that needs a fresh text must clear it.
    recording_task task;
};

TEST_F(brain_covers, a_lock_refuses_another_npc_until_the_reservation_ends)
{
    base_brain_unit& a = brain(0);
    base_brain_unit& b = brain(1);
    EXPECT_FALSE(a.clear_cover(0)) << "no cover: nothing to let go";
    EXPECT_FALSE(a.lock_cover(0));

    // Setting a cover does not lock it: the cover, its weight and its flags are stored here, and
    // the owner is checked only after lock_cover.
    a.cover(cover_at(0), 0.5f, 3);
    EXPECT_EQ(a.cover().get(), cover_at(0).get());
    EXPECT_EQ(a.cover_weight, 0.5f);
    EXPECT_TRUE(a.lock_cover(0));
    EXPECT_TRUE(a.lock_cover(0)) << "held already";
    EXPECT_EQ(cover_at(0).get()->owner.get(), bodies[0].get());

    // The same cover and flag: nothing changes, the lock stays.
    EXPECT_TRUE(a.set_hc_cover(cover_at(0), nullptr, 0.5f, {}, 0, 3, 0));
    EXPECT_TRUE(a.cover_lock.locked());

    // B may name the cover that A holds; only lock_cover decides between them. B keeps this
    // reference through the refusals below, so it can try again without choosing anew.
    b.cover(cover_at(0), 0, 0);
    EXPECT_FALSE(b.lock_cover(0)) << "another live holder";
    // A loses its cover and weight at once, while the reservation stays with the cover. Counted
    // from this call, B is refused at 0 and 900 ms and succeeds at 1001 ms.
    EXPECT_TRUE(a.clear_cover(1000));
    EXPECT_EQ(a.cover().get(), nullptr);
    EXPECT_EQ(a.cover_weight, base_brain_unit::no_cover_weight);
    EXPECT_FALSE(b.lock_cover(0)) << "reserved a second more";
    wait(900);
    EXPECT_FALSE(b.lock_cover(0));
    wait(101);
    EXPECT_TRUE(b.lock_cover(0)) << "the reservation ran out";
    EXPECT_EQ(cover_at(0).get()->owner.get(), bodies[1].get());
}

TEST_F(brain_covers, a_search_takes_the_nearest_cover_or_queues_its_callback)
{
    base_brain_unit& a = brain(0);
    ai_cover_evaluator_nearest nearest;
    ucover::cover_locker search;
    EXPECT_TRUE(a.find_set_cover(search, 0, 30, ucover::cover::no_type, ucover::cover::no_type, 0, 1, nearest, nullptr,
                                 {}, 0, 0, 0, 0));
    EXPECT_EQ(a.cover().get(), cover_at(0).get()) << "two metres off against four";
    // The locker and the brain both let go with 0, so no reservation is left over from the first
    // search.
    search.unlock(0);
    ASSERT_TRUE(a.clear_cover(0));

    refusing_evaluator refusing;
    // Static, because the brain's queue keeps a pointer to the counter and still holds the
    // callback when this function returns.
    static int calls = 0;
    const serializable_callback cb(&calls, 0, [](void* target) { ++*static_cast<int*>(target); });
    const u32 queued = a.callbacks.size();
    // A search that finds nothing returns false and leaves the callback pending in the brain's
    // queue, one entry more than before.
    EXPECT_FALSE(a.find_set_cover(search, 0, 30, ucover::cover::no_type, ucover::cover::no_type, 0, 1, refusing,
                                  nullptr, cb, 0, 0, 0, 0));
    EXPECT_EQ(a.callbacks.size(), queued + 1);
}

TEST_F(brain_covers, the_nearest_combat_cover_asks_the_manager_only_beyond_its_tolerance)
{
    base_brain_unit& a = brain(0);
    gtl::weak_ptr<ucover::cover> c;
    const ucover::human_combat_cover* hc = nullptr;
    // Far from each point asked below, so the first call counts as having moved and reaches the
    // manager. The cover, its record and this point are all both input and output.
    _vector last = {100, 0, 100, 1};
    // Nothing known: the manager answers, and the point is remembered.
    base_brain_unit::nearest_cover(&a, {1.5f, 0, 0, 1}, c, hc, 3.0f, last);
    EXPECT_EQ(c.get(), cover_at(0).get());
    EXPECT_NE(hc, nullptr);
    EXPECT_EQ(last.x, 1.5f);

    // The known cover lies within the radius: no query.
    const _vector before = last;
    // The point is 2.9 m from cover 0, just inside the radius of 3, so the remembered point keeps
    // its z of 0.
    base_brain_unit::nearest_cover(&a, {2, 0, 2.9f, 1}, c, hc, 3.0f, last);
    EXPECT_EQ(last.z, before.z) << "a candidate within the radius";
    // Cover 0 is now about 4.3 m away and the point has moved about 4.1 m, so both conditions for
    // a query hold. Cover 1 is 0.2 m off and wins.
    base_brain_unit::nearest_cover(&a, {0, 0, 3.8f, 1}, c, hc, 3.0f, last);
    EXPECT_EQ(last.z, 3.8f) << "beyond the radius and moved: the manager is asked";
    EXPECT_EQ(c.get(), cover_at(1).get());

    // Nothing within a small radius, but the point moved less than 2 m.
    gtl::weak_ptr<ucover::cover> none;
    const ucover::human_combat_cover* no_record = nullptr;
    // Without a brain there is no cover of its own to consider. The point is 1.3 m from the
    // remembered one, so the result stays empty and the remembered point stays put.
    base_brain_unit::nearest_cover(nullptr, {0, 0, 2.5f, 1}, none, no_record, 0.5f, last);
    EXPECT_EQ(none.get(), nullptr) << "moved less than the tolerance";
    EXPECT_EQ(last.z, 3.8f);
    // The brain's own cover is a candidate.
    const ucover::human_combat_cover* record = nullptr;
    ASSERT_TRUE(ucover_manager->find_corresponding_hcc(*cover_at(1).get(), record));
    a.cover(cover_at(1), record, 0, 0);
    gtl::weak_ptr<ucover::cover> mine;
    const ucover::human_combat_cover* mine_record = nullptr;
    // The point moved only 0.1 m, too little for a query, so the cover and its record can only
    // come from the brain.
    base_brain_unit::nearest_cover(&a, {0, 0, 3.9f, 1}, mine, mine_record, 3.0f, last);
    EXPECT_EQ(mine.get(), cover_at(1).get());
    EXPECT_EQ(mine_record, record);
}

TEST_F(brain_covers, a_destroyed_cover_reads_as_none_and_marks_the_cover_invalid)
{
    base_brain_unit& a = brain(0);
    a.cover(cover_at(1), nullptr, 2.0f, 0);
    ASSERT_TRUE(a.lock_cover(0));
    ucover_manager->destroy(ucover_manager->covers[1]);
    // The weak reference reads as empty straight after the destruction; check_cover_alive then
    // brings the flag, the taken state and the weight into line with it.
    EXPECT_EQ(a.cover().get(), nullptr);
    a.check_cover_alive();
    EXPECT_TRUE(a.preconds.test(ai::precond_cover_is_invalid));
    EXPECT_FALSE(a.cover_taken);
    EXPECT_EQ(a.cover_weight, base_brain_unit::no_cover_weight);
    // The check has already dropped the cover, so there is nothing left to let go.
    EXPECT_FALSE(a.clear_cover(0));
    a.cover(cover_at(0), 0, 0);
    EXPECT_FALSE(a.preconds.test(ai::precond_cover_is_invalid)) << "a new cover clears it";
}

TEST_F(brain_covers, cover_parts_fail_with_their_texts)
{
    struct row {
        ai_script_part part;
        const char* reason;
    };
    // The rows share one brain, so their order matters: the refused lock of cover 2 must leave it
    // without a cover, or the "empty cover" rows after it would not fail. The cover path row gives
    // one of its two covers.
    const row rows[] = {
        {part_of(ai::part_set_lock_cover), "cannot find cover_node"},
        {part_of(ai::part_set_lock_cover, cover_value(cover_at(2))), "cover is not on AI map"},
        {part_of(ai::part_get_path_to_cover), "empty cover"},
        {part_of(ai::part_get_cover_by_cover_path), "empty cover"},
        {part_of(ai::part_teleport_to_cover), "empty cover"},
        {part_of(ai::part_get_cover_path, cover_value(cover_at(0))), "cover nodes are not specified"},
        {part_of(ai::part_find_cover, variant::uint32(ai::combine_params(0.0f, 30.0f, 255u)), variant::pointer(nullptr)),
         "cannot find cover_node"},
    };
    for (const row& r : rows) {
        // Several rows in sequence expect the same text, so an old one left standing would hide a
        // part that reported nothing.
        task.reason.clear();
        brain(0).part_start(task, r.part);
        EXPECT_EQ(task.reason, r.reason) << ai::parts_names[r.part.code].name;
    }
}

TEST_F(brain_covers, set_lock_cover_takes_a_cover_again_and_leaves_none_half_held)
{
    base_brain_unit& a = brain(0);
    base_brain_unit& b = brain(1);
    const ai_script_part lock = part_of(ai::part_set_lock_cover, cover_value(cover_at(0)));
    a.part_start(task, lock);
    EXPECT_EQ(task.completed, 1);
    EXPECT_TRUE(a.cover_lock.locked());
    // The held cover again: let go without a reservation and taken again.
    a.part_start(task, lock);
    EXPECT_EQ(task.completed, 2);
    EXPECT_TRUE(a.cover_lock.locked());
    // Letting go with a reservation would have put next_lock later than the present time.
    EXPECT_EQ(cover_at(0).get()->next_lock, now()) << "no reservation";

    b.part_start(task, lock);
    EXPECT_EQ(task.reason, "cover node is already locked by someone else");
    EXPECT_EQ(b.cover().get(), nullptr) << "no half-held cover";
    EXPECT_FALSE(b.cover_lock.locked());

    // Another cover for A: the first is reserved a second for A.
    a.part_start(task, part_of(ai::part_set_lock_cover, cover_value(cover_at(1))));
    EXPECT_EQ(a.cover().get(), cover_at(1).get());
    EXPECT_GE(cover_at(0).get()->next_lock, now() + 1000);
    a.part_start(task, part_of(ai::part_clear_cover, variant::uint32(0)));
    EXPECT_EQ(a.cover().get(), nullptr);
}

TEST_F(brain_covers, paths_to_covers_the_teleport_and_the_last_position)
{
    base_brain_unit& a = brain(0);
    // The cover is only set, not locked, and that is enough for the path and teleport parts.
    a.cover(cover_at(1), 0, 0);
    a.part_start(task, part_of(ai::part_get_path_to_cover, variant::uint32(0)));
    EXPECT_EQ(task.reason, "");
    EXPECT_EQ(task.completed, 1);
    EXPECT_NE(path().goaltype_value, u32(ai::goal_none));
    EXPECT_NEAR(path().goaldir_value.x, -1.0f, 0.01f) << "facing the cover's way on arrival";

    a.part_start(task, part_of(ai::part_get_cover_path, cover_value(cover_at(0)), cover_value(cover_at(1))));
    EXPECT_EQ(task.completed, 2);
    EXPECT_EQ(path().goaltype_value, u32(ai::goal_cover));

    // Asking for paths has not moved the body, so the stored position is still the starting one.
    // It has to be stored before the teleport, or the way back would have no distance to cover.
    a.part_start(task, part_of(ai::part_store_lastposition));
    EXPECT_EQ(a.last_position.x, 0.0f);
    EXPECT_TRUE(a.last_node.valid());
    // Takes the brain's own cover, which is cover 1 at z 4; the cover path above did not change
    // it.
    a.part_start(task, part_of(ai::part_teleport_to_cover));
    EXPECT_NEAR(bodies[0]->xform.c.z, 4.0f, 0.001f);
    a.part_start(task, part_of(ai::part_get_path_to_lastposition));
    EXPECT_EQ(task.reason, "");
    EXPECT_EQ(path().goaltype_value, u32(ai::goal_point));
    a.part_start(task, part_of(ai::part_clear_lastposition));
    EXPECT_FALSE(a.last_node.valid());
}

} // namespace brain_cover_cases
