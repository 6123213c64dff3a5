// The step-planned motor: scares (surviving a clear, restarted in full by a
// load), its saved record and what a damaged one loads as, the locomotion
// signals, stops, the nearest waypoint (its budget, never past a jump), the
// speed spread over whole steps, and the step landing (a collapsed root or
// a step without travel keeps its own root motion, the same step gets the
// same targets, the stride is held to its range), the body's first foot,
// and the speeds of patrol points on the way.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ai/ai_state_writer.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/motors/ai_step_planned_motor.h"
#include "ai/movement/graph_body_fixture.h"
#include "ai/movement/movement_math.h"
#include "core/archive/u_archive.h"
#include "core/math/object_math.h"
#include "formats/content_writers.h"
#include "objects/kinds/patrol_point.h"
#include "objects/spawning/uobject_t.h"

namespace step_motor_cases {

using movement_math::engine_now;

// A brain whose one motor is the step-planned one, at a speed the test sets.
class step_brain final : public base_brain_unit {
public:
    void create_motors(base_npc* body, base_brain_unit& brain, ai_animation& driver, ai_motor*& pri,
                       ai_motor*& sec) override
    {
        pri = (new ai_step_planned_motor(brain, driver))->construct(body);
        sec = nullptr;
    }
    float target_speed(int) const override { return wanted_speed; }
    float wanted_speed = 0;
};

class step_motor : public movement_test::graph_body_fixture<step_brain> {
protected:
    step_motor()
        : graph_body_fixture({"move_type", "step_move_speed", "move_speed", "lin_accel", "move_yaw_deg", "body_yaw_deg"})
    {
    }
    ai_step_planned_motor& motor() { return *static_cast<ai_step_planned_motor*>(driver().pri_motor); }
    float param(const char* name) { return value(name).fp32(); }
    // Ground waypoints along z, goal first; `jump` names one that is a jump.
    void route(std::vector<float> z, int jump = -1)
    {
        ai_path_manager::waypoints_t list;
        ASSERT_TRUE(list.resize(u32(z.size())));
        for (u32 i = 0; i < z.size(); ++i) {
            list[i].pos = {0, 0, z[i], 1};
            list[i].movementtype = int(i) == jump ? ai::movement_jump : ai::movement_ground;
        }
        driver().path_manager.set_waypoints(list, 1, 1);
    }
    void load(const ai_state::step_motor_fields& fields)
    {
        const std::vector<u8> bytes =
            vfx::archive_bytes(0, [&](u_archive& out) { ai_state::write_step_motor(out, fields); });
        const u_archive_ptr in =
            create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
        ASSERT_TRUE(in);
        motor().load_active(*in, 0);
    }
};

TEST_F(step_motor, a_scare_lasts_10_s_survives_a_clear_and_ends_idle_without_a_path)
{
    motor().scared(1);
    EXPECT_EQ(motor().mode, ai_step_planned_motor::mode_scared);
    EXPECT_EQ(param("move_type"), 8);
    EXPECT_EQ(motor().scared_until, engine_now() + 10000);
    motor().clear(1);
    EXPECT_EQ(motor().mode, ai_step_planned_motor::mode_scared) << "a clear keeps the scare";
    EXPECT_EQ(param("move_type"), 7);
    motor().scared(0);
    EXPECT_EQ(motor().mode, ai_step_planned_motor::mode_idle);
}

TEST_F(step_motor, a_saved_record_loads_back_and_a_damaged_one_as_defaults)
{
    route({4, 3, 2});
    ai_state::step_motor_fields good;
    good.wp_target = 2;
    load(good);
    EXPECT_EQ(motor().target_wp, 2u);
    EXPECT_EQ(motor().cur_speed, 1.2f);
    EXPECT_EQ(motor().mode, ai_step_planned_motor::mode_walking);
    EXPECT_EQ(motor().start_time, engine_now() - 500) << "an age";
    EXPECT_EQ(motor().mid_start_time, engine_now() - 100);

    struct row {
        const char* what;
        u8 mode;
        u32 wp_target;
        float speed;
        u8 mode_after;
        u32 wp_after;
        float speed_after;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const row rows[] = {
        {"a mode past the five loads idle", 9, 1, 1, ai_step_planned_motor::mode_idle, 1, 1},
        {"a count past the route plans afresh", 1, 7, 1, ai_step_planned_motor::mode_walking,
         ai_step_planned_motor::no_waypoint, 1},
        {"a speed that is no number is unset", 1, 1, nan, ai_step_planned_motor::mode_walking, 1, -1},
    };
    for (const row& each : rows) {
        ai_state::step_motor_fields f;
        f.mode = each.mode;
        f.wp_target = each.wp_target;
        f.cur_speed = each.speed;
        f.flags = 0;
        load(f);
        EXPECT_EQ(motor().mode, each.mode_after) << each.what;
        EXPECT_EQ(motor().target_wp, each.wp_after) << each.what;
        EXPECT_EQ(motor().cur_speed, each.speed_after) << each.what;
        if (each.wp_after == ai_step_planned_motor::no_waypoint) {
            EXPECT_TRUE(motor().flags & ai_step_planned_motor::plan_afresh) << each.what;
        }
    }

    ai_state::step_motor_fields scared;
    scared.mode = ai_step_planned_motor::mode_scared;
    load(scared);
    EXPECT_EQ(motor().scared_until, engine_now() + 10000) << "a loaded scare restarts in full";

    motor().pos_target = {1, 2, 3, 1};
    motor().mode = ai_step_planned_motor::mode_stopping;
    std::vector<u8> saved = vfx::archive_bytes(0, [&](u_archive& out) { motor().save_active(out); });
    motor().pos_target = {0, 0, 0, 1};
    const u_archive_ptr in =
        create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(saved.data(), s32(saved.size()))));
    motor().load_active(*in, 0);
    EXPECT_EQ(motor().pos_target.z, 3);
    EXPECT_EQ(motor().mode, ai_step_planned_motor::mode_stopping);
}

