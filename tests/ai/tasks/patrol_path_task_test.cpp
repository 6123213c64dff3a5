// The patrol task's nearest-point search (visiting order, loops, the first
// link back to a visited point, the segment's end taken, ties, a long
// chain on the explicit stack) and its goal bookkeeping.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/tasks/patrol_path_task.h"
#include "objects/kinds/uobject_aipoint.h"

namespace patrol_cases {

using point_ptr = gtl::intrusive_ptr<uobject_aipoint>;

// Builds small graphs of points and searches them. The NPC is itself a plain point here, since the
// tests give it nothing but a position.
class nearest_search : public ::testing::Test {
protected:
    // The vector owns the points through pointers, so the references handed out stay valid while
    // it grows.
    uobject_aipoint& point(float x, float z)
    {
        points.emplace_back(new uobject_aipoint);
        points.back()->xform.c = {x, 0, z, 1};
        return *points.back();
    }
    // Links run one way and are followed in the order they were added. The helper returns void
    // because ASSERT_TRUE needs that; a failure leaves only the helper, not the test.
    static void link(uobject_aipoint& from, uobject_aipoint& to)
    {
        ASSERT_TRUE(from.add_link(gtl::weak_ptr<uobject>(&to), 1));
    }
    // Runs the search from `start` as the task's first stage does.
    uobject* search(uobject_aipoint& start)
    {
        // The search improves on a best it is given, so the start and its distance in the x-z
        // plane must be filled in first. Otherwise a start that is itself the nearest could never
        // win.
        best = gtl::weak_ptr<uobject>(&start);
        const _vector d = {npc.xform.c.x - start.xform.c.x, 0, npc.xform.c.z - start.xform.c.z, 0};
        best_distance = std::sqrt(d.x * d.x + d.z * d.z);
        visited.clear();
        do_find_nearest(npc, gtl::weak_ptr<uobject>(&start), best, best_distance, visited);
        return best.get();
    }
    std::vector<uobject*> visiting() const
    {
        std::vector<uobject*> order;
        for (const gtl::weak_ptr<uobject>& each : visited)
            order.push_back(each.get());
        return order;
    }

    uobject_aipoint npc;
    std::vector<point_ptr> points;
    gtl::weak_ptr<uobject> best;
    float best_distance = 0;
    patrol_visited visited;
};

TEST_F(nearest_search, a_loop_is_measured_once_per_point_and_ends_at_the_repeat)
{
    uobject_aipoint &p = point(0, 0), &q = point(10, 0), &r = point(10, 10);
    link(p, q);
    link(q, r);
    link(r, p);
    npc.xform.c = {10, 0, 9, 1};
    EXPECT_EQ(search(p), &r);
    // The start is not recorded when the search begins. It appears last because r links back to
    // it, and its own link then leads to q, already visited, which ends the walk.
    EXPECT_EQ(visiting(), (std::vector<uobject*>{&q, &r, &p}));
}

TEST_F(nearest_search, a_first_link_back_to_a_visited_point_ends_the_points_links)
{
    uobject_aipoint &p = point(0, 0), &q = point(10, 0), &r = point(10, 10), &far = point(50, 50);
    link(p, q);
    link(q, r);
    link(r, q);
    link(r, far);
    // The NPC stands 1 m from `far`, so that point would win if it were reached. Since r's first
    // link leads back to q, the rest of r's links are dropped and r wins from about 56 m.
    npc.xform.c = {50, 0, 49, 1};
    EXPECT_EQ(search(p), &r);
    EXPECT_EQ(visiting(), (std::vector<uobject*>{&q, &r})) << "r's second link is not followed";
}

TEST_F(nearest_search, the_segments_end_is_chosen_and_ties_keep_the_earlier_best)
{
    struct row {
        const char* what;
        float x, z;
        int chosen;
    };
    // Distance is measured to the segment, not to its ends. At (5, 1) both p and q are about 5.1 m
    // away, but the segment is 1 m away, so its end q is taken. At (-2, 0) the segment's nearest
    // spot is p itself, 2 m away, which only ties with the start, so the start stays.
    const row rows[] = {
        {"closest to the middle of p-q: q", 5, 1, 1},
        {"behind the start: the start stays", -2, 0, 0},
        {"beside the last point: r", 10, 11, 2},
    };
    uobject_aipoint &p = point(0, 0), &q = point(10, 0), &r = point(10, 10);
    link(p, q);
    link(q, r);
    uobject* const by_index[] = {&p, &q, &r};
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        npc.xform.c = {each.x, 0, each.z, 1};
        EXPECT_EQ(search(p), by_index[each.chosen]);
    }
}

