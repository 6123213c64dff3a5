// The scripted motor: sampling and cutting the scripts, its slots, the
// velocity nodes (corner speeds, stops, jumps, slowdowns), the timing that
// never divides by a zero speed, the turn nodes, the sprint stretch that
// stays switched on, the scripts emptied when a new route comes, and a walk
// round a corner whose turns keep within the body's turning rate.

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/motors/ai_scripted_motor.h"
#include "ai/movement/ai_path_manager.h"
#include "ai/movement/movement_math.h"
#include "objects/base/base_npc.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/test_clock.h"

namespace scripted_motor_cases {

using body_type = uobject_t<base_npc, 0, 25>;
using node_t = ai_scripted_motor::move_script;
using script_t = ai_scripted_motor::script_t;
constexpr float pi = 3.14159265f;

// A brain whose limits are plain fields, so that a test can set speeds, accelerations and turning
// rate directly. Mode 0 is walking and any other mode sprinting; by default sprinting is not
// allowed and its speed is 0.
class walker_brain final : public base_brain_unit {
public:
    float target_speed(int mode) const override { return mode == 0 ? walk : sprint; }
    float accel(int mode) const override { return mode == 0 ? walk_accel : sprint_accel; }
    bool can_sprint() const override { return sprint_allowed; }
    float max_body_ang_vel(float speed) const override { return (void)speed, turn_rate; }
    float walk = 1.4f, sprint = 0, walk_accel = 2, sprint_accel = 4, turn_rate = 1.5f;
    bool sprint_allowed = false;
};

// Builds a script along +z in which start and position are running sums of the durations and
// distances before a node. {1, 1, 1}, {3, 2, 2}, {1, 0, 0} gives starts 0, 1, 3 and z 0, 1, 3.
// Speed is a node's own value, while dist and duration describe the segment to the next node, so
// the last node has 0 for both.
script_t script_of(std::initializer_list<std::array<float, 3>> nodes)  // {speed, dist, duration}
{
    script_t s;
    float start = 0, z = 0;
    for (const auto& n : nodes) {
        node_t node;
        node.speed = n[0];
        node.dist = n[1];
        node.duration = n[2];
        node.start = start;
        node.position = {0, 0, z, 1};
        start += n[2];
        z += n[1];
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns a script.
        EXPECT_TRUE(s.push_back(node));
    }
    return s;
}

class scripted_motor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The level is set before the brain is constructed and cleared after it is destroyed, so
        // g_level is valid for the brain's whole life.
        g_level = &level;
        clock.advance(100);
        body->health = 100;
        brain.construct(body.get(), nullptr);
    }
    void TearDown() override
    {
        brain.destroy();
        g_level = nullptr;
    }
    ai_animation& driver() { return brain.animation; }
    // The cast is unchecked: it relies on the driver's primary motor being a scripted one.
    ai_scripted_motor& motor() { return *static_cast<ai_scripted_motor*>(driver().pri_motor); }
    // Waypoints in walking order: {x, z, movement type, flags}.
    void route(std::initializer_list<std::array<float, 4>> points)
    {
        ai_path_manager::waypoints_t list;
        ASSERT_TRUE(list.resize(u32(points.size())));
        u32 i = u32(points.size());
        for (const auto& p : points) {
            // The path manager keeps its waypoints goal first, so walking order is written from
            // the back. The first point given becomes the last entry, which is the one walked to
            // next.
            auto& w = list[--i];
            w.pos = {p[0], 0, p[1], 1};
            w.movementtype = ai::movementtype(u32(p[2]));
            w.flags = u16(p[3]);
        }
        driver().path_manager.set_waypoints(list, 1, 1);
    }
    ai_local_movement_goal goal_toward_current(float speed, float dt)
    {
        ai_local_movement_goal goal;
        const auto& path = driver().path_manager.waypoints;
        // The last entry is the waypoint being walked to. The list must not be empty here, so a
        // caller that walks to the end of its route has to check that first.
        goal.target = path.back().pos;
        const _vector at = body->xform.c;
        const float dx = goal.target.x - at.x, dz = goal.target.z - at.z, d = std::sqrt(dx * dx + dz * dz);
        // Standing exactly on the waypoint gives a zero direction instead of a division by zero.
        goal.direction = d > 0 ? _vector{dx / d, 0, dz / d, 0} : _vector{0, 0, 0, 0};
        goal.facing = goal.direction;
        goal.distance = d;
        goal.speed = speed;
        // The step is cut at the waypoint: at 1.4 m/s and 0.05 s it is 0.07 m, or less when the
        // point is nearer.
        goal.step_distance = std::min(d, speed * dt);
        return goal;
    }
    script_t velocity_nodes()
    {
        script_t s;
        float cruise, accel;
        motor().build_script({}, s, cruise, accel);
        return s;
    }

    level_test::manual_clock clock;
    support::frame_level level;
    gtl::intrusive_ptr<body_type> body{new body_type};
    walker_brain brain;
};