TEST_F(step_motor, signals_choose_the_mode_and_foot_and_a_stop_at_a_point_passes_the_path)
{
    route({6, 4, 2});
    struct row {
        const char* signal;
        u8 mode;
        bool left;
    };
    const row rows[] = {
        {"idle2walk_r", ai_step_planned_motor::mode_starting, false},
        {"walk2walk_l", ai_step_planned_motor::mode_walking, true},
        {"walk2walk_r", ai_step_planned_motor::mode_walking, false},
        {"walk2idle", ai_step_planned_motor::mode_stopping, false},
        {"idle2walk", ai_step_planned_motor::mode_idle, false},
    };
    for (const row& each : rows) {
        motor().on_signal(str_shared(each.signal));
        EXPECT_EQ(motor().mode, each.mode) << each.signal;
        if (each.mode != ai_step_planned_motor::mode_idle) {
            EXPECT_EQ((motor().flags & ai_step_planned_motor::left_foot) != 0, each.left) << each.signal;
        }
        EXPECT_TRUE(motor().flags & ai_step_planned_motor::plan_afresh) << each.signal;
    }
    motor().on_signal(str_shared("footstep"));
    EXPECT_EQ(motor().mode, ai_step_planned_motor::mode_idle) << "others are ignored";

    motor().mode = ai_step_planned_motor::mode_stopping;
    ASSERT_EQ(motor().stop_ex(_vector{0, 0, 9, 1}), 1);
    motor().on_signal(str_shared("idle2walk"));
    EXPECT_EQ(motor().passed, 3u) << "the whole path counts as passed";
    EXPECT_EQ(motor().target_wp, ai_step_planned_motor::no_waypoint);
}

TEST_F(step_motor, a_stop_without_a_path_or_target_faces_3_m_ahead)
{
    EXPECT_EQ(motor().stop_ex(), 0) << "idle";
    motor().mode = ai_step_planned_motor::mode_walking;
    ASSERT_EQ(motor().stop_ex(), 1);
    EXPECT_NEAR(motor().stop_point.z, 3, 1e-5f);
    EXPECT_TRUE(motor().stoping());
}

