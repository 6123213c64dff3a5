// The path manager: the goal fields, the arrival direction, speed and
// angle, installing lists (set, append with its merged joint, prepend),
// advancing, truncating (never over a jump), a cover destination changed,
// and the locks a waypoint owns.

#include <gtest/gtest.h>

#include <vector>

#include "ai/ai_animation.h"
#include "ai/cover/ucover.h"
#include "ai/cover_writer.h"
#include "ai/movement/ai_path_manager.h"
#include "objects/base/base_npc.h"
#include "objects/kinds/patrol_point.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "vEdiroz/engine/cengine.h"
#include "support/test_clock.h"
#include "support/ai/test_motor.h"

namespace path_manager_cases {

using waypoint = ai_path_manager::waypoint;
using body_type = uobject_t<base_npc, 0, 25>;

// Stands in for a moving target: lin_vel gives back whatever velocity the test has stored, so a
// test sets the speed without any physics, and a fresh body stands still.
class moving_body : public base_npc {
public:
    _vec3<float> lin_vel() const override { return velocity; }
    _vec3<float> velocity = {0, 0, 0};
};
using mover_type = uobject_t<moving_body, 0, 25>;
using patrol_type = uobject_t<patrol_point, 0, 25>;

// Points in walking order.
ai_path_manager::waypoints_t route(std::initializer_list<_vector> points, std::vector<u32> jumps = {})
{
    ai_path_manager::waypoints_t list;
    // A gtest ASSERT can be used only in a function returning void, so a failed resize is reported
    // here but does not stop the test.
    EXPECT_TRUE(list.resize(u32(points.size())));
    u32 i = 0;
    for (const _vector& p : points)
        list[i++].pos = p;
    // Jump indices count in walking order, as the points do, so {0} marks the first point walked;
    // each must be below the number of points.
    for (u32 j : jumps)
        list[j].movementtype = ai::movement_jump;
    return list;
}

// Reads the heights along z in stored order, which is the reverse of walking order: a route walked
// through z 1 and then 2 comes back as {2, 1}.
std::vector<float> zs(const ai_path_manager& path)
{
    std::vector<float> out;
    for (const waypoint& w : path.waypoints)
        out.push_back(w.pos.z);
    return out;
}

// The brain is built on the body with a null graph, so no test here has a mesh to query. The body
// is declared before the brain and so outlives it.
class path_manager : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_level = &level;
        clock.advance(100);
        body->health = 100;
        brain.construct(body.get(), nullptr);
    }
    void TearDown() override
    {
        // The brain goes first, while its body and the level that g_level points to still exist.
        brain.destroy();
        g_level = nullptr;
    }
    ai_path_manager& path() { return brain.animation.path_manager; }

    level_test::manual_clock clock;
    support::frame_level level;
    gtl::intrusive_ptr<body_type> body{new body_type};
    movement_test::motor_brain brain;
};

TEST_F(path_manager, goal_fields_and_invalidate)
{
    // The offset has to be in place before the goal position is given, since it is added as the
    // position is stored: y 2 + 1 = 3.
    path().target_offset = {0, 1, 0, 0};
    path().goalpos({1, 2, 3, 1});
    EXPECT_EQ(path().goalpos_set, 1u);
    EXPECT_EQ(path().goalpos_value.y, 3) << "the target offset is added";
    path().goaltype(ai::goal_cover);
    EXPECT_EQ(path().start_time, engine.timing().engine_time());
    EXPECT_EQ(path().goaltype_set, 1u);
    path().goaltype(ai::goal_none);
    EXPECT_EQ(path().goaltype_set, 0u);

    // These two settings have to survive invalidate, while the speed and action set after them
    // have to be reset.
    path().goal_neighborhood = 2;
    path().force_path_not_completed();
    path().goalspeed = 3;
    path().action = str_shared("run");
    path().invalidate();
    EXPECT_EQ(path().goalspeed, -1);
    EXPECT_EQ(path().start_time, 0xFFFFFFFFu);
    EXPECT_EQ(path().action.size(), 0u);
    EXPECT_EQ(path().target_offset.y, 0);
    EXPECT_EQ(path().goal_neighborhood, 2) << "kept";
    EXPECT_FALSE(path().is_path_completed()) << "kept";

    // The nines show whether the output was touched: a failed validation must leave the caller's
    // vector as it was.
    _vector out = {9, 9, 9, 9};
    EXPECT_FALSE(path().validate_vertex_position(ground::pos::invalid(), out));
    EXPECT_EQ(out.x, 9);
}