TEST(scripted_motor_sampling, distance_yaw_and_cutting)
{
    // The starting value 7 shows that the function really writes the speed, also when there is
    // nothing to walk.
    float v = 7;
    const script_t one = script_of({{1, 0, 0}});
    EXPECT_EQ(ai_scripted_motor::move_script_dist(v, one, 1), 0);
    EXPECT_EQ(v, 0) << "one node: standing";

    const script_t s = script_of({{0, 1, 1}, {2, 3, 1.5f}, {1, 0, 0}});
    EXPECT_FLOAT_EQ(ai_scripted_motor::move_script_dist(v, s, 10), 4) << "beyond the end: every segment";
    EXPECT_FLOAT_EQ(v, 1) << "and the last node's speed";
    // Speed runs linearly within a segment. After 0.5 s of the first one it has risen from 0 to 1,
    // and the distance is the mean speed times the time, 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(ai_scripted_motor::move_script_dist(v, s, 0.5f), 0.5f * (1 + 0) * 0.5f);
    EXPECT_FLOAT_EQ(v, 1) << "halfway from 0 to 2";

    script_t turn = script_of({{1, 1, 1}, {1, 1, 1}, {1, 0, 0}});
    turn[1].yaw = 1.0f;
    turn[2].yaw = 3.0f;
    EXPECT_NEAR(ai_scripted_motor::move_script_yaw(turn, 0.3f, 0.5f, 10), 0.5f, 1e-3f);
    // The script's yaw at 0.5 s is 0.5, and the limit cuts it to 0.2. The current yaw 0.3 does not
    // enter, or the result would be 0.3 + 0.2 = 0.5; it is returned just for a time past the
    // script's end.
    EXPECT_NEAR(ai_scripted_motor::move_script_yaw(turn, 0.3f, 0.5f, 0.2f), 0.2f, 1e-3f) << "at most the turn";
    EXPECT_NEAR(ai_scripted_motor::move_script_yaw(turn, 0.3f, 1.5f, 10), 2.0f, 1e-3f);
    EXPECT_EQ(ai_scripted_motor::move_script_yaw(turn, 0.3f, 5, 10), 0.3f) << "beyond the script";

    script_t cut = script_of({{1, 1, 1}, {3, 2, 2}, {1, 0, 0}});
    // After the cut the remaining starts are counted from 0 again: the nodes that began at 1 and 3
    // s now begin at 0 and 2 s.
    ai_scripted_motor::truncate_script(cut, 1, {0, 0, 1, 1});
    ASSERT_EQ(cut.size(), 2u) << "exactly the first segment: node 0 goes";
    EXPECT_EQ(cut[0].start, 0);
    EXPECT_FLOAT_EQ(cut[0].speed, 3);
    EXPECT_FLOAT_EQ(cut[1].start, 2);
    // One second into the remaining 2 s segment, node 0 is moved to the cut: speed 3 + (1 - 3) / 2
    // = 2 and 1 s left. Its distance is measured anew from z = 2 to the next node at z = 3.
    ai_scripted_motor::truncate_script(cut, 1, {0, 0, 2, 1});
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_FLOAT_EQ(cut[0].speed, 2) << "halfway from 3 to 1";
    EXPECT_FLOAT_EQ(cut[0].duration, 1);
    EXPECT_FLOAT_EQ(cut[0].dist, 1) << "from the position given to the next node";
    ai_scripted_motor::truncate_script(cut, 5, {0, 0, 3, 1});
    EXPECT_TRUE(cut.empty()) << "all consumed";
}

TEST(scripted_motor_sampling, the_planners_yaw_is_within_a_fifth_of_a_quantized_step)
{
    float worst = 0;
    // The full circle in steps of a quarter degree, each at three lengths, since the yaw must not
    // depend on how long the vector is.
    for (int i = -720; i <= 720; ++i) {
        const float a = float(i) * pi / 720.0f;
        for (float r : {1e-3f, 1.0f, 250.0f}) {
            const float x = std::sin(a) * r, z = std::cos(a) * r;
            // The difference is wrapped because the two results may come out on either side of
            // straight back, one near pi and the other near -pi. A plain subtraction would report
            // nearly a full turn there.
            worst = std::max(worst, std::fabs(ai_motor::wrap_difference(movement_math::fast_yaw_of(x, z),
                                                                        std::atan2(x, z))));
        }
    }
    EXPECT_LT(worst, 2e-5f);
    EXPECT_EQ(movement_math::fast_yaw_of(0, 0), 0);
    EXPECT_FLOAT_EQ(movement_math::fast_yaw_of(0, -1), pi);
}