TEST_F(step_motor, the_nearest_waypoint_looks_within_its_budget_and_never_past_a_jump)
{
    struct row {
        const char* what;
        float z;
        int jump;
        u32 count;
    };
    // Waypoints 2 m apart (4 of the budget each) from z 0 (the next) to 20
    // (the goal); the count is the array index + 1 of the segment start.
    const row rows[] = {
        {"on the third segment's end", 6, -1, 9},
        {"past the budget of 30", 20, -1, 11},
        {"past a jump", 6, 8, 11},
    };
    for (const row& each : rows) {
        route({20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0}, each.jump);
        motor().target_wp = ai_step_planned_motor::no_waypoint;
        motor().passed = 0;
        EXPECT_EQ(motor().nearest_waypoint({0, 0, each.z, 1}), each.count) << each.what;
    }
}

TEST_F(step_motor, a_speed_change_is_spread_over_whole_steps_of_the_step_acceleration)
{
    struct row {
        float accel;
        float expected;
    };
    const row rows[] = {{0.3f, 1.0f + 1.0f / 3.0f}, {0.0001f, 1.0f}, {0.0f, 1.0f}, {2.0f, 2.0f}};
    for (const row& each : rows) {
        route({10, 5});
        motor().mode = ai_step_planned_motor::mode_walking;
        motor().cur_speed = 1;
        motor().speed_hold = 0;
        brain.wanted_speed = 2;
        brain.step_acceleration = each.accel;
        ai_local_movement_goal goal;
        EXPECT_EQ(motor().set_params(&goal), 0);
        EXPECT_NEAR(param("step_move_speed"), each.expected, 1e-5f) << each.accel;
        EXPECT_TRUE(std::isfinite(param("lin_accel")));
    }
}

TEST_F(step_motor, a_step_lands_on_the_path_the_same_twice_and_within_its_stride)
{
    route({10, 5});
    motor().start_time = 0;
    uskeleton::move_ideal mi;
    mi.flags = 0x20;
    mi.reserved = engine_now();
    mi.correction.position = {0, 0, 1.2f, 0};
    _matrix root = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    EXPECT_EQ(motor().override_move_ideal(16, {}, body.get(), mi), 0) << "a collapsed root";
    EXPECT_EQ(mi.flags & 3u, 0u);
    uskeleton::move_ideal still = mi;
    still.correction.position = {0, 0, 0.01f, 0};
    EXPECT_EQ(motor().override_move_ideal(16, root, body.get(), still), 0) << "a step without travel";

    ASSERT_EQ(motor().override_move_ideal(16, root, body.get(), mi), 1);
    EXPECT_EQ(mi.flags & 3u, 3u);
    EXPECT_NEAR(mi.target_position.x, 0, 1e-4f) << "on the path";
    EXPECT_NEAR(mi.target_position.z, 1.2f, 0.1f);
    const _vector first = mi.target_position;
    uskeleton::move_ideal again = mi;
    again.flags = 0x20;
    again.target_position = {9, 9, 9, 1};
    ASSERT_EQ(motor().override_move_ideal(16, root, body.get(), again), 1);
    EXPECT_EQ(again.target_position.z, first.z) << "the same step, the same targets";

    uskeleton::move_ideal long_step;
    long_step.flags = 0x20;
    long_step.reserved = engine_now() + 5;
    long_step.correction.position = {0, 0, 3.0f, 0};
    motor().flags |= ai_step_planned_motor::plan_afresh;
    ASSERT_EQ(motor().override_move_ideal(16, root, body.get(), long_step), 1);
    EXPECT_EQ(motor().stride, ai_step_planned_motor::max_stride);
}

// The body's first-foot bit picks the foot a walk on the ground or the end
// of a scare starts from (the motor's flag 0x01 names the left foot).
TEST_F(step_motor, the_bodys_first_foot_bit_picks_the_foot_a_walk_starts_on)
{
    route({6, 4, 2});
    for (const bool right : {false, true, false}) {
        SCOPED_TRACE(right ? "right foot first" : "left foot first");
        body->anim_flags = right ? base_npc_anim_flag::right_foot_first : 0;
        motor().scared(1);
        motor().flags ^= ai_step_planned_motor::left_foot;
        motor().scared(0);
        EXPECT_EQ((motor().flags & ai_step_planned_motor::left_foot) != 0, !right) << "a scare's end";
        motor().flags ^= ai_step_planned_motor::left_foot;
        motor().on_change_movementtype(ai::movement_jump, ai::movement_ground);
        EXPECT_EQ((motor().flags & ai_step_planned_motor::left_foot) != 0, !right) << "a walk on the ground";
    }
}