TEST_F(path_manager, arrival_direction_speed_and_angle)
{
    // The angles are in radians: a quarter turn when no direction is known, and 20 degrees once
    // there is one.
    EXPECT_FLOAT_EQ(path().get_max_arrival_delta(), 1.5707964f) << "neither a direction nor its object";
    path().goaldir_value = {1, 0, 0, 0};
    EXPECT_FLOAT_EQ(path().get_max_arrival_delta(), 0.34906587f);
    path().goaldir_value = {0, 0, 0, 0};

    // A one-point route and a zero direction: measured from the caller.
    auto one = route({{0, 0, 4, 1}});
    path().set_waypoints(one, 1, 0);
    // From the caller at z 2 to the goal at z 4 is (0, 0, 2), which normalizes to z 1.
    const _vector d = path().get_goaldir({0, 0, 2, 1});
    EXPECT_FLOAT_EQ(d.z, 1);

    // A target standing on the goal: the last segment's direction, and
    // with one point the target's forward axis.
    gtl::intrusive_ptr<mover_type> target(new mover_type);
    target->health = 100;
    // The target shares the goal's position, so the vector between them has no length and cannot
    // give a direction.
    target->xform.c = {0, 0, 4, 1};
    target->xform.k = {1, 0, 0, 0};
    path().goaldir(gtl::weak_ptr<uobject>(target.get()));
    EXPECT_FLOAT_EQ(path().goaldir_value.x, 1) << "one point: the forward axis";
    EXPECT_FLOAT_EQ(path().get_max_arrival_delta(), 0.34906587f);
    // The last segment runs from z 1 to z 4, that is (0, 0, 3), or z 1 as a unit vector. The
    // target's forward axis is x, so the two sources cannot be confused.
    auto two = route({{0, 0, 1, 1}, {0, 0, 4, 1}});
    path().set_waypoints(two, 1, 0);
    path().goaldir(gtl::weak_ptr<uobject>(target.get()));
    EXPECT_FLOAT_EQ(path().goaldir_value.z, 1) << "the last segment";

    // The speed: never below 0 from the target, a positive stored speed
    // added even when it moves away.
    path().goalspeed_target = gtl::weak_ptr<uobject>(target.get());
    // Seen from the origin the goal lies along +z, so -3 means the target is coming back. Its
    // share is cut to 0 before a stored speed is added: 0 + 1.5 gives 1.5, not -1.5, and later 2 +
    // 1.5 gives 3.5.
    target->velocity = {0, 0, -3};
    path().goalspeed = -1;
    EXPECT_EQ(path().get_goalspeed({0, 0, 0, 1}), 0);
    path().goalspeed = 1.5f;
    EXPECT_FLOAT_EQ(path().get_goalspeed({0, 0, 0, 1}), 1.5f);
    target->velocity = {0, 0, 2};
    EXPECT_FLOAT_EQ(path().get_goalspeed({0, 0, 0, 1}), 3.5f);
    // Drops the test's strong reference; the path manager was given a weak pointer, so only the
    // stored 1.5 is left.
    target.reset();
    EXPECT_FLOAT_EQ(path().get_goalspeed({0, 0, 0, 1}), 1.5f) << "a dead target is absent";
}