TEST_F(scripted_motor, slots_stopping_distance_and_a_stop_done_once)
{
    driver().cur_vel = {0, 0, 2.5f, 0};
    // The 0.3 is a lower bound and not an addition: it raises 0.1 to 0.3 and leaves the 0.5 of the
    // next check alone. Half the neighbourhood, 0.5, is then the largest candidate and wins over
    // both.
    EXPECT_FLOAT_EQ(motor().min_stopping_dist(0.1f, 0), 0.3f) << "faster than 2 m/s";
    EXPECT_FLOAT_EQ(motor().min_stopping_dist(0.5f, 0), 0.5f);
    driver().path_manager.goaltype_value = ai::goal_point;
    driver().path_manager.goal_neighborhood = 1;
    EXPECT_FLOAT_EQ(motor().min_stopping_dist(0.1f, 0), 0.5f) << "half the neighbourhood";

    brain.sprint = 4;
    brain.sprint_allowed = true;
    route({{0, 10, 0, 0}, {0, 20, 0, 0}});
    motor().force_sprinting();
    driver().move_time_left = 0.016f;
    ai_local_movement_goal goal = goal_toward_current(1.4f, 0.016f);
    (void)motor().move_ground_execute(goal, 0);
    ASSERT_EQ(motor().sprinting(), 1) << "a requested sprint on a straight road";
    motor().move_stop();
    EXPECT_EQ(motor().sprinting(), 0) << "a stop ends the sprint";
    EXPECT_TRUE(motor().velocity_script().empty());
    EXPECT_EQ(motor().sprint_nodes(), -1);
    motor().move_start();
    // This request is stopped before any move takes it up, and stopped twice. Neither the pending
    // request nor the second stop may leave the sprint switched on.
    motor().force_sprinting();
    motor().move_stop();
    motor().move_stop();
    EXPECT_EQ(motor().sprinting(), 0);
}

TEST_F(scripted_motor, corner_speeds_stops_and_jumps)
{
    struct row {
        const char* what;
        std::array<float, 4> next;  // the waypoint after the corner
        u16 flags;
        float expected;  // times the walking speed
    };
    const float v = brain.walk;
    // The expected values are factors of the walking speed, so the right angle means 0.2 * 1.4 =
    // 0.28 m/s and 3.0f / v comes back to the sprint speed of 3. From (0, 5) to (3, 1) the way
    // turns by about 143 degrees from +z, well past the 101.5 at which the body has to stop.
    const row rows[] = {
        {"straight on: min(1.2, 1) V", {0, 10, 0, 0}, 0, 1.0f},
        {"a right angle: 0.2 V", {5, 5, 0, 0}, 0, 0.2f},
        {"sharper than 101.5 degrees: 0", {3, 1, 0, 0}, 0, 0},
        {"a cover jump follows: the sprint", {0, 10, 2, 0}, 0, 3.0f / v},
        {"a movement type 3 follows: 0", {0, 10, 3, 0}, 0, 0},
        {"a waypoint that waits: 0", {0, 10, 0, 0}, ai_path_manager::waypoint::wp_wait, 0},
    };
    brain.sprint = 3;
    for (const row& r : rows) {
        route({{0, 5, 0, float(r.flags)}, r.next, {0, 20, 0, 0}});
        const script_t s = velocity_nodes();
        ASSERT_GE(s.size(), 2u) << r.what;
        // Node 0 is the body's own start at the origin, so node 1 is the corner.
        EXPECT_NEAR(s[1].speed, r.expected * v, 1e-4f) << r.what;
    }
    route({{0, 0.03f, 0, float(ai_path_manager::waypoint::wp_wait)}, {0, 5, 0, 0}});
    const script_t waits = velocity_nodes();
    ASSERT_GE(waits.size(), 2u);
    EXPECT_EQ(waits[1].speed, 0) << "a waiting point stays though it is 3 cm away";
    route({{0, 0.03f, 0, 0}, {0, 5, 0, 0}});
    EXPECT_EQ(velocity_nodes().size(), 2u) << "a point 3 cm away is passed over";
}

