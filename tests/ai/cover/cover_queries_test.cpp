// The cover manager's searches on levels made by the cover writer: the
// position key table, the near-point searches with the lock rules, the
// whole-level search that locks its best, the group choice, the link
// lookups, the distance estimates, the ranking by links (a cycle ends),
// the human combat cover search and the cover-pass listeners.

#include <gtest/gtest.h>

#include <vector>

#include "ai/cover/cover_evaluator.h"
#include "ai/cover/cover_fixture.h"
#include "ai/cover/ucover.h"
#include "ai/cover_writer.h"
#include "objects/base/uobject.h"
#include "objects/spawning/uobject_t.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace cover_query_cases {

using cover_files::level_spec;

// Runs the cover manager's searches and lookups on small chains of covers 2 m apart, where the
// expected cover follows from simple distances. The body kind declared here serves as the NPC that
// searches or holds a cover, and a case often uses two of them to see how one's lock changes the
// other's result. A case loads a level into the process-wide manager, sets up an evaluator for a
// point and passes its delegate to the search. The base fixture unloads the manager around each
// case, but tables that a case fills by hand are cleared by that case.
class walker_kind : public uobject {
public:
    int pathfind_shape_type() const override { return 0; }
};
using walker = uobject_t<walker_kind, 1, 25>;

// The covers along x at 0, 2, 4, ... (chain_level), rated by the nearest
// evaluator from a point.
class cover_queries : public cover_tests::cover_fixture {
protected:
    // An empty pointer becomes 0xFFFF, so that finding nothing can be compared like any other id.
    static u16 id_of(const gtl::weak_ptr<ucover::cover>& c) { return c.get() ? c.get()->cover_id : 0xFFFF; }
    // The nearest cover to `point` within `radius` for `npc`.
    u16 nearest(uobject& npc, const _vector& point, float radius, u8 flags = ucover::cover_search_params::lock_rules)
    {
        // The evaluator is set up again for each point. Its window of 100 m is far wider than the
        // radii used, so the radius alone decides what is in reach.
        rate.init(&npc, nullptr, point, 0.0f, 100.0f, 0);
        ucover::cover_search_params params;
        params.flags = flags;
        // Starts out empty, so a search that finds nothing reads as 0xFFFF.
        gtl::weak_ptr<ucover::cover> out;
        table().find_cover_near_point(out, &npc, point, radius, rate.delegate(), params);
        return id_of(out);
    }

    ai_cover_evaluator_nearest rate;
    gtl::intrusive_ptr<walker> npc{new walker}, other{new walker};
};

TEST_F(cover_queries, the_key_table_finds_the_first_cover_at_or_above_a_point_and_nothing_without_covers)
{
    // An arbitrary mark that is no valid result, to show whether the call writes the index when it
    // finds nothing.
    u32 index = 77;
    EXPECT_EQ(table().find_cover_ptr({0, 0, 0, 1}, index), nullptr);
    EXPECT_EQ(index, 77u) << "no covers: the index is left alone";
    ASSERT_TRUE(load(cover_files::chain_level(5, false, 10)));
    // Keys count in steps of 2 m here: 3.5 / 2 = 1.75, and the first cover not below that is
    // number 2 at x 4.
    EXPECT_EQ(table().find_cover_ptr({3.5f, 0, 0, 1}, index), &table().covers[2]) << "key 1.75 -> cover at x 4";
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(table().find_cover_ptr({100, 0, 0, 1}, index), &table().covers[4]) << "past the last: the last";
}