TEST_F(path_manager, set_append_and_prepend_keep_the_goal_first_order)
{
    auto first = route({{0, 0, 1, 1}, {0, 0, 2, 1}});
    path().set_waypoints(first, 1, 0);
    // Index 0 is the goal and the back of the list is the waypoint walked to next, so installing a
    // list reverses it.
    EXPECT_EQ(zs(path()), (std::vector<float>{2, 1}));
    EXPECT_EQ(path().waypoints[0].dist_to_target, -1);
    EXPECT_TRUE(path().waypoints[0].flags & waypoint::wp_goal);
    EXPECT_EQ(path().goalpos_value.z, 2);
    EXPECT_FALSE(path().cur_waypoint_is_goal());
    // The caller's list is emptied by the call, which is why each step below builds a new one.
    EXPECT_EQ(first.size(), 0u);

    // The joint within 0.001 m on x and z merges, whatever the heights.
    auto more = route({{0.0005f, 7, 2.0005f, 1}, {0, 0, 3, 1}});
    // The first new point is 0.0005 off the old goal on x and z, so the two become one: 2 + 2 - 1
    // = 3 waypoints. The goal flag passes from the old end to the new one.
    path().append_waypoints(more, 0);
    EXPECT_EQ(zs(path()), (std::vector<float>{3, 2, 1}));
    EXPECT_TRUE(path().waypoints[0].flags & waypoint::wp_goal);
    EXPECT_FALSE(path().waypoints[1].flags & waypoint::wp_goal);

    // A jump at the joint stays.
    auto jump = route({{0, 0, 3, 1}, {0, 0, 4, 1}}, {0});
    // Merging would lose the jump's own record, so z 3 appears twice, once as the old goal and
    // once as the jump.
    path().append_waypoints(jump, 0);
    EXPECT_EQ(zs(path()), (std::vector<float>{4, 3, 3, 2, 1}));

    // A point 2 mm off does not merge.
    auto off = route({{0, 0, 4.002f, 1}});
    path().append_waypoints(off, 0);
    EXPECT_EQ(path().waypoints.size(), 6u);

    // Prepend: walked before the current waypoint; the joint merges and
    // takes the current waypoint's flags.
    path().waypoints.back().flags |= waypoint::wp_yaw;
    path().waypoints.back().yaw = 0.5f;
    auto before = route({{0, 0, -1, 1}, {0, 0, 1, 1}});
    // The last point of the new list matches the current waypoint at z 1, so 6 + 2 - 1 = 7
    // waypoints remain, and z -1 becomes the next one walked to.
    path().prepend_waypoints(before, 0);
    EXPECT_EQ(zs(path()).back(), -1);
    EXPECT_EQ(path().waypoints.size(), 7u);
    const waypoint& merged = path().waypoints[path().waypoints.size() - 2];
    EXPECT_EQ(merged.pos.z, 1);
    EXPECT_TRUE(merged.flags & waypoint::wp_yaw);
    EXPECT_EQ(merged.yaw, 0.5f);
    EXPECT_TRUE(path().waypoints[0].flags & waypoint::wp_goal);

    ai_path_manager::waypoints_t empty;
    path().append_waypoints(empty, 0);
    path().prepend_waypoints(empty, 0);
    EXPECT_EQ(path().waypoints.size(), 7u) << "empty lists change nothing";
}

TEST_F(path_manager, advance_keeps_the_goal_until_forced)
{
    path().advance(1);  // an empty route: nothing
    auto list = route({{0, 0, 1, 1}, {0, 0, 2, 1}});
    path().set_waypoints(list, 1, 0);
    // An argument of 0 drops a passed waypoint but stops at the goal; 1 removes the goal as well
    // and leaves the route empty.
    path().advance(0);
    EXPECT_EQ(path().waypoints.size(), 1u);
    EXPECT_TRUE(path().cur_waypoint_is_goal());
    path().advance(0);
    EXPECT_EQ(path().waypoints.size(), 1u) << "the goal stays";
    path().advance(1);
    EXPECT_EQ(path().waypoints.size(), 0u);
    // An empty route has no current waypoint, so the answer must be false and not a read past the
    // end.
    EXPECT_FALSE(path().cur_waypoint_is_goal());
}

TEST_F(path_manager, a_passed_patrol_point_holds_the_body_for_its_wait_and_hands_the_brain_its_state)
{
    struct row {
        const char* what;
        u32 min_ms, max_ms;
        // The wait lies in [least, most].
        u32 least, most;
    };
    const row rows[] = {
        {"a range", 500, 800, 500, 800},
        {"a maximum below the minimum waits the minimum", 700, 100, 700, 700},
        {"no wait", 0, 0, 0, 0},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        gtl::intrusive_ptr<patrol_type> point(new patrol_type);
        point->min_wait_time = each.min_ms;
        point->max_wait_time = each.max_ms;
        point->state.movement_type = str_shared("walk");
        auto list = route({{0, 0, 1, 1}, {0, 0, 2, 1}});
        list[0].path_point = gtl::weak_ptr<uobject>(point.get());
        // The wait flag is set only when the point says it waits, so the row with no wait passes a
        // patrol point without it.
        list[0].flags |= waypoint::wp_patrol_point | (point->waits() ? waypoint::wp_wait : 0);
        path().set_waypoints(list, 1, 0);
        // Starts from a value other than the expected 2, so the check below proves that advance
        // handed over the point's state.
        brain.movement_type = 4;
        const u32 now = engine.timing().engine_time();
        path().advance(0);
        EXPECT_EQ(brain.movement_type, 2) << "the point's state is the brain's";
        // The end of the wait is exclusive. For 500 to 800 the body still waits at now + 499 and
        // no longer at now + 800; for 700 and 100 it waits at now + 699 and is free at now + 700.
        // Without a wait nothing is subtracted, so the time asked about is now itself.
        EXPECT_EQ(path().waiting(now + each.least - (each.least ? 1 : 0)), each.least != 0);
        EXPECT_FALSE(path().waiting(now + each.most));
        path().invalidate();
        EXPECT_FALSE(path().waiting(now)) << "a new goal ends the wait";
    }
}