TEST_F(scripted_motor, slowdowns_at_the_ends_and_between)
{
    struct row {
        const char* what;
        float at;
        u32 nodes;
        u32 slowed;
    };
    // The nodes lie at 0, 10 and 20 m, so 6.25 % of a segment is 0.625 m. 10.3 and 19.7 are 0.3 m
    // from a node, which takes the speed itself; at 15 a fourth node is inserted at index 2. The
    // 99 matches no index, so in the last row no node may be slowed.
    const row rows[] = {
        {"in the first 6.25 %: the start node", 10.3f, 3, 1},
        {"in the last 6.25 %: the end node", 19.7f, 3, 2},
        {"between: a node", 15, 4, 2},
        {"too near the start: nothing", 0.05f, 3, 99},
    };
    for (const row& r : rows) {
        script_t s = script_of({{1.4f, 10, 1}, {1.4f, 10, 1}, {0, 0, 0}});
        ai_scripted_motor::insert_slowdown(s, r.at, 0, 0.2f);
        ASSERT_EQ(s.size(), r.nodes) << r.what;
        for (u32 i = 0; i < s.size(); ++i)
            EXPECT_EQ(s[i].speed == 0.2f, i == r.slowed) << r.what << " node " << i;
    }
    // A 10 m straight stretch, stopping 2 m before its end: 1 m/s 8 m along.
    route({{0, 5, 0, 0}, {0, 10, 0, 0}});
    driver().path_manager.goal_stopping_dist = 2;
    const script_t s = velocity_nodes();
    // The four nodes are the start, the waypoint at 5 m, the inserted slowdown at 10 - 2 = 8 m and
    // the goal.
    ASSERT_EQ(s.size(), 4u);
    EXPECT_FLOAT_EQ(s[2].position.z, 8);
    EXPECT_FLOAT_EQ(s[2].speed, 1);
}

TEST_F(scripted_motor, timing_never_divides_by_a_zero_speed)
{
    script_t s = script_of({{0, 2, 0}, {0, 3, 0}, {0, 0, 0}});
    ai_scripted_motor::process_velocity_script({}, s, s.size(), 1.4f, 2);
    // The last node begins no segment, so it has no duration to check.
    for (u32 i = 0; i + 1 < s.size(); ++i) {
        EXPECT_TRUE(std::isfinite(s[i].duration)) << i;
        EXPECT_GT(s[i].duration, 0) << i;
    }
    // A zero-length segment takes no time and makes no node.
    script_t still = script_of({{1, 0, 0}, {1, 0, 0}});
    ai_scripted_motor::process_velocity_script({}, still, still.size(), 1.4f, 2);
    EXPECT_EQ(still.size(), 2u);
    EXPECT_EQ(still[0].duration, 0);

    // A brain whose rates are not numbers plans as if it had none.
    brain.walk = NAN;
    brain.walk_accel = INFINITY;
    brain.turn_rate = NAN;
    route({{0, 5, 0, 0}, {5, 5, 0, 0}, {5, 10, 0, 0}});
    ASSERT_TRUE(motor().build_move_script({}));
    for (const script_t* plan : {&motor().velocity_script(), &motor().turn_script()})
        for (u32 i = 0; i < plan->size(); ++i) {
            EXPECT_TRUE(std::isfinite((*plan)[i].speed)) << i;
            EXPECT_TRUE(std::isfinite((*plan)[i].start)) << i;
            EXPECT_TRUE(std::isfinite((*plan)[i].yaw)) << i;
        }
}

TEST_F(scripted_motor, turn_nodes_and_their_finer_nodes)
{
    // The first point bends the way by 0.05 rad: no turn node for it.
    route({{0, 5, 0, 0}, {0.25f, 10, 0, 0}, {5, 15, 0, 0}});
    ASSERT_TRUE(motor().build_move_script({}));
    u32 at_bend = 0;
    // The list is goal first, so of its three waypoints index 2 is the first one walked to, the
    // one with the slight bend.
    for (u32 i = 0; i < motor().turn_script().size(); ++i)
        at_bend += motor().turn_script()[i].waypoint == 2 ? 1 : 0;
    EXPECT_EQ(at_bend, 0u);

    // One segment turns from facing away to facing ahead and back: at most
    // two nodes, then the pass goes on after them.
    script_t turn = script_of({{1, 10, 10}, {1, 0, 0}});
    turn[0].yaw = 1.2f;
    turn[1].yaw = -1.2f;
    turn[1].heading = 0;
    const auto rate = [](float) { return 1.0f; };
    EXPECT_EQ(ai_scripted_motor::build_turn_script(0, 1, turn, rate), 2u);
    ASSERT_EQ(turn.size(), 4u);
    EXPECT_EQ(turn[1].yaw, 0);
    EXPECT_NEAR(turn[1].start, 1.2f, 1e-4f) << "the turn toward the way takes 1.2 s";
    EXPECT_NEAR(turn[2].start, 10 - 1.2f, 1e-4f) << "and the turn to the end's facing as long";
    ai_scripted_motor::process_turn_script(turn, rate);
    EXPECT_EQ(turn.size(), 4u) << "the nodes already face the way";
    // Node 2 faces 0 just like node 1, so the next difference is found further on, at the end's
    // facing of -1.2.
    EXPECT_EQ(ai_scripted_motor::next_diff(turn, 1), -1.2f);
}