TEST_F(cover_queries, the_near_point_search_keeps_to_its_radius_and_the_lock_rules)
{
    ASSERT_TRUE(load(cover_files::chain_level(5, false, 10)));
    // Covers 1, 2 and 3 lie 2.4, 0.4 and 1.6 m from x 4.4, all within the 3 m.
    EXPECT_EQ(nearest(*npc, {4.4f, 0, 0, 1}, 3.0f), 2) << "the nearest within the radius";
    // Moved 5 m aside, even the closest cover is about 5.02 m away.
    EXPECT_EQ(nearest(*npc, {4.4f, 0, 5, 1}, 3.0f), 0xFFFF) << "none within 3 m";
    // The radius counts height too: 0.4 m along and 2.5 m up make about 2.53 m.
    EXPECT_EQ(nearest(*npc, {4.4f, 2.5f, 0, 1}, 3.0f), 2) << "from above, within the radius";
    EXPECT_EQ(nearest(*npc, {4.4f, 20, 0, 1}, 3.0f), 0xFFFF) << "far above every cover";
    // With cover 2 held by the other NPC, the next nearest is cover 3 at 1.6 m.
    ASSERT_TRUE(at(2).get()->try_lock(gtl::weak_ptr<uobject>(other.get())));
    EXPECT_EQ(nearest(*npc, {4.4f, 0, 0, 1}, 3.0f), 3) << "held by another: skipped";
    EXPECT_EQ(nearest(*other, {4.4f, 0, 0, 1}, 3.0f), 2) << "its holder may take it";
    EXPECT_EQ(nearest(*npc, {4.4f, 0, 0, 1}, 3.0f, 0), 2) << "without the lock rules";
    // The second argument is the relock delay in milliseconds: the cover has no holder from here
    // on, yet the lock rules keep it out of searches for 3 s.
    ASSERT_TRUE(at(2).get()->unlock(gtl::weak_ptr<uobject>(other.get()), 3000));
    EXPECT_EQ(nearest(*npc, {4.4f, 0, 0, 1}, 3.0f), 3) << "nobody holds it, but it is in its relock delay";
    // One step here and fifteen in the loop make 3200 ms, just past the 3000 ms delay.
    clock.advance(200);
    for (u32 t = 0; t < 3000; t += 200)
        clock.advance(200);
    EXPECT_EQ(nearest(*npc, {4.4f, 0, 0, 1}, 3.0f), 2) << "the delay is over";
}

TEST_F(cover_queries, two_searches_in_one_walk_find_the_same_best_cover)
{
    ASSERT_TRUE(load(cover_files::chain_level(6, false, 15)));
    rate.init(npc.get(), nullptr, {6.2f, 0, 0, 1}, 0.0f, 100.0f, 0);
    ai_cover_evaluator_nearest second;
    // Two searches in one walk may share an evaluator or bring one each; this one has the same
    // point and window, so any difference comes from the search parameters.
    second.init(npc.get(), nullptr, {6.2f, 0, 0, 1}, 0.0f, 100.0f, 0);
    ucover::cover_search_params any, linked;
    // The plus sign turns the lambda into a plain function pointer, from which the filter is
    // built.
    linked.filter = ucover::cover_filter(+[](ucover::cover* c) { return c->cover_id % 2 == 0; });
    gtl::weak_ptr<ucover::cover> a, b;
    table().find_cover_near_point2(a, b, npc.get(), {6.2f, 0, 0, 1}, 50.0f, rate.delegate(), rate.delegate(), any,
                                   any);
    EXPECT_EQ(id_of(a), 3);
    EXPECT_EQ(a.get(), b.get());
    table().find_cover_near_point2(a, b, npc.get(), {6.2f, 0, 0, 1}, 50.0f, rate.delegate(), second.delegate(), any,
                                   linked);
    // From x 6.2 cover 3 is 0.2 m away. Among the even ids cover 4 at 1.8 m beats cover 2 at 2.2
    // m.
    EXPECT_EQ(id_of(a), 3);
    EXPECT_EQ(id_of(b), 4) << "the second search's filter takes even ids only";
}

TEST_F(cover_queries, the_whole_level_search_locks_the_best_and_the_next_npc_gets_the_next_best)
{
    ASSERT_TRUE(load(cover_files::chain_level(5, false, 10)));
    ucover::cover_search_params params;
    params.flags = ucover::cover_search_params::lock_rules;
    // A locker keeps the cover that its search locked, so the lock lasts beyond the search until
    // unlock is called.
    ucover::cover_locker first, second;
    rate.init(npc.get(), nullptr, {8.5f, 0, 0, 1}, 0.0f, 100.0f, 0);
    (void)table().find_cover(first, gtl::weak_ptr<uobject>(npc.get()), npc.get(), {8.5f, 0, 0, 1}, rate.delegate(),
                             params);
    // From x 8.5 cover 4 is 0.5 m away and cover 3 is 2.5 m away, which makes cover 3 the next
    // best for the second NPC.
    ASSERT_EQ(id_of(first.cover), 4);
    EXPECT_TRUE(first.realloc);
    EXPECT_EQ(at(4).get()->owner.get(), npc.get());
    rate.init(other.get(), nullptr, {8.5f, 0, 0, 1}, 0.0f, 100.0f, 0);
    (void)table().find_cover(second, gtl::weak_ptr<uobject>(other.get()), other.get(), {8.5f, 0, 0, 1},
                             rate.delegate(), params);
    EXPECT_EQ(id_of(second.cover), 3) << "cover 4 is held";
    // The first NPC searching again keeps its own cover.
    rate.init(npc.get(), nullptr, {8.5f, 0, 0, 1}, 0.0f, 100.0f, 0);
    (void)table().find_cover(first, gtl::weak_ptr<uobject>(npc.get()), npc.get(), {8.5f, 0, 0, 1}, rate.delegate(),
                             params);
    EXPECT_EQ(id_of(first.cover), 4);
    // The repeated search finds the cover already held by the same NPC. A count of 2 would mean
    // that the single unlock below leaves it locked.
    EXPECT_EQ(at(4).get()->lock_count, 1) << "relocked once, not twice";
    first.unlock(0);
    second.unlock(0);
}