// A patrol point on the way sets the step's speed: at once when the step
// reaches it, else only when its speed cannot be reached any later at the
// acceleration (its own when it has one) spread over the steps to it.
TEST_F(step_motor, a_patrol_point_ahead_speeds_the_step_when_it_must)
{
    base_npc::static_params record;
    record.speeds[1] = {1.2f, 1.2f, 1.2f};  // walk
    record.speeds[4] = {3, 3, 3};           // sprint
    body->params = &record;
    gtl::intrusive_ptr<uobject_t<patrol_point, 0, 25>> point(new uobject_t<patrol_point, 0, 25>);
    const float stride = ai_step_planned_motor::default_stride;
    struct row {
        const char* what;
        std::vector<float> z;
        u32 at;
        const char* movement;
        float own_accel;
        float step_accel;
        float expected;
    };
    // The body stands at z 0 walking at 1 m/s. A point 4 m on lies
    // 4 - stride beyond the step: a sprint from there needs
    // (3 + 1)(3 - 1) stride / 2 / 0.5 m, more than is left.
    const float beyond = 4 - stride;
    const float sprint_now = 1 + 4 * 2 * stride * 0.5f / beyond;
    const row rows[] = {
        {"within the step", {10, 1}, 1, "sprint", -1, 0.5f, 3},
        {"beyond, late already", {10, 4, 1}, 1, "sprint", -1, 0.5f, sprint_now},
        {"beyond, time enough", {10, 4, 1}, 0, "walk", -1, 0.5f, 1},
        {"beyond, its own acceleration", {10, 4, 1}, 1, "sprint", 2, 0.5f, 1},
        {"beyond, no acceleration at all", {10, 4, 1}, 1, "sprint", -1, 0, sprint_now},
        {"no movement type", {10, 1}, 1, "", -1, 0.5f, 1},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        route(each.z);
        driver().path_manager.waypoints[each.at].path_point = gtl::weak_ptr<uobject>(point.get());
        point->state.movement_type = str_shared(each.movement);
        point->state.approaching_accel = each.own_accel;
        brain.step_acceleration = each.step_accel;
        motor().clear(0);
        motor().mode = ai_step_planned_motor::mode_walking;
        motor().cur_speed = 1;
        motor().set_params(nullptr);
        EXPECT_NEAR(param("step_move_speed"), each.expected, 1e-4f);
        EXPECT_NEAR(motor().tgt_speed, each.expected, 1e-4f);
    }
    body->params = nullptr;
}

// A body turned toward +x steps forward, along +x: the step's prediction
// and its end yaw follow the body's transform as its rows turn vectors.
TEST_F(step_motor, a_turned_body_predicts_its_step_along_its_own_facing)
{
    ai_path_manager::waypoints_t list;
    ASSERT_TRUE(list.resize(2));
    list[0].pos = {10, 0, 0, 1};
    list[1].pos = {5, 0, 0, 1};
    list[0].movementtype = list[1].movementtype = ai::movement_ground;
    driver().path_manager.set_waypoints(list, 1, 1);
    const float yaw = 1.5707964f;
    _matrix root = object_math::key_matrix({0, -std::sin(yaw / 2), 0, std::cos(yaw / 2)}, {0, 0, 0, 1});
    ASSERT_NEAR(base_npc::heading(root), yaw, 1e-5f);
    body->force_transform(root, 1);
    motor().start_time = 0;
    uskeleton::move_ideal mi;
    mi.flags = 0x20;
    mi.reserved = engine_now();
    mi.correction.position = {0, 0, 1.2f, 0};

    ASSERT_EQ(motor().override_move_ideal(16, root, body.get(), mi), 1);
    EXPECT_NEAR(mi.target_position.x, 1.2f, 0.1f) << "one stride ahead of the body, on the path";
    EXPECT_NEAR(mi.target_position.z, 0, 1e-4f);
    const _quat& q = mi.target_rotation;
    EXPECT_NEAR(-2 * std::acos(q.w) * (q.y < 0 ? -1.0f : 1.0f), yaw, 1e-3f) << "landing facing along the path";
}

} // namespace step_motor_cases