TEST_F(scripted_motor, a_sprint_stays_on_until_its_stretch_is_walked_and_a_new_route_empties_the_scripts)
{
    brain.sprint = 4;
    brain.sprint_allowed = true;
    route({{0, 30, 0, 0}, {0, 40, 0, 0}});
    const float dt = 0.05f;
    int sprinting_frames = 0;
    // Twenty frames make one second, in which a sprint of at most 4 m/s covers no more than 4 of
    // the 30 m. The stretch cannot end within the loop, so the sprint has to be on in each frame.
    for (int frame = 0; frame < 20; ++frame) {
        driver().move_time_left = dt;
        ai_local_movement_goal goal = goal_toward_current(1.4f, dt);
        (void)motor().move_ground_execute(goal, 0);
        sprinting_frames += motor().sprinting();
    }
    EXPECT_EQ(sprinting_frames, 20) << "a long straight road: on, and kept on";
    const float speed = movement_math::length3(driver().cur_vel);
    EXPECT_GT(speed, 1.4f) << "faster than the walk";

    // A new route while sprinting: the kept scripts name the old list.
    route({{5, 0, 0, 0}, {10, 0, 0, 0}});
    driver().move_time_left = dt;
    ai_local_movement_goal goal = goal_toward_current(1.4f, dt);
    (void)motor().move_ground_execute(goal, 0);
    const script_t& vel = motor().velocity_script();
    ASSERT_GE(vel.size(), 2u);
    for (u32 i = 1; i < vel.size(); ++i)
        if (vel[i].waypoint != node_t::no_waypoint) {
            EXPECT_LT(vel[i].waypoint, driver().path_manager.waypoints.size());
        }
    // The old route ran along x = 0, so an end beyond x = 5 can come only from a plan on the new
    // waypoints.
    EXPECT_GT(vel.back().position.x, 5) << "planned on the new route";
}

TEST_F(scripted_motor, a_walk_round_a_corner_slows_for_it_and_turns_within_the_rate)
{
    brain.turn_rate = 1.0f;
    route({{0, 6, 0, 0}, {6, 6, 0, 0}});
    const float dt = 0.05f;
    float before = base_npc::heading(body->xform), slowest_near_corner = 10, most_turn = 0;
    // The limit of 400 frames is 20 s; the 12 m take under 9 s at walking speed, which leaves time
    // for braking and turning. It also ends the test if the body gets stuck.
    for (int frame = 0; frame < 400 && driver().path_manager.waypoints.size() != 0; ++frame) {
        driver().move_time_left = dt;
        ai_local_movement_goal goal = goal_toward_current(1.4f, dt);
        // Within 5 cm the waypoint counts as reached: the path moves on and the frame passes
        // without a step. The loop condition then sees an empty list before the next goal is read.
        if (goal.distance < 0.05f) {
            driver().path_manager.advance(1);
            continue;
        }
        (void)motor().move_ground_execute(goal, 0);
        const float yaw = base_npc::heading(body->xform);
        most_turn = std::max(most_turn, std::fabs(ai_motor::wrap_difference(yaw, before)));
        before = yaw;
        const float dx = body->xform.c.x, dz = body->xform.c.z - 6;
        // Watches the speed within half a metre of the corner at (0, 6), comparing squares to do
        // without a root.
        if (dx * dx + dz * dz < 0.5f * 0.5f)
            slowest_near_corner = std::min(slowest_near_corner, movement_math::length3(driver().cur_vel));
    }
    // The bound lies between the corner's planned 0.2 * 1.4 = 0.28 m/s and the walking speed of
    // 1.4, since a frame need not fall on the slowest moment.
    EXPECT_LT(slowest_near_corner, 0.8f) << "braked for the right angle";
    // At 1 rad/s a frame of 0.05 s allows 0.05 rad; the extra 1e-3 covers rounding in the
    // headings.
    EXPECT_LE(most_turn, brain.turn_rate * dt + 1e-3f) << "never above the turning rate";
    EXPECT_GT(body->xform.c.x, 5.5f) << "went on round the corner";
}

} // namespace scripted_motor_cases