TEST_F(cover_queries, choose_cover_takes_group0_covers_of_the_type_that_the_npc_may_take)
{
    level_spec level = cover_files::chain_level(4, false, 6);
    // Each cover but the first fails one condition: cover 1 has the group only as group1, cover 2
    // is of type 1, and cover 3 will be held by the other NPC.
    level.covers[0].group0 = 3;
    level.covers[1].group1 = 3;
    level.covers[2].group0 = 3;
    level.covers[2].cover_type = 1;
    level.covers[3].group0 = 3;
    ASSERT_TRUE(load(level));
    ASSERT_TRUE(table().cover_types.empty());
    EXPECT_EQ(table().choose_cover(npc.get(), 3, 0), nullptr) << "no type records: no type class matches";
    // The level brings no type records, so the two that the choice is matched against are added by
    // hand.
    ASSERT_TRUE(table().cover_types.resize(2));
    table().cover_types[0].type = 0;
    table().cover_types[1].type = 1;
    ASSERT_TRUE(at(3).get()->try_lock(gtl::weak_ptr<uobject>(other.get())));
    // Asked many times, so that a choice that varied between calls would show a cover that should
    // be out.
    for (u32 i = 0; i < 20; ++i)
        EXPECT_EQ(table().choose_cover(npc.get(), 3, 0), &table().covers[0]) << "group1, type 1 and held: out";
    // The mark for having no group is not a group to search for, although cover 1 has no group0
    // set.
    EXPECT_EQ(table().choose_cover(npc.get(), ucover::cover::no_group, 0), nullptr);
    EXPECT_EQ(table().choose_cover(nullptr, 3, 0), nullptr);
    // The records were put into the shared manager by hand, so they are taken out by hand before
    // the next case.
    table().cover_types.clear();
}

TEST_F(cover_queries, links_are_found_by_their_covers_and_followed_only_to_a_cover_the_npc_may_take)
{
    level_spec level = cover_files::chain_level(4, false, 6);
    // Stored out of order: the first lookup sorts them.
    std::swap(level.links[0], level.links[2]);
    ASSERT_TRUE(load(level));
    ucover::manager& m = table();
    // Loading keeps the stored order and leaves the links unsorted; the first lookup has to sort
    // them before it can search.
    ASSERT_FALSE(m.links_sorted);
    // This pointer is taken after the sort and compared again further down, which works because
    // later lookups leave the sorted links in place.
    ucover::link* step = m.find_link(m.covers[1]);
    ASSERT_NE(step, m.links.end());
    EXPECT_TRUE(m.links_sorted);
    EXPECT_EQ(step->to.object_nolink().get(), &m.covers[2]);
    // A lookup that fails returns the end of the links, while follow_link returns null; a caller
    // has to test for the right one.
    EXPECT_EQ(m.find_link(m.covers[3]), m.links.end()) << "the last cover has no link";
    // Cover 2 can be reached from cover 0 in two steps, but the lookup accepts only a direct link.
    EXPECT_EQ(m.find_link(m.covers[0], m.covers[2]), m.links.end());
    EXPECT_NE(m.find_link(m.covers[0], m.covers[1]), m.links.end());
    EXPECT_EQ(m.follow_link(m.covers[1], npc.get(), 0), step);
    EXPECT_EQ(m.follow_link(m.covers[1], npc.get(), 2), nullptr) << "no link of type 2";
    // From here on the link exists as before, but its target is held: finding it does not depend
    // on locks, following it does.
    ASSERT_TRUE(m.covers[2].try_lock(gtl::weak_ptr<uobject>(other.get())));
    EXPECT_EQ(m.follow_link(m.covers[1], npc.get(), 0), nullptr) << "its target is held";
    // The holder of the target may follow the link, just as it may find its own cover in a search.
    EXPECT_EQ(m.follow_link(m.covers[1], other.get(), 0), step);
    ucover::pe_link* pe = m.find_pe_link(m.covers[2], m.covers[3]);
    ASSERT_NE(pe, m.pe_links.end());
    EXPECT_EQ(m.find_pe_link(m.covers[3]), m.pe_links.end());
}