TEST_F(path_manager, truncate_never_crosses_a_jump)
{
    // Without a graph no straight line is clear: nothing is skipped.
    auto list = route({{0, 0, 1, 1}, {0, 0, 2, 1}, {0, 0, 3, 1}});
    path().set_waypoints(list, 1, 0);
    // The body stands past the first two points, so skipping would be tempting if a clear line
    // could be shown.
    body->xform.c = {0, 0, 2.5f, 1};
    path().truncate_to_nearest_waypoint();
    EXPECT_EQ(path().waypoints.size(), 3u);

    auto jumping = route({{0, 0, 1, 1}, {0, 0, 2, 1}, {0, 0, 3, 1}}, {0});
    path().set_waypoints(jumping, 1, 0);
    path().truncate_to_nearest_waypoint();
    EXPECT_EQ(path().waypoints.size(), 3u) << "the current waypoint is a jump";
    path().update_cover_dest(nullptr);
    path().invalidate();
    path().update_cover_dest(nullptr);
    EXPECT_EQ(path().waypoints.size(), 0u) << "an empty route changes nothing";
}

TEST_F(path_manager, a_waypoint_releases_its_locks_and_moves_whole)
{
    ucover::manager& covers = *ucover_manager;
    // The cover manager is shared by the whole process, so it is emptied before the test and again
    // at its end.
    covers.unload_dynamic();
    const std::vector<u8> level_file = cover_files::level_file(cover_files::demo_level());
    ASSERT_TRUE(covers.load_level_file(level_file.data(), u32(level_file.size())));
    // Covers 1 and 2 are indexed directly below, so the level must hold at least three.
    ASSERT_GE(covers.covers.size(), 3u);
    const gtl::weak_ptr<uobject> me(body.get());
    {
        // The inner scope ends the life of the list and the moved record before the covers they
        // can refer to are unloaded.
        ai_path_manager::waypoints_t list;
        ASSERT_TRUE(list.resize(1));
        ASSERT_TRUE(list[0].cover_lock.lock(covers.find(2), me, 0, true));
        EXPECT_EQ(covers.covers[2].owner.get(), body.get());
        waypoint moved(std::move(list[0]));
        EXPECT_FALSE(list[0].cover_lock.locked()) << "the moved-from record is empty";
        EXPECT_EQ(covers.covers[2].owner.get(), body.get()) << "a move neither unlocks nor locks";

        // A cover destination: the lock moves to the new cover.
        path().goaltype(ai::goal_cover);
        ASSERT_TRUE(list.resize(1));
        list[0].cover_lock = moved.cover_lock;
        // After the copy both records name the same lock. Clearing this one leaves the list as the
        // sole holder, so the end of this record has nothing to release.
        moved.cover_lock = {};
        path().set_waypoints(list, 1, 1);
        // With a single waypoint the goal is also the back of the list. Changing the cover must
        // free cover 2, lock cover 1 and move the waypoint to cover 1's position.
        path().update_cover_dest(&covers.covers[1]);
        EXPECT_EQ(covers.covers[2].owner.get(), nullptr);
        EXPECT_EQ(covers.covers[1].owner.get(), body.get());
        EXPECT_EQ(path().waypoints.back().pos.x, covers.covers[1].position.x);
        path().invalidate();
        EXPECT_EQ(covers.covers[1].owner.get(), nullptr) << "destroyed with its waypoint";
    }
    covers.unload_dynamic();
}

} // namespace path_manager_cases