TEST_F(nearest_search, broken_links_and_long_chains_are_walked_as_far_as_they_go)
{
    uobject_aipoint& lone = point(0, 0);
    // The link has zero length, so its two ends coincide, and following it must neither loop nor
    // displace the start.
    link(lone, lone);
    npc.xform.c = {3, 0, 0, 1};
    EXPECT_EQ(search(lone), &lone);
    EXPECT_EQ(visiting(), (std::vector<uobject*>{&lone})) << "a self link is measured once";

    // A chain far longer than any recursion would bear.
    uobject_aipoint& first = point(0, 0);
    uobject_aipoint* last = &first;
    for (int i = 1; i < 5000; ++i) {
        uobject_aipoint& next = point(float(i), 0);
        link(*last, next);
        last = &next;
    }
    npc.xform.c = {4999, 0, 1, 1};
    EXPECT_EQ(search(first), last);
    // There are 5000 points but 4999 links. The start is not counted, as no link leads back to it.
    EXPECT_EQ(visited.size(), 4999u);

    gtl::weak_ptr<uobject> none;
    // The list still holds the long chain, so it is emptied to show that an empty start adds
    // nothing.
    visited.clear();
    do_find_nearest(npc, none, best, best_distance, visited);
    EXPECT_EQ(visited.size(), 0u) << "an empty start finds nothing";
}

TEST(patrol_task, eligible_with_a_live_start_and_a_living_body_and_cleared_by_its_own_block_only)
{
    patrol_path_task task;
    EXPECT_EQ(task.can_be_active(0, 0), 0);
    // The goal keeps only a weak_ptr, so this owning pointer has to outlive the checks for the
    // start to count as live.
    point_ptr start(new uobject_aipoint);
    patrol_path_goal goal;
    goal.start = gtl::weak_ptr<uobject>(start.get());
    goal.start_from_nearest = true;
    goal.movement_type = 2;
    // The address serves purely as an identity to compare. No iaction_play_path lives there, so
    // nothing may be called through it.
    auto* block = reinterpret_cast<vs::iaction_play_path*>(&task);
    task.goal(goal, block);
    EXPECT_EQ(task.can_be_active(0, 0), 1);
    EXPECT_EQ(task.can_be_active(0, 1), 0) << "never while dead";
    EXPECT_TRUE(task.new_path);
    EXPECT_TRUE(task.start_from_nearest);
    EXPECT_EQ(task.movement_type, 2);

    // Both flags are set against what a fresh goal would leave, new_path having just been raised
    // by the first one, so a reset by the second goal would show.
    task.refind_start = true;
    task.new_path = false;
    task.goal(goal, block);
    EXPECT_TRUE(task.refind_start) << "a goal while walking keeps the flags";
    EXPECT_FALSE(task.new_path);

    task.detach(reinterpret_cast<vs::iaction_play_path*>(&goal));
    EXPECT_EQ(task.can_be_active(0, 0), 1) << "another block's detach leaves the walk";
    task.detach(block);
    EXPECT_EQ(task.can_be_active(0, 0), 0);
    EXPECT_EQ(task.action_play, nullptr);
}

} // namespace patrol_cases