TEST_F(cover_queries, the_distance_estimate_reads_each_pairs_nibble_and_a_short_table_estimates_nothing)
{
    level_spec level = cover_files::chain_level(6, false, 15);
    // Pair 13 (indices 3 and 5): the high nibble of byte 6; coefficient 2
    // is 3.0.
    level.dist_coefs = {1.5f, 3.0f};
    // Six covers make 6 x 5 / 2 = 15 pairs at half a byte each, so 8 bytes hold them all.
    level.dist_infos.assign(8, 0);
    // Pairs are counted row by row: 5 start at cover 0, 4 at cover 1 and 3 at cover 2, so (3,4) is
    // pair 12 and (3,5) is pair 13. 13 / 2 gives byte 6, and the odd number selects its high half.
    level.dist_infos[6] = 0x20;
    level.covers[4].ground_cell = -1;
    ASSERT_TRUE(load(level));
    const ucover::manager& m = table();
    float straight = 0, estimated = 0;
    EXPECT_TRUE(m.est_distance(m.covers[3], 3, m.covers[5], 5, straight, estimated));
    // Covers 3 and 5 stand at x 6 and x 10. The estimate is that distance times the coefficient: 4
    // x 3.0 = 12. Codes count from 1, so code 2 picks the second coefficient.
    EXPECT_FLOAT_EQ(straight, 4.0f);
    EXPECT_FLOAT_EQ(estimated, 12.0f);
    EXPECT_TRUE(m.est_distance(m.covers[0], 0, m.covers[1], 1, straight, estimated));
    EXPECT_FLOAT_EQ(estimated, straight) << "code 0: the straight distance";
    // The call still returns true for a cover without a ground cell; the -1 in the estimate is
    // what tells the caller.
    EXPECT_TRUE(m.est_distance(m.covers[3], 3, m.covers[4], 4, straight, estimated));
    EXPECT_EQ(estimated, -1.0f) << "off the mesh";
    EXPECT_TRUE(m.est_distance(m.covers[2], 2, m.covers[2], 2, straight, estimated));
    EXPECT_FLOAT_EQ(estimated, 0.0f);

    // The table now covers far less than pair 13, so the lookup must notice the end and fall back
    // to the straight distance instead of reading past it.
    level = cover_files::chain_level(6, false, 2);
    ASSERT_TRUE(load(level));
    EXPECT_TRUE(table().est_distance(table().covers[3], 3, table().covers[5], 5, straight, estimated));
    EXPECT_FLOAT_EQ(estimated, straight) << "a table shorter than the pairs estimates nothing past its end";
}

TEST_F(cover_queries, ranking_by_links_counts_steps_to_a_cover_without_links_and_ends_on_a_cycle)
{
    ASSERT_TRUE(load(cover_files::chain_level(4, false, 6)));
    ASSERT_TRUE(table().link_inner_types.resize(1));
    table().link_inner_types[0].mask = 1;
    ucover::manager& m = table();
    u_vector<ucover::cover_entry> entries;
    // Entered out of order, so that the expected order can come only from the sort.
    for (u32 i : {0u, 2u, 3u, 1u})
        ASSERT_TRUE(entries.push_back({&m.covers[i], nullptr, -1.0f}));
    m.sort_by_links(entries);
    // Cover 3 has no link and ranks 1, and each step back along the chain adds one: cover 2 ranks
    // 2, cover 1 ranks 3 and cover 0 ranks 4.
    const float expected_rank[4] = {1, 2, 3, 4};
    const u32 expected_cover[4] = {3, 2, 1, 0};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(entries[i].item, &m.covers[expected_cover[i]]) << i;
        EXPECT_FLOAT_EQ(entries[i].rank, expected_rank[i]) << i;
    }
    EXPECT_EQ(entries[0].link, nullptr) << "the last cover has no link";

    // Every cover links to the next and the last to the first: no entry is
    // ever ranked, and the sort still ends.
    ASSERT_TRUE(load(cover_files::chain_level(4, true, 6)));
    ASSERT_TRUE(table().link_inner_types.resize(1));
    table().link_inner_types[0].mask = 1;
    entries.clear();
    for (u32 i = 0; i < 4; ++i)
        ASSERT_TRUE(entries.push_back({&table().covers[i], nullptr, -1.0f}));
    // Ranks grow from a cover without links, and a closed chain has none. The sort has to stop
    // once a round ranks nothing, or it would go on for ever.
    table().sort_by_links(entries);
    for (const ucover::cover_entry& e : entries)
        EXPECT_LE(e.rank, -0.001f) << "a cycle of unranked entries stays unranked";
    // Filled by hand in the shared manager, so emptied here for the cases that follow.
    table().link_inner_types.clear();
}

// A human evaluator preferring covers by id, refusing one.
class by_id_evaluator final : public ucover::human_combat_cover_evaluator {
public:
    bool valid() const override { return true; }
    void initialize() override { ++starts; }
    // Refusal comes through accessibility and not through a low rate, so a refused cover must lose
    // even when its rate would be the highest.
    bool accessible(const ucover::cover& item) override { return item.cover_id != refused; }
    bool evaluate(const ucover::cover& item, const ucover::human_combat_cover&, void*, float& rate, void*,
                  int) override
    {
        // The rate is the id itself, so the highest id that is not refused should win.
        rate = float(item.cover_id);
        return true;
    }
    void finalize(const ucover::cover* chosen) override { finished = chosen; }
    // By default no cover in these levels has this id, so nothing is refused.
    u16 refused = 0xFFFF;
    u32 starts = 0;
    const ucover::cover* finished = nullptr;
};

TEST_F(cover_queries, the_human_combat_cover_search_rates_the_records_the_evaluator_can_reach)
{
    const level_spec level = cover_files::chain_level(5, false, 10);
    ASSERT_TRUE(load(level));
    // Records exist for covers 1, 3 and 4 only. Cover 4 would win with a rate of 4 but is refused,
    // which leaves 3 ahead of 1.
    const std::vector<u8> combat = cover_files::human_combat_file(level, {1, 3, 4});
    ASSERT_TRUE(table().load_human_combat_covers(combat.data(), u32(combat.size())));
    by_id_evaluator rate_ids;
    rate_ids.refused = 4;
    gtl::weak_ptr<ucover::cover> out;
    const ucover::human_combat_cover* record = nullptr;
    // The search returns the winning rate and hands back both the cover and its combat record,
    // which must belong together.
    EXPECT_FLOAT_EQ(table().find_human_combat_cover(out, record, rate_ids, nullptr), 3.0f);
    EXPECT_EQ(id_of(out), 3);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->cover_id, 3);
    EXPECT_EQ(rate_ids.starts, 1u);
    // The evaluator is told of the final choice when the search ends, and it must be the same
    // cover that the caller receives.
    EXPECT_EQ(rate_ids.finished, out.get());
}

class counting_listener final : public icover_listener {
public:
    void on_pass_cover(const gtl::weak_ptr<ucover::cover>& item, const gtl::weak_ptr<uobject>& object) override
    {
        // Keeps the ids in order of arrival, so a cover reported twice would show as a second
        // entry.
        seen.push_back(item.get() ? item.get()->cover_id : 0xFFFF);
        by = object.get();
    }
    std::vector<u16> seen;
    const uobject* by = nullptr;
};

TEST_F(cover_queries, a_passed_cover_reaches_every_listener_with_the_passing_npc)
{
    ASSERT_TRUE(load(cover_files::chain_level(3, false, 3)));
    counting_listener a, b;
    ASSERT_TRUE(table().add_listener(&a));
    ASSERT_TRUE(table().add_listener(&b));
    table().on_pass_cover(at(1), table().find_link(table().covers[0]), gtl::weak_ptr<uobject>(npc.get()));
    EXPECT_EQ(a.seen, std::vector<u16>{1});
    EXPECT_EQ(b.seen, std::vector<u16>{1});
    EXPECT_EQ(a.by, npc.get());
    // The manager outlives these local listeners, so they must be removed before the case returns
    // or it would keep pointers to dead objects.
    table().remove_listener(&a);
    table().remove_listener(&b);
}

} // namespace cover_query_cases
